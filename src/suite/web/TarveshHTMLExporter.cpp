/*
 * Turns plain text into HTML text in two ways. HTMLEntityEncode replaces each character that has a
 * named entity, writes other characters above 126 as numbers and keeps double spaces visible.
 * HTMLEscape and HTMLEscapeUtf8 replace only the five markup characters, both through escapeOf,
 * and the second writes UTF-8 straight into one buffer. The Rows table feeds both the ordered pair
 * list and the hash that the encoder searches.
 */
#include "suite/web/TarveshHTMLExporter.h"

#include "platform/LargeBuffer.h"

#include <QHash>
#include <QLatin1StringView>

#include <algorithm>

namespace {
// The name stands without its "&" and ";", which entity() adds.
struct Row {
    char32_t codePoint;
    const char* name;
};

// The fixed order of the table. The two-character row (u + combining diaeresis) and the space
// row stand at the end.
constexpr Row Rows[] = {
    {0x26, "amp"},      {0x3C, "lt"},       {0x3E, "gt"},       {0x22, "quot"},     {0x27, "apos"},
    {0xA9, "copy"},     {0xAE, "reg"},      {0x20AC, "euro"},   {0xE3, "atilde"},   {0x2265, "ge"},
    {0xE6, "aelig"},    {0xCA, "Ecirc"},    {0xF3, "oacute"},   {0x2208, "isin"},   {0xA1, "iexcl"},
    {0x3D6, "piv"},     {0x2282, "sub"},    {0x3B8, "theta"},   {0x152, "OElig"},   {0x2284, "nsub"},
    {0x394, "Delta"},   {0x2666, "diams"},  {0x39A, "Kappa"},   {0x3A5, "Upsilon"}, {0xCC, "Igrave"},
    {0xBB, "raquo"},    {0x3B1, "alpha"},   {0x3BD, "nu"},      {0xF6, "ouml"},     {0x395, "Epsilon"},
    {0x3A0, "Pi"},      {0xAC, "not"},      {0xF5, "otilde"},   {0x192, "fnof"},    {0x3A6, "Phi"},
    {0xEF, "iuml"},     {0xCD, "Iacute"},   {0xD1, "Ntilde"},   {0x21D3, "dArr"},   {0x201C, "ldquo"},
    {0xDA, "Uacute"},   {0x396, "Zeta"},    {0x201E, "bdquo"},  {0x3D2, "upsih"},   {0xBE, "frac34"},
    {0x201A, "sbquo"},  {0x2019, "rsquo"},  {0xED, "iacute"},   {0x21D1, "uArr"},   {0xD7, "times"},
    {0xAF, "macr"},     {0x203A, "rsaquo"}, {0xEE, "icirc"},    {0xD5, "Otilde"},   {0x178, "Yuml"},
    {0x39C, "Mu"},      {0xDE, "THORN"},    {0xCB, "Euml"},     {0xFB, "ucirc"},    {0xDF, "szlig"},
    {0x2308, "lceil"},  {0x21D4, "hArr"},   {0xB9, "sup1"},     {0xA4, "curren"},   {0x3BE, "xi"},
    {0xC5, "Aring"},    {0x3A1, "Rho"},     {0x3B6, "zeta"},    {0xFE, "thorn"},    {0x398, "Theta"},
    {0x2191, "uarr"},   {0x392, "Beta"},    {0x393, "Gamma"},   {0xD3, "Oacute"},   {0x2200, "forall"},
    {0x220F, "prod"},   {0xE0, "agrave"},   {0x397, "Eta"},     {0x399, "Iota"},    {0xE8, "egrave"},
    {0x3A4, "Tau"},     {0x39D, "Nu"},      {0xEA, "ecirc"},    {0x2014, "mdash"},  {0xC8, "Egrave"},
    {0xE5, "aring"},    {0xC1, "Aacute"},   {0xFF, "yuml"},     {0xF4, "ocirc"},    {0x3C6, "phi"},
    {0x2295, "oplus"},  {0x2DC, "tilde"},   {0x2211, "sum"},    {0xA6, "brvbar"},   {0x2227, "and"},
    {0x2245, "cong"},   {0xE4, "auml"},     {0x22C5, "sdot"},   {0x25CA, "loz"},    {0xD2, "Ograve"},
    {0x2260, "ne"},     {0x2207, "nabla"},  {0xD6, "Ouml"},     {0x2018, "lsquo"},  {0x39B, "Lambda"},
    {0x3C3, "sigma"},   {0x3A9, "Omega"},   {0x3C2, "sigmaf"},  {0x2665, "hearts"}, {0xF1, "ntilde"},
    {0x2021, "Dagger"}, {0xC7, "Ccedil"},   {0xAB, "laquo"},    {0x3C8, "psi"},     {0x2022, "bull"},
    {0xB3, "sup3"},     {0x2033, "Prime"},  {0x2013, "ndash"},  {0x3C0, "pi"},      {0x2286, "sube"},
    {0xC0, "Agrave"},   {0xE2, "acirc"},    {0x3BF, "omicron"}, {0x2663, "clubs"},  {0x2287, "supe"},
    {0x3C9, "omega"},   {0x2020, "dagger"}, {0xA5, "yen"},      {0x22A5, "perp"},   {0x3C1, "rho"},
    {0x230B, "rfloor"}, {0xFC, "uuml"},     {0x3B4, "delta"},   {0xBC, "frac14"},   {0x2212, "minus"},
    {0xFD, "yacute"},   {0x2229, "cap"},    {0x222A, "cup"},    {0xD9, "Ugrave"},   {0xE1, "aacute"},
    {0xC9, "Eacute"},   {0x3B2, "beta"},    {0xC3, "Atilde"},   {0xB1, "plusmn"},   {0x2283, "sup"},
    {0xBF, "iquest"},   {0xCF, "Iuml"},     {0x3C5, "upsilon"}, {0xF0, "eth"},      {0xBD, "frac12"},
    {0xFA, "uacute"},   {0xCE, "Icirc"},    {0x203E, "oline"},  {0x2194, "harr"},   {0x2C6, "circ"},
    {0x201D, "rdquo"},  {0x39F, "Omicron"}, {0x3B3, "gamma"},   {0x3B9, "iota"},    {0xC4, "Auml"},
    {0x2122, "trade"},  {0x2192, "rarr"},   {0xEC, "igrave"},   {0xD4, "Ocirc"},    {0x223C, "sim"},
    {0x21D0, "lArr"},   {0xB4, "acute"},    {0xF8, "oslash"},   {0x3BB, "lambda"},  {0x2190, "larr"},
    {0xDC, "Uuml"},     {0x2209, "notin"},  {0x3B7, "eta"},     {0x2030, "permil"}, {0xD8, "Oslash"},
    {0x221A, "radic"},  {0xD0, "ETH"},      {0xB0, "deg"},      {0x153, "oelig"},   {0xC2, "Acirc"},
    {0xF9, "ugrave"},   {0x230A, "lfloor"}, {0x2261, "equiv"},  {0x221D, "prop"},   {0xBA, "ordm"},
    {0xDB, "Ucirc"},    {0x2309, "rceil"},  {0x220B, "ni"},     {0xC6, "AElig"},    {0x3BA, "kappa"},
    {0xF2, "ograve"},   {0x2217, "lowast"}, {0x160, "Scaron"},  {0xB8, "cedil"},    {0xAA, "ordf"},
    {0x2193, "darr"},   {0xB5, "micro"},    {0x3A7, "Chi"},     {0x391, "Alpha"},   {0x2228, "or"},
    {0xA3, "pound"},    {0x2205, "empty"},  {0xDD, "Yacute"},   {0xA2, "cent"},     {0x3D1, "thetasym"},
    {0x3C7, "chi"},     {0x2026, "hellip"}, {0x161, "scaron"},  {0xE7, "ccedil"},   {0x221E, "infin"},
    {0xA8, "uml"},      {0xF7, "divide"},   {0xA7, "sect"},     {0x2202, "part"},   {0xE9, "eacute"},
    {0x3BC, "mu"},      {0x2264, "le"},     {0x2248, "asymp"},  {0x2039, "lsaquo"}, {0x2032, "prime"},
    {0x3A8, "Psi"},     {0x39E, "Xi"},      {0x3B5, "epsilon"}, {0xB2, "sup2"},     {0x3C4, "tau"},
    {0x2203, "exist"},  {0xB6, "para"},     {0x2234, "there4"}, {0x222B, "int"},    {0xEB, "euml"},
    {0x21B5, "crarr"},  {0x2297, "otimes"}, {0x21D2, "rArr"},   {0x3A3, "Sigma"},   {0x2660, "spades"},
    {0x2220, "ang"},
};

constexpr char16_t CombiningDiaeresis = 0x0308;

// The list starts empty and is filled by getEntityPairs, so code that reads it must call that
// first, as EntityPairs does.
QList<QPair<QString, QString>>& table() {
    static QList<QPair<QString, QString>> pairs;
    return pairs;
}

QString entity(const char* name) {
    return QLatin1Char('&') + QLatin1String(name) + QLatin1Char(';');
}

// Code point -> entity, for every single-character row but the space.
const QHash<char32_t, QString>& lookup() {
    // The lambda runs on the first call only; afterwards the same map is returned, so a reference
    // to it stays valid.
    static const QHash<char32_t, QString> map = [] {
        QHash<char32_t, QString> m;
        for (const Row& row : Rows)
            m.insert(row.codePoint, entity(row.name));
        return m;
    }();
    return map;
}
} // namespace

