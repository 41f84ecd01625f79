#include "ControlPaintSupport.h"

#include "controls/SectionHeader.h"
#include "suite/colours/TarveshColors.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ControlPaint;
using namespace TarveshColors;

namespace {
const Color Theme(0x00033C73u);

class SectionHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(600, 100);
        header = new SectionHeader(&parent);
        header->setGeometry(0, 0, 300, 30);
    }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButtons held = Qt::LeftButton) {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, header->mapToGlobal(p), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &event);
    }
    QImage paint() { return Render(*header, Qt::magenta); }

    QWidget parent;
    SectionHeader* header = nullptr;
};
} // namespace

TEST_F(SectionHeaderTest, BackgroundBordersAndCaption) {
    const QColor background = Desaturate(Theme, 15).toQColor();
    const QColor line = Saturate(Desaturate(Theme, 15), 20).toQColor();
    const QColor text(0xF8, 0xF9, 0xFA);

    QImage image = paint();
    EXPECT_EQ(header->Text(), "Explorer");
    EXPECT_TRUE(Near(image.pixelColor(200, 8), background));
    // Right line at width - pen - 1, bottom line at height - pen, both in the saturated colour.
    EXPECT_TRUE(Near(image.pixelColor(298, 10), line));
    EXPECT_TRUE(Near(image.pixelColor(150, 29), line));
    // The bold caption starts at x = 10.
    EXPECT_GT(Count(image, QRect(10, 0, 90, 30), text, 1), 5);
    EXPECT_EQ(Count(image, QRect(0, 0, 9, 30), text, 1), 0);

    header->setText("");
    image = paint();
    EXPECT_EQ(Count(image, QRect(0, 0, 300, 30), text, 1), 0);
    EXPECT_TRUE(Near(image.pixelColor(150, 29), line));

    // Only the right line; then neither, and no shadow: the background is exact everywhere.
    header->setHasBottomBorder(false);
    image = paint();
    EXPECT_TRUE(Near(image.pixelColor(298, 10), line));
    EXPECT_FALSE(Near(image.pixelColor(150, 29), line));
    header->setHasRightBorder(false);
    image = paint();
    EXPECT_EQ(Count(image, QRect(0, 0, 300, 30), background, 0), 300 * 30);
}

TEST_F(SectionHeaderTest, LongCaptionIsShortenedToFit) {
    header->setHasRightBorder(false);
    header->setHasBottomBorder(false);
    header->resize(120, 30);
    header->setText(QString(60, QChar('W')));
    const QImage image = paint();
    const QColor text(0xF8, 0xF9, 0xFA);
    EXPECT_GT(Count(image, QRect(10, 0, 100, 30), text, 40), 5);
    // Nothing right of width - 10.
    EXPECT_EQ(Count(image, QRect(111, 0, 9, 30), text, 40), 0);
}

TEST_F(SectionHeaderTest, GripDragResizesWithinLimits) {
    QSignalSpy moving(header, &SectionHeader::Moving);
    QSignalSpy moved(header, &SectionHeader::Moved);

    // Without a grip (and before the first paint with one) a press starts no drag.
    mouse(QEvent::MouseButtonPress, QPointF(292, 10));
    mouse(QEvent::MouseMove, QPointF(340, 10));
    mouse(QEvent::MouseButtonRelease, QPointF(340, 10), Qt::NoButton);
    header->setHasSplitter(true);
    mouse(QEvent::MouseButtonPress, QPointF(292, 10));
    mouse(QEvent::MouseMove, QPointF(340, 10));
    mouse(QEvent::MouseButtonRelease, QPointF(340, 10), Qt::NoButton);
    EXPECT_EQ(header->width(), 300);
    EXPECT_EQ(moving.count() + moved.count(), 0);

    const QImage image = paint();
    // The grip's two light lines at 292 and 294, its middle half high.
    EXPECT_GT(qGray(image.pixel(292, 15)), qGray(image.pixel(293, 15)));
    EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
    mouse(QEvent::MouseMove, QPointF(293, 10), Qt::NoButton);
    EXPECT_EQ(header->cursor().shape(), Qt::SplitHCursor);
    mouse(QEvent::MouseMove, QPointF(200, 10), Qt::NoButton);
    EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);

    // A press outside the grip drags nothing.
    mouse(QEvent::MouseButtonPress, QPointF(100, 10));
    mouse(QEvent::MouseMove, QPointF(150, 10));
    mouse(QEvent::MouseButtonRelease, QPointF(150, 10), Qt::NoButton);
    EXPECT_EQ(header->width(), 300);

    // A purely vertical drag raises nothing.
    mouse(QEvent::MouseButtonPress, QPointF(292, 10));
    mouse(QEvent::MouseMove, QPointF(292, 20));
    mouse(QEvent::MouseButtonRelease, QPointF(292, 20), Qt::NoButton);
    EXPECT_EQ(moving.count() + moved.count(), 0);

    mouse(QEvent::MouseButtonPress, QPointF(292, 10));
    mouse(QEvent::MouseMove, QPointF(342, 10));
    EXPECT_EQ(header->width(), 350);
    mouse(QEvent::MouseMove, QPointF(900, 10)); // upper limit: 600 - 50
    EXPECT_EQ(header->width(), 550);
    mouse(QEvent::MouseMove, QPointF(901, 10)); // cancelled by the limit, still a step
    EXPECT_EQ(header->width(), 550);
    EXPECT_EQ(moving.count(), 3);
    mouse(QEvent::MouseMove, QPointF(-500, 10)); // lower limit
    EXPECT_EQ(header->width(), 50);
    mouse(QEvent::MouseButtonRelease, QPointF(-500, 10), Qt::NoButton);
    EXPECT_EQ(moved.count(), 1);

    // Contradicting limits: the upper one wins.
    parent.resize(80, 100);
    paint();
    mouse(QEvent::MouseButtonPress, QPointF(header->width() - 8, 10));
    mouse(QEvent::MouseMove, QPointF(header->width() - 7, 10));
    EXPECT_EQ(header->width(), 30);
    mouse(QEvent::MouseButtonRelease, QPointF(0, 10), Qt::NoButton);
    EXPECT_EQ(moved.count(), 2);
}
