#include "DocumentFixture.h"

#include "EventWait.h"
#include "WarningLog.h"
#include "controls/ColoredButton.h"
#include "document/containerFind.h"
#include "suite/controls/TarveshSearchField.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using DocumentSearchTest = DocumentTest;

// The bar's events in the order raised.
std::shared_ptr<QStringList> record(containerFind* bar) {
    auto events = std::make_shared<QStringList>();
    QObject::connect(bar, &containerFind::Initiate,
                     [events](const QString& text) { *events << "Initiate " + text; });
    QObject::connect(bar, &containerFind::ScrollTo,
                     [events](qint64 index) { *events << QStringLiteral("ScrollTo %1").arg(index); });
    QObject::connect(bar, &containerFind::Clear, [events] { *events << QStringLiteral("Clear"); });
    return events;
}

TEST_F(DocumentSearchTest, BarStepsThroughTheCountItIsGiven) {
    containerFind bar;
    Openable::OpenTree(&bar);
    auto events = record(&bar);
    EXPECT_EQ(bar.CurrentIndex(), -1);
    // Each change of the field's text raises its TextChanged.
    bar.field->setText(QStringLiteral("a"));
    bar.field->setText(QStringLiteral("ab"));
    EXPECT_EQ(*events, QStringList({"Initiate a", "ScrollTo 0", "Initiate ab", "ScrollTo 0"}));

    // Enter before the count has arrived stays at match 0; with 3 matches it goes 1, 2, 0; a count
    // that arrives later brings it back to 0.
    const struct {
        qint64 count; // -1: no new count
        qint64 expected;
    } steps[] = {{-1, 0}, {3, 1}, {-1, 2}, {-1, 0}, {-1, 1}, {3, 1}, {0, 0}, {-1, 0}};
    events->clear();
    QStringList expected;
    for (const auto& step : steps) {
        if (step.count >= 0)
            bar.setResultsCount(step.count);
        emit bar.field->EnterPressed();
        expected << QStringLiteral("ScrollTo %1").arg(step.expected);
    }
    EXPECT_EQ(*events, expected);

    emit bar.field->TextCleared();
    EXPECT_EQ(events->last(), QStringLiteral("Clear"));
    EXPECT_EQ(bar.ResultsCount(), 0);
}

TEST_F(DocumentSearchTest, TypingSearchesTheRenderedPageAndTheEditor) {
    const QString path = file(QStringLiteral("find.md"), "# Title\n\nab one, xab two\n\nthird ab here\n");
    RecordingDocument* doc = open(path);
    doc->initView(2);
    // The keyboard is in a field only while its window is the active one: the window is made so
    // before the field is waited for.
    doc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
    QWebEnginePage* page = doc->viewer->page();

    emit doc->buttonSearch->Pressed();
    ASSERT_TRUE(doc->searchContainer->isVisible());
    EXPECT_TRUE(doc->buttonSearch->State());
    auto events = record(doc->searchContainer);
    doc->searchContainer->setFocus();
    QLineEdit* entry = doc->searchContainer->field->Field();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(EventWait::Until([entry] { return entry->hasFocus(); }, 60000));
    QTest::keyClicks(entry, QStringLiteral("ab"));
    EXPECT_EQ(*events, QStringList({"Initiate a", "ScrollTo 0", "Initiate ab", "ScrollTo 0"}));

    // The count that stands is the one for both characters: three marks in the page.
    ASSERT_TRUE(EventWait::Until([doc] { return doc->searchContainer->ResultsCount() == 3; }, 60000));
    EXPECT_EQ(run(page, QStringLiteral("document.querySelectorAll('.search-match').length")).toInt(), 3);
    // The editor selects the next occurrence of the whole text.
    ASSERT_TRUE(EventWait::Until([doc] { return doc->editor->SelText() == QStringLiteral("ab"); }, 60000));

    events->clear();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(*events, QStringList({"ScrollTo 1", "ScrollTo 2", "ScrollTo 0"}));

    // Hiding and showing keeps the text and the marks.
    emit doc->buttonSearch->Pressed();
    EXPECT_FALSE(doc->searchContainer->isVisible());
    emit doc->buttonSearch->Pressed();
    EXPECT_EQ(doc->searchContainer->field->Text(), QStringLiteral("ab"));
    EXPECT_EQ(run(page, QStringLiteral("document.querySelectorAll('.search-match').length")).toInt(), 3);

    // The clear button empties the text first, then the marks go.
    events->clear();
    doc->searchContainer->setFocus();
    ASSERT_TRUE(EventWait::Until([entry] { return entry->hasFocus(); }, 60000));
    doc->searchContainer->field->repaint();
    ASSERT_TRUE(doc->searchContainer->field->ClearBounds().has_value());
    const QPoint clear = doc->searchContainer->field->ClearBounds()->center().toPoint();
    QTest::mouseClick(doc->searchContainer->field, Qt::LeftButton, {}, clear);
    ASSERT_TRUE(EventWait::Until([&] { return events->contains(QStringLiteral("Clear")); }, 60000));
    EXPECT_EQ(*events, QStringList({"Initiate ", "ScrollTo 0", "Clear"}));
    EXPECT_TRUE(EventWait::Until(
        [&] {
            return run(page, QStringLiteral("document.querySelectorAll('.search-match').length")).toInt() ==
                   0;
        },
        60000));
}

