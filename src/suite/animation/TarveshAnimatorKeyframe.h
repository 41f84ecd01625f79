#pragma once

#include "suite/animation/TarveshAnimatorObject.h"

#include <QtGlobal>

// A pause point of the animator's queue: it divides the queue into groups and, at the head of the
// queue, holds it for WaitTime milliseconds.
class TarveshAnimatorKeyframe : public TarveshAnimatorObject {
public:
    TarveshAnimatorKeyframe() = default;
    TarveshAnimatorKeyframe(const QString& name, qint64 waitTime) : WaitTime(waitTime) { Name = name; }

    qint64 WaitTime = 0;
};

using TarveshAnimatorKeyframePtr = std::shared_ptr<TarveshAnimatorKeyframe>;
