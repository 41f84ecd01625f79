// Views that show their first text in a page made ready ahead: the same content, headings and
// behaviour as a view that loads a page of its own, nothing left of the sample the page rendered,
// and one page per view.
#include "MarkdownViewerFixture.h"

#include "document/MarkdownPagePool.h"
#include "platform/HeapRelease.h"

#include <QHash>
#include <QSet>
#include <csignal>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

class MarkdownPagePoolTest : public MarkdownViewerTest {
protected:
    void TearDown() override {
        MarkdownViewerTest::TearDown();
        MarkdownPagePool::Release();
    }

    // A new view that takes the page the pool has made ready.
    void makeViewerOnReadyPage() {
        MarkdownPagePool::Prepare();
        ASSERT_TRUE(waitUntil([] { return MarkdownPagePool::IsReady(); })) << "no page was made ready";
        makeViewer();
        EXPECT_FALSE(MarkdownPagePool::IsReady());
    }

    // The content of a view that loads its own page for markdown.
    static QString ownPageRender(const QString& markdown) {
        MarkdownPagePool::Release();
        return freshRender(markdown);
    }
};

// Ends every renderer process of this test: the engine's zygote forks them, so they carry the
// zygote's command line and have a zygote for parent.
int killRenderers() {
    QHash<QString, QString> parents;
    QSet<QString> zygotes;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, QString::fromLatin1(fields[1]));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains("--type=zygote"))
            zygotes.insert(pid);
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    int killed = 0;
    for (const QString& pid : std::as_const(zygotes)) {
        const QString parent = parents.value(pid);
        if (zygotes.contains(parent) && parents.value(parent) == self && ::kill(pid.toInt(), SIGKILL) == 0)
            ++killed;
    }
    return killed;
}

QString corpus() {
    return QString::fromUtf8(TestEnvironment::ReadFile(
        QStringLiteral(QUENDREL_TEST_SOURCE_DIR "/document/fixtures/RenderCorpus.md")));
}

QString longText() {
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; i < 1200; ++i)
        text +=
            QStringLiteral(
                "## Part %1\n\nText %1 with [a link](other.md) and `code`.\n\n```js\nlet v = %1;\n```\n\n")
                .arg(i);
    return text;
}

TEST_F(MarkdownPagePoolTest, AReadyPageShowsTheFirstTextAsAPageOfItsOwn) {
    struct Case {
        const char* what;
        QString markdown;
    } cases[] = {
        {"the corpus", corpus()},
        // Long enough to be shown in two parts.
        {"a long document", longText()},
        // The sample's heading and reference definition are gone with it.
        {"what the sample had", QStringLiteral("# Sample\n\n## Sample\n\nA [reference][ref] and [ref].\n")},
        {"line ends and nulls", QStringLiteral("# A\r\n\r\ntext\rmore\0text\r\n```\r\ncode\r\n```\r\n")},
        {"nothing", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeViewerOnReadyPage();
        trees.clear();
        QSignalSpy loads(viewer->host(), &QWebEnginePage::loadFinished);
        show(c.markdown);
        const QString shown = eval(QStringLiteral("corvelPage.html()"));
        EXPECT_EQ(loads.count(), 0) << "the view loaded a page of its own";
        EXPECT_FALSE(viewer->currentPageFile().isEmpty());
        EXPECT_EQ(eval(QStringLiteral("document.getElementById('raw-markdown-payload').textContent")),
                  QString(c.markdown)
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                      .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                      .remove(QChar(0)));
        EXPECT_EQ(shown, ownPageRender(c.markdown));
        QTest::qWait(200);
        EXPECT_EQ(trees.size(), 1u);
    }
    // Heading ids start anew, and the sample's definition makes no link.
    makeViewerOnReadyPage();
    show(QStringLiteral("# Sample\n\nA [reference][ref].\n"));
    EXPECT_EQ(Json::Dump(trees.back()[0]["id"]), QStringLiteral("\"sample\""));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content a[href]').length)")),
              QStringLiteral("1"));
}

// The page is the view's alone: a view made before the next one is ready loads its own, the next
// one follows, and a released pool gives none.
TEST_F(MarkdownPagePoolTest, EachPageGoesToOneViewAndTheNextFollows) {
    makeViewerOnReadyPage();
    // The memory the making of the next page frees goes back to the system once it is ready.
    const int releases = HeapRelease::Count();
    WebPageHost* taken = viewer->host();
    EXPECT_EQ(taken->parent(), viewer.get());

    RecordingViewer second;
    second.resize(900, 700);
    second.show();
    EXPECT_NE(second.host(), taken);
    QSignalSpy secondLoads(second.host(), &QWebEnginePage::loadFinished);
    QSignalSpy secondHeadings(&second, &MarkdownViewer::HeadingsAvailable);
    second.LoadContent(QStringLiteral("# Second\n"));
    ASSERT_TRUE(secondHeadings.wait(WaitMs));
    // Headings come before the page has finished loading.
    EXPECT_TRUE(secondLoads.count() == 1 || secondLoads.wait(WaitMs));

    ASSERT_TRUE(waitUntil([] { return MarkdownPagePool::IsReady(); }));
    EXPECT_GT(HeapRelease::Count(), releases);
    MarkdownPagePool::Release();
    EXPECT_FALSE(MarkdownPagePool::IsReady());
    RecordingViewer third;
    QSignalSpy thirdLoads(third.host(), &QWebEnginePage::loadFinished);
    third.LoadContent(QStringLiteral("# Third\n"));
    ASSERT_TRUE(thirdLoads.wait(WaitMs));
}

