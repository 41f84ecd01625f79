// A Visual HTML export waits for the editor's text while the editor's renderer is stopped (a busy
// or swapping machine stops it) just after keys were typed. The window goes on meanwhile: the
// export's call comes back at once, keys typed during the wait go to the document after those
// before it, and File > Exit or the document's close asks its question at once, while the renderer
// is still stopped. The answer decides: "Yes" saves every key once the editor answers and the
// document goes, "No" lets it go at once, "Cancel" keeps it and the export goes on to its file,
// which holds the keys typed before it and none typed after. No dialog of the export comes over a
// document that is going.
#include "HeldEditor.h"
#include "MainWindowFixture.h"

#include "menus/QuitSequence.h"

#include <QFile>
#include <QFileInfo>
#include <ostream>

namespace {

struct Choice {
    const char* name;
    // File > Exit; otherwise the document's row is closed.
    bool quit;
    const char* answer;
    bool documentStays;
    bool saved;
    bool exported;
};

void PrintTo(const Choice& choice, std::ostream* out) {
    *out << choice.name;
}

class ChoicesWhileAnExportWaitsTest : public MainWindowFixture, public ::testing::WithParamInterface<Choice> {};

TEST_P(ChoicesWhileAnExportWaitsTest, TheWindowAnswersAndTheKeysKeepTheirOrder) {
    const Choice& choice = GetParam();
    windowMain* w = window(false);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    const QPointer<windowMain> guard = w;
    w->Show();
    const QByteArray original = "# Notes\n\nFirst line.\n";
    const QString path = file(QStringLiteral("docs/notes.md"), original);
    w->OpenDocument(ref(path), true);
    const QPointer<MarkdownFile> doc = w->currentViewer();
    ASSERT_TRUE(ready(doc));
    HeldEditor::FocusSource(w, doc);
    // The export waits for the editor as long as a stopped renderer takes here.
    doc->editor->setReadTimeoutMs(300000);
    QWidget* keys = doc->editor->focusProxy() ? doc->editor->focusProxy() : static_cast<QWidget*>(doc->editor);
    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(keys, QStringLiteral("Before"));

    // The keys go in at the end, on a line of their own.
    const QString edited = QStringLiteral("# Notes\n\nFirst line.\nBeforeAfter");
    HeldEditor::HeldRenderer held(doc);
    const QString target = QFileInfo(path).dir().filePath(QStringLiteral("notes.html"));
    mDialogs->AnswerPath(target);
    doc->ExportToHTML();
    // Back at once, waiting: nothing said, nothing asked, nothing written.
    EXPECT_TRUE(mDialogs->History().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    QTest::keyClicks(keys, QStringLiteral("After"));
    mDialogs->AnswerMessage(QString::fromLatin1(choice.answer));
    if (choice.quit)
        QuitSequence::Start();
    else
        w->closeFile(rowOf(w, QStringLiteral("notes.md")));
    // Asked at once, with the renderer still stopped.
    EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QStringLiteral("You have made changes to the file notes.md.")});
    if (!choice.documentStays && !choice.saved) {
        EXPECT_TRUE(EventWait::Until([&] { return !doc; }, 60000)) << "the document waits for the renderer";
    }

    held.Resume();
    if (choice.documentStays) {
        ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, 60000))
            << mDialogs->MessageTexts().join(u'\n').toStdString();
        // The export has what was typed before it, and the keys after it follow in the document.
        const QByteArray html = TestEnvironment::ReadFile(target);
        EXPECT_TRUE(html.contains("First line.\nBefore")) << html.constData();
        EXPECT_FALSE(html.contains("After")) << html.constData();
        ASSERT_TRUE(EventWait::Until(
            [&] { return doc->ReadSourceCode() == std::optional<QString>(edited); },
            60000))
            << doc->editor->ReportedText().toStdString();
        EXPECT_TRUE(guard);
    } else {
        ASSERT_TRUE(EventWait::Until([&] { return !doc; }, 60000));
        if (choice.quit) {
            EXPECT_TRUE(EventWait::Until([&] { return !guard || !guard->isVisible(); }, 60000));
        }
        // No dialog of the export came over the document as it went.
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(mDialogs->History().size(), 1) << mDialogs->MessageTexts().join(u'\n').toStdString();
    }
    EXPECT_EQ(TestEnvironment::ReadFile(path),
              choice.saved ? edited.toUtf8() : original);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ChoicesWhileAnExportWaitsTest,
    ::testing::Values(Choice{"ExitThenYes", true, "Yes", false, true, false},
                      Choice{"ExitThenNo", true, "No", false, false, false},
                      Choice{"CloseThenYes", false, "Yes", false, true, false},
                      Choice{"CloseThenCancel", false, "Cancel", true, false, true}),
    [](const ::testing::TestParamInfo<Choice>& choice) { return std::string(choice.param.name); });

} // namespace
