/*
 * Checks how attributes, inline styles, class rules and element rules merge into one flat record,
 * and how style sheet text turns into rules. loadCSS fills the shared table mClasses and
 * buildStyleItem applies the matching rules, so a sheet has to be loaded before the element's
 * record is built. The fixture resets that shared state before each test. Values are then read
 * back through the lookup functions or compared as dumped JSON, which also fixes the order of the
 * keys.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include <gtest/gtest.h>

using namespace TarveshSVGPelmore;

namespace {

// The first element of a parsed fragment; the document is kept alive for the element.
struct Fragment {
    explicit Fragment(const QString& xml) : doc(std::make_shared<XMLDocument>(xml)) {}
    const XMLNode& element() const { return doc->Child(0); }
    std::shared_ptr<XMLDocument> doc;
};

// The default "<absent>" tells a key that was not stored from one stored with an empty value.
QString style(const QString& elementXml, const char* key) {
    const Fragment fragment(elementXml);
    return LookupString(buildStyleItem(fragment.element()), QString::fromUtf8(key),
                        QStringLiteral("<absent>"));
}

class StylesTest : public ::testing::Test {
protected:
    // Rules outlive a test, so without the reset a sheet loaded by one test would style the
    // elements of the next.
    void SetUp() override { resetState(); }
};

} // namespace

TEST_F(StylesTest, AttributeOrderDecidesBetweenAttributeClassAndInlineStyle) {
    loadCSS(".icon{fill:blue}");
    struct Case {
        const char* xml;
        const char* fill;
    };
    // Attributes are applied as written and a later one overwrites; a class puts in its rule's
    // values at its own place. In the first row fill goes red, blue, green; in the second green,
    // blue, red. Class names are trimmed and matched without regard to case.
    const Case cases[] = {
        {R"(<path fill="red" class="icon" style="fill:green"/>)", "green"},
        {R"(<path style="fill:green" class="icon" fill="red"/>)", "red"},
        {R"(<path fill="red" class="icon"/>)", "blue"},
        {R"(<path class="icon" fill="red"/>)", "red"},
        {R"(<path class=" Icon "/>)", "blue"},
        {R"(<path CLASS="icon"/>)", "blue"},
        {R"(<path STYLE="fill:green"/>)", "green"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(style(QString::fromUtf8(c.xml), "fill"), QString::fromUtf8(c.fill)) << c.xml;
}

TEST_F(StylesTest, ElementRuleIsWeakest) {
    loadCSS("PATH { fill: red; stroke: black } .a { fill: blue }");
    EXPECT_EQ(style(R"(<path/>)", "fill"), "red");
    // The element rule goes in first, so the class replaces its fill but leaves the stroke, which
    // the next check finds.
    EXPECT_EQ(style(R"(<Path class="a"/>)", "fill"), "blue");
    EXPECT_EQ(style(R"(<path class="a"/>)", "stroke"), "black");
    EXPECT_EQ(style(R"(<path fill="green"/>)", "fill"), "green");
    EXPECT_EQ(style(R"(<rect/>)", "fill"), "<absent>");
}

TEST_F(StylesTest, RecordKeysAreLowerCaseAndValuesAsWritten) {
    const Fragment fragment(
        R"x(<rect X="5" Fill="#ABC" xlink:href="#a" xml:space="keep" transform="scale(2)" d=" M0 0 "/>)x");
    const StyleRecord record = buildStyleItem(fragment.element());
    // The two attributes with a prefix are left out. Names are folded to lower case, but "#ABC"
    // and the leading space of d stay, and the keys keep the order of the attributes.
    EXPECT_EQ(Json::Dump(record), R"x({"x":"5","fill":"#ABC","transform":"scale(2)","d":" M0 0 "})x");
}

TEST_F(StylesTest, InlineStyleTable) {
    struct Case {
        const char* styleText;
        const char* key;
        const char* value;
    };
    // Declarations are split at ";" and each at its first ":". Names are trimmed and lower-cased,
    // values only trimmed; a later duplicate wins, and a part without a colon or without a name is
    // dropped.
    const Case cases[] = {
        {"fill: red", "fill", "red"},
        {"fill:none ; stroke : blue;", "stroke", "blue"},
        {" FILL :Red", "fill", "Red"},
        {"fill:red;fill:blue", "fill", "blue"},
        {"fill", "fill", "<absent>"},
        {";;", "fill", "<absent>"},
        {":red", "fill", "<absent>"},
        // A value may hold a ":" of its own.
        {"fill:url(data:x)", "fill", "url(data:x)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(style(QStringLiteral("<path style=\"%1\"/>").arg(QString::fromUtf8(c.styleText)), c.key),
                  QString::fromUtf8(c.value))
            << c.styleText;
}

TEST_F(StylesTest, ClassAttributeNamingSeveralClassesAppliesEachInSheetOrder) {
    loadCSS(".b{fill:blue;stroke:black} .a{fill:red}");
    // The order inside the attribute does not count: .a stands after .b in the sheet, so red wins
    // both ways.
    EXPECT_EQ(style(R"(<path class="b a"/>)", "fill"), "red");
    EXPECT_EQ(style(R"(<path class="a b"/>)", "fill"), "red");
    EXPECT_EQ(style(R"(<path class="a  b"/>)", "stroke"), "black");
    EXPECT_EQ(style(R"(<path class="c"/>)", "fill"), "<absent>");
}

TEST_F(StylesTest, StyleSheetReading) {
    loadCSS("/* head */ .a { fill : red ; stroke-dasharray: 5  5 ; font-family: Times New Roman }\n"
            ".b{fill:blue}.b{stroke:green}\n"
            "path:hover{fill:yellow}\n"
            "#id, rect{fill:gray} * {fill:pink} g .a{fill:white}\n"
            "@media screen { .m { fill: olive } }\n"
            ".open { fill: black");
    // Reads the table directly, so rules that no element would pick up can be checked too.
    const auto rule = [](const char* selector) {
        return mClasses.contains(selector) ? Json::Dump(mClasses[selector]) : QStringLiteral("<absent>");
    };
    // Runs of spaces inside a value shrink to one, so "5  5" becomes "5 5".
    EXPECT_EQ(rule(".a"), R"({"fill":"red","stroke-dasharray":"5 5","font-family":"Times New Roman"})");
    // The same selector again replaces the rule whole.
    EXPECT_EQ(rule(".b"), R"({"stroke":"green"})");
    // Pseudo-classes, groups, ids, the universal and descendant selectors are kept under their own
    // text, which no element looks up.
    EXPECT_EQ(rule("path:hover"), R"({"fill":"yellow"})");
    EXPECT_EQ(rule("path"), "<absent>");
    EXPECT_EQ(rule("#id, rect"), R"({"fill":"gray"})");
    EXPECT_EQ(rule("*"), R"({"fill":"pink"})");
    EXPECT_EQ(rule("g .a"), R"({"fill":"white"})");
    EXPECT_EQ(style(R"(<path/>)", "fill"), "<absent>");
    EXPECT_EQ(style(R"(<rect/>)", "fill"), "<absent>");
    // A rule without its "}" is never stored; a comment is no part of a selector.
    EXPECT_EQ(rule(".open"), "<absent>");
    // Red also shows that the later "g .a" rule, white, is not applied to class a.
    EXPECT_EQ(style(R"(<path class="a"/>)", "fill"), "red");
}

