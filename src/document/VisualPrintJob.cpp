#include "document/VisualPrintJob.h"

#include "document/MarkdownViewer.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/FileNotWritten.h"
#include "platform/PaperLayout.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

namespace {
int gUnfinished = 0;
} // namespace

VisualPrintJob::VisualPrintJob(MarkdownViewer* view, std::unique_ptr<QPrinter> printer, QWidget* dialogParent,
                               QObject* parent)
    : QObject(parent), mView(view), mPrinter(std::move(printer)), mDialogParent(dialogParent) {
    ++gUnfinished;
}

int VisualPrintJob::Unfinished() {
    return gUnfinished;
}

VisualPrintJob::~VisualPrintJob() {
    if (!mFinished)
        --gUnfinished;
    // A print torn down half-way ends its printer run with the pages drawn so far.
    if (mPainter && mPainter->isActive())
        mPainter->end();
    delete mProgress;
}

QString VisualPrintJob::PdfFile() const {
    return mAlwaysRasterise ? QString() : PaperLayout::PdfFileOf(*mPrinter);
}

void VisualPrintJob::TellFailure(const QString& error, QWidget* parent, const QString& title) const {
    const QString file = PdfFile();
    if (!file.isEmpty()) {
        FileNotWritten::TellLater(parent, QStringLiteral("PDF"), error, file, title);
        return;
    }
    DialogService::Message message;
    message.Title = title;
    message.Text = QStringLiteral("The page could not be printed: %1.").arg(error);
    message.Kind = DialogService::Icon::Caution;
    DialogService::ShowMessageLater(parent, message);
}

int VisualPrintJob::RasterResolution(int printerResolution) {
    // Some drivers report screen resolution: a page drawn that coarsely is hard to read.
    return qBound(300, printerResolution, MaxResolution);
}

int VisualPrintJob::PageCount() const {
    return mDocument ? mDocument->pageCount() : 0;
}

void VisualPrintJob::Start() {
    if (!mView) {
        finish(false, QStringLiteral("the page is gone"));
        return;
    }
    // Shown only once the print has taken a second; Cancel stops before the next page.
    mProgress = new QProgressDialog(QStringLiteral("Preparing the pages..."), QStringLiteral("Cancel"), 0, 0,
                                    mDialogParent);
    mProgress->setWindowTitle(QStringLiteral("Print"));
    // Not modal: a modal progress dialog runs the event loop inside every progress step, where the
    // document and this job could be closed under the step.
    mProgress->setWindowModality(Qt::NonModal);
    mProgress->setAutoClose(false);
    mProgress->setAutoReset(false);
    mProgress->setMinimumDuration(1000);
    // Counts the second from now (the dialog's own count starts at four).
    mProgress->setValue(0);
    connect(mProgress, &QProgressDialog::canceled, this, &VisualPrintJob::Cancel);

    // A view that goes while the job waits for its page (its document closed, the program quit)
    // drops the job's wait: the job ends, cancelled. A page already laid out for the job answers
    // whatever becomes of its view.
    connect(mView, &QObject::destroyed, this, [this] {
        if (!mInEngine && !mFinished) {
            mCancelled = true;
            finish(false, {});
        }
    });
    askPdf(0);
}

// The page is made whole first, whichever view shows (a page never made printed one blank sheet);
// the progress counts from the start. A page that loses its renderer while it is laid out is made
// again and asked once more.
void VisualPrintJob::askPdf(int attempt) {
    mView->WhenPageSettled(this, [this, attempt](bool ok) {
        if (mFinished)
            return;
        if (mCancelled) {
            finish(false, {});
            return;
        }
        if (!ok) {
            finish(false, QStringLiteral("the rendered page could not be made"));
            return;
        }
        mInEngine = true;
        QPointer<VisualPrintJob> self(this);
        mView->PrintPageToPdf(
            [self, attempt](const QByteArray& data, bool again) {
                if (!self)
                    return;
                self->mInEngine = false;
                if (again && !self->mFinished && !self->mCancelled && self->mView &&
                    attempt < MarkdownViewer::MaxPrintsAgain) {
                    self->askPdf(attempt + 1);
                    return;
                }
                if (again && !self->mCancelled) {
                    self->finish(false, QStringLiteral("the rendered page could not be made"));
                    return;
                }
                self->pdfReady(data);
            },
            mPrinter->pageLayout(), mPrinter->pageRanges());
    });
}

