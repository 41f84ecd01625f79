/*
 * Takes the diff view from the worker thread through painting, scrolling and selection to the
 * clipboard and folds. Rows arrive in two ways: texts set on the view start a computation whose
 * result the tests wait for, while rows made by hand skip the worker and give known row positions.
 * Input goes in as synthetic mouse, wheel and key events, and the helpers' return value tells
 * whether the view handled them or lets them go on to the window. Scroll tests put a manual clock
 * into the view and call its timer steps by name, so that time limits are met exactly without
 * waiting.
 */
#include "DiffViewerFixture.h"

#include "diff/DiffLoadThread.h"
#include "platform/PopupMenu.h"
#include "suite/base/TarveshManualClock.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Numbered lines are all different, so two prefixes give texts without a common line. There is no
// newline at the end, which keeps the result at exactly count lines.
QString lines(const QString& prefix, int count) {
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return all.join(QLatin1Char('\n'));
}

QStringList contents(const DiffRangeList& rows) {
    QStringList all;
    for (const DiffRangePtr& row : rows)
        all << row->Content;
    return all;
}

class DiffViewerTest : public DiffViewerFixture {};

// ---- the worker ------------------------------------------------------------------------------

TEST_F(DiffViewerTest, WorkerPostsProgressInOrderAndOneSignalPerBatch) {
    DiffInputs inputs;
    inputs.BaseText = lines(QStringLiteral("old"), 120);
    inputs.CompareText = lines(QStringLiteral("new"), 120);
    // The 7 is returned as the argument of the signal, which lets a receiver tell this worker's
    // updates from those of another.
    DiffLoadThread worker(inputs, 7);
    QSignalSpy posted(&worker, &DiffLoadThread::UpdatesPosted);
    worker.start();
    ASSERT_TRUE(worker.wait(20000));
    // Nobody drained the queue while the worker ran: everything waits in one batch.
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toULongLong(), 7u);
    const QList<DiffLoadThread::Update> updates = worker.TakeUpdates();
    ASSERT_GE(updates.size(), 4);
    EXPECT_DOUBLE_EQ(updates.first().Progress, 0.05);
    for (int i = 1; i < updates.size(); ++i)
        EXPECT_LT(updates[i - 1].Progress, updates[i].Progress) << i;
    EXPECT_DOUBLE_EQ(updates[updates.size() - 2].Progress, 0.9);
    EXPECT_TRUE(updates.last().IsComplete);
    EXPECT_DOUBLE_EQ(updates.last().Progress, 1.0);
    // Every line once; the last removed and the first added line share a modified row.
    EXPECT_EQ(updates.last().Diffs.size(), 239);
    EXPECT_TRUE(worker.TakeUpdates().isEmpty());
}

TEST_F(DiffViewerTest, StoppedWorkerPostsNothing) {
    DiffInputs inputs;
    inputs.BaseText = lines(QStringLiteral("old"), 300);
    inputs.CompareText = lines(QStringLiteral("new"), 300);
    DiffLoadThread worker(inputs, 1);
    // Stopping before the start takes timing out of the test: the request has to outlast start(),
    // and even the first progress update must not be posted.
    worker.RequestStop();
    worker.start();
    ASSERT_TRUE(worker.wait(20000));
    EXPECT_TRUE(worker.TakeUpdates().isEmpty());
}

