/*
 * Checks when the suite's canvas and control announce that they are open, how repaint areas reach
 * the owner, and how icons are sized. Opening is raised once per widget, either by opening the
 * whole tree or at the first show, and a subclass that overrides the handler keeps it from the
 * owner.
 */
#include "suite/base/BaseCanvas.h"
#include "suite/base/BaseControl.h"
#include "suite/svg/TarveshFontAwesome.h"

#include "platform/RuntimeException.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// A canvas whose subclass handles Opening itself and passes nothing on.
class OpeningCanvas : public TarveshSuite::BaseCanvas {
public:
    using BaseCanvas::BaseCanvas;
    int openings = 0;

protected:
    void handleOpening() override { ++openings; }
};
} // namespace

TEST(SuiteBaseTest, OpeningReachesTheOwnerOnceChildrenFirst) {
    QWidget window;
    auto* canvas = new TarveshSuite::BaseCanvas(&window);
    auto* control = new TarveshSuite::BaseControl(canvas);
    QStringList order;
    QObject::connect(canvas, &TarveshSuite::BaseCanvas::Opening, [&] { order << "canvas"; });
    QObject::connect(control, &TarveshSuite::BaseControl::Opening, [&] { order << "control"; });

    // The second call and the show that follows must add nothing. The control is the canvas's
    // child, so it opens first.
    Openable::OpenTree(&window);
    Openable::OpenTree(&window);
    window.show();
    EXPECT_EQ(order, (QStringList{"control", "canvas"}));
}

TEST(SuiteBaseTest, CanvasMadeLaterOpensAtItsFirstShow) {
    QWidget window;
    window.show();
    auto* canvas = new TarveshSuite::BaseCanvas(&window);
    int openings = 0;
    QObject::connect(canvas, &TarveshSuite::BaseCanvas::Opening, [&] { ++openings; });
    canvas->show();
    // Hiding and showing again must not count as another opening.
    canvas->hide();
    canvas->show();
    EXPECT_EQ(openings, 1);
}

TEST(SuiteBaseTest, SubclassHandlingOpeningConsumesIt) {
    OpeningCanvas canvas;
    int ownerOpenings = 0;
    QObject::connect(&canvas, &TarveshSuite::BaseCanvas::Opening, [&] { ++ownerOpenings; });
    canvas.Open();
    EXPECT_EQ(canvas.openings, 1);
    EXPECT_EQ(ownerOpenings, 0);
}

TEST(SuiteBaseTest, PaintPassesTheRepaintAreasOn) {
    TarveshSuite::BaseCanvas canvas;
    canvas.resize(50, 40);
    QVector<QRect> seen;
    int paints = 0;
    QObject::connect(&canvas, &TarveshSuite::BaseCanvas::Paint,
                     [&](QPainter* g, const QVector<QRect>& areas) {
                         ASSERT_NE(g, nullptr);
                         seen = areas;
                         ++paints;
                     });
    QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // Empty render flags leave out the window background, which Qt's default flags would draw over
    // the red.
    canvas.render(&image, QPoint(), QRegion(QRect(5, 6, 10, 12)), QWidget::RenderFlags());
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(seen, (QVector<QRect>{QRect(5, 6, 10, 12)}));
    // The canvas itself draws nothing.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
}

TEST(SuiteBaseTest, IconSetGivesPicturesOfTheSizeAsked) {
    using T = TarveshFontAwesome::IconTypes;
    const QImage icon =
        TarveshFontAwesome::Render(T::Solid, "magnifying-glass", ColorGroup(Color(0x00F8F9FAu)), 16, 16);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(16, 16));
    // Fractional sizes are cut off, 10.9 by 12.2 giving 10 by 12. By the same rule a width of 0.5
    // becomes 0, and the result is a null picture, not an exception.
    EXPECT_EQ(TarveshFontAwesome::Render(T::Brands, "git-alt", std::nullopt, 10.9, 12.2).size(),
              QSize(10, 12));
    EXPECT_TRUE(TarveshFontAwesome::Render(T::Solid, "plus", std::nullopt, 0.5, 4).isNull());
    try {
        // The width is 0 as well, yet the message is about the name: the name is checked first.
        TarveshFontAwesome::Render(T::Solid, "", std::nullopt, 0, 16);
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.Message(), "Empty icon name supplied.");
    }
    try {
        // A negative size throws, and the message quotes both dimensions.
        TarveshFontAwesome::Render(T::Solid, "plus", std::nullopt, 16, -1);
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.Message(), "Invalid icon dimensions supplied: 16x-1");
    }
}
