/*
 * NumberLength scans for the longest decimal number at a position; Val converts that stretch and
 * IsNumeric asks whether it covers the whole text. Both therefore agree on what a number looks
 * like.
 */
#include "platform/TextNumber.h"

#include <QString>

namespace {
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
} // namespace

qsizetype TextNumber::NumberLength(QStringView text, qsizetype start) {
    qsizetype i = start;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < n && isDigit(text[j]))
            ++j, ++fraction;
        // Digits on either side of the point are enough: ".5" has length 2 and "12." has length 3,
        // while "." alone is not taken and ends as 0.
        if (fraction > 0 || digits > 0) {
            digits += fraction;
            i = j;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it, so "2em" reads as 2.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // The sign and exponent count too, so "-1.5e3px" gives 6.
    return i - start;
}

double TextNumber::Val(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    const qsizetype length = NumberLength(text, start);
    if (length == 0)
        return 0;
    bool ok = false;
    const double value = text.mid(start, length).toString().toDouble(&ok);
    return ok ? value : 0;
}

bool TextNumber::IsNumeric(QStringView text) {
    // "12px" has a number of length 2 in a text of 4 and is refused. trimmed removes all Unicode
    // white space, more than the four blanks Val skips.
    const QStringView trimmed = text.trimmed();
    return !trimmed.isEmpty() && NumberLength(trimmed, 0) == trimmed.size();
}
