#pragma once

#include "diff/DiffRange.h"

#include <QHash>
#include <QString>

#include <functional>

// The line difference of two texts as the difference view shows it, runnable on its own: no
// window, no thread. The view's worker takes a copy of these inputs when it starts.
struct DiffInputs {
    QString BaseText;
    QString CompareText;
    // Negative: nothing is folded; otherwise the context rows kept around each change.
    qint64 ChangeContextLines = 1;
    // Hunk number as decimal text -> expanded. A missing key is a collapsed hunk.
    QHash<QString, bool> ExpandedHunks;
};

struct DiffResult {
    DiffRangeList Displayed; // what the view shows
    DiffRangeList Full;      // every line of both texts; empty when a side is empty or the texts are equal
};

// Thrown out of Compute when the stop callback asks to stop; nothing more has been posted.
struct DiffStopped {};

class DiffComputation {
public:
    // Progress posts (0.05, 0.1 + 0.75 * rows done, 0.9) go to `progress` when it is given; an empty
    // old middle posts its one table row as 0.85. `stop` is asked after every table row and every
    // 1024th pass of the other loops (well within a millisecond) and, when it answers true, Compute
    // throws DiffStopped. Throws RuntimeException with a clear message for a pair of texts whose
    // changed middles are too long to compare in bounded memory (LineLcs::MaxBytes).
    static DiffResult Compute(const DiffInputs& inputs, const std::function<void(double)>& progress = {},
                              const std::function<bool()>& stop = {});
};
