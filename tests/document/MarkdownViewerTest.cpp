#include "MarkdownViewerFixture.h"

#include "platform/UserInput.h"
#include "services/HomePage.h"
#include "suite/base/TarveshManualClock.h"

TEST(MarkdownViewerSlug, FollowsThePagesRule) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Hello, World!"), QStringLiteral("hello-world")},
        {QStringLiteral("Hello,  World"), QStringLiteral("hello-world")},
        {QStringLiteral("Café Crème"), QStringLiteral("caf-crme")},
        {QStringLiteral("Two   words"), QStringLiteral("two-words")},
        {QStringLiteral("???"), QString()},
        {QStringLiteral("<em>Bold</em> *move* _it_"), QStringLiteral("bold-move-_it_")},
        {QStringLiteral("  trailing space\t"), QStringLiteral("trailing-space")},
        {QStringLiteral("intro-1"), QStringLiteral("intro-1")},
        {QStringLiteral("Ελληνικά only"), QStringLiteral("only")},
    };
    for (const auto& [text, slug] : cases)
        EXPECT_EQ(MarkdownViewer::toSlug(text), slug) << text.toStdString();
}

TEST_F(MarkdownViewerTest, ReportsNestedSkippedAndRepeatedHeadingsWithUniqueIds) {
    show(QStringLiteral("# Intro\n\n### Deep\n\n## Middle\n\n# Intro\n\n## Hello, World!\n\n## Café Crème\n\n"
                        "## Two   words\n\n## ???\n\n#### Links\n\n## Intro\n\n# Title\n"));
    ASSERT_EQ(trees.size(), size_t(1));
    Json::Value expected = Json::Value::array();
    expected.push_back(node(1, "intro", "Intro", {node(3, "deep", "Deep"), node(2, "middle", "Middle")}));
    expected.push_back(node(1, "intro-1", "Intro",
                            {node(2, "hello-world", "Hello, World!"), node(2, "caf-crme", "Café Crème"),
                             node(2, "two-words", "Two   words"),
                             node(2, "", "???", {node(4, "links", "Links")}), node(2, "intro-2", "Intro")}));
    expected.push_back(node(1, "title", "Title"));
    EXPECT_EQ(Json::Dump(trees[0]), Json::Dump(expected));
    EXPECT_TRUE(viewer->isLoaded());
    // The heading and its anchor carry the id; the anchor of an empty id points at "#".
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('intro-1').tagName")), QStringLiteral("H1"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content h1:nth-of-type(2) a.header-anchor').id")),
              QStringLiteral("intro-1"));
    EXPECT_EQ(eval(QStringLiteral("Array.from(document.querySelectorAll('h2 a.header-anchor'))"
                                  ".map(a => a.getAttribute('href')).join(' ')")),
              QStringLiteral("#middle #hello-world #caf-crme #two-words # #intro-2"));
}

// A heading shows its inline Markdown rendered; its id and the explorer's text come from the text
// it shows: no markup, no escapes, no character references, and nothing in it opens an element
// that takes in what follows.
TEST_F(MarkdownViewerTest, HeadingsShowTheirMarkdownAndAreNamedByTheirText) {
    show(QStringLiteral("# foo *bar*\n\n## Use `child\\_process` and child\\_process\n\n## if a<b then c\n\n"
                        "## `f() -> Promise<Object>`\n\nAfter the code heading.\n\n## A &amp; B &copy;\n\n"
                        "## [A link](other.md) and <span>html</span>\n\n## Next\n"));
    ASSERT_EQ(trees.size(), size_t(1));
    Json::Value children = Json::Value::array();
    children.push_back(node(2, "use-child_process-and-child_process", "Use child\\_process and child_process"));
    children.push_back(node(2, "if-ab-then-c", "if a<b then c"));
    children.push_back(node(2, "f---promiseobject", "f() -> Promise<Object>"));
    children.push_back(node(2, "a-b", "A & B \u00a9"));
    children.push_back(node(2, "a-link-and-html", "A link and html"));
    children.push_back(node(2, "next", "Next"));
    Json::Value expected = Json::Value::array();
    expected.push_back(node(1, "foo-bar", "foo bar", children));
    EXPECT_EQ(Json::Dump(trees[0]), Json::Dump(expected));
    const auto inner = [this](const char* id) {
        return eval(QStringLiteral("(function() { const h = document.getElementById('%1').cloneNode(true);"
                                   " h.querySelector('a.header-anchor').remove(); return h.innerHTML.trim(); })()")
                        .arg(QLatin1String(id)));
    };
    EXPECT_EQ(inner("foo-bar"), QStringLiteral("foo <em>bar</em>"));
    EXPECT_EQ(inner("f---promiseobject"), QStringLiteral("<code>f() -&gt; Promise&lt;Object&gt;</code>"));
    EXPECT_EQ(inner("a-link-and-html"), QStringLiteral("<a href=\"other.md\">A link</a> and <span>html</span>"));
    // The paragraph after the code heading is no part of it.
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content h1 p, #content h2 p, #content h2 h2').length)")),
              QStringLiteral("0"));
}