TEST_F(DiffViewerTest, RowsComeFromTheWorkerAndTheViewReturnsToTheTop) {
    DiffViewer& v = ShowTexts(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc"), -1);
    ASSERT_EQ(v.diffs.size(), 3);
    EXPECT_EQ(v.diffs[1]->Type, DiffRange::Modified);
    EXPECT_EQ(v.diffs[1]->Content, QStringLiteral("b  ->  x"));
    EXPECT_DOUBLE_EQ(v.LoadingProgress(), 1.0);
    EXPECT_GT(v.LineHeight(), 0);

    // A result arriving while the view is scrolled down brings the first row back at once.
    v.setCompareText(lines(QStringLiteral("row"), 200));
    WaitForRows();
    v.ScrollTo(150, false);
    ASSERT_GT(v.ScrollBarY()->value(), 0);
    v.setCompareText(lines(QStringLiteral("row"), 201));
    WaitForRows();
    EXPECT_EQ(v.ScrollBarY()->value(), 0);
}

TEST_F(DiffViewerTest, RestartWhileRunningDeliversOnlyTheLastTexts) {
    view = std::make_unique<DiffViewer>();
    view->resize(600, 400);
    // With -1 no unchanged line is folded away, so the final count is 1500 common lines plus
    // omega, 1501.
    view->setChangeContextLines(-1);
    view->show();
    const QString base = lines(QStringLiteral("line"), 1500);
    view->setBaseText(base);
    view->setCompareText(lines(QStringLiteral("alpha"), 1500));
    EXPECT_TRUE(view->IsComputing());
    EXPECT_DOUBLE_EQ(view->LoadingProgress(), 0);
    // Set while the first computation is still expected to run, this must replace it and put the
    // progress back to 0.
    view->setCompareText(base + QStringLiteral("\nomega"));
    EXPECT_DOUBLE_EQ(view->LoadingProgress(), 0);
    WaitForRows();
    ASSERT_EQ(view->diffs.size(), 1501);
    EXPECT_EQ(view->diffs.last()->Content, QStringLiteral("omega"));
    // Nothing of the replaced computation turns up later.
    QTest::qWait(300);
    EXPECT_EQ(view->diffs.size(), 1501);
    EXPECT_FALSE(contents(view->diffs).join(QString()).contains(QStringLiteral("alpha")));
}

TEST_F(DiffViewerTest, SettingTheSameTextRecomputes) {
    DiffViewer& v = ShowTexts(QStringLiteral("a"), QStringLiteral("b"));
    const DiffRangeList before = v.diffs;
    v.setCompareText(QStringLiteral("b"));
    EXPECT_TRUE(v.IsComputing());
    EXPECT_DOUBLE_EQ(v.LoadingProgress(), 0);
    WaitForRows();
    ASSERT_EQ(v.diffs.size(), 1);
    // Row objects are compared by pointer here: equal content in a different object shows that the
    // rows were built again.
    EXPECT_NE(v.diffs[0], before[0]);
    EXPECT_EQ(v.diffs[0]->Content, before[0]->Content);
}

TEST_F(DiffViewerTest, AnEmptyResultIsNotRecomputedAtEveryPaint) {
    DiffViewer& v = ShowTexts(QString(), QString());
    EXPECT_TRUE(v.diffs.isEmpty());
    // An empty row list looks the same before the first computation and after one without rows.
    // The view has to tell them apart, or each paint would start another computation.
    for (int i = 0; i < 3; ++i) {
        Render();
        EXPECT_FALSE(v.IsComputing()) << i;
    }
    // A view that has never computed starts at its first paint.
    view = std::make_unique<DiffViewer>();
    view->resize(200, 100);
    EXPECT_FALSE(view->IsComputing());
    view->show();
    Render();
    // Two empty texts may be finished before this line runs, so both a running and a completed
    // computation are accepted.
    EXPECT_TRUE(view->IsComputing() || view->LoadingProgress() == 1.0);
}

TEST_F(DiffViewerTest, ClosingWhileComputingStopsTheWorkerAndDropsItsResult) {
    view = std::make_unique<DiffViewer>();
    QSignalSpy closing(view.get(), &DiffViewer::Closing);
    view->setBaseText(lines(QStringLiteral("old"), 3000));
    view->setCompareText(lines(QStringLiteral("new"), 3000));
    view->setCompareText(lines(QStringLiteral("newer"), 3000));
    view.reset();
    EXPECT_EQ(closing.count(), 1);
    // Updates queued for the view that is gone are dropped without harm.
    QTest::qWait(100);
}

// ---- hit tests --------------------------------------------------------------------------------

TEST_F(DiffViewerTest, HitTestsBeforeTheFirstPaintFindNoRow) {
    view = std::make_unique<DiffViewer>();
    view->diffs = {Row(DiffRange::Added, 0, 1, QStringLiteral("a")),
                   Row(DiffRange::Removed, 1, 1, QStringLiteral("b"))};
    view->resize(300, 200);
    for (double y : {-5.0, 0.0, 10.0, 500.0})
        EXPECT_EQ(view->LineIndexAtY(y), -1) << y;
    qint64 index = 5;
    EXPECT_EQ(view->diffRangeFromPoint(10, 10, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(Press(QPointF(10, 10)));
    // Keys work on row indexes and need no paint; without a selection, Down takes the first row.
    Key(Qt::Key_Down);
    EXPECT_EQ(view->SelectedIndexes(), QList<qint64>{0});
}

TEST_F(DiffViewerTest, HitTestsAfterAPaint) {
    DiffRangeList rows;
    for (int i = 0; i < 5; ++i)
        rows << Row(DiffRange::Unchanged, i + 1, i + 1, QStringLiteral("r%1").arg(i));
    DiffViewer& v = ShowRows(rows, QSize(300, 200));
    const double lh = LineHeight();
    // A row owns its top edge but not its bottom one: y = lh belongs to row 1, and 5 * lh, the end
    // of the fifth row, to none.
    const struct {
        double y;
        qint64 row;
    } cases[] = {{-0.5, -1}, {0, 0}, {lh - 0.01, 0}, {lh, 1}, {4 * lh + 1, 4}, {5 * lh, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(v.LineIndexAtY(c.y), c.row) << c.y;
    qint64 index = -1;
    EXPECT_EQ(v.diffRangeFromPoint(10, lh + 1, index), rows[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(v.diffRangeFromPoint(10, -0.5), nullptr);
    // The view's height itself still counts as inside; the row there is found when one was painted.
    EXPECT_EQ(v.diffRangeFromPoint(10, 200, index), nullptr);
    EXPECT_EQ(v.diffRangeFromPoint(10, 0, index), rows[0]);
}

// ---- scrolling --------------------------------------------------------------------------------

class DiffViewerScrollTest : public DiffViewerTest {
protected:
    // Tests get the view through this method because it also installs the manual clock; time then
    // stands still until a test advances it.
    DiffViewer& hundredRows() {
        DiffRangeList rows;
        for (int i = 0; i < 100; ++i)
            rows << Row(DiffRange::Unchanged, i + 1, i + 1, QStringLiteral("row %1").arg(i));
        DiffViewer& v = ShowRows(rows);
        v.setClock(clock);
        return v;
    }
    std::shared_ptr<TarveshManualClock> clock = std::make_shared<TarveshManualClock>();
};

TEST_F(DiffViewerScrollTest, WheelMovesByLineStepsWithinTheRange) {
    DiffViewer& v = hundredRows();
    QScrollBar* y = v.ScrollBarY();
    ASSERT_GT(y->maximum(), 0);
    // 120 is one wheel notch and moves 18 pixels. The 360 below adds 3 * 18 to reach 72, and 2400
    // upwards would go 360 back, so the value stops at 0.
    EXPECT_TRUE(Wheel(0, -120));
    EXPECT_EQ(y->value(), 18);
    EXPECT_TRUE(Wheel(0, -360));
    EXPECT_EQ(y->value(), 18 * 4);
    EXPECT_TRUE(Wheel(0, 2400));
    EXPECT_EQ(y->value(), 0);
    EXPECT_TRUE(Wheel(0, 120)); // at the top: still handled
    EXPECT_EQ(y->value(), 0);
    EXPECT_TRUE(Wheel(0, -120 * 1000));
    EXPECT_EQ(y->value(), y->maximum());
    // No horizontal range: a sideways wheel goes on to the window.
    EXPECT_FALSE(Wheel(-120, 0));
    // The painted band follows the offset.
    EXPECT_EQ(v.LineIndexAtY(0), qint64(std::floor(y->value() / LineHeight())));
}

TEST_F(DiffViewerScrollTest, ScrollToJumpsOrEasesTheRowIntoView) {
    DiffViewer& v = hundredRows();
    QScrollBar* y = v.ScrollBarY();
    const double lh = LineHeight();
    v.ScrollTo(-1, false);
    v.ScrollTo(100, false);
    EXPECT_EQ(y->value(), 0);
    v.ScrollTo(50, false);
    // The row is brought in by the shortest way: its bottom edge, 51 * lh, meets the bottom of the
    // 400 pixel high view. A line height of 20 would give 1020 - 400 = 620.
    EXPECT_EQ(y->value(), int(51 * lh - 400));
    const int atBottom = y->value();
    v.ScrollTo(45, true); // wholly visible: nothing moves
    EXPECT_EQ(y->value(), atBottom);

    v.ScrollTo(0, true);
    EXPECT_EQ(y->value(), atBottom); // animated: nothing yet
    // The numbers fit a quadratic ease-out over 250 ms: half the time covers 1 - 0.5 * 0.5 = 0.75
    // of the way, leaving a quarter of the offset. At 255 ms the run is over.
    clock->Advance(125);
    QMetaObject::invokeMethod(&v, "AnimateScrollStep");
    EXPECT_NEAR(y->value(), atBottom * 0.25, 1.0); // eased 0.75 of the way
    clock->Advance(130);
    QMetaObject::invokeMethod(&v, "AnimateScrollStep");
    EXPECT_EQ(y->value(), 0);

    // A short way jumps even when asked to animate.
    v.ScrollTo(int(400 / lh) + 1, true);
    // With a line height of 18, 400 / 18 gives 22, so row 23 is asked for; its bottom is at 24 *
    // 18 = 432 and the view moves only 32 pixels.
    EXPECT_EQ(y->value(), int((int(400 / lh) + 2) * lh - 400));
}

TEST_F(DiffViewerScrollTest, IdleBarsHideAndScrollingShowsThemAgain) {
    DiffViewer& v = hundredRows();
    QScrollBar* y = v.ScrollBarY();
    EXPECT_FALSE(y->isHidden());
    Wheel(0, -120);
    // The bars stay for the full 1500 ms and hide only once more than that has passed, hence the
    // single extra millisecond below.
    clock->Advance(1500);
    QMetaObject::invokeMethod(&v, "autoHideTimer_Action");
    EXPECT_FALSE(y->isHidden());
    clock->Advance(1);
    QMetaObject::invokeMethod(&v, "autoHideTimer_Action");
    EXPECT_TRUE(y->isHidden());
    Wheel(0, -120);
    EXPECT_FALSE(y->isHidden());
}

// A view out of sight (the difference pane of a document not shown) hides its bars after a pause
// and then stops checking: a window of a hundred documents holds a hundred of these views, whose
// checks kept an idle program waking five hundred times a second. Scrolling starts it again.
TEST_F(DiffViewerScrollTest, TheHideCheckRestsWhileNoBarShows) {
    DiffViewer& v = hundredRows();
    QScrollBar* y = v.ScrollBarY();
    // The view's hide check is found by its interval of 200 ms; if several timers had it, the last
    // one would be taken.
    QTimer* check = nullptr;
    for (QTimer* timer : v.findChildren<QTimer*>())
        if (timer->interval() == 200)
            check = timer;
    ASSERT_NE(check, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Wheel(0, -120);
        EXPECT_FALSE(y->isHidden());
        EXPECT_TRUE(check->isActive());
        v.hide();
        clock->Advance(1501);
        // isHidden() asks for the bar's own hide flag, which hiding the parent view does not set.
        // The real timer has to tick for it, while the idle time comes from the manual clock.
        EXPECT_TRUE(EventWait::Until([&] { return y->isHidden(); }, 60000)) << "the bar stayed";
        EXPECT_TRUE(EventWait::Until([&] { return !check->isActive(); }, 60000)) << "the check ticks on, with no bar";
        v.show();
    }
}

// ---- selection, keys and the clipboard --------------------------------------------------------

TEST_F(DiffViewerTest, MouseSelectsRowsRangesAndDrags) {
    DiffRangeList rows;
    for (int i = 0; i < 8; ++i)
        rows << Row(DiffRange::Unchanged, i + 1, i + 1, QStringLiteral("r%1").arg(i));
    DiffViewer& v = ShowRows(rows);
    Click(RowPoint(2));
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{2}));
    // Shift selects everything from the anchor to the clicked row and leaves the anchor at 2.
    Click(RowPoint(5), Qt::ShiftModifier);
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{2, 3, 4, 5}));
    EXPECT_EQ(v.SelectionAnchorIndex(), 2);
    // Ctrl takes row 3 out of the selection but still makes it the anchor, so the Shift click on
    // row 0 selects 0 to 3 and drops 4 and 5.
    Click(RowPoint(3), Qt::ControlModifier);
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{2, 4, 5}));
    EXPECT_EQ(v.SelectionAnchorIndex(), 3);
    Click(RowPoint(0), Qt::ShiftModifier);
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{0, 1, 2, 3}));

    Press(RowPoint(1));
    Mouse(QEvent::MouseMove, RowPoint(4));
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{1, 2, 3, 4}));
    // A move with Ctrl held does not extend the drag, nor does a move after the release.
    Mouse(QEvent::MouseMove, RowPoint(6), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{1, 2, 3, 4}));
    Mouse(QEvent::MouseButtonRelease, RowPoint(6));
    Mouse(QEvent::MouseMove, RowPoint(7));
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{1, 2, 3, 4}));

    // Below the last row: not handled, the selection stays.
    EXPECT_FALSE(Press(QPointF(300, 8 * LineHeight() + 2)));
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{1, 2, 3, 4}));
}

