// The menu's save asked for while the source editor still hands the user's keys to its page: on a
// busy machine the editor waits for its page between those keys, and a timer or a queued call (a
// save among them) runs inside that wait. The save takes its turn behind the keys typed before it
// and writes them all; it never writes the text without them, nor nothing, without a word.
#include "../mainwindow/HeldEditor.h"
#include "../mainwindow/MainWindowFixture.h"

#include "menus/MenuCommands.h"
#include "suite/web/WebPageHost.h"

#include <QTimer>

namespace {

using HeldEditor::HeldRenderer;

class SaveInTurnTest : public MainWindowFixture {};

} // namespace

TEST_F(SaveInTurnTest, ASaveAskedForWhileHeldKeysGoInWritesEveryKeyBeforeIt) {
    windowMain* w = window(false);
    w->OpenDocument(ref(file(QStringLiteral("a.md"), "# A\n\nfirst\n")), true);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(doc && ready(doc));
    HeldEditor::FocusSource(w, doc);
    const QString path = doc->path->NativePath();
    MenuCommands::Target target;
    target.CurrentDocument = [doc] { return doc; };
    MenuCommands menu(std::move(target));

    // A new text and keys typed at its end wait for the stopped renderer; once it goes on, the
    // editor hands the keys over one by one, waiting for its page in between.
    {
        HeldRenderer held(doc);
        HeldEditor::RewriteAndType(doc, QStringLiteral("# A\n\nrewritten\n"));
    }
    TarveshSyntaxEditor* editor = doc->editor;
    bool asked = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // Inside the editor's wait for its page, with keys typed before still to go in.
        if (asked || !editor->isReady() || !editor->TextTaken() || !editor->WaitingForText() ||
            !editor->Host()->IsWaitingForAnswer())
            return;
        asked = true;
        menu.FileSave();
    });
    during.start();
    ASSERT_TRUE(EventWait::Until([&] { return asked; }, 60000)) << "the keys went in without a wait for the page";
    during.stop();

    ASSERT_TRUE(EventWait::Until([&] { return TestEnvironment::ReadFile(path) != "# A\n\nfirst\n"; }, 60000))
        << "nothing was written; messages: " << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# A\n\nrewritten\nEDIT"));
    EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_FALSE(doc->IsChanged());
}
