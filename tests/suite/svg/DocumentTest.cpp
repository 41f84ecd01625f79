/*
 * Checks what happens around the drawing itself: parsing text into a tree, filling the tables of
 * ids and style rules, choosing the picture size and reporting errors. BuildNodeDictionary fills
 * mNodes, which findNode reads, while process_defs, process_style and loadCSS fill mClasses. Both
 * tables are shared by the whole module and outlive a call, so what one drawing leaves behind can
 * be seen afterwards. DrawSVG resets them itself, except when the text is empty.
 */
#include "suite/svg/TarveshSVGPelmore.h"
#include "suite/svg/XMLException.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace TarveshSVGPelmore;

namespace {

// Clears the module's shared tables before each test. Without this, ids and rules from an earlier
// test would still be found, and the checks for absent entries would depend on the order of the
// tests.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { resetState(); }
};

QSize pictureSize(const QString& svg) {
    const QImage picture = ToPicture(svg);
    // A null QImage reports the size 0 x 0; the negative size makes "no picture" unmistakable in
    // the table of cases.
    return picture.isNull() ? QSize(-1, -1) : picture.size();
}

} // namespace

TEST_F(DocumentTest, ParsedTreeKeepsAttributeOrderAndNodeKinds) {
    const XMLDocument doc(QStringLiteral(
        "<?xml version=\"1.0\"?><!-- top --><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\" "
        "xlink:href=\"#a\" b=\"&amp;2\"><style>.a{}</style>text<![CDATA[x<y]]><g/></svg>"));
    // The XML declaration is not a node, so only the comment and the svg element count.
    ASSERT_EQ(doc.ChildCount(), 2);
    EXPECT_EQ(doc.Child(0).kind(), XMLNode::Kind::Comment);
    EXPECT_EQ(doc.Child(0).Name(), "#comment");
    EXPECT_EQ(doc.Child(0).Value(), " top ");
    const XMLNode& svg = doc.Child(1);
    QStringList names;
    for (const XMLNode::Attribute& attribute : svg.Attributes())
        names << attribute.name;
    EXPECT_EQ(names, (QStringList{"xmlns", "viewBox", "xlink:href", "b"}));
    EXPECT_EQ(svg.GetAttribute("b"), "&2");
    EXPECT_EQ(svg.GetAttribute("missing"), "");
    EXPECT_EQ(svg.GetAttribute("VIEWBOX"), "");
    // The text and the CDATA section next to it stay separate nodes and are not merged: style,
    // text, CDATA, g.
    ASSERT_EQ(svg.ChildCount(), 4);
    EXPECT_EQ(svg.Child(1).kind(), XMLNode::Kind::Text);
    EXPECT_EQ(svg.Child(2).kind(), XMLNode::Kind::CData);
    EXPECT_EQ(svg.Child(2).Value(), "x<y");
    EXPECT_EQ(svg.Child(3).Name(), "g");
}

TEST_F(DocumentTest, MalformedTextRaisesXmlException) {
    // In order: an element left open, a wrong closing tag, no markup at all, a repeated attribute
    // and empty text. The constructor does the parsing, so it is what throws.
    for (const char* text : {"<svg>", "<svg></g>", "not xml", "<a x='1' x='2'/>", ""})
        EXPECT_THROW(XMLDocument(QString::fromUtf8(text)), XMLException) << text;
}

TEST_F(DocumentTest, NodeTableTakesTheFirstElementOfEachId) {
    const auto doc = std::make_shared<XMLDocument>(QStringLiteral(
        "<svg id='root'><defs><linearGradient id='grad'/></defs>"
        "<g id='a'><path id='inner'/></g><rect id='a'/><circle id=''/><!-- c --><use xlink:href='#later'/>"
        "<path id='later'/><path id='A'/></svg>"));
    BuildNodeDictionary(doc->Child(0));
    // The six are root, grad, a, inner, later and A. The second "a", the empty id, the comment and
    // the use without an id add nothing, while elements inside defs and groups are included.
    EXPECT_EQ(QStringList(mNodes.keys()).size(), 6);
    ASSERT_TRUE(findNode("#a"));
    EXPECT_EQ(findNode("#a")->Name(), "g");
    EXPECT_EQ(findNode("#grad")->Name(), "linearGradient");
    EXPECT_EQ(findNode("#inner")->Name(), "path");
    EXPECT_EQ(findNode("#root")->Name(), "svg");
    ASSERT_TRUE(findNode("#later"));
    // Ids are XML ids: letter case counts, and a reference is used exactly as written.
    EXPECT_EQ(findNode("#A")->Name(), "path");
    EXPECT_NE(findNode("#A"), findNode("#a"));
    EXPECT_FALSE(findNode("a"));
    EXPECT_FALSE(findNode(" #a"));
    EXPECT_FALSE(findNode("#"));
}

TEST_F(DocumentTest, NodeTableOutlivesItsDocument) {
    {
        // The only local pointer to the document ends with this block. Table entries must
        // therefore keep the tree alive themselves, children included; plain pointers into it
        // would dangle.
        const auto doc = std::make_shared<XMLDocument>(QStringLiteral("<svg><g id='keep'><path/></g></svg>"));
        BuildNodeDictionary(doc->Child(0));
    }
    ASSERT_TRUE(findNode("#keep"));
    EXPECT_EQ(findNode("#keep")->Child(0).Name(), "path");
}

