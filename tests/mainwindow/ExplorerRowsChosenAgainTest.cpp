#include "EventWait.h"
#include "MainWindowFixture.h"

#include "document/MarkdownViewer.h"
#include "suite/web/WebPageHost.h"

#include <QTest>

namespace {

// A heading's row goes to its heading each time the user chooses it, whether or not it was already
// selected: the reader has scrolled on, the writer moved the caret, since the row was selected. A
// click on the row is the user's, on the list as it stands in the window.
class ExplorerRowsChosenAgainTest : public MainWindowFixture {
protected:
    // The document open, shown in view (0 rendered, 1 source), its rows all expanded; gives the
    // heading rows in the document's order.
    QList<int> open(windowMain* w, const QString& name, const QString& text, int view) {
        mSettings->setValue(QStringLiteral("defaultView"), QString::number(view));
        w->OpenDocument(ref(file(name, text.toUtf8())), true);
        MarkdownFile* doc = w->currentViewer();
        EXPECT_TRUE(doc && ready(doc)) << name.toStdString();
        return expandHeadings(w, rowOf(w, name));
    }

    static QString caretRow(MarkdownFile* doc) {
        return doc->editor->Host()
            ->EvaluateText(QStringLiteral("String(editor.getCursorPosition().row)"), 60000)
            .value_or(QStringLiteral("none"));
    }

    // Where the heading of that text stands in the rendered page's view: its top, in pixels.
    static int headingTop(MarkdownFile* doc, const QString& text) {
        return doc->viewer->host()
            ->EvaluateText(QStringLiteral("String(Math.round(Array.from(document.querySelectorAll('h2')).find("
                                          "function(h) { return h.textContent.trim() === '%1'; })"
                                          ".getBoundingClientRect().top))")
                               .arg(text),
                           60000)
            .value_or(QStringLiteral("99999"))
            .toInt();
    }

    static QString text(const QStringList& headings) {
        QString filler;
        for (int i = 0; i < 30; ++i)
            filler += QStringLiteral("Filler paragraph %1, long enough to take a line of its own.\n\n").arg(i);
        QString all;
        for (const QString& heading : headings)
            all += QStringLiteral("## ") + heading + QStringLiteral("\n\n") + filler;
        return all;
    }
};

} // namespace

// The rendered view: a row clicked, the page read on to its end, the same row clicked again: the
// page is back at the heading.
TEST_F(ExplorerRowsChosenAgainTest, ARowClickedAgainScrollsTheRenderedPageToItsHeadingAgain) {
    windowMain* w = window();
    w->resize(1000, 700);
    w->show();
    const QList<int> rows = open(w, QStringLiteral("rendered.md"), text({"Alpha", "Beta", "Gamma"}), 0);
    ASSERT_EQ(rows.size(), 3);
    MarkdownFile* doc = w->currentViewer();
    ExplorerList* list = w->explorer();
    ASSERT_TRUE(EventWait::Until([&] { return doc->viewer->isLoaded(); }, 60000));

    for (int round = 0; round < 3; ++round) {
        clickRow(list, rows[1]);
        ASSERT_TRUE(EventWait::Until([&] { return std::abs(headingTop(doc, QStringLiteral("Beta"))) <= 2; }, 20000))
            << "round " << round << ": Beta at " << headingTop(doc, QStringLiteral("Beta"));
        ASSERT_EQ(list->SelectedRowIndex(), rows[1]);
        doc->viewer->host()->EvaluateText(QStringLiteral("window.scrollTo(0, document.body.scrollHeight); 'ok'"));
        ASSERT_TRUE(EventWait::Until([&] { return headingTop(doc, QStringLiteral("Beta")) < -200; }, 20000));
    }
}

// The source view: a row clicked, the caret moved by the user (to the text's end, or by typing),
// the same row clicked again, or Return on it: the caret is back on the heading's line. A click on
// the expand arrow of the selected row, and on the document's own row again, move no caret.
TEST_F(ExplorerRowsChosenAgainTest, ARowChosenAgainPutsTheCaretOnItsHeadingAgain) {
    windowMain* w = window();
    w->resize(1000, 700);
    w->show();
    // Alpha has a heading under it: its row expands.
    QString all = text({"Alpha"});
    all.replace(QStringLiteral("Filler paragraph 3,"), QStringLiteral("### Under alpha\n\nFiller paragraph 3,"));
    all += text({"Beta"});
    const QList<int> rows = open(w, QStringLiteral("source.md"), all, 1);
    ASSERT_EQ(rows.size(), 3);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(doc->editor->isVisible());
    ExplorerList* list = w->explorer();
    const int docRow = rows[0] - 1;
    const QString alphaLine = QStringLiteral("0");
    const QString betaLine = QString::number(all.left(all.indexOf(QStringLiteral("## Beta"))).count(u'\n'));
    const auto caretAt = [&](const QString& line) { return EventWait::Until([&] { return caretRow(doc) == line; }, 20000); };
    const auto caretAway = [&] {
        doc->editor->NavigateEnd();
        return EventWait::Until([&] { return caretRow(doc) != alphaLine && caretRow(doc) != betaLine; }, 20000);
    };

    clickRow(list, rows[2]);
    ASSERT_TRUE(caretAt(betaLine)) << caretRow(doc).toStdString();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(caretAway());
        clickRow(list, rows[2]);
        EXPECT_TRUE(caretAt(betaLine)) << "round " << round << ": " << caretRow(doc).toStdString();
    }
    // Typed at the end, then the row again.
    ASSERT_TRUE(caretAway());
    doc->editor->InsertText(QStringLiteral("\ntyped\n"));
    ASSERT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode().value_or(QString()).endsWith(QStringLiteral("typed\n")); }, 20000));
    clickRow(list, rows[2]);
    EXPECT_TRUE(caretAt(betaLine)) << "after typing: " << caretRow(doc).toStdString();
    // Return on the selected row.
    ASSERT_TRUE(caretAway());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(caretAt(betaLine)) << "Return: " << caretRow(doc).toStdString();

    // Alpha selected, the caret moved away; its expand arrow clicked twice (collapsed, expanded):
    // the rows fold, the caret stays; then the row itself goes to Alpha.
    clickRow(list, rows[0]);
    ASSERT_TRUE(caretAt(alphaLine));
    ASSERT_TRUE(caretAway());
    const QString away = caretRow(doc);
    clickRow(list, rows[0], true);
    ASSERT_FALSE(list->RowExpandedAt(rows[0]));
    clickRow(list, rows[0], true);
    ASSERT_TRUE(list->RowExpandedAt(rows[0]));
    ASSERT_EQ(list->SelectedRowIndex(), rows[0]);
    // The caret has not moved: a move is sent to the editor's page before the read that follows.
    EXPECT_EQ(caretRow(doc), away);
    clickRow(list, rows[0]);
    EXPECT_TRUE(caretAt(alphaLine)) << "after the arrow: " << caretRow(doc).toStdString();

    // The document's own row, selected and clicked again: it stays the document shown, the caret
    // where the user put it.
    clickRow(list, docRow);
    ASSERT_EQ(list->SelectedRowIndex(), docRow);
    ASSERT_TRUE(caretAway());
    const QString atEnd = caretRow(doc);
    clickRow(list, docRow);
    EXPECT_EQ(w->currentViewer(), doc);
    EXPECT_EQ(caretRow(doc), atEnd);
}
