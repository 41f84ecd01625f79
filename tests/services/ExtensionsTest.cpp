#include "services/Extensions.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

TEST(ExtensionsTest, VerticalScrollBarVisibility) {
    auto list = [](int rows) {
        ListBoxMetrics m;
        m.Height = 300;
        m.DefaultRowHeight = 30;
        m.RowCount = rows;
        return m;
    };
    struct Case {
        const char* what;
        ListBoxMetrics metrics;
        bool visible;
    };
    std::vector<Case> cases;
    cases.push_back({"rows exactly fill the list", list(10), false});
    cases.push_back({"one row more", list(11), true});
    {
        auto m = list(10);
        m.HasBorder = true;
        cases.push_back({"border takes 2", m, true});
    }
    {
        auto m = list(10);
        m.HasHorizontalScrollbar = true;
        m.ScrollPositionX = 1;
        cases.push_back({"scrolled sideways takes 16", m, true});
        m.ScrollPositionX = 0;
        cases.push_back({"horizontal bar at 0 takes nothing", m, false});
    }
    {
        auto m = list(100);
        m.HasVerticalScrollbar = false;
        cases.push_back({"no vertical bar", m, false});
    }
    {
        auto m = list(0);
        m.AllowAutoHideScrollbars = false;
        cases.push_back({"bar always shown", m, true});
    }
    {
        auto m = list(9);
        m.HasHeader = true;
        m.HeaderHeight = 0;
        m.Height = 304; // 304 - 34 = 270 = 9 rows
        cases.push_back({"header of height 0 counts row height + 4", m, false});
        m.Height = 303;
        cases.push_back({"header of height 0, one point short", m, true});
        m.HeaderHeight = 25;
        m.Height = 295;
        cases.push_back({"header of its own height", m, false});
    }
    {
        ListBoxMetrics m;
        m.Height = 200;
        m.DefaultRowHeight = -1;
        m.RowCount = 10;
        cases.push_back({"default row height -1 counts 20", m, false});
        m.RowCount = 11;
        cases.push_back({"default row height -1, one row more", m, true});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Extensions::IsVerticalScrollBarVisible(c.metrics), c.visible) << c.what;
}

TEST(ExtensionsTest, ShowOnDiskPassesThePathAsOneArgument) {
    const QString path = QStringLiteral("/tmp/a b/it's; $(rm -rf x) \"q\",r.md");
    const QStringList command = Extensions::ShowOnDiskCommand(path);
    ASSERT_FALSE(command.isEmpty());
    EXPECT_EQ(command.first(), QStringLiteral("dbus-send"));
    const QString last = command.at(command.size() - 2);
    EXPECT_TRUE(last.startsWith(QStringLiteral("array:string:file:///tmp/a%20b/")));
    // dbus-send splits arrays at commas: the comma travels encoded, so the path stays one item.
    EXPECT_FALSE(last.mid(QStringLiteral("array:string:").size()).contains(u','));
    EXPECT_THROW(Extensions::ShowOnDisk(nullptr), NilObjectException);
}