TEST_F(DiffViewerTest, ArrowKeysMoveAndExtendTheSelection) {
    DiffRangeList rows;
    for (int i = 0; i < 8; ++i)
        rows << Row(DiffRange::Added, 0, i + 1, QStringLiteral("r%1").arg(i));
    DiffViewer& v = ShowRows(rows);
    EXPECT_TRUE(Key(Qt::Key_Up));
    EXPECT_EQ(v.SelectedIndexes(), QList<qint64>{7});
    EXPECT_FALSE(Key(Qt::Key_Down)); // last row: the key goes on
    v.SelectLine(3, false);
    // SelectLine with true adds this single row without filling the gap from row 3.
    v.SelectLine(7, true);
    EXPECT_TRUE(Key(Qt::Key_Up, Qt::ShiftModifier));
    EXPECT_EQ(v.SelectedIndexes(), (QList<qint64>{3, 6, 7}));
    // Both Up presses step from row 7: the Shift press added 6 without moving the starting point,
    // so this one lands on 6 again, not on 5.
    EXPECT_TRUE(Key(Qt::Key_Up));
    EXPECT_EQ(v.SelectedIndexes(), QList<qint64>{6});
    v.SelectLine(0, false);
    EXPECT_FALSE(Key(Qt::Key_Up));
    EXPECT_FALSE(Key(Qt::Key_Left)); // not a folding row
    EXPECT_TRUE(Key(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(v.SelectedIndexes().size(), 8);
    EXPECT_EQ(v.SelectionAnchorIndex(), 0);
}

TEST_F(DiffViewerTest, CopyWritesSelectedRowsInOrderWithTheirMarkers) {
    DiffViewer& v = ShowTexts(QStringLiteral("A\nB\nC"), QStringLiteral("B\nC\nA"), -1);
    ASSERT_EQ(v.diffs.size(), 4);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_TRUE(Key(Qt::Key_C, Qt::ControlModifier)); // nothing selected: clipboard untouched
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
    // A left arrow marks the place a line moved away from, a right arrow the place it moved to;
    // unchanged rows get a space so that the text lines up.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("\u2190A (Moved to line 3)\n B\n C\n\u2192A (Moved from line 1)"));

    // Picked in reverse, the rows are still copied from top to bottom.
    v.SelectLine(3, false);
    v.SelectLine(1, true);
    v.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" B\n\u2192A (Moved from line 1)"));

    const DiffRangeList marked{Row(DiffRange::Modified, 1, 1, QStringLiteral("x  ->  y")),
                               Row(DiffRange::Added, 1, 2, QStringLiteral("n")),
                               Row(DiffRange::Removed, 2, 2, QStringLiteral("o")),
                               Row(DiffRange::Unchanged, -1, 0, QStringLiteral("4 hidden lines..."))};
    v.diffs = marked;
    v.SelectAll();
    v.SelectLine(9, true); // beyond the rows: skipped
    v.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("~x  ->  y\n+n\n-o\n4 hidden lines..."));
}

