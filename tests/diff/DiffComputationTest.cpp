/*
 * Checks the diff engine in three ways: against tables of expected rows, against a second
 * implementation (DiffOracle) on random texts, and against separately worked-out positions and
 * subsequence length on long texts. A result has two lists: Full with a row per line or pair of
 * lines, and Displayed, where unchanged runs may be folded. Rows are compared as text through
 * DescribeRows. The progress values posted on the way and the stop callback belong to the tested
 * behaviour too.
 */
#include "diff/DiffComputation.h"

#include "DiffOracle.h"
#include "DiffRows.h"
#include "diff/LineLcs.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// One run's result together with its progress values, in the order they were posted.
struct Outcome {
    DiffResult result;
    std::vector<double> posts;
};

Outcome compute(const DiffInputs& in) {
    Outcome run;
    run.result = DiffComputation::Compute(in, [&](double p) { run.posts.push_back(p); });
    return run;
}

// A context of -1, the default, turns folding off, so the displayed rows are the full rows.
DiffInputs inputs(const QString& base, const QString& compare, qint64 context = -1) {
    DiffInputs in;
    in.BaseText = base;
    in.CompareText = compare;
    in.ChangeContextLines = context;
    return in;
}

// Posts worked out in floating point: equal to the written decimals within rounding.
void expectPosts(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Sizes first, since the loop indexes both lists. On a mismatch only this helper returns; the
    // calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-12) << "post " << k;
}

} // namespace

