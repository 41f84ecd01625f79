#include "diff/LineLcs.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Steps = std::vector<std::tuple<LineLcs::Step, qsizetype, qsizetype>>;

// The walk back over the whole table of integers, as the rules state it.
Steps plainWalk(const std::vector<int>& a, const std::vector<int>& b) {
    const size_t n = a.size(), m = b.size();
    std::vector<qint64> t((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> qint64& { return t[i * (m + 1) + j]; };
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            at(i, j) = a[i - 1] == b[j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    Steps steps;
    size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
            steps.emplace_back(LineLcs::Step::Same, i, j);
            --i, --j;
        } else if (i > 0 && (j == 0 || at(i - 1, j) > at(i, j - 1))) {
            steps.emplace_back(LineLcs::Step::Removed, i, j);
            --i;
        } else {
            steps.emplace_back(LineLcs::Step::Added, i, j);
            --j;
        }
    }
    return steps;
}

Steps bitWalk(const std::vector<int>& a, const std::vector<int>& b, int ids, qsizetype rowsPerBlock,
              qsizetype* rowsDone = nullptr) {
    LineLcs lcs(a, b, ids, rowsPerBlock);
    qsizetype done = 0;
    lcs.Fill([&](qsizetype i) { EXPECT_EQ(i, done++); });
    if (rowsDone)
        *rowsDone = done;
    Steps steps;
    lcs.Backtrack([&](LineLcs::Step s, qsizetype i, qsizetype j) { steps.emplace_back(s, i, j); });
    return steps;
}

} // namespace

// Every block length, sides across word edges (63, 64, 65, 128 ... columns) and small alphabets
// with many ties: the same walk as the whole integer table.
TEST(LineLcs, WalksBackLikeTheWholeTable) {
    std::mt19937 rng(7);
    const int lengths[] = {0, 1, 2, 5, 63, 64, 65, 127, 128, 129, 200};
    for (int round = 0; round < 600; ++round) {
        const int ids = 1 + static_cast<int>(rng() % 6);
        auto sequence = [&] {
            std::vector<int> s(static_cast<size_t>(lengths[rng() % std::size(lengths)]));
            for (int& id : s)
                id = static_cast<int>(rng() % static_cast<unsigned>(ids));
            return s;
        };
        const std::vector<int> a = sequence();
        std::vector<int> b = rng() % 2 ? sequence() : a;
        if (!b.empty() && rng() % 2)
            b[rng() % b.size()] = static_cast<int>(rng() % static_cast<unsigned>(ids));
        const Steps expected = plainWalk(a, b);
        for (const qsizetype block :
             {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(500)}) {
            qsizetype rowsDone = 0;
            ASSERT_EQ(bitWalk(a, b, ids, block, &rowsDone), expected)
                << "round " << round << ", " << a.size() << " x " << b.size() << ", block " << block;
            EXPECT_EQ(rowsDone, static_cast<qsizetype>(a.size()) + 1);
        }
    }
}

// The whole table is kept while it is small; past that, blocks of about the square root of the
// old side, so that memory grows far slower than the table.
TEST(LineLcs, KeepsMemoryNearTheSquareRootOfTheTable) {
    EXPECT_EQ(LineLcs::BytesNeeded(1000, 1000), (1 + 1000 + 1) * 16 * 8);
    const qint64 big = LineLcs::BytesNeeded(20000, 20000);
    EXPECT_LT(big, 1024 * 1024);
    EXPECT_LT(big * 50, qint64(20000) * 20000 / 8);
    const std::vector<int> a(5000, 1), b(5000, 2);
    EXPECT_EQ(LineLcs(a, b, 3).RowsPerBlock(), 5000);
    const std::vector<int> c(40000, 1), d(40000, 2);
    EXPECT_EQ(LineLcs(c, d, 3).RowsPerBlock(), 200);
}
