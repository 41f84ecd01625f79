#pragma once

#include "suite/animation/TarveshAnimatorEasings.h"
#include "suite/animation/TarveshAnimatorObject.h"

#include <QtGlobal>

// One eased change of a value, from ValueStart to ValueEnd over Length milliseconds.
class TarveshAnimatorOperation : public TarveshAnimatorObject {
public:
    // The length is truncated toward zero to whole milliseconds. An easing outside the enum, or a
    // start, end or length that is not a finite number, raises InvalidArgumentException: such an
    // operation could only report values that mean nothing.
    TarveshAnimatorOperation(const QString& name, double start, double end, double length,
                             TarveshAnimatorEasings easing);

    TarveshAnimatorEasings Easing() const { return mEasing; }
    qint64 Length() const { return mLength; }
    // The clock reading (microseconds) at which the operation started; 0 while it has not.
    double StartTime() const { return mStartTime; }
    double ValueEnd() const { return mEndValue; }
    double ValueStart() const { return mStartValue; }

    void setLength(qint64 length) { mLength = length; }
    void setStartTime(double startTime) { mStartTime = startTime; }
    void setValueStart(double value) { mStartValue = value; }

    // When set, the operation ends at the next tick that handles it.
    bool Cancel = false;
    // Set by the first tick that handles the operation.
    bool hasStarted = false;

private:
    TarveshAnimatorEasings mEasing;
    double mEndValue;
    qint64 mLength;
    double mStartTime = 0;
    double mStartValue;
};

using TarveshAnimatorOperationPtr = std::shared_ptr<TarveshAnimatorOperation>;
