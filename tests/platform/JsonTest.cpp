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
