#include "DocumentFixture.h"

#include "BusyCore.h"
#include "EventWait.h"
#include "PrintingRenderer.h"
#include "RendererWork.h"
#include "TinyDisk.h"
#include "controls/ColoredButton.h"
#include "diff/DiffViewer.h"
#include "document/MarkdownPageWatchdog.h"
#include "document/VisualPrintJob.h"
#include "document/containerExportWait.h"
#include "platform/PaperLayout.h"
#include "platform/PopupMenu.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEngineView>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <optional>
#include <utility>

namespace {

class DocumentPrintTest : public DocumentTest {
protected:
    void TearDown() override {
        PopupMenu::SetChooser({});
        DocumentTest::TearDown();
    }
    // The print menu's next showing chooses the item of this caption.
    static void chooseNext(const QString& caption) {
        PopupMenu::SetChooser([caption](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
            for (int i = 0; i < menu.Items().size(); ++i)
                if (menu.Items()[i].Caption == caption)
                    return i;
            return std::nullopt;
        });
    }
    // A document of that name, its text edited so that the differences have rows to print.
    RecordingDocument* openEdited(const QString& name) {
        RecordingDocument* doc = open(file(name, "# Sample\n\nText.\n"));
        doc->setSourceCode(QStringLiteral("# Sample\n\nText.\n\nAdded.\n"));
        EXPECT_TRUE(
            EventWait::Until([doc] { return doc->SourceCode().contains(QStringLiteral("Added")); }, 60000));
        return doc;
    }
    // The first dialog that the print menu's entry of that caption shows; every dialog is cancelled,
    // so nothing is written. None when no dialog shows.
    std::optional<ScriptedDialogService::Shown> firstDialogOf(RecordingDocument* doc, const QString& caption) {
        mDialogs->ClearHistory();
        chooseNext(caption);
        emit doc->buttonPrint->Pressed();
        if (!EventWait::Until([&] { return !mDialogs->History().isEmpty(); }, 60000))
            return std::nullopt;
        return mDialogs->History().first();
    }
    // The text of a PDF file, read by pdftotext.
    static QString pdfText(const QString& path) {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // The pages of a PDF file drawn at 96 pixels an inch (a CSS pixel of the page is one pixel).
    static QList<QImage> pdfPages(const QString& path) {
        QPdfDocument pdf;
        pdf.load(path);
        EXPECT_EQ(pdf.status(), QPdfDocument::Status::Ready) << path.toStdString();
        QList<QImage> pages;
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const QSizeF points = pdf.pagePointSize(i);
            // Drawn on a see-through ground: on paper it is white.
            const QImage drawn = pdf.render(i, (points * 96.0 / 72.0).toSize());
            QImage sheet(drawn.size(), QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter(&sheet).drawImage(0, 0, drawn);
            if (qEnvironmentVariableIsSet("QUENDREL_TEST_KEEP_PAGES"))
                sheet.save(QStringLiteral("%1-%2.png").arg(path).arg(i));
            pages << sheet;
        }
        return pages;
    }
    // The pixels of a picture in a region that a test says holds them.
    static int pixels(const QImage& image, const std::function<bool(QColor)>& test, QRect region = {}) {
        if (region.isNull())
            region = image.rect();
        int count = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                count += image.rect().contains(x, y) && test(image.pixelColor(x, y));
        return count;
    }
    // A code element the highlighter has coloured.
    static QRegularExpression colouredCode() {
        return QRegularExpression(QStringLiteral("<code class=\"[^\"]*\\bhljs\\b"));
    }
    // The titles of the dialogs shown so far: message texts for messages, "Print" for the print
    // dialog.
    QStringList dialogsShown() const {
        QStringList shown;
        for (const ScriptedDialogService::Shown& dialog : mDialogs->History())
            shown << (dialog.Kind == QLatin1String("message") ? dialog.Content.Text
                      : dialog.Kind == QLatin1String("print") ? QStringLiteral("Print")
                                                               : dialog.Title);
        return shown;
    }
    // Prints the document's page to a PDF file and exports it as PDF; gives both files.
    QStringList printAndExport(RecordingDocument* doc, const QString& stem) {
        const QString printed = pathOf(stem + QStringLiteral("-printed.pdf"));
        mDialogs->AnswerPrint(printed);
        doc->PrintVisual();
        EXPECT_TRUE(waitForFile(printed));
        const QString exported = pathOf(stem + QStringLiteral("-exported.pdf"));
        mDialogs->AnswerPath(exported);
        doc->PrintVisualToPDF();
        EXPECT_TRUE(waitForFile(exported));
        return {printed, exported};
    }
    // The editor's input widget, once the editor has the focus with its caret at the end of the
    // text: keys sent there are typed at the end.
    static QWidget* keysAtTheEnd(RecordingDocument* doc) {
        doc->editor->SetFocus();
        EXPECT_TRUE(EventWait::Until(
            [doc] {
                return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())")) ==
                       QStringLiteral("true");
            },
            kReady));
        QWidget* keys = doc->editor->focusProxy() ? doc->editor->focusProxy() : doc->editor;
        QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
        return keys;
    }
    // The strip that says an export is under way, while it shows.
    static containerExportWait* exportStrip(RecordingDocument* doc) {
        auto* found = doc->findChild<containerExportWait*>(QStringLiteral("containerExportWait"));
        return found && found->isVisible() ? found : nullptr;
    }
    // Waits for a whole PDF: printers write theirs as they go, so a file that has begun may still
    // lack its last pages. A long print on a busy machine takes as long as it takes: the wait gives
    // up only once the file has not grown for a while.
    static bool waitForFile(const QString& path) {
        qint64 lastSize = -1;
        for (;;) {
            const bool whole = EventWait::Until(
                [&] {
                    const QByteArray text = TestEnvironment::ReadFile(path);
                    return text.trimmed().endsWith("%%EOF") || text.size() != lastSize;
                },
                30000);
            const QByteArray text = TestEnvironment::ReadFile(path);
            if (text.trimmed().endsWith("%%EOF"))
                return true;
            if (!whole || text.size() == lastSize)
                return false;
            lastSize = text.size();
        }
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
    ASSERT_TRUE(EventWait::Until([doc] { return doc->viewer->isLoaded(); }, kReady));
    ASSERT_TRUE(
        EventWait::Until([doc] { return doc->SourceCode().contains(QStringLiteral("Added line")); }, 60000));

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
        chooseNext(QLatin1String(c.caption));
        emit doc->buttonPrint->Pressed();
        ASSERT_TRUE(waitForFile(target)) << c.caption;
        ASSERT_FALSE(mDialogs->History().isEmpty());
        EXPECT_EQ(mDialogs->History().first().Title, QLatin1String(c.dialog)) << c.caption;
        EXPECT_TRUE(
            EventWait::Until([&] { return TestEnvironment::ReadFile(target).startsWith("%PDF-"); }, 60000));
        EXPECT_TRUE(pdfText(target).contains(QLatin1String(c.text)))
            << c.caption << pdfText(target).toStdString();
    }
}

// Every save dialog of an export proposes the document's own name with the export's extension,
// in the document's folder, and every print dialog is handed the document's name.
TEST_F(DocumentPrintTest, ExportsProposeTheDocumentsNameBesideItAndPrintsCarryIt) {
    RecordingDocument* doc = openEdited(QStringLiteral("sample.md"));
    const QString folder = QFileInfo(doc->path->NativePath()).absolutePath();
    const struct {
        const char* caption;
        const char* kind;
        const char* proposed; // in the document's folder; for a print, the document name
    } cases[] = {
        {"Visual PDF", "save", "sample.pdf"}, {"Source PDF", "save", "sample.pdf"},
        {"Diff PDF", "save", "sample.pdf"},   {"HTML File", "save", "sample.html"},
        {"Visual", "print", "sample.md"},     {"Source", "print", "sample.md"},
        {"Diff", "print", "sample.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::optional<ScriptedDialogService::Shown> shown = firstDialogOf(doc, QLatin1String(c.caption));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->Kind, QLatin1String(c.kind));
        if (shown->Kind == QStringLiteral("save"))
            EXPECT_EQ(shown->SuggestedPath, QDir(folder).filePath(QLatin1String(c.proposed)));
        else
            EXPECT_EQ(shown->DocumentName, QLatin1String(c.proposed));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("sample.md")});
}

// A file the program proposes (the save dialogs of the exports, and every print dialog's print to a
// file) is the document's own name with the export's extension, character for character, beside
// it: never the form shown on screen, whose direction marks are spelled out as code points. The
// print job's title is that shown form.
TEST_F(DocumentPrintTest, EveryProposedFileIsTheDocumentsOwnNameAndOnlyTheJobTitleShowsItsMarks) {
    const struct {
        const char16_t* name;
        const char16_t* stem;
        const char16_t* title;
    } names[] = {
        {u"rep\u202Efdp.md", u"rep\u202Efdp", u"rep<U+202E>fdp.md"},
        {u"q \u2067abc 123\u2069 \u200F1.2.md", u"q \u2067abc 123\u2069 \u200F1.2", u"q <U+2067>abc 123<U+2069> <U+200F>1.2.md"},
        {u"Caf\u00e9 \u05e9\u05dc\u05d5\u05dd.v2.md", u"Caf\u00e9 \u05e9\u05dc\u05d5\u05dd.v2",
         u"Caf\u00e9 \u05e9\u05dc\u05d5\u05dd.v2.md"},
    };
    const struct {
        const char* caption;
        const char* kind;
        const char* extension;
    } dialogs[] = {
        {"Visual", "print", ".pdf"},      {"Source", "print", ".pdf"},     {"Diff", "print", ".pdf"},
        {"Visual PDF", "save", ".pdf"},   {"Source PDF", "save", ".pdf"},  {"Diff PDF", "save", ".pdf"},
        {"HTML File", "save", ".html"},
    };
    for (const auto& n : names) {
        const QString name = QString::fromUtf16(n.name);
        SCOPED_TRACE(name.toStdString());
        RecordingDocument* doc = openEdited(name);
        const QString folder = QFileInfo(doc->path->NativePath()).absolutePath();
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.caption);
            const std::optional<ScriptedDialogService::Shown> shown = firstDialogOf(doc, QLatin1String(d.caption));
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->Kind, QLatin1String(d.kind));
            EXPECT_EQ(shown->SuggestedPath,
                      QDir(folder).filePath(QString::fromUtf16(n.stem) + QLatin1String(d.extension)));
            if (shown->Kind == QStringLiteral("print")) {
                EXPECT_EQ(shown->DocumentName, QString::fromUtf16(n.title));
            }
        }
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.html")}, QDir::Files),
                  QStringList());
    }
}

