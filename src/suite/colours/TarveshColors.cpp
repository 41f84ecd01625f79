#include "suite/colours/TarveshColors.h"

#include "suite/colours/TarveshColorsWindows.h"

namespace TarveshColors {

double GetBrightness(Color color) {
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
    return Color::HSV(color.Hue(), color.Saturation(), color.Value() + amount / 100.0, color.Alpha());
}

Color Darken(Color color, double amount) {
    return Color::HSV(color.Hue(), color.Saturation(), color.Value() - amount / 100.0, color.Alpha());
}

Color Saturate(Color color, double amount) {
    return Color::HSV(color.Hue(), color.Saturation() + amount / 100.0, color.Value(), color.Alpha());
}

Color Desaturate(Color color, double amount) {
    return Color::HSV(color.Hue(), color.Saturation() - amount / 100.0, color.Value(), color.Alpha());
}

Color SetAlphaChannel(Color color, int alpha) {
    return Color::RGB(color.Red(), color.Green(), color.Blue(), alpha);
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
