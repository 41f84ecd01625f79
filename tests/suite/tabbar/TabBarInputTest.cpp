/*
 * Drives the tab bar with pointer, wheel and key events and checks the selection, tab order,
 * scroll offset and logged events. The fixture answers the bar's questions from three flags, which
 * a test may change between two gestures. Painting lays out the tabs, so a test paints after
 * changing tabs, size or scroll offset and before aiming at a position. Neighbouring tabs overlap
 * by 10 points, which the coordinates throughout rely on.
 */
#include "ShownToolTip.h"
#include "TabBarTestSupport.h"

namespace {

// Tabs A, B and C, 100 points each, in an active window: A 0 to 100, B 90 to 190, C 180 to 280.
class TabBarInputTest : public TabBarTest {
protected:
    void SetUp() override {
        TabBarTest::SetUp();
        // A null item is logged as "nil"; the bar passes one as the reorder target when the drop
        // goes to the end of the strip.
        const auto text = [](const TarveshTabBarItemPtr& item) {
            return item ? item->Text() : QStringLiteral("nil");
        };
        // Returning true refuses the change. The flag is read at the time of the event, so a test
        // can switch it midway.
        QObject::connect(bar, &TarveshTabBar::CancelSelectionChange, [this, text](TarveshTabBarItemPtr item) {
            log << "Cancel " + text(item);
            return refuseSelection;
        });
        QObject::connect(bar, &TarveshTabBar::DisallowReorder,
                         [this, text](TarveshTabBarItemPtr dragged, TarveshTabBarItemPtr target) {
                             log << QStringLiteral("Disallow %1 %2").arg(text(dragged), text(target));
                             return refuseReorder;
                         });
        QObject::connect(bar, &TarveshTabBar::ItemCancelClose, [this, text](TarveshTabBarItemPtr item) {
            log << "CancelClose " + text(item);
            return refuseClose;
        });
        QObject::connect(bar, &TarveshTabBar::MouseEnter, [this] { log << "MouseEnter"; });
        QObject::connect(bar, &TarveshTabBar::MouseExit, [this] { log << "MouseExit"; });
        reset();
        showActive();
        paint();
        // Cleared last, so that nothing raised while filling, showing and painting counts in a
        // test.
        log.clear();
    }
    // Puts back the three tabs with nothing selected and an empty log. The refusal flags and the
    // bar's settings are kept, so a test may set them before calling this.
    void reset(bool closeButtons = false) {
        bar->RemoveAll();
        addTabs({{"A", 100}, {"B", 100}, {"C", 100}}, closeButtons);
        paint();
        log.clear();
    }
    // A press on from, a drag to to, and the release there.
    void dragAndDrop(double from, double to) {
        move(QPointF(from, 15));
        press(QPointF(from, 15));
        drag(QPointF(to, 15));
        release(QPointF(to, 15));
        // Moves the test clock on, so that the next gesture does not follow at the same instant.
        clock->Advance(1000);
    }

    bool refuseSelection = false;
    bool refuseReorder = false;
    bool refuseClose = false;
};

} // namespace

TEST_F(TabBarInputTest, HoverRaisesExitBeforeEnterAndShowsTheTabTooltip) {
    named("A")->Tooltip = QStringLiteral("tip A");
    named("B")->Tooltip = QStringLiteral("tip B");
    move(QPointF(50, 15));
    EXPECT_EQ(bar->HoverItem(), named("A"));
    EXPECT_EQ(ShownToolTip::Read(bar->toolTip()).text, QStringLiteral("tip A"));
    // x 95 lies in both A (to 100) and B (from 90).
    move(QPointF(95, 2)); // the overlap belongs to the right-hand tab, whatever the height
    EXPECT_EQ(ShownToolTip::Read(bar->toolTip()).text, QStringLiteral("tip B"));
    // Past C's end at 280: B is left, nothing is entered, and the tooltip is cleared.
    move(QPointF(350, 15));
    EXPECT_EQ(bar->toolTip(), QString());
    EXPECT_EQ(log, QStringList({"Enter A", "Exit A", "Enter B", "Exit B"}));

    log.clear();
    move(QPointF(230, 15));
    leave();
    EXPECT_EQ(bar->HoverItem(), nullptr);
    // The tab is left before the bar itself.
    EXPECT_EQ(log, QStringList({"Enter C", "Exit C", "MouseExit"}));
}

