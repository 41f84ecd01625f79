/*
 * Checks how notes are kept in a JSON file beside a markdown document: the file's name, what
 * adding, updating and removing write to it, and how incomplete or damaged contents are read. The
 * tests share a root directory that the fixture obtains before each one, and compare either the
 * notes read back or the raw bytes on disk. Reading is lenient and changing is strict: a damaged
 * file reads as no notes, while adding or removing throws and leaves its bytes as they were.
 */
#include "TestEnvironment.h"

#include "document/NotesSidecar.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class NotesSidecarTest : public ::testing::Test {
protected:
    void SetUp() override { mRoot = TestEnvironment::Reset(); }
    QString path(const QString& name) const { return QDir(mRoot).filePath(name); }
    QString mRoot;
};

TEST_F(NotesSidecarTest, SidecarNames) {
    EXPECT_EQ(NotesSidecar::PathFor(QStringLiteral("/d/guide.md")), QStringLiteral("/d/guide.mdnotes"));
    // The extension also matches in capitals, and just the last one is replaced: a.b.md below
    // gives a.b.mdnotes.
    EXPECT_EQ(NotesSidecar::PathFor(QStringLiteral("/d/Report.MD")), QStringLiteral("/d/Report.mdnotes"));
    EXPECT_EQ(NotesSidecar::PathFor(QStringLiteral("/d/README")), QStringLiteral("/d/README.mdnotes"));
    EXPECT_EQ(NotesSidecar::PathFor(QStringLiteral("/d/a.b.md")), QStringLiteral("/d/a.b.mdnotes"));
    EXPECT_EQ(NotesSidecar::PathFor(QString()), QString());
}

TEST_F(NotesSidecarTest, AddUpdateRemoveRoundTrip) {
    NotesSidecar notes(path(QStringLiteral("a.md")));
    EXPECT_TRUE(notes.Notes().isEmpty());
    // Update and Remove never create the sidecar.
    notes.Update(MarkdownNote(QStringLiteral("t"), QStringLiteral("c")));
    notes.Remove(MarkdownNote(QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.mdnotes"))));

    MarkdownNote first(QStringLiteral("First"), QStringLiteral("one"));
    MarkdownNote second(QString(), QStringLiteral("two"));
    EXPECT_EQ(second.Title, QStringLiteral("Untitled"));
    notes.Add(first);
    notes.Add(second);
    // The exact bytes count: four-space indent, this key order and no newline at the end. The ids
    // are taken from the notes because the constructor was given none.
    const QByteArray expected = QStringLiteral("[\n    {\n        \"id\": \"%1\",\n        \"title\": \"First\",\n"
                                               "        \"content\": \"one\"\n    },\n    {\n        \"id\": \"%2\",\n"
                                               "        \"title\": \"Untitled\",\n        \"content\": \"two\"\n    }\n]")
                                    .arg(first.ID, second.ID)
                                    .toUtf8();
    EXPECT_EQ(TestEnvironment::ReadFile(notes.Path()), expected);

    first.Content = QStringLiteral("changed");
    first.ID = first.ID.toUpper(); // identifiers match without regard to case
    notes.Update(first);
    auto read = notes.Notes();
    ASSERT_EQ(read.size(), 2);
    // An updated note moves to the end of the list, so Untitled, added second, now comes first.
    EXPECT_EQ(read[0].Title, QStringLiteral("Untitled"));
    EXPECT_EQ(read[1].Content, QStringLiteral("changed"));

    notes.Remove(second);
    read = notes.Notes();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].Content, QStringLiteral("changed"));
}

TEST_F(NotesSidecarTest, ElementsReadWithDefaultsAndDamagedSidecarsAreKept) {
    const QString sidecar = path(QStringLiteral("b.mdnotes"));
    // A title that is present but empty stays empty, while a missing one becomes Untitled. A
    // missing id is filled in.
    TestEnvironment::WriteFile(sidecar, R"([{"title": "", "content": "x"}, {"id": "7"}])");
    NotesSidecar notes(path(QStringLiteral("b.md")));
    const auto read = notes.Notes();
    ASSERT_EQ(read.size(), 2);
    EXPECT_FALSE(read[0].ID.isEmpty());
    EXPECT_EQ(read[0].Title, QString());
    EXPECT_EQ(read[1].Title, QStringLiteral("Untitled"));
    EXPECT_EQ(read[1].Content, QString());

    // An object where an array belongs, an array cut short, and bytes that are not UTF-8.
    for (const QByteArray& damaged : {QByteArray("{\"id\": 1}"), QByteArray("[{\"id\": \"1\""), QByteArray("\xff\xfe")}) {
        TestEnvironment::WriteFile(sidecar, damaged);
        EXPECT_TRUE(notes.Notes().isEmpty());
        EXPECT_THROW(notes.Add(MarkdownNote(QStringLiteral("n"), QStringLiteral("c"))), RuntimeException);
        EXPECT_THROW(notes.Remove(read[1]), RuntimeException);
        EXPECT_EQ(TestEnvironment::ReadFile(sidecar), damaged);
    }
}

} // namespace
