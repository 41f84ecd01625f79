// Printing and PDF export of the editor's source, on one editor page shared by the file's tests.
#include "EventWait.h"
#include "PrintingRenderer.h"
#include "SharedEditor.h"
#include "TestEnvironment.h"

#include "platform/DialogService.h"
#include "platform/KnownFolders.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const auto* const sharedEditorEnvironment = ::testing::AddGlobalTestEnvironment(new SharedEditor);

QString pdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The title the editor's window has of its own (a main window names its document).
const QString OwnTitle = QStringLiteral("Quendrel - [/home/user/notes.md]");

class EditorPrintTest : public SharedEditorTest {
protected:
    ScriptedDialogService* dialogs = nullptr;
    void SetUp() override {
        SharedEditorTest::SetUp();
        dialogs = ScriptedDialogService::Install();
        editor->window()->setWindowTitle(OwnTitle);
    }
    void TearDown() override { DialogService::SetInstance(nullptr); }
    // The print is over: the window has its own title again.
    bool ownTitleBack(int timeoutMs) {
        return EventWait::Until([&] { return editor->windowTitle() == OwnTitle; }, timeoutMs);
    }
};

TEST_F(EditorPrintTest, SourcePdfHoldsTheDocumentText) {
    const QString text =
        QStringLiteral("# Heading <one> & more\n\nBody with **bold** text.\n<!--TITLE--> stays\n");
    load(text);
    const QString path = QDir(TestEnvironment::Root()).filePath(QStringLiteral("source.pdf"));
    dialogs->AnswerPath(path);
    editor->PrintToPDF(QString());
    ASSERT_TRUE(EventWait::Until([&] { return QFile::exists(path); }, PageTimeoutMs));
    const QByteArray pdf = TestEnvironment::ReadFile(path);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    const QString extracted = pdfText(path);
    EXPECT_TRUE(extracted.contains(QStringLiteral("# Heading <one> & more"))) << extracted.toStdString();
    EXPECT_TRUE(extracted.contains(QStringLiteral("Body with **bold** text."))) << extracted.toStdString();
    EXPECT_TRUE(extracted.contains(QStringLiteral("<!--TITLE--> stays"))) << extracted.toStdString();
    ASSERT_EQ(dialogs->History().size(), 1);
    EXPECT_EQ(dialogs->History()[0].Title, QStringLiteral("Save PDF"));
    EXPECT_EQ(dialogs->History()[0].SuggestedPath, QStringLiteral("file.pdf"));
    ASSERT_TRUE(ownTitleBack(EventTimeoutMs));
}

// The renderer of the print page ends while the page is laid out for the source PDF, or for a
// print into a file (the system ends it, or it crashes): the program goes on, nothing is written,
// one message says so, the window has its own title again and the print page goes.
TEST_F(EditorPrintTest, SourcePdfOrPrintWhoseRendererEndsSaysSoWritesNothingAndLetsThePrintPageGo) {
    const struct {
        const char* name;
        void (*start)(TarveshSyntaxEditor*, ScriptedDialogService*, const QString&);
    } forms[] = {
        {"Source PDF",
         [](TarveshSyntaxEditor* editor, ScriptedDialogService* dialogs, const QString& path) {
             dialogs->AnswerPath(path);
             editor->PrintToPDF(QString());
         }},
        {"Source print into a file",
         [](TarveshSyntaxEditor* editor, ScriptedDialogService* dialogs, const QString& path) {
             dialogs->AnswerPrint(path);
             editor->PrintDocument(QStringLiteral("ended.md"));
         }},
    };
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("Line %1 with **bold** and `code`, one of many.\n").arg(i);
    load(text);
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        dialogs->ClearHistory();
        const QString path = QDir(TestEnvironment::Root()).filePath(QStringLiteral("ended.pdf"));
        form.start(editor, dialogs, path);
        WebPageHost* printing = nullptr;
        ASSERT_TRUE(EventWait::Until(
            [&] {
                for (WebPageHost* page : editor->window()->findChildren<WebPageHost*>())
                    if (page->pendingPrints() > 0 && page->renderProcessPid() > 0)
                        printing = page;
                return printing != nullptr;
            },
            PageTimeoutMs));
        const QPointer<WebPageHost> page(printing);
        // Well into the layout.
        ASSERT_GT(EndRendererWhilePrinting(printing, 300, 0, PageTimeoutMs), 0);
        ASSERT_TRUE(ownTitleBack(PageTimeoutMs));
        EXPECT_TRUE(EventWait::Until([&] { return page.isNull(); }, PageTimeoutMs));
        ASSERT_TRUE(EventWait::Until([&] { return !dialogs->MessageTexts().isEmpty(); }, EventTimeoutMs));
        EXPECT_EQ(dialogs->MessageTexts(),
                  QStringList{QStringLiteral("The PDF file was not written: the print page could not be laid out.")});
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(dialogs->History().size(), 2);
    }
}

