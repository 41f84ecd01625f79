/*
 * Runs a table of short documents through FrontMatter::Extract and checks how each is split into
 * metadata entries and content. Every row is a separate test that supplies the text, the entries
 * expected in order and the expected body. Rows that expect no entries and a null body state that
 * the text has no front matter and must come back unchanged.
 */
#include "document/FrontMatter.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* text;
    // Order matters, as entries are compared by position. A repeated key is listed once with its
    // last value: "k: 1" then "k: 2" gives {"k", "2"}.
    std::vector<std::pair<const char*, const char*>> entries;
    // An empty string is a different expectation: a block was found and nothing follows it.
    const char* body; // nullptr: the whole text
};

class FrontMatterTable : public ::testing::TestWithParam<Case> {};

TEST_P(FrontMatterTable, SplitsEntriesAndBody) {
    const Case& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const FrontMatter split = FrontMatter::Extract(text);
    // Must stop the test on a mismatch, because the loop below indexes Items() by the expected
    // count and could run past the end of a shorter list.
    ASSERT_EQ(split.metadata.Count(), qsizetype(c.entries.size())) << c.name;
    for (size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(split.metadata.Items()[qsizetype(i)].first, QString::fromUtf8(c.entries[i].first)) << c.name;
        EXPECT_EQ(split.metadata.Items()[qsizetype(i)].second, QString::fromUtf8(c.entries[i].second)) << c.name;
    }
    EXPECT_EQ(split.content, c.body ? QString::fromUtf8(c.body) : text) << c.name;
}

// Values split at the first colon, so "time: 12:30" gives "12:30". A matching pair of quotes is
// dropped, but a lone quote stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrontMatterTable,
    ::testing::Values(
        Case{"no block", "# Title\r\n\r\ntext", {}, nullptr},
        Case{"blank line first", "\n---\na: 1\n---\nx", {}, nullptr},
        Case{"unclosed", "---\na: 1\nbody", {}, nullptr},
        Case{"plain", "---\ntitle: Notes\ndate: 2024-01-02\n---\n# Body\n", {{"title", "Notes"}, {"date", "2024-01-02"}},
             "# Body\n"},
        Case{"value with colons and quotes",
             "---\ntime: 12:30\nq: \"a b\"\ns: 'it'\none: \"\n---\nx",
             {{"time", "12:30"}, {"q", "a b"}, {"s", "it"}, {"one", "\""}},
             "x"},
        Case{"comments, nested, no colon",
             "---\n# comment\ntags:\n  - a\n  - b\nplain line\n---\nbody",
             {{"tags", ""}},
             "body"},
        Case{"empty key and repeated key", "---\n: x\nk: 1\nk: 2\n---\nb", {{"", "x"}, {"k", "2"}}, "b"},
        // The body is the document from the line after the closing one, as written.
        Case{"CR LF and blank lines after", "---\r\na: 1\r\n---\r\n\r\n\r\nbody\r\nmore", {{"a", "1"}},
             "\r\n\r\nbody\r\nmore"},
        Case{"CR line ends", "---\ra: 1\r---\rbody\rmore", {{"a", "1"}}, "body\rmore"},
        Case{"indented code after the block", "---\na: 1\n---\n    code()\n\ntext\n", {{"a", "1"}},
             "    code()\n\ntext\n"},
        Case{"closing line of dots, blanks after the markers", "--- \t\na: 1\n...  \nbody", {{"a", "1"}}, "body"},
        Case{"closing line at the end of the text", "---\na: 1\n---", {{"a", "1"}}, ""},
        Case{"empty block", "---\n---\nbody", {}, "body"},
        // Lines that only start with the marker neither open nor close a block.
        Case{"five dashes", "-----\ntitle: x\n-----\nIntro paragraph.\n", {}, nullptr},
        Case{"opening line with text", "--- x\na: 1\n---\nbody", {}, nullptr},
        Case{"dots do not open", "...\na: 1\n...\nbody", {}, nullptr},
        Case{"closing line with text", "---\na: 1\n--- end\nrest", {}, nullptr},
        Case{"table line", "---\na: 1\n---|---\nx|y\n", {}, nullptr},
        Case{"longer lines inside, real closing line later", "---\na: 1\n--- trailing\nb: 2\n-----\n---\nbody",
             {{"a", "1"}, {"b", "2"}}, "body"}),
    [](const ::testing::TestParamInfo<Case>& test) {
        std::string name = test.param.name;
        // GoogleTest accepts only letters, digits and underscores here, so "no block" becomes
        // "no_block". Names must still differ after this replacement, since duplicates are
        // rejected.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