// The rules' own cases: rows written "type line destination content" (types: 0 unchanged,
// 1 added, 2 removed, 3 modified, 4 moved).
TEST(DiffComputation, GivesTheRowsOfEachRuleCase) {
    // One pair of texts with all that is expected of it; the name goes into the failure trace.
    struct Case {
        const char* name;
        QString base;
        QString compare;
        qint64 context;
        QStringList displayed;
        // Zero where the engine needs no table: one side is empty, or the texts differ at most in
        // line endings and letter case. Only Displayed is filled then.
        qsizetype fullRows;
        // Empty in the cases without a table, as these finish without posting any progress.
        std::vector<double> posts;
    };
    // Posts between 0.1 and 0.85 are spread evenly over the base lines left once the common start
    // and end are taken off. "moved line" leaves 3, hence steps of 0.25; "two lines replaced by
    // two" leaves 2, hence 0.475 in between. In that case the last removed line pairs with the
    // first added one, giving X2 -> Y1. A moved line is found regardless of case and indentation
    // ("  b" and "\tB"), and its source row has -2 as destination.
    const std::vector<Case> cases{
        {"both empty", "", "", 1, {}, 0, {}},
        {"base empty", "", "a\r\nb", 0, {"1 0 1 a", "1 0 2 b"}, 0, {}},
        {"compare empty", "a\rb\n", "", 0, {"2 1 0 a", "2 2 0 b", "2 3 0 "}, 0, {}},
        {"CR LF against LF", "a\r\nb\r\nc", "a\nb\nc", 0, {"0 1 1 a", "0 2 2 b", "0 3 3 c"}, 0, {}},
        {"the same text", "a\r\nb\rc\n", "a\r\nb\rc\n", 0, {"0 1 1 a", "0 2 2 b", "0 3 3 c", "0 4 4 "}, 0, {}},
        {"the same line", "x", "x", 1, {"0 1 1 x"}, 0, {}},
        {"mixed endings",
         "a\rb\r\nc\n",
         "a\nb\rc\r\n",
         0,
         {"0 1 1 a", "0 2 2 b", "0 3 3 c", "0 4 4 "},
         0,
         {}},
        {"letter case", "Hello\nWorld", "hello\nWORLD", 0, {"0 1 1 Hello", "0 2 2 World"}, 0, {}},
        {"an ending added", "a", "a\r\n", 1, {"0 1 1 a", "1 1 2 "}, 2, {0.05, 0.85, 0.9}},
        {"x against y", "x", "y", 1, {"3 1 1 x  ->  y"}, 1, {0.05, 0.1, 0.85, 0.9}},
        {"moved line",
         "A\nB\nC",
         "B\nC\nA",
         -1,
         {"4 1 -2 A (Moved to line 3)", "0 2 1 B", "0 3 2 C", "4 3 3 A (Moved from line 1)"},
         4,
         {0.05, 0.1, 0.35, 0.6, 0.85, 0.9}},
        {"two lines replaced by two",
         "top\nX1\nX2\nbottom",
         "top\nY1\nY2\nbottom",
         -1,
         {"0 1 1 top", "2 2 1 X1", "3 3 2 X2  ->  Y1", "1 3 3 Y2", "0 4 4 bottom"},
         5,
         {0.05, 0.1, 0.475, 0.85, 0.9}},
        {"case-only change in the middle of a change",
         "a\nB\nc",
         "a\nb\nd",
         -1,
         {"0 1 1 a", "0 2 2 B", "3 3 3 c  ->  d"},
         3,
         {0.05, 0.1, 0.85, 0.9}},
        {"indentation changed in place",
         "a\n  b\nc",
         "a\n    b\nc",
         -1,
         {"0 1 1 a", "3 2 2   b  ->      b", "0 3 3 c"},
         3,
         {0.05, 0.1, 0.85, 0.9}},
        {"indented and moved",
         "  b\na\nc",
         "a\nc\n\tB",
         -1,
         {"4 1 -2   b (Moved to line 3)", "0 2 1 a", "0 3 2 c", "4 3 3 \tB (Moved from line 1)"},
         4,
         {0.05, 0.1, 0.35, 0.6, 0.85, 0.9}},
        {"blank lines pair",
         "a\n\nb\nc",
         "a\nb\nc\n",
         -1,
         {"0 1 1 a", "4 2 -2  (Moved to line 4)", "0 3 2 b", "0 4 3 c", "4 4 4  (Moved from line 2)"},
         5,
         {0.05, 0.1, 0.35, 0.6, 0.85, 0.9}},
        {"white-space-only lines pair",
         "a\n \t\nb\nc",
         "a\nb\nc\n  ",
         -1,
         {"0 1 1 a", "4 2 -2  \t (Moved to line 4)", "0 3 2 b", "0 4 3 c", "4 4 4    (Moved from line 2)"},
         5,
         {0.05, 0.1, 0.35, 0.6, 0.85, 0.9}},
        {"two removed rows, one added match",
         "dup\nA\ndup\nB\nC",
         "A\nB\nC\nDUP",
         -1,
         {"4 1 -2 dup (Moved to line 4)", "0 2 1 A", "2 3 1 dup", "0 4 2 B", "0 5 3 C",
          "4 5 4 DUP (Moved from line 1)"},
         6,
         {0.05, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 0.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = compute(inputs(c.base, c.compare, c.context));
        EXPECT_EQ(DescribeRows(run.result.Displayed), c.displayed);
        EXPECT_EQ(run.result.Full.size(), c.fullRows);
        expectPosts(run.posts, c.posts);
        // The oracle agrees on every case, so the table above is the rules' reading, not the engine's.
        std::vector<double> oraclePosts;
        // Built from fresh inputs with a list of its own for the posts, so the two runs share
        // nothing.
        const DiffResult oracle = DiffOracle::Compute(inputs(c.base, c.compare, c.context),
                                                      [&](double p) { oraclePosts.push_back(p); });
        EXPECT_EQ(DescribeRows(oracle.Displayed), c.displayed);
        expectPosts(oraclePosts, c.posts);
    }
}

// Seven full rows with changes at rows 2 and 4, folded with 0, 1 and 3 context rows.
TEST(DiffComputation, FoldsRunsFartherThanTheContextFromEveryChange) {
    // The changes are the third and fifth lines, so with no context the unchanged runs are 2, 1
    // and 2 lines long.
    const QString base = QStringLiteral("r0\nr1\nold2\nr3\nold4\nr5\nr6");
    const QString compare = QStringLiteral("r0\nr1\nnew2\nr3\nnew4\nr5\nr6");
    struct Case {
        qint64 context;
        // Keyed by the number of the folded run, counted from 0 in display order and written as
        // text; true opens the run.
        QHash<QString, bool> expanded;
        QStringList displayed;
    };
    // A folding row has line -1 and its run number as destination. With context 1, r0 and r6 are
    // hidden, and r3 stays since it is next to both changes. An opened run keeps a "Collapse" row
    // above its lines. A key with false acts like no key, and "7" names no run and changes
    // nothing.
    const std::vector<Case> cases{
        {0,
         {},
         {"0 -1 0 2 hidden lines...", "3 3 3 old2  ->  new2", "0 -1 1 1 hidden lines...",
          "3 5 5 old4  ->  new4", "0 -1 2 2 hidden lines..."}},
        {1,
         {},
         {"0 -1 0 1 hidden lines...", "0 2 2 r1", "3 3 3 old2  ->  new2", "0 4 4 r3", "3 5 5 old4  ->  new4",
          "0 6 6 r5", "0 -1 1 1 hidden lines..."}},
        {3,
         {},
         {"0 1 1 r0", "0 2 2 r1", "3 3 3 old2  ->  new2", "0 4 4 r3", "3 5 5 old4  ->  new4", "0 6 6 r5",
          "0 7 7 r6"}},
        {0,
         {{"1", true}},
         {"0 -1 0 2 hidden lines...", "3 3 3 old2  ->  new2", "0 -1 1 Collapse 1 context lines", "0 4 4 r3",
          "3 5 5 old4  ->  new4", "0 -1 2 2 hidden lines..."}},
        {0,
         {{"0", false}, {"1", false}, {"2", true}, {"7", true}},
         {"0 -1 0 2 hidden lines...", "3 3 3 old2  ->  new2", "0 -1 1 1 hidden lines...",
          "3 5 5 old4  ->  new4", "0 -1 2 Collapse 2 context lines", "0 6 6 r5", "0 7 7 r6"}},
        // A context wider than the text keeps everything, without overflowing.
        {std::numeric_limits<qint64>::max(),
         {},
         {"0 1 1 r0", "0 2 2 r1", "3 3 3 old2  ->  new2", "0 4 4 r3", "3 5 5 old4  ->  new4", "0 6 6 r5",
          "0 7 7 r6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        DiffInputs in = inputs(base, compare, c.context);
        in.ExpandedHunks = c.expanded;
        const DiffResult result = DiffComputation::Compute(in);
        EXPECT_EQ(DescribeRows(result.Displayed), c.displayed);
        // Folding shortens only the displayed list; the full one keeps its seven rows whatever the
        // context.
        ASSERT_EQ(result.Full.size(), 7);
        // Displayed rows that stand for lines are the very rows of the full list.
        const std::set<const DiffRange*> fullRows = [&] {
            // Holds addresses, not contents, so a copy of a row in the displayed list would fail
            // the check below. Folding rows exist in the displayed list only.
            std::set<const DiffRange*> rows;
            for (const DiffRangePtr& row : result.Full)
                rows.insert(row.get());
            return rows;
        }();
        for (const DiffRangePtr& row : result.Displayed)
            EXPECT_EQ(fullRows.count(row.get()), row->IsFolding() ? 0u : 1u)
                << DescribeRow(*row).toStdString();
    }
    const DiffResult unfolded = DiffComputation::Compute(inputs(base, compare, -1));
    EXPECT_EQ(unfolded.Displayed, unfolded.Full);
}

// An unedited long text (two copies of it, as a document's saved and current text are once read
// again): one unchanged row per line, in order; a row kept after the list is gone still holds its
// line; a stop still ends it.
TEST(DiffComputation, GivesEveryLineOfALongUneditedTextOnce) {
    // The lines are joined without a final ending, so the row count equals the line count exactly.
    QStringList lines;
    for (int k = 0; k < 70000; ++k)
        lines << QStringLiteral("line %1 of a text long enough for rows of many megabytes").arg(k);
    const QString text = lines.join(QStringLiteral("\r\n"));
    // Copies the characters into a buffer of its own; a plain assignment would share the first
    // text's data and leave that case as the only one tested.
    const QString copy = QString(text.constData(), text.size());
    // Outlives the block below, and with it the result the row came from.
    DiffRangePtr kept;
    {
        const DiffResult result = DiffComputation::Compute(inputs(text, copy, 0));
        ASSERT_EQ(result.Displayed.size(), lines.size());
        EXPECT_TRUE(result.Full.isEmpty());
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const DiffRange& row = *result.Displayed[k];
            ASSERT_EQ(DescribeRow(row), QStringLiteral("0 %1 %1 ").arg(k + 1) + lines[k]);
        }
        kept = result.Displayed[lines.size() / 2];
    }
    EXPECT_EQ(kept->Content, lines[lines.size() / 2]);
    EXPECT_EQ(kept->LineStart, lines.size() / 2 + 1);

    // The callback says stop at its sixth call, so this passes only if the engine asks at least
    // six times even when both texts are the same.
    int asked = 0;
    EXPECT_THROW(DiffComputation::Compute(inputs(text, text, 0), {}, [&] { return ++asked > 5; }), DiffStopped);
}

// A stop request ends the computation with DiffStopped and nothing is posted after it.
TEST(DiffComputation, StopsAtTheNextPassAndPostsNothingMore) {
    QString base, compare;
    for (int k = 0; k < 3000; ++k) {
        base += QStringLiteral("line %1\n").arg(k);
        compare += QStringLiteral("line %1\n").arg(k % 7 == 0 ? -k : k);
    }
    // Stops after the first post, after the second, and well into the work, to cover different
    // stages.
    for (const int stopAfterPosts : {1, 2, 20}) {
        std::vector<double> posts;
        bool stopping = false;
        EXPECT_THROW(DiffComputation::Compute(
                         inputs(base, compare, 1),
                         [&](double p) {
                             posts.push_back(p);
                             // The flag is raised within a post. The exact count checked below
                             // therefore needs the engine to ask again before it posts anything
                             // else.
                             stopping = static_cast<int>(posts.size()) >= stopAfterPosts;
                         },
                         [&] { return stopping; }),
                     DiffStopped);
        EXPECT_EQ(static_cast<int>(posts.size()), stopAfterPosts);
    }
}

// Middles far too large for the table in memory are refused with a message, before any row is
// worked out; large but sane ones need only a little memory.
TEST(DiffComputation, RefusesTextsBeyondTheMemoryBoundWithAMessage) {
    // A full table for these sizes has 400 million cells, so fitting into 2 MiB shows that only
    // part of it is kept.
    EXPECT_LT(LineLcs::BytesNeeded(20000, 20000), 2LL * 1024 * 1024);
    EXPECT_GT(LineLcs::BytesNeeded(1200000, 1200000), LineLcs::MaxBytes);
    // Apart from the first line, 0, and the empty last one, no line is equal, so taking off the
    // common ends leaves nearly all 1200000 lines. The texts reach about 8.5 and 9.7 million
    // characters, which fits the reserved 10 million without growing.
    QString base, compare;
    base.reserve(10'000'000);
    compare.reserve(10'000'000);
    for (int k = 0; k < 1200000; ++k) {
        base += QString::number(k) + QLatin1Char('\n');
        compare += QString::number(-k) + QLatin1Char('\n');
    }
    std::vector<double> posts;
    // Caught by hand, not with EXPECT_THROW, because the message is part of what is checked.
    try {
        DiffComputation::Compute(inputs(base, compare, 0), [&](double p) { posts.push_back(p); });
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("too far apart to compare"))) << e.what();
    }
    // The first post is the only one: the refusal comes before the table is begun.
    EXPECT_EQ(posts, std::vector<double>{0.05});
}

namespace {

// Lines from a small pool, so that repeats, ties, case variants (including letters whose case
// folding is not ASCII's), blank and white-space-only lines are frequent.
const QStringList& linePool() {
    static const QStringList pool{"a",  "A",          "b",          "B",    "c",     " a",     "a ", "\tb",
                                  "",   " ",          "\t",         "x",    "X",     "ß",      "ẞ",  "SS",
                                  "ss", "σ",          "ς",          "Σ",    "K",     "\u212A", "k",  "éÉ",
                                  "Éé", "\U00010400", "\U00010428", "line", "LINE ", "dup"};
    return pool;
}

// Each line gets its ending by chance, so one text can mix all three kinds. Without trailingEnding
// the last line stays open; no lines at all give an empty text.
QString randomText(std::mt19937& rng, const QStringList& lines, bool trailingEnding) {
    static const QString endings[] = {"\n", "\r\n", "\r"};
    QString text;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        text += lines[k];
        if (k + 1 < lines.size() || trailingEnding)
            text += endings[rng() % 3];
    }
    return text;
}

// The alphabet must lie between 1 and the pool's size: 0 would divide by zero, and more would
// index past the pool.
QStringList randomLines(std::mt19937& rng, int count, int alphabet) {
    QStringList lines;
    for (int k = 0; k < count; ++k)
        lines << linePool()[static_cast<qsizetype>(rng() % static_cast<unsigned>(alphabet))];
    return lines;
}

// Edits of a line list: removals, insertions, replacements, case changes and moves.
QStringList edited(std::mt19937& rng, QStringList lines, int alphabet) {
    // Between none and five edits; with none the compared lines equal the base lines.
    const int edits = static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        // Gives an index below size, or 0 for size 0, where a remainder isn't defined. Insertion
        // passes size + 1 so that a line can also land after the last one.
        const auto at = [&](qsizetype size) { return size == 0 ? 0 : static_cast<qsizetype>(rng() % size); };
        switch (rng() % 5) {
        case 0:
            if (!lines.isEmpty())
                lines.removeAt(at(lines.size()));
            break;
        case 1:
            lines.insert(at(lines.size() + 1), randomLines(rng, 1, alphabet).first());
            break;
        case 2:
            if (!lines.isEmpty())
                lines[at(lines.size())] = randomLines(rng, 1, alphabet).first();
            break;
        case 3:
            if (!lines.isEmpty()) {
                QString& line = lines[at(lines.size())];
                // Changes case only, which the engine must still treat as unchanged. The line
                // count stays the same even where upper case makes the text longer, as with "ß".
                line = rng() % 2 ? line.toUpper() : line.toLower();
            }
            break;
        default:
            if (lines.size() > 1)
                lines.move(at(lines.size()), at(lines.size()));
            break;
        }
    }
    return lines;
}

} // namespace

