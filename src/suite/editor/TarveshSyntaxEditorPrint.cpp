// Printing of the editor's source: a print page of its own, loaded into a hidden web view that
// prints it or writes it to PDF, and the self-printing read-only editor page.
#include "platform/AtomicFile.h"
#include "suite/editor/TarveshSyntaxEditor.h"

#include "platform/DialogService.h"
#include "platform/FileNotWritten.h"
#include "platform/FileManager.h"
#include "platform/FileType.h"
#include "platform/FolderItem.h"
#include "platform/KnownFolders.h"
#include "platform/PaperLayout.h"
#include "platform/PlainText.h"
#include "platform/RuntimeException.h"
#include "suite/web/TarveshHTMLExporter.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHost.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QUrl>
#include <QUuid>
#include <QWebEngineView>
#include <utility>

// The print page (resources/editor/source-print.html). It loads no library: a small script colours
// the raw Markdown line by line while the page loads, before the view reports the load complete.
QString TarveshSyntaxEditor::SourcePrintPage(const QString& text, const QString& title) {
    QString page = WebLibraries::Own(QStringLiteral("editor/source-print.html"));
    page.replace(QStringLiteral("<!--MARKDOWN_CONTENT-->"), TarveshHTMLExporter::HTMLEscape(text));
    // The title is text too: a file name may hold "<" or "&".
    page.replace(QStringLiteral("<!--TITLE-->"), TarveshHTMLExporter::HTMLEscape(title));
    return page;
}

void TarveshSyntaxEditor::PrintDocument(const QString& title, const QString& proposedPath) {
    const QString page = SourcePrintPage(Text(), title);
    preparePrintViewer(title, QStringLiteral("print"));
    mPdfProposal = proposedPath;
    // The page file lives as long as the view's page that prints it.
    printViewerHost()->LoadPageText(page.toUtf8());
}

void TarveshSyntaxEditor::PrintToPDF(const QString& title, const QString& proposedPath) {
    const QString page = SourcePrintPage(Text(), title);
    preparePrintViewer(title, QStringLiteral("pdf"));
    mPdfProposal = proposedPath.isEmpty() ? QStringLiteral("file.pdf") : proposedPath;
    printViewerHost()->LoadHtml(page);
}

void TarveshSyntaxEditor::preparePrintViewer(const QString& title, const QString& operation) {
    releasePrintViewer();
    auto* viewer = new QWebEngineView(window());
    auto* host = new WebPageHost(WebPageHost::Kind::Rendered, viewer);
    viewer->setPage(host);
    mPrintViewer = viewer;
    connect(viewer, &QWebEngineView::loadFinished, this, [this, viewer](bool ok) {
        if (ok)
            onPrintViewerDocumentComplete(viewer);
        else
            onPrintViewerError(viewer, QStringLiteral("the print page could not be made"));
    });
    connect(viewer, &QWebEngineView::printFinished, this, [this, viewer](bool success) {
        if (success)
            onPrintViewerComplete(viewer);
        else
            onPrintViewerError(viewer, {});
    });
    // The print dialog names the job, and a print to a file, after the document.
    viewer->setProperty("printTitle", title);
    viewer->setGeometry(-100, -100, 100, 100);
    viewer->show();
    // The title the window had before the first of back-to-back prints is the one it gets back.
    if (!mTitleBeforePrint)
        mTitleBeforePrint = window()->windowTitle();
    mPrintWindowTitle = PlainText::WindowTitle(title);
    window()->setWindowTitle(mPrintWindowTitle);
    mPrintOp = operation;
}

void TarveshSyntaxEditor::restoreWindowTitle() {
    const std::optional<QString> before = std::exchange(mTitleBeforePrint, std::nullopt);
    if (before && window()->windowTitle() == mPrintWindowTitle)
        window()->setWindowTitle(*before);
}

WebPageHost* TarveshSyntaxEditor::printViewerHost() const {
    return mPrintViewer ? qobject_cast<WebPageHost*>(mPrintViewer->page()) : nullptr;
}

