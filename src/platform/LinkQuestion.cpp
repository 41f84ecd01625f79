#include "platform/LinkQuestion.h"

#include "platform/DialogService.h"
#include "platform/WebUrl.h"

#include <QChar>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace {

struct AddressCodeRange {
    char32_t first;
    char32_t last;
};

// The tables below are printed by tools/link_characters.cpp from the Unicode 15.0 data of ICU 72;
// Qt gives categories, decompositions and combining classes, but none of these properties.

// Default_Ignorable_Code_Point (DerivedCoreProperties.txt): what a renderer draws nothing for when
// it does not know it, among them the letters and marks of this kind (the Hangul fillers, the
// variation selectors, the combining grapheme joiner) that their categories do not give away.
constexpr AddressCodeRange kDefaultIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Symbols and marks whose glyph in the code charts is empty, though they are neither spaces nor
// default-ignorable: BRAILLE PATTERN BLANK, KHITAN SMALL SCRIPT FILLER, MUSICAL SYMBOL NULL NOTEHEAD.
// No Unicode property names them: they are taken from the charts.
constexpr AddressCodeRange kBlankGlyphs[] = {{0x2800, 0x2800}, {0x16FE4, 0x16FE4}, {0x1D159, 0x1D159}};

// Characters that look like one of / \ . : @ ? # % (confusables.txt of Unicode's security data:
// the skeleton holds one of them) or that a host name reads as the dot between its labels (UTS #46),
// and whose compatibility form, looked at below, does not show it; letters and digits of words are
// left out, so that a path in their script stays readable.
constexpr AddressCodeRange kSeparatorLookAlikes[] = {
    {0x02D0, 0x02D0},   {0x02F8, 0x02F8},   {0x0589, 0x0589}, {0x05C3, 0x05C3}, {0x0609, 0x060A},
    {0x066A, 0x066A},   {0x0701, 0x0704},   {0x16EC, 0x16EC}, {0x1735, 0x1735}, {0x1803, 0x1803},
    {0x1809, 0x1809},   {0x2030, 0x2031},   {0x2041, 0x2041}, {0x2044, 0x2044}, {0x2052, 0x2052},
    {0x205A, 0x205A},   {0x2215, 0x2216},   {0x2236, 0x2236}, {0x244A, 0x244A}, {0x2571, 0x2571},
    {0x27C8, 0x27C9},   {0x27CB, 0x27CB},   {0x27CD, 0x27CD}, {0x29F4, 0x29F6}, {0x29F8, 0x29F9},
    {0x2AFB, 0x2AFB},   {0x2AFD, 0x2AFD},   {0x2CF9, 0x2CF9}, {0x2F02, 0x2F03}, {0x3002, 0x3002},
    {0x3033, 0x3033},   {0x31D3, 0x31D4},   {0xA4F8, 0xA4F8}, {0xA4FA, 0xA4FB}, {0xA4FD, 0xA4FE},
    {0xA60E, 0xA60E},   {0xA6EB, 0xA6EB},   {0xA789, 0xA789}, {0xFF61, 0xFF61}, {0x10A50, 0x10A50},
    {0x1D20F, 0x1D20F}, {0x1D23A, 0x1D23B},
};

template <std::size_t N> bool inAddressCodeRanges(const AddressCodeRange (&table)[N], char32_t c) {
    const auto after =
        std::upper_bound(std::begin(table), std::end(table), c,
                         [](char32_t value, const AddressCodeRange& range) { return value < range.first; });
    return after != std::begin(table) && c <= std::prev(after)->last;
}

// The characters that divide an address or encode one.
bool isAddressSeparator(QChar c) {
    return QStringView(u"/\\.:@?#%").contains(c);
}

// Whether a character of the address shows encoded rather than as itself. The rule: encoded is
// whatever, read as itself, lets the text say another address than the one it is. That is a
// character that draws nothing (controls, format characters such as the bidirectional and
// zero-width ones, every space, the ASCII blank too, unassigned and private code points, the
// default-ignorable ones, those whose glyph is blank), one that is drawn over its neighbours (an
// enclosing mark), and one that looks like a character dividing an address (a compatibility form
// holding one of them or a space, or a known look-alike), since that makes a user part or a path
// read as a host. Nonspacing marks have a rule of their own (readableAddressRest).
bool addressEncodes(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    if (inAddressCodeRanges(kDefaultIgnorable, c) || inAddressCodeRanges(kBlankGlyphs, c) ||
        inAddressCodeRanges(kSeparatorLookAlikes, c))
        return true;
    if (QChar::decompositionTag(c) == QChar::NoDecomposition)
        return false;
    const QString folded = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);
    return std::any_of(folded.begin(), folded.end(),
                       [](QChar f) { return f.unicode() <= 0x20 || isAddressSeparator(f); });
}

int addressHexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The byte of the escape "%XX" at at, or -1.
int addressEscapedByte(QStringView text, qsizetype at) {
    if (at + 2 >= text.size() || text[at] != u'%')
        return -1;
    const int high = addressHexDigit(text[at + 1]), low = addressHexDigit(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The character beyond ASCII whose UTF-8 bytes the escapes at at spell, with the length of those
// escapes; a length of 0 when they spell none (ASCII, a broken or overlong sequence, a surrogate).
qsizetype addressEscapedCharacter(QStringView text, qsizetype at, char32_t* character) {
    const int lead = addressEscapedByte(text, at);
    int follow = 0;
    char32_t c = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    for (int n = 1; n <= follow; ++n) {
        const int byte = addressEscapedByte(text, at + 3 * n);
        if (byte < 0x80 || byte > 0xBF)
            return 0;
        c = (c << 6) | char32_t(byte & 0x3F);
    }
    if (c < least || c > 0x10FFFF || QChar::isSurrogate(c))
        return 0;
    *character = c;
    return 3 * (follow + 1);
}

// Nonspacing marks are drawn on the character before them. One stays readable on a letter or
// digit, up to three on one (what the scripts that stack them write); on anything else, as an
// overlay struck through its base, or piled higher, marks change how their neighbours read or
// cover the text, and are encoded.
constexpr int kMarksShownOnALetter = 3;

// The text after the host (the fully encoded path, query and fragment) with the escapes of
// characters beyond ASCII that read as themselves written as those characters. Escapes of ASCII
// stay: the address carries them so that they do not act as what they are.
QString readableAddressRest(QStringView encoded) {
    QString shown;
    shown.reserve(encoded.size());
    bool onLetter = false;
    int marks = 0;
    for (qsizetype i = 0; i < encoded.size();) {
        char32_t c = 0;
        const qsizetype length = addressEscapedCharacter(encoded, i, &c);
        if (length == 0) {
            const qsizetype take = addressEscapedByte(encoded, i) >= 0 ? 3 : 1;
            shown += encoded.mid(i, take);
            onLetter = take == 1 && encoded[i].isLetterOrNumber();
            marks = 0;
            i += take;
            continue;
        }
        const QChar::Category category = QChar::category(c);
        bool encode = addressEncodes(c);
        if (category == QChar::Mark_NonSpacing)
            encode = encode || !onLetter || QChar::combiningClass(c) == 1 || marks >= kMarksShownOnALetter;
        if (encode) {
            shown += encoded.mid(i, length);
            onLetter = false;
            marks = 0;
        } else {
            shown += QString::fromUcs4(&c, 1);
            if (category == QChar::Mark_NonSpacing) {
                ++marks;
            } else if (category != QChar::Mark_SpacingCombining) {
                onLetter = QChar::isLetterOrNumber(c);
                marks = 0;
            }
        }
        i += length;
    }
    return shown;
}

// The text of url that the question shows. It starts from the fully encoded text, in which the host
// is in ASCII and every character beyond ASCII is escaped, and writes out those after the host that
// read as themselves, so that a path in any script stays readable. The user part stays encoded
// whole: it carries nothing the user needs to read, and is where an address hides its host.
QString shownAddress(const QUrl& url) {
    const QString encoded = url.toString(QUrl::FullyEncoded);
    const QString authority =
        url.toString(QUrl::FullyEncoded | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!encoded.startsWith(authority))
        return encoded;
    const QString shown = authority + readableAddressRest(QStringView(encoded).mid(authority.size()));
    // The text shown must give back the address itself, byte for byte; should it not, the fully
    // encoded one does.
    return QUrl::fromEncoded(shown.toUtf8()).toEncoded() == url.toEncoded() ? shown : encoded;
}

// A "%" that starts no escape is one for the browser, and is the same character written "%25"; QUrl
// reads an address holding one by escaping every "%" of it, and so another address. It is written
// "%25" first.
QString withLonePercentsEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        escaped += text.at(i);
        if (text.at(i) == u'%' && addressEscapedByte(text, i) < 0)
            escaped += QLatin1String("25");
    }
    return escaped;
}