// The three PDFs come out on one paper, the system's, with margins a printer can print: no text
// closer than 10 mm to an edge.
TEST_F(DocumentPrintTest, EveryPdfIsOnTheSystemsPaperWithPrintableMargins) {
    QByteArray text = "# Margins\n\n";
    for (int i = 0; i < 12; ++i)
        text += "A line long enough to run from one margin to the other and wrap, so that the text reaches "
                "both sides of the page, number " + QByteArray::number(i) + ".\n\n";
    RecordingDocument* doc = open(file(QStringLiteral("margins.md"), text));
    doc->setSourceCode(QString::fromUtf8(text) + QStringLiteral("A line added to compare.\n"));
    ASSERT_TRUE(EventWait::Until([doc] { return doc->SourceCode().contains(QStringLiteral("added")); }, 60000));
    const QSizeF paper = PaperLayout::DefaultPageSize().size(QPageSize::Point);
    constexpr double tenMillimetres = 10 * 72 / 25.4;
    for (const char* caption : {"Visual PDF", "Source PDF", "Diff PDF"}) {
        SCOPED_TRACE(caption);
        const QString target = pathOf(QString::fromLatin1(caption).replace(u' ', u'-') + QStringLiteral(".pdf"));
        mDialogs->AnswerPath(target);
        chooseNext(QLatin1String(caption));
        emit doc->buttonPrint->Pressed();
        ASSERT_TRUE(waitForFile(target));
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(target), QPdfDocument::Error::None);
        ASSERT_GT(pdf.pageCount(), 0);
        const QSizeF page = pdf.pagePointSize(0);
        EXPECT_NEAR(page.width(), paper.width(), 1.0);
        EXPECT_NEAR(page.height(), paper.height(), 1.0);
        const QRectF ink = pdf.getAllText(0).boundingRectangle();
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), tenMillimetres) << ink.left();
        EXPECT_GE(ink.top(), tenMillimetres) << ink.top();
        EXPECT_GE(page.width() - ink.right(), tenMillimetres) << ink.right();
        EXPECT_GE(page.height() - ink.bottom(), tenMillimetres) << ink.bottom();
    }
}

TEST_F(DocumentPrintTest, PrintToAPdfFileWritesThePagesOwnPdf) {
    RecordingDocument* doc = open(file(QStringLiteral("visual.md"),
                                       "# Visual print\n\nShown on paper, with searchable text.\n\n"
                                       "- one\n- two\n\n```\ncode block\n```\n"));
    const QString exported = pathOf(QStringLiteral("exported.pdf"));
    mDialogs->AnswerPath(exported);
    doc->PrintVisualToPDF();
    ASSERT_TRUE(waitForFile(exported));

    const QString target = pathOf(QStringLiteral("printed.pdf"));
    mDialogs->AnswerPrint(target);
    doc->PrintVisual();
    ASSERT_TRUE(waitForFile(target));
    EXPECT_EQ(mDialogs->History().last().Kind, QStringLiteral("print"));
    // Text, not pictures: it reads back, and the file is about the size of the exported PDF.
    EXPECT_TRUE(pdfText(target).contains(QStringLiteral("Shown on paper, with searchable text.")))
        << pdfText(target).toStdString();
    EXPECT_TRUE(pdfText(target).contains(QStringLiteral("code block")));
    const qint64 printed = QFileInfo(target).size();
    const qint64 reference = QFileInfo(exported).size();
    EXPECT_LT(printed, 3 * reference) << printed << " bytes printed, " << reference << " exported";
    EXPECT_GT(3 * printed, reference) << printed << " bytes printed, " << reference << " exported";

    // A cancelled dialog prints nothing.
    mDialogs->AnswerPrint(QString());
    doc->PrintVisual();
    EXPECT_EQ(mDialogs->History().last().Kind, QStringLiteral("print"));
    EXPECT_TRUE(mDialogs->MessageTexts().isEmpty());
}

// A document closed while its page is laid out for a Visual PDF export or a print into a PDF file
// (the file chosen, the page not done yet): the file is written all the same and nothing is said; a
// paper print ends with the pages it drew. Nothing calls into the closed document afterwards.
TEST_F(DocumentPrintTest, ClosingADocumentDuringItsExportOrPrintStillWritesTheFile) {
    QByteArray text = "# Closed while printing\n\n";
    while (text.size() < 256 * 1024)
        text += "A paragraph with *emphasis* and `code`, one of many.\n\n- one\n- two\n\n";
    const struct {
        const char* name;
        void (*start)(RecordingDocument*, ScriptedDialogService*, const QString&);
    } cases[] = {
        {"visual.pdf",
         [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
             dialogs->AnswerPath(target);
             writer->PrintVisualToPDF();
         }},
        {"printed.pdf",
         [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
             dialogs->AnswerPrint(target);
             writer->PrintVisual();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDocument* doc = open(file(QStringLiteral("closed.md"), text));
        // As the program has it: the page rests while hidden once its view says it is settled.
        doc->viewer->host()->setFreezeWhenHidden([view = doc->viewer] { return view->isSettled(); });
        const QString target = pathOf(QLatin1String(c.name));
        mDialogs->ClearHistory();
        c.start(doc, mDialogs, target);
        // Closed once the export has its file (before that, it goes with its document).
        ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->History().isEmpty(); }, kReady));
        const QPointer<WebPageHost> page = doc->viewer->host();
        mDocs.clear();
        ASSERT_FALSE(page.isNull()) << "the page went before its print answered";
        // The page goes once its print has answered; the file is written whole just before.
        EXPECT_TRUE(RendererWork::Until([&] { return page.isNull(); }, page));
        EXPECT_TRUE(TestEnvironment::ReadFile(target).trimmed().endsWith("%%EOF"));
        EXPECT_TRUE(pdfText(target).contains(QStringLiteral("Closed while printing")));
        EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
    }
}

