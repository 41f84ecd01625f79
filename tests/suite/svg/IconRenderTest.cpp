#include "RenderSupport.h"

#include "suite/svg/TarveshFontAwesome.h"

#include "FakeAppearanceSupport.h"
#include "ProgramIcons.h"
#include "platform/RuntimeException.h"

#include <QSet>

#include <gtest/gtest.h>

using T = TarveshFontAwesome::IconTypes;

TEST(IconRenderTest, EveryIconTheProgramAsksForIsDrawn) {
    const QStringList solid = ProgramSolidIcons();
    const auto check = [](T type, const QString& name) {
        const QImage icon = TarveshFontAwesome::Render(type, name, std::nullopt, 32, 32);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        // Icons cover a good part of their square, but not all of it.
        const int painted = paintedPixels(icon);
        EXPECT_GT(painted, 32 * 32 / 10) << name.toStdString();
        EXPECT_LT(painted, 32 * 32) << name.toStdString();
    };
    for (const QString& name : solid)
        check(T::Solid, name);
    check(T::Brands, "git-alt");
    check(T::Regular, "eye");
}

TEST(IconRenderTest, IconInAColourHasThatColour) {
    const QImage icon =
        TarveshFontAwesome::Render(T::Solid, "plus", ColorGroup(Color::RGB(200, 30, 60)), 32, 32);
    ASSERT_FALSE(icon.isNull());
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(c, QColor(200, 30, 60)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 50);
    // The plus has its bars through the middle and nothing in the corners.
    EXPECT_EQ(icon.pixelColor(16, 16), QColor(200, 30, 60));
    EXPECT_EQ(icon.pixelColor(1, 1).alpha(), 0);
}

TEST(IconRenderTest, SvgFrontEndPictureHasTheViewBoxSize) {
    const QImage picture = TarveshSVGPelmore::ToPicture(
        "<svg viewBox='0 0 20 10'><path d='M0 0 H20 V10 H0 Z' fill='#00ff00'/></svg>");
    ASSERT_EQ(picture.size(), QSize(20, 10));
    EXPECT_EQ(picture.pixelColor(19, 9), QColor(Qt::green));
}

// Every window asks for the same few icons again; a picture drawn for one request must never stand
// for another that differs in style, name, size or colour, and asking again gives the same picture.
TEST(IconRenderTest, AnIconAskedAgainIsTheSamePictureAndNoOtherRequestGetsIt) {
    const QRgb red = qRgb(200, 30, 60), blue = qRgb(10, 120, 240), black = qRgb(0, 0, 0);
    using Case = IconRequest;
    const Case cases[] = {
        {T::Solid, "plus", ColorGroup(Color::RGB(200, 30, 60)), 32, 32, {32, 32}, red},
        {T::Solid, "plus", ColorGroup(Color::RGB(10, 120, 240)), 32, 32, {32, 32}, blue},
        {T::Solid, "fa-plus", ColorGroup(Color::RGB(10, 120, 240)), 32, 32, {32, 32}, blue},
        {T::Solid, "plus", std::nullopt, 32, 32, {32, 32}, black},
        {T::Solid, "plus", ColorGroup(Color::RGB(200, 30, 60)), 16, 12, {16, 12}, red},
        // Sizes are whole pixels: the fractions ask for the picture just above.
        {T::Solid, "plus", ColorGroup(Color::RGB(200, 30, 60)), 16.9, 12.2, {16, 12}, red},
        {T::Solid, "eye", ColorGroup(Color::RGB(200, 30, 60)), 32, 32, {32, 32}, red},
        {T::Regular, "eye", ColorGroup(Color::RGB(200, 30, 60)), 32, 32, {32, 32}, red},
    };
    QList<QImage> first;
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
            const Case& c = cases[i];
            const QImage icon = TarveshFontAwesome::Render(c.type, c.name, c.colour, c.width, c.height);
            ASSERT_EQ(icon.size(), c.size) << "pass " << pass << ", case " << i;
            EXPECT_EQ(inkOf(icon), QSet<QRgb>{c.ink}) << "pass " << pass << ", case " << i;
            if (pass == 0)
                first << icon;
            else
                EXPECT_EQ(icon, first[i]) << "case " << i;
        }
    }
    // The solid and the regular eye are different drawings.
    EXPECT_NE(first[6], first[7]);
    // A picture the caller draws on is its own: the next request gets the icon as it was.
    QImage mine = TarveshFontAwesome::Render(T::Solid, "plus", std::nullopt, 32, 32);
    mine.fill(Qt::green);
    EXPECT_EQ(TarveshFontAwesome::Render(T::Solid, "plus", std::nullopt, 32, 32), first[3]);
    // A request that is refused is refused however often the icon was drawn.
    EXPECT_THROW(TarveshFontAwesome::Render(T::Solid, "plus", std::nullopt, 0, 32), RuntimeException);
    EXPECT_THROW(TarveshFontAwesome::Render(T::Solid, "", std::nullopt, 32, 32), RuntimeException);
}

class IconAppearanceTest : public FakeAppearanceTest {};

// A colour group gives the colour of the appearance current when the icon is asked for, also for an
// icon drawn before in the other appearance.
TEST_F(IconAppearanceTest, AnIconFollowsTheAppearanceOfEachRequest) {
    const ColorGroup group(Color::RGB(200, 30, 60), Color::RGB(10, 120, 240));
    const auto ink = [&] { return inkOf(TarveshFontAwesome::Render(T::Solid, "xmark", group, 24, 24)); };
    fake().DarkMode = false;
    EXPECT_EQ(ink(), QSet<QRgb>{qRgb(200, 30, 60)});
    fake().DarkMode = true;
    EXPECT_EQ(ink(), QSet<QRgb>{qRgb(10, 120, 240)});
    fake().DarkMode = false;
    EXPECT_EQ(ink(), QSet<QRgb>{qRgb(200, 30, 60)});
}
