/*
 * Finds a longest common subsequence of two id sequences by filling a bit table forward and then
 * walking it backward. The constructor enforces the memory limit and indexes the columns of the
 * new ids, which advance reads to turn one row into the next. Fill must run before Backtrack: it
 * saves the first row of each block as a checkpoint and leaves the last block in mRows. Backtrack
 * starts there and has loadBlock rebuild earlier blocks over it.
 */
#include "diff/LineLcs.h"

#include "platform/RuntimeException.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr LineLcs::Word AllSet = ~LineLcs::Word(0);

qsizetype wordsFor(qsizetype columns) {
    return (columns + 63) / 64;
}

// Set bits of row in columns [from, to) (bit positions, 0-based).
qsizetype bitsBetween(const LineLcs::Word* row, qsizetype from, qsizetype to) {
    qsizetype n = 0;
    while (from < to) {
        const qsizetype offset = from & 63;
        const qsizetype take = std::min<qsizetype>(64 - offset, to - from);
        LineLcs::Word bits = row[from >> 6] >> offset;
        if (take < 64)
            bits &= (LineLcs::Word(1) << take) - 1;
        n += std::popcount(bits);
        from += take;
    }
    return n;
}

} // namespace

qsizetype LineLcs::autoBlock(qsizetype a, qsizetype words) {
    if (a <= 1)
        return 1;
    // With a as the block length there is a single block, so the walk back recomputes nothing.
    // Otherwise the square root balances checkpoints against rows per block: 10000 old lines give
    // 100 blocks of 100 rows.
    if ((a + 1) * words * qint64(sizeof(Word)) <= WholeTableBytes)
        return a;
    return static_cast<qsizetype>(std::ceil(std::sqrt(static_cast<double>(a))));
}

qint64 LineLcs::BytesNeeded(qsizetype a, qsizetype b, qsizetype rowsPerBlock) {
    const qsizetype words = wordsFor(b);
    const qsizetype block = rowsPerBlock > 0 ? rowsPerBlock : autoBlock(a, words);
    const qsizetype blocks = a == 0 ? 1 : (a - 1) / block + 1;
    const qsizetype rows = blocks + std::min(block, a) + 1;
    return qint64(rows) * words * qint64(sizeof(Word));
}

LineLcs::LineLcs(std::span<const int> oldIds, std::span<const int> newIds, int idCount,
                 qsizetype rowsPerBlock, std::function<void()> afterRow)
    : mOld(oldIds), mNew(newIds), mWords(wordsFor(static_cast<qsizetype>(newIds.size()))),
      mAfterRow(std::move(afterRow)) {
    const auto a = static_cast<qsizetype>(mOld.size());
    const auto b = static_cast<qsizetype>(mNew.size());
    mBlock = rowsPerBlock > 0 ? rowsPerBlock : autoBlock(a, mWords);
    const qint64 bytes = BytesNeeded(a, b, mBlock);
    if (bytes > MaxBytes)
        throw RuntimeException(
            QStringLiteral("The texts are too far apart to compare: the %1 and %2 lines between their first "
                           "and last difference would need %3 MB of memory, more than the %4 MB allowed.")
                .arg(a)
                .arg(b)
                .arg((bytes + (1 << 20) - 1) >> 20)
                .arg(MaxBytes >> 20));
    // The columns of each id, rising, so that a row's match bits are set from a short list.
    mFirst.assign(static_cast<size_t>(idCount) + 1, 0);
    // Counts go one slot past their id so that the running sum leaves each id's start in its own
    // slot. New ids 2, 0, 2 with idCount 3 give counts 0, 1, 0, 2, then starts 0, 1, 1, 3.
    for (const int id : mNew)
        ++mFirst[static_cast<size_t>(id) + 1];
    for (size_t k = 1; k < mFirst.size(); ++k)
        mFirst[k] += mFirst[k - 1];
    mColumns.resize(mNew.size());
    std::vector<qsizetype> next(mFirst.begin(), mFirst.end() - 1);
    for (qsizetype j = 0; j < b; ++j)
        mColumns[static_cast<size_t>(next[static_cast<size_t>(mNew[static_cast<size_t>(j)])]++)] = j;
}

// One row of the table from the row above, in place: V' = (V + (V & M)) | (V & ~M), where M holds
// the columns whose new line equals this row's old line. Words below the first such column do not
// change, and above the last one only the carry moves on, so the work stops where the carry ends.
void LineLcs::advance(Word* v, int id) const {
    qsizetype p = mFirst[static_cast<size_t>(id)];
    const qsizetype end = mFirst[static_cast<size_t>(id) + 1];
    if (p == end)
        return;
    qsizetype w = mColumns[static_cast<size_t>(p)] >> 6;
    Word carry = 0;
    while (w < mWords) {
        Word m = 0;
        while (p < end && (mColumns[static_cast<size_t>(p)] >> 6) == w) {
            m |= Word(1) << (mColumns[static_cast<size_t>(p)] & 63);
            ++p;
        }
        const Word x = v[w];
        if (m == 0) {
            if (!carry) {
                if (p == end)
                    break;
                w = mColumns[static_cast<size_t>(p)] >> 6;
                continue;
            }
            // A carry into a word without matches sets its lowest clear bit and ends there; a word
            // of all ones stays as it is and passes the carry on.
            if (x != AllSet) {
                v[w] = x | (x + 1);
                carry = 0;
            }
            ++w;
            continue;
        }
        // For x all ones and m = 0010, the sum ends in 0001 and x & ~m puts back the other bits,
        // ending in 1101. Bit 1 is now clear, so the cell value rises at column 2.
        const Word u = x & m;
        const Word s = x + u;
        const Word t = s + carry;
        carry = Word(s < x) | Word(t < s);
        v[w] = t | (x & ~m);
        ++w;
    }
}