void TarveshHTMLExporter::getEntityPairs() {
    auto& pairs = table();
    // A filled list is left alone, so repeated calls do not append the rows again.
    if (!pairs.isEmpty())
        return;
    for (const Row& row : Rows)
        pairs.append({QString::fromUcs4(&row.codePoint, 1), entity(row.name)});
    // Two keys lead to the same entity: the single character U+00FC from Rows and this pair of "u"
    // and a combining mark.
    pairs.append({QStringLiteral("u") + QChar(CombiningDiaeresis), entity("uuml")});
    pairs.append({QStringLiteral(" "), entity("nbsp")});
}

const QList<QPair<QString, QString>>& TarveshHTMLExporter::EntityPairs() {
    getEntityPairs();
    return table();
}

// One pass over the code points gives what replacing row by row would give under exact
// matching: no entity text holds a character that a later row looks for, and the space row is
// not applied (single spaces stay; pairs of spaces become " &nbsp;" from the left).
QString TarveshHTMLExporter::HTMLEntityEncode(const QString& text) {
    getEntityPairs();
    const auto& named = lookup();
    // Working on code points joins each surrogate pair into one value, so a character beyond
    // U+FFFF becomes one numeric reference and not two.
    const QList<uint> codePoints = text.toUcs4();
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t cp = codePoints[i];
        const bool hasNext = i + 1 < codePoints.size();
        // The pair must be recognised at the "u": handled one by one, the letter would pass
        // unchanged and the mark would come out as "&#776;". The extra step of i skips the mark.
        if (cp == u'u' && hasNext && codePoints[i + 1] == CombiningDiaeresis) {
            out += entity("uuml");
            ++i;
        } else if (auto it = named.constFind(cp); it != named.constEnd()) {
            // This also covers the markup characters, since "&", "<", ">" and both quotes are rows
            // of the table.
            out += *it;
        } else if (cp == u' ' && hasNext && codePoints[i + 1] == u' ') {
            // HTML collapses a run of plain spaces into one, so every second space of a run is
            // made non-breaking. Three spaces give " &nbsp; ": the first two form a pair, and the
            // third, with no space after it, is written as it is.
            out += QStringLiteral(" &nbsp;");
            ++i;
        } else if (cp > 126) {
            // Characters without a name are written in decimal: U+1F600 becomes "&#128512;". The
            // limit takes in the control character 127, and U+00A0 comes out as "&#160;" because
            // it is not among the single-character rows.
            out += QStringLiteral("&#%1;").arg(uint(cp));
        } else {
            // The value is at most 126 here, so the cast to one UTF-16 unit loses nothing. Line
            // breaks and tabs pass through unchanged.
            out += QChar(char16_t(cp));
        }
    }
    return out;
}

