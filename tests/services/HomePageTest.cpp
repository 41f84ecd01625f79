#include "TestEnvironment.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"
#include "services/HomePage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
class HomePageTest : public ::testing::Test {
protected:
    void SetUp() override { mRoot = TestEnvironment::Reset(); }

    BookmarkedFolderItemPtr file(const QString& relative) {
        const QString path = QDir(mRoot).filePath(relative);
        TestEnvironment::WriteFile(path, "# text\n");
        return std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native);
    }

    QString mRoot;
};

// One list line: escaped link text, a link target without characters that end or split it, and a
// superscript without stray markup.
const QRegularExpression ListLine(QStringLiteral(
    R"(^- \[((?:\\.|[^\\\[\]<])*)\]\(recent://([^\s()<>\[\]]*)\)<br /><sup>((?:\\.|[^\\<\[\]])*)</sup>$)"));
} // namespace

TEST_F(HomePageTest, NoRecentsGiveTheNoRecentsLine) {
    EXPECT_EQ(HomePage::Generate(QStringLiteral("# Home\n\n[[RECENTS]]\n\nEnd\n"), {}),
              QStringLiteral("# Home\n\nNo recent files to display.\n\nEnd\n"));
}

TEST_F(HomePageTest, SeveralRecentsGiveOneLineEachNewestFirst) {
    const auto a = file(QStringLiteral("u/a.md"));
    const auto b = file(QStringLiteral("u/my docs-2/b c.v1.md"));
    // A name and path of letters, digits, blanks, "-", "." and "/" are written as they are (the
    // test folder's own name is of letters and digits).
    EXPECT_EQ(HomePage::Generate(QStringLiteral("[[RECENTS]]"), {a, b}),
              QStringLiteral("- [a.md](recent://%1/u/a.md)<br /><sup>%1/u/a.md</sup>\n"
                             "- [b c.v1.md](recent://%1/u/my%20docs-2/b%20c.v1.md)<br />"
                             "<sup>%1/u/my docs-2/b c.v1.md</sup>")
                  .arg(mRoot));
}

// Only what would change the entry where it stands is escaped: every other character keeps its
// exact form.
TEST_F(HomePageTest, EscapesOnlyWhatWouldChangeTheEntry) {
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("/home/u/a.md"), QStringLiteral("/home/u/a.md")},
        {QStringLiteral("a, b's \"c\"; 100% #2 + d=e! f? {g} |h| ^i$ j>k a&b.md"),
         QStringLiteral("a, b's \"c\"; 100% #2 + d=e! f? {g} |h| ^i$ j>k a&b.md")},
        {QStringLiteral("*a* _b_ `c` ~d~ \\e [f](g) ![h](i) <j> x@y.example"),
         QStringLiteral("\\*a\\* \\_b\\_ \\`c\\` \\~d\\~ \\\\e \\[f\\]\\(g\\) !\\[h\\]\\(i\\) \\<j> x\\@y.example")},
        {QStringLiteral("&amp; &#65; &#x41; &copy; & &x &1;"), QStringLiteral("\\&amp; \\&#65; \\&#x41; \\&copy; & &x &1;")},
        {QStringLiteral("www.a.example (www.b.example _www.c.example xwww.d.example /www.e.example"),
         QStringLiteral("www\\.a.example \\(www\\.b.example \\_www\\.c.example xwww.d.example /www.e.example")},
        {QStringLiteral("HTTPS://a.example ftp://b http:x"), QStringLiteral("HTTPS\\://a.example ftp\\://b http:x")},
        {QStringLiteral("a\nb\r\nc\u2028d"), QStringLiteral("a\u23CEb\u23CE\u23CEc\u23CEd")},
        {QStringLiteral("rep\u202Efdp.md"), QStringLiteral("rep\\<U+202E>fdp.md")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomePage::EscapeInline(c.text), c.escaped) << c.text.toStdString();
}

TEST_F(HomePageTest, EveryPlaceholderIsReplacedAndATemplateWithoutOneIsKept) {
    EXPECT_EQ(HomePage::Generate(QStringLiteral("[[RECENTS]]|[[RECENTS]]"), {}),
              QStringLiteral("No recent files to display.|No recent files to display."));
    EXPECT_EQ(HomePage::Generate(QStringLiteral("Hello\n"), {file(QStringLiteral("x.md"))}),
              QStringLiteral("Hello\n"));
}

TEST_F(HomePageTest, AwkwardPathsGiveWellFormedLinesWhoseLinksLeadBack) {
    const QString names[] = {
        QStringLiteral("with space/a b.md"),        QStringLiteral("brackets [1]/x](y).md"),
        QStringLiteral("angle <b>/&amp; \"q\".md"), QStringLiteral("stars/*a*_b_ `c` ~d~ \\e!.md"),
        QStringLiteral("percent/100% #1?.md"),      QStringLiteral("unicode/Ünïcødé 文件.md"),
    };
    for (const QString& name : names) {
        const auto f = file(name);
        const QString line = HomePage::RecentsText({f});
        const auto match = ListLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(HomePage::DecodeRecentTarget(match.captured(2)), f->SaveInfo()) << line.toStdString();
        EXPECT_EQ(HomePage::SaveInfoFromRecentLink(QStringLiteral("recent://") + match.captured(2)),
                  f->SaveInfo());
        // Undoing the escapes gives the name and the path back.
        auto unescape = [](QString text) {
            return text.replace(QRegularExpression(QStringLiteral(R"(\\(.))")), QStringLiteral("\\1"));
        };
        EXPECT_EQ(unescape(match.captured(1)), f->Name());
        EXPECT_EQ(unescape(match.captured(3)), f->NativePath());
    }
}

