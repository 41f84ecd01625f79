#include "controls/ColoredLabel.h"

#include "controls/ThemeColors.h"

#include <QEvent>
#include <QMouseEvent>

ColoredLabel::ColoredLabel(QWidget* parent) : QLabel(parent) {
    // Themed labels show file names, messages and errors from outside as well as the program's
    // own words: a text that looks like markup is shown as it is.
    setTextFormat(Qt::PlainText);
    mTextColor = ColorGroup(Color::fromQColor(palette().color(QPalette::WindowText)));
}

ColoredLabel::ColoredLabel(const QString& text, QWidget* parent) : ColoredLabel(parent) {
    setText(text);
}

ColoredLabel::~ColoredLabel() = default;

void ColoredLabel::setTextColor(const ColorGroup& color) {
    mTextColor = color;
    applyColors();
}

void ColoredLabel::applyColors() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, mTextColor.Value().toQColor());
    setPalette(palette);
}

void ColoredLabel::openingPass() {
    setTextColor(ColorGroup(ThemeColors::Text));
    emit Opening();
}

bool ColoredLabel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        Open();
        break;
    case QEvent::ApplicationPaletteChange:
        // The appearance changed: take the group's colour for the new one.
        applyColors();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void ColoredLabel::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    event->accept();
}
