/*
 * Checks the exporter's two ways of making text fit for HTML. HTMLEntityEncode is compared with a
 * list of inputs and expected outputs, and the table of text and entity pairs it shares through
 * EntityPairs is checked for size, row positions and duplicate keys. HTMLEscapeUtf8 is compared
 * with HTMLEscape followed by a UTF-8 conversion, with and without surrounding markup. The tests
 * call static functions and need no exporter object.
 */
#include "suite/web/TarveshHTMLExporter.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
// Reads up to the first zero unit, so a text holding U+0000 cannot be built through here.
QString u(const char16_t* text) {
    return QString::fromUtf16(text);
}
} // namespace

TEST(HTMLEntityEncodeTest, TableOfCases) {
    // In a run of spaces every second one becomes &nbsp;, starting with the second: four spaces
    // give space, &nbsp;, space, &nbsp;. The first row cannot tell a null result from an empty
    // one, since QString compares them equal.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("plain text ~"), QStringLiteral("plain text ~")},
        {QStringLiteral("&"), QStringLiteral("&amp;")},
        {QStringLiteral("<a href=\"x\">'y'</a>"),
         QStringLiteral("&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;")},
        // Text that already holds an entity is encoded again, not passed through.
        {QStringLiteral("&copy;"), QStringLiteral("&amp;copy;")},
        {u(u"\u00A9 \u20AC \u2220"), QStringLiteral("&copy; &euro; &ang;")},
        {u(u"\u00FC"), QStringLiteral("&uuml;")},
        {u(u"u\u0308"), QStringLiteral("&uuml;")},
        {u(u"U\u0308"), QStringLiteral("U&#776;")},
        {u(u"\u00A0"), QStringLiteral("&#160;")},
        {u(u"\u00B7"), QStringLiteral("&#183;")},
        {QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("a  b"), QStringLiteral("a &nbsp;b")},
        {QStringLiteral("a   b"), QStringLiteral("a &nbsp; b")},
        {QStringLiteral("a    b"), QStringLiteral("a &nbsp; &nbsp;b")},
        {QStringLiteral("\t\n"), QStringLiteral("\t\n")},
        {u(u"\u007F"), QStringLiteral("&#127;")},
        // Letter case matters: each letter takes its own row.
        {u(u"\u00E3\u00C3"), QStringLiteral("&atilde;&Atilde;")},
        {u(u"\u00CA\u00EA"), QStringLiteral("&Ecirc;&ecirc;")},
        // An emoji is one code point: one reference, not two surrogate halves.
        {u(u"\U0001F600"), QStringLiteral("&#128512;")},
        {u(u"x\U0001F4A9y"), QStringLiteral("x&#128169;y")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarveshHTMLExporter::HTMLEntityEncode(c.in), c.out) << c.in.toStdString();
}

TEST(HTMLEntityEncodeTest, TableHasItsFixedRows) {
    // Two calls come before the count, so a table that gained rows on each call would fail it.
    TarveshHTMLExporter::HTMLEntityEncode(QStringLiteral("x"));
    TarveshHTMLExporter::HTMLEntityEncode(QStringLiteral("y"));
    const auto& pairs = TarveshHTMLExporter::EntityPairs();
    // Stops the test here on a wrong size, because the rows below are read by index up to 237.
    ASSERT_EQ(pairs.size(), 238);
    EXPECT_EQ(pairs[0].second, QStringLiteral("&amp;"));
    EXPECT_EQ(pairs[5], qMakePair(u(u"\u00A9"), QStringLiteral("&copy;")));
    EXPECT_EQ(pairs[7], qMakePair(u(u"\u20AC"), QStringLiteral("&euro;")));
    EXPECT_EQ(pairs[131], qMakePair(u(u"\u00FC"), QStringLiteral("&uuml;")));
    EXPECT_EQ(pairs[235], qMakePair(u(u"\u2220"), QStringLiteral("&ang;")));
    // Shares its entity with row 131, so only the left sides can be required to differ.
    EXPECT_EQ(pairs[236], qMakePair(u(u"u\u0308"), QStringLiteral("&uuml;")));
    EXPECT_EQ(pairs[237], qMakePair(QStringLiteral(" "), QStringLiteral("&nbsp;")));
    QSet<QString> lefts;
    for (const auto& pair : pairs)
        lefts.insert(pair.first);
    EXPECT_EQ(lefts.size(), 238) << "no two rows find the same text";
}

// The page of a whole document is escaped straight into UTF-8: byte for byte what escaping and
// then converting gives, the odd characters included, for short texts and one of megabytes.
TEST(HTMLEscapeTest, TheUtf8EscapeIsTheEscapeConverted) {
    const QString loneHigh(QChar(0xD83D));
    const QString loneLow(QChar(0xDE00));
    // In the text of two high halves and a low one, the first stays unpaired while D83D and DE00
    // join into U+1F600.
    const QString texts[] = {
        QString(),
        QStringLiteral("plain text, no markup\n"),
        QStringLiteral("<a href=\"x\">'y' & z</a>"),
        u(u"caf\u00E9 \u20AC \u0800 \uFFFF \U0001F600 \u007F"),
        QStringLiteral("a") + loneHigh + QStringLiteral("b"),
        loneLow + QStringLiteral("x") + loneHigh,
        loneHigh + loneHigh + loneLow,
        QStringLiteral("line\r\nend\r") + QChar(0) + QStringLiteral("null"),
    };
    const QByteArray before = "<html><body>";
    const QByteArray after = "</body></html>";
    for (const QString& text : texts) {
        EXPECT_EQ(TarveshHTMLExporter::HTMLEscapeUtf8(text), TarveshHTMLExporter::HTMLEscape(text).toUtf8())
            << text.toStdString();
        // The surrounding markup must come out as given, its angle brackets not escaped.
        EXPECT_EQ(TarveshHTMLExporter::HTMLEscapeUtf8(text, before, after),
                  before + TarveshHTMLExporter::HTMLEscape(text).toUtf8() + after)
            << text.toStdString();
    }
    // Fixed bytes catch a mistake both functions share, which the comparisons above would miss.
    // The apostrophe is &#39; here, not the &apos; of HTMLEntityEncode.
    EXPECT_EQ(TarveshHTMLExporter::HTMLEscapeUtf8(u(u"<\u00E9\U0001F600>'\"&")),
              QByteArray("&lt;\xC3\xA9\xF0\x9F\x98\x80&gt;&#39;&quot;&amp;"));

    QString large;
    // The size counts UTF-16 units, not bytes; the empty first text adds nothing, but the index
    // still moves on.
    for (int i = 0; large.size() < 6 * 1024 * 1024; ++i)
        large += texts[i % std::size(texts)];
    EXPECT_EQ(TarveshHTMLExporter::HTMLEscapeUtf8(large, before, after),
              before + TarveshHTMLExporter::HTMLEscape(large).toUtf8() + after);
}