TEST_F(MarkdownViewerTest, ADocumentWithoutHeadingsStillCompletesTheLoad) {
    show(QString());
    EXPECT_EQ(Json::Dump(trees[0]), QStringLiteral("[]"));
    EXPECT_TRUE(viewer->isLoaded());
    // The loading indicator is gone.
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('content').innerHTML")), QString());
}

TEST_F(MarkdownViewerTest, SanitisesMarkupAndKeepsOnlyTheAllowedLinkSchemes) {
    show(QStringLiteral(
        "</div><script>window.pwned = 1;</script>\n\n"
        "<img src=\"x\" onerror=\"window.pwned = 2\"> <div onclick=\"window.pwned = 3\">div</div>\n\n"
        "\"quotes\" and 'apostrophes' & <b>bold</b>\n\n"
        "[web](https://example.com/a) [plain](http://example.com/) [mail](mailto:a@example.com) "
        "[phone](tel:+123) [recent](recent:///tmp/a.md) [rel](other.md) [up](../notes/a.md) "
        "[frag](#intro) [file](file:///etc/passwd) [js](javascript:alert(1))\n"));
    EXPECT_EQ(eval(QStringLiteral("String(window.pwned)")), QStringLiteral("undefined"));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content script').length)")),
              QStringLiteral("0"));
    EXPECT_EQ(eval(QStringLiteral(
                  "String(document.querySelectorAll('#content [onerror], #content [onclick]').length)")),
              QStringLiteral("0"));
    // The payload did not leave its element: its text is the Markdown as given.
    EXPECT_TRUE(eval(QStringLiteral("document.getElementById('raw-markdown-payload').textContent"))
                    .startsWith(QLatin1String("</div><script>")));
    EXPECT_EQ(
        eval(QStringLiteral("Array.from(document.querySelectorAll('#content p a'))"
                            ".map(a => a.textContent + '=' + a.getAttribute('href')).join(' ')")),
        QStringLiteral("web=https://example.com/a plain=http://example.com/ mail=mailto:a@example.com "
                       "phone=tel:+123 recent=recent:///tmp/a.md rel=other.md up=../notes/a.md frag=#intro "
                       "file=null js=null"));
}