void TarveshSyntaxEditor::releasePrintViewer() {
    if (!mPrintViewer)
        return;
    QWebEngineView* viewer = mPrintViewer;
    mPrintViewer = nullptr;
    viewer->disconnect(this);
    viewer->page()->disconnect(this);
    viewer->hide();
    // A print still running keeps its printer until the view is gone.
    if (mPrinter)
        connect(viewer, &QObject::destroyed, [printer = std::move(mPrinter)] {});
    if (!std::exchange(mPrintRunning, false)) {
        viewer->deleteLater();
        return;
    }
    // The engine cannot take a page away in the middle of a print: the view stays, on its own so
    // that neither the editor nor its window takes it along, until the print has ended.
    viewer->setParent(nullptr);
    connect(viewer, &QWebEngineView::printFinished, viewer, &QObject::deleteLater);
}

void TarveshSyntaxEditor::onPrintViewerDocumentComplete(QWebEngineView* sender) {
    if (sender != mPrintViewer)
        return;
    if (mPrintOp == QStringLiteral("print")) {
        mPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
        PaperLayout::Prepare(*mPrinter, sender->property("printTitle").toString(), mPdfProposal);
        // The dialog runs a nested loop, in which the editor's document may be closed.
        const QPointer<TarveshSyntaxEditor> alive(this);
        const QPointer<QWebEngineView> view(sender);
        const bool chosen = DialogService::Instance().Print(window(), mPrinter.get());
        if (!alive || !view)
            return;
        if (!chosen) {
            // Nothing follows a cancelled dialog; the view goes as after a finished print.
            onPrintViewerComplete(sender);
            return;
        }
        // A print into a file is the page's own PDF, written whole as the export is.
        if (const QString file = PaperLayout::PdfFileOf(*mPrinter); !file.isEmpty()) {
            printViewerToFile(sender, file, mPrinter->pageLayout(), mPrinter->pageRanges(), false);
            return;
        }
        mPrintRunning = true;
        sender->print(mPrinter.get());
    } else if (mPrintOp == QStringLiteral("pdf")) {
        // The dialog runs a nested loop, in which the editor's document may be closed.
        const QPointer<TarveshSyntaxEditor> alive(this);
        const QPointer<QWebEngineView> view(sender);
        const QString path = DialogService::Instance().SaveFile(
            window(), QStringLiteral("Save PDF"), mPdfProposal, {FileType::PDF()});
        if (!alive || !view)
            return;
        if (path.isEmpty()) {
            // Nothing is exported: the window's title is its own again. The view stays until the
            // next print.
            restoreWindowTitle();
            return;
        }
        printViewerToFile(sender, path, PaperLayout::DefaultLayout(), {}, true);
    }
}

// The PDF arrives as bytes and is written whole, so a failed print never leaves a half-written
// file in place of one the user had. A print under way when its editor goes (closed, or another
// print asked for) still writes the file the user chose, and still tells a failure.
void TarveshSyntaxEditor::printViewerToFile(QWebEngineView* sender, const QString& path, const QPageLayout& layout,
                                            const QPageRanges& ranges, bool reveal) {
    QPointer<QWebEngineView> guard(sender);
    QPointer<TarveshSyntaxEditor> self(this);
    mPrintRunning = true;
    // Through the page host: a print whose renderer ends answers with no bytes, once the engine
    // has let go of the page.
    qobject_cast<WebPageHost*>(sender->page())->PrintToPdf(
        [this, self, guard, path, reveal](const QByteArray& pdfData) {
            QString error = QStringLiteral("the print page could not be laid out");
            const bool written = !pdfData.isEmpty() && AtomicFile::Write(path, pdfData, &error);
            if (!self || !guard || guard != mPrintViewer) {
                // The view let go while it printed goes now that the engine is done with it.
                if (guard)
                    guard->deleteLater();
                if (!written)
                    FileNotWritten::TellLater(nullptr, QStringLiteral("PDF"), error, path);
                return;
            }
            mPrintRunning = false;
            if (!written) {
                onPrintViewerError(guard, error, path);
                return;
            }
            onPrintViewerComplete(guard);
            if (reveal)
                FileManager::ShowOnDisk(path);
        },
        layout, ranges);
}

void TarveshSyntaxEditor::onPrintViewerComplete(QWebEngineView* sender) {
    if (sender != mPrintViewer)
        return;
    mPrintRunning = false;
    releasePrintViewer();
    restoreWindowTitle();
}

