#pragma once

#include <QtGlobal>

#include <functional>
#include <span>
#include <vector>

// The longest-common-subsequence table of two sequences of line ids (old lines down, new lines
// across), kept one bit per cell instead of one integer: bit j - 1 of row i is clear when
// cell (i, j) is one more than cell (i, j - 1), so a cell is j minus the set bits below it. Rows are
// worked out a machine word of cells at a time. When the whole table would be large, only every
// k-th row is kept and the rows of one block of k are worked out again, from its first row, when
// the walk back reaches them; memory then grows with the square root of the old length.
class LineLcs {
public:
    enum class Step { Same, Removed, Added };
    using Word = quint64;

    // Beyond this many bytes of rows the texts are refused rather than risk the program's memory.
    static constexpr qint64 MaxBytes = 256LL * 1024 * 1024;
    // Up to this many bytes the whole table is kept and nothing is worked out twice.
    static constexpr qint64 WholeTableBytes = 16LL * 1024 * 1024;

    // ids are 0 .. idCount - 1. rowsPerBlock 0 picks the block length itself. `afterRow` is called
    // after each row that is worked out again during the walk back (where a stop may be thrown).
    // Throws RuntimeException when the rows would take more than MaxBytes.
    LineLcs(std::span<const int> oldIds, std::span<const int> newIds, int idCount, qsizetype rowsPerBlock = 0,
            std::function<void()> afterRow = {});

    // The bytes of rows kept for an old side of a lines and a new side of b lines.
    static qint64 BytesNeeded(qsizetype a, qsizetype b, qsizetype rowsPerBlock = 0);

    // Works out rows 0 .. a, calling rowDone(i) after row i.
    void Fill(const std::function<void(qsizetype)>& rowDone);

    // Walks back from cell (a, b) to (0, 0) and calls step(kind, i, j) at each cell left: Same when
    // old line i and new line j are equal (both 1-based), else Removed when cell (i - 1, j) is
    // greater than cell (i, j - 1) or j is 0, else Added (a tie goes to Added).
    void Backtrack(const std::function<void(Step, qsizetype, qsizetype)>& step);

    qsizetype RowsPerBlock() const { return mBlock; }

private:
    static qsizetype autoBlock(qsizetype a, qsizetype words);
    void advance(Word* row, int id) const;
    void loadBlock(qsizetype block);
    const Word* row(qsizetype i) const;
    qsizetype setBitsBelow(qsizetype i, qsizetype j);

    std::span<const int> mOld;
    std::span<const int> mNew;
    qsizetype mWords;                // words per row
    qsizetype mBlock;                // rows per block
    std::vector<qsizetype> mFirst;   // by id: start of its columns in mColumns; idCount + 1 entries
    std::vector<qsizetype> mColumns; // 0-based new positions of each id, rising
    std::vector<Word> mCheckpoints;  // row c * mBlock for each block c
    std::vector<Word> mRows;         // rows of the loaded block, its first row included
    qsizetype mLoaded = -1;          // the block in mRows
    std::function<void()> mAfterRow;

    // Set bits of rows below column j, for the two rows the walk stands between (by parity).
    struct Count {
        qsizetype row = -1;
        qsizetype column = 0;
        qsizetype bits = 0;
    };
    Count mCounts[2];
};
