#include "document/HeadingTree.h"

#include <gtest/gtest.h>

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

} // namespace
