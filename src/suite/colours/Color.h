#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

// A colour as the rest of the program writes it: 32 bits, alpha in the top byte, then red, green
// and blue. Alpha counts transparency: 0 is opaque, 255 fully transparent. QColor counts the
// other way round, so every crossing goes through toQColor / fromQColor.
class Color {
public:
    // Opaque black (&c000000).
    constexpr Color() = default;
    // From the packed value 0xAARRGGBB, AA being transparency.
    constexpr explicit Color(quint32 value) : mValue(value) {}

    // Channels outside 0 to 255 are clamped.
    static constexpr Color RGB(int red, int green, int blue, int alpha = 0) {
        return Color((quint32(clampChannel(alpha)) << 24) | (quint32(clampChannel(red)) << 16) |
                     (quint32(clampChannel(green)) << 8) | quint32(clampChannel(blue)));
    }
    // Hue is a fraction of a full turn and wraps (1.25 is 0.25); saturation and value are clamped
    // to 0 to 1, so sums that overshoot still give a valid colour. Channels are rounded to the
    // nearest integer, halves upward. Not-a-number reads as 0.
    static Color HSV(double hue, double saturation, double value, int alpha = 0);

    constexpr int Red() const { return int((mValue >> 16) & 0xFF); }
    constexpr int Green() const { return int((mValue >> 8) & 0xFF); }
    constexpr int Blue() const { return int(mValue & 0xFF); }
    // Transparency: 0 opaque, 255 fully transparent.
    constexpr int Alpha() const { return int(mValue >> 24); }
    // The packed value 0xAARRGGBB.
    constexpr quint32 ToInteger() const { return mValue; }

    // The HSV view: hue as a fraction of a turn (0 for greys), saturation and value 0 to 1.
    double Hue() const;
    double Saturation() const;
    double Value() const;

    // The one conversion to Qt: alpha = 255 - transparency.
    QColor toQColor() const { return QColor(Red(), Green(), Blue(), 255 - Alpha()); }
    static Color fromQColor(const QColor& color);

    // "&cRRGGBB" for an opaque colour, else "&cRRGGBBAA" (upper-case digits).
    QString ToString() const;

    // The framework's dark-mode answer, from the appearance service.
    static bool IsDarkMode();

    friend constexpr bool operator==(Color a, Color b) { return a.mValue == b.mValue; }
    friend constexpr bool operator!=(Color a, Color b) { return a.mValue != b.mValue; }

private:
    static constexpr int clampChannel(int channel) {
        return channel < 0 ? 0 : (channel > 255 ? 255 : channel);
    }

    quint32 mValue = 0;
};
