#include "EventWait.h"
#include "MainWindowFixture.h"

#include "document/MarkdownViewer.h"
#include "suite/web/WebPageHost.h"

namespace {

// In the source view a heading's row puts the editor's caret on the line the heading is written
// on, in view, however the heading is written (its row shows it without its markup) and whichever
// of several headings with the same text it is; front matter and CR LF line ends do not shift it.
class SourceHeadingRowsTest : public MainWindowFixture {
protected:
    struct Heading {
        QString source; // as written, one or more lines
        QString shown;  // the row's text
        int line = -1;  // where it starts in the editor, counted from 0
        int offset = 0; // how many lines into the source it starts
    };
    // The editor's caret row and whether that row is in view, as "row:visible".
    static QString caret(MarkdownFile* doc) {
        return doc->editor->Host()
            ->EvaluateText(QStringLiteral("editor.getCursorPosition().row + ':' + "
                                          "editor.isRowFullyVisible(editor.getCursorPosition().row)"),
                           60000)
            .value_or(QStringLiteral("none"));
    }
};

TEST_F(SourceHeadingRowsTest, EachRowPutsTheCaretOnItsHeadingsLine) {
    QList<Heading> headings = {
        {QStringLiteral("# Plain title"), QStringLiteral("Plain title")},
        {QStringLiteral("## The `names(...)` form"), QStringLiteral("The names(...) form")},
        {QStringLiteral("## *Emphasis* and **strong**"), QStringLiteral("Emphasis and strong")},
        {QStringLiteral("## A [link](https://example.com) here"), QStringLiteral("A link here")},
        {QStringLiteral("## Back\\*slash \\\\ escapes"), QStringLiteral("Back*slash \\ escapes")},
        {QStringLiteral("## Entities &amp; &copy;"), QStringLiteral("Entities & ©")},
        {QStringLiteral("Setext heading\n--------------"), QStringLiteral("Setext heading")},
        {QStringLiteral("<h2>Raw heading</h2>"), QStringLiteral("Raw heading")},
        {QStringLiteral("## Twin"), QStringLiteral("Twin")},
        {QStringLiteral("### Under the twins"), QStringLiteral("Under the twins")},
        {QStringLiteral("## Twin"), QStringLiteral("Twin")},
        // Raw headings in a table's cells, and a block of raw HTML with a heading of the Markdown in
        // it, which has the page render the text whole.
        {QStringLiteral("| <h4>Cell heading</h4> | b |\n|---|---|\n| x | y |"), QStringLiteral("Cell heading")},
        {QStringLiteral("<details>\n<summary>More</summary>\n\n## Inside details\n\n</details>"),
         QStringLiteral("Inside details"), -1, 3},
        {QStringLiteral("> Setext in a quote\n> ---"), QStringLiteral("Setext in a quote")},
        {QStringLiteral("<div>\n<h3>Raw in a div</h3>\n</div>"), QStringLiteral("Raw in a div"), -1, 1},
        {QStringLiteral("Text <h5>Inline raw</h5> more."), QStringLiteral("Inline raw")},
        {QStringLiteral("| a | b |\n|---|---|\n| x | <h4>Body cell</h4> |"), QStringLiteral("Body cell"), -1, 2},
    };
    QString filler;
    for (int i = 0; i < 20; ++i)
        filler += QStringLiteral("Filler paragraph %1 between the headings.\n\n").arg(i);
    QString text = QStringLiteral("---\ntitle: Heading rows\ntags: a, b\n---\n");
    for (Heading& heading : headings) {
        heading.line = int(text.count(u'\n')) + heading.offset;
        text += heading.source + QStringLiteral("\n\n") + filler;
    }
    // Rows in an order that goes both ways, the second twin before the first.
    const QList<int> order = {10, 3, 0, 7, 8, 1, 6, 9, 2, 5, 4, 10, 8, 11, 16, 13, 15, 12, 14, 0, 11};

    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    windowMain* w = window();
    w->resize(1000, 700);
    w->show();
    const struct {
        QString name;
        QString text;
    } files[] = {
        {QStringLiteral("lf.md"), text},
        {QStringLiteral("crlf.md"), QString(text).replace(u'\n', QStringLiteral("\r\n"))},
    };
    for (const auto& f : files) {
        w->OpenDocument(ref(file(f.name, f.text.toUtf8())), true);
        MarkdownFile* doc = w->currentViewer();
        ASSERT_TRUE(ready(doc)) << f.name.toStdString();
        ASSERT_TRUE(doc->editor->isVisible());
        ExplorerList* list = w->explorer();
        const QList<int> rows = expandHeadings(w, rowOf(w, f.name));
        ASSERT_EQ(rows.size(), headings.size()) << f.name.toStdString();
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(list->CellTextAt(rows[i]), headings[i].shown) << f.name.toStdString();

        const auto reaches = [&](int index, int shift) {
            const Heading& heading = headings[index];
            list->setSelectedRowIndex(rows[index]);
            const QString wanted = QStringLiteral("%1:true").arg(heading.line + shift);
            EXPECT_TRUE(EventWait::Until([&] { return caret(doc) == wanted; }, 20000))
                << f.name.toStdString() << ": " << heading.source.toStdString() << " at " << caret(doc).toStdString()
                << ", not " << wanted.toStdString();
        };
        // The rendered page, never shown, rests: the first row is answered for it.
        ASSERT_TRUE(EventWait::Until([&] { return doc->viewer->isPageResting(); }, 60000));
        for (const int index : order)
            reaches(index, 0);

        // Lines typed above the headings while the page rests (at the first heading's start, where its
        // row put the caret): the rows go to where the headings now are.
        reaches(0, 0);
        ASSERT_TRUE(EventWait::Until([&] { return doc->viewer->isPageResting(); }, 60000));
        doc->editor->InsertText(QStringLiteral("Typed above\n\n"));
        ASSERT_TRUE(doc->ReadSourceCode().has_value());
        reaches(7, 2);
        reaches(0, 2);

        // Lines typed, and a row chosen before the rendered page has the text with them: the caret
        // goes to where the heading now is all the same.
        doc->editor->InsertText(QStringLiteral("Typed again\n\n"));
        reaches(10, 4);
        reaches(8, 4);
    }
}

// Rows of a long document clicked one after another, each as soon as the caret has moved for the
// one before: every click moves the caret without waiting on the rendered page. The page rests
// throughout: none is made again to answer a row (which took seconds on a long document, and the
// click after it waited for its making), nor to be scrolled while its view is hidden. Shown then,
// the rendered view goes to the heading last chosen.
TEST_F(SourceHeadingRowsTest, RowsOfALongDocumentMoveTheCaretWhileThePageRests) {
    QString text;
    QList<int> lines;
    for (int section = 0; section < 60; ++section) {
        lines << int(text.count(u'\n'));
        text += QStringLiteral("## Section %1 with `code` and *emphasis*\n\n").arg(section);
        for (int paragraph = 0; paragraph < 9; ++paragraph)
            text += QStringLiteral("Paragraph %1 of section %2, a line of ordinary prose long enough to wrap "
                                   "once or twice in a narrow window.\n\n- an item\n- another item\n\n")
                        .arg(paragraph)
                        .arg(section);
    }
    ASSERT_GT(text.size(), 70000);
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    windowMain* w = window();
    w->resize(1000, 700);
    w->show();
    w->OpenDocument(ref(file(QStringLiteral("long.md"), text.toUtf8())), true);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(ready(doc));
    ExplorerList* list = w->explorer();
    const int docRow = rowOf(w, QStringLiteral("long.md"));
    ASSERT_EQ(expandHeadings(w, docRow).size(), 60);
    ASSERT_TRUE(EventWait::Until([&] { return doc->viewer->isPageResting(); }, 60000));
    const WebPageHost* resting = doc->viewer->host();

    const QList<int> order = {0, 45, 3, 59, 12, 30, 1, 50, 20, 40, 7, 33};
    for (const int section : order) {
        doc->editor->NavigateStart();
        clickRow(list, docRow + 1 + section);
        const QString wanted = QStringLiteral("%1:true").arg(lines[section]);
        EXPECT_TRUE(EventWait::Until([&] { return caret(doc) == wanted; }, 20000))
            << "section " << section << " at " << caret(doc).toStdString() << ", not " << wanted.toStdString();
        EXPECT_TRUE(doc->viewer->isPageResting() && doc->viewer->host() == resting)
            << "section " << section << ": the rendered page was made again";
    }

    doc->initView(0);
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return doc->viewer->isLoaded() &&
                   doc->viewer->host()
                           ->EvaluateText(QStringLiteral("String(Math.abs(Math.round(document.getElementById("
                                                         "'section-33-with-code-and-emphasis').getBoundingClientRect().top)) <= 2)"))
                           .value_or(QString()) == QStringLiteral("true");
        },
        60000));
}

