/*
 * Checks the tab bar as a container: opening, adding, removing, selecting and iterating, without
 * pointer or key input. Events are collected in log and repaint requests are counted in refreshes,
 * so tests clear the one or note the other just before the step they examine. Opening matters for
 * the order of calls: it creates the renderer and turns the initial text into tabs. The selected
 * item and the recorded index are separate state and may differ after insertions and removals.
 */
#include "TabBarTestSupport.h"

#include "platform/RuntimeException.h"

namespace {
using TabBarCollectionTest = TabBarTest;

TarveshTabBarItemPtr item(const char* text) {
    return std::make_shared<TarveshTabBarItem>(QString::fromLatin1(text), QImage());
}
} // namespace

TEST_F(TabBarCollectionTest, NewBarIsEmptyAndHasNoStyleUntilItOpens) {
    EXPECT_EQ(bar->LastIndex(), -1);
    EXPECT_EQ(bar->SelectedIndex(), -1);
    EXPECT_EQ(bar->SelectedItem(), nullptr);
    EXPECT_EQ(bar->ItemAt(0), nullptr);
    EXPECT_EQ(bar->Style(), nullptr);
    bar->setStyle(std::make_shared<TarveshTabBarStyle>()); // dropped: there is no renderer yet
    EXPECT_EQ(bar->Style(), nullptr);

    open();
    ASSERT_NE(bar->Renderer(), nullptr);
    // The bar passes its style through to the renderer, so a change made on either side is seen on
    // the other.
    EXPECT_EQ(bar->Style(), bar->Renderer()->Style);
    const auto style = std::make_shared<TarveshTabBarStyle>();
    bar->setStyle(style);
    EXPECT_EQ(bar->Renderer()->Style, style);
    const auto other = std::make_shared<TarveshTabBarStyle>();
    bar->Renderer()->Style = other;
    EXPECT_EQ(bar->Style(), other);
    // Setting styles leaves no entry in the log.
    EXPECT_EQ(log, QStringList({"Opening"}));
}

TEST_F(TabBarCollectionTest, RendererGivenBeforeOpeningStays) {
    // Opening creates a renderer where none has been given; this one must not be replaced.
    const auto renderer = std::make_shared<TarveshTabBarRenderer>();
    bar->setRenderer(renderer);
    open();
    EXPECT_EQ(bar->Renderer(), renderer);
}