// The paper printer's road: the pages drawn as pictures at the printer's resolution, one page a
// turn, with a Cancel that stops before the next page.
TEST_F(DocumentPrintTest, PaperPrintDrawsPagesAtPrinterResolutionAndStopsOnCancel) {
    EXPECT_EQ(VisualPrintJob::RasterResolution(72), 300);
    EXPECT_EQ(VisualPrintJob::RasterResolution(600), 600);
    EXPECT_EQ(VisualPrintJob::RasterResolution(1200), VisualPrintJob::MaxResolution);

    QByteArray text = "# Many pages\n\n";
    for (int i = 0; i < 150; ++i)
        text += "Paragraph " + QByteArray::number(i) + " of a document long enough for several pages.\n\n";
    RecordingDocument* doc = open(file(QStringLiteral("pages.md"), text));
    const auto print = [&](const QString& target, int cancelAtPage) {
        auto printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target);
        printer->setPageSize(QPageSize(QPageSize::A4));
        auto job = std::make_unique<VisualPrintJob>(doc->viewer, std::move(printer), doc);
        job->setAlwaysRasterise(true);
        QList<int> started;
        QObject::connect(job.get(), &VisualPrintJob::PageStarted, [&](int page, int) {
            started << page;
            if (page == cancelAtPage)
                job->Cancel();
        });
        QSignalSpy finished(job.get(), &VisualPrintJob::Finished);
        job->Start();
        EXPECT_TRUE(finished.wait(60000));
        return std::make_tuple(started, finished.first(), job->PageCount());
    };

    const QString whole = pathOf(QStringLiteral("paper.pdf"));
    const auto [started, result, count] = print(whole, -1);
    EXPECT_TRUE(result.at(0).toBool());
    EXPECT_FALSE(result.at(1).toBool());
    ASSERT_GE(count, 3);
    EXPECT_EQ(started.size(), count);
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), whole});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2 + count); // two header lines, one picture a page
    // A4 at 300 dpi: 2480 by 3508 pixels, give or take one.
    const QStringList first = rows.at(2).simplified().split(u' ');
    EXPECT_NEAR(first.at(3).toInt(), 2480, 1) << rows.at(2).toStdString();
    EXPECT_EQ(first.at(12).toInt(), 300) << rows.at(2).toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {whole});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(count))));

    // Cancel during page 2: no further page goes out.
    const QString stopped = pathOf(QStringLiteral("stopped.pdf"));
    const auto [startedCancelled, resultCancelled, countCancelled] = print(stopped, 2);
    EXPECT_FALSE(resultCancelled.at(0).toBool());
    EXPECT_TRUE(resultCancelled.at(1).toBool());
    EXPECT_EQ(startedCancelled, QList<int>({1, 2}));
    ASSERT_TRUE(waitForFile(stopped));
    QProcess stoppedInfo;
    stoppedInfo.start(QStringLiteral("pdfinfo"), {stopped});
    ASSERT_TRUE(stoppedInfo.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(stoppedInfo.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));

    // Cancelled while the page lays itself out: the job ends once the page has answered, and
    // nothing is written.
    const QString early = pathOf(QStringLiteral("early.pdf"));
    auto printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(early);
    VisualPrintJob job(doc->viewer, std::move(printer), doc);
    QSignalSpy finished(&job, &VisualPrintJob::Finished);
    job.Start();
    job.Cancel();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_TRUE(finished.first().at(1).toBool());
    EXPECT_FALSE(QFileInfo::exists(early));
}

// Pictures beside the document, named by relative addresses, show in the view, on paper and in the
// PDF; links still open the documents they name.
TEST_F(DocumentPrintTest, PicturesBesideTheDocumentShowInTheViewThePrintAndThePdf) {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(40, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QDir().mkpath(pathOf(QStringLiteral("sub")));
    ASSERT_TRUE(red.save(pathOf(QStringLiteral("red.png"))));
    ASSERT_TRUE(blue.save(pathOf(QStringLiteral("sub/blue one.png"))));
    file(QStringLiteral("other.md"), "# Other\n");
    RecordingDocument* doc = open(file(QStringLiteral("pictures.md"),
                                       "# Pictures\n\n![red](red.png) ![blue](sub/blue%20one.png)\n\n"
                                       "[other](other.md)\n"));
    QWebEnginePage* page = doc->viewer->page();
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return run(page, QStringLiteral("Array.from(document.images, i => i.naturalWidth).join()")).toString() ==
                   QStringLiteral("40,40");
        },
        kReady));

    const auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    for (const QString& pdf : printAndExport(doc, QStringLiteral("pictures"))) {
        const QList<QImage> pages = pdfPages(pdf);
        ASSERT_FALSE(pages.isEmpty()) << pdf.toStdString();
        // Forty pixels square each, give or take the edges.
        EXPECT_GT(pixels(pages.first(), isRed), 1000) << pdf.toStdString();
        EXPECT_GT(pixels(pages.first(), isBlue), 1000) << pdf.toStdString();
    }
}

// What is printed or exported is the document: not the marks of a search that is still shown, nor
// the button that takes a scrolled page back to its top.
TEST_F(DocumentPrintTest, PrintsAndExportsCarryNeitherSearchMarksNorTheButton) {
    QByteArray text = "# Fruit\n\n";
    for (int i = 0; i < 120; ++i)
        text += "apple " + QByteArray::number(i) + "\n\n";
    RecordingDocument* doc = open(file(QStringLiteral("apples.md"), text));
    QWebEnginePage* page = doc->viewer->page();
    QSignalSpy counted(doc->viewer, &MarkdownViewer::SearchResultsCount);
    doc->viewer->Search(QStringLiteral("apple"));
    ASSERT_TRUE(counted.wait(kReady));
    ASSERT_EQ(counted.first().at(0).toLongLong(), 120);
    // The search scrolls to its first mark; the page is then scrolled on, and shows the button.
    run(page, QStringLiteral("window.scrollTo(0, 800); window.dispatchEvent(new Event('scroll')); ''"));
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return run(page, QStringLiteral("getComputedStyle(document.getElementById('backToTopButton')).display"))
                       .toString() == QStringLiteral("block");
        },
        kReady));

    const auto isYellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 100; };
    const auto isInk = [](QColor c) { return c.lightness() < 200; };
    for (const QString& pdf : printAndExport(doc, QStringLiteral("apples"))) {
        const QList<QImage> pages = pdfPages(pdf);
        ASSERT_GE(pages.size(), 2) << pdf.toStdString();
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("apple 119"))) << pdf.toStdString();
        for (const QImage& sheet : pages) {
            EXPECT_EQ(pixels(sheet, isYellow), 0) << pdf.toStdString();
            // The button stands 30 pixels from the right and 20 from the bottom; the text is far
            // to the left.
            const QRect corner(sheet.width() - 150, sheet.height() - 120, 150, 120);
            EXPECT_EQ(pixels(sheet, isInk, corner), 0) << pdf.toStdString();
        }
    }

    // The exported HTML is the document's.
    const QString html = pathOf(QStringLiteral("apples.html"));
    mDialogs->AnswerPath(html);
    doc->ExportToHTML();
    ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(html); }, kReady));
    const QByteArray written = TestEnvironment::ReadFile(html);
    EXPECT_TRUE(written.contains("<p>apple 7</p>")) << written.left(400).constData();
    EXPECT_FALSE(written.contains("search-match"));
    EXPECT_FALSE(written.contains("<mark"));
    // The view keeps its marks.
    EXPECT_EQ(run(page, QStringLiteral("document.querySelectorAll('.search-match').length")).toInt(), 120);
}

// A print whose document closes goes on alone (see ClosingADocumentDuringItsExportOrPrintStillWritesTheFile)
// and holds up no other document's print.
TEST_F(DocumentPrintTest, ClosingADocumentWhilePrintingHoldsUpNoOtherPrint) {
    RecordingDocument* doc = open(file(QStringLiteral("closed.md"), "# Closed while printing\n"));
    const QString finished = pathOf(QStringLiteral("finished.pdf"));
    mDialogs->AnswerPrint(finished);
    doc->PrintVisual();
    // Closed once its print has its printer (before that, the print goes with its document).
    ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->History().isEmpty(); }, kReady));
    mDocs.clear();

    // Another document prints meanwhile, and whole.
    RecordingDocument* other = open(file(QStringLiteral("other.md"), "# Printed after\n"));
    const QString target = pathOf(QStringLiteral("after.pdf"));
    mDialogs->AnswerPrint(target);
    other->PrintVisual();
    ASSERT_TRUE(waitForFile(target));
    EXPECT_TRUE(pdfText(target).contains(QStringLiteral("Printed after")));
    ASSERT_TRUE(waitForFile(finished));
    EXPECT_TRUE(pdfText(finished).contains(QStringLiteral("Closed while printing")));
}

