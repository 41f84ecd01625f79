#include "DocumentFixture.h"

#include "EventWait.h"
#include "KilledWrite.h"
#include "controls/ColoredSegmentButton.h"
#include "diff/DiffViewer.h"
#include "document/MarkdownFile.h"
#include "git/FileGit.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace {

class MarkdownFileTest : public DocumentTest {
protected:
    // Most of these documents are never rendered (unreadable, empty, not yet saved): the editor is
    // what a save needs.
    RecordingDocument* open(const QString& path, bool editable = true) {
        return DocumentTest::open(path, editable, Wait::Editor);
    }

    // The events of a document in the order raised.
    static std::shared_ptr<QStringList> record(MarkdownFile* doc) {
        auto events = std::make_shared<QStringList>();
        QObject::connect(doc, &MarkdownFile::Changed,
                         [events] { events->append(QStringLiteral("Changed")); });
        QObject::connect(doc, &MarkdownFile::Saved, [events] { events->append(QStringLiteral("Saved")); });
        return events;
    }
};

TEST_F(MarkdownFileTest, OpenEditSaveReload) {
    const QString path = file(QStringLiteral("a.md"), "---\r\ntitle: A\r\n---\r\n# Head\r\n\r\nText\r\n");
    MarkdownFile* doc = open(path);
    EXPECT_EQ(doc->savedContent, QStringLiteral("---\r\ntitle: A\r\n---\r\n# Head\r\n\r\nText\r\n"));
    EXPECT_EQ(doc->Metadata.Value(QStringLiteral("title")), QStringLiteral("A"));
    EXPECT_EQ(doc->diff->BaseText(), doc->savedContent);
    EXPECT_FALSE(doc->IsChanged());

    // A change of letter case alone is an edit.
    doc->setSourceCode(QStringLiteral("---\ntitle: A\n---\n# head\n\nText\n"));
    EXPECT_TRUE(doc->IsChanged());
    doc->setSourceCode(QStringLiteral("---\ntitle: B\n---\n# Head\n\nMore text\n"));
    EXPECT_EQ(doc->Metadata.Value(QStringLiteral("title")), QStringLiteral("B"));
    EXPECT_EQ(doc->diff->CompareText(), QStringLiteral("---\ntitle: B\n---\n# Head\n\nMore text\n"));

    auto events = record(doc);
    ASSERT_TRUE(
        EventWait::Until([&] { return doc->SourceCode().contains(QStringLiteral("More text")); }, 60000));
    ASSERT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(*events, QStringList({"Changed", "Changed", "Saved"}));
    EXPECT_FALSE(doc->IsWriting);
    EXPECT_FALSE(doc->IsChanged());
    // The file keeps its CR LF line endings.
    EXPECT_EQ(TestEnvironment::ReadFile(path),
              QByteArray("---\r\ntitle: B\r\n---\r\n# Head\r\n\r\nMore text\r\n"));
    EXPECT_TRUE(mDialogs->History().isEmpty());

    // The difference base stays the text of the first load.
    doc->Reload();
    EXPECT_FALSE(doc->IsChanged());
    EXPECT_EQ(doc->diff->BaseText(), QStringLiteral("---\r\ntitle: A\r\n---\r\n# Head\r\n\r\nText\r\n"));
    EXPECT_EQ(doc->savedContent, QStringLiteral("---\r\ntitle: B\r\n---\r\n# Head\r\n\r\nMore text\r\n"));
}

// The view shows the body after a front matter as written, and a text whose first lines only look
// like one whole.
TEST_F(MarkdownFileTest, TheViewShowsTheBodyAsWrittenAfterAFrontMatter) {
    const struct {
        const char* name;
        const char* text;
        const char* shown;
        const char* absent;
    } cases[] = {
        {"rules.md", "-----\n\nIntro paragraph.\n\n-----\n\nText.\n", "<p>Intro paragraph.</p>", "<p>--</p>"},
        {"code.md", "---\ntitle: x\n---\n    indented code\n", "<pre><code", "<p>indented code</p>"},
    };
    for (const auto& c : cases) {
        RecordingDocument* doc = DocumentTest::open(file(QLatin1String(c.name), c.text), true, Wait::BothPages);
        const QString html = run(doc->viewer->page(), QStringLiteral("corvelPage.html()")).toString();
        EXPECT_TRUE(html.contains(QLatin1String(c.shown))) << c.name << ": " << html.toStdString();
        EXPECT_FALSE(html.contains(QLatin1String(c.absent))) << c.name << ": " << html.toStdString();
    }
}

TEST_F(MarkdownFileTest, UneditedSaveIsByteIdentical) {
    const QByteArray texts[] = {
        "# No block\n\ntext",
        "---\ntitle: never closed\n\nbody",
        "---\n# a comment\ntitle: \"Quoted: yes\" # trailing\ntags:\n  - one\n  - two\nmeta:\n  nested: "
        "true\n: empty key\n---\n\n\nBody\n",
        "---\r\ntitle: 'single'\r\n---\r\nCR LF body\r\n",
        "\xEF\xBB\xBF---\ntitle: with a byte-order mark\n---\nbody\n",
        "mixed\r\nline\nendings\r\n",
    };
    int n = 0;
    for (const QByteArray& bytes : texts) {
        const QString path = file(QStringLiteral("t%1.md").arg(n++), bytes);
        MarkdownFile* doc = open(path);
        ASSERT_TRUE(doc->SaveChanges(false)) << bytes.constData();
        EXPECT_EQ(TestEnvironment::ReadFile(path), bytes) << bytes.constData();
    }
}

