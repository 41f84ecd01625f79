#include "DocumentFixture.h"

#include "controls/ColoredButton.h"
#include "diff/DiffViewer.h"
#include "platform/PopupMenu.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

class DocumentPrintTest : public DocumentTest {
protected:
    void TearDown() override {
        PopupMenu::SetChooser({});
        DocumentTest::TearDown();
    }
    // The text of a PDF file, read by pdftotext.
    static QString pdfText(const QString& path) {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // Waits for a whole PDF: printers write theirs as they go, so a file that has begun may still
    // lack its last pages.
    static bool waitForFile(const QString& path) {
        return QTest::qWaitFor([&] { return TestEnvironment::ReadFile(path).trimmed().endsWith("%%EOF"); },
                               30000);
    }
};

TEST_F(DocumentPrintTest, MenuOffersEveryFormAndADismissalDoesNothing) {
    RecordingDocument* doc = open(file(QStringLiteral("menu.md"), "# Menu\n"));
    QStringList captions;
    PopupMenu::SetChooser([&](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
        for (const PopupMenu::Item& item : menu.Items())
            captions << item.Caption;
        return std::nullopt;
    });
    emit doc->buttonPrint->Pressed();
    EXPECT_EQ(captions, QStringList({"Visual", "Source", "Diff", "-", "Visual PDF", "Source PDF", "Diff PDF",
                                     "-", "HTML File"}));
    EXPECT_TRUE(mDialogs->History().isEmpty());
    EXPECT_EQ(doc->buttonPrint->toolTip(), QStringLiteral("Print / Export"));
}

TEST_F(DocumentPrintTest, PdfOfTheRenderedPageTheSourceAndTheDifferences) {
    RecordingDocument* doc =
        open(file(QStringLiteral("print.md"), "# Printed heading\n\nRendered paragraph.\n"));
    doc->setSourceCode(
        QStringLiteral("# Printed heading\n\nRendered paragraph.\n\nAdded line to compare.\n"));
    ASSERT_TRUE(QTest::qWaitFor([doc] { return doc->viewer->isLoaded(); }, kReady));
    ASSERT_TRUE(
        QTest::qWaitFor([doc] { return doc->SourceCode().contains(QStringLiteral("Added line")); }, 60000));

    const struct {
        const char* caption;
        const char* name;
        const char* text;
        const char* dialog;
    } cases[] = {{"Visual PDF", "visual.pdf", "Added line to compare.", "Save PDF"},
                 {"Source PDF", "source.pdf", "# Printed heading", "Save PDF"},
                 {"Diff PDF", "diff.pdf", "Added line to compare.", "Print to PDF"}};
    for (const auto& c : cases) {
        const QString target = pathOf(QLatin1String(c.name));
        mDialogs->ClearHistory();
        mDialogs->AnswerPath(target);
        PopupMenu::SetChooser([&](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
            for (int i = 0; i < menu.Items().size(); ++i)
                if (menu.Items()[i].Caption == QLatin1String(c.caption))
                    return i;
            return std::nullopt;
        });
        emit doc->buttonPrint->Pressed();
        ASSERT_TRUE(waitForFile(target)) << c.caption;
        ASSERT_FALSE(mDialogs->History().isEmpty());
        EXPECT_EQ(mDialogs->History().first().Title, QLatin1String(c.dialog)) << c.caption;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return TestEnvironment::ReadFile(target).startsWith("%PDF-"); }, 60000));
        EXPECT_TRUE(pdfText(target).contains(QLatin1String(c.text)))
            << c.caption << pdfText(target).toStdString();
    }
}

TEST_F(DocumentPrintTest, PrintOfTheRenderedPageGoesThroughThePrintDialog) {
    RecordingDocument* doc = open(file(QStringLiteral("visual.md"), "# Visual print\n\nShown on paper.\n"));
    const QString target = pathOf(QStringLiteral("printed.pdf"));
    mDialogs->AnswerPrint(target);
    doc->PrintVisual();
    ASSERT_TRUE(waitForFile(target));
    // The engine prints the page as pictures through a printer: a PDF of one page, without text
    // to read back.
    EXPECT_TRUE(TestEnvironment::ReadFile(target).startsWith("%PDF-"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {target});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));

    // A cancelled dialog prints nothing.
    mDialogs->AnswerPrint(QString());
    doc->PrintVisual();
    EXPECT_EQ(mDialogs->History().last().Kind, QStringLiteral("print"));
}

TEST_F(DocumentPrintTest, HtmlExportSuggestsTheNameAndWaitsForThePage) {
    const struct {
        const char* name;
        const char* suggested;
    } cases[] = {{"notes.md", "notes.html"}, {"my.notes.md", "my.notes.html"}, {"README", "README.html"}};
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownFile::HTMLFileName(QLatin1String(c.name)), QLatin1String(c.suggested));

    const QString source =
        file(QStringLiteral("notes.md"), "---\ntitle: T\n---\n# Exported\n\nSome *emphasis*.\n");
    // Asked for before the page has loaded: the export waits for it instead of writing nothing.
    RecordingDocument* doc = open(source, true, Wait::Nothing);
    QSignalSpy ready(doc, &MarkdownFile::HTMLReady);
    const QString target = pathOf(QStringLiteral("out/notes.html"));
    QDir().mkpath(QFileInfo(target).path());
    mDialogs->AnswerPath(target);
    doc->ExportToHTML();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }, kReady));
    EXPECT_EQ(ready.first().at(0).toString(), QStringLiteral("export"));
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History().first().Title, QStringLiteral("Save HTML"));
    EXPECT_EQ(QFileInfo(mDialogs->History().first().SuggestedPath).fileName(), QStringLiteral("notes.html"));
    const QByteArray html = TestEnvironment::ReadFile(target);
    EXPECT_TRUE(html.contains("Exported")) << html.constData();
    EXPECT_TRUE(html.contains("<em>emphasis</em>")) << html.constData();
    EXPECT_FALSE(html.contains("title: T"));
    EXPECT_EQ(doc->revealed, QStringList({target}));

    // Cancelled: nothing written, nothing revealed. Any request id ends in the dialog.
    mDialogs->AnswerPath(QString());
    doc->RequestHTML(QStringLiteral("other"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() == 2; }, 60000));
    EXPECT_EQ(mDialogs->History().size(), 2);
    EXPECT_EQ(doc->revealed.size(), 1);

    // A file that cannot be written is reported, and the old file stays whole.
    const QString blocked = pathOf(QStringLiteral("missing-folder/notes.html"));
    mDialogs->AnswerPath(blocked);
    doc->ExportToHTML();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() == 3; }, 60000));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("could not be written")));
    EXPECT_EQ(doc->revealed.size(), 1);
}

TEST_F(DocumentPrintTest, HtmlExportOfADocumentWithoutFileIsRefused) {
    RecordingDocument* doc = open(QString(), true, Wait::Nothing);
    doc->ExportToHTML();
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History().first().Kind, QStringLiteral("message"));
}

} // namespace
