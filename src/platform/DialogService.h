#pragma once

#include "platform/FileType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QPrinter;
class QWidget;

// Message, open, save and folder dialogs. The program shows every dialog through the one
// instance, so that tests can answer them with a script.
class DialogService {
public:
    enum class Icon { Note, Caution, Stop };
    // How a message's text and explanation are read. Plain shows them as they are: an address, a
    // file name or a server's message that looks like markup is still only text.
    enum class Format { Plain, Rich };

    struct Message {
        QString Title;
        QString Text;
        // Shown under the text, smaller; may be empty.
        QString Explanation;
        // Button captions, left to right as given.
        QStringList Buttons{QStringLiteral("OK")};
        int DefaultButton = 0;
        // The button that Escape or closing the dialog presses; -1 when there is none.
        int CancelButton = -1;
        Icon Kind = Icon::Note;
        // Rich only for text the program wrote itself; nothing in it opens anything either way.
        Format TextFormat = Format::Plain;
    };

    virtual ~DialogService() = default;

    // Shows the message; returns the index of the pressed button (CancelButton when dismissed).
    // The message stays on screen until the user answers it: no window's closing or deletion, no
    // close of the program's windows and no later step of the program takes it away.
    virtual int ShowMessage(QWidget* parent, const Message& message) = 0;
    // How many messages are on screen now (shown and not yet answered), through any service.
    static int MessagesOnScreen();
    // Runs then from the event loop once no message is on screen (at once, queued, when none is);
    // dropped when context goes first.
    static void WhenNoMessage(QObject* context, std::function<void()> then);
    // Gives the chosen path, or empty when cancelled. The dialog starts in folder when one is given.
    virtual QString OpenFile(QWidget* parent, const QString& title, const QList<FileType>& types,
                             const QString& folder = QString()) = 0;
    // Gives the chosen paths (several may be chosen), or none when cancelled.
    virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QList<FileType>& types,
                                  const QString& folder = QString()) = 0;
    // Gives the path to save to, or empty when cancelled. suggestedPath proposes a file name, in
    // its folder when it has one. A file of the chosen name that is there already is replaced only
    // when the user answers "Yes" to ReplaceQuestion; "No" shows the save dialog again, at that
    // name. The program asks this itself: the save dialog's own question would read a name that
    // looks like markup as markup.
    QString SaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                     const QList<FileType>& types);
    virtual QString SelectFolder(QWidget* parent, const QString& title) = 0;
    // Shows the print dialog for printer, which the dialog sets up; true when the user chose to
    // print, false when the dialog was cancelled.
    virtual bool Print(QWidget* parent, QPrinter* printer) = 0;

    // A plain message with one "OK" button.
    void MessageBox(const QString& text, QWidget* parent = nullptr);
    // Shows the message from the event loop, through the service installed then: for code inside
    // another object's signal or callback, where the message's nested loop could delete that object
    // under it. A parent gone by then leaves the message without one.
    static void ShowMessageLater(QWidget* parent, const Message& message);
    // The question before a save dialog's choice replaces the file at path: "Yes" replaces it.
    static Message ReplaceQuestion(const QString& title, const QString& path);

    static DialogService& Instance();
    // Replaces the service (tests install a scripted one); nullptr restores the real dialogs.
    static void SetInstance(std::unique_ptr<DialogService> service);

protected:
    // Counts one message as on screen for as long as it lives: every ShowMessage holds one.
    class OnScreen {
    public:
        OnScreen();
        ~OnScreen();
        OnScreen(const OnScreen&) = delete;
        OnScreen& operator=(const OnScreen&) = delete;
    };

    // The save dialog alone: the chosen path (a bare name completed with the type's extension), or
    // empty when cancelled. It never asks about a file that is there already: SaveFile does.
    virtual QString chooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                   const QList<FileType>& types) = 0;
};
