#include "document/EditorTextWait.h"

#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

EditorTextWait::EditorTextWait(TarveshSyntaxEditor* editor, int limitMs, QObject* parent)
    : QObject(parent), mEditor(editor) {
    mLimit.setSingleShot(true);
    mLimit.setInterval(limitMs);
    connect(&mLimit, &QTimer::timeout, this, [this] { fail(Failure::TimeLimit); });
}

EditorTextWait::~EditorTextWait() = default;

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
    mEditor->WhenTextIn([self] {
        if (self)
            QMetaObject::invokeMethod(self, &EditorTextWait::editor_TextIn, Qt::QueuedConnection);
    });
}

void EditorTextWait::Stop() {
    mOver = true;
    mStopped = true;
    mLimit.stop();
}

void EditorTextWait::editor_TextIn() {
    if (mOver)
        return;
    if (!mEditor || !mHost || mEditor->Host() != mHost) {
        fail(Failure::RendererEnded);
        return;
    }
    // The answer came inside a later hand-over of what the user did (a wait for the page that
    // runs queued calls): the text is read once that is in.
    if (mEditor->IsHandingOverInput()) {
        waitForTurn();
        return;
    }
    mOver = true;
    mLimit.stop();
    emit TextIn();
}

void EditorTextWait::fail(Failure failure) {
    if (mOver)
        return;
    mOver = true;
    mLimit.stop();
    // Out of the page's signal, whose sender may go with the page it lost.
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            if (!mStopped)
                emit Failed(failure);
        },
        Qt::QueuedConnection);
}