TEST_F(MarkdownFileTest, SaveAsMovesTheDocument) {
    const QString path = file(QStringLiteral("first.md"), "one\n");
    MarkdownFile* doc = open(path);
    QPointer<FileGit> before = doc->git;
    doc->setSourceCode(QStringLiteral("two\n"));
    mDialogs->AnswerPath(QString()); // cancelled
    EXPECT_FALSE(doc->SaveChanges(true));
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_FALSE(doc->IsWriting);

    const QString target = pathOf(QStringLiteral("sub/second.md"));
    QDir().mkpath(QFileInfo(target).path());
    mDialogs->AnswerPath(target);
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode() == QStringLiteral("two\n"); }, 60000));
    ASSERT_TRUE(doc->SaveChanges(true)) << mDialogs->MessageTexts().join('|').toStdString();
    EXPECT_EQ(doc->path->NativePath(), target);
    EXPECT_EQ(TestEnvironment::ReadFile(target), QByteArray("two\n"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("one\n"));
    EXPECT_EQ(mDialogs->History().last().Title, QStringLiteral("Save Markdown File"));
    // The git runner follows the new file once it is idle.
    ASSERT_TRUE(
        EventWait::Until([&] { return before.isNull() && doc->git && !doc->git->IsRunning(); }, 60000));
}

// Save As onto a file that is there already asks first, naming the file as the characters it is:
// "No" goes back to the save dialog (cancelled here) and writes nothing; "Yes" replaces the file.
TEST_F(MarkdownFileTest, SaveAsOntoAnExistingFileAsksBeforeReplacingIt) {
    const QString path = file(QStringLiteral("mine.md"), "mine\n");
    const QString taken = file(QStringLiteral("<h1>K<img src=x>.md"), "theirs\n");
    MarkdownFile* doc = open(path);
    doc->setSourceCode(QStringLiteral("edited\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode() == QStringLiteral("edited\n"); }, 60000));

    mDialogs->ClearHistory();
    mDialogs->AnswerPath(taken);
    mDialogs->AnswerMessage(QStringLiteral("No"));
    mDialogs->AnswerPath(QString());
    EXPECT_FALSE(doc->SaveChanges(true));
    EXPECT_EQ(TestEnvironment::ReadFile(taken), QByteArray("theirs\n"));
    EXPECT_EQ(doc->path->NativePath(), path);
    EXPECT_TRUE(doc->IsChanged());
    QStringList kinds;
    for (const auto& shown : mDialogs->History())
        kinds << shown.Kind;
    ASSERT_EQ(kinds, QStringList({"save", "message", "save"}));
    const DialogService::Message& question = mDialogs->History()[1].Content;
    EXPECT_EQ(question.Title, QStringLiteral("Save Markdown File"));
    EXPECT_EQ(question.Text, QStringLiteral("The file <h1>K<img src=x>.md already exists."));
    EXPECT_EQ(question.Explanation, QStringLiteral("Do you wish to replace it?"));
    EXPECT_EQ(question.TextFormat, DialogService::Format::Plain);
    EXPECT_EQ(mDialogs->History()[2].SuggestedPath, taken);

    mDialogs->AnswerPath(taken);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    ASSERT_TRUE(doc->SaveChanges(true)) << mDialogs->MessageTexts().join('|').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(taken), QByteArray("edited\n"));
    EXPECT_EQ(doc->path->NativePath(), taken);
}

TEST_F(MarkdownFileTest, SavePromptAnswers) {
    const QString path = file(QStringLiteral("p.md"), "start\n");
    MarkdownFile* doc = open(path);
    doc->setSourceCode(QStringLiteral("edited\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode() == QStringLiteral("edited\n"); }, 60000));

    mDialogs->AnswerMessage(QStringLiteral("Cancel"));
    EXPECT_FALSE(doc->AskToSave());
    mDialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_TRUE(doc->AskToSave());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\n"));
    const auto& shown = mDialogs->History().last().Content;
    EXPECT_EQ(shown.Title, QStringLiteral("Save Changes"));
    EXPECT_EQ(shown.Text, QStringLiteral("You have made changes to the file p.md."));
    EXPECT_EQ(shown.Explanation, QStringLiteral("Do you wish to save?"));
    EXPECT_EQ(shown.Buttons, QStringList({"Yes", "No", "Cancel"}));
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_TRUE(doc->AskToSave());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("edited\n"));

    // A new document: "Yes" and then a cancelled save dialog stops the closing.
    MarkdownFile* fresh = open(QString());
    fresh->setSourceCode(QStringLiteral("new text"));
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    mDialogs->AnswerPath(QString());
    EXPECT_FALSE(fresh->AskToSave());
    EXPECT_EQ(mDialogs->History().at(mDialogs->History().size() - 2).Content.Text,
              QStringLiteral("You have unsaved changes."));
    EXPECT_FALSE(fresh->IsWriting);
}

TEST_F(MarkdownFileTest, FailedSavesKeepTheFileAndTheEdits) {
    const QByteArray original(4096, 'x');
    const QString path = file(QStringLiteral("big.md"), original);
    MarkdownFile* doc = open(path);
    const QString edited = QString(20000, QLatin1Char('y'));
    doc->setSourceCode(edited);
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode() == edited; }, 60000));

    // A file system that takes no more than 8 KiB per file: the write fails part-way.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = doc->SaveChanges(false);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(TestEnvironment::ReadFile(path), original);
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_FALSE(doc->IsWriting);
    ASSERT_FALSE(mDialogs->MessageTexts().isEmpty());
    EXPECT_TRUE(mDialogs->MessageTexts().last().startsWith(QStringLiteral("The file ") + path +
                                                           " could not be saved"));

    // A file that cannot be replaced (immutable where the file system allows it, root included).
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0) {
        EXPECT_FALSE(doc->SaveChanges(false));
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        EXPECT_EQ(TestEnvironment::ReadFile(path), original);
        EXPECT_TRUE(doc->IsChanged());
    }
    // The prompt's "Yes" with a failed save stops the closing.
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    const bool mayClose = doc->AskToSave();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(mayClose);
    EXPECT_EQ(TestEnvironment::ReadFile(path), original);
}

TEST_F(MarkdownFileTest, RefusesToSaveBeforeTheEditorIsReady) {
    const QString path = file(QStringLiteral("early.md"), "keep me\n");
    MarkdownFile doc(std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native), true);
    EXPECT_FALSE(doc.SaveChanges(false));
    EXPECT_FALSE(doc.IsWriting);
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("keep me\n"));
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
}

