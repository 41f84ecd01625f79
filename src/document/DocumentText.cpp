#include "document/DocumentText.h"

#include <QStringDecoder>

namespace {
const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);
}

DocumentText DocumentText::FromBytes(const QByteArray& bytes) {
    DocumentText result;
    result.mBytes = bytes;
    result.mByteOrderMark = bytes.startsWith(kByteOrderMark);
    const QByteArray body = result.mByteOrderMark ? bytes.mid(kByteOrderMark.size()) : bytes;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    result.mText = decoder.decode(body);
    result.mValid = !decoder.hasError();
    result.mLineEnding = Detect(result.mText);
    return result;
}

DocumentText::LineEnding DocumentText::Detect(const QString& text) {
    qsizetype lf = 0, crlf = 0, cr = 0;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QLatin1Char('\r')) {
            if (i + 1 < size && data[i + 1] == QLatin1Char('\n')) {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (data[i] == QLatin1Char('\n')) {
            ++lf;
        }
    }
    if (lf == 0 && crlf == 0 && cr == 0)
        return LineEnding::None;
    if (cr == 0 && crlf == 0)
        return LineEnding::LF;
    if (cr == 0 && lf == 0)
        return LineEnding::CRLF;
    return LineEnding::Mixed;
}

QString DocumentText::NormaliseLineEndings(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray DocumentText::Encode(const QString& text) const {
    // The editor may hand back the file's text with its line endings unified; that is no edit.
    if (text == mText || (mValid && NormaliseLineEndings(text) == NormaliseLineEndings(mText)))
        return mBytes;
    QString out = text;
    if (mLineEnding == LineEnding::CRLF) {
        out = NormaliseLineEndings(out);
        out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    } else if (mLineEnding == LineEnding::LF) {
        out = NormaliseLineEndings(out);
    }
    QByteArray bytes = out.toUtf8();
    if (mByteOrderMark)
        bytes.prepend(kByteOrderMark);
    return bytes;
}