TEST_F(TabBarCollectionTest, InitialValueGivesOneTabPerLine) {
    const struct {
        QString text;
        QStringList captions;
    } cases[] = {
        {QStringLiteral("A\r\nB\r C "), {"A", "B", "C"}},
        {QStringLiteral("A\r\nB\r C \n"), {"A", "B", "C", ""}},
        {QStringLiteral("A\n\nB"), {"A", "", "B"}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        // A new bar for each row, as the text becomes tabs at the moment of opening.
        TestTabBar fresh;
        int openings = 0;
        QObject::connect(&fresh, &TarveshTabBar::Opening, [&] { ++openings; });
        fresh.setInitialValue(c.text);
        fresh.Open();
        QStringList captions;
        // LastIndex is -1 for the empty text, so the loop body is skipped. Otherwise both kinds of
        // line end split the text, captions are trimmed, and a final newline adds an empty tab.
        for (int i = 0; i <= fresh.LastIndex(); ++i) {
            captions << fresh.ItemAt(i)->Text();
            EXPECT_EQ(fresh.ItemAt(i)->mParent, &fresh);
        }
        EXPECT_EQ(captions, c.captions) << c.text.toStdString();
        EXPECT_EQ(openings, 1);
    }
}

TEST_F(TabBarCollectionTest, SelectedIndexGivenBeforeOpeningTakesEffectAfterOpening) {
    bar->setInitialValue(QStringLiteral("A\nB\nC"));
    // There are no tabs yet, so the index is only kept; the event follows once opening has made
    // them.
    bar->setSelectedIndex(1);
    EXPECT_TRUE(log.isEmpty());
    open();
    EXPECT_EQ(bar->SelectedIndex(), 1);
    EXPECT_EQ(bar->SelectedItem()->Text(), QStringLiteral("B"));
    EXPECT_EQ(log, QStringList({"Opening", "SelectionChanged"}));
}

TEST_F(TabBarCollectionTest, SelectionSettersRaiseSelectionChangedOnlyForAChange) {
    bar->setInitialValue(QStringLiteral("A\nB\nC"));
    open();
    // Answers every question with a refusal and logs it, so a setter that asked would both fail to
    // select and leave "Cancel" in the log.
    QObject::connect(bar, &TarveshTabBar::CancelSelectionChange, [this](TarveshTabBarItemPtr) {
        log << "Cancel";
        return true;
    });
    log.clear();
    bar->setSelectedIndex(5); // out of range with nothing selected: no change
    EXPECT_TRUE(log.isEmpty());
    bar->setSelectedIndex(2);
    EXPECT_EQ(bar->SelectedItem(), bar->ItemAt(2)); // the veto is not asked by the setters
    const int before = bar->refreshes;
    bar->setSelectedItem(bar->ItemAt(2));
    EXPECT_EQ(bar->refreshes, before + 1); // the same item: a repaint request, no event
    bar->setSelectedIndex(-1);
    EXPECT_EQ(bar->SelectedItem(), nullptr);
    // One event for selecting index 2 and one for clearing; setting the same item again added
    // none.
    EXPECT_EQ(log, QStringList({"SelectionChanged", "SelectionChanged"}));

    // An item that is not in the bar is stored and has no index.
    const auto outside = item("X");
    bar->setSelectedItem(outside);
    EXPECT_EQ(bar->SelectedItem(), outside);
    EXPECT_EQ(bar->SelectedIndex(), -1);
}

TEST_F(TabBarCollectionTest, RemovingTheSelectedTab) {
    const struct {
        const char* how;
        bool raises;
    } cases[] = {{"Remove", true}, {"RemoveAt", false}, {"RemoveAll", false}};
    for (const auto& c : cases) {
        // Empties the bar between cases, so index 1 is B each time.
        bar->RemoveAll();
        addTabs({{"A", 100}, {"B", 100}, {"C", 100}});
        bar->setSelectedIndex(1);
        log.clear();
        const QString how = QString::fromLatin1(c.how);
        if (how == "Remove")
            bar->Remove(bar->ItemAt(1));
        else if (how == "RemoveAt")
            bar->RemoveAt(1);
        else
            bar->RemoveAll();
        EXPECT_EQ(bar->SelectedItem(), nullptr) << c.how;
        EXPECT_EQ(bar->SelectedIndex(), -1) << c.how;
        EXPECT_EQ(log.contains("SelectionChanged"), c.raises) << c.how;
    }
    // RemoveAt keeps the recorded index; Remove goes through the setter.
    addTabs({{"A", 100}, {"B", 100}});
    // The loop's last case was RemoveAll, so the bar held nothing before these two tabs and index
    // 1 is B.
    bar->setSelectedIndex(1);
    bar->RemoveAt(1);
    EXPECT_EQ(bar->StoredSelectedIndex(), 1);
}

TEST_F(TabBarCollectionTest, AddingAndRemovingAtTheEdges) {
    addTabs({{"A", 100}, {"B", 100}});
    // Positions outside the range are clamped: -3 puts F in front, and 5 puts E behind the three
    // tabs then present. A null item is ignored.
    bar->AddAt(-3, tab("F", 100));
    bar->AddAt(5, tab("E", 100));
    bar->AddAt(1, nullptr);
    EXPECT_EQ(order(), QStringLiteral("F,A,B,E"));

    const int before = bar->refreshes;
    bar->Add(nullptr); // nothing added, a repaint requested
    EXPECT_EQ(bar->LastIndex(), 3);
    EXPECT_EQ(bar->refreshes, before + 1);
    // Four tabs have the indices 0 to 3, so 4 is just past the end. Calls that find nothing to
    // remove request no repaint; the one counted below came from Add.
    bar->Remove(item("X"));
    bar->Remove(nullptr);
    bar->RemoveAt(-1);
    bar->RemoveAt(4);
    EXPECT_EQ(bar->refreshes, before + 1);
    EXPECT_EQ(order(), QStringLiteral("F,A,B,E"));
    EXPECT_EQ(bar->IndexOf(item("X")), -1);
    EXPECT_EQ(bar->ItemAt(-1), nullptr);
    EXPECT_EQ(bar->ItemAt(4), nullptr);

    // The same item twice shows twice; Remove takes the first.
    const auto twice = named("A");
    bar->Add(twice);
    EXPECT_EQ(order(), QStringLiteral("F,A,B,E,A"));
    bar->Remove(twice);
    EXPECT_EQ(order(), QStringLiteral("F,B,E,A"));
    // After the first A has gone from index 1, the second has moved from 4 to 3.
    EXPECT_EQ(bar->IndexOf(twice), 3);
}

TEST_F(TabBarCollectionTest, InsertingBeforeTheSelectedTabMovesItsIndex) {
    addTabs({{"A", 100}, {"B", 100}});
    bar->setSelectedIndex(1);
    bar->AddAt(0, tab("Z", 100));
    // SelectedIndex is found from the selected item, B, which has moved from 1 to 2. The recorded
    // index is not adjusted.
    EXPECT_EQ(bar->SelectedIndex(), 2);
    EXPECT_EQ(bar->StoredSelectedIndex(), 1);
}

TEST_F(TabBarCollectionTest, IterationWalksTheTabsWithOnePositionPerBar) {
    addTabs({{"A", 100}, {"B", 100}, {"C", 100}});
    // There is no current tab until MoveNext has been called.
    EXPECT_THROW(bar->Value(), OutOfBoundsException);
    // Gives the captions seen, stopping after that many tabs; -1 never equals a size, so the loop
    // then runs to the end.
    const auto loop = [this](int stopAfter) {
        QStringList seen;
        TarveshTabBar* it = bar->Iterator();
        while (it->MoveNext()) {
            seen << it->Value()->Text();
            if (seen.size() == stopAfter)
                break;
        }
        return seen.join(',');
    };
    EXPECT_EQ(loop(-1), QStringLiteral("A,B,C"));
    // Running to the end puts the position back before the first tab, so Value throws again and
    // the next loop starts at A.
    EXPECT_THROW(bar->Value(), OutOfBoundsException);
    EXPECT_EQ(loop(-1), QStringLiteral("A,B,C"));
    EXPECT_EQ(loop(1), QStringLiteral("A"));
    EXPECT_EQ(loop(-1), QStringLiteral("B,C")); // a loop left early is continued
}

TEST_F(TabBarCollectionTest, ItemsAskTheirBarToRepaintOnlyThroughSetters) {
    const auto a = std::make_shared<TarveshTabBarItem>();
    EXPECT_FALSE(a->HasCloseButton());
    EXPECT_EQ(a->WidthType(), TarveshTabBarItem::Automatic);
    EXPECT_EQ(a->Width(), 0);
    EXPECT_EQ(a->Style(), nullptr);
    EXPECT_FALSE(a->Tag.isValid());
    EXPECT_TRUE(a->Tooltip.isEmpty());
    EXPECT_FALSE(a->bounds || a->closeBounds);
    EXPECT_TRUE(a->image.isNull());
    QImage icon(4, 4, QImage::Format_ARGB32);
    EXPECT_TRUE(TarveshTabBarItem(icon).Text().isEmpty());
    EXPECT_FALSE(TarveshTabBarItem(icon).Icon().isNull());

    a->setText(QStringLiteral("free")); // in no bar: stored only
    EXPECT_EQ(a->Text(), QStringLiteral("free"));
    bar->Add(a);
    int before = bar->refreshes;
    // The setter does not compare with the old text, so the same caption twice makes two requests.
    a->setText(QStringLiteral("held"));
    a->setText(QStringLiteral("held"));
    EXPECT_EQ(bar->refreshes, before + 2);
    // Plain fields: the bar is not told when they change.
    a->Tooltip = QStringLiteral("tip");
    a->Tag = 5;
    EXPECT_EQ(bar->refreshes, before + 2);
    bar->Remove(a);
    // Remove clears the link to the bar, which is why the setter below no longer reaches it.
    EXPECT_EQ(a->mParent, nullptr);
    before = bar->refreshes;
    a->setHasCloseButton(true);
    EXPECT_EQ(bar->refreshes, before);

    // The link does not keep the bar alive.
    auto* other = new TestTabBar;
    other->Add(a);
    delete other;
    EXPECT_EQ(a->mParent, nullptr);
    // The link went null when the bar was deleted, so this only stores the text.
    a->setText(QStringLiteral("orphan"));
}