TEST_F(MarkdownViewerTest, StylesTablesAndColoursCode) {
    show(QStringLiteral("| left | middle | right | none |\n|:---|:---:|---:|---|\n| a | b | c | d |\n\n"
                        "```js\nconst x = 1; // note\n```\n\n"
                        "```corvel\nDIM c As Color = &cFF0000\nif x then return \"a\"\"b\" ' done\n```\n"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content table').className")),
              QStringLiteral("table table-striped table-hover table-bordered"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content table').parentElement.className")),
              QStringLiteral("table-responsive"));
    EXPECT_EQ(eval(QStringLiteral("Array.from(document.querySelectorAll('#content td'))"
                                  ".map(c => c.className + ':' + c.getAttribute('align')).join(' ')")),
              QStringLiteral("text-start:left text-center:center text-end:right :null"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('code.language-js .hljs-keyword').textContent")),
              QStringLiteral("const"));
    EXPECT_EQ(eval(QStringLiteral("Array.from(document.querySelectorAll('code.language-corvel span'))"
                                  ".map(s => s.className + '=' + s.textContent).join('|')")),
              QStringLiteral("hljs-keyword=DIM|hljs-keyword=As|hljs-type=Color|hljs-number=&cFF0000|"
                             "hljs-keyword=if|hljs-keyword=then|hljs-keyword=return|hljs-string=\"a\"\"b\"|"
                             "hljs-comment=' done"));
    EXPECT_EQ(eval(QStringLiteral("document.documentElement.getAttribute('data-bs-theme')")),
              QStringLiteral("light"));
}

TEST_F(MarkdownViewerTest, SearchNumbersCountsAndClearsMatches) {
    show(QStringLiteral("# Fruit\n\napple banana apple.\n\nApple pie, cherry pie.\n"));
    viewer->Search(QStringLiteral("apple"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(1), WaitMs);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(
        eval(QStringLiteral("Array.from(document.querySelectorAll('.search-match'))"
                            ".map(m => m.tagName + ':' + m.className + ':' + m.textContent).join(' ')")),
        QStringLiteral("MARK:search-match search-match-0:apple MARK:search-match search-match-1:apple "
                       "MARK:search-match search-match-2:Apple"));
    viewer->ScrollTo(qint64(1));
    // Pieces between commas are phrases kept as written: " pie" has its space.
    viewer->Search(QStringLiteral("banana, pie"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(2), WaitMs);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('.search-match-0').textContent + '|' + "
                                  "document.querySelector('.search-match-2').textContent")),
              QStringLiteral("banana| pie"));
    viewer->Search(QString());
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(3), WaitMs);
    EXPECT_EQ(counts[2], 0);
    viewer->Search(QStringLiteral("cherry"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(4), WaitMs);
    viewer->SearchClear();
    QTRY_COMPARE_WITH_TIMEOUT(eval(QStringLiteral("String(document.querySelectorAll('mark').length)")),
                              QStringLiteral("0"), WaitMs);
    // Clearing reports no count: the next count is the next search's.
    viewer->Search(QStringLiteral("banana"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(5), WaitMs);
    EXPECT_GT(counts[4], 0);
}

TEST_F(MarkdownViewerTest, LiveUpdateKeepsThePageAndReportsHeadingsAgain) {
    show(QStringLiteral("# First\n\n```js\nlet a = 1;\n```\n"));
    const QString page = viewer->currentPageFile();
    EXPECT_TRUE(page.startsWith(KnownFolders::ProgramTemporary() + QLatin1Char('/')));
    EXPECT_EQ(pageFiles().size(), 1);
    const QUrl url = viewer->url();
    eval(QStringLiteral("window.sameDocument = true; ''"));

    viewer->Search(QStringLiteral("First"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(1), WaitMs);
    const QString tricky =
        QStringLiteral("# Second \"q\" 'a' \\ <tag> é ✓\n\n## Sub\n\ntab\there\r\nline `x`\n\n"
                       "```js\nconst b = '</script>';\n```\n");
    show(tricky);
    ASSERT_EQ(trees.size(), size_t(2));
    EXPECT_EQ(trees[1][0]["text"], "Second \"q\" 'a' \\  é ✓");
    EXPECT_EQ(trees[1][0]["children"][0]["id"], "sub");
    EXPECT_EQ(viewer->url(), url);
    EXPECT_EQ(eval(QStringLiteral("String(window.sameDocument)")), QStringLiteral("true"));
    EXPECT_EQ(pageFiles().size(), 1);
    // The HTML parser turns CR LF into LF, as it does for the payload of a full load.
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('raw-markdown-payload').textContent")),
              QString(tricky).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The update replaced the highlights and coloured the new code.
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('mark').length)")), QStringLiteral("0"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('code .hljs-keyword').textContent")),
              QStringLiteral("const"));

    show(QStringLiteral("plain"));
    EXPECT_EQ(Json::Dump(trees[2]), QStringLiteral("[]"));
    viewer.reset();
    EXPECT_TRUE(pageFiles().isEmpty());
}

// Blocks far from the viewport are not laid out until needed; scrolling to a heading must still
// land on it, and the section the page reports must be the one in view.
TEST_F(MarkdownViewerTest, ScrollingALongDocumentLandsOnTheHeadingAndReportsItsSection) {
    QStringList sections;
    QObject::connect(viewer.get(), &MarkdownViewer::ScrollChanged,
                     [&](const QString& id) { sections << id; });
    QString markdown;
    for (int i = 0; i < 400; ++i)
        markdown += QStringLiteral("## Section %1\n\nText %1 with a [link](other.md) and more words to wrap "
                                   "around the line.\n\n| a | b |\n|---|---|\n| %1 | [x](y.md) |\n\n"
                                   "```js\nlet x = %1;\n```\n\n- one\n- two\n\n")
                        .arg(i);
    show(markdown);
    const auto headingTop = [this](const QString& id) {
        return eval(QStringLiteral(
                        "String(Math.round(document.getElementById('%1').getBoundingClientRect().top))")
                        .arg(id))
            .toInt();
    };
    for (const QString& id : {QStringLiteral("section-300"), QStringLiteral("section-120"),
                              QStringLiteral("section-390"), QStringLiteral("section-7")}) {
        viewer->ScrollTo(id);
        EXPECT_TRUE(waitUntil([&] { return !sections.isEmpty() && sections.last() == id; }))
            << id.toStdString() << " reported " << sections.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(waitUntil([&] { return std::abs(headingTop(id)) <= 2; }))
            << id.toStdString() << " at " << headingTop(id);
    }
}