TEST_F(StylesTest, StrayPunctuationBeforeTheFirstRuleIsHarmless) {
    loadCSS("@charset \"utf-8\"; } ; .a{fill:red}");
    // If the stray text stuck to the selector, the rule would be stored under another key and this
    // lookup would fail.
    EXPECT_EQ(style(R"(<path class="a"/>)", "fill"), "red");
    EXPECT_EQ(style(R"(<path class="x"/>)", "fill"), "<absent>");
}

TEST_F(StylesTest, ApplyValuesAndLookups) {
    StyleRecord target = Json::Value::parse(R"({"fill":"red","x":"1"})");
    const StyleRecord source = Json::Value::parse(R"({"x":"2","width":"50%"})");
    // Keys of the source overwrite or are added, the target's other keys stay, and the source is
    // left unchanged.
    ApplyValues(target, source);
    EXPECT_EQ(Json::Dump(target), R"({"fill":"red","x":"2","width":"50%"})");
    EXPECT_EQ(Json::Dump(source), R"({"x":"2","width":"50%"})");

    const StyleRecord record =
        Json::Value::parse(R"({"a":"2px","b":"50%","c":"","d":"abc","e":" 1.5e2","f":"-.5"})");
    struct Case {
        const char* key;
        double value;
    };
    // The leading number counts and a unit is ignored, without scaling: "50%" gives 50. A key that
    // is there but holds no number gives 0; the default 7 is for an absent key.
    for (const Case& c : {Case{"a", 2}, {"b", 50}, {"c", 0}, {"d", 0}, {"e", 150}, {"f", -0.5}, {"z", 7}})
        EXPECT_EQ(LookupDouble(record, c.key, 7), c.value) << c.key;
    EXPECT_EQ(LookupString(record, "c", "default"), "");
    EXPECT_EQ(LookupString(record, "z", "default"), "default");
}

TEST_F(StylesTest, InheritedRecordYieldsToTheElementsOwn) {
    // How the renderer merges: inherited first, then the element's own record.
    const Fragment group(R"x(<g fill="red" width="10" transform="scale(2)"><rect fill="blue"/></g>)x");
    StyleRecord merged = StyleRecord::object();
    ApplyValues(merged, buildStyleItem(group.element()));
    const StyleRecord own = buildStyleItem(group.element().Child(0));
    ApplyValues(merged, own);
    EXPECT_EQ(LookupString(merged, "fill", ""), "blue");
    EXPECT_EQ(LookupDouble(merged, "width", 0), 10);
    // merged still holds the group's scale(2), so the element's transform has to be looked up in
    // its own record, or the rect would be scaled twice.
    EXPECT_EQ(LookupString(own, "transform", "none"), "none");
}