// Whether two readings name one resource: the same scheme, user part, host and port, and paths,
// queries and fragments that differ at most in which characters are escaped.
bool readsAlike(const WebUrl& one, const std::optional<WebUrl>& other) {
    const auto decoded = [](const std::optional<QString>& part) {
        return part ? std::optional<QByteArray>(WebUrl::PercentDecoded(*part)) : std::nullopt;
    };
    return other && one.Scheme() == other->Scheme() && decoded(one.Username()) == decoded(other->Username()) &&
           decoded(one.Password()) == decoded(other->Password()) && one.Host() == other->Host() &&
           one.Port() == other->Port() &&
           decoded(one.Path()) == decoded(other->Path()) && decoded(one.Query()) == decoded(other->Query()) &&
           decoded(one.Fragment()) == decoded(other->Fragment());
}

} // namespace

LinkQuestion::LinkQuestion(const QString& address) {
    const QString read = AsBrowsersRead(address);
    const qsizetype colon = read.indexOf(u':');
    if (colon > 0 && WebUrl::IsWebScheme(read.left(colon)))
        readWebAddress(read);
    else
        readAddress(QUrl(read, QUrl::TolerantMode));
}

// A web address is read by the browser's rules: QUrl's generic reading of "https:user@host" has no
// host at all, where a browser goes to that host. What is shown and opened is the reading's
// normal text, which QUrl and the browser then read alike.
void LinkQuestion::readWebAddress(const QString& address) {
    const std::optional<WebUrl> web = WebUrl::Parse(address);
    if (!web)
        return;
    const QString serialized = withLonePercentsEscaped(web->Serialized());
    const QByteArray bytes = serialized.toUtf8();
    const QUrl url = QUrl::fromEncoded(bytes);
    // The opener hands on QUrl's text of the address, which writes some characters in another
    // form (an escape for "|", "A" for "%41"). The browser must read that text as this address:
    // the same host and user part, and the same characters after them.
    if (!url.isValid() || !readsAlike(*web, WebUrl::Parse(QString::fromLatin1(url.toEncoded()))))
        return;
    mUrl = url;
    mHost = web->Host();
    mHasUserPart = !web->Username().isEmpty() || !web->Password().isEmpty();
    // (A user part's lone "%" is longer now by its "25".)
    const qsizetype authority = withLonePercentsEscaped(web->Serialized().left(web->AuthorityLength())).size();
    mAddress = serialized.left(authority) + readableAddressRest(QStringView(serialized).mid(authority));
    if (QUrl::fromEncoded(mAddress.toUtf8()).toEncoded() != mUrl.toEncoded())
        mAddress = serialized;
}

void LinkQuestion::readAddress(const QUrl& url) {
    if (!url.isValid())
        return;
    mAddress = shownAddress(url);
    // What opens is the reading of the text shown. It has the address's own bytes; it is read
    // again because Qt keeps a few characters (a second "#", a noncharacter) in another form inside
    // than the text gives back, so that the two would be the same address only byte for byte.
    mUrl = QUrl::fromEncoded(mAddress.toUtf8());
    mHost = mUrl.host(QUrl::FullyEncoded);
    mHasUserPart = !mUrl.userInfo(QUrl::FullyEncoded).isEmpty();
}

bool LinkQuestion::LeavesProgram(const QString& scheme) {
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("tel")};
    return schemes.contains(scheme);
}

QString LinkQuestion::AsBrowsersRead(const QString& address) {
    qsizetype start = 0, end = address.size();
    while (start < end && address.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && address.at(end - 1).unicode() <= 0x20)
        --end;
    QString read = address.mid(start, end - start);
    read.remove(QLatin1Char('\t'));
    read.remove(QLatin1Char('\n'));
    read.remove(QLatin1Char('\r'));
    return read;
}

QString LinkQuestion::Host() const {
    return mHost;
}

QString LinkQuestion::Explanation() const {
    const QString host = Host();
    if (!mHasUserPart || host.isEmpty())
        return mAddress;
    // First: an address of any length, which the box may show only in part, cannot push it away.
    return QStringLiteral("This link goes to the host ") + host + QStringLiteral(".\n") + mAddress;
}

bool LinkQuestion::Ask(QWidget* parent) const {
    if (!mUrl.isValid())
        return false;
    DialogService::Message prompt;
    prompt.Kind = DialogService::Icon::Caution;
    prompt.Title = QStringLiteral("External Link pressed");
    prompt.Text = QStringLiteral("This is an external link to an unknown source. Do you wish to contine?");
    prompt.Explanation = Explanation();
    prompt.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    prompt.DefaultButton = 0;
    prompt.CancelButton = 1;
    return DialogService::Instance().ShowMessage(parent, prompt) == 0;
}