// The engine against the plain table, row for row (both lists, every member) and post for post.
TEST(DiffComputation, MatchesThePlainTableOnRandomTextPairs) {
    // The fixed seed repeats the same rounds on each run of a build, so a failing round can be
    // looked at again.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 20000; ++round) {
        // Drawn anew for each round, from 1 (every line is "a") up to the whole pool.
        const int alphabet = 1 + static_cast<int>(rng() % static_cast<unsigned>(linePool().size()));
        const QStringList baseLines = randomLines(rng, static_cast<int>(rng() % 40), alphabet);
        // One round in four compares unrelated lists; the others compare a list with its edited
        // self, which gives long common parts and moves.
        const QStringList compareLines = rng() % 4 == 0
                                             ? randomLines(rng, static_cast<int>(rng() % 40), alphabet)
                                             : edited(rng, baseLines, alphabet);
        DiffInputs in;
        // About one round in twenty empties a side whatever its lines were, to reach the cases
        // without a table often enough.
        in.BaseText = rng() % 20 == 0 ? QString() : randomText(rng, baseLines, rng() % 3 == 0);
        in.CompareText = rng() % 20 == 0 ? QString() : randomText(rng, compareLines, rng() % 3 == 0);
        // Ranges from -1, no folding, to 3.
        in.ChangeContextLines = static_cast<qint64>(rng() % 5) - 1;
        // Up to four keys from "0" to "5", some of them set to false and some naming runs that may
        // not exist. A key drawn twice keeps its later value.
        for (int h = 0; h < 4; ++h)
            if (rng() % 2)
                in.ExpandedHunks.insert(QString::number(rng() % 6), rng() % 3 != 0);

        std::vector<double> expectedPosts, posts;
        const DiffResult expected = DiffOracle::Compute(in, [&](double p) { expectedPosts.push_back(p); });
        const DiffResult actual = DiffComputation::Compute(in, [&](double p) { posts.push_back(p); });
        // A lambda, so that the text is put together only when an assertion fails and not in all
        // 20000 rounds.
        const auto trace = [&] {
            return QStringLiteral("round %1, context %2\nbase: %3\ncompare: %4")
                .arg(round)
                .arg(in.ChangeContextLines)
                .arg(in.BaseText.toHtmlEscaped(), in.CompareText.toHtmlEscaped())
                .toStdString();
        };
        ASSERT_EQ(DescribeRows(actual.Displayed), DescribeRows(expected.Displayed)) << trace();
        ASSERT_EQ(DescribeRows(actual.Full), DescribeRows(expected.Full)) << trace();
        // Compared exactly, unlike the posts of the written tables: engine and oracle have to
        // arrive at the same floating-point values.
        ASSERT_EQ(posts, expectedPosts) << trace();
    }
}

