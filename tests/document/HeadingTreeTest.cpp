#include "document/HeadingTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A tree made from the page's JSON text gives that text back as it came and the nodes it holds;
// one made from nodes gives them written out. Copies share what was read.
TEST(HeadingTree, TextAndNodesAgreeWhicheverItWasMadeFrom) {
    const QString text = QStringLiteral(
        "[{\"level\":1,\"id\":\"a\",\"text\":\"A \\\"q\\\" \\u00fc\",\"children\":"
        "[{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":[]}]}]");
    const HeadingTree fromText = HeadingTree::FromText(text);
    const HeadingTree copy = fromText;
    EXPECT_EQ(fromText.Text(), text);
    ASSERT_EQ(copy.Nodes().size(), 1u);
    EXPECT_EQ(Json::String(copy.Nodes()[0], "text"), QStringLiteral("A \"q\" \u00fc"));
    EXPECT_EQ(Json::String(fromText.Nodes()[0]["children"][0], "id"), QStringLiteral("b"));

    const HeadingTree fromNodes(*Json::Parse(text));
    EXPECT_EQ(Json::Parse(fromNodes.Text()), Json::Parse(text));
    EXPECT_EQ(HeadingTree().Text(), QStringLiteral("[]"));
}

// What is not a JSON array of headings reads as no headings, never as a failure.
TEST(HeadingTree, TextThatIsNoArrayGivesNoNodes) {
    for (const char* text : {"[1, 2", "{\"level\":1}", "", "[]x"}) {
        const HeadingTree tree = HeadingTree::FromText(QString::fromUtf8(text));
        EXPECT_TRUE(tree.Nodes().is_array()) << text;
        EXPECT_TRUE(tree.Nodes().empty()) << text;
    }
}

// The tree of a list of headings as the page writes it whole: each heading under the nearest one
// before it of a smaller level.
QString wholeText(const std::vector<HeadingTree::Heading>& list) {
    Json::Value roots = Json::Value::array();
    std::vector<Json::Value*> stack;
    std::vector<int> levels;
    for (const HeadingTree::Heading& heading : list) {
        while (!levels.empty() && levels.back() >= heading.level) {
            levels.pop_back();
            stack.pop_back();
        }
        Json::Value node = Json::Value::object();
        node["level"] = heading.level;
        node["id"] = Json::Std(heading.id);
        node["text"] = Json::Std(heading.text);
        node["children"] = Json::Value::array();
        Json::Value& into = stack.empty() ? roots : (*stack.back())["children"];
        into.push_back(std::move(node));
        stack.push_back(&into.back());
        levels.push_back(heading.level);
    }
    return Json::Dump(roots);
}

// After any chain of changed stretches the tree is the one the page would send whole: its text
// (what the explorer keeps and compares), its nodes and its list. Levels go up and down by more
// than one, texts carry what JSON escapes, and stretches fall at both ends, empty and whole.
TEST(HeadingTree, AChainOfChangedStretchesGivesTheTreeAWholeReportGives) {
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % below);
    };
    const QStringList texts{QStringLiteral("Intro"), QStringLiteral("A \"q\" \\ \u00fc\n\t\u0001"),
                            QStringLiteral("\U0001F600 & <b>"), QString()};
    const auto heading = [&] {
        const int n = next(1000);
        return HeadingTree::Heading{1 + next(6), QStringLiteral("h-%1").arg(n),
                                    texts[next(static_cast<std::uint32_t>(texts.size()))] + QString::number(n)};
    };
    std::vector<HeadingTree::Heading> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(heading());
    HeadingTree tree = HeadingTree::FromText(wholeText(expected));
    for (int step = 0; step < 300; ++step) {
        const auto count = static_cast<int>(expected.size());
        const int at = step % 7 == 0 ? 0 : step % 7 == 1 ? count : next(count + 1);
        const int removed = step % 11 == 0 ? count - at : next(std::min(count - at, 4) + 1);
        std::vector<HeadingTree::Heading> added;
        for (int i = next(step % 13 == 0 ? 30 : 4); i > 0; --i)
            added.push_back(heading());
        expected.erase(expected.begin() + at, expected.begin() + at + removed);
        expected.insert(expected.begin() + at, added.begin(), added.end());
        const QString before = tree.Text();
        std::optional<HeadingTree> changed = tree.Spliced(at, removed, added);
        ASSERT_TRUE(changed) << step;
        // The tree changed from is left as it was (the explorer may hold it).
        ASSERT_EQ(tree.Text(), before) << step;
        tree = *changed;
        ASSERT_EQ(tree.Text(), wholeText(expected)) << step;
        ASSERT_EQ(tree.Nodes(), *Json::Parse(wholeText(expected))) << step;
    }
    // Read back from its own text, as a whole report is, and changed from there.
    const HeadingTree read = HeadingTree::FromText(tree.Text());
    const std::vector<HeadingTree::Heading> last{{2, QStringLiteral("last"), QStringLiteral("Last")}};
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(read.Spliced(static_cast<qsizetype>(expected.size()) - 1, 0, last)->Text(), wholeText(expected));
}

