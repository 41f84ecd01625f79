#pragma once

#include "suite/colours/Color.h"

// Colour arithmetic shared by the themed controls, and platform-neutral names for a few system
// colours. Amounts are percent of the full 0 to 1 scale: 20 adds or takes 0.2. The arithmetic
// keeps no state and may run on any thread; the system-aware functions stay on the UI thread.
namespace TarveshColors {

// (299 red + 587 green + 114 blue) / 1000, 0 to 255; alpha plays no part.
double GetBrightness(Color color);
// Brightness below 128.
bool IsDark(Color color);
// Opaque white on a dark colour, opaque black on a light one.
Color ComplementReadable(Color color);
// The HSV value raised or lowered by amount / 100; the result is clamped to 0 to 1. Alpha is kept.
Color Lighten(Color color, double amount);
Color Darken(Color color, double amount);
// The HSV saturation raised or lowered by amount / 100, clamped to 0 to 1. Alpha is kept.
Color Saturate(Color color, double amount);
Color Desaturate(Color color, double amount);
// The same red, green and blue with the given alpha (transparency, 0 opaque).
Color SetAlphaChannel(Color color, int alpha);
// The contrast ratio of two opaque colours as the accessibility guidelines define it, from 1 (the
// same) to 21 (black on white): (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the
// lighter one on top. Alpha plays no part.
double ContrastRatio(Color a, Color b);
// A hint drawn on background: text moved towards background as far as it can go while it still
// reads at ratio (text itself when even that falls short), so that it looks quieter than text
// without going dim.
Color Muted(Color text, Color background, double ratio = 4.5);

namespace SystemAware {
Color Accent();
Color BevelDark();
Color BevelLight();
Color TextControl();
Color TextControlDisabled();
// The immersive disabled-button background of the mode, else &c0B0B0B in dark mode and &cF4F4F4.
Color BackgroundControlDisabled();
// The framework's dark-mode answer, whatever the flag.
bool IsDarkMode(bool flag);
} // namespace SystemAware

namespace MacOS {
// Always false on this platform.
bool IsReducedMotion();
} // namespace MacOS

} // namespace TarveshColors
