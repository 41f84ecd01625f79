#pragma once

#include <QStringView>

// Reading numbers out of text the forgiving way that attribute and style values need.
class TextNumber {
public:
    // The decimal number at the start of the text ("." as the decimal point, an optional sign and
    // exponent), after any leading blanks; whatever follows it (a unit, "%") is ignored. A text
    // that does not begin with a number gives 0. Never an error.
    static double Val(QStringView text);
    // True when the whole text, blanks at both ends aside, is one decimal number.
    static bool IsNumeric(QStringView text);
    // The length of the number that starts at position start (0 when none does).
    static qsizetype NumberLength(QStringView text, qsizetype start);
};