// A browser opening the file reads the content as the page holds it: the same nodes, a style sheet
// at the start and a table written inside a paragraph or a link among them; a table written inside
// a heading or a list item, with a heading or an item inside it, in a document of nothing else the
// renderer does not write (so that nothing else has the page read its markup back): the inner
// heading or item stands beside the outer one in both.
TEST_F(DocumentPrintTest, HtmlExportDeclaresUtf8AndABrowserReadsItAsThePage) {
    const struct {
        QString name;
        QByteArray text;
        QStringList shown; // runs of the page's tree it must hold
    } documents[] = {
        {QStringLiteral("accents"),
         "<style>p { color: red }</style>\n\n# Café ⚡\n\nCrème brûlée, 日本, 😀.\n\n"
         "<p>A<table><tr><td>B</td></tr></table>C</p>\n\n"
         "<a href=\"x\">a<table><tr><td><a href=\"y\">b</a></td></tr></table></a>\n",
         {QStringLiteral("<p>\"#text:A\"</p><div><table>")}},
        {QStringLiteral("nested"),
         "# Café ⚡\n\nCrème brûlée, 日本, 😀.\n\n<h1>A<table><h2>B</table>C</h1>\n\n"
         "<ul><li>A<table><li>B</table></ul>\n\n# D <table><h2>E</table>\n\n- F <table><li>G</table>\n\n"
         "1. H <table><tr><td>x</td></tr></table><table><li>I</table>\n",
         {QStringLiteral("<h1>\"#text:A\"</h1><h2>\"#text:B\"</h2>"),
          QStringLiteral("<li>\"#text:A\"</li><li>\"#text:B\"</li>")}},
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.name.toStdString());
        RecordingDocument* doc = open(file(document.name + QStringLiteral(".md"), document.text));
        QSignalSpy ready(doc, &MarkdownFile::HTMLReady);
        const QString target = pathOf(document.name + QStringLiteral(".html"));
        mDialogs->AnswerPath(target);
        doc->ExportToHTML();
        ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, kReady));
        ASSERT_EQ(ready.size(), 1);
        // The content as the page gave it, after the declaration of its encoding.
        const QByteArray written = TestEnvironment::ReadFile(target);
        const QByteArray declaration = "<meta charset=\"utf-8\">\n";
        EXPECT_TRUE(written.startsWith(declaration)) << written.left(80).constData();
        EXPECT_TRUE(written.endsWith(ready.first().at(1).toString().toUtf8()));

        QWebEngineView browser;
        QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
        browser.load(QUrl::fromLocalFile(target));
        ASSERT_TRUE(loaded.wait(kReady));
        EXPECT_EQ(run(browser.page(), QStringLiteral("document.characterSet")).toString(), QStringLiteral("UTF-8"));
        const QString shown = run(browser.page(), QStringLiteral("document.body.innerText")).toString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Café ⚡"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Crème brûlée, 日本, 😀."))) << shown.toStdString();
        // The page's nodes, out of their containers, and the file's as the browser read them, each
        // in markup that says where each text node ends.
        const QString tree = QStringLiteral(
            "(function(nodes) {"
            "  const write = function(node) {"
            "    if (node.nodeType !== 1) return JSON.stringify(node.nodeName + ':' + (node.nodeValue || ''));"
            "    return '<' + node.localName + '>' + Array.from(node.childNodes, write).join('') + '</' + node.localName + '>';"
            "  };"
            "  return nodes.map(write).join('');"
            "})(%1)");
        const QString inPage = run(doc->viewer->page(),
                                   tree.arg(QStringLiteral(
                                       "(function() {"
                                       "  const content = document.getElementById('content');"
                                       "  const grouped = content.classList.contains('grouped');"
                                       "  const box = document.createElement('div');"
                                       "  Array.from(content.childNodes).forEach(function(child) {"
                                       "    (grouped ? Array.from(child.childNodes) : [child]).forEach(function(node) {"
                                       "      box.appendChild(node.cloneNode(true));"
                                       "    });"
                                       "  });"
                                       "  box.normalize();"
                                       "  return Array.from(box.childNodes);"
                                       "})()")))
                                   .toString();
        const QString inFile = run(browser.page(), tree.arg(QStringLiteral(
                                                       "(document.body.normalize(), Array.from(document.body.childNodes))")))
                                   .toString();
        if (document.name == QStringLiteral("accents")) {
            EXPECT_TRUE(inPage.startsWith(QStringLiteral("<style>"))) << inPage.toStdString();
        }
        for (const QString& part : document.shown)
            EXPECT_TRUE(inPage.contains(part)) << inPage.toStdString();
        EXPECT_EQ(inFile.toStdString(), inPage.toStdString());
    }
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
    ASSERT_TRUE(EventWait::Until([&] { return !ready.isEmpty(); }, kReady));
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
    ASSERT_TRUE(EventWait::Until([&] { return ready.size() == 2; }, 60000));
    EXPECT_EQ(mDialogs->History().size(), 2);
    EXPECT_EQ(doc->revealed.size(), 1);

    // A file that cannot be written is reported, and the old file stays whole.
    const QString blocked = pathOf(QStringLiteral("missing-folder/notes.html"));
    mDialogs->AnswerPath(blocked);
    doc->ExportToHTML();
    ASSERT_TRUE(EventWait::Until([&] { return ready.size() == 3 && !mDialogs->MessageTexts().isEmpty(); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(mDialogs->MessageTexts().first().startsWith(QStringLiteral("The HTML file was not written: ")))
        << mDialogs->MessageTexts().first().toStdString();
    EXPECT_EQ(doc->revealed.size(), 1);
}

// Every print and export of the rendered page works from the source view, whatever its page's
// state: never made (the default view is the source) or resting (made for its headings while
// hidden). The page is made first and waited for; each request shows its one dialog, and what is
// written holds the document. An HTML export asked again while it waits is the same request.
TEST_F(DocumentPrintTest, PrintsAndExportsFromTheSourceViewHoldTheDocument) {
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    const QByteArray text = "# Exported from the source\n\nThe body of the document.\n\n```js\nconst x = 1;\n```\n";
    const struct {
        const char* form;
        const char* dialog;
    } forms[] = {{"Visual PDF", "Save PDF"}, {"Visual", "Print"}, {"HTML File", "Save HTML"}};
    for (const bool resting : {false, true}) {
        for (const auto& f : forms) {
            SCOPED_TRACE(std::string(f.form) + (resting ? ", page resting" : ", page never made"));
            mDialogs->ClearHistory();
            RecordingDocument* doc = openAsTheProgram(file(QStringLiteral("source.md"), text));
            ASSERT_TRUE(EventWait::Until([doc] { return doc->editor->isReady(); }, kReady));
            ASSERT_EQ(doc->getViewIndex(), 1);
            if (resting) {
                doc->AskHeadings();
                ASSERT_TRUE(EventWait::Until([doc] { return doc->viewer->isPageResting(); }, kReady));
            } else {
                ASSERT_TRUE(doc->viewer->isLoadPending());
            }
            const QString target =
                pathOf(QStringLiteral("out-%1-%2.%3")
                           .arg(QString::fromLatin1(f.form).replace(u' ', u'-'))
                           .arg(resting)
                           .arg(QLatin1String(f.form) == QLatin1String("HTML File") ? "html" : "pdf"));
            if (QLatin1String(f.form) == QLatin1String("Visual")) {
                mDialogs->AnswerPrint(target);
                doc->PrintVisual();
            } else {
                mDialogs->AnswerPath(target);
                chooseNext(QLatin1String(f.form));
                emit doc->buttonPrint->Pressed();
                if (QLatin1String(f.form) == QLatin1String("HTML File"))
                    doc->ExportToHTML();
            }
            ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, kReady)) << dialogsShown().join(u'|').toStdString();
            if (target.endsWith(QLatin1String(".pdf"))) {
                ASSERT_TRUE(waitForFile(target));
                const QString written = pdfText(target);
                EXPECT_TRUE(written.contains(QStringLiteral("Exported from the source"))) << written.toStdString();
                EXPECT_TRUE(written.contains(QStringLiteral("The body of the document."))) << written.toStdString();
            } else {
                const QByteArray written = TestEnvironment::ReadFile(target);
                EXPECT_TRUE(written.contains("<h1") && written.contains("Exported from the source")) << written.constData();
                EXPECT_TRUE(written.contains("The body of the document.")) << written.constData();
                EXPECT_TRUE(QString::fromUtf8(written).contains(colouredCode())) << written.constData();
            }
            // The document stays in its source view; the one dialog was shown, and nothing else.
            EXPECT_EQ(doc->getViewIndex(), 1);
            EXPECT_EQ(dialogsShown(), QStringList({QLatin1String(f.dialog)}));
            mDocs.clear();
        }
    }
}

