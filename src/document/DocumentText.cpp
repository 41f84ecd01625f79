#include "document/DocumentText.h"

#include "diff/LineInterner.h"
#include "diff/LineLcs.h"
#include "platform/LargeBuffer.h"
#include "platform/RuntimeException.h"

#include <QStringDecoder>

#include <array>
#include <vector>

namespace {
const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);

enum Ending : unsigned char { NoEnding, EndLF, EndCRLF, EndCR };

struct Line {
    QStringView text;
    Ending ending;
};

// k line endings give k + 1 lines; the last has no ending (and is empty when the text ends with one).
std::vector<Line> splitLines(QStringView text) {
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype k = 0; k < size; ++k) {
        const char16_t c = text[k].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        Ending ending = c == u'\n' ? EndLF : EndCR;
        const qsizetype end = k;
        if (c == u'\r' && k + 1 < size && text[k + 1] == u'\n') {
            ending = EndCRLF;
            ++k;
        }
        lines.push_back({text.sliced(start, end - start), ending});
        start = k + 1;
    }
    lines.push_back({text.sliced(start), NoEnding});
    return lines;
}

QLatin1String endingText(Ending ending) {
    switch (ending) {
    case EndLF:
        return QLatin1String("\n");
    case EndCRLF:
        return QLatin1String("\r\n");
    case EndCR:
        return QLatin1String("\r");
    default:
        return QLatin1String("");
    }
}

Ending mostCommon(const std::vector<Line>& lines) {
    std::array<qsizetype, 4> counts{};
    for (const Line& line : lines)
        ++counts[line.ending];
    // Ties go to LF, then CR LF.
    Ending best = EndLF;
    for (Ending e : {EndCRLF, EndCR})
        if (counts[e] > counts[best])
            best = e;
    return best;
}
} // namespace

DocumentText DocumentText::FromBytes(const QByteArray& bytes) {
    DocumentText result;
    result.mBytes = bytes;
    result.mByteOrderMark = bytes.startsWith(kByteOrderMark);
    const QByteArrayView body = QByteArrayView(bytes).sliced(result.mByteOrderMark ? kByteOrderMark.size() : 0);
    // Decoded straight into the text's own buffer (see LargeBuffer), as decode() would.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    result.mText = LargeBuffer::Text(decoder.requiredSpace(body.size()));
    const QChar* end = decoder.appendToBuffer(result.mText.data(), body);
    result.mText.truncate(end - result.mText.constData());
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

qsizetype DocumentText::LongestLine(const QString& text) {
    qsizetype longest = 0, start = 0;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QLatin1Char('\n') || data[i] == QLatin1Char('\r')) {
            longest = qMax(longest, i - start);
            start = i + 1;
        }
    }
    return qMax(longest, size - start);
}

QString DocumentText::NormaliseLineEndings(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString DocumentText::KeepLineEndings(const QString& original, const QString& edited) {
    const std::vector<Line> old = splitLines(original);
    const std::vector<Line> now = splitLines(edited);
    const Ending common = mostCommon(old);

    // now[j] keeps the ending of old[match[j]] where it is matched.
    std::vector<qsizetype> match(now.size(), -1);
    const qsizetype a = qsizetype(old.size()), b = qsizetype(now.size());
    qsizetype head = 0;
    while (head < a && head < b && old[head].text == now[head].text) {
        match[head] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (tail < a - head && tail < b - head && old[a - 1 - tail].text == now[b - 1 - tail].text) {
        match[b - 1 - tail] = a - 1 - tail;
        ++tail;
    }
    const qsizetype oldMiddle = a - head - tail, newMiddle = b - head - tail;
    if (oldMiddle > 0 && newMiddle > 0 && LineLcs::BytesNeeded(oldMiddle, newMiddle) <= LineLcs::MaxBytes) {
        LineInterner interner(oldMiddle + newMiddle);
        std::vector<int> oldIds, newIds;
        oldIds.reserve(size_t(oldMiddle));
        newIds.reserve(size_t(newMiddle));
        for (qsizetype i = head; i < a - tail; ++i)
            oldIds.push_back(interner.Id(old[i].text));
        for (qsizetype j = head; j < b - tail; ++j)
            newIds.push_back(interner.Id(now[j].text));
        try {
            LineLcs lcs(oldIds, newIds, interner.Count());
            lcs.Fill([](qsizetype) {});
            lcs.Backtrack([&](LineLcs::Step step, qsizetype i, qsizetype j) {
                // The interner ignores letter case; only a line equal as it stands counts as kept.
                if (step == LineLcs::Step::Same && old[head + i - 1].text == now[head + j - 1].text)
                    match[head + j - 1] = head + i - 1;
            });
        } catch (const RuntimeException&) {
            // Too large to match: the middle lines take the common ending.
        }
    }

    // A changed line stands in the place of the old line it was edited from: between two kept
    // lines, the k-th new line takes the ending of the k-th old line there (text typed into a line
    // keeps that line's ending); lines past the old ones there get the common ending.
    std::vector<bool> oldKept(size_t(a), false);
    for (qsizetype j = 0; j < b; ++j)
        if (match[j] >= 0)
            oldKept[size_t(match[j])] = true;
    QString out;
    out.reserve(edited.size() + edited.size() / 16);
    qsizetype next = 0;
    for (qsizetype j = 0; j < b; ++j) {
        out += now[j].text;
        Ending kept = NoEnding;
        if (match[j] >= 0) {
            kept = old[match[j]].ending;
            next = match[j] + 1;
        } else if (next < a && !oldKept[size_t(next)]) {
            kept = old[next].ending;
            ++next;
        }
        if (j == b - 1)
            break;
        out += endingText(kept != NoEnding ? kept : common);
    }
    return out;
}

QByteArray DocumentText::Encode(const QString& text) const {
    // The editor may hand back the file's text with its line endings unified; that is no edit.
    if (text == mText || (mValid && NormaliseLineEndings(text) == NormaliseLineEndings(mText)))
        return mBytes;
    return EncodeAsIs(Form(text));
}

QString DocumentText::Form(const QString& text) const {
    if (text == mText || NormaliseLineEndings(text) == NormaliseLineEndings(mText))
        return mText;
    if (mLineEnding == LineEnding::CRLF)
        return NormaliseLineEndings(text).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (mLineEnding == LineEnding::LF)
        return NormaliseLineEndings(text);
    if (mLineEnding == LineEnding::Mixed)
        return KeepLineEndings(mText, text);
    return text;
}

QByteArray DocumentText::EncodeAsIs(const QString& text) const {
    QByteArray bytes = text.toUtf8();
    if (mByteOrderMark)
        bytes.prepend(kByteOrderMark);
    return bytes;
}