TEST_F(MarkdownViewerTest, LoadsBeforeTheFirstHeadingsWriteNewPagesAndKeepOnlyTheShownOne) {
    viewer->LoadContent(QStringLiteral("# One\n"));
    viewer->LoadContent(QStringLiteral("# Two\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!trees.empty(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(Json::Dump(trees.back()[0]["text"]), QStringLiteral("\"Two\""), WaitMs);
    EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile()));
    QTRY_COMPARE_WITH_TIMEOUT(pageFiles().size(), 1, WaitMs);
    EXPECT_EQ(QDir(viewer->host()->PageFolder()).filePath(pageFiles().first()),
              viewer->currentPageFile());
}

TEST_F(MarkdownViewerTest, PageMessagesBecomeEventsWhateverTheirLetterCase) {
    show(QStringLiteral("# A\n"));
    QStringList sections;
    QObject::connect(viewer.get(), &MarkdownViewer::ScrollChanged, [&](const QString& id) {
        sections << id;
        viewer->ScrollTo(QStringLiteral("a")); // ignored while the section is reported
    });
    eval(QStringLiteral(
        "executeInCorvelSync('currentSection', 'x'); executeInCorvelSync('CURRENTSECTION', 'x');"
        "executeInCorvelSync('currentSection', ''); executeInCorvelSync('currentSection'); "
        "executeInCorvelSync('Headings', '[]'); executeInCorvelSync('SearchResults', 7); ''"));
    EXPECT_EQ(sections, (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
    ASSERT_EQ(trees.size(), size_t(2));
    ASSERT_EQ(counts.size(), size_t(1));
    EXPECT_EQ(counts[0], 7);
}

TEST_F(MarkdownViewerTest, ToHTMLAnswersEmptyBeforeTheLoadAndTheContentAfter) {
    QSignalSpy ready(viewer.get(), &MarkdownViewer::HTMLReady);
    viewer->ToHTML(QStringLiteral("export"));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0][0].toString(), QStringLiteral("export"));
    EXPECT_EQ(ready[0][1].toString(), QString());

    show(QStringLiteral("Some *text* here.\n"));
    viewer->ToHTML(QStringLiteral("no-path"));
    ASSERT_EQ(ready.size(), 2);
    EXPECT_EQ(ready[1][1].toString(), QString());

    viewer->setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("doc.md")),
                                                 FolderItem::PathMode::Native));
    viewer->Search(QStringLiteral("text"));
    QTRY_COMPARE_WITH_TIMEOUT(counts.size(), size_t(1), WaitMs);
    viewer->ToHTML(QStringLiteral("export"));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, WaitMs);
    EXPECT_EQ(ready[2][0].toString(), QStringLiteral("export"));
    // The document's HTML, without the marks of the search the view still shows.
    EXPECT_EQ(ready[2][1].toString(), QStringLiteral("<p>Some <em>text</em> here.</p>\n"));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content .search-match').length)")),
              QStringLiteral("1"));
}

