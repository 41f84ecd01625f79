/*
 * Passes its show event to Open and re-applies its colours after an application palette change,
 * both before QLineEdit handles the event.
 */
#include "controls/ColoredTextField.h"

#include <QEvent>

ColoredTextField::ColoredTextField(QWidget* parent) : QLineEdit(parent) {}

ColoredTextField::~ColoredTextField() = default;

void ColoredTextField::openingPass() {
    mColors.OpenTheme();
    setHasBorder(false);
}

bool ColoredTextField::event(QEvent* event) {
    if (event->type() == QEvent::Show)
        Open();
    else if (event->type() == QEvent::ApplicationPaletteChange)
        mColors.Apply();
    return QLineEdit::event(event);
}
