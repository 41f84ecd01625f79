#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class TarveshSyntaxEditor;
class WebPageHost;

// Waits, without holding the event loop, until a source editor holds its text and has been handed
// everything typed before the wait began (a large document can take minutes to go into the
// editor's page on a busy machine). Then TextIn: the text can be read at once.
//
// The wait gives up (Failed) when the page's renderer ends meanwhile (the page made in its place
// starts again from what was last reported, and is not taken on trust for a write) or when the time
// limit passes. Stop ends it without a word. TextIn and Failed always come from a queued call, never
// from inside the editor's or its page's own signals; each wait ends once.
class EditorTextWait : public QObject {
    Q_OBJECT

public:
    enum class Failure { RendererEnded, TimeLimit };
    Q_ENUM(Failure)

    EditorTextWait(TarveshSyntaxEditor* editor, int limitMs, QObject* parent = nullptr);
    ~EditorTextWait() override;

    void Start();
    void Stop();
    bool IsWaiting() const { return mStarted && !mOver; }

signals:
    void TextIn();
    void Failed(EditorTextWait::Failure failure);

private:
    // Asks the editor to answer once what the user did before is in.
    void waitForTurn();
    void editor_TextIn();
    void fail(Failure failure);

    QPointer<TarveshSyntaxEditor> mEditor;
    // The page the wait began with: a page made since (its renderer ended) does not count.
    QPointer<WebPageHost> mHost;
    QTimer mLimit;
    bool mStarted = false;
    bool mOver = false;
    bool mStopped = false;
};
