#include "RenderSupport.h"

#include "suite/svg/TarveshFontAwesome.h"

#include "ProgramIcons.h"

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
