#include "platform/Json.h"

#include <gtest/gtest.h>

// Quote is the fast path for multi-megabyte texts; it must give exactly what Dump gives.
TEST(JsonQuote, GivesTheTextThatDumpGivesForAString) {
    const QChar lone[] = {QChar(0xD800), QLatin1Char('x'), QChar(0xDC00)};
    const std::vector<QString> cases{
        QString(),
        QStringLiteral("plain text"),
        QStringLiteral("\"quotes\" and \\backslash\\ / slash"),
        QStringLiteral("line\nbreak\r\ttab\b\f"),
        QString::fromUtf16(u"\u0001\u001f\u007f control"),
        QStringLiteral("é ✓ 日本 \U0001F600 \u2028\u2029"),
        QStringLiteral("&amp;&lt;&gt;&quot;&#39;</script>"),
        QString(lone, 3),
        QString(QChar(0xD83D)),
    };
    for (const QString& text : cases)
        EXPECT_EQ(Json::Quote(text), Json::Dump(Json::Value(Json::Std(text)))) << text.toStdString();
}

namespace {
QByteArray nested(int depth, const char* open = "[", const char* close = "]") {
    return QByteArray(open).repeated(depth) + QByteArray(close).repeated(depth);
}
} // namespace

// Outside text nested deeply enough used to exhaust the stack in the library's recursive copy:
// such text is refused like any other unreadable text, and nesting within the limit still parses.
TEST(JsonParse, RefusesTextNestedBeyondTheLimit) {
    const struct {
        QByteArray text;
        bool parses;
    } cases[] = {
        {nested(Json::MaxDepth), true},
        {"{\"a\":" + nested(Json::MaxDepth - 1) + "}", true},
        {nested(Json::MaxDepth + 1), false},
        {nested(60000), false},
        {QByteArray("{\"k\":").repeated(60000) + "0" + QByteArray("}").repeated(60000), false},
        {"[[1,2],{\"a\":[3]}]", true},
        {"[1,2", false},
    };
    for (const auto& c : cases) {
        const auto value = Json::Parse(c.text);
        EXPECT_EQ(value.has_value(), c.parses)
            << c.text.left(40).toStdString() << " (" << c.text.size() << " bytes)";
    }
    EXPECT_EQ(Json::Parse(nested(60000)), std::nullopt);
    EXPECT_EQ(Json::Dump(*Json::Parse(QByteArray("[[1,2],{\"a\":[3]}]"))),
              QStringLiteral("[[1,2],{\"a\":[3]}]"));
}