// A name or a path may hold any character but "/" (and a path's "/"): whatever Markdown would read
// in it (a line break, and after it the start of a heading, a quote, a list or a table; emphasis,
// code, links, pictures, HTML, character references, addresses that would become links) stays
// text on its entry's one line, and the link still leads back to the file. (How the page shows
// such names: MarkdownViewerTest.)
TEST_F(HomePageTest, ANameOfAnyCharactersStaysOnItsEntrysLine) {
    const QString names[] = {
        QStringLiteral("a\n\n# fake heading.md"),
        QStringLiteral("b\r\n> quote\r- item\n1. one\n2) two\n+ plus\n    code.md"),
        QStringLiteral("c\u2028d\u2029e\u0085f\vg\fh.md"),
        QStringLiteral("www.example.com and x@example.com.md"),
        QStringLiteral("<img src=x onerror=alert(1)> ![p](q) [l](r) `c` *e* _u_ ~~s~~ \\ | a | b |.md"),
        QStringLiteral("&amp; &#65; &copy &lt;.md"),
        QStringLiteral("   leading blanks.md"),
        QStringLiteral("line\n---\nsetext.md"),
    };
    const QString separators = QStringLiteral("\n\r\v\f\u0085\u2028\u2029");
    for (const QString& name : names) {
        const auto f = file(QStringLiteral("dir %1/%2").arg(qsizetype(&name - names)).arg(name));
        const QString line = HomePage::RecentsText({f});
        SCOPED_TRACE(line.toStdString());
        for (const QChar c : line)
            EXPECT_FALSE(separators.contains(c)) << "a line break in the entry";
        const auto match = ListLine.match(line);
        ASSERT_TRUE(match.hasMatch());
        EXPECT_EQ(HomePage::SaveInfoFromRecentLink(QStringLiteral("recent://") + match.captured(2)),
                  f->SaveInfo());
    }
}

TEST_F(HomePageTest, RecentLinksAreReadWhateverTheSchemeCase) {
    EXPECT_EQ(HomePage::SaveInfoFromRecentLink(QStringLiteral("RECENT:///a%20b/c%5B1%5D.md")),
              QStringLiteral("/a b/c[1].md"));
    EXPECT_EQ(HomePage::SaveInfoFromRecentLink(HomePage::RecentLink(QStringLiteral("/x/50%.md"))),
              QStringLiteral("/x/50%.md"));
    EXPECT_EQ(HomePage::SaveInfoFromRecentLink(QStringLiteral("https://example.invalid/a.md")), QString());
}

TEST_F(HomePageTest, WriteReplacesThePageFromTheTemplate) {
    const QString templatePath = QDir(mRoot).filePath(QStringLiteral("resources/home.md"));
    const QString page = QDir(mRoot).filePath(QStringLiteral("tmp/home.md"));
    TestEnvironment::WriteFile(templatePath, "Recent:\n[[RECENTS]]\n");
    TestEnvironment::WriteFile(page, "an older, longer page that must not leave a tail behind\n");
    HomePage::Write(templatePath, page, {});
    EXPECT_EQ(TestEnvironment::ReadFile(page), QByteArray("Recent:\nNo recent files to display.\n"));

    // A missing template is an error and leaves the page as it was.
    EXPECT_THROW(HomePage::Write(QDir(mRoot).filePath(QStringLiteral("missing.md")), page, {}), IOException);
    EXPECT_EQ(TestEnvironment::ReadFile(page), QByteArray("Recent:\nNo recent files to display.\n"));

    // A page that already says the same is left as it is (the same file, not a copy put in its
    // place); one that differs, even only in length, is replaced.
    const auto inode = [&page] {
        struct stat status {};
        return ::stat(page.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    HomePage::Write(templatePath, page, {});
    EXPECT_EQ(inode(), before);
    HomePage::Write(templatePath, page, {file(QStringLiteral("recent.md"))});
    EXPECT_NE(inode(), before);
    EXPECT_TRUE(TestEnvironment::ReadFile(page).contains("recent.md"));
    TestEnvironment::WriteFile(page, "Recent:\nNo recent files to display!\n");
    HomePage::Write(templatePath, page, {});
    EXPECT_EQ(TestEnvironment::ReadFile(page), QByteArray("Recent:\nNo recent files to display.\n"));
}

TEST_F(HomePageTest, ShippedTemplateHoldsThePlaceholderOnALineOfItsOwn) {
    const QByteArray shipped =
        TestEnvironment::ReadFile(QDir(KnownFolders::Resources()).filePath(QStringLiteral("home.md")));
    EXPECT_TRUE(shipped.contains("\n[[RECENTS]]\n")) << shipped.toStdString();
}