// A long document edited in its first part while it loads, then exported at once: every code
// block of the export is coloured (the page colours the blocks near the viewport first, the others
// later), and the export holds the edit.
TEST_F(DocumentPrintTest, AnExportDuringALongDocumentsLoadHasEveryCodeBlockColoured) {
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("2"));
    QByteArray text = "# Long with code\n\nThe first paragraph.\n\n";
    int blocks = 0;
    while (text.size() < 120 * 1024) {
        text += "A paragraph of the document, long enough to need a few of its kind for a kilobyte.\n\n";
        if (text.size() / 4096 > blocks)
            text += "```js\nconst block" + QByteArray::number(blocks++) + " = 'value';\n```\n\n";
    }
    RecordingDocument* doc = openAsTheProgram(file(QStringLiteral("long.md"), text));
    ASSERT_TRUE(EventWait::Until([doc] { return !doc->viewer->currentPageFile().isEmpty(); }, kReady));
    QSignalSpy ready(doc, &MarkdownFile::HTMLReady);
    const QString target = pathOf(QStringLiteral("long.html"));
    mDialogs->AnswerPath(target);
    QString edited = QString::fromUtf8(text);
    edited.replace(QStringLiteral("The first paragraph."), QStringLiteral("The first paragraph, edited."));
    doc->setSourceCode(edited);
    doc->ExportToHTML();
    ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, kReady));
    const QString html = QString::fromUtf8(TestEnvironment::ReadFile(target));
    EXPECT_TRUE(html.contains(QStringLiteral("The first paragraph, edited."))) << html.left(400).toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<pre><code")), blocks);
    EXPECT_EQ(html.count(colouredCode()), blocks) << "code blocks uncoloured";
    EXPECT_EQ(ready.size(), 1);
}

// The three exports of the rendered page, each answered with a file, for tables of cases.
struct VisualExport {
    const char* name;
    const char* extension;
    void (*start)(RecordingDocument*, ScriptedDialogService*, const QString&);
};
const VisualExport VisualExports[] = {
    {"Visual PDF", "pdf",
     [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
         dialogs->AnswerPath(target);
         writer->PrintVisualToPDF();
     }},
    {"Visual print", "pdf",
     [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
         dialogs->AnswerPrint(target);
         writer->PrintVisual();
     }},
    {"HTML File", "html",
     [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
         dialogs->AnswerPath(target);
         writer->ExportToHTML();
     }},
};

