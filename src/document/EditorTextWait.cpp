#include "document/EditorTextWait.h"

#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <utility>

EditorTextWait::EditorTextWait(TarveshSyntaxEditor* editor, int limitMs, QObject* parent)
    : QObject(parent), mEditor(editor) {
    mLimit.setSingleShot(true);
    mLimit.setInterval(limitMs);
    connect(&mLimit, &QTimer::timeout, this, [this] { fail(Failure::TimeLimit); });
}

EditorTextWait::~EditorTextWait() {
    releaseInput();
}

void EditorTextWait::Start() {
    if (mStarted)
        return;
    mStarted = true;
    if (!mEditor) {
        fail(Failure::RendererEnded);
        return;
    }
    // A page deferred until wanted is wanted now; it takes its host (one made ahead, say) here.
    if (mEditor->IsPageWaiting())
        mEditor->StartPage();
    mHost = mEditor->Host();
    if (mHost)
        connect(mHost, &QWebEnginePage::renderProcessTerminated, this, [this] { fail(Failure::RendererEnded); });
    mLimit.start();
    // The editor runs this once its page holds the text and what was typed before has gone in,
    // possibly inside its own hand-over: the wait answers from a call of its own.
    waitForTurn();
}

void EditorTextWait::waitForTurn() {
    const QPointer<EditorTextWait> self(this);
    // The page's answer is waited for here, without holding the program: the editor's own wait
    // for keys the page has not yet seen would hold it.
    mEditor->WhenHandedOver([self] {
        if (!self)
            return;
        // In its place among what the user does: what comes after waits from here on.
        self->holdInput();
        QMetaObject::invokeMethod(self, &EditorTextWait::editor_TextIn, Qt::QueuedConnection);
    });
}

void EditorTextWait::holdInput() {
    if (mHolding || mOver || !mEditor)
        return;
    mHolding = true;
    mEditor->BeginTextRead();
}

void EditorTextWait::releaseInput() {
    if (!std::exchange(mHolding, false))
        return;
    if (mEditor)
        mEditor->EndTextRead();
}

void EditorTextWait::Stop() {
    mOver = true;
    mStopped = true;
    mLimit.stop();
    releaseInput();
}

void EditorTextWait::editor_TextIn() {
    if (mOver)
        return;
    if (!mEditor || !mHost || mEditor->Host() != mHost) {
        fail(Failure::RendererEnded);
        return;
    }
    // The answer came inside a hand-over of what the user did before (a wait for the page that
    // runs queued calls): the text is read once that is in.
    if (mEditor->IsHandingOverInput()) {
        if (mHolding) {
            // The input after this wait is held already: only the rest of the hand-over is waited
            // for, once the page's answer it waits for is in.
            if (mHost->IsWaitingForAnswer())
                connect(mHost, &WebPageHost::AnswerWaitsEnded, this, &EditorTextWait::editor_TextIn,
                        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            else
                QMetaObject::invokeMethod(this, &EditorTextWait::editor_TextIn, Qt::QueuedConnection);
        } else {
            waitForTurn();
        }
        return;
    }
    askPage();
}

// A renderer held up answers nothing: the page is read without a wait, and the program goes on
// until it answers.
void EditorTextWait::askPage() {
    if (mAsked || mOver)
        return;
    mAsked = true;
    const QPointer<EditorTextWait> self(this);
    mHost->Wake();
    mHost->runJavaScript(TarveshSyntaxEditor::TextReadScript(), [self](const QVariant& answer) {
        if (self)
            QMetaObject::invokeMethod(
                self, [self, answer] { self->page_Answered(answer); }, Qt::QueuedConnection);
    });
}

void EditorTextWait::page_Answered(const QVariant& answer) {
    mAsked = false;
    if (mOver)
        return;
    if (!mEditor || !mHost || mEditor->Host() != mHost) {
        fail(Failure::RendererEnded);
        return;
    }
    bool again = false;
    const std::optional<QString> text = mEditor->TakeTextRead(answer, again);
    if (again) {
        askPage();
        return;
    }
    if (!text) {
        // Not the document's text yet (a new one on its way): its turn comes again, and the input
        // after the wait waits behind it.
        releaseInput();
        waitForTurn();
        return;
    }
    mText = *text;
    mOver = true;
    mLimit.stop();
    emit TextIn();
}

void EditorTextWait::fail(Failure failure) {
    if (mOver)
        return;
    // A page that does not answer in time is not the only holder of the text when the text it last
    // reported is its text (it was handed nothing since that could have changed it): that text
    // is the answer, and what the user does meanwhile still waits behind it.
    if (failure == Failure::TimeLimit && mEditor && mHost && mEditor->Host() == mHost && mEditor->HoldsPageText()) {
        mEditor->NoteUnanswered();
        mText = mEditor->ReportedText();
        mOver = true;
        mLimit.stop();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!mStopped)
                    emit TextIn();
            },
            Qt::QueuedConnection);
        return;
    }
    mOver = true;
    mLimit.stop();
    releaseInput();
    // Out of the page's signal, whose sender may go with the page it lost.
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            if (!mStopped)
                emit Failed(failure);
        },
        Qt::QueuedConnection);
}
