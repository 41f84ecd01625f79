#include "platform/PaperLayout.h"

#include "platform/PlainText.h"

#include <QMarginsF>
#include <QPrinter>
#include <QPrinterInfo>

#if defined(__GLIBC__)
#include <langinfo.h>
#endif

namespace {

// The paper the locale names, in millimetres; invalid where the C library does not say.
QPageSize localePageSize() {
#if defined(__GLIBC__) && defined(_NL_PAPER_WIDTH)
    // These items are numbers handed back in the place of the text pointer.
    const auto number = [](nl_item item) {
        union {
            char* text;
            unsigned int value;
        } answer;
        answer.text = nl_langinfo(item);
        return answer.value;
    };
    const unsigned int width = number(_NL_PAPER_WIDTH);
    const unsigned int height = number(_NL_PAPER_HEIGHT);
    if (width > 0 && height > 0 && width < 10000 && height < 10000)
        return PaperLayout::FromMillimetres(width, height);
#endif
    return QPageSize();
}

} // namespace

QPageSize PaperLayout::FromMillimetres(double width, double height) {
    // The locale gives whole millimetres (Letter is 216 × 279): a near standard size is that size.
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

QPageSize PaperLayout::DefaultPageSize() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        const QPageSize size = printer.defaultPageSize();
        if (size.isValid())
            return size;
    }
    const QPageSize locale = localePageSize();
    if (locale.isValid())
        return locale;
    return QPageSize(QPageSize::A4);
}

QPageLayout PaperLayout::DefaultLayout() {
    const double m = MarginMillimetres;
    return QPageLayout(DefaultPageSize(), QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

void PaperLayout::Prepare(QPrinter& printer, const QString& documentName, const QString& pdfFile) {
    printer.setPageLayout(DefaultLayout());
    // The name shows in print queues and as the PDF's title: it cannot turn around there either.
    printer.setDocName(PlainText::ShowDirectionMarks(documentName));
    if (pdfFile.isEmpty())
        return;
    // The dialog proposes the printer's file; left without one, it would make one of the name
    // above, the form meant to be read, not a name the user's file ever had. Giving a printer a
    // file makes it print into it: it goes back to the printer it had, and the dialog takes the
    // file away again when the user prints on paper.
    const QPrinter::OutputFormat format = printer.outputFormat();
    printer.setOutputFileName(pdfFile);
    printer.setOutputFormat(format);
}

QString PaperLayout::PdfFileOf(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}