void LineLcs::Fill(const std::function<void(qsizetype)>& rowDone) {
    const auto a = static_cast<qsizetype>(mOld.size());
    const auto words = static_cast<size_t>(mWords);
    const qsizetype lastBlock = a == 0 ? 0 : (a - 1) / mBlock;
    const qsizetype lastStart = lastBlock * mBlock;
    std::vector<Word> v(words, AllSet);
    mCheckpoints.assign(static_cast<size_t>(lastBlock + 1) * words, AllSet);
    mRows.assign(static_cast<size_t>(std::min(mBlock, a) + 1) * words, AllSet);
    mLoaded = lastBlock;
    if (rowDone)
        rowDone(0);
    for (qsizetype i = 1; i <= a; ++i) {
        advance(v.data(), mOld[static_cast<size_t>(i - 1)]);
        // Row a gets no checkpoint even on a block boundary: 6 lines in blocks of 3 have
        // checkpoints for rows 0 and 3, and row 6 would be written past the end.
        if (i % mBlock == 0 && i < a)
            std::memcpy(mCheckpoints.data() + static_cast<size_t>(i / mBlock) * words, v.data(),
                        words * sizeof(Word));
        if (i >= lastStart)
            std::memcpy(mRows.data() + static_cast<size_t>(i - lastStart) * words, v.data(),
                        words * sizeof(Word));
        if (rowDone)
            rowDone(i);
    }
}

void LineLcs::loadBlock(qsizetype block) {
    const auto words = static_cast<size_t>(mWords);
    const qsizetype start = block * mBlock;
    const qsizetype end = std::min<qsizetype>(start + mBlock, static_cast<qsizetype>(mOld.size()));
    // mAfterRow may throw midway, so no block counts as loaded until its rows are complete.
    mLoaded = -1;
    std::memcpy(mRows.data(), mCheckpoints.data() + static_cast<size_t>(block) * words, words * sizeof(Word));
    for (qsizetype r = 1; r <= end - start; ++r) {
        Word* row = mRows.data() + static_cast<size_t>(r) * words;
        std::memcpy(row, row - words, words * sizeof(Word));
        advance(row, mOld[static_cast<size_t>(start + r - 1)]);
        if (mAfterRow)
            mAfterRow();
    }
    mLoaded = block;
}

const LineLcs::Word* LineLcs::row(qsizetype i) const {
    return mRows.data() + static_cast<size_t>(i - mLoaded * mBlock) * static_cast<size_t>(mWords);
}

qsizetype LineLcs::setBitsBelow(qsizetype i, qsizetype j) {
    Count& c = mCounts[i & 1];
    // The old count is adjusted when the columns between are no more than a fresh count would
    // cover. Going from column 1000 to 999 reads one bit; going to 400 would span 600, so the row
    // is counted from 0.
    if (c.row == i && c.column >= j && c.column - j <= j)
        c.bits -= bitsBetween(row(i), j, c.column);
    else
        c.bits = bitsBetween(row(i), 0, j);
    c.row = i;
    c.column = j;
    return c.bits;
}

void LineLcs::Backtrack(const std::function<void(Step, qsizetype, qsizetype)>& step) {
    qsizetype i = static_cast<qsizetype>(mOld.size());
    qsizetype j = static_cast<qsizetype>(mNew.size());
    mCounts[0] = mCounts[1] = Count{};
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0) {
            // Equal lines are taken diagonally without reading the table or loading a block,
            // because some longest common subsequence of the two prefixes ends with this pair.
            if (mOld[static_cast<size_t>(i - 1)] == mNew[static_cast<size_t>(j - 1)]) {
                step(Step::Same, i, j);
                --i;
                --j;
                continue;
            }
            // Rows i - 1 and i must both be in the loaded block, which works because neighbouring
            // blocks share a row: in blocks of 3, i = 4 uses rows 3 to 6 and i = 3 uses rows 0 to
            // 3.
            const qsizetype block = (i - 1) / mBlock;
            if (block != mLoaded)
                loadBlock(block);
            // cell(i - 1, j) against cell(i, j - 1), a cell being its column less the set bits below it.
            const qsizetype up = j - setBitsBelow(i - 1, j);
            const qsizetype left = (j - 1) - setBitsBelow(i, j - 1);
            // Steps arrive in reverse, so sending a tie to Added puts removals first when read
            // forward: one old line against one different new line gives Added, then Removed.
            if (up > left) {
                step(Step::Removed, i, j);
                --i;
            } else {
                step(Step::Added, i, j);
                --j;
            }
        } else if (i > 0) {
            step(Step::Removed, i, j);
            --i;
        } else {
            step(Step::Added, i, j);
            --j;
        }
    }
}
