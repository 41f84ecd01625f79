/*
 * Checks icon lookup and rendering against known names, sizes, pixels and error texts. The lookup
 * tests turn each result into a short string, a size, "null" or an error's type and message, so
 * that successes and failures can share one table. The colour tests look at pixels instead, first
 * with a hand-made image passed to Colorize, then with an icon coloured by Render itself. The
 * names and the file size are tied to one particular data file, so replacing that file means
 * updating the figures here.
 */
#include "suite/svg/TarveshFontAwesome.h"

#include "platform/RuntimeException.h"

#include "ProgramIcons.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using T = TarveshFontAwesome::IconTypes;

namespace {

// Returns the raised error as "Type: message" so that a test can compare both at once. A call that
// succeeds gives "no error", which cannot be mistaken for an expected failure.
QString failure(T type, const QString& name, double width, double height) {
    try {
        TarveshFontAwesome::Render(type, name, std::nullopt, width, height);
        return QStringLiteral("no error");
    } catch (const RuntimeException& e) {
        return e.Type() + QStringLiteral(": ") + e.Message();
    }
}

} // namespace

// The data read ahead on its own thread (as the program starts it) is the data of every later use.
TEST(IconSetTest, IconDataHoldsEveryStyle) {
    TarveshFontAwesome::Preload();
    // An assertion, not an expectation: without the file the size and the name counts below would
    // only add misleading failures.
    ASSERT_TRUE(QFileInfo::exists(TarveshFontAwesome::DataPath()))
        << TarveshFontAwesome::DataPath().toStdString();
    EXPECT_EQ(QFileInfo(TarveshFontAwesome::DataPath()).size(), 1973399);
    EXPECT_EQ(TarveshFontAwesome::Names(T::Regular).size(), 163);
    EXPECT_EQ(TarveshFontAwesome::Names(T::Solid).size(), 1392);
    EXPECT_EQ(TarveshFontAwesome::Names(T::Brands).size(), 490);
    // The cast makes a value that names none of the styles; it has to raise an error rather than
    // give an empty list.
    EXPECT_THROW(TarveshFontAwesome::Names(static_cast<T>(3)), KeyNotFoundException);
}

TEST(IconSetTest, EveryIconTheProgramAsksForExists) {
    const QStringList solid = ProgramSolidIcons();
    const QStringList solidNames = TarveshFontAwesome::Names(T::Solid);
    for (const QString& name : solid)
        EXPECT_TRUE(solidNames.contains(name)) << name.toStdString();
    EXPECT_TRUE(TarveshFontAwesome::Names(T::Brands).contains("git-alt"));
    EXPECT_TRUE(TarveshFontAwesome::Names(T::Regular).contains("eye"));
}

