// Closing a document's row, or the window, while a document's editor cannot hand over its text: its
// renderer is stopped after the document took a new text (as the assistant's rewrite gives it) and
// keys were typed, as when a large document is still going into the editor on a busy machine. The
// question comes at once; "Yes" waits for the text without holding the window, and the closing goes
// on once the text is saved.
#include "HeldEditor.h"
#include "MainWindowFixture.h"

#include "suite/web/WebPageHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

namespace {

using HeldEditor::HeldRenderer;

class CloseBeforeTextInTest : public MainWindowFixture {
protected:
    MarkdownFile* openReady(windowMain* w, const QString& name, const QByteArray& content) {
        w->OpenDocument(ref(file(name, content)), true);
        MarkdownFile* doc = w->currentViewer();
        EXPECT_TRUE(doc && ready(doc));
        HeldEditor::FocusSource(w, doc);
        return doc;
    }
    static void rewriteAndType(MarkdownFile* doc, const QString& text) { HeldEditor::RewriteAndType(doc, text); }
    static QWidget* strip(MarkdownFile* doc) { return HeldEditor::Strip(doc); }
    static windowMain* otherWindowWith(windowMain* w, const QString& label) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* other = qobject_cast<windowMain*>(widget); other && other != w && labels(other).contains(label))
                return other;
        return nullptr;
    }
};

// The question comes at once: "Cancel" keeps the row; "Yes" (here from "Open in New Window") shows
// that the save waits and keeps the row until the text is in, then writes it whole, closes the row
// and opens the file in a new window.
TEST_F(CloseBeforeTextInTest, ARowWaitsForItsSaveAndThenCloses) {
    windowMain* w = window(false);
    MarkdownFile* doc = openReady(w, QStringLiteral("a.md"), "# A\n\nfirst\n");
    const QString path = doc->path->NativePath();
    HeldRenderer held(doc);
    rewriteAndType(doc, QStringLiteral("# A\n\nrewritten\n"));

    mDialogs->AnswerMessage(QStringLiteral("Cancel"));
    w->closeFile(1);
    EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QStringLiteral("You have made changes to the file a.md.")});
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}));
    EXPECT_EQ(strip(doc), nullptr);

    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_EQ(w->ContextMenuItems(1).first(), QStringLiteral("Open in New Window"));
    w->ContextMenuItemSelected(QStringLiteral("Open in New Window"));
    EXPECT_EQ(mDialogs->MessageTexts().size(), 2);
    ASSERT_NE(strip(doc), nullptr);
    EXPECT_TRUE(strip(doc)->findChild<QLabel*>()->text().contains(QStringLiteral("a.md")));
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}));
    EXPECT_EQ(w->currentViewer(), doc);
    EXPECT_EQ(otherWindowWith(w, QStringLiteral("a.md")), nullptr);
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# A\n\nfirst\n"));

    held.Resume();
    ASSERT_TRUE(EventWait::Until([&] { return otherWindowWith(w, QStringLiteral("a.md")) != nullptr; }, 60000))
        << mDialogs->MessageTexts().join(u'\n').toStdString();
    mWindows.append(otherWindowWith(w, QStringLiteral("a.md")));
    EXPECT_EQ(labels(w), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# A\n\nrewritten\nEDIT"));
    EXPECT_EQ(mDialogs->MessageTexts().size(), 2) << mDialogs->MessageTexts().join(u'\n').toStdString();
}

// Closing the window asks in row order and stops at the first save that waits: the window stays
// (without asking about the next document) until the text is in; the wait's Cancel keeps the window
// and every edit; once a save is done the next document is asked, and the window then closes.
TEST_F(CloseBeforeTextInTest, TheWindowsClosingWaitsForASaveThenGoesOn) {
    windowMain* w = window(false);
    MarkdownFile* a = openReady(w, QStringLiteral("a.md"), "# A\n");
    MarkdownFile* b = openReady(w, QStringLiteral("b.md"), "# B\n");
    const QString pathA = a->path->NativePath();
    const QString pathB = b->path->NativePath();
    HeldRenderer held(a);
    rewriteAndType(a, QStringLiteral("# A, rewritten\n"));
    b->setSourceCode(QStringLiteral("# B, rewritten\n"));
    const QString asked = QStringLiteral("You have made changes to the file %1.");

    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(mDialogs->MessageTexts(), QStringList{asked.arg(QStringLiteral("a.md"))});
    EXPECT_EQ(w->currentViewer(), a);
    ASSERT_NE(strip(a), nullptr);
    // Asked again meanwhile (the tray's Quit), the window leaves it to the closing under way.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(mDialogs->MessageTexts().size(), 1);
    strip(a)->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(strip(a), nullptr);
    // The window hears of it from a call of its own.
    QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(a->IsChanged());
    EXPECT_EQ(mDialogs->MessageTexts().size(), 1);

    mDialogs->ClearHistory();
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    mDialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_FALSE(w->close());
    ASSERT_NE(strip(a), nullptr);
    held.Resume();
    ASSERT_TRUE(EventWait::Until([&] { return !w->isVisible(); }, 60000))
        << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(mDialogs->MessageTexts(),
              (QStringList{asked.arg(QStringLiteral("a.md")), asked.arg(QStringLiteral("b.md"))}));
    EXPECT_EQ(TestEnvironment::ReadFile(pathA), QByteArray("# A, rewritten\nEDIT"));
    EXPECT_EQ(TestEnvironment::ReadFile(pathB), QByteArray("# B\n"));
}

} // namespace

// Keys handed to a page that then stops answering before its report (which follows the keys by a
// second) are an edit when they may have changed the text, a shortcut of the editor's among them:
// closing the row asks about them, and "Yes" waits for the text and writes it once the page answers
// again. Keys that only move the caret ask nothing.
TEST_F(CloseBeforeTextInTest, KeysThePageNeverReportedAreAskedAbout) {
    windowMain* w = window(false);
    const auto keys = [](MarkdownFile* doc, std::initializer_list<QKeyCombination> combinations) {
        QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
        for (const QKeyCombination combination : combinations)
            QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        EXPECT_FALSE(doc->editor->WaitingForText());
    };
    MarkdownFile* moved = openReady(w, QStringLiteral("moved.md"), "# M\n\nsecond\n");
    keys(moved, {Qt::ControlModifier | Qt::Key_End, QKeyCombination(Qt::Key_Left)});
    MarkdownFile* doc = openReady(w, QStringLiteral("a.md"), "# A\n\nfirst\n");
    const QString path = doc->path->NativePath();
    // The editor's own shortcut: the first line moves down.
    keys(doc, {Qt::ControlModifier | Qt::Key_Home, Qt::AltModifier | Qt::Key_Down});
    HeldRenderer held(doc);

    w->closeFile(int(labels(w).indexOf(QStringLiteral("moved.md"))));
    EXPECT_EQ(mDialogs->MessageTexts(), QStringList{});
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}));

    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    w->closeFile(1);
    EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QStringLiteral("You have made changes to the file a.md.")});
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("Home"), QStringLiteral("a.md")}));
    EXPECT_NE(strip(doc), nullptr);
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# A\n\nfirst\n"));

    held.Resume();
    ASSERT_TRUE(EventWait::Until([&] { return labels(w) == QStringList{QStringLiteral("Home")}; }, 60000))
        << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("\n# A\nfirst\n"));
    EXPECT_EQ(mDialogs->MessageTexts().size(), 1) << mDialogs->MessageTexts().join(u'\n').toStdString();
}