TEST_F(DocumentTest, StyleElementsFeedTheRuleTable) {
    const auto doc = std::make_shared<XMLDocument>(QStringLiteral(
        "<svg><defs><style type='TEXT/CSS'>.a{fill:red}</style><g><style>.deep{fill:red}</style></g>"
        "<style type='text/plain'>.plain{fill:red}</style></defs>"
        "<style>\n<![CDATA[ .cdata { fill: blue } ]]>\n</style><style/></svg>"));
    const XMLNode& svg = doc->Child(0);
    // Only style elements directly under defs are read, so the one inside the group is passed
    // over. The type is compared without regard to case, and any other type, such as text/plain,
    // is skipped.
    process_defs(svg.Child(0));
    EXPECT_TRUE(mClasses.contains(".a"));
    EXPECT_FALSE(mClasses.contains(".deep"));
    EXPECT_FALSE(mClasses.contains(".plain"));
    // A sheet split into blank text and a CDATA section is read whole; an empty one is no error.
    process_style(svg.Child(1));
    EXPECT_EQ(Json::Dump(mClasses[".cdata"]), R"({"fill":"blue"})");
    EXPECT_NO_THROW(process_style(svg.Child(2)));
}

TEST_F(DocumentTest, PictureSizeComesFromTheViewBox) {
    struct Case {
        const char* svg;
        QSize size;
    };
    const QSize none(-1, -1);
    // The size is the third and fourth viewBox numbers with fractions cut off, so 24.5 by 10.9
    // gives 24 x 10. The origin, a fifth number and the width and height attributes play no part.
    // Fewer than four numbers, a percentage, a zero or negative side, or a root other than svg
    // gives no picture.
    const Case cases[] = {
        {R"(<svg viewBox="0 0 448 512"/>)", QSize(448, 512)},
        {R"(<svg viewBox="10 20 24 24" width="100" height="100"/>)", QSize(24, 24)},
        {R"(<SVG viewBox="0 0 16 8"/>)", QSize(16, 8)},
        {R"(<?xml version="1.0"?><!-- c --><svg viewBox="0 0 3 4"/>)", QSize(3, 4)},
        {R"(<svg viewBox="0 0 24 24 99"/>)", QSize(24, 24)},
        // Commas and runs of blanks separate the numbers, as the SVG grammar allows.
        {R"(<svg viewBox="0,0,24,24"/>)", QSize(24, 24)},
        {R"(<svg viewBox="0  0 24	24"/>)", QSize(24, 24)},
        {R"(<svg viewBox="0 0 24.5 10.9"/>)", QSize(24, 10)},
        {R"(<svg viewBox="0 0 24" width="10" height="10"/>)", none},
        {R"(<svg width="10" height="10"/>)", none},
        {R"(<svg viewBox="0 0 50% 10"/>)", none},
        {R"(<svg viewBox="0 0 0 10"/>)", none},
        {R"(<svg viewBox="0 0 -5 10"/>)", none},
        {R"(<g viewBox="0 0 10 10"/>)", none},
        {"<svg viewBox='0 0 10 10'>", none},
        {"", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureSize(QString::fromUtf8(c.svg)), c.size) << c.svg;
}

TEST_F(DocumentTest, PictureStartsTransparent) {
    const QImage picture = ToPicture(R"(<svg viewBox="0 0 4 4"><path d="M0 0H4V4H0Z"/></svg>)");
    ASSERT_EQ(picture.size(), QSize(4, 4));
    EXPECT_TRUE(picture.hasAlphaChannel());
}

TEST_F(DocumentTest, DrawSvgReportsMalformedXmlAsModuleError) {
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    // Red serves as a marker: had any of the calls below painted the middle, the last check would
    // see another colour.
    target.fill(Qt::red);
    QPainter g(&target);
    try {
        // The parser's XMLException does not pass through; callers of DrawSVG get an SVGException
        // with number 1 instead.
        DrawSVG(g, "<svg><g></svg>", 0, 0, 10, 10, 0, 0, 10, 10);
        FAIL() << "no exception";
    } catch (const SVGException& e) {
        EXPECT_EQ(e.ErrorNumber(), 1);
        EXPECT_EQ(e.Message(), "Malformed XML.");
        EXPECT_EQ(e.Type(), "SVGException");
    }
    // The empty text leaves the module state alone; a document without an svg root resets it.
    loadCSS(".kept{fill:red}");
    DrawSVG(g, "", 0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_TRUE(mClasses.contains(".kept"));
    EXPECT_NO_THROW(DrawSVG(g, "<notsvg id='x'/>", 0, 0, 10, 10, 0, 0, 10, 10));
    EXPECT_FALSE(mClasses.contains(".kept"));
    // The root has an id, yet the table stays empty: ids are collected only under an svg root,
    // after the reset.
    EXPECT_TRUE(mNodes.isEmpty());
    // The drawing builds the node table of the root before anything is drawn.
    DrawSVG(g, "<svg><use xlink:href='#p'/><path id='p'/></svg>", 0, 0, 10, 10, 0, 0, 10, 10);
    // The use stands before the path it names, so without a table built beforehand the call would
    // fail with "Node not found". The table also stays filled after the drawing returns.
    EXPECT_TRUE(findNode("#p"));
    g.end();
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::red));
}