TEST_F(EditorPrintTest, PrintingThroughThePrintDialog) {
    load(QStringLiteral("Printed through the dialog\n"));
    const QString path = QDir(TestEnvironment::Root()).filePath(QStringLiteral("printed.pdf"));
    dialogs->AnswerPrint(path);
    editor->PrintDocument(QStringLiteral("a<b>.md"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("a<b>.md"));
    ASSERT_TRUE(ownTitleBack(PageTimeoutMs));
    ASSERT_TRUE(QFile::exists(path));
    // The printer path draws the pages as pictures, so only the file's kind is checked here.
    EXPECT_TRUE(TestEnvironment::ReadFile(path).startsWith("%PDF-"));

    // A cancelled dialog prints nothing and lets the view go.
    dialogs->ClearHistory();
    editor->PrintDocument(QStringLiteral("cancelled"));
    ASSERT_TRUE(ownTitleBack(PageTimeoutMs));
    ASSERT_EQ(dialogs->History().size(), 1);
    EXPECT_EQ(dialogs->History()[0].Kind, QStringLiteral("print"));
}

TEST_F(EditorPrintTest, ThePrintPageGoesWithThePrintView) {
    load(QStringLiteral("Printed and cleaned up\n"));
    const QDir temporary(KnownFolders::ProgramTemporary());
    const auto printPages = [&] {
        QDirIterator pages(temporary.path(), {QStringLiteral("*.html")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (pages.hasNext())
            if (TestEnvironment::ReadFile(pages.next()).contains("Printed and cleaned up"))
                return true;
        return false;
    };
    dialogs->AnswerPrint(QDir(TestEnvironment::Root()).filePath(QStringLiteral("cleaned.pdf")));
    editor->PrintDocument(QStringLiteral("cleaned"));
    ASSERT_TRUE(EventWait::Until([&] { return !dialogs->History().isEmpty(); }, PageTimeoutMs));
    EXPECT_TRUE(printPages());
    ASSERT_TRUE(ownTitleBack(PageTimeoutMs));
    EXPECT_TRUE(EventWait::Until([&] { return !printPages(); }, PageTimeoutMs));
}

TEST_F(EditorPrintTest, CancelledPdfDialogWritesNothing) {
    load(QStringLiteral("nothing to write"));
    // A second request before the first page has loaded replaces it: one dialog only.
    editor->PrintToPDF(QStringLiteral("first"));
    editor->PrintToPDF(QStringLiteral("kept title"));
    ASSERT_TRUE(EventWait::Until([&] { return !dialogs->History().isEmpty(); }, PageTimeoutMs));
    QTest::qWait(1000);
    EXPECT_EQ(dialogs->History().size(), 1);
    // Nothing is exported: the window has its own title again, not the one of either request.
    EXPECT_EQ(editor->windowTitle(), OwnTitle);
}

// A window that names itself anew while a print runs (another document chosen meanwhile) keeps
// that name when the print is over.
TEST_F(EditorPrintTest, ATitleTheWindowGaveItselfDuringThePrintStays) {
    load(QStringLiteral("printed while another document was chosen\n"));
    const QString path = QDir(TestEnvironment::Root()).filePath(QStringLiteral("chosen.pdf"));
    dialogs->AnswerPath(path);
    editor->PrintToPDF(QString());
    EXPECT_EQ(editor->windowTitle(), QString());
    const QString other = QStringLiteral("Quendrel - [/home/user/other.md]");
    editor->window()->setWindowTitle(other);
    // The file is written whole at once, and the print ends in the same moment.
    ASSERT_TRUE(EventWait::Until([&] { return QFile::exists(path); }, PageTimeoutMs));
    EXPECT_EQ(editor->windowTitle(), other);
}

TEST_F(EditorPrintTest, PrintPageKeepsTextAndTitleAsTyped) {
    const QString text = QStringLiteral("# Head\n> quote\n---\n12. item\n- `code` **strong** _em_ [l](u)\n"
                                        "<b>&amp; <!--TITLE--></b>");
    const QString page = TarveshSyntaxEditor::SourcePrintPage(text, QStringLiteral("x</title><script>y"));
    WebPageHost host(WebPageHost::Kind::Rendered);
    QSignalSpy loaded(&host, &QWebEnginePage::loadFinished);
    host.LoadHtml(page, QUrl::fromLocalFile(QDir::tempPath() + u'/'));
    ASSERT_TRUE(loaded.wait(PageTimeoutMs));
    auto js = [&](const QString& script) {
        return host.EvaluateText(script, 30000).value_or(QStringLiteral("?"));
    };
    EXPECT_EQ(js(QStringLiteral("document.title;")), QStringLiteral("x</title><script>y"));
    EXPECT_EQ(js(QStringLiteral("document.getElementById('content').textContent;")), text);
    // The page's own script alone (the host adds its bridge to every page it loads).
    EXPECT_EQ(js(QStringLiteral("Array.prototype.filter.call(document.scripts, function(s) {"
                                "return s.textContent.indexOf('executeInCorvelSync') < 0; }).length;")),
              QStringLiteral("1"));
    const QString classes =
        js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#content span'), function(s) {"
                          "return s.className + ':' + s.textContent; }).join('|');"));
    EXPECT_EQ(
        classes,
        QStringLiteral("md-h:# Head|md-quote:> quote|md-hr:---|md-list:12.|md-list:-|"
                       "md-code:`code`|md-bold:**strong**|md-italic:*strong*|md-italic:_em_|md-link:[l](u)"));
    // An empty text still gives a page.
    const QString empty = TarveshSyntaxEditor::SourcePrintPage(QString(), QStringLiteral("T"));
    EXPECT_TRUE(empty.contains(QStringLiteral("<title>T</title>")));
    EXPECT_TRUE(empty.contains(QStringLiteral("<code id=\"content\"></code>")));
}

TEST_F(EditorPrintTest, SelfPrintingPageEncodesTextAndTitle) {
    load(QStringLiteral("caf\u00e9  <x>\r\nline"));
    const QString page =
        editor->PrintDocument1Page(QStringLiteral("t<i>"), TarveshSyntaxEditor::Themes::chrome, true, false);
    EXPECT_TRUE(page.contains(QStringLiteral("<title>t&lt;i&gt;</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("width:793px;")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div id='editor'>caf&eacute; &nbsp;&lt;x&gt;\nline\n</div>")))
        << page.right(2000).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("setTheme('ace/theme/chrome');")));
    EXPECT_TRUE(editor->PrintDocument1Page({}, TarveshSyntaxEditor::Themes::chrome, false, true)
                    .contains(QStringLiteral("width:px;")));

    SharedEditor::catcher->urls.clear();
    const FolderItemPtr file =
        editor->PrintDocument1(QStringLiteral("t"), TarveshSyntaxEditor::Themes::chrome, true, true);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Name().endsWith(QStringLiteral("_print.html")));
    EXPECT_TRUE(QString::fromUtf8(TestEnvironment::ReadFile(file->NativePath()))
                    .contains(QStringLiteral("width:1123px;")));
    ASSERT_EQ(SharedEditor::catcher->urls.size(), 1);
    EXPECT_EQ(SharedEditor::catcher->urls[0], QUrl::fromLocalFile(file->NativePath()));
}

} // namespace
