#pragma once

#include "diff/DiffComputation.h"

// The difference rows worked out the plain way: the whole LCS table of 64-bit cells, a search of
// the whole list for each moved pair, and the keep flags set range by range. Slow and hungry, but
// a direct reading of the rules, so the engine is checked against it row for row.
class DiffOracle {
public:
    static DiffResult Compute(const DiffInputs& inputs, const std::function<void(double)>& progress = {},
                              const std::function<bool()>& stop = {});
};
