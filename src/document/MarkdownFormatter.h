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

    void Install();
    // Starts formatting; Finished follows. A format still under way is superseded.
    void Format();

    // How long Format waits for the page's answer, in milliseconds.
    static constexpr int TimeOut = 15000;

signals:
    // error is empty when the text was formatted (or was already formatted).
    void Finished(const QString& error);

private:
    void poll();

    QPointer<QWebEngineView> mView;
    QTimer* mPoll = nullptr;
    quint64 mGeneration = 0;
    qint64 mStarted = 0;
};
