#include "RenderSupport.h"

#include "suite/svg/TarveshFontAwesome.h"

#include "platform/RuntimeException.h"

#include <QSet>

#include <gtest/gtest.h>

using T = TarveshFontAwesome::IconTypes;

// Icons drawn ahead while the icon set is read (as the program does for its first window) answer
// only the requests for their own style, name and size, in whatever colour is asked; everything
// else is drawn or refused as without them. Its own process: the icon set is read once.
TEST(IconAheadTest, IconsDrawnAheadAnswerOnlyTheirOwnStyleNameAndSize) {
    TarveshFontAwesome::Preload({
        {T::Solid, "eye", 16, 16},
        {T::Solid, "fa-plus", 16.5, 12},
        {T::Solid, "no-such-icon", 16, 16},
        {T::Solid, "xmark", 0, 16},
        {T::Brands, "eye", 16, 16},
    });
    const ColorGroup red(Color::RGB(200, 30, 60));
    const QRgb redInk = qRgb(200, 30, 60);
    using Case = IconRequest;
    const Case cases[] = {
        {T::Solid, "eye", red, 16, 16, {16, 16}, redInk},
        {T::Solid, "eye", std::nullopt, 16, 16, {16, 16}, qRgb(0, 0, 0)},
        {T::Regular, "eye", red, 16, 16, {16, 16}, redInk},
        {T::Solid, "plus", red, 16, 12, {16, 12}, redInk},
        {T::Solid, "plus", red, 12, 16, {12, 16}, redInk},
        {T::Solid, "plus", std::nullopt, 16, 12, {16, 12}, qRgb(0, 0, 0)},
        {T::Solid, "xmark", red, 16, 16, {16, 16}, redInk},
    };
    QList<QImage> drawn;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case& c = cases[i];
        drawn << TarveshFontAwesome::Render(c.type, QString::fromLatin1(c.name), c.colour, c.width, c.height);
        ASSERT_EQ(drawn[i].size(), c.size) << "case " << i;
        EXPECT_EQ(inkOf(drawn[i]), QSet<QRgb>{c.ink}) << "case " << i;
    }
    // The coloured icon is the black one in the colour, and the two eyes are different drawings.
    EXPECT_EQ(drawn[0], TarveshFontAwesome::Colorize(drawn[1], red.Value()));
    EXPECT_EQ(drawn[3], TarveshFontAwesome::Colorize(drawn[5], red.Value()));
    EXPECT_NE(drawn[0], drawn[2]);
    // What the drawing ahead passed over is refused as before.
    EXPECT_THROW(TarveshFontAwesome::Render(T::Solid, "no-such-icon", red, 16, 16), KeyNotFoundException);
    EXPECT_THROW(TarveshFontAwesome::Render(T::Solid, "xmark", red, 0, 16), RuntimeException);
    EXPECT_THROW(TarveshFontAwesome::Render(T::Brands, "eye", red, 16, 16), KeyNotFoundException);
}
