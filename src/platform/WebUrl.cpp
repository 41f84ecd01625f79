/*
 * Turns the text of an absolute ftp, http, https, ws or wss address into a normalised WebUrl by
 * the parsing rules browsers share, and writes it back as text. Parse walks the code points
 * through a state machine and hands the host to ParseHost, which chooses between the IPv6 parser
 * and the domain route, where a name ending in a number is read as IPv4. User name, password,
 * path, query and fragment are percent-encoded while parsing, so Path, AuthorityLength and
 * Serialized only join or measure stored parts. Input that breaks a rule yields an empty optional,
 * not a partial result.
 */
#include "platform/WebUrl.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <unicode/uidna.h>

namespace {

struct WebScheme {
    const char* name;
    int defaultPort;
};

// The special schemes but "file", which has a grammar of its own.
constexpr WebScheme kWebSchemes[] = {{"ftp", 21}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}};

// Returns a pointer into the constant table, so it stays valid for the whole run and nobody frees
// it. Null means the scheme is not in the table, which includes "file".
const WebScheme* webScheme(const QString& scheme) {
    for (const WebScheme& known : kWebSchemes)
        if (scheme.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
            return &known;
    return nullptr;
}

bool isAsciiAlpha(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool isAsciiHexDigit(char32_t c) {
    return isAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// Expects a character that isAsciiHexDigit accepts; for others the last subtraction gives a
// meaningless number, so callers test first.
int hexValue(char32_t c) {
    if (isAsciiDigit(c))
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a' + 10);
    return int(c - U'A' + 10);
}

char32_t asciiLower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

// The code points of text, a lone surrogate read as U+FFFD, as a browser hands a string to the
// parser.
std::u32string codePoints(const QString& text) {
    std::u32string points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points += QChar::surrogateToUcs4(c, text.at(i + 1));
            // The low half has been used up with the high one: D83D DE00 becomes the single point
            // 1F600, and without this step the low half would be read again as a lone surrogate.
            ++i;
        } else {
            points += c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode());
        }
    }
    return points;
}