// Half of a character beyond U+FFFF in the editor's text (put there by a script of the page's,
// past the editor's own commands, which keep it whole) would be written as replacement characters:
// the save says so and writes nothing, also when closing asks, and the file keeps its bytes. With
// the character whole again, the save writes it.
TEST_F(MarkdownFileTest, HalfOfACharacterIsNotSavedAsReplacementCharacters) {
    const QByteArray original = "emo\xF0\x9F\x98\x80ji\n";
    const QString path = file(QStringLiteral("half.md"), original);
    MarkdownFile* doc = open(path);
    const QString halfGoes = QStringLiteral(
        "var d = window.editor.session.getDocument();"
        "d.applyDelta({action: 'remove', start: {row: 0, column: 4}, end: {row: 0, column: 5},"
        " lines: [d.getLine(0).charAt(4)]});");
    run(doc->editor->page(), halfGoes);
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, 60000));

    mDialogs->ClearHistory();
    EXPECT_FALSE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), original);
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(mDialogs->MessageTexts().last().startsWith(
        QStringLiteral("The document was not saved: its text holds half of a character")))
        << mDialogs->MessageTexts().last().toStdString();
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_FALSE(doc->IsWriting);

    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_FALSE(doc->AskToSave());
    EXPECT_EQ(TestEnvironment::ReadFile(path), original);

    // Nor is it printed or exported with replacement characters: each says so, as the save does,
    // before it asks for a printer or a file.
    const struct {
        const char* notDone;
        void (MarkdownFile::*start)();
    } exports[] = {
        {"The rendered page was not printed", &MarkdownFile::PrintVisual},
        {"The source was not printed", &MarkdownFile::PrintSource},
        {"The differences were not printed", &MarkdownFile::PrintDiff},
        {"The rendered page was not exported", &MarkdownFile::PrintVisualToPDF},
        {"The source was not exported", &MarkdownFile::PrintSourceToPDF},
        {"The differences were not exported", &MarkdownFile::PrintDiffToPDF},
        {"The rendered page was not exported", &MarkdownFile::ExportToHTML},
    };
    for (const auto& way : exports) {
        SCOPED_TRACE(way.notDone);
        mDialogs->ClearHistory();
        (doc->*way.start)();
        // Said once the editor has handed over its text.
        ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->History().isEmpty(); }, kReady));
        ASSERT_EQ(mDialogs->History().size(), 1);
        EXPECT_EQ(mDialogs->History().first().Kind, QStringLiteral("message"));
        EXPECT_TRUE(mDialogs->MessageTexts().last().startsWith(
            QString::fromLatin1(way.notDone) + QStringLiteral(": its text holds half of a character")))
            << mDialogs->MessageTexts().last().toStdString();
    }

    // The half back, and a letter typed before the word.
    run(doc->editor->page(), QStringLiteral("var d = window.editor.session.getDocument();"
                                            "d.applyDelta({action: 'insert', start: {row: 0, column: 4},"
                                            " end: {row: 0, column: 5}, lines: ['\\uDE00']});"
                                            "window.editor.session.insert({row: 0, column: 0}, '!');"));
    EXPECT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("!emo\xF0\x9F\x98\x80ji\n"));
}

TEST_F(MarkdownFileTest, InvalidUTF8IsToldAndAskedBeforeReplacing) {
    const QByteArray latin1("caf\xE9 au lait\n");
    const QString path = file(QStringLiteral("latin.md"), latin1);
    MarkdownFile* doc = open(path);
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("not valid UTF-8")));
    // Unedited, a save writes the very same bytes.
    ASSERT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), latin1);

    doc->setSourceCode(doc->savedContent + QStringLiteral("more\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode().endsWith(QStringLiteral("more\n")); }, 60000));
    mDialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_FALSE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), latin1);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_TRUE(doc->SaveChanges(false));
    EXPECT_TRUE(TestEnvironment::ReadFile(path).endsWith("more\n"));
}

TEST_F(MarkdownFileTest, NotReadableOrEditableDocumentsAreLeftAlone) {
    // The home document is not editable: nothing is written.
    const QString home = file(QStringLiteral("home.md"), "home\n");
    MarkdownFile* doc = open(home, false);
    EXPECT_FALSE(doc->SaveChanges(false));
    EXPECT_FALSE(doc->IsWriting);
    // A new document has no file, no pin and no notes.
    MarkdownFile* fresh = open(QString());
    fresh->Reload();
    EXPECT_FALSE(fresh->IsChanged());
    fresh->setIsPinned(true);
    EXPECT_FALSE(fresh->IsPinned());
    EXPECT_TRUE(fresh->Notes().isEmpty());
    fresh->AddNote(MarkdownNote(QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_TRUE(fresh->Notes().isEmpty());
    // A document with a file pins and keeps notes beside it.
    doc->setIsPinned(true);
    EXPECT_TRUE(doc->IsPinned());
    doc->AddNote(MarkdownNote(QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_EQ(doc->Notes().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("home.mdnotes"))));
}

} // namespace

namespace {

// Reading the text (the assistant does so when it sends) between a keystroke and the editor's
// change report must not swallow the report: the document still sees the edit.
TEST_F(MarkdownFileTest, AnEditReadBeforeItsChangeReportStillReachesTheDocument) {
    const QString path = file(QStringLiteral("typed.md"), "start\n");
    MarkdownFile* doc = open(path);
    QSignalSpy changed(doc, &MarkdownFile::Changed);
    doc->editor->page()->runJavaScript(QStringLiteral("window.editor.insert('typed ');"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode().contains(QStringLiteral("typed")); }, 60000));
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, 60000));
    EXPECT_TRUE(doc->diff->CompareText().contains(QStringLiteral("typed")));
}

} // namespace

