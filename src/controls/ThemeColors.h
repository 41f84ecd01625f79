#pragma once

#include "suite/colours/Color.h"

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
} // namespace ThemeColors
