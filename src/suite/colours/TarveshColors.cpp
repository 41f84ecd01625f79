/*
 * Derives new colours from given ones and forwards the platform-neutral colour names to the
 * Windows functions. Changes of lightness and saturation take a colour apart with Color's HSV
 * readers, shift one part and rebuild it, leaving the clamping to Color::HSV. Readability uses two
 * separate measures: a weighted brightness picks black or white, while relative luminance feeds
 * the contrast ratio that Muted tests at each step.
 */
#include "suite/colours/TarveshColors.h"

#include "suite/colours/TarveshColorsWindows.h"

#include <algorithm>
#include <cmath>

namespace TarveshColors {

double GetBrightness(Color color) {
    // The weights add up to 1000 and the sum stays an integer, so the limit is exact: grey 128
    // gives 128.0, which is not dark and gets black text.
    const int sum = 299 * color.Red() + 587 * color.Green() + 114 * color.Blue();
    return sum / 1000.0;
}

bool IsDark(Color color) {
    return GetBrightness(color) < 128.0;
}

Color ComplementReadable(Color color) {
    return IsDark(color) ? Color::RGB(255, 255, 255) : Color::RGB(0, 0, 0);
}

Color Lighten(Color color, double amount) {
    // Black has hue and saturation 0, so it lightens to grey: an amount of 20 gives 51 in each
    // channel.
    return Color::HSV(color.Hue(), color.Saturation(), color.Value() + amount / 100.0, color.Alpha());
}

Color Darken(Color color, double amount) {
    return Color::HSV(color.Hue(), color.Saturation(), color.Value() - amount / 100.0, color.Alpha());
}

Color Saturate(Color color, double amount) {
    // A grey reports hue 0, so raising its saturation tints it red.
    return Color::HSV(color.Hue(), color.Saturation() + amount / 100.0, color.Value(), color.Alpha());
}

Color Desaturate(Color color, double amount) {
    return Color::HSV(color.Hue(), color.Saturation() - amount / 100.0, color.Value(), color.Alpha());
}

Color SetAlphaChannel(Color color, int alpha) {
    return Color::RGB(color.Red(), color.Green(), color.Blue(), alpha);
}

namespace {
double luminance(Color color) {
    // Undoes the sRGB curve, since luminance must be summed from linear light.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.Red()) + 0.7152 * linear(color.Green()) + 0.0722 * linear(color.Blue());
}

Color mix(Color from, Color to, double share) {
    const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return Color::RGB(channel(from.Red(), to.Red()), channel(from.Green(), to.Green()),
                      channel(from.Blue(), to.Blue()));
}
} // namespace

double ContrastRatio(Color a, Color b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color Muted(Color text, Color background, double ratio) {
    // Contrast falls steadily as the colour moves towards the background: the last step that
    // still reads is the answer.
    Color best = text;
    for (int step = 1; step <= 50; ++step) {
        // Mixed from text each time, not from best, so rounding does not build up. The search ends
        // halfway to the background, and an accepted step is opaque because mix drops alpha.
        const Color candidate = mix(text, background, step / 100.0);
        if (ContrastRatio(candidate, background) < ratio)
            break;
        best = candidate;
    }
    return best;
}

namespace SystemAware {

Color Accent() {
    return Windows::Accent();
}

Color BevelDark() {
    return Windows::BevelDark();
}

Color BevelLight() {
    return Windows::BevelLight();
}

Color TextControl() {
    return Windows::TextControl();
}

Color TextControlDisabled() {
    return Windows::TextDisabled();
}

Color BackgroundControlDisabled() {
    // Both branches end up asking Color::IsDarkMode, so they agree on the mode.
    if (Windows::Immersive::Supported()) {
        return Windows::IsDarkMode(false) ? Windows::Immersive::ControlDarkButtonBackgroundDisabled()
                                          : Windows::Immersive::ControlLightButtonBackgroundDisabled();
    }
    return IsDarkMode(false) ? Color::RGB(11, 11, 11) : Color::RGB(244, 244, 244);
}

bool IsDarkMode(bool /*flag*/) {
    return Color::IsDarkMode();
}

} // namespace SystemAware

namespace MacOS {
bool IsReducedMotion() {
    return false;
}
} // namespace MacOS

} // namespace TarveshColors