// A document closed while its export still waits for the rendered page (the source shows, the page
// is not made yet): the export goes with it, without a word, and writes nothing. Nothing reaches
// the document being taken down.
TEST_F(DocumentPrintTest, ClosingADocumentWhileItsExportWaitsForThePageDropsTheExportQuietly) {
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    for (const VisualExport& form : VisualExports) {
        SCOPED_TRACE(form.name);
        mDialogs->ClearHistory();
        RecordingDocument* doc =
            openAsTheProgram(file(QStringLiteral("waiting.md"), "# Waiting for its page\n\nSome text.\n"));
        ASSERT_TRUE(doc->viewer->isLoadPending());
        const QString target = pathOf(QStringLiteral("waiting.%1").arg(QLatin1String(form.extension)));
        form.start(doc, mDialogs, target);
        ASSERT_TRUE(doc->viewer->hasWaitingWork());
        const qsizetype shownBefore = mDialogs->History().size();
        mDocs.clear();
        // Whatever was told of the export was asked for by now: the message of a failure is shown
        // from the event loop, and a print on its own ends when its view goes.
        bool flushed = false;
        QTimer::singleShot(0, [&flushed] { flushed = true; });
        ASSERT_TRUE(EventWait::Until([&] { return flushed && VisualPrintJob::Unfinished() == 0; }, kReady));
        EXPECT_EQ(mDialogs->History().size(), shownBefore) << dialogsShown().join(u'|').toStdString();
        EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// Keys typed in the source just before a Visual export or print, while the editor's renderer is
// held up (a busy or swapping machine stops it) before it has reported them: the export waits for
// the editor's text and for the rendered page made from it, and holds every key. A renderer held
// past the editor's read gives no text: the export says so and writes nothing, and the keys stay.
// Meanwhile a strip under the header says what is under way; it goes when the export ends.
TEST_F(DocumentPrintTest, AVisualExportHoldsEveryKeyTypedBeforeItOrSaysItCouldNot) {
    const struct {
        const char* name;
        bool resumes;
        const char* message; // what is said, of the export or the print (%1); none
    } holds[] = {{"the renderer goes on once the export waits for it", true, nullptr},
                 {"the renderer is held past the editor's read", false,
                  "%1: the editor did not hand over its text in time. Try again in a moment."}};
    for (const VisualExport& form : VisualExports) {
        for (const auto& hold : holds) {
            SCOPED_TRACE(std::string(form.name) + ", " + hold.name);
            // A fresh service: an answer left by an export that never asked for its file goes.
            mDialogs = ScriptedDialogService::Install();
            RecordingDocument* doc = open(file(QStringLiteral("typed.md"), "# Typed before the export\n\nFirst line.\n"));
            doc->initView(1);
            QWidget* keys = keysAtTheEnd(doc);
            // Past the moment the strip shows.
            if (!hold.resumes)
                doc->editor->setReadTimeoutMs(3 * MarkdownFile::ExportWaitShowMs);
            QTest::keyClicks(keys, QStringLiteral("Typed at the end"));
            const qint64 renderer = doc->editor->Host()->renderProcessPid();
            ASSERT_GT(renderer, 0);
            ASSERT_EQ(::kill(pid_t(renderer), SIGSTOP), 0);
            const auto resume = qScopeGuard([renderer] { ::kill(pid_t(renderer), SIGCONT); });
            // Held until the export shows that it waits.
            const QString work = QLatin1String(form.name) == QLatin1String("Visual print")
                                     ? QStringLiteral("Printing typed.md\u2026")
                                 : QLatin1String(form.extension) == QLatin1String("pdf")
                                     ? QStringLiteral("Exporting typed.md as PDF\u2026")
                                     : QStringLiteral("Exporting typed.md as HTML\u2026");
            const auto strip = [doc] { return exportStrip(doc); };
            QString shown;
            QTimer goOn;
            goOn.setInterval(0);
            QObject::connect(&goOn, &QTimer::timeout, [&] {
                if (!strip() || !doc->IsSettlingText())
                    return;
                shown = strip()->Text();
                if (hold.resumes)
                    ::kill(pid_t(renderer), SIGCONT);
                goOn.stop();
            });
            goOn.start();

            const QString target = pathOf(QStringLiteral("typed.%1").arg(QLatin1String(form.extension)));
            QFile::remove(target);
            form.start(doc, mDialogs, target);
            ASSERT_TRUE(EventWait::Until(
                [&] { return QFileInfo::exists(target) || !mDialogs->MessageTexts().isEmpty(); }, kReady))
                << dialogsShown().join(u'|').toStdString();
            EXPECT_EQ(shown.toStdString(), work.toStdString());
            if (hold.resumes) {
                if (QLatin1String(form.extension) == QLatin1String("pdf")) {
                    ASSERT_TRUE(waitForFile(target));
                    EXPECT_TRUE(pdfText(target).contains(QStringLiteral("Typed at the end")))
                        << pdfText(target).toStdString();
                } else {
                    const QByteArray written = TestEnvironment::ReadFile(target);
                    EXPECT_TRUE(written.contains("Typed at the end")) << written.constData();
                }
                EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
                ASSERT_TRUE(EventWait::Until([&] { return !strip(); }, kReady)) << "the strip stays";
            } else {
                const QString what = QLatin1String(form.name) == QLatin1String("Visual print")
                                         ? QStringLiteral("The rendered page was not printed")
                                         : QStringLiteral("The rendered page was not exported");
                EXPECT_EQ(mDialogs->MessageTexts().join(u'\n').toStdString(),
                          QString::fromLatin1(hold.message).arg(what).toStdString());
                // No file dialog came: nothing was asked of a page that may lack the keys.
                EXPECT_EQ(dialogsShown().join(u'|').toStdString(), mDialogs->MessageTexts().join(u'|').toStdString());
                EXPECT_FALSE(QFileInfo::exists(target));
                EXPECT_FALSE(strip()) << "the strip stays beside the message";
                ::kill(pid_t(renderer), SIGCONT);
                ASSERT_TRUE(EventWait::Until(
                    [doc] { return doc->ReadSourceCode().value_or(QString()).endsWith(QStringLiteral("Typed at the end")); },
                    kReady))
                    << doc->editor->ReportedText().toStdString();
            }
            mDocs.clear();
        }
    }
}

// The same as a user meets it on a busy machine. The document opens in its source, so its rendered
// page is made only for the export; eight loops of other programs share the program's two cores
// with it and with its renderers. A hundred keys go 20 ms apart, the editor's renderer is stopped
// 0.3 s into them for 5 s or 20 s (as a swapping machine stops it), and the export is chosen as the
// last key goes. The editor's own report of the keys then comes while the page made for the export
// is still loading. Each export comes to its file, with every key, or to a message that says why it
// could not; never to a strip that stays until the rendered view is shown.
TEST_F(DocumentPrintTest, AVisualExportFromTheSourceOfABusyMachineComesToItsFileOrSaysItCouldNot) {
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    QByteArray text = "# Exported from its source\n\n";
    for (int i = 0; text.size() < 10 * 1024; ++i)
        text += "A paragraph " + QByteArray::number(i) + " of the document, with *some* `code` in it.\n\n";
    QString typed;
    for (int i = 1; typed.size() < 100; ++i)
        typed += QStringLiteral(" k%1").arg(i, 2, 10, QLatin1Char('0'));
    typed.truncate(100);
    for (const int stopMs : {5000, 20000}) {
        for (const VisualExport& form : VisualExports) {
            SCOPED_TRACE(std::string(form.name) + ", the editor's renderer stopped " + std::to_string(stopMs) + " ms");
            mDialogs = ScriptedDialogService::Install();
            RecordingDocument* doc = openAsTheProgram(file(QStringLiteral("busy.md"), text));
            ASSERT_TRUE(doc->viewer->isLoadPending()) << "the rendered page was made before the export";
            ASSERT_TRUE(EventWait::Until([doc] { return doc->editor->isReady(); }, kReady));
            QWidget* keys = keysAtTheEnd(doc);
            const qint64 renderer = doc->editor->Host()->renderProcessPid();
            ASSERT_GT(renderer, 0);
            const QString target = pathOf(QStringLiteral("busy.%1").arg(QLatin1String(form.extension)));
            QFile::remove(target);
            bool ended = false;
            {
                // The engine's renderers come from the parent of the editor's: the rendered page's,
                // made for the export, shares the cores too.
                BusyCore busy(8, 2);
                ASSERT_TRUE(busy.Pinned());
                ASSERT_TRUE(busy.Share(int(renderer)));
                ASSERT_TRUE(busy.Share(BusyCore::ParentOf(int(renderer))));
                if (const qint64 page = doc->viewer->host()->renderProcessPid(); page > 0)
                    busy.Share(int(page));
                bool stopped = false;
                const auto resume = qScopeGuard([&] {
                    if (stopped)
                        ::kill(pid_t(renderer), SIGCONT);
                });
                bool held = false;
                QTimer resumeTimer;
                resumeTimer.setSingleShot(true);
                resumeTimer.setInterval(stopMs);
                QObject::connect(&resumeTimer, &QTimer::timeout, [&] {
                    if (std::exchange(stopped, false))
                        ::kill(pid_t(renderer), SIGCONT);
                });
                QTimer::singleShot(300, [&] {
                    stopped = held = ::kill(pid_t(renderer), SIGSTOP) == 0;
                    resumeTimer.start();
                });
                // At a fast typist's pace. The export is chosen once the keys are in, as a menu's
                // key would reach the program: after any wait of the editor for its page (which
                // takes no input meanwhile).
                qsizetype sent = 0;
                QTimer pace;
                pace.setInterval(20);
                QObject::connect(&pace, &QTimer::timeout, [&] {
                    if (sent < typed.size())
                        QTest::keyClick(keys, typed.at(sent++).toLatin1());
                });
                pace.start();
                ASSERT_TRUE(EventWait::Until([&] { return sent == typed.size(); }, kReady));
                pace.stop();
                form.start(doc, mDialogs, target);
                ASSERT_TRUE(held) << "the renderer was not stopped while the keys went";
                // Past the editor's read and the view's wait for its page, each told within a minute.
                ended = EventWait::Until(
                    [&] { return QFileInfo::exists(target) || !mDialogs->MessageTexts().isEmpty(); }, 2 * kReady);
                if (ended && QLatin1String(form.extension) == QLatin1String("pdf") && QFileInfo::exists(target))
                    waitForFile(target);
            }
            EXPECT_TRUE(ended) << "neither a file nor a message: " << dialogsShown().join(u'|').toStdString();
            if (!ended) {
                mDocs.clear();
                continue;
            }
            const QString what = QLatin1String(form.name) == QLatin1String("Visual print")
                                     ? QStringLiteral("The rendered page was not printed")
                                     : QStringLiteral("The rendered page was not exported");
            if (QFileInfo::exists(target)) {
                const QString written = QLatin1String(form.extension) == QLatin1String("pdf")
                                            ? pdfText(target)
                                            : QString::fromUtf8(TestEnvironment::ReadFile(target));
                EXPECT_TRUE(written.simplified().contains(typed.simplified())) << written.toStdString();
                // One dialog, the export's own.
                EXPECT_EQ(dialogsShown().size(), 1) << dialogsShown().join(u'|').toStdString();
            } else {
                // The editor did not hand its text over within its read: nothing was asked of a page
                // that may lack the keys, and the keys stay.
                EXPECT_EQ(mDialogs->MessageTexts().join(u'\n').toStdString(),
                          QStringLiteral("%1: the editor did not hand over its text in time. Try again in a moment.")
                              .arg(what)
                              .toStdString());
                ASSERT_TRUE(EventWait::Until(
                    [doc, &typed] { return doc->ReadSourceCode().value_or(QString()).endsWith(typed); }, kReady))
                    << doc->editor->ReportedText().toStdString();
            }
            ASSERT_TRUE(EventWait::Until([doc] { return !exportStrip(doc); }, kReady)) << "the strip stays";
            mDocs.clear();
        }
    }
}

// A rendered page that does not answer while an export waits for it (its renderer stopped, as a
// swapping machine stops it, just as the export hands it the keys typed before it) is not waited
// for without end: past its limit the export says that the page could not be made and writes
// nothing, and the strip goes. The keys are still there for the next export.
TEST_F(DocumentPrintTest, AVisualExportWhosePageDoesNotAnswerSaysSoPastItsLimit) {
    for (const VisualExport& form : VisualExports) {
        SCOPED_TRACE(form.name);
        mDialogs = ScriptedDialogService::Install();
        RecordingDocument* doc = open(file(QStringLiteral("silent.md"), "# Silent page\n\nFirst line.\n"));
        ASSERT_TRUE(EventWait::Until([doc] { return doc->viewer->isLoaded(); }, kReady));
        doc->viewer->watchdog()->setBaseMs(2000);
        doc->initView(1);
        QTest::keyClicks(keysAtTheEnd(doc), QStringLiteral(" Typed"));
        const qint64 page = doc->viewer->host()->renderProcessPid();
        ASSERT_GT(page, 0);
        ASSERT_NE(page, doc->editor->Host()->renderProcessPid()) << "the editor would stop with the page";
        const QString target = pathOf(QStringLiteral("silent.%1").arg(QLatin1String(form.extension)));
        QFile::remove(target);
        {
            ASSERT_EQ(::kill(pid_t(page), SIGSTOP), 0);
            const auto resume = qScopeGuard([page] { ::kill(pid_t(page), SIGCONT); });
            form.start(doc, mDialogs, target);
            ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->MessageTexts().isEmpty(); }, kReady))
                << dialogsShown().join(u'|').toStdString();
        }
        const QString kind = QLatin1String(form.extension) == QLatin1String("html") ? QStringLiteral("HTML")
                                                                                     : QStringLiteral("PDF");
        EXPECT_EQ(mDialogs->MessageTexts().join(u'\n').toStdString(),
                  QStringLiteral("The %1 file was not written: the rendered page could not be made.").arg(kind).toStdString());
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_TRUE(EventWait::Until([doc] { return !exportStrip(doc); }, kReady)) << "the strip stays";
        // The page answers again: the next export holds the keys.
        mDialogs->AnswerPath(target);
        if (QLatin1String(form.extension) == QLatin1String("html")) {
            doc->ExportToHTML();
            ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, kReady))
                << dialogsShown().join(u'|').toStdString();
            EXPECT_TRUE(TestEnvironment::ReadFile(target).contains("Typed"));
        }
        mDocs.clear();
    }
}