// A file with mixed line endings, edited in the real editor (which hands back one ending
// everywhere), is saved with each untouched line's own ending.
TEST_F(MarkdownFileTest, AnEditedMixedFileKeepsTheEndingsOfUntouchedLines) {
    const QString path = file(QStringLiteral("mixed.md"), "# Head\r\n\r\none\ntwo\r\nthree\n");
    MarkdownFile* doc = open(path);
    doc->setSourceCode(QStringLiteral("# Head\n\none\ntwo, edited\nthree\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode().contains(QStringLiteral("edited")); }, kReady));
    ASSERT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# Head\r\n\r\none\ntwo, edited\r\nthree\n"));
}

// A line too long for the editor to stay usable: the document opens read-only, says so plainly,
// and a save writes nothing.
TEST_F(MarkdownFileTest, ALineTooLongToEditOpensReadOnly) {
    const QByteArray line = QByteArray("word ").repeated(int(MarkdownFile::MaxEditableLine / 5) + 10);
    const QString path = file(QStringLiteral("long.md"), "# Head\n" + line + "\n");
    MarkdownFile* doc = open(path);
    EXPECT_TRUE(doc->IsLineTooLong());
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("too long to edit")));
    EXPECT_EQ(doc->getViewIndex(), 0);
    EXPECT_FALSE(doc->viewSegment->SegmentAt(1)->Enabled());
    const QDateTime before = QFileInfo(path).lastModified();
    EXPECT_FALSE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), "# Head\n" + line + "\n");
    EXPECT_EQ(QFileInfo(path).lastModified(), before);

    // The file shortened on disk: the document is editable again.
    TestEnvironment::WriteFile(path, "# Head\n\nshort\n");
    doc->Reload();
    EXPECT_FALSE(doc->IsLineTooLong());
    EXPECT_TRUE(doc->viewSegment->SegmentAt(1)->Enabled());
}
// The rendered view shows its text whatever view came first. A document the editor cannot hold
// opens in the rendered view (the source and side-by-side views are not offered for it) with the
// default view set to the source or to both; an ordinary document opened in its source shows its
// rendered page once the user picks that view. Both stayed white: the rendered page had been sent
// a script before its first load.
TEST_F(MarkdownFileTest, TheRenderedViewShowsTheTextWhateverViewCameFirst) {
    const QByteArray line = QByteArray("word ").repeated(int(MarkdownFile::MaxEditableLine / 5) + 10);
    const struct {
        const char* name;
        QByteArray text;
        const char* defaultView;
    } cases[] = {{"a line too long, the source first", "# Head\n" + line + "\n", "1"},
                 {"a line too long, both first", "# Head\n" + line + "\n", "2"},
                 {"ordinary, the source first", "# Head\n\nword word word word\n", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mSettings->setValue(QStringLiteral("defaultView"), QLatin1String(c.defaultView));
        mDialogs->ClearHistory();
        RecordingDocument* doc = openAsTheProgram(file(QStringLiteral("shown.md"), c.text));
        const bool tooLong = c.text.size() > MarkdownFile::MaxEditableLine;
        ASSERT_EQ(doc->IsLineTooLong(), tooLong);
        if (tooLong) {
            EXPECT_EQ(doc->getViewIndex(), 0);
            EXPECT_FALSE(doc->viewSegment->SegmentAt(1)->Enabled());
            EXPECT_FALSE(doc->viewSegment->SegmentAt(2)->Enabled());
            ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
            EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("shows in the viewer")));
        } else {
            ASSERT_TRUE(EventWait::Until([doc] { return doc->editor->isReady(); }, kReady));
            emit doc->viewSegment->Pressed(0, doc->viewSegment->SegmentAt(0));
        }
        EXPECT_TRUE(doc->viewer->isVisible());
        EXPECT_FALSE(doc->editor->isVisible());
        ASSERT_TRUE(EventWait::Until([doc] { return doc->viewer->isLoaded(); }, kReady));
        // The words are drawn: dark pixels on the page's light ground.
        const auto drawn = [doc] {
            const QImage shot = doc->viewer->grab().toImage();
            int dark = 0;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
            return dark > 50;
        };
        EXPECT_TRUE(EventWait::Until(drawn, kReady)) << "the rendered view stays white";
        mDocs.clear();
    }
}

namespace {

// The page reports an edit at the keystroke and its text a second later: the document counts the
// edit from the first report, and an edit that restores the saved text clears the mark once the
// text has been read.
TEST_F(MarkdownFileTest, AnEditCountsFromTheKeystrokeAndARestoredTextClearsTheMark) {
    const QString path = file(QStringLiteral("keys.md"), "start\n");
    MarkdownFile* doc = open(path);
    QSignalSpy reports(doc->editor, &TarveshSyntaxEditor::Change);
    doc->editor->page()->runJavaScript(QStringLiteral("window.editor.insert('typed ');"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, kReady));
    EXPECT_EQ(reports.count(), 0) << "the mark waited for the text report";
    ASSERT_TRUE(EventWait::Until([&] { return reports.count() > 0; }, kReady));
    EXPECT_TRUE(doc->diff->CompareText().contains(QStringLiteral("typed")));

    doc->editor->page()->runJavaScript(QStringLiteral("window.editor.setValue('start\\n', 1);"));
    ASSERT_TRUE(EventWait::Until([&] { return !doc->IsChanged(); }, kReady));
    // Read at once, the same holds before any report. The editor records an edit in its undo
    // history in a timer of no delay; the next edit waits behind it (timers of the same delay run
    // in order), so that it is a step of its own, not part of the text set above. The undo comes at
    // once: on a busy machine before the timer that records the "x" (it once left "typed start\nx").
    doc->editor->page()->runJavaScript(
        QStringLiteral("setTimeout(function() { window.editor.insert('x'); }, 0);"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->IsChanged(); }, kReady));
    doc->editor->page()->runJavaScript(QStringLiteral("window.editor.undo();"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode() == QStringLiteral("start\n"); }, kReady))
        << doc->ReadSourceCode().value_or(QStringLiteral("(no answer)")).toStdString();
    EXPECT_FALSE(doc->IsChanged());
}