// (QString::fromUcs4 would take a U+FEFF at the start for a byte order mark and drop it.)
void appendPoint(char32_t c, QString& out) {
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

QString fromPoints(const std::u32string& points) {
    QString text;
    text.reserve(qsizetype(points.size()));
    for (const char32_t c : points)
        appendPoint(c, text);
    return text;
}

// Expects a code point that is not a surrogate, which codePoints ensures by its replacement. For
// example U+00E9 gives C3 (C0 with the top bits, 3) and A9 (80 with the low six bits, 29).
QByteArray utf8(char32_t c) {
    QByteArray bytes;
    if (c < 0x80) {
        bytes += char(c);
    } else if (c < 0x800) {
        bytes += char(0xC0 | (c >> 6));
        bytes += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += char(0xE0 | (c >> 12));
        bytes += char(0x80 | ((c >> 6) & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    } else {
        bytes += char(0xF0 | (c >> 18));
        bytes += char(0x80 | ((c >> 12) & 0x3F));
        bytes += char(0x80 | ((c >> 6) & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    }
    return bytes;
}

// The percent-encode sets of the standard, each the one before and more.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Fragment and Query each hold a character the other lacks: the backtick is only in Fragment and
// "#" only in Query. SpecialQuery, Path and Userinfo do build on Query, by recursion, so a
// character added to Query reaches those three as well.
bool inEncodeSet(char32_t c, EncodeSet set) {
    // Controls, DEL and everything beyond ASCII are in all sets. What passes this test is
    // printable ASCII, which is why percentEncode may narrow an unencoded character to 16 bits.
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == U' ' || c == U'"' || c == U'<' || c == U'>' || c == U'`';
    case EncodeSet::Query:
        return c == U' ' || c == U'"' || c == U'#' || c == U'<' || c == U'>';
    case EncodeSet::SpecialQuery:
        return inEncodeSet(c, EncodeSet::Query) || c == U'\'';
    case EncodeSet::Path:
        return inEncodeSet(c, EncodeSet::Query) || c == U'?' || c == U'^' || c == U'`' || c == U'{' ||
               c == U'}';
    case EncodeSet::Userinfo:
        // The range from "[" to "]" also takes in the backslash between them.
        return inEncodeSet(c, EncodeSet::Path) || c == U'/' || c == U':' || c == U';' || c == U'=' ||
               c == U'@' || (c >= U'[' && c <= U']') || c == U'|';
    }
    return true;
}

// Appends to out and leaves its earlier content alone. "%" is in none of the sets, so an escape
// already present in the input survives: "%20" stays "%20" and does not turn into "%2520".
void percentEncode(char32_t c, EncodeSet set, QString& out) {
    if (!inEncodeSet(c, set)) {
        out += QChar(char16_t(c));
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    for (const char byte : utf8(c)) {
        // Where char is signed, a byte such as C3 would be negative and the shift below would
        // index before the start of the hex table.
        const auto b = static_cast<unsigned char>(byte);
        out += u'%';
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0xF]);
    }
}

QString percentEncoded(const std::u32string& points, EncodeSet set) {
    QString out;
    for (const char32_t c : points)
        percentEncode(c, set, out);
    return out;
}

// Decodes in a single pass and copies a malformed or cut-off escape as it stands: "%41%zz" gives
// "A%zz". Output is not decoded again, so "%2541" gives "%41".
QByteArray percentDecoded(const QByteArray& input) {
    QByteArray out;
    out.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        const char c = input.at(i);
        if (c == '%' && i + 2 < input.size() && isAsciiHexDigit(char32_t(input.at(i + 1))) &&
            isAsciiHexDigit(char32_t(input.at(i + 2)))) {
            out += char(hexValue(char32_t(input.at(i + 1))) * 16 + hexValue(char32_t(input.at(i + 2))));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool isForbiddenHostCodePoint(char32_t c) {
    switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case U' ':
    case U'#':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'@':
    case U'[':
    case U'\\':
    case U']':
    case U'^':
    case U'|':
        return true;
    default:
        return false;
    }
}

// Applied to a name after decoding, so a "%" found here is a literal one left over from the input,
// and it makes the host invalid.
bool isForbiddenDomainCodePoint(char32_t c) {
    return isForbiddenHostCodePoint(c) || c <= 0x1F || c == U'%' || c == 0x7F;
}

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal; none when it is not a number.
// Values past 2^32 are held at that bound: no address reads them.
std::optional<std::uint64_t> ipv4Number(QStringView input) {
    // An empty part is no number, which makes addresses with a gap such as "1..2" fail in
    // parseIPv4.
    if (input.isEmpty())
        return std::nullopt;
    int radix = 10;
    // The size test keeps a lone "0" decimal. "010" is octal and reads as 8, while "08" has a
    // digit outside its radix and is no number.
    if (input.size() >= 2 && input[0] == u'0' && (input[1] == u'x' || input[1] == u'X')) {
        radix = 16;
        input = input.mid(2);
    } else if (input.size() >= 2 && input[0] == u'0') {
        radix = 8;
        input = input.mid(1);
    }
    // Only a bare "0x" gets here empty, and it counts as zero.
    if (input.isEmpty())
        return 0;
    constexpr std::uint64_t bound = std::uint64_t(1) << 32;
    std::uint64_t value = 0;
    for (const QChar q : input) {
        const char32_t c = q.unicode();
        int digit = -1;
        if (radix == 16 && isAsciiHexDigit(c))
            digit = hexValue(c);
        else if (radix == 10 && isAsciiDigit(c))
            digit = int(c - U'0');
        else if (radix == 8 && c >= U'0' && c <= U'7')
            digit = int(c - U'0');
        if (digit < 0)
            return std::nullopt;
        // Clamping at each step also keeps the arithmetic in range: the old value is at most 2^32,
        // so times 16 plus 15 stays far below 64 bits however many digits follow.
        value = std::min(bound, value * std::uint64_t(radix) + std::uint64_t(digit));
    }
    return value;
}

// Decides whether a host must be an IPv4 address. Only the last label counts, and one trailing dot
// is ignored, so "1.2.3.4." is judged by its "4".
bool endsInANumber(const QString& input) {
    QStringList parts = input.split(u'.');
    if (parts.last().isEmpty()) {
        if (parts.size() == 1)
            return false;
        parts.removeLast();
    }
    const QString& last = parts.last();
    // Digits alone are enough, even where ipv4Number refuses them: "09" is bad octal, yet the host
    // has to go to parseIPv4 and fail there instead of passing as a domain name.
    if (!last.isEmpty() && std::all_of(last.begin(), last.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }))
        return true;
    return ipv4Number(last).has_value();
}

std::optional<QString> parseIPv4(const QString& input) {
    QStringList parts = input.split(u'.');
    if (parts.last().isEmpty() && parts.size() > 1)
        parts.removeLast();
    if (parts.size() > 4)
        return std::nullopt;
    std::array<std::uint64_t, 4> numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<std::uint64_t> number = ipv4Number(parts[i]);
        if (!number)
            return std::nullopt;
        numbers[std::size_t(i)] = *number;
    }
    const std::size_t count = std::size_t(parts.size());
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255)
            return std::nullopt;
    // The last part fills all the bytes the earlier parts leave. In "127.1" there are two parts,
    // so the last may go up to 2^24 - 1 and the result is 127.0.0.1. With a single part the limit
    // is 2^32, exactly the value at which ipv4Number holds larger numbers, so those are refused
    // here.
    if (numbers[count - 1] >= (std::uint64_t(1) << (8 * (5 - count))))
        return std::nullopt;
    std::uint64_t address = numbers[count - 1];
    for (std::size_t i = 0; i + 1 < count; ++i)
        address += numbers[i] << (8 * (3 - i));
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// Takes the text between the brackets and returns the shortened address with brackets put back.
// Pieces are first filled from the left, and those after a "::" are moved to the right end once
// their number is known.
std::optional<QString> parseIPv6(const std::u32string& input) {
    std::array<std::uint16_t, 8> address{};
    int pieceIndex = 0;
    // Index of the first piece after "::", or -1 while none has been seen; a second "::" would be
    // ambiguous and is refused.
    int compress = -1;
    std::size_t pointer = 0;
    // Past the end this yields a value that equals no character, so the look-ahead tests below
    // fail there without bounds checks of their own.
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : char32_t(0xFFFFFFFF); };
    if (at(pointer) == U':') {
        if (at(pointer + 1) != U':')
            return std::nullopt;
        pointer += 2;
        // The "::" itself takes up one piece, which stays zero. It therefore stands for at least
        // one zero piece.
        ++pieceIndex;
        compress = pieceIndex;
    }
    while (pointer < input.size()) {
        if (pieceIndex == 8)
            return std::nullopt;
        // The colon that ended the previous piece is already consumed, so a colon in this place is
        // the second half of a "::".
        if (at(pointer) == U':') {
            if (compress >= 0)
                return std::nullopt;
            ++pointer;
            ++pieceIndex;
            compress = pieceIndex;
            continue;
        }
        int value = 0, length = 0;
        while (length < 4 && isAsciiHexDigit(at(pointer))) {
            value = value * 16 + hexValue(at(pointer));
            ++pointer;
            ++length;
        }
        if (at(pointer) == U'.') {
            if (length == 0)
                return std::nullopt;
            // The digits just read as hexadecimal were the first decimal number of an embedded
            // IPv4 address, so step back and read them again in base ten.
            pointer -= std::size_t(length);
            // The IPv4 tail fills two pieces, so it can start at piece 6 at the latest.
            if (pieceIndex > 6)
                return std::nullopt;
            int numbersSeen = 0;
            while (pointer < input.size()) {
                int ipv4Piece = -1;
                if (numbersSeen > 0) {
                    if (at(pointer) == U'.' && numbersSeen < 4)
                        ++pointer;
                    else
                        return std::nullopt;
                }
                if (!isAsciiDigit(at(pointer)))
                    return std::nullopt;
                while (isAsciiDigit(at(pointer))) {
                    const int number = int(at(pointer) - U'0');
                    // A number that already reads 0 may not go on, so "01" is refused and there is
                    // no octal reading as in parseIPv4.
                    if (ipv4Piece == -1)
                        ipv4Piece = number;
                    else if (ipv4Piece == 0)
                        return std::nullopt;
                    else
                        ipv4Piece = ipv4Piece * 10 + number;
                    if (ipv4Piece > 255)
                        return std::nullopt;
                    ++pointer;
                }
                // Two numbers share a piece, the first in the high byte: 1 and 2 give 0x0102. The
                // index moves on after the second and fourth number only.
                address[std::size_t(pieceIndex)] = std::uint16_t(address[std::size_t(pieceIndex)] * 0x100 + ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return std::nullopt;
            // The loop above ends only at the end of the input, so a dotted tail is the last thing
            // in the address.
            break;
        }
        if (at(pointer) == U':') {
            ++pointer;
            // A single colon at the end promises a piece that does not come. A closing "::"
            // passes, as its second colon is still unread at this point.
            if (pointer >= input.size())
                return std::nullopt;
        } else if (pointer < input.size()) {
            return std::nullopt;
        }
        address[std::size_t(pieceIndex)] = std::uint16_t(value);
        ++pieceIndex;
    }
    if (compress >= 0) {
        // Swaps the pieces after the "::" to the end, last one first, and leaves zeros in their
        // old places. "1::2" has 1 at index 0, 2 at index 2 and compress 2, so one swap puts the 2
        // at index 7.
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[std::size_t(pieceIndex)], address[std::size_t(compress + swaps - 1)]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }
    // Serialised with the first longest run of two or more zero pieces compressed.
    int runStart = -1, runLength = 0;
    for (int i = 0; i < 8;) {
        if (address[std::size_t(i)] != 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < 8 && address[std::size_t(end)] == 0)
            ++end;
        // The strict comparison keeps the earlier of two equally long runs, so that each address
        // has one spelling.
        if (end - i > runLength && end - i >= 2) {
            runStart = i;
            runLength = end - i;
        }
        i = end;
    }
    QString text = QStringLiteral("[");
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[std::size_t(i)] == 0)
            continue;
        ignore0 = false;
        if (i == runStart) {
            // After an earlier piece its own colon is already written, so one more completes the
            // "::"; at the very start both are needed.
            text += i == 0 ? QStringLiteral("::") : QStringLiteral(":");
            ignore0 = true;
            continue;
        }
        text += QString::number(address[std::size_t(i)], 16);
        if (i != 7)
            text += u':';
    }
    return text + u']';
}

// Domain to ASCII: UTS #46 processing as the standard calls it (no hyphen checks, bidi and joiner
// checks, nontransitional, no DNS length check), followed by the standard's own checks.
std::optional<QString> domainToAscii(const QString& domain) {
    UErrorCode status = U_ZERO_ERROR;
    // Opened at the first call and shared by all later ones for the rest of the run, so it must
    // not be closed here.
    static UIDNA* const idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    if (!idna)
        return std::nullopt;
    // What the standard does not check: hyphens anywhere, and the lengths a DNS name may have.
    constexpr uint32_t allowed = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                 UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                 UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    // A first guess at the space needed. If it is too small, the call reports the full length and
    // the second round runs with a buffer of that size plus one.
    QString ascii(std::max<qsizetype>(domain.size() * 4 + 16, 64), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        // ICU functions do nothing when handed a status that already holds a failure, so the
        // overflow of the first round has to be cleared before the second.
        status = U_ZERO_ERROR;
        const int32_t length =
            uidna_nameToASCII(idna, reinterpret_cast<const UChar*>(domain.utf16()), int32_t(domain.size()),
                              reinterpret_cast<UChar*>(ascii.data()), int32_t(ascii.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            ascii.resize(length + 1);
            continue;
        }
        // Faults in the name itself are reported in info.errors while status still shows success,
        // so both have to be looked at.
        if (U_FAILURE(status) || (info.errors & ~allowed) != 0)
            return std::nullopt;
        ascii.truncate(length);
        // A name made only of characters that the mapping drops, such as soft hyphens, ends up
        // empty, and the empty-label error is among those allowed above.
        if (ascii.isEmpty())
            return std::nullopt;
        return ascii;
    }
    return std::nullopt;
}

// The basic URL parser's states that an absolute address of a web scheme passes through.
enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    PathStart,
    Path,
    Query,
    Fragment,
};

// Works on the encoded segment. percentEncode leaves "%" alone, so a "%2e" typed in the address is
// still there to be recognised.
bool isSingleDot(const QString& segment) {
    return segment == QLatin1String(".") || segment.compare(QLatin1String("%2e"), Qt::CaseInsensitive) == 0;
}

bool isDoubleDot(const QString& segment) {
    static const char* const forms[] = {"..", ".%2e", "%2e.", "%2e%2e"};
    for (const char* form : forms)
        if (segment.compare(QLatin1String(form), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Returns bytes and not a QString because the decoded result need not be valid UTF-8; the caller
// chooses how to read it.
QByteArray WebUrl::PercentDecoded(const QString& text) {
    return percentDecoded(text.toUtf8());
}

bool WebUrl::IsWebScheme(const QString& scheme) {
    return webScheme(scheme) != nullptr;
}

// Returns the normalised host: an IPv6 address in brackets, a dotted IPv4 address, or an ASCII
// domain name. Anything else, an empty host included, gives no value.
std::optional<QString> WebUrl::ParseHost(const QString& input) {
    if (input.startsWith(u'[')) {
        if (!input.endsWith(u']') || input.size() < 2)
            return std::nullopt;
        return parseIPv6(codePoints(input.mid(1, input.size() - 2)));
    }
    // The host is percent-decoded and read as UTF-8, an ill-formed sequence as U+FFFD.
    const QString domain = QString::fromUtf8(percentDecoded(input.toUtf8()));
    const std::optional<QString> ascii = domainToAscii(domain);
    if (!ascii)
        return std::nullopt;
    // This has to follow decoding and mapping, since both can bring forth delimiters: "a%2Fb"
    // looks harmless as typed but decodes to "a/b".
    for (const QChar c : *ascii)
        if (isForbiddenDomainCodePoint(c.unicode()))
            return std::nullopt;
    if (endsInANumber(*ascii))
        return parseIPv4(*ascii);
    return ascii;
}

// Each round of the loop feeds one code point to the current state. A state that meets a character
// belonging to the next one lowers the pointer, so the loop's increment presents the same
// character again.
std::optional<WebUrl> WebUrl::Parse(const QString& input) {
    // Blanks and C0 controls at the ends go, and every tab and line break inside.
    std::u32string text = codePoints(input);
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] <= 0x20)
        ++begin;
    while (end > begin && text[end - 1] <= 0x20)
        --end;
    std::u32string points;
    points.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] != 0x09 && text[i] != 0x0A && text[i] != 0x0D)
            points += text[i];

    WebUrl url;
    const WebScheme* scheme = nullptr;
    State state = State::SchemeStart;
    std::u32string buffer;
    bool atSignSeen = false, insideBrackets = false, passwordTokenSeen = false;
    // Lies beyond the Unicode range, so no code point of the input can be mistaken for the end.
    constexpr char32_t eof = 0xFFFFFFFF;
    // The pointer runs one past the end, where it meets the end-of-file code point.
    for (std::ptrdiff_t pointer = 0; pointer <= std::ptrdiff_t(points.size()); ++pointer) {
        const char32_t c = pointer < std::ptrdiff_t(points.size()) ? points[std::size_t(pointer)] : eof;
        const auto remainingStartsWith = [&](char32_t next) {
            return pointer + 1 < std::ptrdiff_t(points.size()) && points[std::size_t(pointer + 1)] == next;
        };
        switch (state) {
        case State::SchemeStart:
            if (!isAsciiAlpha(c))
                return std::nullopt; // no scheme, and no base to be relative to
            buffer += asciiLower(c);
            state = State::Scheme;
            break;
        case State::Scheme:
            if (isAsciiAlpha(c) || isAsciiDigit(c) || c == U'+' || c == U'-' || c == U'.') {
                buffer += asciiLower(c);
            } else if (c == U':') {
                scheme = webScheme(fromPoints(buffer));
                if (!scheme)
                    return std::nullopt;
                url.mScheme = QLatin1String(scheme->name);
                buffer.clear();
                state = State::SpecialAuthoritySlashes;
            } else {
                return std::nullopt;
            }
            break;
        case State::SpecialAuthoritySlashes:
            if (c == U'/' && remainingStartsWith(U'/')) {
                ++pointer;
            } else {
                --pointer;
            }
            state = State::SpecialAuthorityIgnoreSlashes;
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != U'/' && c != U'\\') {
                state = State::Authority;
                --pointer;
            }
            break;
        // Collects text until it is known whether it was credentials, ended by "@", or the
        // beginning of the host.
        case State::Authority:
            if (c == U'@') {
                // The previous "@" turned out to belong to the credentials, so it is put back in
                // encoded form. In "a@b@host" the user name becomes "a%40b" and the host stays
                // "host".
                if (atSignSeen)
                    buffer.insert(0, U"%40");
                atSignSeen = true;
                for (const char32_t b : buffer) {
                    // Only the first colon separates name and password. Later ones are encoded
                    // into the password, so "u:p:q@" gives the password "p%3Aq".
                    if (b == U':' && !passwordTokenSeen) {
                        passwordTokenSeen = true;
                        continue;
                    }
                    percentEncode(b, EncodeSet::Userinfo, passwordTokenSeen ? url.mPassword : url.mUsername);
                }
                buffer.clear();
            } else if (c == eof || c == U'/' || c == U'?' || c == U'#' || c == U'\\') {
                if (atSignSeen && buffer.empty())
                    return std::nullopt;
                // Goes back over the collected text, which was the host after all. The extra one
                // makes up for the loop's increment, so Host starts at the first character after
                // the last "@".
                pointer -= std::ptrdiff_t(buffer.size()) + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer += c;
            }
            break;
        case State::Host:
            // Inside brackets a colon is part of an IPv6 address; outside them it begins the port.
            if ((c == U':' && !insideBrackets) || c == eof || c == U'/' || c == U'?' || c == U'#' || c == U'\\') {
                // A web address always names a host.
                if (buffer.empty())
                    return std::nullopt;
                const std::optional<QString> host = ParseHost(fromPoints(buffer));
                if (!host)
                    return std::nullopt;
                url.mHost = *host;
                buffer.clear();
                if (c == U':') {
                    state = State::Port;
                } else {
                    state = State::PathStart;
                    --pointer;
                }
            } else {
                if (c == U'[')
                    insideBrackets = true;
                else if (c == U']')
                    insideBrackets = false;
                buffer += c;
            }
            break;
        case State::Port:
            if (isAsciiDigit(c)) {
                buffer += c;
            } else if (c == eof || c == U'/' || c == U'?' || c == U'#' || c == U'\\') {
                if (!buffer.empty()) {
                    long port = 0;
                    for (const char32_t digit : buffer) {
                        port = port * 10 + long(digit - U'0');
                        // Testing after every digit stops a long run of digits before the sum can
                        // overflow. Leading zeros do no harm: "0080" is 80.
                        if (port > 65535)
                            return std::nullopt;
                    }
                    url.mPort = port == scheme->defaultPort ? -1 : int(port);
                    buffer.clear();
                }
                state = State::PathStart;
                --pointer;
            } else {
                return std::nullopt;
            }
            break;
        case State::PathStart:
            state = State::Path;
            if (c != U'/' && c != U'\\')
                --pointer;
            break;
        case State::Path:
            if (c == eof || c == U'/' || c == U'\\' || c == U'?' || c == U'#') {
                const QString segment = fromPoints(buffer);
                const bool slash = c == U'/' || c == U'\\';
                if (isDoubleDot(segment)) {
                    // At the root there is nothing left to remove, so surplus ".." segments have
                    // no effect.
                    if (!url.mPath.isEmpty())
                        url.mPath.removeLast();
                    // A dot segment at the end still names a folder, and the empty segment keeps
                    // its slash: "/a/b/.." becomes "/a/". When a slash follows, the next segment
                    // supplies it.
                    if (!slash)
                        url.mPath.append(QString());
                } else if (isSingleDot(segment)) {
                    if (!slash)
                        url.mPath.append(QString());
                } else {
                    url.mPath.append(segment);
                }
                buffer.clear();
                if (c == U'?') {
                    url.mQuery = QString();
                    state = State::Query;
                } else if (c == U'#') {
                    url.mFragment = QString();
                    state = State::Fragment;
                }
            } else {
                // The buffer holds the segment encoded: the dot tests read "%2e" as written.
                QString encoded;
                percentEncode(c, EncodeSet::Path, encoded);
                buffer += codePoints(encoded);
            }
            break;
        case State::Query:
            if (c == eof || c == U'#') {
                *url.mQuery += percentEncoded(buffer, EncodeSet::SpecialQuery);
                buffer.clear();
                if (c == U'#') {
                    url.mFragment = QString();
                    state = State::Fragment;
                }
            } else {
                buffer += c;
            }
            break;
        // Nothing ends a fragment but the end of the input, and a further "#" is kept unencoded.
        case State::Fragment:
            if (c != eof)
                percentEncode(c, EncodeSet::Fragment, *url.mFragment);
            break;
        }
    }
    if (state != State::Path && state != State::Query && state != State::Fragment)
        return std::nullopt;
    return url;
}

// Every segment brings its own leading slash, so an empty last segment shows as a trailing one:
// "a" and "" give "/a/".
QString WebUrl::Path() const {
    QString path;
    for (const QString& segment : mPath)
        path += u'/' + segment;
    return path;
}

qsizetype WebUrl::AuthorityLength() const {
    qsizetype length = mScheme.size() + 3 + mHost.size();
    if (!mUsername.isEmpty() || !mPassword.isEmpty())
        length += mUsername.size() + (mPassword.isEmpty() ? 0 : mPassword.size() + 1) + 1;
    if (mPort >= 0)
        length += 1 + QString::number(mPort).size();
    return length;
}

QString WebUrl::Serialized() const {
    QString text = mScheme + QStringLiteral("://");
    // A password without a user name still needs the "@", and is written as ":p@".
    if (!mUsername.isEmpty() || !mPassword.isEmpty()) {
        text += mUsername;
        if (!mPassword.isEmpty())
            text += u':' + mPassword;
        text += u'@';
    }
    text += mHost;
    if (mPort >= 0)
        text += u':' + QString::number(mPort);
    text += Path();
    if (mQuery)
        text += u'?' + *mQuery;
    if (mFragment)
        text += u'#' + *mFragment;
    return text;
}
