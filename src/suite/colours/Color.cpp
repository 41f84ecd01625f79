/*
 * Converts between the packed colour, its HSV view, QColor and text. HSV builds a colour out of
 * fractions, and Hue, Saturation and Value read the same fractions back, so a caller can take all
 * three, change one and rebuild. The conversions keep no state; only the dark-mode question goes
 * outside, to the appearance service.
 */
#include "suite/colours/Color.h"

#include "platform/Appearance.h"

#include <algorithm>
#include <cmath>

namespace {
double clampUnit(double x) {
    // Tested first because std::clamp hands not-a-number back unchanged, and converting that to
    // int is undefined.
    if (std::isnan(x))
        return 0.0;
    return std::clamp(x, 0.0, 1.0);
}

// To the nearest integer, halves upward. Amounts in whole percent often land a channel on an exact
// half, which floating point may hold a hair below; the small allowance keeps such halves going up.
int channel(double fraction) {
    return int(std::floor(fraction * 255.0 + 0.5 + 1e-9));
}
} // namespace

Color Color::HSV(double hue, double saturation, double value, int alpha) {
    const double s = clampUnit(saturation);
    const double v = clampUnit(value);
    // Subtracting the floor wraps negative hues too: -0.25 becomes 0.75.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    if (s == 0.0)
        return RGB(channel(v), channel(v), channel(v), alpha);
    h *= 6.0;
    int sector = int(std::floor(h));
    const double f = h - sector;
    // A tiny negative hue can round to exactly 1.0 above, which makes sector 6 with f = 0; the
    // remainder brings it back to red.
    sector %= 6;
    // For hue 0.25 with s and v at 1, h is 1.5, so sector 1 and f = 0.5 give q = 0.5 and the
    // channels 128, 255, 0.
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    return RGB(channel(r), channel(g), channel(b), alpha);
}

double Color::Hue() const {
    const int maxC = std::max({Red(), Green(), Blue()});
    const int minC = std::min({Red(), Green(), Blue()});
    const double delta = maxC - minC;
    if (delta == 0)
        return 0.0;
    double h;
    if (maxC == Red())
        h = (Green() - Blue()) / delta;
    else if (maxC == Green())
        h = 2.0 + (Blue() - Red()) / delta;
    else
        h = 4.0 + (Red() - Green()) / delta;
    h /= 6.0;
    // Negative when red leads and blue exceeds green: 255, 0, 128 gives about -0.084, which
    // becomes 0.916.
    return h < 0 ? h + 1.0 : h;
}

double Color::Saturation() const {
    const int maxC = std::max({Red(), Green(), Blue()});
    const int minC = std::min({Red(), Green(), Blue()});
    return maxC == 0 ? 0.0 : double(maxC - minC) / maxC;
}

double Color::Value() const {
    return std::max({Red(), Green(), Blue()}) / 255.0;
}

Color Color::fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue(), 255 - rgb.alpha());
}

QString Color::ToString() const {
    QString text = QStringLiteral("&c%1%2%3")
                       .arg(Red(), 2, 16, QLatin1Char('0'))
                       .arg(Green(), 2, 16, QLatin1Char('0'))
                       .arg(Blue(), 2, 16, QLatin1Char('0'));
    if (Alpha() != 0)
        text += QStringLiteral("%1").arg(Alpha(), 2, 16, QLatin1Char('0'));
    // toUpper also raised the c of the prefix; no digit follows an ampersand, so only the prefix
    // is restored.
    return text.toUpper().replace(QStringLiteral("&C"), QStringLiteral("&c"));
}

bool Color::IsDarkMode() {
    return Appearance::Instance().IsDarkMode();
}