// A tab's tooltip may name a file or carry another program's words: whatever it holds shows as
// those characters, never as markup, and a directional formatting character as its code point;
// text without markup is the tooltip itself.
TEST_F(TabBarInputTest, ATabsTooltipShowsItsTextAsItIs) {
    // An empty second text means the tip must show unchanged. U+202E would turn round the reading
    // order of the letters after it, so that row expects its code point spelled out.
    const struct {
        QString tip;
        QString shown;
    } tips[] = {
        {QStringLiteral("<h1>BIG</h1><img src=x><a href='https://example.invalid/'>link</a>"), QString()},
        {QStringLiteral("<b>notes</b>.md"), QString()},
        {QStringLiteral("&amp; &lt;not a tag&gt; \"quoted\""), QString()},
        {QStringLiteral("first line\n  second line, indented"), QString()},
        {QStringLiteral("<!-- hidden -->shown"), QString()},
        {QStringLiteral("/home/u/rep\u202Efdp.md"), QStringLiteral("/home/u/rep<U+202E>fdp.md")},
        {QStringLiteral("<b>\u2067x\u2069</b>"), QStringLiteral("<b><U+2067>x<U+2069></b>")},
    };
    for (const auto& [tip, shownAs] : tips) {
        SCOPED_TRACE(tip.toStdString());
        named("B")->Tooltip = tip;
        // The pointer goes to empty space first, so that coming back enters B anew and picks up
        // the changed tooltip.
        move(QPointF(350, 15));
        move(QPointF(150, 15));
        ASSERT_EQ(bar->HoverItem(), named("B"));
        const QString expected = shownAs.isEmpty() ? tip : shownAs;
        const ShownToolTip::Shown shown = ShownToolTip::Read(bar->toolTip());
        EXPECT_EQ(shown.text, expected);
        EXPECT_TRUE(shown.onlyText);
        // Qt applies the same test to decide whether a tooltip is markup, so text it takes as
        // plain can be handed over as it is.
        if (!Qt::mightBeRichText(expected)) {
            EXPECT_EQ(bar->toolTip(), expected);
        }
    }
}

