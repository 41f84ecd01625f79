#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class TarveshSyntaxEditor;
class WebPageHost;

// Waits, without holding the event loop, until a source editor holds its text, has been handed
// everything typed before the wait began (a large document can take minutes to go into the
// editor's page on a busy machine) and its page answers (a renderer held up by a busy or swapping
// machine answers nothing for a while). Then TextIn: the page's text (ReadText) holds every key
// typed before the wait and none after: from the moment the earlier input is in, what the user
// does waits in the editor (BeginTextRead) until the wait is stopped or deleted, so that the work
// done with the text comes before it.
//
// The wait gives up (Failed) when the page's renderer ends meanwhile (the page made in its place
// starts again from what was last reported, and is not taken on trust for a write) or when the time
// limit passes, unless the text the page last reported is its text (TarveshSyntaxEditor::
// HoldsPageText): then that is the answer, TextIn. Stop ends it without a word. TextIn and Failed always come from a queued call, never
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
    // The text the page answered with, once TextIn has come.
    QString ReadText() const { return mText; }

signals:
    void TextIn();
    void Failed(EditorTextWait::Failure failure);

private:
    // Asks the editor to answer once what the user did before is in.
    void waitForTurn();
    void editor_TextIn();
    // The page answered a read of its text, sent after the input before the wait.
    void page_Answered(const QVariant& answer);
    void askPage();
    void fail(Failure failure);
    void holdInput();
    void releaseInput();

    QPointer<TarveshSyntaxEditor> mEditor;
    // The page the wait began with: a page made since (its renderer ended) does not count.
    QPointer<WebPageHost> mHost;
    QTimer mLimit;
    bool mStarted = false;
    bool mOver = false;
    bool mStopped = false;
    // The editor holds what the user does for this wait.
    bool mHolding = false;
    bool mAsked = false;
    QString mText;
};
