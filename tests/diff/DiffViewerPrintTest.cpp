/*
 * Checks what printing a diff puts on the page by reading the finished PDF back as text through
 * the pdftotext program. The viewer's PrintToPDF and Print are driven by answers queued on a
 * scripted dialog service before the call, and that service's history then tells which dialogs
 * came up. One test leaves the viewer out and hands DiffPrinter::PDF rows made by hand, so that
 * page breaks depend on known content. Files go to the folder that SetUp gets from
 * TestEnvironment, and some tests list that folder to see what was left behind.
 */
#include "DiffViewerFixture.h"

#include "TestEnvironment.h"

#include "diff/DiffPrinter.h"
#include "platform/FolderItem.h"
#include "platform/ScriptedDialogService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The text of a PDF file, page by page, as pdftotext reads it.
QStringList pdfPages(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A program that does not start, or runs longer than 30 seconds, gives no pages, so the page
    // count assertions of the callers stop the test before any page is read.
    if (!process.waitForFinished(30000))
        return {};
    // pdftotext ends every page with a form feed, so one page splits into its text and an empty
    // piece. Only that last piece goes: a blank page before it stays in the list and can still be
    // noticed.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class DiffViewerPrintTest : public DiffViewerFixture {
protected:
    void SetUp() override {
        DiffViewerFixture::SetUp();
        dialogs = ScriptedDialogService::Install();
        folder = TestEnvironment::Reset();
    }
    void TearDown() override {
        DialogService::SetInstance(nullptr);
        DiffViewerFixture::TearDown();
    }
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    // Gives the history as kind:title, oldest first, so one comparison covers the number, order
    // and titles of the dialogs. A dialog without a title leaves just its kind and the colon.
    QStringList kinds(const QString& name) const {
        QStringList list;
        for (const ScriptedDialogService::Shown& shown : dialogs->History())
            list << shown.Kind + QLatin1Char(':') + shown.Title;
        Q_UNUSED(name);
        return list;
    }

    ScriptedDialogService* dialogs = nullptr;
    QString folder;
};

TEST_F(DiffViewerPrintTest, PDFHoldsTheRowsWithNumbersAndMarkers) {
    DiffViewer& v = ShowTexts(QStringLiteral("A\nB\nC\nold"), QStringLiteral("B\nC\nnew\nA\nplus"), -1);
    const QString target = path(QStringLiteral("diff.pdf"));
    TestEnvironment::WriteFile(target, "an older file");
    dialogs->AnswerPath(target);
    // The file is there already: replacing it is asked first.
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    v.PrintToPDF();
    ASSERT_EQ(dialogs->History().size(), 2);
    EXPECT_EQ(dialogs->History()[0].Kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs->History()[0].Title, QStringLiteral("Print to PDF"));
    EXPECT_EQ(dialogs->History()[1].Content.Text, QStringLiteral("The file diff.pdf already exists."));
    EXPECT_TRUE(TestEnvironment::ReadFile(target).startsWith("%PDF"));
    // Written through a temporary file that took the old one's place: nothing else is left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("diff.pdf")});

    const QStringList pages = pdfPages(target);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Layout mode pads columns with spaces, so simplified() brings each run down to one before the
    // comparison. Text that is not found gives an empty string, which matches no expected row.
    auto lineWith = [&](const QString& text) {
        for (const QString& line : lines)
            if (line.contains(text))
                return line.simplified();
        return QString();
    };
    EXPECT_EQ(lineWith(QStringLiteral("Moved to")), QStringLiteral("1 m A (Moved to line 4)"));
    EXPECT_EQ(lineWith(QStringLiteral("Moved from")), QStringLiteral("4 4 m A (Moved from line 1)"));
    EXPECT_EQ(lineWith(QStringLiteral("old")), QStringLiteral("4 3 ~ old -> new"));
    EXPECT_EQ(lineWith(QStringLiteral("plus")), QStringLiteral("4 5 + plus"));
    EXPECT_EQ(lineWith(QStringLiteral(" B")), QStringLiteral("2 1 B"));
}

