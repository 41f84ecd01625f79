#include "controls/ColoredTextField.h"

#include "controls/ThemeColors.h"
#include "suite/colours/TarveshColors.h"

#include <QEvent>

ColoredTextField::ColoredTextField(QWidget* parent) : QLineEdit(parent) {
    mBackgroundColor = ColorGroup(Color::fromQColor(palette().color(QPalette::Base)));
    mTextColor = ColorGroup(Color::fromQColor(palette().color(QPalette::Text)));
}

ColoredTextField::~ColoredTextField() = default;

void ColoredTextField::setBackgroundColor(const ColorGroup& color) {
    mBackgroundColor = color;
    applyColors();
}

void ColoredTextField::setTextColor(const ColorGroup& color) {
    mTextColor = color;
    applyColors();
}

void ColoredTextField::applyColors() {
    ThemeColors::ApplyFieldColors(this, mBackgroundColor.Value(), mTextColor.Value());
}

void ColoredTextField::openingPass() {
    setBackgroundColor(ColorGroup(TarveshColors::Lighten(ThemeColors::Theme, 20)));
    setTextColor(ColorGroup(TarveshColors::ComplementReadable(BackgroundColor().Value())));
    setHasBorder(false);
}

bool ColoredTextField::event(QEvent* event) {
    if (event->type() == QEvent::Show)
        Open();
    else if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    return QLineEdit::event(event);
}
