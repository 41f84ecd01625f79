#pragma once

#include "suite/colours/Color.h"
#include "suite/colours/TarveshColors.h"

#include <QPalette>
#include <QWidget>

// The fixed colours of the program's theme.
namespace ThemeColors {
// The background of every window and container.
inline constexpr Color Theme{0x00033C73u};
// The text of the themed label, buttons, segments and section header.
inline constexpr Color Text{0x00F8F9FAu};

// Gives widget the theme colour as its background, in every appearance.
inline void ApplyBackground(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Theme.toQColor());
    widget->setPalette(palette);
}
// Gives a text field or area its background and text colours, and a hint (placeholder) colour
// that reads on that background as plainly as the window's other text; the style's own hint
// colour is the text's at half strength, which on a coloured background all but disappears.
inline void ApplyFieldColors(QWidget* widget, Color background, Color text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background.toQColor());
    palette.setColor(QPalette::Text, text.toQColor());
    palette.setColor(QPalette::PlaceholderText, TarveshColors::Muted(text, background).toQColor());
    widget->setPalette(palette);
}
} // namespace ThemeColors
