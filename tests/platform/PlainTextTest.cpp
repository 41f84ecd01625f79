#include "platform/PlainText.h"

#include <QTextDocument>
#include <gtest/gtest.h>

// Every directional formatting character shows as its code point, so that a name cannot turn
// itself or the text around it; text without one keeps its exact form.
TEST(PlainTextTest, DirectionMarksShowAsTheirCodePoints) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("/home/u/a.md"), QStringLiteral("/home/u/a.md")},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627.md"),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627.md")},
        {QStringLiteral("rep\u202Efdp.md"), QStringLiteral("rep<U+202E>fdp.md")},
        {QStringLiteral("\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C"),
         QStringLiteral("<U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069><U+200E><U+200F><U+061C>")},
        // Joiners and other invisible characters turn nothing around: they stay.
        {QStringLiteral("a\u200Db\u200Bc\u2060"), QStringLiteral("a\u200Db\u200Bc\u2060")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainText::ShowDirectionMarks(c.text), c.shown) << c.text.toStdString();
    EXPECT_EQ(PlainText::MenuCaption(QStringLiteral("/a/rep\u202Efdp & b\t.md")),
              QStringLiteral("/a/rep<U+202E>fdp && b .md"));
    EXPECT_EQ(PlainText::WindowTitle(QStringLiteral("Quendrel - [/a/\u2067x[*]\u2069]")),
              QStringLiteral("Quendrel - [/a/<U+2067>x[*][*]<U+2069>]"));
}

// A tooltip Qt would show as plain text is the text itself; only one Qt would read as markup is
// escaped, and then shows exactly its characters.
TEST(PlainTextTest, ATooltipIsTheTextUnlessQtWouldReadMarkup) {
    const QString plain[] = {
        QStringLiteral("Modified"),
        QStringLiteral("Unmodified"),
        QStringLiteral("No file specified (-1)"),
        QStringLiteral("a < b && c\nsecond line"),
        QStringLiteral("/home/u/<notes>.md"),
    };
    for (const QString& text : plain)
        EXPECT_EQ(PlainText::ToolTip(text), text) << text.toStdString();
    EXPECT_EQ(PlainText::ToolTip(QString()), QString());
    EXPECT_EQ(PlainText::ToolTip(QStringLiteral("rep\u202Efdp.md")), QStringLiteral("rep<U+202E>fdp.md"));

    const QString markup[] = {
        QStringLiteral("<h1>BIG</h1><img src=x>"),
        QStringLiteral("  <b>bold</b> &amp;\n  two  blanks"),
        QStringLiteral("x &lt;b&gt;"),
        QStringLiteral("<!DOCTYPE html>\u202Eabc"),
    };
    for (const QString& text : markup) {
        const QString tip = PlainText::ToolTip(text);
        ASSERT_TRUE(Qt::mightBeRichText(tip)) << text.toStdString();
        QTextDocument document;
        document.setHtml(tip);
        EXPECT_EQ(document.toPlainText(), PlainText::ShowDirectionMarks(text)) << text.toStdString();
    }
}
