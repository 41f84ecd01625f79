#pragma once

#include <QStringView>

#include <vector>

// Gives each line a small integer id, the same id to lines that are equal regardless of letter
// case (the equality of QString::compare with Qt::CaseInsensitive), so that the difference
// computation compares integers instead of texts. The interner keeps views, not copies: the texts
// the lines come from must outlive it.
class LineInterner {
public:
    explicit LineInterner(qsizetype expectedLines = 0);

    // The id of the line, a new one (the next number from 0) for a line unlike any seen before.
    int Id(QStringView line);
    // The id of a line seen before, or -1.
    int Find(QStringView line) const;
    int Count() const { return static_cast<int>(mLines.size()); }

private:
    static size_t hashOf(QStringView line);
    int find(QStringView line, size_t hash) const;
    void grow();

    std::vector<QStringView> mLines; // by id: the first line seen with that id
    std::vector<size_t> mHashes;     // by id
    std::vector<int> mNext;          // by id: the next id in the same bucket, or -1
    std::vector<int> mBuckets;       // first id of each bucket, or -1; a power of two in size
};
