#pragma once

#include "diff/DiffRange.h"

#include <QHash>
#include <QString>

#include <functional>

// The displayed rows made from the full row list: unchanged rows farther than the context count
// from every changed row are hidden, each run of them (a hunk, numbered from 0 at the top) behind
// one fold row, or, when the hunk is expanded, shown after a collapse row. The displayed list
// refers to the very rows of the full list; fold and collapse rows are its own.
class DiffFolding {
public:
    // context < 0: the full list itself. `tick` is called once per row (a stop may be thrown there).
    static DiffRangeList Fold(const DiffRangeList& full, qint64 context,
                              const QHash<QString, bool>& expandedHunks,
                              const std::function<void()>& tick = {});
};
