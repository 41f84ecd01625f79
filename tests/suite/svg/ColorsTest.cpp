#include "suite/svg/TarveshSVGPelmore.h"

#include <gtest/gtest.h>

using namespace TarveshSVGPelmore;

namespace {
const Color black = Color::RGB(0, 0, 0);
}

TEST(ColorsTest, PaintValues) {
    struct Case {
        const char* text;
        Color expected;
    };
    const Case cases[] = {
        // Keywords, in any case and with blanks around them.
        {"  DarkOrange ", Color::RGB(255, 140, 0)},
        {"red", Color::RGB(255, 0, 0)},
        {"grey", Color::RGB(128, 128, 128)},
        {"LightGoldenRodYellow", Color::RGB(250, 250, 210)},
        // Hexadecimal, short and long, with and without "#".
        {"#F80", Color::RGB(255, 136, 0)},
        {"f80", Color::RGB(255, 136, 0)},
        {"#ff8800", Color::RGB(255, 136, 0)},
        {"FF8800", Color::RGB(255, 136, 0)},
        // The last digits of the four and eight digit forms are an opacity.
        {"#ff000080", Color::RGB(255, 0, 0, 127)},
        {"#ff0000ff", Color::RGB(255, 0, 0, 0)},
        {"#f008", Color::RGB(255, 0, 0, 119)},
        // The functional form.
        {"rgb(12.9,200,7)", Color::RGB(12, 200, 7)},
        {"RGB(0,0,255)", Color::RGB(0, 0, 255)},
        {"rgb(255, 128, 0)", Color::RGB(255, 128, 0)},
        {"rgb(100%, 50%, 0%)", Color::RGB(255, 127, 0)},
        {"rgb(300,-5,0)", Color::RGB(255, 0, 0)},
        {"rgba(1,2,3,0.5)", Color::RGB(1, 2, 3, 127)},
        {"rgba(1,2,3,1)", Color::RGB(1, 2, 3, 0)},
        {"rgba(1,2,3,0)", Color::RGB(1, 2, 3, 255)},
        {"transparent", Color::RGB(0, 0, 0, 255)},
        // What cannot be read is opaque black, never an error.
        {"rgb(1,2)", black},
        {"rgb 1,2,3", black},
        {"rgb(1,2,3", black},
        {"rgb(1,2,3,4,5)", black},
        {"", black},
        {"#", black},
        {"#12", black},
        {"#12345", black},
        {"#ggg", black},
        {"#zz0000", black},
        {"currentColor", black},
        {"inherit", black},
        {"url(#gradient)", black},
    };
    for (const Case& c : cases) {
        const Color color = determineColor(QString::fromUtf8(c.text));
        EXPECT_EQ(color, c.expected) << "\"" << c.text << "\" gave " << color.ToString().toStdString();
    }
}

TEST(ColorsTest, KeywordTableHoldsTheSvgKeywordsOnly) {
    // Every SVG 1.1 keyword is opaque; spot checks of names that differ from other tables.
    EXPECT_EQ(determineColor("green"), Color::RGB(0, 128, 0));
    EXPECT_EQ(determineColor("lime"), Color::RGB(0, 255, 0));
    EXPECT_EQ(determineColor("darkgrey"), Color::RGB(169, 169, 169));
    EXPECT_EQ(determineColor("navy"), Color::RGB(0, 0, 128));
    // Not SVG 1.1 keywords: read as hexadecimal text, which they are not.
    EXPECT_EQ(determineColor("rebeccapurple"), black);
    EXPECT_EQ(determineColor("buttonface"), black);
}

TEST(ColorsTest, StopColours) {
    struct Case {
        const char* style;
        Color expected;
    };
    const Case cases[] = {
        {"stop-color:#ff0000;stop-opacity:0.5", Color::RGB(255, 0, 0, 127)},
        {"stop-color : blue ; stop-opacity : 0.25", Color::RGB(0, 0, 255, 191)},
        {"STOP-COLOR:green", Color::RGB(0, 128, 0)},
        {"", black},
        {"fill:red", black},
        {"stop-opacity:0", Color::RGB(0, 0, 0, 255)},
        {"stop-color:red;stop-color:blue", Color::RGB(0, 0, 255)},
        // The stop opacity alone decides the transparency.
        {"stop-color:#ff000080", Color::RGB(255, 0, 0)},
        {"stop-color:rgba(0,0,255,0.1);stop-opacity:1", Color::RGB(0, 0, 255)},
        {"stop-opacity:1.5", Color::RGB(0, 0, 0)},
        {"stop-opacity:-1", Color::RGB(0, 0, 0, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetermineStopColor(QString::fromUtf8(c.style)), c.expected) << c.style;
}
