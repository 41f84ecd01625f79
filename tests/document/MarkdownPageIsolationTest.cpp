#include "MarkdownViewerFixture.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <sys/stat.h>

namespace {
// What a document may write that names an element or a global of the page itself.
struct Impostor {
    const char* name;
    const char* markdown;
};
} // namespace

// Each document below carries an id or name that the page uses; after it, the view must still show
// every new text, report its headings, export its HTML, search it and show its own button.
TEST_F(MarkdownViewerTest, DocumentIdsNeverStandInForThePagesOwnElements) {
    const std::vector<Impostor> impostors{
        {"payload heading", "# Raw markdown payload\n"},
        {"content heading", "# Content\n"},
        {"main panel heading", "# Main panel\n"},
        {"payload element", "<div id=\"raw-markdown-payload\">old</div>\n"},
        {"content element", "<p id=\"content\">old</p>\n"},
        {"button element", "<span id=\"backToTopButton\">old</span>\n"},
        {"mark instance", "<a id=\"markInstance\">old</a>\n"},
        {"scroll section", "<a id=\"scrollSection\" name=\"scrollSection\">old</a>\n"},
        {"page object", "<a id=\"corvelPage\">old</a> <img name=\"loadData\">\n"},
        {"library names", "<a id=\"Mark\">old</a> <a id=\"hljs\">x</a> <a id=\"marked\">y</a>\n"},
    };
    QString filler;
    for (int i = 0; i < 80; ++i)
        filler += QStringLiteral("\n\nFiller paragraph %1.").arg(i);
    show(QStringLiteral("# Start\n"));
    QList<std::pair<QString, QString>> html;
    QObject::connect(viewer.get(), &MarkdownViewer::HTMLReady, [&](const QString& id, const QString& text) {
        html.append({id, text});
    });
    viewer->setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("a.md")),
                                                 FolderItem::PathMode::Native));
    for (const Impostor& impostor : impostors) {
        SCOPED_TRACE(impostor.name);
        show(QString::fromUtf8(impostor.markdown) + filler);
        show(QStringLiteral("# Fresh text\n\nneedle") + filler);
        ASSERT_EQ(Json::Dump(trees.back()[0]["text"]), QStringLiteral("\"Fresh text\""));
        viewer->ToHTML(QStringLiteral("export"));
        ASSERT_TRUE(waitUntil([&] { return !html.isEmpty(); }));
        EXPECT_TRUE(html.takeLast().second.contains(QStringLiteral("Fresh text")));
        const size_t before = counts.size();
        viewer->Search(QStringLiteral("needle"));
        ASSERT_TRUE(waitUntil([&] { return counts.size() > before; }));
        EXPECT_EQ(counts.back(), 1);
        // The page's own button shows once the page is scrolled.
        eval(QStringLiteral("window.scrollTo(0, 600); ''"));
        EXPECT_TRUE(waitUntil([&] {
            return eval(QStringLiteral("document.querySelector('body > button.btn').style.display")) ==
                   QStringLiteral("block");
        }));
        eval(QStringLiteral("window.scrollTo(0, 0); ''"));
    }
}

TEST_F(MarkdownViewerTest, FormsNeverNavigateAndTheViewAlwaysComesBackToItsPage) {
    show(QStringLiteral("# Original\n"));
    show(QStringLiteral(
        "# Edited\n\n<form><input name=\"q\" value=\"1\"><button id=\"send\">Send</button></form>\n"));
    eval(QStringLiteral(
        "document.getElementById('send').click(); document.querySelector('form').submit(); ''"));
    QTest::qWait(1000);
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('h1').textContent.trim()")),
              QStringLiteral("Edited"));
    EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile()));

    // A script that leaves the page: the view comes back with the text last shown, and no dialog
    // (the engine's own prompt window among them) ever opens for the page's bridge call.
    bool modalShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalShown = true;
            modal->close();
        }
    });
    closer.start(50);
    viewer->host()->ExecuteJavaScript(QStringLiteral("location.replace('about:blank'); setTimeout(function() "
                                                     "{ executeInCorvelSync('probe'); }, 0);"));
    ASSERT_TRUE(waitUntil([&] {
        return viewer->url().isLocalFile() && viewer->isLoaded() &&
               eval(QStringLiteral("String(document.querySelector('h1')?.textContent.trim())")) ==
                   QStringLiteral("Edited");
    }));
    EXPECT_FALSE(modalShown);
    show(QStringLiteral("# Later\n"));
    EXPECT_EQ(Json::Dump(trees.back()[0]["text"]), QStringLiteral("\"Later\""));
}

TEST_F(MarkdownViewerTest, PagesReadNoLocalFilesAndNeverWaitOnOne) {
    const QString folder = documentFolder();
    const QString secret = QDir(folder).filePath(QStringLiteral("secret.txt"));
    TestEnvironment::WriteFile(secret, "hidden");
    const QString fifo = QDir(folder).filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A picture that is a regular file still shows.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = QDir(folder).filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(picture.save(png));

    show(QStringLiteral("# Pictures\n\n![pipe](%1) ![red](%2)\n").arg(fifo, png));
    // The headings come with the render, before the pictures have loaded.
    EXPECT_TRUE(waitUntil([&] {
        return eval(QStringLiteral("String(document.querySelector('img[alt=red]').naturalWidth)")) ==
               QStringLiteral("4");
    }));
    eval(
        QStringLiteral("window.readResult = 'pending'; fetch(%1).then(r => r.text())"
                       ".then(t => { window.readResult = t; }, () => { window.readResult = 'refused'; }); ''")
            .arg(WebPageHost::Quote(QUrl::fromLocalFile(secret).toString())));
    ASSERT_TRUE(
        waitUntil([&] { return eval(QStringLiteral("window.readResult")) != QStringLiteral("pending"); }));
    EXPECT_EQ(eval(QStringLiteral("window.readResult")), QStringLiteral("refused"));
    // Later texts are live updates: no page file per edit.
    show(QStringLiteral("# Edited\n\n![pipe](%1)\n").arg(fifo));
    EXPECT_EQ(pageFiles().size(), 1);
}