TEST(IconSetTest, LookupByStyleAndName) {
    // The outcome is the size in pixels, "null" for a null image, or the error's type and message.
    struct Case {
        T type;
        const char* name;
        double width, height;
        const char* outcome;
    };
    // Sizes are cut to whole pixels, so 10.9 gives 10, and 0.5 gives 0 and a null image, whereas a
    // size of 0 or less is an error. The prefix "fa-" is dropped in either case, but the rest of
    // the name must match exactly, as "XMARK" shows. The failing rows also fix the order of the
    // checks: an empty name is reported before a bad size, and a bad size before an unknown name.
    // "fa-" passes the first check and fails only in the lookup, with nothing left of the name.
    const Case cases[] = {
        {T::Solid, "xmark", 16, 16, "16x16"},
        {T::Solid, "fa-xmark", 16, 16, "16x16"},
        {T::Solid, "FA-xmark", 16, 16, "16x16"},
        {T::Brands, "git-alt", 10.9, 14, "10x14"},
        {T::Regular, "eye", 8, 8, "8x8"},
        {T::Solid, "robot", 16, 16, "16x16"},
        {T::Solid, "0", 4, 4, "4x4"},
        {T::Solid, "xmark", 0.5, 16, "null"},
        {T::Solid, "XMARK", 16, 16, "KeyNotFoundException: Icon name 'XMARK' does not exist."},
        {T::Regular, "xmark", 16, 16, "KeyNotFoundException: Icon name 'xmark' does not exist."},
        {T::Solid, "git-alt", 16, 16, "KeyNotFoundException: Icon name 'git-alt' does not exist."},
        {T::Solid, "fa-", 16, 16, "KeyNotFoundException: Icon name '' does not exist."},
        {T::Solid, "", 0, 16, "RuntimeException: Empty icon name supplied."},
        {T::Solid, "xmark", 0, 16, "RuntimeException: Invalid icon dimensions supplied: 0x16"},
        {T::Solid, "nothing", 16, -1.5, "RuntimeException: Invalid icon dimensions supplied: 16x-1.5"},
        {static_cast<T>(3), "xmark", 16, 16, "KeyNotFoundException: Key not found: "},
    };
    for (const Case& c : cases) {
        QString outcome;
        try {
            const QImage icon = TarveshFontAwesome::Render(c.type, QString::fromUtf8(c.name), std::nullopt,
                                                           c.width, c.height);
            outcome = icon.isNull() ? QStringLiteral("null")
                                    : QStringLiteral("%1x%2").arg(icon.width()).arg(icon.height());
        } catch (const RuntimeException& e) {
            // KeyNotFoundException rows arrive here too, so the type has to come from the object,
            // not from the catch clause.
            outcome = e.Type() + QStringLiteral(": ") + e.Message();
        }
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome)) << c.name;
    }
    EXPECT_EQ(failure(T::Solid, "", 0, 0), "RuntimeException: Empty icon name supplied.");
}

TEST(IconSetTest, ColourMasksTheIcon) {
    // An icon with an opaque, a transparent and a half-covered pixel.
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(0, 0, 0, 255));
    icon.setPixel(1, 0, qRgba(0, 0, 0, 0));
    icon.setPixel(2, 0, qRgba(0, 0, 0, 128));
    const Color colour = Color::RGB(0xF8, 0xF9, 0xFA);
    const QImage coloured = TarveshFontAwesome::Colorize(icon, colour);
    ASSERT_EQ(coloured.size(), QSize(3, 1));
    // Only the opacity comes from the icon. Even the fully transparent pixel must hold the new
    // red, green and blue, which a premultiplied image would lose.
    const int expectedAlpha[] = {255, 0, 128};
    for (int x = 0; x < 3; ++x) {
        const QRgb pixel = coloured.pixel(x, 0);
        EXPECT_EQ(qRed(pixel), 0xF8) << x;
        EXPECT_EQ(qGreen(pixel), 0xF9) << x;
        EXPECT_EQ(qBlue(pixel), 0xFA) << x;
        EXPECT_NEAR(qAlpha(pixel), expectedAlpha[x], 1) << x;
    }
    // A colour's own transparency scales the opacity.
    const QImage half = TarveshFontAwesome::Colorize(icon, Color::RGB(255, 0, 0, 127));
    // The fourth argument counts as transparency: 255 - 127 leaves an opacity of 128 for the
    // opaque pixel.
    EXPECT_EQ(qAlpha(half.pixel(0, 0)), 128);
    EXPECT_EQ(qAlpha(half.pixel(1, 0)), 0);
}

TEST(IconSetTest, ColouredIconKeepsTheColourEverywhere) {
    const QImage icon =
        TarveshFontAwesome::Render(T::Solid, "magnifying-glass", ColorGroup(Color::RGB(10, 20, 30)), 16, 16);
    // Stops here on a wrong size, since the loops below read a fixed 16 by 16 area.
    ASSERT_EQ(icon.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Building the value again with qRgb leaves the opacity out of the comparison, so edge
            // and background pixels are held to the same colour as the solid ones.
            ASSERT_EQ(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), qRgb(10, 20, 30)) << x << "," << y;
        }
}
