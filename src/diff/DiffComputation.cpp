#include "diff/DiffComputation.h"

#include "diff/DiffFolding.h"
#include "diff/LineInterner.h"
#include "diff/LineLcs.h"
#include "platform/LargeBuffer.h"

#include <span>
#include <vector>

namespace {

// Asks the stop callback at the end of loop passes: at every call of Force, and at every 1024th
// call of Tick, so that cheap passes do not pay for a call each while a stop still takes effect
// within a fraction of a millisecond.
class StopCheck {
public:
    explicit StopCheck(const std::function<bool()>& stop) : mStop(stop) {}
    void Tick() {
        if ((++mCount & 1023) == 0)
            Force();
    }
    void Force() const {
        if (mStop && mStop())
            throw DiffStopped{};
    }

private:
    const std::function<bool()>& mStop;
    unsigned mCount = 0;
};

// Calls line with each line of a text whose endings may be CR LF, a lone CR or a lone LF: k
// endings give k + 1 lines, so a text that ends with an ending ends with an empty line. The views
// point into `text`. Returns the number of lines.
template <typename Line> qsizetype forEachLine(QStringView text, StopCheck& check, Line line) {
    qsizetype start = 0;
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype k = 0; k < size; ++k) {
        const char16_t c = text[k].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        line(text.sliced(start, k - start));
        ++count;
        if (c == u'\r' && k + 1 < size && text[k + 1] == u'\n')
            ++k;
        start = k + 1;
        check.Tick();
    }
    line(text.sliced(start));
    return count + 1;
}

// At least the number of lines of text (a CR LF counts twice), cheap to count: long texts have
// millions, and their lists are made once at their size.
qsizetype lineBound(QStringView text) {
    qsizetype endings = 0;
    for (const QChar c : text)
        endings += c == u'\n' || c == u'\r';
    return endings + 1;
}

std::vector<QStringView> splitLineViews(QStringView text, StopCheck& check) {
    std::vector<QStringView> lines;
    lines.reserve(static_cast<size_t>(lineBound(text)));
    forEachLine(text, check, [&lines](QStringView line) { lines.push_back(line); });
    return lines;
}

DiffRangePtr row(qint64 type, qint64 lineStart, qint64 destinationLineStart, QString content) {
    auto r = std::make_shared<DiffRange>();
    r->Type = type;
    r->LineStart = lineStart;
    r->DestinationLineStart = destinationLineStart;
    r->Content = std::move(content);
    return r;
}

// A row for each line of text, unchanged. The rows of a long text are millions: they are made in
// one block, which lives as long as any of them does, rather than one allocation each.
DiffRangeList unchangedRows(QStringView text, StopCheck& check) {
    const qsizetype bound = lineBound(text);
    auto block = std::make_shared<std::vector<DiffRange>>();
    block->reserve(static_cast<size_t>(bound));
    LargeBuffer::PreferLargePages(block->data(), bound * qsizetype(sizeof(DiffRange)));
    qint64 number = 0;
    forEachLine(text, check, [&](QStringView line) {
        DiffRange& r = block->emplace_back();
        r.LineStart = ++number;
        r.DestinationLineStart = number;
        r.Content = line.toString();
    });
    DiffRangeList rows;
    rows.reserve(static_cast<qsizetype>(block->size()));
    LargeBuffer::PreferLargePages(rows.data(), rows.capacity() * qsizetype(sizeof(DiffRangePtr)));
    for (DiffRange& r : *block)
        rows.append(DiffRangePtr(block, &r));
    return rows;
}

