#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QPainter;
class QPdfDocument;
class QPrinter;
class QProgressDialog;
class MarkdownViewer;
class QWidget;

// One print of a rendered page to the printer the print dialog set up. The page lays itself out
// as PDF for the printer's paper, margins and page range. A printer whose output is a PDF file
// gets that PDF as it is: text stays text, and a page prints in well under a second. A paper
// printer gets the pages drawn as pictures at the printer's resolution (at most MaxResolution),
// one page per turn of the event loop, under a progress dialog whose Cancel stops before the next
// page; the dialog shows only once the print has taken a second.
//
// Pages already handed to a paper printer stay with it: the printer has no way to take them back.
class VisualPrintJob : public QObject {
    Q_OBJECT

public:
    // Finer than this only makes pictures larger and slower to send; text reads sharply at it.
    static constexpr int MaxResolution = 600;

    VisualPrintJob(MarkdownViewer* view, std::unique_ptr<QPrinter> printer, QWidget* dialogParent,
                   QObject* parent = nullptr);
    ~VisualPrintJob() override;

    // The resolution the pages are drawn at for a printer of this resolution.
    static int RasterResolution(int printerResolution);

    // Draws the pages as pictures even into a PDF file (the paper printer's road, for tests).
    void setAlwaysRasterise(bool value) { mAlwaysRasterise = value; }
    // Asks the page for its PDF, once it is whole (made first when the view has none, see
    // MarkdownViewer::WhenPageSettled); the rest follows from the event loop.
    void Start();
    // Stops before the next page, or drops the page's layout when it comes; Finished follows with
    // cancelled set.
    void Cancel();

    // Jobs in this process that have not finished (a print goes on alone once its document is
    // closed, until it has finished).
    static int Unfinished();

    int PagesPrinted() const { return mNextPage; }
    int PageCount() const;
    // The file the page's PDF goes to unchanged, when the printer writes one (see
    // PaperLayout::PdfFileOf); empty when the pages are drawn for a paper printer.
    QString PdfFile() const;
    // What the user is told of a print that failed with error (as Finished gives it): into a file,
    // that the file was not written and why; on paper, that the page was not printed.
    void TellFailure(const QString& error, QWidget* parent, const QString& title) const;

signals:
    // Page number (from 1) about to be drawn, of the count.
    void PageStarted(int page, int count);
    // Once, at the end: ok when every page went out; error, the reason in a few plain words, empty
    // when cancelled.
    void Finished(bool ok, bool cancelled, const QString& error);

private:
    void askPdf(int attempt);
    void pdfReady(const QByteArray& data);
    void printNextPage();
    void finish(bool ok, const QString& error);

    QPointer<MarkdownViewer> mView;
    std::unique_ptr<QPrinter> mPrinter;
    QPointer<QWidget> mDialogParent;
    QPointer<QProgressDialog> mProgress;
    std::unique_ptr<QPdfDocument> mDocument;
    std::unique_ptr<QPainter> mPainter;
    QByteArray mData;
    int mNextPage = 0;
    bool mAlwaysRasterise = false;
    bool mCancelled = false;
    bool mFinished = false;
    // The page is being laid out for the job: the engine answers, whatever becomes of the view.
    bool mInEngine = false;
};
