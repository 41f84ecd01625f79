#include "ControlPaintSupport.h"

#include "controls/ColoredLabel.h"
#include "controls/ColoredTextField.h"
#include "controls/TitleStrip.h"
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

// Themed labels and window titles show file names, paths and messages from outside: markup in them
// is text, drawn as its characters, never a link, a picture or a larger font.
TEST(ColoredLabelTest, MarkupInTheTextIsShownAsItsCharacters) {
    const QString texts[] = {
        QStringLiteral("<b><font size=7>big</font></b>.md"),
        QStringLiteral("<a href='file:///etc/hostname'>open</a>"),
        QStringLiteral("<img src='/usr/share/pixmaps/x.png'> notes"),
    };
    QWidget owner;
    auto* title = new QLabel(&owner);
    TitleStrip::PlaceTitle(title);
    for (const QString& text : texts) {
        ColoredLabel label(text, &owner);
        title->setText(text);
        for (QLabel* shown : {static_cast<QLabel*>(&label), title}) {
            // As wide as its characters in its font: markup would draw fewer of them.
            EXPECT_GE(shown->sizeHint().width(), shown->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            EXPECT_FALSE(shown->openExternalLinks());
        }
    }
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