TEST_F(TabBarInputTest, InactiveOrDisabledBarIgnoresThePointerButTheWheelStillScrolls) {
    // This bar is never shown, so it stays inactive. Its tabs reach to 280 in a width of 200,
    // which leaves room to scroll.
    TestTabBar lone;
    lone.resize(200, 30);
    lone.Open();
    ASSERT_FALSE(lone.Activated());
    for (const char* text : {"A", "B", "C"})
        lone.Add(tab(QString::fromLatin1(text), 100));
    QImage image(lone.size(), QImage::Format_ARGB32);
    // Rendering into a picture lays out the tabs without a window; without it, a missing hover
    // would prove nothing.
    lone.render(&image);
    QMouseEvent moveEvent(QEvent::MouseMove, QPointF(50, 15), lone.mapToGlobal(QPointF(50, 15)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lone, &moveEvent);
    EXPECT_EQ(lone.HoverItem(), nullptr);
    // An angle delta of -240 is two wheel steps of 120, at ten points each.
    QWheelEvent wheelEvent(QPointF(5, 5), lone.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&lone, &wheelEvent);
    EXPECT_EQ(lone.ScrollOffset(), -20);

    bar->setEnabled(false);
    move(QPointF(50, 15));
    click(QPointF(50, 15));
    EXPECT_EQ(bar->HoverItem(), nullptr);
    EXPECT_EQ(bar->SelectedItem(), nullptr);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TabBarInputTest, ClickSelectsAskingOnlyWhenAnotherTabIsSelected) {
    refuseSelection = true;
    // Nothing is selected yet, so the refusal is not asked for and A is selected in spite of it.
    click(QPointF(50, 15));
    EXPECT_EQ(bar->SelectedItem(), named("A"));
    click(QPointF(140, 15));
    EXPECT_EQ(bar->SelectedItem(), named("A"));
    refuseSelection = false;
    click(QPointF(230, 15));
    EXPECT_EQ(bar->SelectedItem(), named("C"));
    click(QPointF(230, 15)); // the selected tab again: nothing asked, nothing changes
    click(QPointF(350, 15)); // empty space selects nothing
    EXPECT_EQ(bar->SelectedItem(), named("C"));
    // The space after "Cancel" keeps "CancelClose" entries out. The refused click on B left its
    // question but no change.
    EXPECT_EQ(log.filter(QRegularExpression("^(Cancel |SelectionChanged)")),
              QStringList({"SelectionChanged", "Cancel B", "Cancel C", "SelectionChanged"}));
}

TEST_F(TabBarInputTest, CloseButtonClosesAndHandsTheSelectionOn) {
    const struct {
        const char* selected;
        const char* closed;
        const char* order;
        const char* after;
    } cases[] = {
        {"B", "B", "A,C", "C"}, {"C", "C", "A,B", "B"}, {"B", "A", "B,C", "B"}, {nullptr, "B", "A,C", "nil"}};
    // Closing the selected tab selects the one that moves into its place, or the one before it if
    // it was last: B hands over to C, and C to B. Closing another tab keeps the selection.
    for (const auto& c : cases) {
        reset(true);
        if (c.selected)
            bar->setSelectedItem(named(QString::fromLatin1(c.selected)));
        // Holds the item, so that it can still be examined after the bar has let it go.
        const auto closed = named(QString::fromLatin1(c.closed));
        ASSERT_TRUE(closed->closeBounds);
        log.clear();
        click(closed->closeBounds->center());
        EXPECT_EQ(order(), QString::fromLatin1(c.order)) << c.closed;
        EXPECT_EQ(bar->SelectedItem() ? bar->SelectedItem()->Text() : QStringLiteral("nil"),
                  QString::fromLatin1(c.after));
        // The closed tab gets no Exit although the pointer was on it, and the new selection is not
        // put to the veto.
        EXPECT_FALSE(log.contains("Exit " + closed->Text())) << log.join(';').toStdString();
        EXPECT_TRUE(log.filter("Cancel ").isEmpty());
        EXPECT_TRUE(log.contains("CancelClose " + closed->Text()));
        EXPECT_EQ(closed->mParent, nullptr);
    }
    // The only tab: closed through Remove, which clears the selection.
    bar->RemoveAll();
    bar->Add(tab("Only", 100, true));
    bar->setSelectedIndex(0);
    paint();
    click(named("Only")->closeBounds->center());
    EXPECT_EQ(bar->LastIndex(), -1);
    EXPECT_EQ(bar->SelectedItem(), nullptr);

    // A veto keeps the tab.
    reset(true);
    refuseClose = true;
    click(named("B")->closeBounds->center());
    EXPECT_EQ(order(), QStringLiteral("A,B,C"));
}

TEST_F(TabBarInputTest, CloseButtonIsHitWhereItIsPaintedWhenTheStripIsShifted) {
    bar->RemoveAll();
    // Five tabs of 110 with overlaps of 10 take 110 + 4 * 100 = 510 points, more than the bar's
    // 400, so the arrows appear.
    for (const char* text : {"A", "B", "C", "D", "E"})
        bar->Add(tab(QString::fromLatin1(text), 110, true));
    bar->setOverflowType(TarveshTabBar::ArrowsLeft);
    paint();
    ASSERT_EQ(bar->DrawingArea()->left(), 20);
    const QRectF button = *named("A")->closeBounds;
    // closeBounds is measured within the strip, which the arrows on the left push 20 points to the
    // right, so the pointer has to aim 20 further.
    click(button.center() + QPointF(20, 0));
    EXPECT_EQ(order(), QStringLiteral("B,C,D,E"));
}

TEST_F(TabBarInputTest, CloseButtonTurnedOffAfterAPaintNoLongerCloses) {
    reset(true);
    // Copied while the button is still there, so that the click can hit the same spot afterwards.
    const QRectF button = *named("B")->closeBounds;
    named("B")->setHasCloseButton(false);
    click(button.center());
    EXPECT_EQ(order(), QStringLiteral("A,B,C"));
    // The spot now counts as part of the tab, so the click selects it.
    EXPECT_EQ(bar->SelectedItem(), named("B"));
}

TEST_F(TabBarInputTest, DragReordersWithItsEventsInOrder) {
    bar->setAllowDragReordering(true);
    // A drop in a tab's left half goes before that tab, in its right half before the next; "nil"
    // stands for the end. From 50 to 160 is past B's middle at 140, so A goes before C and ends at
    // index 1. Only a drop before the dragged tab itself raises nothing: 140 to 60 would put B
    // before B. A drop before the tab that already follows it still asks and reports, though the
    // order stays.
    const struct {
        double from;
        double to;
        const char* order;
        QStringList events;
    } cases[] = {
        {50, 100, "A,B,C", {"Disallow A B", "Reordered A 0"}},   // B's left half
        {50, 160, "B,A,C", {"Disallow A C", "Reordered A 1"}},   // B's right half
        {50, 250, "B,C,A", {"Disallow A nil", "Reordered A 2"}}, // C's right half
        {50, 350, "B,C,A", {"Disallow A nil", "Reordered A 2"}}, // past the end
        {230, -5, "C,A,B", {"Disallow C A", "Reordered C 0"}},   // left of the strip
        {230, 20, "C,A,B", {"Disallow C A", "Reordered C 0"}},   // A's left half
        {50, 30, "A,B,C", {}},                                   // its own left half
        {140, 60, "A,B,C", {}},                                  // right half of its left neighbour
        {120, 170, "A,B,C", {"Disallow B C", "Reordered B 1"}},  // its own right half
        {200, 260, "A,B,C", {"Disallow C nil", "Reordered C 2"}},
    };
    for (const auto& c : cases) {
        reset();
        dragAndDrop(c.from, c.to);
        EXPECT_EQ(order(), QString::fromLatin1(c.order)) << c.from << " to " << c.to;
        EXPECT_EQ(log.filter(QRegularExpression("^(Disallow|Reordered)")), c.events)
            << c.from << " to " << c.to;
        EXPECT_FALSE(bar->Dragging());
    }
    refuseReorder = true;
    reset();
    dragAndDrop(50, 250);
    EXPECT_EQ(order(), QStringLiteral("A,B,C"));
    // The question is asked, but after the refusal no Reordered follows.
    EXPECT_EQ(log.filter(QRegularExpression("^(Disallow|Reordered)")), QStringList({"Disallow A nil"}));
    EXPECT_EQ(bar->SelectedItem(), nullptr); // a drop never selects
}

TEST_F(TabBarInputTest, PaintDuringADragAsksOncePerTargetAndShowsTheMarker) {
    bar->setAllowDragReordering(true);
    move(QPointF(50, 15));
    press(QPointF(50, 15));
    drag(QPointF(160, 15)); // before C
    QImage image = paint();
    paint();
    // Two paints, one question: the answer is kept while the target stays the same.
    EXPECT_EQ(log.filter("Disallow"), QStringList({"Disallow A C"}));
    // The marker is centred on C's left edge (180), moved 5 right.
    EXPECT_GT(TabBarPaint::Count(image, QRect(180, 10, 6, 15), Color(0x0DCAF0).toQColor(), 20), 0);

    // Set before the target changes, since the kept answer for C would not be asked again.
    refuseReorder = true;
    // The right half of A, whose middle is at 50.
    drag(QPointF(65, 15)); // before B
    image = paint();
    EXPECT_EQ(log.filter("Disallow"), QStringList({"Disallow A C", "Disallow A B"}));
    EXPECT_EQ(TabBarPaint::Count(image, QRect(0, 0, 400, 30), Color(0x0DCAF0).toQColor(), 20), 0);
    release(QPointF(65, 15));
}

TEST_F(TabBarInputTest, ReleaseAfterADragWithoutReorderingActsOnThePressedTab) {
    // Reordering has not been turned on here, so this gesture counts as a click on A, where it was
    // pressed, and not on C, where it ended.
    dragAndDrop(50, 250);
    EXPECT_EQ(order(), QStringLiteral("A,B,C"));
    EXPECT_EQ(bar->SelectedItem(), named("A"));
    EXPECT_EQ(bar->HoverItem(), named("C")); // hover follows the pointer again after the release
}

TEST_F(TabBarInputTest, WheelScrollsTenPointsAUnit) {
    bar->RemoveAll();
    for (const char* text : {"A", "B", "C", "D", "E"})
        bar->Add(tab(QString::fromLatin1(text), 110));
    paint();
    // Positive units scroll towards the end, the opposite sign to the angle delta sent to the lone
    // bar above. The tabs take 510 points of 400, so the offset can go down to -110.
    EXPECT_FALSE(wheel(0, 3)); // not handled: the owner may scroll too
    EXPECT_EQ(bar->ScrollOffset(), -30);
    wheel(0, -1);
    EXPECT_EQ(bar->ScrollOffset(), -20);
    // The sideways part does not scroll.
    wheel(2, 0);
    EXPECT_EQ(bar->ScrollOffset(), -20);
    // Fifty points back from -20 would give 30; the offset stops at 0.
    wheel(0, -5);
    EXPECT_EQ(bar->ScrollOffset(), 0);
    bar->setAllowMouseWheelScrolling(false);
    EXPECT_TRUE(wheel(0, 3));
    EXPECT_EQ(bar->ScrollOffset(), 0);
}

TEST_F(TabBarInputTest, ArrowKeysStepTheSelection) {
    // The press is claimed but does not step by itself: nothing is selected until the Down arrow
    // below.
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Right));
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_A));
    arrow(Qt::Key_Left); // nothing selected: left and up do nothing
    arrow(Qt::Key_Up);
    EXPECT_EQ(bar->SelectedItem(), nullptr);
    // With nothing selected, down or right starts at the first tab.
    arrow(Qt::Key_Down);
    EXPECT_EQ(bar->SelectedItem(), named("A"));
    arrow(Qt::Key_Right);
    arrow(Qt::Key_Right);
    arrow(Qt::Key_Right); // no wrap-around
    EXPECT_EQ(bar->SelectedItem(), named("C"));
    arrow(Qt::Key_Up);
    EXPECT_EQ(bar->SelectedItem(), named("B"));
    // Unlike a click, a step asks even when nothing was selected, hence "Cancel A". The third step
    // right had no tab to go to and asked nothing.
    EXPECT_EQ(log.filter("Cancel"), QStringList({"Cancel A", "Cancel B", "Cancel C", "Cancel B"}));

    bar->setAllowKeyboardNavigation(false);
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Right));
    arrow(Qt::Key_Right);
    EXPECT_EQ(bar->SelectedItem(), named("B"));
}

