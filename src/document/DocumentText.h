#pragma once

#include <QByteArray>
#include <QString>

// How a document's bytes become the text the editor shows and back, so that a save keeps what
// the file had: its UTF-8 byte-order mark and its line endings. A file that is not valid UTF-8 is
// flagged, so nobody rewrites it with replacement characters without asking.
class DocumentText {
public:
    enum class LineEnding { None, LF, CRLF, Mixed };

    // Reads bytes as they came from the file.
    static DocumentText FromBytes(const QByteArray& bytes);

    const QString& Text() const { return mText; }
    const QByteArray& Bytes() const { return mBytes; }
    bool HasByteOrderMark() const { return mByteOrderMark; }
    bool IsValidUTF8() const { return mValid; }
    LineEnding LineEndings() const { return mLineEnding; }

    // The bytes a save writes for text, in this file's format: the byte-order mark again when the
    // file had one, and the file's line endings (KeepLineEndings). A text that differs from this
    // file's text only in line endings gives the file's own bytes back unchanged.
    QByteArray Encode(const QString& text) const;
    // text with the line endings Encode gives it: this file's own text when text has its lines.
    QString Form(const QString& text) const;
    // The bytes of a text that has the line endings it is to have (a Form): the byte-order mark
    // again when the file had one, then the text as it stands.
    QByteArray EncodeAsIs(const QString& text) const;

    static LineEnding Detect(const QString& text);
    // The length in characters of the longest line of text.
    static qsizetype LongestLine(const QString& text);
    static QString NormaliseLineEndings(QString text);
    // edited (whatever line endings the editor gave it) with the line endings of original: each
    // line of edited that is a line of original left in place keeps the ending it had there; a
    // changed line keeps the ending of the line it stands in place of (between two kept lines, the
    // k-th changed line that of the k-th old one there); a line beyond those gets original's most
    // common ending (LF when original has none). The last
    // line ends with an ending exactly when edited's does. Lines are matched as the longest common
    // run of lines; where that would take too much memory, unmatched lines in the middle get the
    // most common ending.
    static QString KeepLineEndings(const QString& original, const QString& edited);

private:
    QByteArray mBytes;
    QString mText;
    bool mByteOrderMark = false;
    bool mValid = true;
    LineEnding mLineEnding = LineEnding::None;
};
