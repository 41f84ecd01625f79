#pragma once

#include <QPageLayout>
#include <QPageSize>

class QPrinter;

// The paper every PDF the program writes is laid out on, and what a new printer set-up starts
// with, so that the rendered page, the source and the differences come out alike: the system's
// paper (the default printer's, else the one the locale names, else A4), portrait, with margins
// that any printer can print.
class PaperLayout {
public:
    // Wider than the unprintable edge of common printers (about 5 mm), narrow enough to keep the
    // page for the text.
    static constexpr double MarginMillimetres = 12.7;

    // The default printer's paper, else the locale's (LC_PAPER), else A4.
    static QPageSize DefaultPageSize();
    // DefaultPageSize, portrait, MarginMillimetres on every side.
    static QPageLayout DefaultLayout();
    // Gives a printer about to be set up in the print dialog the default layout, the name of the
    // document as the print queue shows it (its direction marks shown as code points, see
    // PlainText) and the file the dialog proposes for a print to a file: pdfFile, the document's
    // own name with ".pdf", character for character (FileType::ProposedFor). The printer still
    // prints on the system's printer unless the user picks the print to a file. Without pdfFile the
    // dialog proposes a file of its own.
    static void Prepare(QPrinter& printer, const QString& documentName, const QString& pdfFile = QString());
    // The file a printer writes its PDF into (the print dialog's print to a file); empty for a
    // printer that prints on paper. A print into a file makes its PDF whole first and writes it at
    // once, so that it either holds the whole print or is not written, and says why.
    static QString PdfFileOf(const QPrinter& printer);

    // The page size of the paper width × height in millimetres: a standard size when it is one.
    static QPageSize FromMillimetres(double width, double height);
};
