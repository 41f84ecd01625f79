#pragma once

#include "EventWait.h"

#include "document/MarkdownFile.h"
#include "mainwindow/windowMain.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QTest>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

// A source editor that cannot hand over its text, as when a large document is still going into
// the editor's page on a busy machine: its renderer is stopped after the document took a new text
// and keys were typed.
namespace HeldEditor {

// Editors' pages share one renderer: stopping it holds every editor of the test until it goes on.
class HeldRenderer {
public:
    explicit HeldRenderer(MarkdownFile* doc) : mPid(doc->editor->Host()->renderProcessPid()) {
        EXPECT_GT(mPid, 0);
        if (mPid > 0)
            ::kill(pid_t(mPid), SIGSTOP);
    }
    ~HeldRenderer() { Resume(); }
    HeldRenderer(const HeldRenderer&) = delete;
    HeldRenderer& operator=(const HeldRenderer&) = delete;
    void Resume() {
        if (mPid > 0)
            ::kill(pid_t(mPid), SIGCONT);
        mPid = 0;
    }
    // Ends the stopped renderer: the editor's page is made again.
    void End() {
        if (mPid > 0)
            ::kill(pid_t(mPid), SIGKILL);
        mPid = 0;
    }

private:
    qint64 mPid = 0;
};

// Shows the window's current document side by side with the keyboard in its source.
inline void FocusSource(windowMain* w, MarkdownFile* doc) {
    // A page that does not answer is given up on soon (the old way of closing waited for it).
    doc->editor->setReadTimeoutMs(2000);
    w->activateWindow();
    doc->initView(2);
    doc->editor->SetFocus();
    EXPECT_TRUE(EventWait::Until(
        [doc] {
            return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())")) ==
                   QStringLiteral("true");
        },
        60000));
}

// The new text, and keys typed at its end, both waiting for the held renderer.
inline void RewriteAndType(MarkdownFile* doc, const QString& text) {
    doc->setSourceCode(text);
    EXPECT_TRUE(doc->editor->WaitingForText());
    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(target, QStringLiteral("EDIT"));
}

// The strip that says a save waits for the document's text, when it shows.
inline QWidget* Strip(MarkdownFile* doc) {
    QWidget* found = doc ? doc->findChild<QWidget*>(QStringLiteral("containerSaveWait")) : nullptr;
    return found && found->isVisible() ? found : nullptr;
}

} // namespace HeldEditor