void TarveshSyntaxEditor::onPrintViewerError(QWebEngineView* sender, const QString& reason, const QString& file) {
    if (sender != mPrintViewer)
        return;
    const bool toFile = mPrintOp == QStringLiteral("pdf") || !file.isEmpty();
    onPrintViewerComplete(sender);
    // Told from the event loop: this runs inside the view's signal or the engine's answer.
    if (toFile) {
        FileNotWritten::TellLater(window(), QStringLiteral("PDF"), reason, file);
        return;
    }
    DialogService::Message message;
    message.Text = reason.isEmpty() ? QStringLiteral("The source could not be printed.")
                                    : QStringLiteral("The source could not be printed: %1.").arg(reason);
    message.Kind = DialogService::Icon::Caution;
    DialogService::ShowMessageLater(window(), message);
}

QString TarveshSyntaxEditor::PrintDocument1Page(const QString& title, Themes theme, bool wrap,
                                                bool landscape) {
    QString width;
    if (wrap)
        width = landscape ? QStringLiteral("1123") : QStringLiteral("793");
    QString text = Text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList parts;
    parts << QStringLiteral("<html><head><title>") + TarveshHTMLExporter::HTMLEscape(PlainText::ShowDirectionMarks(title)) +
                 QStringLiteral("</title>");
    parts << QStringLiteral(
                 "<style>body{padding:0;margin:0;height:auto;}#editor{min-height:100%;height:auto;width:") +
                 width + QStringLiteral("px;}") +
                 QStringLiteral(
                     ".ace_gutter-cell.ace_breakpoint{\r    background: rgba(255, 0, 0, 0.35); \r}") +
                 QStringLiteral("</style>");
    parts << WebLibraries::ScriptBlock(WebLibraries::Text(QStringLiteral("jquery/jquery.min.js"))) +
                 FullHeadMarkup();
    parts << QStringLiteral("</head><body><div id='editor'>") + TarveshHTMLExporter::HTMLEntityEncode(text) +
                 QStringLiteral("\n") + QStringLiteral("</div>");
    parts << QStringLiteral("<script>window.editor = ace.edit('editor');");
    parts << QStringLiteral("window.editor.$blockScrolling = Infinity;");
    parts << QStringLiteral("window.editor.setTheme('ace/theme/") + ThemeToString(theme) +
                 QStringLiteral("');");
    parts << QStringLiteral("window.editor.getSession().setMode('ace/mode/") + ModeToString(Mode()) +
                 QStringLiteral("');");
    parts << QStringLiteral("window.editor.setReadOnly(true);");
    parts << QStringLiteral("window.editor.getSession().setUseWrapMode(") + ScriptBool(wrap) +
                 QStringLiteral(");");
    parts << QStringLiteral("window.editor.getSession().setTabSize(") + QString::number(mTabSize) +
                 QStringLiteral(");");
    parts << QStringLiteral("window.editor.getSession().setUseSoftTabs(") + ScriptBool(mUseSoftTabs) +
                 QStringLiteral(");");
    parts << QStringLiteral("window.editor.setOptions({maxLines: Infinity});");
    parts << QStringLiteral("window.editor.setDisplayIndentGuides(") + ScriptBool(mDisplayIndentGuides) +
                 QStringLiteral(");");
    parts << QStringLiteral("$('#editor').removeAttr('contenteditable').blur();</script>");
    parts << QStringLiteral(
        "<script>window.onafterprint = function() {window.close();};window.print();</script>");
    parts << QStringLiteral("</body></html>");
    return parts.join(QStringLiteral("\n"));
}

FolderItemPtr TarveshSyntaxEditor::PrintDocument1(const QString& title, Themes theme, bool wrap,
                                                  bool landscape) {
    const QString page = PrintDocument1Page(title, theme, wrap, landscape);
    const QString path =
        QDir(KnownFolders::ProgramTemporary())
            .filePath(QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral("_print.html"));
    AtomicFile::WriteOrThrow(path, page.toUtf8(), QStringLiteral("the print page"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return std::make_shared<FolderItem>(path, FolderItem::PathMode::Native);
}
