#include "diff/LineInterner.h"

#include <QChar>

LineInterner::LineInterner(qsizetype expectedLines) {
    size_t buckets = 64;
    while (buckets < static_cast<size_t>(expectedLines) * 2)
        buckets *= 2;
    mBuckets.assign(buckets, -1);
    mLines.reserve(static_cast<size_t>(expectedLines));
    mHashes.reserve(static_cast<size_t>(expectedLines));
    mNext.reserve(static_cast<size_t>(expectedLines));
}

// Two lines equal regardless of case must hash alike, so the hash reads each code unit folded the
// way the case-insensitive comparison folds it. Surrogates are left out: the comparison folds a low
// surrogate together with the high one before it, and leaving both out keeps the hash consistent
// without repeating that rule here. Equality itself is always decided by the comparison.
size_t LineInterner::hashOf(QStringView line) {
    quint64 h = 1469598103934665603ULL ^ static_cast<quint64>(line.size());
    for (const QChar c : line) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                u = static_cast<char16_t>(u + ('a' - 'A'));
        } else if (QChar::isSurrogate(u)) {
            continue;
        } else {
            u = static_cast<char16_t>(QChar::toCaseFolded(char32_t(u)));
        }
        h = (h ^ u) * 1099511628211ULL;
    }
    return static_cast<size_t>(h ^ (h >> 29));
}

int LineInterner::find(QStringView line, size_t hash) const {
    for (int id = mBuckets[hash & (mBuckets.size() - 1)]; id >= 0; id = mNext[static_cast<size_t>(id)]) {
        if (mHashes[static_cast<size_t>(id)] == hash &&
            mLines[static_cast<size_t>(id)].size() == line.size() &&
            mLines[static_cast<size_t>(id)].compare(line, Qt::CaseInsensitive) == 0)
            return id;
    }
    return -1;
}

int LineInterner::Find(QStringView line) const {
    return find(line, hashOf(line));
}

int LineInterner::Id(QStringView line) {
    const size_t hash = hashOf(line);
    const int found = find(line, hash);
    if (found >= 0)
        return found;
    if (mLines.size() * 2 >= mBuckets.size())
        grow();
    const int id = Count();
    const size_t bucket = hash & (mBuckets.size() - 1);
    mLines.push_back(line);
    mHashes.push_back(hash);
    mNext.push_back(mBuckets[bucket]);
    mBuckets[bucket] = id;
    return id;
}

void LineInterner::grow() {
    mBuckets.assign(mBuckets.size() * 2, -1);
    const size_t mask = mBuckets.size() - 1;
    for (size_t id = 0; id < mLines.size(); ++id) {
        const size_t bucket = mHashes[id] & mask;
        mNext[id] = mBuckets[bucket];
        mBuckets[bucket] = static_cast<int>(id);
    }
}