// A page that cannot answer (here: asked inside the handling of its own message) holds typing the
// document cannot see: a save is refused with a message and the edit stays counted; closing asks
// about the edit known at the keystroke at once, and its "Yes" waits for the text, which it writes
// whole once the page can hand it over.
TEST_F(MarkdownFileTest, WithoutTheEditorsTextASaveIsRefusedAndClosingAsksAtOnce) {
    const QString path = file(QStringLiteral("mute.md"), "start\n");
    MarkdownFile* doc = open(path);
    MarkdownFile::Closing closing = MarkdownFile::Closing::Close;
    bool saves = true;
    bool asked = false;
    QObject::connect(doc->editor, &TarveshSyntaxEditor::Edited, doc, [&] {
        asked = true;
        mDialogs->AnswerMessage(QStringLiteral("Cancel"));
        mDialogs->AnswerMessage(QStringLiteral("Yes"));
        EXPECT_EQ(doc->ConfirmClose(), MarkdownFile::Closing::Keep);
        closing = doc->ConfirmClose();
        saves = doc->SaveChanges(false);
    }, Qt::SingleShotConnection);
    QSignalSpy ended(doc, &MarkdownFile::SaveToCloseEnded);
    doc->editor->page()->runJavaScript(QStringLiteral("window.editor.insert('typed ');"));
    ASSERT_TRUE(EventWait::Until([&] { return asked; }, kReady));
    EXPECT_EQ(closing, MarkdownFile::Closing::Saving);
    EXPECT_FALSE(saves);
    QStringList texts = mDialogs->MessageTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("You have made changes to the file mute.md."));
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("The document was not saved"))) << texts[2].toStdString();

    ASSERT_TRUE(EventWait::Until([&] { return !ended.isEmpty(); }, kReady));
    EXPECT_TRUE(ended.first().first().toBool());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("typed start\n"));
    EXPECT_FALSE(doc->IsChanged());
    EXPECT_EQ(mDialogs->MessageTexts().size(), 3);
}

// A save asked for at closing waits for the editor's text no longer than its limit: past it the
// document says once that it was not saved and keeps its edits, which a later save writes.
TEST_F(MarkdownFileTest, ASaveThatWaitsPastItsLimitKeepsTheEdits) {
    const QString path = file(QStringLiteral("slow.md"), "start\n");
    MarkdownFile* doc = open(path);
    doc->setSaveWaitLimitMs(2000);
    const qint64 pid = doc->editor->Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    // A new text the stopped page cannot take.
    doc->setSourceCode(QStringLiteral("rewritten\n"));
    QSignalSpy ended(doc, &MarkdownFile::SaveToCloseEnded);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    ASSERT_EQ(doc->ConfirmClose(), MarkdownFile::Closing::Saving);
    EXPECT_TRUE(doc->IsSavingToClose());
    EXPECT_EQ(doc->ConfirmClose(), MarkdownFile::Closing::Saving);
    EXPECT_EQ(mDialogs->MessageTexts().size(), 1);
    ASSERT_TRUE(EventWait::Until([&] { return !ended.isEmpty(); }, kReady));
    EXPECT_FALSE(ended.first().first().toBool());
    EXPECT_FALSE(doc->IsSavingToClose());
    EXPECT_EQ(mDialogs->MessageTexts(),
              (QStringList{QStringLiteral("You have made changes to the file slow.md."),
                           QStringLiteral("The document was not saved: the editor did not hand over its text within "
                                          "2 seconds. The document stays open with its changes.")}));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\n"));
    EXPECT_TRUE(doc->IsChanged());

    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(EventWait::Until([&] { return !doc->editor->WaitingForText(); }, kReady));
    EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("rewritten\n"));
    EXPECT_EQ(ended.size(), 1);
}

namespace {

// The editor of a document holding "start\n" focused, "typed" typed at its end and reported by the
// editor (a read then waits two seconds at most); then its renderer held, as a busy machine holds
// it. Gives the widget that takes the keys and the renderer (0 when a step failed).
struct TypedThenHeld {
    QWidget* target = nullptr;
    qint64 pid = 0;
};

TypedThenHeld typeThenHold(MarkdownFile* doc) {
    doc->editor->setReadTimeoutMs(2000);
    doc->editor->SetFocus();
    if (!EventWait::Until(
            [&] {
                return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())")) ==
                       QStringLiteral("true");
            },
            kReady)) {
        ADD_FAILURE() << "the editor did not take the focus";
        return {};
    }
    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(target, QStringLiteral("typed"));
    if (!EventWait::Until(
            [&] {
                return doc->editor->ReportedText() == QStringLiteral("start\ntyped") &&
                       !doc->editor->HasUnreportedEdits();
            },
            kReady)) {
        ADD_FAILURE() << "the editor reported " << doc->editor->ReportedText().toStdString();
        return {};
    }
    const qint64 pid = doc->editor->Host()->renderProcessPid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0) {
        ADD_FAILURE() << "the editor's renderer was not held";
        return {};
    }
    return {target, pid};
}

} // namespace

// An editor that stops answering (its renderer held, as a busy machine holds it) is not the only
// holder of the text it reported: a save then writes that text, every key in it. Keys it was handed
// and never reported are its alone: the save says it was not saved, and writes nothing, until the
// editor answers again.
TEST_F(MarkdownFileTest, ASaveWithoutTheEditorsAnswerWritesTheTextItReportedOrNothing) {
    const QString path = file(QStringLiteral("held.md"), "start\n");
    MarkdownFile* doc = open(path);
    const TypedThenHeld held = typeThenHold(doc);
    ASSERT_GT(held.pid, 0);
    QWidget* target = held.target;
    const qint64 pid = held.pid;
    const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });

    EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\ntyped"));
    EXPECT_FALSE(doc->IsChanged());

    QTest::keyClicks(target, QStringLiteral(" more"));
    EXPECT_FALSE(doc->SaveChanges(false));
    EXPECT_EQ(mDialogs->MessageTexts(),
              QStringList{QStringLiteral("The document was not saved: the editor did not hand over its text in time. "
                                         "Try again in a moment.")});
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\ntyped"));
    EXPECT_TRUE(doc->editor->HasUnreportedEdits());

    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode() == QStringLiteral("start\ntyped more"); }, kReady));
    EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\ntyped more"));
}