// A tree written otherwise than the page writes it (keys in another order, spaces, nodes nested
// against the level rule, members of no heading) is read through its nodes: a change of it gives
// the headings in document order, nested by the level rule.
TEST(HeadingTree, ATreeWrittenOtherwiseIsChangedThroughItsNodes) {
    const std::vector<HeadingTree::Heading> expected{{1, QStringLiteral("a"), QStringLiteral("A")},
                                                     {2, QStringLiteral("b"), QStringLiteral("B")},
                                                     {1, QStringLiteral("c"), QStringLiteral("C")}};
    for (const char* text :
         {"[{\"id\":\"a\",\"level\":1,\"text\":\"A\",\"children\":[{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":[]}]},"
          "{\"level\":1,\"id\":\"c\",\"text\":\"C\",\"children\":[]}]",
          "[ {\"level\": 1, \"id\": \"a\", \"text\": \"A\", \"children\": [{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":[]}]},"
          " {\"level\":1,\"id\":\"c\",\"text\":\"C\",\"children\":[]} ]",
          "[{\"level\":1,\"id\":\"a\",\"text\":\"A\",\"children\":[]},{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":[]},"
          "{\"level\":1,\"id\":\"c\",\"text\":\"C\",\"children\":[]}]",
          "[{\"level\":1,\"id\":\"a\",\"text\":\"A\",\"children\":[{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":["
          "{\"level\":1,\"id\":\"c\",\"text\":\"C\",\"children\":[]}]}]}]",
          "[{\"level\":1,\"id\":\"a\",\"text\":\"A\",\"children\":[{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":[]}]},"
          "7,{\"level\":1,\"id\":\"c\",\"text\":\"C\",\"children\":[]}]"}) {
        const std::optional<HeadingTree> changed = HeadingTree::FromText(QString::fromUtf8(text)).Spliced(3, 0, {});
        ASSERT_TRUE(changed) << text;
        EXPECT_EQ(changed->Text(), wholeText(expected)) << text;
    }
}

// A stretch outside the list, or a changed stretch that is no list of headings, changes nothing.
TEST(HeadingTree, AStretchOutsideTheListOrNoHeadingsIsRefused) {
    const HeadingTree tree = HeadingTree::FromText(QStringLiteral(
        "[{\"level\":1,\"id\":\"a\",\"text\":\"A\",\"children\":[{\"level\":2,\"id\":\"b\",\"text\":\"B\",\"children\":[]}]}]"));
    for (const auto& [at, removed] : std::vector<std::pair<qsizetype, qsizetype>>{{-1, 0}, {3, 0}, {0, 3}, {2, 1}, {1, -1}})
        EXPECT_FALSE(tree.Spliced(at, removed, {})) << at << " " << removed;
    // Every cut-short text is read as no headings, whatever its last character.
    for (qsizetype length = 0; length < tree.Text().size(); ++length) {
        const std::optional<HeadingTree> cutShort = HeadingTree::FromText(tree.Text().left(length)).Spliced(0, 0, {});
        ASSERT_TRUE(cutShort) << length;
        EXPECT_EQ(cutShort->Text(), QStringLiteral("[]")) << length;
    }
    // The whole list, as it was: the text cut apart and written again.
    ASSERT_TRUE(tree.Spliced(2, 0, {}));
    EXPECT_EQ(tree.Spliced(2, 0, {})->Text(), tree.Text());
    for (const char* text : {"[{\"id\":\"a\"}]", "[1]", "{}", "[{\"level\":\"1\"}]", "[{\"level\":1"})
        EXPECT_FALSE(HeadingTree::ListFromText(QString::fromUtf8(text))) << text;
    const auto list = HeadingTree::ListFromText(QStringLiteral("[{\"level\":3,\"id\":\"x\",\"text\":\"X\"}]"));
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<HeadingTree::Heading>{{3, QStringLiteral("x"), QStringLiteral("X")}}));
}

} // namespace