// Long middles, where only every k-th row of the table is kept and the others are worked out again
// on the way back: the full list still carries every line of both texts once, in order, with the
// rules' positions, and as many unchanged rows as the longest common subsequence is long.
TEST(DiffComputation, KeepsEveryLineInOrderOnLongTexts) {
    std::mt19937 rng(99);
    QStringList baseLines;
    // Every sixth line is blank and the other 12500 share 4000 numbers, so many lines repeat and
    // the table has many ties.
    for (int k = 0; k < 15000; ++k)
        baseLines << (k % 6 == 0 ? QString() : QStringLiteral("line %1").arg(rng() % 4000));
    QStringList compareLines = baseLines;
    // Each kind of edit comes 75 times; removals and insertions balance, so the compared text
    // again has 15000 lines.
    for (int e = 0; e < 300; ++e) {
        const auto at = static_cast<qsizetype>(rng() % compareLines.size());
        switch (e % 4) {
        case 0:
            compareLines.removeAt(at);
            break;
        case 1:
            compareLines.insert(at, QStringLiteral("new %1").arg(e));
            break;
        case 2:
            compareLines[at] = compareLines[at].toUpper() + QStringLiteral(" edited");
            break;
        default:
            compareLines.move(at, static_cast<qsizetype>(rng() % compareLines.size()));
            break;
        }
    }
    // The two texts use different line endings, which must not make any line count as changed.
    const DiffResult result =
        DiffComputation::Compute(inputs(baseLines.join('\n'), compareLines.join("\r\n"), -1));
    ASSERT_EQ(result.Displayed, result.Full);

    // Running line numbers of both sides. For A, B, C against B, C, A the rows give 1 and -2 for
    // the source of A, then 2 and 1, 3 and 2, and at last 3 and 3 where A arrives.
    qint64 base = 0, compare = 0, unchanged = 0;
    for (const DiffRangePtr& row : result.Full) {
        // Both halves of a move have the same type; only the -2 tells the source, which uses up a
        // base line, from the target, which uses up a compared one.
        const bool movedSource = row->Type == DiffRange::Moved && row->DestinationLineStart == -2;
        const bool carriesBase = row->Type == DiffRange::Unchanged || row->Type == DiffRange::Removed ||
                                 row->Type == DiffRange::Modified || movedSource;
        const bool carriesCompare = row->Type == DiffRange::Unchanged || row->Type == DiffRange::Added ||
                                    row->Type == DiffRange::Modified ||
                                    (row->Type == DiffRange::Moved && !movedSource);
        // A row without a line of one side stands at the position of that side's last line above.
        const qint64 expectedBase = carriesBase ? ++base : base;
        ASSERT_EQ(row->LineStart, expectedBase) << DescribeRow(*row).toStdString();
        const qint64 expectedCompare = carriesCompare ? ++compare : movedSource ? -2 : compare;
        ASSERT_EQ(row->DestinationLineStart, expectedCompare) << DescribeRow(*row).toStdString();
        if (row->Type == DiffRange::Unchanged) {
            ++unchanged;
            // An unchanged row shows the base text, even where the compared line differs in case.
            // LineStart counts from 1.
            EXPECT_EQ(row->Content, baseLines[row->LineStart - 1]);
        }
    }
    // The checks above fix the order; these totals make sure that no line at the end of either
    // text is missing.
    EXPECT_EQ(base, baseLines.size());
    EXPECT_EQ(compare, compareLines.size());

    // The longest common subsequence, regardless of case (the lines are ASCII), two rows of the
    // table at a time.
    QHash<QString, int> ids;
    // Turns lines into numbers that are equal when the lines are. A line seen before gets its
    // number back, a new one gets the count so far: "a", "B", "A" become 0, 1, 0. Both lists have
    // to go through the same table for their numbers to be comparable.
    const auto idsOf = [&](const QStringList& lines) {
        std::vector<int> out;
        for (const QString& line : lines)
            out.push_back(
                *ids.insert(line.toLower(), ids.value(line.toLower(), static_cast<int>(ids.size()))));
        return out;
    };
    const std::vector<int> oldIds = idsOf(baseLines), newIds = idsOf(compareLines);
    // One column more than there are compared lines: column 0 stays 0 and stands for an empty
    // start, so j - 1 is a valid index from the first step on.
    std::vector<int> above(newIds.size() + 1, 0), current(above.size(), 0);
    for (const int oldId : oldIds) {
        for (size_t j = 1; j <= newIds.size(); ++j)
            current[j] = oldId == newIds[j - 1] ? above[j - 1] + 1 : std::max(above[j], current[j - 1]);
        // The finished row becomes the one above. What is left in current is overwritten from left
        // to right before it is read.
        std::swap(above, current);
    }
    // After the last swap the final row is in above, and its last cell is the length. For A, B, C
    // against B, C, A it is 2, the two unchanged rows B and C. A diff with too few unchanged rows
    // would pass the position checks and fail only here.
    EXPECT_EQ(unchanged, above.back());
}
