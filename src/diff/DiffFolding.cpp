/*
 * Marks the rows to keep in two sweeps over the full list, then walks the marks once and replaces
 * each unmarked run by a fold row or by a collapse row and its lines. The hunk counter moves on
 * for expanded runs too, so expanding one hunk leaves the numbers of the others as they were. All
 * working state is local, so a tick that throws leaves nothing half changed.
 */
#include "diff/DiffFolding.h"

#include <vector>

namespace {

// The hunk number travels in DestinationLineStart, where the painter reads it back as the key for
// the expanded state; it is not a line number.
DiffRangePtr foldingRow(qint64 hunk, const QString& content) {
    auto r = std::make_shared<DiffRange>();
    r->Type = DiffRange::Unchanged;
    r->LineStart = -1;
    r->DestinationLineStart = hunk;
    r->Content = content;
    return r;
}

} // namespace

DiffRangeList DiffFolding::Fold(const DiffRangeList& full, qint64 context,
                                const QHash<QString, bool>& expandedHunks,
                                const std::function<void()>& tick) {
    if (context < 0)
        return full;
    const qsizetype n = full.size();
    // A row is kept when a changed row lies within `context` rows of it, on either side: one sweep
    // down for the nearest changed row above, one up for the nearest below.
    std::vector<char> keep(static_cast<size_t>(n), 0);
    qsizetype lastChanged = -1;
    for (qsizetype r = 0; r < n; ++r) {
        if (full[r]->Type != DiffRange::Unchanged)
            lastChanged = r;
        if (lastChanged >= 0 && r - lastChanged <= context)
            keep[static_cast<size_t>(r)] = 1;
        if (tick)
            tick();
    }
    lastChanged = -1;
    for (qsizetype r = n - 1; r >= 0; --r) {
        if (full[r]->Type != DiffRange::Unchanged)
            lastChanged = r;
        if (lastChanged >= 0 && lastChanged - r <= context)
            keep[static_cast<size_t>(r)] = 1;
        if (tick)
            tick();
    }
    DiffRangeList displayed;
    displayed.reserve(n);
    qint64 hunk = 0;
    // With context 1 and ten rows of which only row 5 is changed, rows 4 to 6 are kept: the result
    // is "4 hidden lines..." (hunk 0), those three rows, then "3 hidden lines..." (hunk 1).
    for (qsizetype q = 0; q < n;) {
        if (keep[static_cast<size_t>(q)]) {
            displayed.append(full[q]);
            ++q;
        } else {
            qsizetype length = 0;
            while (q + length < n && !keep[static_cast<size_t>(q + length)])
                ++length;
            if (expandedHunks.value(QString::number(hunk), false)) {
                displayed.append(foldingRow(hunk, QStringLiteral("Collapse %1 context lines").arg(length)));
                for (qsizetype k = 0; k < length; ++k)
                    displayed.append(full[q + k]);
            } else {
                displayed.append(foldingRow(hunk, QStringLiteral("%1 hidden lines...").arg(length)));
            }
            ++hunk;
            q += length;
        }
        if (tick)
            tick();
    }
    return displayed;
}