TEST_F(MarkdownViewerTest, LinksOpenNeighboursRecentFilesAndExternalTargetsAfterAPrompt) {
    const QString folder = documentFolder();
    const QString other = QDir(folder).filePath(QStringLiteral("other.md"));
    const QString spaced = QDir(folder).filePath(QStringLiteral("my notes.md"));
    const QString up = QDir(folder).filePath(QStringLiteral("../notes/a.md"));
    const QString recent = QDir(folder).filePath(QStringLiteral("recent one.md"));
    for (const QString& file : {other, spaced, up, recent})
        TestEnvironment::WriteFile(file, "# x\n");
    viewer->setPath(std::make_shared<FolderItem>(QDir(folder).filePath(QStringLiteral("doc.md")),
                                                 FolderItem::PathMode::Native));
    viewer->recents << BookmarkedFolderItem::FromSaveInfo(recent);
    const QString recentLink =
        QStringLiteral("recent://") + QString::fromUtf8(QUrl::toPercentEncoding(recent, "/"));
    QString filler;
    for (int i = 0; i < 200; ++i)
        filler += QStringLiteral("Line %1\n\n").arg(i);
    show(QStringLiteral(
             "# Top\n\n[o](other.md) [s](my%20notes.md?x=1#part) [u](../notes/a.md) [m](missing.md) "
             "[r](%1) [gone](recent:///nowhere/x.md) [w](https://example.com/page) [t](tel:+1) "
             "[b](#bottom)\n\n%2\n# Bottom\n")
             .arg(recentLink, filler));

    click(QStringLiteral("other.md"));
    click(QStringLiteral("my%20notes.md?x=1#part"));
    click(QStringLiteral("../notes/a.md"));
    click(QStringLiteral("missing.md"));
    click(recentLink);
    click(QStringLiteral("recent:///nowhere/x.md"));
    const std::vector<std::pair<QString, bool>> expected{
        {other, false}, {spaced, false}, {QDir::cleanPath(up), false}, {recent, false}};
    EXPECT_EQ(viewer->opened, expected);

    dialogs->AnswerMessage(QStringLiteral("No"));
    click(QStringLiteral("https://example.com/page"));
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    click(QStringLiteral("tel:+1"));
    ASSERT_EQ(dialogs->History().size(), 2);
    EXPECT_EQ(dialogs->History()[0].Content.Title, QStringLiteral("External Link pressed"));
    EXPECT_EQ(dialogs->History()[0].Content.Text,
              QStringLiteral("This is an external link to an unknown source. Do you wish to contine?"));
    EXPECT_EQ(dialogs->History()[0].Content.Explanation, QStringLiteral("https://example.com/page"));
    EXPECT_EQ(viewer->external, QList<QUrl>{QUrl(QStringLiteral("tel:+1"))});

    // An address the page resolves itself (a navigation, a new window) names the same neighbour.
    eval(QStringLiteral("location.href = 'other.md'; ''"));
    QTRY_COMPARE_WITH_TIMEOUT(viewer->opened.size(), expected.size() + 1, WaitMs);
    EXPECT_EQ(viewer->opened.back(), std::make_pair(other, false));

    // A fragment link scrolls to its heading inside the page.
    click(QStringLiteral("#bottom"));
    QTRY_VERIFY_WITH_TIMEOUT(eval(QStringLiteral("String(window.scrollY)")).toDouble() > 100, WaitMs);
    EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile()));
}

TEST_F(MarkdownViewerTest, PicturesComeFromTheDocumentsFolder) {
    showsPicturesFromTheDocumentsFolder();
}

TEST_F(MarkdownViewerTest, NavigationNeverLeavesThePage) {
    show(QStringLiteral("# Page\n"));
    const QUrl page = viewer->url();
    dialogs->AnswerMessage(QStringLiteral("No"));
    eval(QStringLiteral("location.href = 'https://example.com/'; ''"));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->History().size(), 1, WaitMs);
    EXPECT_EQ(dialogs->History()[0].Content.Explanation, QStringLiteral("https://example.com/"));
    // A file URL never goes to the system, and the page stays.
    eval(QStringLiteral("location.href = 'file:///etc/hostname'; ''"));
    eval(QStringLiteral("location.href = 'javascript:void(0)'; ''"));
    // Navigations are handled in the order the page asks for them: a question about a later one
    // shows that the two before it asked nothing.
    dialogs->AnswerMessage(QStringLiteral("No"));
    eval(QStringLiteral("location.href = 'https://example.org/'; ''"));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->History().size(), 2, WaitMs);
    EXPECT_EQ(dialogs->History()[1].Content.Explanation, QStringLiteral("https://example.org/"));
    EXPECT_TRUE(viewer->external.isEmpty());
    EXPECT_EQ(viewer->url(), page);
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('h1').textContent.trim()")),
              QStringLiteral("Page"));
}

TEST_F(MarkdownViewerTest, WritesThePageAsPDF) {
    show(QStringLiteral("# Printed\n\nSome text.\n"));
    const QString target = QDir(documentFolder()).filePath(QStringLiteral("out.pdf"));
    const FolderItem file(target, FolderItem::PathMode::Native);
    viewer->PrintToPDF(&file);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), WaitMs);
    EXPECT_TRUE(TestEnvironment::ReadFile(target).startsWith("%PDF-"));
    EXPECT_TRUE(viewer->revealed.isEmpty());

    // Through the dialog: cancelled writes and reveals nothing; a chosen file is written and shown.
    dialogs->AnswerPath(QString());
    viewer->PrintToPDF();
    const QString chosen = QDir(documentFolder()).filePath(QStringLiteral("chosen.pdf"));
    dialogs->AnswerPath(chosen);
    viewer->PrintToPDF();
    QTRY_COMPARE_WITH_TIMEOUT(viewer->revealed, QStringList{chosen}, WaitMs);
    EXPECT_TRUE(TestEnvironment::ReadFile(chosen).startsWith("%PDF-"));
    ASSERT_EQ(dialogs->History().size(), 2);
    EXPECT_EQ(dialogs->History()[1].Title, QStringLiteral("Save PDF"));
    // A page of no file proposes an untitled name; one of a file, that file's name beside it.
    EXPECT_EQ(dialogs->History()[1].SuggestedPath, QStringLiteral("Untitled.pdf"));
    viewer->setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("notes.md")),
                                                 FolderItem::PathMode::Native));
    dialogs->AnswerPath(QString());
    viewer->PrintToPDF();
    ASSERT_EQ(dialogs->History().size(), 3);
    EXPECT_EQ(dialogs->History()[2].SuggestedPath, QDir(documentFolder()).filePath(QStringLiteral("notes.pdf")));
}