// The same through the read a save from the menu (a print, an export) waits on without holding the
// window: past the read's limit, the text the stopped editor reported is the text saved, every key
// in it, and the save does not wait for the page a second time; keys typed meanwhile wait in the
// editor, outside the file.
TEST_F(MarkdownFileTest, ASaveWaitingForAStoppedEditorWritesTheTextItReported) {
    const QString path = file(QStringLiteral("held.md"), "start\n");
    MarkdownFile* doc = open(path);
    const TypedThenHeld held = typeThenHold(doc);
    ASSERT_GT(held.pid, 0);
    QWidget* target = held.target;
    const qint64 pid = held.pid;
    const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });

    bool ended = false, saved = false;
    doc->SettleText(
        QStringLiteral("The document was not saved"), {},
        [&] {
            saved = doc->SaveChanges(false);
            ended = true;
        },
        [&] { ended = true; });
    QTest::keyClicks(target, QStringLiteral(" later"));
    ASSERT_TRUE(EventWait::Until([&] { return ended; }, 30000));
    EXPECT_TRUE(saved) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\ntyped"));

    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode() == QStringLiteral("start\ntyped later"); }, kReady));
}

// A regular-expression search in the source editor's box tells the host what the page holds
// before it runs on the page: keys typed a moment before it are saved even when the search then
// holds the page for good (here the library's search is made to never end).
TEST_F(MarkdownFileTest, KeysTypedBeforeASearchThatHoldsTheEditorAreSaved) {
    const QString path = file(QStringLiteral("search.md"), "start\n");
    MarkdownFile* doc = open(path);
    doc->editor->setReadTimeoutMs(2000);
    doc->editor->SetFocus();
    const auto page = [doc](const QString& script) { return doc->editor->Host()->EvaluateText(script); };
    ASSERT_TRUE(EventWait::Until([&] { return page(QStringLiteral("String(editor.isFocused())")) == "true"; }, kReady));
    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(target, QStringLiteral("typed"));
    ASSERT_TRUE(EventWait::Until([&] { return page(QStringLiteral("editor.getValue()")) == "start\ntyped"; }, kReady));
    const qint64 pid = doc->editor->Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    // The page's renderer is every editor's: it is ended with the test.
    const auto end = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    doc->editor->page()->runJavaScript(QStringLiteral(
        "ace.require('ace/ext/searchbox').Search(editor, true);"
        "editor.searchBox.regExpOption.checked = true;"
        "editor.searchBox.searchInput.value = 't.p';"
        "ace.require('ace/search').Search.prototype.find = function() { for (;;) {} };"
        "editor.searchBox.find(false, false);"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->editor->ReportedText() == QStringLiteral("start\ntyped"); }, kReady))
        << doc->editor->ReportedText().toStdString();
    EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("start\ntyped"));
}

} // namespace

namespace {

// Keys typed just after a reload, while the editor's page is still busy taking the file's text,
// land in the reloaded text where the cursor was, in the order typed: never in the text being
// replaced (which would drop them), nor at the start while the cursor is being put back.
TEST_F(MarkdownFileTest, KeysTypedDuringAReloadLandInTheReloadedTextAtTheCursor) {
    const QString path = file(QStringLiteral("reload.md"), "# Head\n\nbody\n");
    MarkdownFile* doc = open(path);
    doc->editor->SetFocus();
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())")) ==
                   QStringLiteral("true");
        },
        kReady));
    doc->editor->setSelStart(2);
    doc->editor->setSelLength(0);
    TestEnvironment::WriteFile(path, "# Head\n\nbody, changed on disk\n");
    // A page busy just after the reload has read the cursor (as a loaded renderer is): the new text
    // and the keys queue up behind the work, and the page takes input before other queued work.
    doc->editor->page()->runJavaScript(QStringLiteral(
        "(function() {"
        "  var read = editor.getSelectionRange;"
        "  editor.getSelectionRange = function() {"
        "    editor.getSelectionRange = read;"
        "    setTimeout(function() { var t = Date.now(); while (Date.now() - t < 1500) {} }, 0);"
        "    return read.call(editor);"
        "  };"
        "})();"));
    doc->Reload();
    QWidget* target = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
    QTest::keyClicks(target, QStringLiteral("Hi"));
    ASSERT_TRUE(EventWait::Until(
        [&] { return doc->ReadSourceCode().value_or(QString()).contains(QStringLiteral("Hi")); }, kReady))
        << doc->editor->ReportedText().toStdString();
    EXPECT_EQ(doc->ReadSourceCode(), QStringLiteral("# HiHead\n\nbody, changed on disk\n"));
    EXPECT_TRUE(doc->IsChanged());
}

} // namespace

// The editor's renderer ends after an edit was reported: keys typed at once wait for the page made
// again, a save right after them writes the reported edit and the keys, and the document then closes
// without a question. The rendered page, in a renderer of its own, is not touched.
TEST_F(MarkdownFileTest, AnEditSurvivesTheEndOfTheEditorsRenderer) {
    const QString path = file(QStringLiteral("ended.md"), "# Head\n\nbody\n");
    MarkdownFile* doc = DocumentTest::open(path);
    // Side by side.
    doc->initView(2);
    ASSERT_TRUE(doc->editor->isVisible() && doc->viewer->isVisible());
    doc->editor->SetFocus();
    doc->editor->setSelStart(6);
    doc->editor->setSelLength(0);
    const auto target = [doc] { return doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor; };
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return doc->editor->Host()->EvaluateText(
                       QStringLiteral("editor.isFocused() + ',' + editor.getCursorPosition().column")) ==
                   QStringLiteral("true,6");
        },
        kReady));
    QSignalSpy reported(doc->editor, &TarveshSyntaxEditor::Change);
    QTest::keyClicks(target(), QStringLiteral(" ZQONE"));
    ASSERT_TRUE(reported.wait(kReady));
    const QPointer<WebPageHost> rendered = doc->viewer->host();

    const qint64 pid = doc->editor->Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_NE(pid, doc->viewer->host()->renderProcessPid());
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(EventWait::Until([&] { return !doc->editor->isReady(); }, kReady));
    QTest::keyClicks(target(), QStringLiteral("!"));
    EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# Head ZQONE!\n\nbody\n"));
    EXPECT_EQ(doc->ConfirmClose(), MarkdownFile::Closing::Close);
    EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(doc->viewer->host(), rendered.data());
    EXPECT_FALSE(doc->viewer->isShownAsText());
}