TEST_F(DocumentSearchTest, CtrlFReachesTheDocumentFromItsWebViews) {
    const QString path = file(QStringLiteral("keys.md"), "# Keys\n\ntext\n");
    RecordingDocument* doc = open(path);
    doc->initView(2);
    doc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
    for (QWidget* pane : {static_cast<QWidget*>(doc->viewer), static_cast<QWidget*>(doc->editor)}) {
        doc->searchContainer->hide();
        doc->initView(-1);
        pane->setFocus();
        ASSERT_TRUE(EventWait::Until(
            [pane] {
                return pane->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == pane;
            },
            60000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(doc->searchContainer->isVisible()) << pane->objectName().toStdString();
        EXPECT_TRUE(doc->buttonSearch->State());
        EXPECT_TRUE(EventWait::Until(
            [doc] {
                return doc->searchContainer->field->Field() &&
                       doc->searchContainer->field->Field()->hasFocus();
            },
            60000));
        // Again with the bar shown: it stays shown.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(doc->searchContainer->isVisible());
    }
}

// Typing runs one search per character, each taking its time in a long page. Only the newest text
// is answered: no count and no scroll of a text since typed over reaches the bar or the page, so
// Enter steps through the matches of what the bar shows.
TEST_F(DocumentSearchTest, OnlyTheNewestTextIsAnswered) {
    QByteArray text = "# Process\n\nexit early, then exit again.\n\n";
    for (int i = 0; i < 200; ++i)
        text += "Paragraph " + QByteArray::number(i) + ": the process may exit here, or exit there.\n\n";
    text += "The exitCode is kept.\n\nRead exitCode last.\n";
    const QString path = file(QStringLiteral("process.md"), text);
    RecordingDocument* doc = open(path);
    doc->initView(0);
    QWebEnginePage* page = doc->viewer->page();
    // Every element the page scrolls to, by its text.
    run(page, QStringLiteral("window.scrolledTo = [];"
                             "const original = Element.prototype.scrollIntoView;"
                             "Element.prototype.scrollIntoView = function(options) {"
                             "  window.scrolledTo.push(this.textContent);"
                             "  return original.call(this, options);"
                             "};"));
    QList<qint64> counts;
    QObject::connect(doc->viewer, &MarkdownViewer::SearchResultsCount, doc,
                     [&counts, doc] { counts << doc->searchContainer->ResultsCount(); });

    emit doc->buttonSearch->Pressed();
    // Typed faster than the page searches: every character's search is asked for before the first runs.
    for (const char* typed : {"e", "ex", "exi", "exit", "exitC", "exitCo", "exitCod", "exitCode"})
        doc->searchContainer->field->setText(QString::fromLatin1(typed));
    ASSERT_TRUE(EventWait::Until([&] { return !counts.isEmpty(); }, 60000));
    EXPECT_EQ(counts, QList<qint64>{2});
    EXPECT_EQ(run(page, QStringLiteral("document.querySelectorAll('.search-match').length")).toInt(), 2);

    // Enter goes to the second exitCode; the page has scrolled to nothing else.
    emit doc->searchContainer->field->EnterPressed();
    ASSERT_TRUE(EventWait::Until(
        [&] { return run(page, QStringLiteral("window.scrolledTo.length")).toInt() >= 2; }, 60000));
    EXPECT_EQ(run(page, QStringLiteral("window.scrolledTo.join('|')")).toString().toStdString(),
              "exitCode|exitCode");
    EXPECT_EQ(counts, QList<qint64>{2});
}

// Escape in the find bar closes it, as the search button does, whichever pane shows; the keyboard
// goes back to the pane.
TEST_F(DocumentSearchTest, EscapeClosesTheBarInEitherView) {
    const QString path = file(QStringLiteral("escape.md"), "# Escape\n\ntext\n");
    RecordingDocument* doc = open(path);
    doc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
    const struct {
        const char* what;
        qint64 view;
        QWidget* pane;
    } views[] = {{"rendered view", 0, doc->viewer}, {"editor", 1, doc->editor}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.what);
        doc->initView(v.view);
        emit doc->buttonSearch->Pressed();
        ASSERT_TRUE(doc->searchContainer->isVisible());
        doc->searchContainer->setFocus();
        QLineEdit* entry = doc->searchContainer->field->Field();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(EventWait::Until([entry] { return entry->hasFocus(); }, 60000));
        QTest::keyClicks(entry, QStringLiteral("te"));
        QTest::keyClick(entry, Qt::Key_Escape);
        // Closed once the key has been handled.
        EXPECT_TRUE(EventWait::Until([doc] { return !doc->searchContainer->isVisible(); }, 60000));
        EXPECT_FALSE(doc->buttonSearch->State());
        EXPECT_TRUE(EventWait::Until(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return focus && (focus == v.pane || v.pane->isAncestorOf(focus));
            },
            60000));
        // The text stays for the next time the bar opens.
        EXPECT_EQ(doc->searchContainer->field->Text(), QStringLiteral("te"));
        doc->searchContainer->field->setText(QString());
    }
}