namespace {
// The escape of each character that HTMLEscape replaces; null for every other character.
const char* escapeOf(char16_t c) {
    // HTMLEscapeUtf8 reserves six bytes for an escape, the length of "&quot;". A longer escape
    // added here needs a larger bound there, or the writing loop would run past the buffer.
    // Escapes must also be ASCII, as their bytes are copied unconverted.
    switch (c) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return "&quot;";
    // The numeric form is used here, unlike the "&apos;" of the entity table, because HTML 4 does
    // not define that name.
    case u'\'':
        return "&#39;";
    default:
        return nullptr;
    }
}
} // namespace

QString TarveshHTMLExporter::HTMLEscape(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + text.size() / 16);
    // Each source character is looked at once and the output is never read again, so the "&" of an
    // inserted escape is not escaped a second time. Text that is already escaped is not
    // recognised: "&lt;" becomes "&amp;lt;".
    for (const QChar c : text) {
        if (const char* escape = escapeOf(c.unicode()))
            escaped += QLatin1StringView(escape);
        else
            escaped += c;
    }
    return escaped;
}

QByteArray TarveshHTMLExporter::HTMLEscapeUtf8(QStringView text, QByteArrayView before, QByteArrayView after) {
    // A QStringView need not end in a null character, so the loops below stop at its size. An
    // empty text gives just before and after, which are both copied as they are, without escaping.
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    // At most six bytes for a unit of ASCII (its escape) and three for any other (a pair of
    // surrogates takes four for its two units); the buffer is cut to what was written.
    qsizetype bound = before.size() + after.size();
    // This first pass only measures. For "a<é" it counts 1 + 6 + 3 = 10 bytes, while the second
    // pass writes 1 + 4 + 2 = 7. Overestimating is harmless, but the bound must never be too
    // small, since the writes below are not checked against it.
    for (const char16_t* p = begin; p != end; ++p)
        bound += *p < 0x80 ? (escapeOf(*p) ? 6 : 1) : 3;
    QByteArray bytes = LargeBuffer::Bytes(bound);
    char* out = bytes.data();
    out = std::copy(before.begin(), before.end(), out);
    for (const char16_t* p = begin; p != end; ++p) {
        const char16_t c = *p;
        // The branches follow the UTF-8 lengths: one byte below 0x80, two below 0x800, otherwise
        // three, or four for a surrogate pair. U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. Only
        // the one-byte branch asks for an escape, as all five escaped characters are ASCII.
        if (c < 0x80) {
            if (const char* escape = escapeOf(c)) {
                while (*escape)
                    *out++ = *escape++;
            } else {
                *out++ = char(c);
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
            // The condition tests p + 1 against the end before it reads p[1], so a high surrogate
            // in last place falls to the next branch. D83D DE00 joins to U+1F600 and is written as
            // F0 9F 98 80, within the six bytes counted for its two units.
            const char32_t u = QChar::surrogateToUcs4(c, p[1]);
            // Steps over the low half; otherwise the next round would take it for a surrogate
            // without a partner and add a "?".
            ++p;
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // As QString::toUtf8 writes a surrogate without its partner.
            *out++ = '?';
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    out = std::copy(after.begin(), after.end(), out);
    // The distance from the start to out is the number of bytes written, so this drops the unused
    // tail of the estimate.
    bytes.truncate(out - bytes.constData());
    return bytes;
}