TEST_F(TabBarInputTest, VetoedKeyStepStillScrollsTheSelectedTabIntoView) {
    bar->RemoveAll();
    for (const char* text : {"A", "B", "C", "D", "E"})
        bar->Add(tab(QString::fromLatin1(text), 110));
    paint();
    bar->setSelectedItem(named("E"));
    // The strip's 510 points end at the bar's 400, which brings E fully into view.
    EXPECT_EQ(bar->ScrollOffset(), 400 - 510);
    // Scrolls back to the start, so that E's right end is out of view again before the key is
    // pressed.
    wheel(0, -20);
    EXPECT_EQ(bar->ScrollOffset(), 0);
    refuseSelection = true;
    arrow(Qt::Key_Left);
    EXPECT_EQ(bar->SelectedItem(), named("E"));
    EXPECT_EQ(bar->ScrollOffset(), 400 - 510);
}

TEST_F(TabBarInputTest, OverflowArrowsScrollATenthOfTheWidth) {
    bar->RemoveAll();
    bar->resize(305, 30);
    // Ten tabs take 100 + 9 * 90 = 910 points, so at -100 there is room to scroll both ways and
    // both arrows can be used.
    for (int i = 0; i < 10; ++i)
        bar->Add(tab(QString::number(i), 100));
    bar->setOverflowType(TarveshTabBar::ArrowsSplit);
    paint();
    bar->SetScrollOffset(-100);
    // The arrows react where the last paint put them, so the new offset is painted before the
    // pointer moves.
    paint();
    move(QPointF(5, 15));
    EXPECT_TRUE(bar->HoverLeft());
    EXPECT_EQ(bar->HoverItem(), nullptr); // the indicator hides what lies beneath
    EXPECT_EQ(bar->toolTip(), QString());
    press(QPointF(5, 15));
    EXPECT_TRUE(bar->DownLeft());
    release(QPointF(5, 15));
    EXPECT_FALSE(bar->DownLeft());
    // A tenth of 305 is 30.5: -100 + 30.5 = -69.5, which ends as -69. The right arrow gives -130.5
    // and ends as -130, so both drop the fraction towards zero.
    EXPECT_EQ(bar->ScrollOffset(), -69);
    clock->Advance(1000);

    bar->SetScrollOffset(-100);
    paint();
    move(QPointF(300, 15));
    EXPECT_TRUE(bar->HoverRight());
    press(QPointF(300, 15));
    leave(); // clears the hover, not the press
    EXPECT_FALSE(bar->HoverRight());
    release(QPointF(300, 15));
    EXPECT_FALSE(bar->DownRight());
    // The press survived the pointer's leaving, so the scroll still took place.
    EXPECT_EQ(bar->ScrollOffset(), -130);
}

TEST_F(TabBarInputTest, ContextualPressOnlyTakesTheFocus) {
    bar->setAcceptFocus(true);
    move(QPointF(50, 15));
    press(QPointF(50, 15), Qt::RightButton);
    release(QPointF(50, 15), Qt::RightButton);
    // Focus may arrive only after further events have been handled, so the check is repeated for a
    // while instead of made once.
    QTRY_VERIFY(bar->hasFocus());
    EXPECT_EQ(bar->SelectedItem(), nullptr);
}