// Blocks far below the view are skipped by layout until they are shown; printing must still
// give every one of them.
TEST_F(MarkdownViewerTest, PDFOfALongDocumentHoldsItsLastSection) {
    QString markdown;
    for (int i = 1; i <= 300; ++i)
        markdown += QStringLiteral("## Section %1\n\nParagraph number %1 of the long document.\n\n").arg(i);
    show(markdown);
    const QString target = QDir(documentFolder()).filePath(QStringLiteral("long.pdf"));
    const FolderItem file(target, FolderItem::PathMode::Native);
    viewer->PrintToPDF(&file);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), WaitMs);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Paragraph number 300 of the long document.")));
    EXPECT_TRUE(out.contains(QStringLiteral("Section 150")));
}

// Texts given one after another while the page is still busy with an edit do not queue up behind it:
// the page ends at the newest text, once, and reports its headings; texts in between may be skipped.
TEST_F(MarkdownViewerTest, TextsGivenWhileAnEditIsOutEndAtTheNewest) {
    QString body;
    for (int i = 0; i < 400; ++i)
        body += QStringLiteral("Paragraph %1 with *emphasis* and `code`.\n\n").arg(i);
    show(QStringLiteral("# Start\n\n") + body);
    const size_t before = trees.size();
    for (int i = 0; i < 30; ++i)
        viewer->LoadContent(QStringLiteral("# Start %1\n\n").arg(i) + body);
    ASSERT_TRUE(waitUntil([&] {
        return trees.size() > before && Json::Dump(trees.back()[0]["text"]) == QStringLiteral("\"Start 29\"");
    }));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content h1').length + ' ' + "
                                  "document.querySelector('#content h1').textContent.includes('Start 29'))")),
              QStringLiteral("1 true"));
}

// The headings of an update go after the page has drawn it, or after a moment when it draws
// nothing (hidden): each update is reported once either way, with the content it ended at, and the
// links it brought are hooked like those of a load.
TEST_F(MarkdownViewerTest, EachUpdateReportsItsHeadingsOnceShownOrHiddenAndHooksItsNewLinks) {
    viewer->setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("doc.md")),
                                                 FolderItem::PathMode::Native));
    for (const char* name : {"next.md", "far.md", "back.md"})
        TestEnvironment::WriteFile(QDir(documentFolder()).filePath(QString::fromLatin1(name)), "# x\n");
    show(QStringLiteral("# One\n\nText\n"));
    // The user works with the document: hidden, its page stays (one only passed through would
    // rest at once), and its rest is timed on a clock that does not move here.
    const auto clock = std::make_shared<TarveshManualClock>();
    viewer->setClock(clock);
    viewer->hide();
    viewer->show();
    clock->Advance(MarkdownViewer::GlimpseMs);
    UserInput::Note();
    // Settled once the page has drawn two frames, when it draws, and run every timer the update
    // could have set.
    const auto settle = [this] {
        eval(QStringLiteral("window.settled = false;"
                            "(function(later) {"
                            " if (document.visibilityState !== 'visible') later();"
                            " else requestAnimationFrame(function() { requestAnimationFrame(later); });"
                            "})(function() { setTimeout(function() { window.settled = true; }, 1500); }); ''"));
        ASSERT_TRUE(waitUntil([this] { return eval(QStringLiteral("String(window.settled)")) == "true"; }));
    };
    const struct {
        bool shown;
        QString text, heading, link;
    } cases[] = {
        {true, QStringLiteral("# Two\n\n[next](next.md)\n"), QStringLiteral("\"Two\""), QStringLiteral("next.md")},
        {false, QStringLiteral("# Three\n\nSee [far](far.md).\n"), QStringLiteral("\"Three\""),
         QStringLiteral("far.md")},
        {true, QStringLiteral("## Four\n\n[back](back.md)\n"), QStringLiteral("\"Four\""), QStringLiteral("back.md")},
    };
    for (const auto& c : cases) {
        viewer->setVisible(c.shown);
        const size_t before = trees.size();
        viewer->LoadContent(c.text);
        ASSERT_TRUE(waitUntil([&] { return trees.size() > before; })) << c.heading.toStdString();
        EXPECT_EQ(Json::Dump(trees.back()[0]["text"]), c.heading);
        settle();
        EXPECT_EQ(trees.size(), before + 1) << c.heading.toStdString();
        viewer->setVisible(true);
        viewer->opened.clear();
        click(c.link);
        ASSERT_TRUE(waitUntil([&] { return !viewer->opened.empty(); })) << c.link.toStdString();
        EXPECT_EQ(viewer->opened.front().first, QDir(documentFolder()).filePath(c.link));
    }
}