TEST_F(DiffViewerTest, ContextMenuOffersCopyOnlyWithASelection) {
    DiffViewer& v = ShowTexts(QStringLiteral("a\nb"), QStringLiteral("a\nc"), -1);
    QList<bool> enabled;
    PopupMenu::SetChooser([&](const PopupMenu& menu, const QPoint&) -> std::optional<int> {
        enabled.clear();
        for (const PopupMenu::Item& item : menu.Items())
            enabled << item.Enabled;
        return 0; // Copy
    });
    QGuiApplication::clipboard()->setText(QString());
    EXPECT_TRUE(Press(RowPoint(1)));
    Mouse(QEvent::MouseButtonRelease, RowPoint(1));
    // Row 1 was selected; the right press moves the selection to row 0 before the menu's choice is
    // carried out, so Copy takes a, not c.
    QMouseEvent right(QEvent::MouseButtonPress, RowPoint(0), view->mapToGlobal(RowPoint(0)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &right);
    // The chooser refers to the local list, so it must be gone before the test returns.
    PopupMenu::SetChooser({});
    EXPECT_EQ(enabled, (QList<bool>{true, true}));
    EXPECT_EQ(v.SelectedIndexes(), QList<qint64>{0});
    EXPECT_EQ(v.SelectionAnchorIndex(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" a"));
}

// ---- folds ------------------------------------------------------------------------------------

TEST_F(DiffViewerTest, PressOnAFoldRowExpandsAndCollapsesItsHunk) {
    // Seven lines with changes on lines 3 and 5; one line of context folds lines 1 and 7.
    const QString base = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
    DiffViewer& v = ShowTexts(base, QStringLiteral("1\n2\nthree\n4\nfive\n6\n7"), 0);
    ASSERT_FALSE(v.diffs.isEmpty());
    ASSERT_TRUE(v.diffs[0]->IsFolding());
    EXPECT_EQ(v.diffs[0]->Content, QStringLiteral("2 hidden lines..."));
    const qint64 folded = v.diffs.size();
    v.SelectLine(2, false);

    EXPECT_TRUE(Press(RowPoint(0)));
    Mouse(QEvent::MouseButtonRelease, RowPoint(0));
    EXPECT_TRUE(v.IsComputing());
    WaitForRows();
    // The fold row stays and becomes the collapse row, so only the two lines it hid are added.
    ASSERT_EQ(v.diffs.size(), folded + 2);
    EXPECT_EQ(v.diffs[0]->Content, QStringLiteral("Collapse 2 context lines"));
    EXPECT_EQ(v.diffs[1]->Content, QStringLiteral("1"));
    EXPECT_EQ(v.SelectedIndexes(), QList<qint64>{2}); // a fold press leaves the selection
    EXPECT_TRUE(v.ExpandedHunks()->value(QStringLiteral("0")));

    Click(RowPoint(0));
    WaitForRows();
    EXPECT_EQ(v.diffs.size(), folded);
    ASSERT_TRUE(v.ExpandedHunks()->contains(QStringLiteral("0")));
    // Collapsing keeps the hunk's key and stores false rather than removing it.
    EXPECT_FALSE(v.ExpandedHunks()->value(QStringLiteral("0")));

    // Only folding rows toggle.
    Click(RowPoint(1));
    EXPECT_FALSE(v.IsComputing());
}

TEST_F(DiffViewerTest, RightAndLeftExpandAndCollapseTheSelectedFold) {
    const QString base = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
    DiffViewer& v = ShowTexts(base, QStringLiteral("1\n2\n3\nfour\n5\n6\n7"), 1);
    ASSERT_TRUE(v.diffs[0]->IsFolding());
    EXPECT_TRUE(Key(Qt::Key_Down));
    EXPECT_EQ(v.SelectedIndexes(), QList<qint64>{0});
    EXPECT_FALSE(Key(Qt::Key_Left)); // a fold row is already collapsed
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_FALSE(Key(Qt::Key_Right)); // expanded already, before the new rows arrive
    WaitForRows();
    EXPECT_EQ(v.diffs[0]->Content, QStringLiteral("Collapse 2 context lines"));
    EXPECT_EQ(v.SelectedIndexes(), QList<qint64>{0});
    // The selection is held by index, and row 0 is still the hunk's fold row after the new rows
    // came, so Left finds it.
    EXPECT_TRUE(Key(Qt::Key_Left));
    WaitForRows();
    EXPECT_EQ(v.diffs[0]->Content, QStringLiteral("2 hidden lines..."));
}

} // namespace
