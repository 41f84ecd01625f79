/*
 * Compares two texts line by line, ignoring case, and returns the rows to display. Compute trims
 * equal lines at both ends, fills an LCS table for what lies between and walks it backwards into
 * rows. The later passes rewrite those rows in place, so their order matters: a Removed row merged
 * into Modified can no longer be matched as Moved, and folding needs the final types. A stop
 * request leaves by exception, so no partial result is returned.
 */
#include "DiffOracle.h"

#include <QStringList>

#include <vector>

// The full table, as the rows are defined; kept only to check the engine against.
namespace {

// CRLF goes first, since replacing a lone CR earlier would turn one break into two. A closing
// newline yields a last empty line.
QStringList splitLines(const QString& text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalised.split(QLatin1Char('\n'));
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

DiffRangePtr row(qint64 type, qint64 lineStart, qint64 destinationLineStart, const QString& content) {
    auto r = std::make_shared<DiffRange>();
    r->Type = type;
    r->LineStart = lineStart;
    r->DestinationLineStart = destinationLineStart;
    r->Content = content;
    return r;
}

} // namespace

DiffResult DiffOracle::Compute(const DiffInputs& in, const std::function<void(double)>& progress,
                               const std::function<bool()>& stop) {
    DiffResult result;
    auto checkpoint = [&] {
        if (stop && stop())
            throw DiffStopped{};
    };
    auto post = [&](double value) {
        if (progress)
            progress(value);
    };
    if (in.BaseText.isEmpty() && in.CompareText.isEmpty())
        return result;
    // With one side empty the rows go straight to Displayed: Full stays empty, nothing is folded
    // and neither callback is used.
    if (in.CompareText.isEmpty()) {
        const QStringList lines = splitLines(in.BaseText);
        for (qsizetype k = 0; k < lines.size(); ++k)
            result.Displayed.append(row(DiffRange::Removed, k + 1, 0, lines[k]));
        return result;
    }
    if (in.BaseText.isEmpty()) {
        const QStringList lines = splitLines(in.CompareText);
        for (qsizetype k = 0; k < lines.size(); ++k)
            result.Displayed.append(row(DiffRange::Added, 0, k + 1, lines[k]));
        return result;
    }
    const QStringList oldLines = splitLines(in.BaseText);
    const QStringList newLines = splitLines(in.CompareText);
    if (oldLines.join(QLatin1Char('\n')).compare(newLines.join(QLatin1Char('\n')), Qt::CaseInsensitive) ==
        0) {
        for (qsizetype k = 0; k < oldLines.size(); ++k)
            result.Displayed.append(row(DiffRange::Unchanged, k + 1, k + 1, oldLines[k]));
        return result;
    }
    post(0.05);
    const qsizetype n = oldLines.size(), m = newLines.size();
    qsizetype P = 0;
    while (P < n && P < m && same(oldLines[P], newLines[P])) {
        ++P;
        checkpoint();
    }
    qsizetype S = 0;
    // The bounds against P keep a line from being counted in both runs: for old x, x and new x the
    // prefix takes one, then m - S - 1 = 0 is below P = 1, so S stays 0 and a = 1, b = 0.
    while (n - S - 1 >= P && m - S - 1 >= P && same(oldLines[n - 1 - S], newLines[m - 1 - S])) {
        ++S;
        checkpoint();
    }
    const qsizetype a = n - P - S, b = m - P - S;
    DiffRangeList middle; // last row first
    if (a > 0 || b > 0) {
        // Cell (i, j) holds the LCS length of the first i and first j middle lines; row 0 and
        // column 0 stand for no lines.
        std::vector<qint64> t(static_cast<size_t>((a + 1) * (b + 1)), 0);
        auto at = [&](qsizetype i, qsizetype j) -> qint64& {
            return t[static_cast<size_t>(i * (b + 1) + j)];
        };
        const qsizetype step = std::max<qsizetype>(1, static_cast<qsizetype>(a / 50.0));
        for (qsizetype i = 0; i <= a; ++i) {
            for (qsizetype j = 0; j <= b; ++j) {
                if (i == 0 || j == 0)
                    at(i, j) = 0;
                else if (same(oldLines[P + i - 1], newLines[P + j - 1]))
                    at(i, j) = at(i - 1, j - 1) + 1;
                else
                    at(i, j) = std::max(at(i - 1, j), at(i, j - 1));
            }
            checkpoint();
            // The last row posts 0.85 even when a is no multiple of step; with a = 0 the guard
            // avoids 0 / 0.
            if (i % step == 0 || i == a)
                post(0.1 + 0.75 * (a == 0 ? 1.0 : double(i) / double(a)));
        }
        // Ties go to Added, and since the walk runs backwards this puts Removed before Added in
        // the final order, as the Modified pass needs. Old a against new b: both neighbours are 0,
        // so Added is appended first, then Removed, and reading in reverse gives Removed, Added.
        qsizetype i = a, j = b;
        while (i > 0 || j > 0) {
            if (i > 0 && j > 0 && same(oldLines[P + i - 1], newLines[P + j - 1])) {
                middle.append(row(DiffRange::Unchanged, P + i, P + j, oldLines[P + i - 1]));
                --i;
                --j;
            } else if (i > 0 && (j == 0 || at(i - 1, j) > at(i, j - 1))) {
                middle.append(row(DiffRange::Removed, P + i, P + j, oldLines[P + i - 1]));
                --i;
            } else {
                middle.append(row(DiffRange::Added, P + i, P + j, newLines[P + j - 1]));
                --j;
            }
            checkpoint();
        }
    }
    post(0.9);
    DiffRangeList& full = result.Full;
    for (qsizetype k = 0; k < P; ++k)
        full.append(row(DiffRange::Unchanged, k + 1, k + 1, oldLines[k]));
    for (qsizetype k = middle.size() - 1; k >= 0; --k)
        full.append(middle[k]);
    for (qsizetype k = 0; k < S; ++k)
        full.append(row(DiffRange::Unchanged, P + a + k + 1, P + b + k + 1, oldLines[P + a + k]));
    // Modified pass.
    for (qsizetype e = 0; e < full.size() - 1;) {
        // Only the last Removed and the first Added of a run merge: two of each become Removed,
        // Modified, Added.
        if (full[e]->Type == DiffRange::Removed && full[e + 1]->Type == DiffRange::Added) {
            full[e]->Type = DiffRange::Modified;
            full[e]->Content = full[e]->Content + QStringLiteral("  ->  ") + full[e + 1]->Content;
            full[e]->DestinationLineStart = full[e + 1]->DestinationLineStart;
            full.removeAt(e + 1);
        } else {
            ++e;
        }
        checkpoint();
    }
    // Moved pass.
    for (const DiffRangePtr& removed : full) {
        if (removed->Type != DiffRange::Removed)
            continue;
        // Taken before the note is appended to Content. A matched Added row changes type, so a
        // later Removed row with the same text takes the next copy.
        const QString key = removed->Content.trimmed();
        for (const DiffRangePtr& added : full) {
            if (added->Type == DiffRange::Added && same(added->Content.trimmed(), key)) {
                removed->Type = DiffRange::Moved;
                added->Type = DiffRange::Moved;
                removed->Content += QStringLiteral(" (Moved to line %1)").arg(added->DestinationLineStart);
                added->Content += QStringLiteral(" (Moved from line %1)").arg(removed->LineStart);
                removed->DestinationLineStart = -2;
                break;
            }
        }
        checkpoint();
    }
    // Folding.
    const qint64 C = in.ChangeContextLines;
    if (C < 0) {
        result.Displayed = full;
        return result;
    }
    const qsizetype count = full.size();
    std::vector<bool> keep(static_cast<size_t>(count), false);
    for (qsizetype r = 0; r < count; ++r) {
        // With C = 1 a change at r = 3 keeps rows 2 to 4. Testing C against count first avoids an
        // overflowing r + C.
        if (full[r]->Type != DiffRange::Unchanged)
            for (qsizetype k = std::max<qsizetype>(0, r - C);
                 k <= (C >= count ? count - 1 : std::min<qsizetype>(count - 1, r + C)); ++k)
                keep[static_cast<size_t>(k)] = true;
    }
    qint64 hunk = 0;
    for (qsizetype q = 0; q < count;) {
        if (keep[static_cast<size_t>(q)]) {
            result.Displayed.append(full[q]);
            ++q;
            continue;
        }
        // Even a single unkept row folds. Hunks are numbered from the top, and the fold row
        // carries its number as destination, with LineStart -1.
        qsizetype L = 0;
        while (q + L < count && !keep[static_cast<size_t>(q + L)])
            ++L;
        if (in.ExpandedHunks.value(QString::number(hunk), false)) {
            result.Displayed.append(
                row(DiffRange::Unchanged, -1, hunk, QStringLiteral("Collapse %1 context lines").arg(L)));
            for (qsizetype k = 0; k < L; ++k)
                result.Displayed.append(full[q + k]);
        } else {
            result.Displayed.append(
                row(DiffRange::Unchanged, -1, hunk, QStringLiteral("%1 hidden lines...").arg(L)));
        }
        ++hunk;
        q += L;
        checkpoint();
    }
    return result;
}
