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
    };
    QString filler;
    for (int i = 0; i < 20; ++i)
        filler += QStringLiteral("Filler paragraph %1 between the headings.\n\n").arg(i);
    QString text = QStringLiteral("---\ntitle: Heading rows\ntags: a, b\n---\n");
    for (Heading& heading : headings) {
        heading.line = int(text.count(u'\n'));
        text += heading.source + QStringLiteral("\n\n") + filler;
    }
    // Rows in an order that goes both ways, the second twin before the first.
    const QList<int> order = {10, 3, 0, 7, 8, 1, 6, 9, 2, 5, 4, 10, 8};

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
        const int docRow = rowOf(w, f.name);
        list->setRowExpandedAt(docRow, true);
        ASSERT_TRUE(EventWait::Until([&] { return !list->CellTagAt(docRow).isEmpty(); }, 60000));
        for (int row = docRow + 1; row <= list->LastRowIndex(); ++row)
            if (list->RowExpandableAt(row))
                list->setRowExpandedAt(row, true);
        // The heading rows, in the document's order.
        QList<int> rows;
        for (int row = docRow + 1; row <= list->LastRowIndex() && list->RowTagAt(row).typeId() == QMetaType::QString; ++row)
            rows << row;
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

} // namespace