// Pairs each removed row, top to bottom, with the topmost added row not yet paired whose text
// equals its own once both are trimmed (regardless of case). The added rows wait in one queue per
// trimmed text, so each removed row finds its partner at once.
void pairMovedRows(DiffRangeList& full, StopCheck& check) {
    LineInterner texts;
    std::vector<std::vector<qsizetype>> queues;
    for (qsizetype r = 0; r < full.size(); ++r) {
        if (full[r]->Type == DiffRange::Added) {
            const int id = texts.Id(QStringView(full[r]->Content).trimmed());
            if (static_cast<size_t>(id) == queues.size())
                queues.emplace_back();
            queues[static_cast<size_t>(id)].push_back(r);
        }
        check.Tick();
    }
    if (queues.empty())
        return;
    // The pairs are settled before any text changes: the queues' keys are views of those texts.
    std::vector<size_t> taken(queues.size(), 0);
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype r = 0; r < full.size(); ++r) {
        if (full[r]->Type == DiffRange::Removed) {
            const int id = texts.Find(QStringView(full[r]->Content).trimmed());
            if (id >= 0) {
                const auto& queue = queues[static_cast<size_t>(id)];
                size_t& next = taken[static_cast<size_t>(id)];
                if (next < queue.size())
                    pairs.emplace_back(r, queue[next++]);
            }
        }
        check.Tick();
    }
    for (const auto& [from, to] : pairs) {
        DiffRange& removed = *full[from];
        DiffRange& added = *full[to];
        removed.Type = DiffRange::Moved;
        added.Type = DiffRange::Moved;
        removed.Content += QStringLiteral(" (Moved to line %1)").arg(added.DestinationLineStart);
        added.Content += QStringLiteral(" (Moved from line %1)").arg(removed.LineStart);
        removed.DestinationLineStart = -2;
        check.Tick();
    }
}

} // namespace

