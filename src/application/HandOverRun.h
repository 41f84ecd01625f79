#pragma once

#include "suite/base/TarveshClock.h"

#include <memory>
#include <optional>

// Whether documents handed over by later starts come in a run: a file manager opens a selection as
// one later start per file, and their documents arrive 50 to 110 ms apart. Each shows only on the
// way to the last, which the user then reads; a page started for one of the others is dropped a
// moment later, having cost its renderer the page's libraries for nothing (and kept the renderer
// busy while the last one loads). A document handed over less than RunGapMs after the one before
// is taken for one of a run: the next is likely on its way. Its page waits until the run has
// been quiet for RunGapMs. A document handed over on its own, or the first of a run, waits for
// nothing.
class HandOverRun {
public:
    static constexpr int RunGapMs = 150;

    explicit HandOverRun(std::shared_ptr<TarveshClock> clock);

    // A document was handed over now.
    void Noted();
    // How long a document shown now waits before it starts its page: 0 outside a run.
    int FirstLoadDelayMs() const;

private:
    std::shared_ptr<TarveshClock> mClock;
    std::optional<double> mLastUs;
    bool mInRun = false;
};