TEST_F(DiffViewerPrintTest, CancelledDialogsAndEmptyViewsWriteNothing) {
    DiffViewer& v = ShowTexts(QStringLiteral("a"), QStringLiteral("b"));
    v.PrintToPDF(); // the save dialog is cancelled
    v.Print();      // the print dialog is cancelled
    EXPECT_EQ(kinds({}), (QStringList{QStringLiteral("save:Print to PDF"), QStringLiteral("print:")}));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    // Without rows no dialog is shown at all.
    dialogs->ClearHistory();
    ShowTexts(QString(), QString());
    view->PrintToPDF();
    view->Print();
    EXPECT_TRUE(dialogs->History().isEmpty());

    // A file that cannot be written (here a folder stands at its path) is reported, and what
    // stood there is kept.
    ShowTexts(QStringLiteral("a"), QStringLiteral("b"));
    const QString occupied = path(QStringLiteral("occupied.pdf"));
    QDir().mkpath(occupied);
    TestEnvironment::WriteFile(QDir(occupied).filePath(QStringLiteral("inside")), "kept");
    const FolderItem file(occupied, FolderItem::PathMode::Native);
    view->PrintToPDF(&file);
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QStringLiteral("The PDF file was not written: \"%1\" is a folder.").arg(occupied)});
    EXPECT_EQ(TestEnvironment::ReadFile(QDir(occupied).filePath(QStringLiteral("inside"))),
              QByteArray("kept"));
}

TEST_F(DiffViewerPrintTest, PrintGoesThroughThePrintDialog) {
    DiffViewer& v = ShowTexts(QStringLiteral("one\ntwo"), QStringLiteral("one\n2"), -1);
    const QString target = path(QStringLiteral("printed.pdf"));
    dialogs->AnswerPrint(target);
    v.Print();
    const QStringList pages = pdfPages(target);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].simplified().contains(QStringLiteral("2 2 ~ two -> 2"))) << pages[0].toStdString();
}

TEST_F(DiffViewerPrintTest, LayoutBreaksPagesSplitsTallRowsAndNumbersNoFold) {
    DiffRangeList rows;
    // A fold row has -1 as its old number, and its 3 must not be printed either: the first page
    // has to begin with the 7 of its text.
    rows << Row(DiffRange::Unchanged, -1, 3, QStringLiteral("7 hidden lines..."));
    // Taller than a page: it starts on a page of its own and goes on over the next ones.
    QStringList words;
    for (int i = 0; i < 2500; ++i)
        words << QStringLiteral("word%1").arg(i);
    rows << Row(DiffRange::Added, 0, 1, words.join(QLatin1Char(' ')));
    // A word longer than the text column still wraps.
    rows << Row(DiffRange::Removed, 1, 1, QString(600, QLatin1Char('z')));
    for (int i = 0; i < 120; ++i)
        rows << Row(DiffRange::Unchanged, i + 2, i + 2, QStringLiteral("line %1").arg(i));
    const QString target = path(QStringLiteral("layout.pdf"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DiffPrinter::PDF(rows));
    // Closing flushes the bytes to disk; pdftotext is a separate process and could otherwise read
    // a short file.
    file.close();

    const QStringList pages = pdfPages(target);
    ASSERT_GE(pages.size(), 3);
    EXPECT_LE(pages.size(), 12);
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_FALSE(pages[i].trimmed().isEmpty()) << "page " << i + 1 << " is blank";
    EXPECT_FALSE(pages[0].contains(QStringLiteral("word0 "))) << pages[0].left(300).toStdString();
    EXPECT_TRUE(pages[1].simplified().startsWith(QStringLiteral("1 + word0 word1")))
        << pages[1].left(300).toStdString();
    EXPECT_TRUE(pages[0].simplified().startsWith(QStringLiteral("7 hidden lines...")));
    const QString all = pages.join(QString());
    EXPECT_TRUE(all.contains(QStringLiteral("word2499")));
    EXPECT_TRUE(all.contains(QStringLiteral("line 119")));
    // No other row contains a z, so counting letters over all pages shows that nothing was lost,
    // wherever the long word was broken. A search for the whole word would fail at the first line
    // break.
    int zs = 0;
    for (const QChar c : all)
        zs += c == QLatin1Char('z');
    EXPECT_EQ(zs, 600);
}

} // namespace