// The editor's renderer ends inside the second before the page reports an edit, and keys typed at
// that moment reach the page that is gone: a save right after them writes every key.
TEST_F(MarkdownFileTest, AnEditNotYetReportedSurvivesTheEndOfTheEditorsRenderer) {
    const QString path = file(QStringLiteral("unreported.md"), "# Head\n\nbody\n");
    MarkdownFile* doc = DocumentTest::open(path);
    doc->initView(2);
    ASSERT_TRUE(doc->editor->isVisible());
    doc->editor->SetFocus();
    doc->editor->setSelStart(6);
    doc->editor->setSelLength(0);
    const auto target = [doc] { return doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor; };
    const auto page = [doc](const char* script) {
        return doc->editor->Host()->EvaluateText(QString::fromLatin1(script)).value_or(QString());
    };
    ASSERT_TRUE(EventWait::Until([&] { return page("editor.isFocused() + ',' + editor.getCursorPosition().column") == "true,6"; },
                                 kReady));
    QTest::keyClicks(target(), QStringLiteral(" ZQ"));
    ASSERT_TRUE(EventWait::Until([&] { return page("String(window.hostKeysSeen)").toInt() >= 3; }, kReady));
    // The report a second after the last key is held back: the end falls before it however busy
    // the machine is.
    page("clearTimeout(window.changeTimer); window.changeTimer = -1; 1");
    ASSERT_EQ(::kill(pid_t(doc->editor->Host()->renderProcessPid()), SIGKILL), 0);
    QTest::keyClicks(target(), QStringLiteral("!?"));
    EXPECT_TRUE(doc->SaveChanges(false)) << mDialogs->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# Head ZQ!?\n\nbody\n"));
    EXPECT_EQ(doc->ConfirmClose(), MarkdownFile::Closing::Close);
    EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
}

namespace {
// Another program writes the file while the save prompt is open, as the user reads it.
class WriterDuringPrompt : public ScriptedDialogService {
public:
    QString path;
    QByteArray written;
    int ShowMessage(QWidget* parent, const Message& message) override {
        if (message.Title == QStringLiteral("Save Changes") && !written.isEmpty())
            TestEnvironment::WriteFile(path, std::exchange(written, QByteArray()));
        return ScriptedDialogService::ShowMessage(parent, message);
    }
};
} // namespace

