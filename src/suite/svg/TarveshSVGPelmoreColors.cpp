#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QColor>
#include <QHash>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

// The 147 colour keywords of SVG 1.1 (the extended colour keywords of CSS 3), opaque. Qt knows
// exactly these names, plus "transparent", which is not a keyword of that list.
const QHash<QString, Color>& colorTable() {
    static const QHash<QString, Color> table = [] {
        QHash<QString, Color> names;
        for (const QString& name : QColor::colorNames()) {
            if (name == QLatin1String("transparent"))
                continue;
            const QColor color = QColor::fromString(name);
            names.insert(name.toLower(), Color::RGB(color.red(), color.green(), color.blue()));
        }
        return names;
    }();
    return table;
}

int truncated(double value) {
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::trunc(value), -1e6, 1e6));
}

// A colour channel of the functional form: a number on the 0 to 255 scale, or a percentage.
int channel(const QString& part) {
    const double value = TextNumber::Val(part);
    return part.trimmed().endsWith(QLatin1Char('%')) ? truncated(value * 255 / 100) : truncated(value);
}

// The alpha of the functional form, as transparency: an opacity from 0 to 1, or a percentage.
int transparencyOf(const QString& part) {
    double opacity = TextNumber::Val(part);
    if (part.trimmed().endsWith(QLatin1Char('%')))
        opacity /= 100;
    return truncated((1 - std::clamp(opacity, 0.0, 1.0)) * 255);
}

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

Color determineColor(const QString& text) {
    const QString key = text.trimmed().toLower();
    const auto& table = colorTable();
    if (const auto it = table.constFind(key); it != table.constEnd())
        return it.value();
    if (key == QLatin1String("transparent"))
        return Color::RGB(0, 0, 0, 255);
    if (!key.startsWith(QLatin1String("rgb")))
        return colorFromHex(key);
    const qsizetype open = key.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : key.indexOf(QLatin1Char(')'), open);
    if (open < 0 || close < 0)
        return Color();
    const QStringList parts = key.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    // rgb(r, g, b) is opaque; rgba(r, g, b, a) and rgb(r, g, b, a) carry an opacity.
    if (parts.size() != 3 && parts.size() != 4)
        return Color();
    const int alpha = parts.size() == 4 ? transparencyOf(parts[3]) : 0;
    return Color::RGB(channel(parts[0]), channel(parts[1]), channel(parts[2]), alpha);
}

Color colorFromHex(const QString& text) {
    QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (digits.size() == 3 || digits.size() == 4) {
        QString doubled;
        for (const QChar c : digits)
            doubled += QString(2, c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8)
        return Color();
    int bytes[4] = {0, 0, 0, 255};
    for (int i = 0; i < digits.size() / 2; ++i) {
        const int high = hexDigit(digits[2 * i]);
        const int low = hexDigit(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return Color();
        bytes[i] = high * 16 + low;
    }
    // The last pair of an eight-digit colour is an opacity (as in CSS); Color counts transparency.
    return Color::RGB(bytes[0], bytes[1], bytes[2], 255 - bytes[3]);
}

Color DetermineStopColor(const QString& style) {
    QString text = style;
    text.remove(QLatin1Char(' '));
    Color color;
    double opacity = 1.0;
    static const QLatin1String stopColor("stop-color:");
    static const QLatin1String stopOpacity("stop-opacity:");
    for (const QString& part : text.split(QLatin1Char(';'))) {
        if (part.startsWith(stopColor, Qt::CaseInsensitive))
            color = determineColor(part.mid(stopColor.size()));
        else if (part.startsWith(stopOpacity, Qt::CaseInsensitive))
            opacity = TextNumber::Val(part.mid(stopOpacity.size()));
    }
    return Color::RGB(color.Red(), color.Green(), color.Blue(), truncated((1 - opacity) * 255));
}

} // namespace TarveshSVGPelmore
