/*
 * Checks that a file's text can go through an editor and back to bytes with nothing changed but
 * the user's own edit. Bytes go in through FromBytes, the decoded text comes out of Text, and
 * Encode turns the edited text into bytes again using what the object kept of the file: its
 * byte-order mark, its line endings and, for unedited text, its exact bytes. KeepLineEndings, the
 * line-by-line rule for files of mixed endings, is also tested directly on strings.
 */
#include "document/DocumentText.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentText, UneditedTextGivesTheFileBytesBack) {
    // The fourth entry holds CR LF, LF and a lone CR, so no single remembered ending could rebuild
    // it; the others use one ending throughout or have none.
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
    // The mark is absent from Text, so Encode has to put it back, and each LF handed in becomes CR
    // LF, including that of the added line c.
    EXPECT_EQ(crlf.Encode(QStringLiteral("a\nB\nc\n")), QByteArray("\xEF\xBB\xBF" "a\r\nB\r\nc\r\n"));

    const DocumentText lf = DocumentText::FromBytes("a\nb\n");
    // The conversion runs the other way too, and a last line without an ending is not given one.
    EXPECT_EQ(lf.Encode(QStringLiteral("a\r\nb\r\nc")), QByteArray("a\nb\nc"));

    // The comparison with the original must respect letter case: otherwise this edit would count
    // as none and the old bytes would be written.
    const DocumentText caseOnly = DocumentText::FromBytes("Title\n");
    EXPECT_EQ(caseOnly.Encode(QStringLiteral("title\n")), QByteArray("title\n"));
}

TEST(DocumentText, InvalidUTF8IsFlaggedAndNeverReencodedUnedited) {
    // In UTF-8, E9 opens a three-byte sequence, but a newline follows. Decoding loses the byte, so
    // only the kept original bytes can give it back.
    const QByteArray latin1("caf\xE9\n");
    const DocumentText file = DocumentText::FromBytes(latin1);
    EXPECT_FALSE(file.IsValidUTF8());
    EXPECT_EQ(file.Encode(file.Text()), latin1);
}

