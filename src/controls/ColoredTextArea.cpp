#include "controls/ColoredTextArea.h"

#include "controls/ThemeColors.h"
#include "suite/colours/TarveshColors.h"

#include <QEvent>

ColoredTextArea::ColoredTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    mBackgroundColor = ColorGroup(Color::fromQColor(palette().color(QPalette::Base)));
    mTextColor = ColorGroup(Color::fromQColor(palette().color(QPalette::Text)));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

ColoredTextArea::~ColoredTextArea() = default;

void ColoredTextArea::setBackgroundColor(const ColorGroup& color) {
    mBackgroundColor = color;
    applyColors();
}

void ColoredTextArea::setTextColor(const ColorGroup& color) {
    mTextColor = color;
    applyColors();
}

void ColoredTextArea::applyColors() {
    ThemeColors::ApplyFieldColors(this, mBackgroundColor.Value(), mTextColor.Value());
}

void ColoredTextArea::openingPass() {
    // The same colours as a ColoredTextField, so that the two sit together in one form.
    setBackgroundColor(ColorGroup(TarveshColors::Lighten(ThemeColors::Theme, 20)));
    setTextColor(ColorGroup(TarveshColors::ComplementReadable(BackgroundColor().Value())));
    setHasBorder(false);
}

bool ColoredTextArea::event(QEvent* event) {
    if (event->type() == QEvent::Show)
        Open();
    else if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    return QPlainTextEdit::event(event);
}
