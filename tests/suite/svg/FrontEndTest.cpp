#include "suite/svg/TarveshSVG.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {
const QString icon384 = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 384 512"><!--! notice --><path d="M0 0H384V512H0Z"/></svg>)");
}

// Runs first in this executable (tests run in file order within the suite): Initialize as the
// very first call queues the callback and runs it once before it returns.
TEST(FrontEndTest, InitializeRunsEachCallbackExactlyOnce) {
    int first = 0;
    TarveshSVG::Initialize([&first] { ++first; });
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(TarveshSVG::IsInitialized());
    int second = 0;
    TarveshSVG::Initialize([&second] { ++second; });
    EXPECT_EQ(second, 1);
    EXPECT_NO_THROW(TarveshSVG::Initialize());

    // Not initialised: callbacks wait, Render gives nothing; becoming initialised runs them once.
    TarveshSVG::setIsInitialized(false);
    int waiting = 0;
    TarveshSVG::Initialize([&waiting] { ++waiting; });
    TarveshSVG::Initialize([&waiting] { waiting += 10; });
    EXPECT_EQ(waiting, 0);
    EXPECT_TRUE(TarveshSVG::Render(icon384, 10, 14).isNull());
    TarveshSVG::setIsInitialized(true);
    EXPECT_EQ(waiting, 11);
    TarveshSVG::setIsInitialized(true);
    EXPECT_EQ(waiting, 11);
    EXPECT_EQ(first, 1);
}

TEST(FrontEndTest, RenderGivesExactlyTheSizeAsked) {
    struct Case {
        qint64 width, height;
        QSize expected;
    };
    const Case cases[] = {
        {10, 14, QSize(10, 14)}, {16, 16, QSize(16, 16)}, {384, 512, QSize(384, 512)},
        {0, 16, QSize()},        {16, -1, QSize()},       {qint64(1) << 40, 16, QSize()},
    };
    for (const Case& c : cases) {
        const QImage picture = TarveshSVG::Render(icon384, c.width, c.height);
        EXPECT_EQ(picture.isNull() ? QSize() : picture.size(), c.expected) << c.width << "x" << c.height;
    }
    EXPECT_TRUE(TarveshSVG::Render("", 16, 16).isNull());
    // Text the module makes no picture of gives no picture.
    EXPECT_TRUE(TarveshSVG::Render("<svg>", 16, 16).isNull());
    EXPECT_TRUE(TarveshSVG::Render("<svg viewBox='0 0 10'/>", 16, 16).isNull());
}

TEST(FrontEndTest, ToPictureKeepsOrStretchesTheViewBoxSize) {
    EXPECT_EQ(TarveshSVG::ToPicture(icon384, -1, -1).size(), QSize(384, 512));
    EXPECT_EQ(TarveshSVG::ToPicture(icon384, 20, 20).size(), QSize(20, 20));
    EXPECT_TRUE(TarveshSVG::ToPicture(icon384, -1, 20).isNull());
    EXPECT_TRUE(TarveshSVG::ToPicture("not xml", -1, -1).isNull());
}

TEST(FrontEndTest, DrawSvgDrawsNothingOutsideItsBounds) {
    // Bounds beyond the target or the picture, and bad text, draw nothing and raise nothing.
    QImage target(50, 50, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::red);
    QPainter g(&target);
    EXPECT_NO_THROW(TarveshSVG::DrawSVG(g, icon384, 60, 0, -1, -1, 0, 0, -1, -1));
    EXPECT_NO_THROW(TarveshSVG::DrawSVG(g, icon384, 0, 0, 10, 10, 400, 0, 10, 10));
    EXPECT_NO_THROW(TarveshSVG::DrawSVG(g, "<svg", 0, 0, 10, 10, 0, 0, 10, 10));
    EXPECT_EQ(target.pixelColor(25, 25), QColor(Qt::red));
    // At its own size the black icon covers the whole target.
    EXPECT_NO_THROW(TarveshSVG::DrawSVG(g, icon384, 0, 0, -1, -1, 0, 0, -1, -1));
    g.end();
    EXPECT_EQ(target.pixelColor(25, 25), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(49, 49), QColor(Qt::black));
}
