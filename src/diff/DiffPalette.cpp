/*
 * Holds the two colour sets as function-local statics, each built on first use and then handed out
 * by reference for the rest of the program. Current only chooses between them and copies nothing,
 * so calling it at every paint is cheap.
 */
#include "diff/DiffPalette.h"

#include "suite/colours/TarveshColors.h"

const DiffPalette& DiffPalette::Light() {
    // The values are matched to the fields by position, in the order the struct declares them. All
    // have the same type, so a swapped pair still compiles; a field added or moved must be
    // followed in both sets.
    static const DiffPalette palette{
        Color::RGB(255, 255, 255), Color::RGB(246, 248, 250), Color::RGB(140, 149, 159),
        Color::RGB(225, 228, 232), Color::RGB(176, 212, 255), Color::RGB(9, 105, 218),
        Color::RGB(36, 41, 47),    Color::RGB(241, 243, 245), Color::RGB(230, 255, 235),
        Color::RGB(20, 110, 40),   Color::RGB(255, 235, 237), Color::RGB(200, 30, 40),
        Color::RGB(255, 248, 197), Color::RGB(140, 90, 0),    Color::RGB(221, 242, 255),
        Color::RGB(9, 105, 218),   Color::RGB(46, 160, 67),   Color::RGB(248, 81, 73),
        Color::RGB(210, 153, 34),  Color::RGB(88, 166, 255),  Color::RGB(255, 68, 51)};
    return palette;
}

const DiffPalette& DiffPalette::Dark() {
    static const DiffPalette palette{
        Color::RGB(13, 17, 23),    Color::RGB(22, 27, 34),   Color::RGB(110, 118, 129),
        Color::RGB(48, 54, 61),    Color::RGB(38, 79, 120),  Color::RGB(88, 166, 255),
        Color::RGB(201, 209, 217), Color::RGB(22, 27, 34),   Color::RGB(16, 42, 24),
        Color::RGB(124, 228, 140), Color::RGB(45, 18, 22),   Color::RGB(255, 123, 114),
        Color::RGB(43, 30, 10),    Color::RGB(210, 153, 34), Color::RGB(12, 35, 55),
        Color::RGB(88, 166, 255),  Color::RGB(46, 160, 67),  Color::RGB(248, 81, 73),
        Color::RGB(210, 153, 34),  Color::RGB(88, 166, 255), Color::RGB(255, 68, 51)};
    return palette;
}

const DiffPalette& DiffPalette::Current() {
    // Bright text implies a dark background. A value of exactly 0.5 counts as light.
    return TarveshColors::SystemAware::TextControl().Value() > 0.5 ? Dark() : Light();
}