// An edit that changes headings sends the host only the stretch that changed; after each edit of a
// chain the view carries the tree a fresh page of the text reports, text for text (what the explorer
// keeps and compares). A change the view cannot place (it names another list than the one it
// holds) gets the headings whole.
TEST_F(MarkdownViewerTest, HeadingsChangedByEditsAreThoseAFreshPageReports) {
    std::vector<QString> texts;
    QObject::connect(viewer.get(), &MarkdownViewer::HeadingsAvailable,
                     [&](const HeadingTree& tree) { texts.push_back(tree.Text()); });
    const auto freshHeadings = [](const QString& markdown) {
        RecordingViewer fresh;
        fresh.resize(900, 700);
        fresh.show();
        QString text;
        QObject::connect(&fresh, &MarkdownViewer::HeadingsAvailable, [&](const HeadingTree& tree) { text = tree.Text(); });
        fresh.LoadContent(markdown);
        EXPECT_TRUE(waitUntil([&] { return !text.isNull(); }));
        return text;
    };
    QString text = QStringLiteral("# Sample\n\nIntro.\n\n## Notes \"q\" \\ é\n\nText.\n\n## Notes \"q\" \\ é\n\n"
                                  "### Deep\ttab\n\nMore.\n\n# End\n");
    show(text);
    const struct {
        const char *before, *after;
    } edits[] = {
        {"# Sample", "wombat# Sample"},       // the first heading made a paragraph
        {"Intro.", "Intro.\n\n#### Four"},    // one put in, deeper than the next
        {"## Notes", "# Notes"},              // a level up: the twin's id changes
        {"### Deep", "Deep"},                 // one taken out of the middle
        {"# End\n", "# End\n\n## After\n"}, // one at the end
        {"Text.", "Text!"},                   // none changed
        {"wombat# Sample", "# Sample"},       // the first back
    };
    for (const auto& e : edits) {
        const qsizetype at = text.indexOf(QString::fromUtf8(e.before));
        ASSERT_GE(at, 0) << e.before;
        text.replace(at, qstrlen(e.before), QString::fromUtf8(e.after));
        const size_t before = texts.size();
        viewer->LoadContent(text);
        ASSERT_TRUE(waitUntil([&] { return texts.size() > before; })) << e.after;
        EXPECT_EQ(texts.back(), freshHeadings(text)) << e.after;
    }
    const size_t before = texts.size();
    eval(QStringLiteral("executeInCorvel('headingsChanged', 'another', 'next', 0, 1, '[]'); ''"));
    ASSERT_TRUE(waitUntil([&] { return texts.size() > before; }));
    EXPECT_EQ(texts.back(), freshHeadings(text));
    // The next change applies to the list the whole report gave.
    text.replace(QStringLiteral("# End"), QStringLiteral("## End"));
    viewer->LoadContent(text);
    ASSERT_TRUE(waitUntil([&] { return texts.size() > before + 1; }));
    EXPECT_EQ(texts.back(), freshHeadings(text));
}

// A long document's second part goes into the page in a task of its own; an update that comes
// before it (a text typed as the document opens) puts the second part in first, and the links the
// update brings are hooked all the same.
TEST_F(MarkdownViewerTest, AnUpdateAheadOfALongDocumentsSecondPartHooksItsLinks) {
    viewer->setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("doc.md")),
                                                 FolderItem::PathMode::Native));
    TestEnvironment::WriteFile(QDir(documentFolder()).filePath(QStringLiteral("next.md")), "# x\n");
    QString text = QStringLiteral("# Long\n\nStart here.\n\n");
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("Paragraph %1 of the long document, long enough to need a second part.\n\n").arg(i);
    show(text);
    QString edited = text;
    edited.replace(QStringLiteral("Start here."), QStringLiteral("Start [next](next.md) here."));
    // One task: the load leaves its second part for later, and the update comes first.
    eval(QStringLiteral("corvelPage.load(") + Json::Quote(text) + QStringLiteral("); corvelPage.update(") +
         Json::Quote(edited) + QStringLiteral("); ''"));
    // A link whose click is not hooked would leave the page for the file (which the view would
    // open all the same): the hook is told by the click being taken.
    viewer->opened.clear();
    EXPECT_EQ(eval(QStringLiteral(
                  "(function() {"
                  " const link = Array.from(document.querySelectorAll('#content a'))"
                  "   .find(function(a) { return a.getAttribute('href') === 'next.md'; });"
                  " if (!link) return 'missing';"
                  " let taken = 'not clicked';"
                  " const seen = function(event) { taken = String(event.defaultPrevented); event.preventDefault(); };"
                  " window.addEventListener('click', seen);"
                  " link.click();"
                  " window.removeEventListener('click', seen);"
                  " return taken;"
                  "})()")),
              QStringLiteral("true"));
    ASSERT_TRUE(waitUntil([&] { return !viewer->opened.empty(); }));
    EXPECT_EQ(viewer->opened.front().first, QDir(documentFolder()).filePath(QStringLiteral("next.md")));
}

