/*
 * Builds and colours the title strip in two stages. Make and PlaceTitle set the names, the
 * geometry and a first set of colours; Open and OpenTitle then replace those colours with the
 * theme's, so they have to run after the first two.
 */
#include "controls/TitleStrip.h"

#include "controls/DesktopRectangle.h"
#include "controls/ThemeColors.h"
#include "suite/colours/TarveshColors.h"

#include <QLabel>

DesktopRectangle* TitleStrip::Make(QWidget* content, int width) {
    auto* strip = new DesktopRectangle(content);
    strip->setObjectName(QStringLiteral("rectTitlebar"));
    strip->setGeometry(0, 0, width, Height);
    strip->setBorderThickness(1);
    strip->setCornerSize(0);
    strip->setBorderColor(ColorGroup(Color(0x00000000u)));
    strip->setFillColor(ColorGroup(Color(0x00FFFFFFu)));
    return strip;
}

void TitleStrip::PlaceTitle(QLabel* title) {
    title->setObjectName(QStringLiteral("labelTitle"));
    // A title may carry a document's name.
    title->setTextFormat(Qt::PlainText);
    const int width = title->parentWidget() ? title->parentWidget()->width() : 0;
    // Twenty pixels stay free at each side: a strip 400 wide gives a title from 20 to 380. The
    // width is read once, so the strip needs its final width before this call.
    title->setGeometry(20, 7, width - 40, 20);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Color(0x00010100u).toQColor());
    title->setPalette(palette);
}

void TitleStrip::Open(DesktopRectangle* strip) {
    strip->setFillColor(ColorGroup(TarveshColors::Saturate(ThemeColors::Theme, 10)));
    // Alpha 255 is fully transparent: the strip has no visible border.
    strip->setBorderColor(ColorGroup(Color::RGB(0, 0, 0, 255)));
}

void TitleStrip::OpenTitle(QLabel* title) {
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, ThemeColors::Text.toQColor());
    title->setPalette(palette);
}
