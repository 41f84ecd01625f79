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
    // file had one, and a uniform LF or CR LF file keeps its line ending. A text that differs
    // from this file's text only in line endings gives the file's own bytes back unchanged.
    QByteArray Encode(const QString& text) const;

    static LineEnding Detect(const QString& text);
    static QString NormaliseLineEndings(QString text);

private:
    QByteArray mBytes;
    QString mText;
    bool mByteOrderMark = false;
    bool mValid = true;
    LineEnding mLineEnding = LineEnding::None;
};
