#pragma once

#include "platform/DialogService.h"

#include <QPointer>
#include <QQueue>
#include <QWidget>
#include <functional>
#include <memory>

// Answers dialogs from queued answers and records what was shown. Used by tests.
class ScriptedDialogService : public DialogService {
public:
    struct Shown {
        QString Kind; // "message", "open", "save", "folder" or "print"
        Message Content;
        QString Title;
        // The path a save dialog proposed, the folder an open dialog started in, or the file a
        // print dialog proposed for a print to a file (its printer's file; empty: its own).
        QString SuggestedPath;
        // The document name a print dialog's printer carried.
        QString DocumentName;
        // The window a message stands over (its parent's window), or none.
        QPointer<QWidget> Over;
    };

    // Makes a fresh scripted service the program's dialog service and gives it (owned by
    // DialogService).
    static ScriptedDialogService* Install() {
        auto service = std::make_unique<ScriptedDialogService>();
        ScriptedDialogService* installed = service.get();
        DialogService::SetInstance(std::move(service));
        return installed;
    }

    // Queues the caption of the button to press for the next message; an empty queue presses
    // the message's cancel button, or its default one when it has none.
    void AnswerMessage(const QString& caption) { mMessageAnswers.enqueue(caption); }
    // The user at a message the queue has no answer for: called while the message is on screen
    // (the program's events go on inside it, as under a real dialog, when it waits for them), it
    // gives the caption of the button to press. Nothing the program does meanwhile answers it. Not
    // replaced while it runs.
    std::function<QString(const Message&)> OnShown;
    // Queues the path the next open, save or folder dialog gives (empty: cancelled). A save to a
    // file that exists asks the replace question, answered like any message: "Yes" gives the path,
    // "No" (an empty queue's answer) shows the save dialog again, which takes the next path.
    void AnswerPath(const QString& path) { mPathAnswers.enqueue(path); }
    // Queues the paths the next multiple-file open dialog gives (none: cancelled).
    void AnswerPaths(const QStringList& paths) { mPathAnswers.enqueue(paths.join(u'\n')); }
    // Queues the answer of the next print dialog: a path prints into that PDF file, the empty text
    // (or an empty queue) cancels.
    void AnswerPrint(const QString& pdfPath) { mPrintAnswers.enqueue(pdfPath); }

    const QList<Shown>& History() const { return mHistory; }
    QStringList MessageTexts() const;
    void ClearHistory() { mHistory.clear(); }

    int ShowMessage(QWidget* parent, const Message& message) override;
    QString OpenFile(QWidget* parent, const QString& title, const QList<FileType>& types,
                     const QString& folder = QString()) override;
    // Takes one queued answer, with several paths separated by line breaks.
    QStringList OpenFiles(QWidget* parent, const QString& title, const QList<FileType>& types,
                          const QString& folder = QString()) override;
    QString SelectFolder(QWidget* parent, const QString& title) override;
    bool Print(QWidget* parent, QPrinter* printer) override;

protected:
    QString chooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                           const QList<FileType>& types) override;

private:
    QString nextPath();

    QQueue<QString> mMessageAnswers;
    QQueue<QString> mPathAnswers;
    QQueue<QString> mPrintAnswers;
    QList<Shown> mHistory;
};
