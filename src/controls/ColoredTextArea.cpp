#include "controls/ColoredTextArea.h"

#include <QEvent>

ColoredTextArea::ColoredTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

ColoredTextArea::~ColoredTextArea() = default;

void ColoredTextArea::openingPass() {
    // The same colours as a ColoredTextField, so that the two sit together in one form.
    mColors.OpenTheme();
    setHasBorder(false);
}

bool ColoredTextArea::event(QEvent* event) {
    if (event->type() == QEvent::Show)
        Open();
    else if (event->type() == QEvent::ApplicationPaletteChange)
        mColors.Apply();
    return QPlainTextEdit::event(event);
}
