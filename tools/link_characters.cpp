// Prints the character tables of src/platform/LinkQuestion.cpp from the Unicode data ICU carries.
// Not part of the build; run it again when the tables should follow a newer Unicode:
//   g++ tools/link_characters.cpp -o /tmp/link_characters $(pkg-config --cflags --libs icu-i18n icu-uc)
//   /tmp/link_characters
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <cstdio>

namespace {

// The characters that divide an address, or encode one (and a blank).
bool holdsSeparator(const icu::UnicodeString& text) {
    for (int i = 0; i < text.length(); ++i) {
        switch (text[i]) {
        case u'/': case u'\\': case u'.': case u':': case u'@': case u'?': case u'#': case u'%': case u' ':
            return true;
        default:
            break;
        }
    }
    return false;
}

void printRange(UChar32 first, UChar32 last) {
    char name[128];
    UErrorCode error = U_ZERO_ERROR;
    u_charName(first, U_UNICODE_CHAR_NAME, name, sizeof name, &error);
    std::printf("    {0x%04X, 0x%04X}, // %s%s\n", first, last, U_SUCCESS(error) && name[0] ? name : "unassigned",
                first == last ? "" : " ...");
}

} // namespace

// Prints the runs of code points for which holds(c) is true.
template <typename Holds>
void printRanges(Holds holds) {
    UChar32 start = -1;
    for (UChar32 c = 0; c <= 0x110000; ++c) {
        const bool in = c <= 0x10FFFF && holds(c);
        if (in && start < 0)
            start = c;
        if (!in && start >= 0) {
            printRange(start, c - 1);
            start = -1;
        }
    }
}

int main() {
    UErrorCode error = U_ZERO_ERROR;
    USpoofChecker* spoof = uspoof_open(&error);
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(error);
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_UNICODE, &error);
    if (U_FAILURE(error))
        return 1;
    std::printf("// Unicode %s\n\n// Default_Ignorable_Code_Point\n", U_UNICODE_VERSION);
    printRanges([](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0; });
    std::printf("\n// Separator look-alikes that NFKC leaves alone\n");
    printRanges([&](UChar32 c) {
        if (c < 0x80 || !u_isdefined(c))
            return false;
        switch (u_charType(c)) {
        // Letters and digits of words, and the spacing marks of their scripts, stay readable; spaces
        // and separators are encoded by their category.
        case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER: case U_COMBINING_SPACING_MARK:
        case U_SPACE_SEPARATOR: case U_LINE_SEPARATOR: case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            break;
        }
        const icu::UnicodeString one(c);
        UErrorCode status = U_ZERO_ERROR;
        if (holdsSeparator(nfkc->normalize(one, status)))
            return false;
        icu::UnicodeString skeleton;
        uspoof_getSkeletonUnicodeString(spoof, 0, one, skeleton, &status);
        // What a host name reads as a dot between its labels.
        const icu::UnicodeString label = icu::UnicodeString(u"a") + one + icu::UnicodeString(u"b");
        UChar read[64];
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode readStatus = U_ZERO_ERROR;
        const int32_t length = uidna_nameToUnicode(idna, label.getBuffer(), label.length(), read, 64, &info, &readStatus);
        const bool labelDot = U_SUCCESS(readStatus) && icu::UnicodeString(read, length).indexOf(u'.') >= 0;
        return holdsSeparator(skeleton) || labelDot;
    });
    uidna_close(idna);
    uspoof_close(spoof);
    return 0;
}