// The home page as the program writes it, shown by the page: each recent file is one entry of the
// list whatever its name holds (line breaks, and Markdown or HTML after them or within the line),
// its name and path show as their characters (a line break as a visible mark), no heading is
// added to the page or its outline, and each entry's link opens its file.
TEST_F(MarkdownViewerTest, TheHomePageShowsEachRecentFileInItsOwnEntry) {
    const QString folder = documentFolder();
    const QString names[] = {
        QStringLiteral("a\n\n# fake heading.md"),
        QStringLiteral("b\r\n> quote\r- item\n1. one\n    code\n---.md"),
        QStringLiteral("c\u2028d\u2029e\u0085f\vg\fh.md"),
        QStringLiteral(
            "<img src=x> ![p](q) [l](r) `c` *e* _u_ ~~s~~ \\ | x | &amp; &#65; www.example.com.md"),
        QStringLiteral("(www.example.com _www.example.org x@example.com mailto:y@example.com HTTP:\\\\a &x; a>b.md"),
        QStringLiteral("rep\u202Efdp \u2066i\u2067j\u2068k\u2069\u200F\u200E\u061C\u202A\u202B\u202C\u202D.md"),
    };
    QList<BookmarkedFolderItemPtr> files;
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        TestEnvironment::WriteFile(path, "# x\n");
        files << BookmarkedFolderItem::FromSaveInfo(path);
    }
    viewer->recents = files;
    show(HomePage::Generate(QStringLiteral("# Home\n\n[[RECENTS]]\n\n## After\n"), files));

    EXPECT_EQ(Json::Dump(trees.back()),
              Json::Dump(Json::Value::array(
                  {node(1, "home", "Home", Json::Value::array({node(2, "after", "After")}))})));
    const std::optional<Json::Value> entries = Json::Parse(eval(
        QStringLiteral("JSON.stringify(Array.from(document.querySelectorAll('#content li'), function (li) {"
                       "  const a = li.querySelector('a'), sup = li.querySelector('sup');"
                       "  return [li.parentElement === document.querySelector('#content li').parentElement,"
                       "          a ? a.textContent : null, sup ? sup.textContent : null,"
                       "          li.querySelectorAll('*').length]; }))")));
    ASSERT_TRUE(entries && entries->is_array());
    ASSERT_EQ(entries->size(), files.size());
    // Line breaks show as a mark, and so does every character that would turn the text around.
    const auto visible = [](QString text) {
        for (const char16_t c : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
            text.replace(QChar(c), QChar(0x23CE));
        for (const char16_t c : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067',
                                 u'\u2068', u'\u2069', u'\u200E', u'\u200F', u'\u061C'})
            text.replace(QChar(c), QStringLiteral("<U+%1>").arg(quint16(c), 4, 16, QLatin1Char('0')).toUpper());
        return text;
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Json::Value& entry = (*entries)[size_t(i)];
        SCOPED_TRACE(files[i]->Name().toStdString());
        EXPECT_EQ(entry[0], true); // one list holds them all
        EXPECT_EQ(Json::ToText(entry[1]), visible(files[i]->Name()));
        EXPECT_EQ(Json::ToText(entry[2]), visible(files[i]->NativePath()));
        EXPECT_EQ(entry[3], 3); // the link, the break and the path: nothing else
    }
    for (qsizetype i = 0; i < files.size(); ++i)
        eval(QStringLiteral("document.querySelectorAll('#content li > a')[%1].click(); ''").arg(i));
    ASSERT_TRUE(waitUntil([&] { return viewer->opened.size() == size_t(files.size()); }));
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(viewer->opened[size_t(i)], std::make_pair(files[i]->NativePath(), false));
}
