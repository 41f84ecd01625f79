#include "ControlPaintSupport.h"

#include "controls/ColoredLabel.h"
#include "controls/ColoredTextField.h"
#include "suite/colours/TarveshColors.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {
// Records the mouse moves that reach it.
class Owner : public QWidget {
public:
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};
} // namespace

TEST(ColoredLabelTest, OpeningSetsTheTextColourBeforeTheOwnerSees) {
    Owner owner;
    auto* label = new ColoredLabel("Caption", &owner);
    label->setTextColor(ColorGroup(Color(0x00FF0000u)));
    QColor atOpening;
    QObject::connect(label, &ColoredLabel::Opening, [&] {
        atOpening = label->palette().color(QPalette::WindowText);
        label->setTextColor(ColorGroup(Color(0x000000FFu)));
    });
    owner.show();
    EXPECT_EQ(atOpening, QColor(0xF8, 0xF9, 0xFA));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // Pointer moves over the label reach no owner.
    label->setMouseTracking(true);
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &move);
    EXPECT_EQ(owner.moves, 0);
}

TEST(ColoredTextFieldTest, OpensBorderlessOnTheLightenedTheme) {
    QWidget owner;
    auto* field = new ColoredTextField(&owner);
    field->setHasBorder(true);
    field->setBackgroundColor(ColorGroup(Color(0x00FFFFFFu)));
    owner.show();
    const Color background = TarveshColors::Lighten(Color(0x00033C73u), 20);
    EXPECT_EQ(field->BackgroundColor().Value(), background);
    EXPECT_EQ(field->palette().color(QPalette::Base), background.toQColor());
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_FALSE(field->HasBorder());

    field->resize(120, 24);
    const QImage image = ControlPaint::Render(*field, Qt::magenta);
    EXPECT_TRUE(ControlPaint::Near(image.pixelColor(60, 12), background.toQColor()));
}