// The nice value of a thread of a process, as the system schedules it; none when it cannot be read.
std::optional<int> niceOf(qint64 pid, qint64 tid) {
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // After the name in brackets: the state is field 3, the nice value field 19.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 17)
        return std::nullopt;
    return fields.at(16).toInt();
}

// A document shown in its source has its rendered page hidden, and a Visual export waits on that
// page. Where it may raise a priority back (run as root), the engine would lower that of a renderer
// whose pages are all hidden: against other programs' work the export then waited minutes, or for
// ever. The page's renderer does the export's work at the program's own priority.
TEST_F(DocumentPrintTest, AVisualExportFromTheSourceIsMadeAtTheProgramsOwnPriority) {
    RecordingDocument* doc = open(file(QStringLiteral("priority.md"), "# At its priority\n\nSome text.\n"));
    doc->initView(1);
    ASSERT_TRUE(EventWait::Until(
        [doc] {
            return doc->viewer->host()->EvaluateText(QStringLiteral("document.visibilityState")) ==
                   QStringLiteral("hidden");
        },
        kReady));
    const QString target = pathOf(QStringLiteral("priority.html"));
    mDialogs->AnswerPath(target);
    doc->ExportToHTML();
    ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, kReady))
        << dialogsShown().join(u'|').toStdString();
    EXPECT_TRUE(TestEnvironment::ReadFile(target).contains("At its priority"));
    const qint64 renderer = doc->viewer->host()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    // Its main thread runs the page's scripts and lays the page out.
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    EXPECT_EQ(niceOf(renderer, renderer), own);
}

// A document whose page hung shows it as text: a Visual export has no rendered page to give. It
// says so and writes nothing; the text is never exported in its place.
TEST_F(DocumentPrintTest, AVisualExportOfADocumentShownAsTextSaysSoAndWritesNothing) {
    for (const VisualExport& form : VisualExports) {
        SCOPED_TRACE(form.name);
        mDialogs->ClearHistory();
        RecordingDocument* doc = open(file(QStringLiteral("hung.md"), "# Hung once\n\nSome *text*.\n"));
        doc->viewer->watchdog()->setBaseMs(3000);
        QSignalSpy recovered(doc->viewer, &MarkdownViewer::PageRecovered);
        doc->viewer->host()->ExecuteJavaScript(QStringLiteral("for (;;) {}"));
        doc->viewer->LoadContent(QStringLiteral("# Hung once\n\nSome *text*, edited.\n"));
        ASSERT_TRUE(recovered.count() > 0 || recovered.wait(kReady));
        ASSERT_TRUE(EventWait::Until([doc] { return doc->viewer->isLoaded(); }, kReady));
        ASSERT_TRUE(doc->viewer->isShownAsText());

        const QString target = pathOf(QStringLiteral("hung.%1").arg(QLatin1String(form.extension)));
        form.start(doc, mDialogs, target);
        ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->MessageTexts().isEmpty(); }, kReady))
            << dialogsShown().join(u'|').toStdString();
        EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("could not be made")))
            << mDialogs->MessageTexts().first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        // No file dialog follows for the HTML export, whose dialog comes with its content.
        if (QLatin1String(form.extension) == QLatin1String("html")) {
            EXPECT_EQ(dialogsShown(), mDialogs->MessageTexts());
        }
        mDocs.clear();
    }
}

// The renderer ends after the page was asked for the HTML of the export and before it answered
// (the system ends it, or it crashes): the page is made again in a new renderer and the export is
// made on it, whole, without a word.
TEST_F(DocumentPrintTest, AnHtmlExportWhoseRendererEndsIsMadeAgainOnTheNewPage) {
    RecordingDocument* doc = open(file(QStringLiteral("survives.md"), "# Survives its renderer\n\nSome *text*.\n"));
    const QString target = pathOf(QStringLiteral("survives.html"));
    const qint64 renderer = doc->viewer->host()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    mDialogs->AnswerPath(target);
    doc->ExportToHTML();
    ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
    ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(target); }, kReady))
        << dialogsShown().join(u'|').toStdString();
    const QByteArray written = TestEnvironment::ReadFile(target);
    EXPECT_TRUE(written.contains("<h1") && written.contains("Survives its renderer")) << written.constData();
    EXPECT_FALSE(doc->viewer->isShownAsText());
    EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
}

// A document long enough for its page to take seconds to lay out for print.
QByteArray longDocument(const char* title) {
    QByteArray text = QByteArray("# ") + title + "\n\n";
    for (int i = 0; i < 3000; ++i)
        text += "A paragraph with *emphasis* and `code`, one of many.\n\n";
    return text;
}

// Ends the renderer of the document's page (as the system ends it, or as it crashes) once the page,
// in a renderer other than the one ended last, has a print pending, at the moment workMs gives (see
// EndRendererWhilePrinting); ended is the renderer ended last, and becomes this one. A page printing
// already is taken before the event loop runs again (a print asked for a moment ago). False when the
// page had no print pending in time.
bool endRendererWhilePrinting(RecordingDocument* doc, qint64 workMs, qint64& ended) {
    const qint64 pid = EndRendererWhilePrinting(doc->viewer->host(), workMs, ended, kReady);
    if (pid > 0)
        ended = pid;
    return pid > 0;
}

// The renderer ends while the page is laid out for a Visual PDF or a print into a PDF file: as the
// print is asked for, or once the renderer is well into the layout of a long document. The program
// goes on, the page is made again in a new renderer and the file is made on it, whole, without a
// word; the document still shows rendered.
TEST_F(DocumentPrintTest, AVisualPdfOrPrintWhoseRendererEndsIsMadeAgainOnTheNewPage) {
    const struct {
        const char* name;
        qint64 workMs;
    } moments[] = {{"as it is asked for", 0}, {"while laid out", 300}};
    for (const VisualExport& form : VisualExports) {
        if (QLatin1String(form.extension) != QLatin1String("pdf"))
            continue;
        for (const auto& moment : moments) {
            SCOPED_TRACE(std::string(form.name) + ", " + moment.name);
            mDialogs->ClearHistory();
            RecordingDocument* doc = open(file(QStringLiteral("twice.md"), longDocument("Laid out twice")));
            const QString target = pathOf(QStringLiteral("twice.pdf"));
            QFile::remove(target);
            form.start(doc, mDialogs, target);
            qint64 ended = 0;
            ASSERT_TRUE(endRendererWhilePrinting(doc, moment.workMs, ended));
            // The print asked again of the page made again, in a renderer of its own.
            ASSERT_TRUE(EventWait::Until(
                [&] {
                    WebPageHost* page = doc->viewer->host();
                    return page->pendingPrints() > 0 && page->renderProcessPid() > 0 &&
                           page->renderProcessPid() != ended;
                },
                kReady))
                << dialogsShown().join(u'|').toStdString();
            ASSERT_TRUE(RendererWork::Until([&] { return QFileInfo::exists(target); }, doc->viewer->host()));
            EXPECT_TRUE(pdfText(target).contains(QStringLiteral("Laid out twice")));
            EXPECT_TRUE(mDialogs->MessageTexts().isEmpty()) << mDialogs->MessageTexts().join(u'\n').toStdString();
            EXPECT_FALSE(doc->viewer->isShownAsText());
            mDocs.clear();
        }
    }
}