// A save over a file that another program changed since it was read asks first, however the save
// was reached: "No" leaves the other program's text and the edits; "Yes" writes over it.
TEST_F(MarkdownFileTest, ASaveOverAFileChangedOnDiskAsksFirst) {
    const QString path = file(QStringLiteral("shared.md"), "mine\n");
    MarkdownFile* doc = open(path);
    doc->setSourceCode(QStringLiteral("mine, edited\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode() == QStringLiteral("mine, edited\n"); }, 60000));

    auto owned = std::make_unique<WriterDuringPrompt>();
    WriterDuringPrompt* dialogs = owned.get();
    DialogService::SetInstance(std::move(owned));
    dialogs->path = path;
    dialogs->written = "theirs\n";
    // The closing prompt's "Yes", then "No" to writing over the other program's text.
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    dialogs->AnswerMessage(QStringLiteral("No"));
    EXPECT_FALSE(doc->AskToSave());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("theirs\n"));
    EXPECT_TRUE(doc->IsChanged());
    ASSERT_EQ(dialogs->History().size(), 2);
    const DialogService::Message& asked = dialogs->History().last().Content;
    EXPECT_EQ(asked.Title, QStringLiteral("File Changed"));
    EXPECT_EQ(asked.Text, QStringLiteral("The file shared.md has changed on disk since it was last read."));
    EXPECT_EQ(asked.Buttons, QStringList({"Yes", "No"}));

    // Ctrl+S asks the same; "Yes" writes the edits, and the next save has nothing to ask.
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    EXPECT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("mine, edited\n"));
    EXPECT_EQ(dialogs->History().size(), 3);
    doc->setSourceCode(QStringLiteral("mine, edited twice\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->SourceCode() == QStringLiteral("mine, edited twice\n"); }, 60000));
    EXPECT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(dialogs->History().size(), 3);
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("mine, edited twice\n"));
}

// A save in place (of a hard-linked file) cut short while the file was being written leaves part of
// each text in it and a complete copy of the new one beside it: the next open of the document
// offers the copy back. "Cancel" keeps it for the next open, "No" drops it, "Yes" finishes the save
// (the file may hold neither text, so only a written file mends it); a copy that the file already
// matches is dropped unasked.
TEST_F(MarkdownFileTest, ASaveCutShortIsOfferedBackWhenTheDocumentNextOpens) {
    const QByteArray oldText = QByteArray("The old paragraph.\n").repeated(4000);
    const QByteArray newText = QByteArray("The new paragraph, as typed and saved.\n").repeated(4000);
    const QString path = file(QStringLiteral("linked.md"), oldText);
    const QString other = pathOf(QStringLiteral("other name.md"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    // The program saving the new text, ended at a step of the write.
    const auto saveCutShort = [&](AtomicFile::Step step) { return WriteKilledAt(path, newText, step); };
    // Opens the document and waits for its question, answered as given (none: the dialog closed).
    const auto openAndAnswer = [&](const QString& answer) {
        const qsizetype asked = mDialogs->History().size();
        if (!answer.isEmpty())
            mDialogs->AnswerMessage(answer);
        MarkdownFile* doc = open(path);
        EXPECT_TRUE(EventWait::Until([&] { return mDialogs->History().size() > asked; }, 60000));
        return doc;
    };

    ASSERT_TRUE(saveCutShort(AtomicFile::Step::FileHalfWritten));
    const QByteArray mixed = TestEnvironment::ReadFile(path);
    ASSERT_NE(mixed, oldText);
    ASSERT_NE(mixed, newText);
    ASSERT_EQ(AtomicFile::KeptCopies(path).size(), 1);

    openAndAnswer(QString());
    ASSERT_FALSE(mDialogs->History().isEmpty());
    const DialogService::Message& asked = mDialogs->History().last().Content;
    EXPECT_EQ(asked.Title, QStringLiteral("Restore Saved Text"));
    EXPECT_EQ(asked.Text, QStringLiteral("The last save of the file linked.md was cut short."));
    EXPECT_TRUE(asked.Explanation.contains(QStringLiteral("Do you wish to write the saved text into the file?")));
    EXPECT_EQ(asked.Buttons, QStringList({"Yes", "No", "Cancel"}));
    EXPECT_EQ(asked.DefaultButton, 0);
    EXPECT_EQ(asked.CancelButton, 2);
    EXPECT_EQ(TestEnvironment::ReadFile(path), mixed);
    EXPECT_EQ(AtomicFile::KeptCopies(path).size(), 1) << "the copy is kept until answered";

    openAndAnswer(QStringLiteral("No"));
    EXPECT_TRUE(AtomicFile::KeptCopies(path).isEmpty());
    EXPECT_EQ(TestEnvironment::ReadFile(path), mixed);

    ASSERT_TRUE(saveCutShort(AtomicFile::Step::FileHalfWritten));
    const QByteArray mixedAgain = TestEnvironment::ReadFile(path);
    MarkdownFile* restored = openAndAnswer(QStringLiteral("Yes"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), newText);
    EXPECT_EQ(TestEnvironment::ReadFile(other), newText) << "the file keeps both its names";
    EXPECT_EQ(restored->savedContent, QString::fromUtf8(newText));
    EXPECT_FALSE(restored->IsChanged());
    EXPECT_FALSE(restored->IsWriting);
    // The difference pane shows what finishing the save changed.
    EXPECT_EQ(restored->diff->BaseText(), QString::fromUtf8(mixedAgain));
    EXPECT_TRUE(AtomicFile::KeptCopies(path).isEmpty());
    EXPECT_EQ(QDir(pathOf(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("linked.md"), QStringLiteral("other name.md")}));

    // Cut short once the file had its new text and length: nothing to ask.
    ASSERT_TRUE(AtomicFile::Write(path, oldText));
    ASSERT_TRUE(saveCutShort(AtomicFile::Step::LengthSet));
    ASSERT_EQ(AtomicFile::KeptCopies(path).size(), 1);
    const qsizetype questions = mDialogs->History().size();
    open(path);
    EXPECT_TRUE(EventWait::Until([&] { return AtomicFile::KeptCopies(path).isEmpty(); }, 60000));
    EXPECT_EQ(mDialogs->History().size(), questions);
    EXPECT_EQ(TestEnvironment::ReadFile(path), newText);
}

// A copy is offered only to the document it was kept for: of two documents whose long names start
// alike (too long to go whole into a copy's name), opening the other one asks nothing. When another
// program wrote into the document after its save was cut short, the question says that the file has
// changed, and closing it, as its default does, keeps both the file and the copy.
TEST_F(MarkdownFileTest, AKeptCopyIsOfferedOnlyToItsDocumentAndSaysWhenTheFileChangedSince) {
    const QByteArray oldText = QByteArray("The old paragraph.\n").repeated(2000);
    const QByteArray newText = QByteArray("The new paragraph, as typed and saved.\n").repeated(2000);
    const QString start(226, QLatin1Char('n'));
    const QString path = file(start + QStringLiteral("-saved.md"), oldText);
    const QString other = file(start + QStringLiteral("-other.md"), "The other document.\n");
    const QString link = pathOf(QStringLiteral("linked.md"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(WriteKilledAt(path, newText, AtomicFile::Step::FileHalfWritten));
    const QStringList copies = AtomicFile::KeptCopies(path);
    ASSERT_EQ(copies.size(), 1);
    // Another program puts a line of its own at the start of the file, in place.
    const QByteArray theirs("Written by another program.\n");
    {
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_EQ(written.write(theirs), theirs.size());
    }
    const QByteArray changed = TestEnvironment::ReadFile(path);

    // Each document looks for its copies once it stands, in the order they open: by the time the
    // second one asks, the first has had its turn, and asked nothing.
    open(other);
    open(path);
    ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->History().isEmpty(); }, 60000));
    ASSERT_EQ(mDialogs->History().size(), 1);
    const DialogService::Message& asked = mDialogs->History().first().Content;
    EXPECT_EQ(asked.Text, QStringLiteral("The last save of the file %1-saved.md was cut short.").arg(start));
    EXPECT_TRUE(asked.Explanation.startsWith(QStringLiteral("The file has changed on disk since then")))
        << asked.Explanation.toStdString();
    EXPECT_EQ(asked.Buttons, QStringList({"Yes", "No", "Cancel"}));
    EXPECT_EQ(asked.DefaultButton, 2);
    EXPECT_EQ(asked.CancelButton, 2);
    EXPECT_EQ(TestEnvironment::ReadFile(path), changed);
    EXPECT_EQ(AtomicFile::KeptCopies(path), copies);
    EXPECT_EQ(TestEnvironment::ReadFile(copies.first()), newText);
    EXPECT_EQ(TestEnvironment::ReadFile(other), QByteArray("The other document.\n"));
}