// Rows chosen after the text changed under them, while the rendered page rests with the rows and
// lines of the text it was given: lines typed and pasted above the headings, a heading renamed and
// one deleted. Each row puts the caret on its own heading's line as the text now stands, like-named
// headings in their order however near each other they stand; the row of the deleted heading
// moves the caret to no line at all. A short document and a long one.
TEST_F(SourceHeadingRowsTest, RowsFollowTheirHeadingsThroughEdits) {
    struct Document {
        QString name;
        QString text;
        QList<int> lines;     // each heading's line, in row order
        QList<int> twins;     // rows of like-named headings
        int renamed = -1;     // the row whose heading gets " renamed" appended
        int deleted = -1;     // the row whose heading line is deleted
        int pastedAbove = -1; // the row above which lines are pasted
    };
    const auto make = [](const QString& name, const QList<QString>& headings, int gap, const QString& filler) {
        Document d;
        d.name = name;
        for (int i = 0; i < headings.size(); ++i) {
            d.lines << int(d.text.count(u'\n'));
            d.text += headings[i] + QStringLiteral("\n\n");
            for (int line = 2; line < gap; line += 2)
                d.text += filler.arg(i).arg(line) + QStringLiteral("\n\n");
            if (headings[i].endsWith(QStringLiteral(" Notes")))
                d.twins << i;
        }
        return d;
    };
    // Four "Notes" eight lines apart; sixty sections of about 1.4 KB, each with its "Notes".
    Document shortDoc = make(QStringLiteral("short.md"),
                             {QStringLiteral("## Intro"), QStringLiteral("## Notes"), QStringLiteral("## Notes"),
                              QStringLiteral("## Notes"), QStringLiteral("## Notes"),
                              QStringLiteral("## Reading the Request")},
                             8, QStringLiteral("Text %1.%2."));
    shortDoc.twins = {1, 2, 3, 4};
    shortDoc.renamed = 5;
    shortDoc.deleted = 2;
    shortDoc.pastedAbove = 3;
    QList<QString> sections;
    for (int i = 0; i < 60; ++i) {
        sections << QStringLiteral("## Section %1").arg(i)
                 << (i == 31 ? QStringLiteral("### Reading the Request") : QStringLiteral("### Notes"));
    }
    Document longDoc = make(QStringLiteral("long.md"), sections, 14,
                            QStringLiteral("Paragraph %1.%2, a line of ordinary prose long enough to wrap once "
                                           "or twice in a narrow window, written out."));
    longDoc.twins.clear();
    for (int i = 1; i < sections.size(); i += 2)
        if (i != 63)
            longDoc.twins << i;
    longDoc.renamed = 63;
    longDoc.deleted = 41;
    longDoc.pastedAbove = 61;
    ASSERT_GT(longDoc.text.size(), 70000);

    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    windowMain* w = window();
    w->resize(1000, 700);
    w->show();
    for (Document& d : {std::ref(shortDoc), std::ref(longDoc)}) {
        const std::string name = d.name.toStdString();
        w->OpenDocument(ref(file(d.name, d.text.toUtf8())), true);
        MarkdownFile* doc = w->currentViewer();
        ASSERT_TRUE(ready(doc)) << name;
        ExplorerList* list = w->explorer();
        const int docRow = rowOf(w, d.name);
        const QList<int> rows = expandHeadings(w, docRow);
        ASSERT_EQ(rows.size(), d.lines.size()) << name;
        ASSERT_TRUE(EventWait::Until([&] { return doc->viewer->isPageResting(); }, 60000)) << name;
        // Every line the caret moves to after a row is chosen.
        ASSERT_EQ(doc->editor->Host()->EvaluateText(
                      QStringLiteral("window.rowMoves = []; editor.selection.on('changeCursor', function() {"
                                     " window.rowMoves.push(editor.getCursorPosition().row); }); 'on'")),
                  QStringLiteral("on"));
        const auto moves = [&] {
            return doc->editor->Host()->EvaluateText(QStringLiteral("window.rowMoves.join(',')")).value_or(QStringLiteral("?"));
        };
        const auto edit = [&](const QString& script) {
            ASSERT_TRUE(doc->editor->Host()->EvaluateText(script + QStringLiteral("; 'done'")) == QStringLiteral("done"))
                << name;
        };
        // Chooses a row; the caret goes to the line wanted, and (after the moves are cleared) only there.
        const auto reaches = [&](int index, int wanted, const char* after) {
            edit(wanted == 0 ? QStringLiteral("editor.navigateFileEnd(); window.rowMoves = []")
                             : QStringLiteral("editor.navigateFileStart(); window.rowMoves = []"));
            clickRow(list, rows[index]);
            const QString line = QString::number(wanted);
            EXPECT_TRUE(EventWait::Until([&] { return caret(doc) == line + QStringLiteral(":true"); }, 20000))
                << name << ", after " << after << ": row " << index << " at " << caret(doc).toStdString() << ", not "
                << wanted;
            EXPECT_EQ(moves(), line) << name << ", after " << after << ": row " << index;
        };
        for (int i = 0; i < rows.size(); ++i)
            reaches(i, d.lines[i], "opening");

        // Twenty lines typed at the start: the rows are chosen before the editor has reported them.
        QList<int> lines = d.lines;
        edit(QStringLiteral("editor.navigateFileStart()"));
        doc->editor->InsertText(QStringLiteral("typed\n").repeated(20));
        for (int& line : lines)
            line += 20;
        for (const int twin : d.twins)
            reaches(twin, lines[twin], "lines typed above");

        // The heading renamed, in its line.
        edit(QStringLiteral("editor.gotoLine(%1, 0, false); editor.navigateLineEnd()").arg(lines[d.renamed] + 1));
        doc->editor->InsertText(QStringLiteral(" renamed"));
        reaches(d.renamed, lines[d.renamed], "a heading renamed");
        for (const int twin : d.twins)
            reaches(twin, lines[twin], "a heading renamed");

        // A hundred lines pasted in the middle, and the text reported with them.
        edit(QStringLiteral("editor.gotoLine(%1, 0, false)").arg(lines[d.pastedAbove] + 1));
        doc->editor->InsertText(QStringLiteral("pasted\n").repeated(100));
        for (int i = d.pastedAbove; i < lines.size(); ++i)
            lines[i] += 100;
        ASSERT_TRUE(doc->ReadSourceCode().has_value()) << name;
        for (const int twin : d.twins)
            reaches(twin, lines[twin], "lines pasted");
        reaches(d.renamed, lines[d.renamed], "lines pasted");

        // A heading's line deleted: its row, still listed, moves the caret nowhere; the others go
        // to their headings.
        edit(QStringLiteral("editor.session.remove({start: {row: %1, column: 0}, end: {row: %2, column: 0}})")
                 .arg(lines[d.deleted])
                 .arg(lines[d.deleted] + 1));
        for (int i = d.deleted + 1; i < lines.size(); ++i)
            lines[i] -= 1;
        edit(QStringLiteral("editor.navigateFileStart(); window.rowMoves = []"));
        clickRow(list, rows[d.deleted]);
        const int after = d.twins.last() == d.deleted ? d.twins.first() : d.twins.last();
        clickRow(list, rows[after]);
        const QString line = QString::number(lines[after]);
        EXPECT_TRUE(EventWait::Until([&] { return caret(doc) == line + QStringLiteral(":true"); }, 20000))
            << name << ": row " << after << " at " << caret(doc).toStdString() << ", not " << lines[after];
        EXPECT_EQ(moves(), line) << name << ": the row of the deleted heading moved the caret";
        for (const int twin : d.twins)
            if (twin != d.deleted)
                reaches(twin, lines[twin], "a heading deleted");
        EXPECT_TRUE(doc->viewer->isPageResting()) << name;
    }
}

} // namespace
