#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWebEngineView;

// Formats the Markdown source inside the source editor's page with Prettier: Install puts
// Prettier, its Markdown plugin and the editor's own Ctrl-Shift-F command into the page; Format
// replaces the editor's text with the formatted text as one undo step and reports through
// Finished. A text the formatter refuses stays as it was, and Finished carries the reason.
class MarkdownFormatter : public QObject {
    Q_OBJECT

public:
    explicit MarkdownFormatter(QWebEngineView* editorView, QObject* parent = nullptr);
    ~MarkdownFormatter() override;

    // The script that installs the formatter: each of the three pieces wrapped in its own function.
    static QString SetupScript();
    // The script that formats the editor's text once and leaves its outcome in the page.
    static QString FormatScript();

    // Puts the formatter into a page that has just become ready, once it has shown its text:
    // InstallAfterTextMs after TextShown, or at once when Format comes first. The libraries are a
    // quarter of a megabyte of script; handed over with the page's first text they held the text
    // back from the screen by a hundred milliseconds and more, and the first switch to the source
    // waited for a formatter that nobody had asked for yet. Until then the keyboard command is
    // not there, as with any formatter not yet loaded.
    void Install();
    // The editor's page shows its text.
    void TextShown();
    // Starts formatting; Finished follows. A format still under way is superseded.
    void Format();

    // How long Format waits for the page's answer, in milliseconds.
    static constexpr int TimeOut = 15000;
    // How long after the page shows its text the formatter goes in: the first frames come first.
    static constexpr int InstallAfterTextMs = 500;

signals:
    // error is empty when the text was formatted (or was already formatted).
    void Finished(const QString& error);

private:
    void poll();
    void installNow();

    QPointer<QWebEngineView> mView;
    QTimer* mPoll = nullptr;
    QTimer* mInstall = nullptr;
    // A page became ready and has not yet been given the formatter.
    bool mPending = false;
    quint64 mGeneration = 0;
    qint64 mStarted = 0;
};