// A renderer that ends each time the page is laid out for the file: once the page has been made
// again as often as it is, the export or print says it was not made, and no file is written, not
// even in part.
TEST_F(DocumentPrintTest, AVisualPdfOrPrintWhoseRendererKeepsEndingIsReportedAndWritesNothing) {
    const struct {
        const char* name;
        void (*start)(RecordingDocument*, ScriptedDialogService*, const QString&);
        const char* message;
    } forms[] = {
        {"Visual-PDF", VisualExports[0].start, "The PDF file was not written: the rendered page could not be made."},
        {"Visual-print", VisualExports[1].start, "The PDF file was not written: the rendered page could not be made."},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        mDialogs->ClearHistory();
        const QString folder = pathOf(QLatin1String(form.name));
        QDir().mkpath(folder);
        RecordingDocument* doc = open(file(QStringLiteral("ending.md"), longDocument("Never laid out")));
        const QString target = QDir(folder).filePath(QStringLiteral("ending.pdf"));
        form.start(doc, mDialogs, target);
        qint64 ended = 0;
        int ends = 0;
        while (ends <= MarkdownViewer::MaxPrintsAgain + 1) {
            bool printing = false;
            ASSERT_TRUE(EventWait::Until(
                [&] {
                    WebPageHost* page = doc->viewer->host();
                    printing = page->pendingPrints() > 0 && page->renderProcessPid() > 0 &&
                               page->renderProcessPid() != ended;
                    return printing || !mDialogs->MessageTexts().isEmpty();
                },
                kReady));
            if (!printing)
                break;
            // Well into the layout each time, whatever the moment the page is made again.
            ASSERT_TRUE(endRendererWhilePrinting(doc, 300, ended));
            ++ends;
        }
        ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->MessageTexts().isEmpty(); }, kReady));
        EXPECT_EQ(mDialogs->MessageTexts(), QStringList{QLatin1String(form.message)});
        EXPECT_LE(ends, MarkdownViewer::MaxPrintsAgain + 1);
        EXPECT_TRUE(QDir(folder).isEmpty()) << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
        mDocs.clear();
    }
}

// The names in a folder and, below it, in the folders it holds, hidden ones too.
QStringList listing(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}

// Every export, and every print into a file, whose file cannot be written says so in one message,
// "The PDF file was not written: " (or HTML) and the system's reason, and leaves nothing at the
// target, neither the file nor a part of it: a folder that does not exist, a file where a folder
// should be, a folder the system takes no file into, a read-only file system, a full disk, and a
// path that is a folder.
TEST_F(DocumentPrintTest, AnExportOrPrintThatCannotWriteItsFileSaysWhyOnceAndLeavesNothing) {
    const QByteArray text = "# Not written\n\nA paragraph of the document.\n";
    RecordingDocument* doc = open(file(QStringLiteral("unwritten.md"), text));
    doc->setSourceCode(QString::fromUtf8(text) + QStringLiteral("\nAn added line.\n"));
    ASSERT_TRUE(EventWait::Until([doc] { return doc->SourceCode().contains(QStringLiteral("added")); }, kReady));
    ASSERT_TRUE(EventWait::Until([doc] { return doc->viewer->isLoaded(); }, kReady));

    const struct {
        const char* name;
        const char* kind;
        const char* extension;
        void (*start)(RecordingDocument*, ScriptedDialogService*, const QString&);
    } writers[] = {
        {"Visual PDF", "PDF", "pdf", VisualExports[0].start},
        {"Visual print into a file", "PDF", "pdf", VisualExports[1].start},
        {"HTML File", "HTML", "html", VisualExports[2].start},
        {"Source PDF", "PDF", "pdf",
         [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
             dialogs->AnswerPath(target);
             writer->PrintSourceToPDF();
         }},
        {"Source print into a file", "PDF", "pdf",
         [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
             dialogs->AnswerPrint(target);
             writer->PrintSource();
         }},
        {"Diff PDF", "PDF", "pdf",
         [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
             dialogs->AnswerPath(target);
             writer->PrintDiffToPDF();
         }},
        {"Diff print into a file", "PDF", "pdf",
         [](RecordingDocument* writer, ScriptedDialogService* dialogs, const QString& target) {
             dialogs->AnswerPrint(target);
             writer->PrintDiff();
         }},
    };

    const QString place = pathOf(QStringLiteral("targets"));
    QDir().mkpath(place);
    const QString plain = QDir(place).filePath(QStringLiteral("plain.txt"));
    TestEnvironment::WriteFile(plain, "kept");
    const QString taken = QDir(place).filePath(QStringLiteral("taken"));
    TestEnvironment::WriteFile(QDir(taken).filePath(QStringLiteral("inside.txt")), "kept");
    TinyDisk readOnly(QDir(place).filePath(QStringLiteral("read-only")), TinyDisk::Mode::ReadOnly);
    TinyDisk full(QDir(place).filePath(QStringLiteral("full")));
    ASSERT_TRUE(!full.Mounted() || full.Fill(QStringLiteral("filler")));
    const struct {
        const char* name;
        QString target; // the file's name, without its extension
        const char* reason;
        bool possible;
    } cases[] = {
        {"a folder that does not exist", QDir(place).filePath(QStringLiteral("missing/out")), "does not exist", true},
        {"a file where a folder should be", QDir(plain).filePath(QStringLiteral("out")), "is not a folder", true},
        // Root, too, is refused there.
        {"a folder the system takes no file into", QStringLiteral("/sys/quendrel-out"), "permission denied", true},
        {"a read-only file system", QDir(place).filePath(QStringLiteral("read-only/out")), "read-only",
         readOnly.Mounted()},
        {"a full disk", QDir(place).filePath(QStringLiteral("full/out")), "no space left on the device",
         full.Mounted()},
        {"a path that is a folder", taken, "is a folder", true},
    };
    const QStringList before = listing(place);
    for (const auto& writer : writers) {
        for (const auto& c : cases) {
            if (!c.possible)
                continue;
            SCOPED_TRACE(std::string(writer.name) + " into " + c.name);
            mDialogs->ClearHistory();
            const QString target =
                c.target == taken ? taken : c.target + QLatin1Char('.') + QLatin1String(writer.extension);
            writer.start(doc, mDialogs, target);
            ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->MessageTexts().isEmpty(); }, kReady))
                << dialogsShown().join(u'|').toStdString();
            // Whatever else the failure would tell is asked for by the time the writers are done.
            bool flushed = false;
            QTimer::singleShot(0, [&flushed] { flushed = true; });
            ASSERT_TRUE(EventWait::Until(
                [&] { return flushed && !WebPageHost::AnyPrinting() && VisualPrintJob::Unfinished() == 0; },
                kReady));
            ASSERT_EQ(mDialogs->MessageTexts().size(), 1) << mDialogs->MessageTexts().join(u'\n').toStdString();
            const QString shown = mDialogs->MessageTexts().first();
            const QString start = QStringLiteral("The %1 file was not written: ").arg(QLatin1String(writer.kind));
            EXPECT_TRUE(shown.startsWith(start)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QLatin1String(c.reason))) << shown.toStdString();
            if (c.target != taken) {
                EXPECT_FALSE(QFileInfo::exists(target));
            }
            EXPECT_EQ(listing(place), before);
        }
    }
    EXPECT_EQ(TestEnvironment::ReadFile(plain), QByteArray("kept"));
    EXPECT_EQ(TestEnvironment::ReadFile(QDir(taken).filePath(QStringLiteral("inside.txt"))), QByteArray("kept"));
}

TEST_F(DocumentPrintTest, HtmlExportOfADocumentWithoutFileIsRefused) {
    RecordingDocument* doc = open(QString(), true, Wait::Nothing);
    doc->ExportToHTML();
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History().first().Kind, QStringLiteral("message"));
}

} // namespace

