#pragma once

#include <QObject>
#include <QTimer>

// Notices a rendered page that does not report the headings of a text it was given within a bound
// set from the text's length: a long document takes longer to render, a page that hangs never
// reports. Watch starts (or starts again) the wait for a text; Stop ends it once the page reported.
class MarkdownPageWatchdog : public QObject {
    Q_OBJECT

public:
    // The wait for a text of no length: loading a page and starting its renderer on a busy machine.
    static constexpr int DefaultBaseMs = 10000;
    // And per 1024 characters of text, beyond the base.
    static constexpr int MsPerKiloCharacter = 80;
    // The longest wait, whatever the text.
    static constexpr int MaxMs = 5 * 60 * 1000;

    explicit MarkdownPageWatchdog(QObject* parent = nullptr);

    // The bound for a text of that many characters.
    int BoundMs(qsizetype characters) const;
    // Waits the bound for that text, doubled patience times (up to MaxMs): a page that already
    // waited for its renderer, or whose renderer was ended, is given longer before it is judged.
    void Watch(qsizetype characters, int patience = 0);
    void Stop();
    bool isWatching() const { return mTimer.isActive(); }

    int baseMs() const { return mBaseMs; }
    void setBaseMs(int value) { mBaseMs = value; }

signals:
    // The page did not report within boundMs.
    void Expired(int boundMs);

private:
    QTimer mTimer;
    int mBaseMs = DefaultBaseMs;
};
