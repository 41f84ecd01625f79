/*
 * Checks the arguments of an eased value change before storing them, so a bad start, end, length
 * or easing ends in an exception instead of an object.
 */
#include "suite/animation/TarveshAnimatorOperation.h"

#include "platform/RuntimeException.h"

#include <cmath>

namespace {
void requireFinite(double value, const char* what) {
    if (!std::isfinite(value))
        throw InvalidArgumentException(
            QStringLiteral("The animation's %1 is not a number").arg(QLatin1String(what)));
}
} // namespace

TarveshAnimatorOperation::TarveshAnimatorOperation(const QString& name, double start, double end,
                                                   double length, TarveshAnimatorEasings easing)
    : mEasing(easing), mEndValue(end), mLength(0), mStartValue(start) {
    requireFinite(start, "start value");
    requireFinite(end, "end value");
    requireFinite(length, "length");
    // Beyond this the conversion to whole milliseconds has no meaning (about 292 million years).
    if (std::abs(length) >= 9.0e18)
        throw InvalidArgumentException(QStringLiteral("The animation's length is out of range"));
    const int value = int(easing);
    if (value < 0 || value >= TarveshAnimatorEasingCount)
        throw InvalidArgumentException(QStringLiteral("Unknown easing %1").arg(value));
    Name = name;
    // The finite and range checks must come first, since converting NaN or an oversized double to
    // an integer is undefined. 250.9 gives 250 and -1.7 gives -1.
    mLength = qint64(std::trunc(length));
}