DiffResult DiffComputation::Compute(const DiffInputs& in, const std::function<void(double)>& progress,
                                    const std::function<bool()>& stop) {
    DiffResult result;
    StopCheck check(stop);
    auto post = [&](double value) {
        if (progress)
            progress(value);
    };
    if (in.BaseText.isEmpty() && in.CompareText.isEmpty())
        return result;
    if (in.CompareText.isEmpty() || in.BaseText.isEmpty()) {
        const bool removed = in.CompareText.isEmpty();
        const std::vector<QStringView> lines = splitLineViews(removed ? in.BaseText : in.CompareText, check);
        result.Displayed.reserve(static_cast<qsizetype>(lines.size()));
        for (size_t k = 0; k < lines.size(); ++k) {
            const qint64 number = static_cast<qint64>(k) + 1;
            result.Displayed.append(removed ? row(DiffRange::Removed, number, 0, lines[k].toString())
                                            : row(DiffRange::Added, 0, number, lines[k].toString()));
            check.Tick();
        }
        return result;
    }

    // The usual case while nothing has been edited: one text, every line unchanged.
    if (in.BaseText == in.CompareText) {
        result.Displayed = unchangedRows(in.BaseText, check);
        return result;
    }

    const std::vector<QStringView> oldLines = splitLineViews(in.BaseText, check);
    const std::vector<QStringView> newLines = splitLineViews(in.CompareText, check);
    LineInterner interner(static_cast<qsizetype>(oldLines.size() + newLines.size()));
    std::vector<int> oldIds(oldLines.size());
    std::vector<int> newIds(newLines.size());
    for (size_t k = 0; k < oldLines.size(); ++k) {
        oldIds[k] = interner.Id(oldLines[k]);
        check.Tick();
    }
    for (size_t k = 0; k < newLines.size(); ++k) {
        newIds[k] = interner.Id(newLines[k]);
        check.Tick();
    }
    if (oldIds == newIds) {
        result.Displayed = unchangedRows(in.BaseText, check);
        return result;
    }
    post(0.05);

    const auto n = static_cast<qsizetype>(oldIds.size());
    const auto m = static_cast<qsizetype>(newIds.size());
    qsizetype P = 0;
    while (P < n && P < m && oldIds[static_cast<size_t>(P)] == newIds[static_cast<size_t>(P)]) {
        ++P;
        check.Tick();
    }
    qsizetype S = 0;
    while (n - S - 1 >= P && m - S - 1 >= P &&
           oldIds[static_cast<size_t>(n - 1 - S)] == newIds[static_cast<size_t>(m - 1 - S)]) {
        ++S;
        check.Tick();
    }
    const qsizetype a = n - P - S;
    const qsizetype b = m - P - S;

    // The walk back gives the middle bottom up; it is kept as steps and turned into rows top down.
    struct Move {
        LineLcs::Step kind;
        qsizetype i;
        qsizetype j;
    };
    std::vector<Move> moves;
    {
        LineLcs lcs(std::span<const int>(oldIds).subspan(static_cast<size_t>(P), static_cast<size_t>(a)),
                    std::span<const int>(newIds).subspan(static_cast<size_t>(P), static_cast<size_t>(b)),
                    interner.Count(), 0, [&] { check.Force(); });
        // The table reports at most 50 times or so, whatever its size; an empty old middle has one
        // row, reported as done (0.85).
        const qsizetype step = std::max<qsizetype>(1, static_cast<qsizetype>(static_cast<double>(a) / 50.0));
        lcs.Fill([&](qsizetype i) {
            check.Force();
            if (i % step == 0 || i == a)
                post(0.1 + 0.75 * (a == 0 ? 1.0 : static_cast<double>(i) / static_cast<double>(a)));
        });
        moves.reserve(static_cast<size_t>(a + b));
        lcs.Backtrack([&](LineLcs::Step kind, qsizetype i, qsizetype j) {
            moves.push_back({kind, i, j});
            check.Tick();
        });
    }
    post(0.9);

    DiffRangeList& full = result.Full;
    full.reserve(P + static_cast<qsizetype>(moves.size()) + S);
    for (qsizetype k = 0; k < P; ++k) {
        full.append(row(DiffRange::Unchanged, k + 1, k + 1, oldLines[static_cast<size_t>(k)].toString()));
        check.Tick();
    }
    // Top down, a removed row directly followed by an added one becomes one modified row: in each
    // run of changes its last removed line with its first added line.
    for (auto k = static_cast<qsizetype>(moves.size()) - 1; k >= 0; --k) {
        const Move& mv = moves[static_cast<size_t>(k)];
        const QStringView oldLine = mv.i > 0 ? oldLines[static_cast<size_t>(P + mv.i - 1)] : QStringView();
        switch (mv.kind) {
        case LineLcs::Step::Same:
            full.append(row(DiffRange::Unchanged, P + mv.i, P + mv.j, oldLine.toString()));
            break;
        case LineLcs::Step::Removed:
            if (k > 0 && moves[static_cast<size_t>(k - 1)].kind == LineLcs::Step::Added) {
                const Move& added = moves[static_cast<size_t>(--k)];
                const QStringView newLine = newLines[static_cast<size_t>(P + added.j - 1)];
                QString content;
                content.reserve(oldLine.size() + 6 + newLine.size());
                content.append(oldLine).append(u"  ->  ").append(newLine);
                full.append(row(DiffRange::Modified, P + mv.i, P + added.j, std::move(content)));
            } else {
                full.append(row(DiffRange::Removed, P + mv.i, P + mv.j, oldLine.toString()));
            }
            break;
        case LineLcs::Step::Added:
            full.append(row(DiffRange::Added, P + mv.i, P + mv.j,
                            newLines[static_cast<size_t>(P + mv.j - 1)].toString()));
            break;
        }
        check.Tick();
    }
    for (qsizetype k = 0; k < S; ++k) {
        full.append(row(DiffRange::Unchanged, P + a + k + 1, P + b + k + 1,
                        oldLines[static_cast<size_t>(P + a + k)].toString()));
        check.Tick();
    }
    { std::vector<Move>().swap(moves); }

    pairMovedRows(full, check);
    result.Displayed =
        DiffFolding::Fold(full, in.ChangeContextLines, in.ExpandedHunks, [&] { check.Tick(); });
    return result;
}
