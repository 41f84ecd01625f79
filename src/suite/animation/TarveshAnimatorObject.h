#pragma once

#include <QString>
#include <QVariant>
#include <memory>

// The root of every entry of the animator's queue.
class TarveshAnimatorObject {
public:
    virtual ~TarveshAnimatorObject() = default;

    // Names the entry for replacement, cancelling and keyframe search (letter case ignored).
    QString Name;
    // Belongs to the caller; the animator never reads it.
    QVariant Tag;
};

using TarveshAnimatorObjectPtr = std::shared_ptr<TarveshAnimatorObject>;