// While documents come in a burst, a page taken is replaced only when the pool is prepared again:
// one made meanwhile would go to the next document passed through, or be made while the last one
// renders. A refill already waiting is called off.
TEST_F(MarkdownPagePoolTest, AHeldPoolReplacesATakenPageOnlyWhenPreparedAgain) {
    makeViewerOnReadyPage();
    EXPECT_TRUE(MarkdownPagePool::IsRefillPending());
    MarkdownPagePool::HoldRefill();
    EXPECT_FALSE(MarkdownPagePool::IsRefillPending());

    MarkdownPagePool::Prepare();
    ASSERT_TRUE(waitUntil([] { return MarkdownPagePool::IsReady(); }));
    MarkdownPagePool::HoldRefill();
    RecordingViewer second;
    EXPECT_FALSE(MarkdownPagePool::IsReady()) << "the ready page was not taken";
    EXPECT_FALSE(MarkdownPagePool::IsRefillPending());
    // The view shows its text in the page it took.
    QSignalSpy headings(&second, &MarkdownViewer::HeadingsAvailable);
    second.LoadContent(QStringLiteral("# Second\n"));
    ASSERT_TRUE(headings.wait(WaitMs));

    // Prepared again, the pool is as before: a page taken is replaced by itself.
    MarkdownPagePool::Prepare();
    ASSERT_TRUE(waitUntil([] { return MarkdownPagePool::IsReady(); }));
    RecordingViewer third;
    EXPECT_FALSE(MarkdownPagePool::IsReady());
    EXPECT_TRUE(MarkdownPagePool::IsRefillPending());
    EXPECT_TRUE(waitUntil([] { return MarkdownPagePool::IsReady(); }));
}

// Edits, search, links, the HTML export and a page that leaves its address work on a page made
// ready as on any other.
TEST_F(MarkdownPagePoolTest, AReadyPageWorksAsAnyOther) {
    makeViewerOnReadyPage();
    const FolderItem file(QDir(documentFolder()).filePath(QStringLiteral("doc.md")),
                          FolderItem::PathMode::Native);
    viewer->setPath(std::make_shared<FolderItem>(file));
    QString text = longText().left(4000) + QStringLiteral("\n[out](https://example.com/out)\n");
    show(text);

    text.replace(QStringLiteral("Text 3 with"), QStringLiteral("Text three with"));
    show(text);
    const QString edited = eval(QStringLiteral("corvelPage.html()"));
    EXPECT_TRUE(edited.contains(QStringLiteral("Text three with")));

    viewer->Search(QStringLiteral("Text three"));
    ASSERT_TRUE(waitUntil([&] { return !counts.empty(); }));
    EXPECT_EQ(counts.back(), 1);

    dialogs->AnswerMessage(QStringLiteral("Yes"));
    click(QStringLiteral("https://example.com/out"));
    EXPECT_EQ(viewer->external, QList<QUrl>{QUrl(QStringLiteral("https://example.com/out"))});

    QSignalSpy html(viewer.get(), &MarkdownViewer::HTMLReady);
    viewer->ToHTML(QStringLiteral("export"));
    ASSERT_TRUE(html.wait(WaitMs));
    const QString exported = html.at(0).at(1).toString();
    EXPECT_TRUE(exported.contains(QStringLiteral("Text three")) &&
                !exported.contains(QStringLiteral("search-match")));

    // Taken back to its address, the page is built anew with the text last shown.
    viewer->host()->ExecuteJavaScript(QStringLiteral("location.replace('about:blank');"));
    ASSERT_TRUE(waitUntil([&] {
        return viewer->url().isLocalFile() && viewer->isLoaded() &&
               eval(QStringLiteral("String(document.body.textContent.includes('Text three with'))")) ==
                   QStringLiteral("true");
    }));
    text += QStringLiteral("\n# After\n");
    show(text);
    EXPECT_EQ(Json::Dump(trees.back().back()["text"]), QStringLiteral("\"After\""));
    EXPECT_EQ(eval(QStringLiteral("corvelPage.html()")), ownPageRender(text));
}

// A ready page whose renderer ends is dropped and another made; after three with none taken
// between, the pool stops trying, and views load their own pages.
TEST_F(MarkdownPagePoolTest, AReadyPageShowsPicturesFromTheDocumentsFolder) {
    makeViewerOnReadyPage();
    showsPicturesFromTheDocumentsFolder();
}

TEST_F(MarkdownPagePoolTest, APageWhoseRendererEndsIsReplacedButNotForEver) {
    MarkdownPagePool::Prepare();
    for (int failure = 1; failure <= MarkdownPagePool::MaxFailures; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(waitUntil([] { return MarkdownPagePool::IsReady(); }));
        ASSERT_GT(killRenderers(), 0);
        ASSERT_TRUE(waitUntil([] { return !MarkdownPagePool::IsReady(); }));
    }
    QTest::qWait(3 * MarkdownPagePool::RefillDelayMs);
    EXPECT_FALSE(MarkdownPagePool::IsReady());
    makeViewer();
    QSignalSpy loads(viewer->host(), &QWebEnginePage::loadFinished);
    show(QStringLiteral("# After\n"));
    EXPECT_TRUE(loads.count() == 1 || loads.wait(WaitMs));
}
} // namespace