// The search button puts the typing in the field, as Ctrl+F does: the user clicks it and types,
// the matches are marked, and no key is printed on the terminal. Closing the bar with the button
// gives the keyboard back to the pane being read.
TEST_F(DocumentSearchTest, TheSearchButtonPutsTheTypingInTheField) {
    const QString path = file(QStringLiteral("button.md"), "# Title\n\nzebra one, zebra two\n");
    RecordingDocument* doc = open(path);
    doc->initView(0);
    doc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
    doc->viewer->setFocus();
    auto events = record(doc->searchContainer);

    // The button takes the focus with the click, as any button does, before it raises Pressed.
    QTest::mouseClick(doc->buttonSearch, Qt::LeftButton, {}, doc->buttonSearch->rect().center());
    ASSERT_TRUE(doc->searchContainer->isVisible());
    QLineEdit* entry = doc->searchContainer->field->Field();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(EventWait::Until([entry] { return entry->hasFocus(); }, 60000));
    {
        WarningLog log(WarningLog::Kinds::Everything);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ze"));
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'|').toStdString();
    }
    EXPECT_EQ(*events, QStringList({"Initiate z", "ScrollTo 0", "Initiate ze", "ScrollTo 0"}));
    ASSERT_TRUE(EventWait::Until([doc] { return doc->searchContainer->ResultsCount() == 2; }, 60000));
    EXPECT_EQ(run(doc->viewer->page(), QStringLiteral("document.querySelectorAll('.search-match').length")).toInt(),
              2);

    // A click on the button again: the focus goes to the button, then back to the rendered view.
    doc->buttonSearch->setFocus(Qt::MouseFocusReason);
    emit doc->buttonSearch->Pressed();
    EXPECT_FALSE(doc->searchContainer->isVisible());
    EXPECT_TRUE(EventWait::Until(
        [doc] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == doc->viewer || doc->viewer->isAncestorOf(focus));
        },
        60000));
    // Opened again by the button, the field has the keyboard again.
    emit doc->buttonSearch->Pressed();
    EXPECT_TRUE(EventWait::Until([entry] { return entry->hasFocus(); }, 60000));
}

} // namespace