// A file of megabytes is read into a buffer of its own size: the same text as a short one gives,
// the byte-order mark left out, a bad byte anywhere still flagged.
TEST(DocumentText, ALongFileReadsAsAShortOneDoes) {
    QByteArray body;
    // Each pass appends whole characters of two, three and four bytes, with one CR LF and one LF,
    // which makes the file Mixed.
    while (body.size() < 6 * 1024 * 1024)
        body += "## Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\nA line of text.\n";
    for (const bool mark : {false, true}) {
        for (const bool bad : {false, true}) {
            QByteArray bytes = (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + body;
            // FF occurs nowhere in valid UTF-8, so the text is invalid whichever byte it
            // overwrites.
            if (bad)
                bytes[bytes.size() / 2] = '\xFF';
            const DocumentText file = DocumentText::FromBytes(bytes);
            EXPECT_EQ(file.HasByteOrderMark(), mark);
            EXPECT_EQ(file.IsValidUTF8(), !bad);
            EXPECT_EQ(file.Text(), QString::fromUtf8(mark ? bytes.sliced(3) : bytes));
            EXPECT_EQ(file.LineEndings(), DocumentText::LineEnding::Mixed);
            EXPECT_EQ(file.Encode(file.Text()), bytes);
        }
    }
}

// Each line the user left alone keeps its own ending, and so does a line typed into; lines added
// take the file's most common one. The editor hands the text back with whatever endings it chose.
TEST(DocumentText, MixedEndingsKeepEachUntouchedLinesEnding) {
    struct Case {
        const char* what;
        QString original;
        QString edited;
        QString expected;
    };
    // In the insert-and-remove case the original has three CR LF and two LF, so "new" gets CR LF,
    // while a, b, c and e keep theirs although d is gone.
    const Case cases[] = {
        {"one line changed, editor unified to CR LF", QStringLiteral("a\r\nb\nc\r\nd\nz\n"),
         QStringLiteral("a\r\nB\r\nc\r\nd\r\nz\r\n"), QStringLiteral("a\r\nB\nc\r\nd\nz\n")},
        {"edits at both ends, untouched lines between", QStringLiteral("1\r\n2\n3\r\n4\r\n5\n6\r\n"),
         QStringLiteral("one\n2\n3\n4\n5\nsix\n"), QStringLiteral("one\r\n2\n3\r\n4\r\n5\nsix\r\n")},
        {"a line inserted and one removed", QStringLiteral("a\nb\r\nc\nd\r\ne\r\n"),
         QStringLiteral("a\nnew\nb\nc\ne\n"), QStringLiteral("a\nnew\r\nb\r\nc\ne\r\n")},
        {"lines added after a last line without ending", QStringLiteral("x\r\ny\r\nw\nq"),
         QStringLiteral("x\ny\nw\nq\nz"), QStringLiteral("x\r\ny\r\nw\nq\r\nz")},
        {"a lone CR is kept", QStringLiteral("a\rb\nc\n"), QStringLiteral("a\nb\nC\n"),
         QStringLiteral("a\rb\nC\n")},
        {"repeated lines, one removed", QStringLiteral("-\r\nx\n-\n-\r\n"), QStringLiteral("-\n-\n-\n"),
         QStringLiteral("-\r\n-\n-\r\n")},
        {"a letter-case edit is an edited line", QStringLiteral("Keep\r\ncase\nend\n"),
         QStringLiteral("Keep\nCase\nend\n"), QStringLiteral("Keep\r\nCase\nend\n")},
        {"the last line loses its ending", QStringLiteral("a\r\nb\n"), QStringLiteral("a\nb"),
         QStringLiteral("a\r\nb")},
        {"text typed at the start of a first line ending CR LF", QStringLiteral("# Mixed\r\nb\nc\n"),
         QStringLiteral("EDIT# Mixed\nb\nc\n"), QStringLiteral("EDIT# Mixed\r\nb\nc\n")},
        {"two lines edited between kept ones keep theirs", QStringLiteral("k\na\r\nb\nc\r\nk2\nz\n"),
         QStringLiteral("k\nA\nB\nc\nk2\nz\n"), QStringLiteral("k\nA\r\nB\nc\r\nk2\nz\n")},
        {"a line split in two: the second part is new", QStringLiteral("ab\r\nx\ny\nz\n"),
         QStringLiteral("a\nb\nx\ny\nz\n"), QStringLiteral("a\r\nb\nx\ny\nz\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentText::KeepLineEndings(c.original, c.edited), c.expected) << c.what;
}

TEST(DocumentText, AnEditedMixedFileIsSavedWithItsOwnEndings) {
    const DocumentText file = DocumentText::FromBytes("# Title\r\n\r\nfirst\nsecond\r\nthird\n");
    ASSERT_EQ(file.LineEndings(), DocumentText::LineEnding::Mixed);
    // The editor's text is all CR LF, yet "first" and "third" return to LF.
    EXPECT_EQ(file.Encode(QStringLiteral("# Title\r\n\r\nfirst\r\nsecond, edited\r\nthird\r\n")),
              QByteArray("# Title\r\n\r\nfirst\nsecond, edited\r\nthird\n"));

    // A large file with one edit near each end: every line between keeps its ending.
    QString original, edited;
    for (int i = 0; i < 20000; ++i) {
        const QString ending = i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
        original += QStringLiteral("line %1").arg(i) + ending;
        edited += (i == 5 || i == 19990 ? QStringLiteral("changed %1").arg(i) : QStringLiteral("line %1").arg(i)) +
                  QStringLiteral("\n");
    }
    const QString kept = DocumentText::KeepLineEndings(original, edited);
    QString expected = original;
    expected.replace(QStringLiteral("line 5\n"), QStringLiteral("changed 5\n"));
    expected.replace(QStringLiteral("line 19990\n"), QStringLiteral("changed 19990\n"));
    EXPECT_EQ(kept, expected);
}

} // namespace
