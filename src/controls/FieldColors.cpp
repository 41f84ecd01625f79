/*
 * Keeps a text box's two colours and writes them, with a hint colour derived from both, into the
 * box's palette on every change.
 */
#include "controls/FieldColors.h"

#include "controls/ThemeColors.h"
#include "suite/colours/TarveshColors.h"

#include <QPalette>
#include <QWidget>

FieldColors::FieldColors(QWidget* box)
    : mBox(box), mBackground(Color::fromQColor(box->palette().color(QPalette::Base))),
      mText(Color::fromQColor(box->palette().color(QPalette::Text))) {}

void FieldColors::setBackground(const ColorGroup& color) {
    mBackground = color;
    Apply();
}

void FieldColors::setText(const ColorGroup& color) {
    mText = color;
    Apply();
}

void FieldColors::OpenTheme() {
    setBackground(ColorGroup(TarveshColors::Lighten(ThemeColors::Theme, 20)));
    // The background has to be set first, because the text colour is computed from it.
    setText(ColorGroup(TarveshColors::ComplementReadable(mBackground.Value())));
}

void FieldColors::Apply() {
    const Color background = mBackground.Value();
    const Color text = mText.Value();
    // Starts from the current palette so that its other roles are kept.
    QPalette palette = mBox->palette();
    palette.setColor(QPalette::Base, background.toQColor());
    palette.setColor(QPalette::Text, text.toQColor());
    palette.setColor(QPalette::PlaceholderText, TarveshColors::Muted(text, background).toQColor());
    mBox->setPalette(palette);
}
