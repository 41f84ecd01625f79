#include "document/DocumentText.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentText, UneditedTextGivesTheFileBytesBack) {
    const QByteArray files[] = {
        QByteArray("plain\nlf\n"),
        QByteArray("crlf\r\nfile\r\n"),
        QByteArray("\xEF\xBB\xBF" "bom\r\nand crlf"),
        QByteArray("mixed\r\nendings\nhere\rend"),
        QByteArray("---\r\ntitle: x # y\r\n# comment\r\n---\r\n\r\nbody"),
        QByteArray(""),
    };
    for (const QByteArray& bytes : files) {
        const DocumentText file = DocumentText::FromBytes(bytes);
        EXPECT_TRUE(file.IsValidUTF8());
        EXPECT_EQ(file.Encode(file.Text()), bytes);
        // An editor that unified the line endings made no edit.
        EXPECT_EQ(file.Encode(DocumentText::NormaliseLineEndings(file.Text())), bytes);
    }
}

TEST(DocumentText, EditsKeepTheFilesLineEndingAndByteOrderMark) {
    const DocumentText crlf = DocumentText::FromBytes("\xEF\xBB\xBF" "a\r\nb\r\n");
    EXPECT_TRUE(crlf.HasByteOrderMark());
    EXPECT_EQ(crlf.Text(), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(crlf.Encode(QStringLiteral("a\nB\nc\n")), QByteArray("\xEF\xBB\xBF" "a\r\nB\r\nc\r\n"));

    const DocumentText lf = DocumentText::FromBytes("a\nb\n");
    EXPECT_EQ(lf.Encode(QStringLiteral("a\r\nb\r\nc")), QByteArray("a\nb\nc"));

    const DocumentText caseOnly = DocumentText::FromBytes("Title\n");
    EXPECT_EQ(caseOnly.Encode(QStringLiteral("title\n")), QByteArray("title\n"));
}

TEST(DocumentText, InvalidUTF8IsFlaggedAndNeverReencodedUnedited) {
    const QByteArray latin1("caf\xE9\n");
    const DocumentText file = DocumentText::FromBytes(latin1);
    EXPECT_FALSE(file.IsValidUTF8());
    EXPECT_EQ(file.Encode(file.Text()), latin1);
}

} // namespace