void VisualPrintJob::Cancel() {
    if (mFinished)
        return;
    mCancelled = true;
    if (mProgress)
        mProgress->hide();
    // Between pages the next turn ends the print. While the page is made or lays itself out, the
    // job waits for its answer and drops it: the page takes no further print until it has answered.
}

void VisualPrintJob::pdfReady(const QByteArray& data) {
    if (mFinished)
        return;
    if (mCancelled) {
        finish(false, {});
        return;
    }
    if (data.isEmpty()) {
        finish(false, QStringLiteral("the page could not be laid out for printing"));
        return;
    }
    if (const QString file = PdfFile(); !file.isEmpty()) {
        QString error;
        if (!AtomicFile::Write(file, data, &error))
            finish(false, error);
        else
            finish(true, {});
        return;
    }

    mData = data;
    mDocument = std::make_unique<QPdfDocument>();
    auto* buffer = new QBuffer(&mData, mDocument.get());
    buffer->open(QIODevice::ReadOnly);
    mDocument->load(buffer);
    const auto started = [this] {
        if (mDocument->status() == QPdfDocument::Status::Error || mDocument->pageCount() <= 0) {
            finish(false, QStringLiteral("the page's print layout could not be read"));
            return;
        }
        mPrinter->setFullPage(true);
        mPrinter->setResolution(RasterResolution(mPrinter->resolution()));
        if (mProgress)
            mProgress->setMaximum(mDocument->pageCount());
        QTimer::singleShot(0, this, &VisualPrintJob::printNextPage);
    };
    if (mDocument->status() == QPdfDocument::Status::Ready || mDocument->status() == QPdfDocument::Status::Error) {
        started();
        return;
    }
    connect(mDocument.get(), &QPdfDocument::statusChanged, this, [started](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready || status == QPdfDocument::Status::Error)
            started();
    });
}

void VisualPrintJob::printNextPage() {
    if (mFinished)
        return;
    const int count = mDocument->pageCount();
    if (mCancelled) {
        mPainter->end();
        finish(false, {});
        return;
    }
    emit PageStarted(mNextPage + 1, count);
    if (mProgress) {
        mProgress->setLabelText(QStringLiteral("Printing page %1 of %2...").arg(mNextPage + 1).arg(count));
        // Page 1 keeps the count of the second running since the print began.
        if (mNextPage > 0)
            mProgress->setValue(mNextPage);
    }
    if (!mPainter) {
        mPainter = std::make_unique<QPainter>();
        if (!mPainter->begin(mPrinter.get())) {
            mPainter.reset();
            finish(false, QStringLiteral("the printer could not be opened"));
            return;
        }
    } else if (!mPrinter->newPage()) {
        mPainter->end();
        finish(false, QStringLiteral("the printer took no further page"));
        return;
    }
    // The page's PDF carries its own margins: it covers the whole sheet.
    const QRect sheet(QPoint(0, 0), mPrinter->pageLayout().fullRectPixels(mPrinter->resolution()).size());
    const QImage drawn = mDocument->render(mNextPage, sheet.size());
    if (drawn.isNull()) {
        mPainter->end();
        finish(false, QStringLiteral("page %1 could not be drawn").arg(mNextPage + 1));
        return;
    }
    // The page comes on a see-through ground; on white it goes out as one opaque picture.
    QImage picture(drawn.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(0, 0, drawn);
    mPainter->drawImage(sheet, picture);
    ++mNextPage;
    if (mNextPage < count) {
        QTimer::singleShot(0, this, &VisualPrintJob::printNextPage);
        return;
    }
    const bool ended = mPainter->end();
    finish(ended, ended ? QString() : QStringLiteral("the printer did not finish the pages"));
}

void VisualPrintJob::finish(bool ok, const QString& error) {
    if (mFinished)
        return;
    mFinished = true;
    --gUnfinished;
    if (mProgress) {
        mProgress->hide();
        mProgress->deleteLater();
        mProgress = nullptr;
    }
    emit Finished(ok, mCancelled, error);
}
