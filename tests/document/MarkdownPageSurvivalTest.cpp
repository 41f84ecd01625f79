#include "MarkdownViewerFixture.h"
#include "WarningLog.h"

#include "document/MarkdownPageWatchdog.h"

#include <QDirIterator>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <csignal>
#include <mutex>

namespace {
// Documents that once stopped the rendered page (hung it, moved it off its page file, or left it
// without a headings report for long): hand-made ones, one construct each, and inputs kept by the
// page fuzzing tool.
QStringList hostileDocuments() {
    QStringList files;
    QDirIterator it(QStringLiteral(QUENDREL_TEST_SOURCE_DIR "/document/fixtures/hostile"), {QStringLiteral("*.md")},
                    QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Every document is shown and its headings reported within the view's own bound, by a fresh page
// and by the live update of a page that showed another text, without the view having to recover
// the page; the page stays at its own page file.
TEST_F(MarkdownViewerTest, EveryHostileDocumentIsShownAndReportsItsHeadingsInTime) {
    const QStringList files = hostileDocuments();
    ASSERT_GE(files.size(), 10);
    int recovered = 0;
    const auto watch = [&](MarkdownViewer* view) {
        QObject::connect(view, &MarkdownViewer::PageRecovered, [&](const QString&) { ++recovered; });
    };
    watch(viewer.get());
    show(QStringLiteral("# Start\n"));
    for (const QString& file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const QString text = readFile(file);
        {
            RecordingViewer fresh;
            fresh.resize(900, 700);
            fresh.show();
            watch(&fresh);
            QSignalSpy headings(&fresh, &MarkdownViewer::HeadingsAvailable);
            fresh.LoadContent(text);
            ASSERT_TRUE(headings.count() > 0 || headings.wait(WaitMs)) << "no headings from a fresh page";
            EXPECT_EQ(recovered, 0);
            EXPECT_EQ(fresh.url(), QUrl::fromLocalFile(fresh.currentPageFile()));
        }
        show(text);
        EXPECT_EQ(recovered, 0);
        EXPECT_FALSE(viewer->isShownAsText());
        EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile()));
        // A failure here is this document's alone: the next one gets a view that renders.
        if (viewer->isShownAsText()) {
            makeViewer();
            watch(viewer.get());
            show(QStringLiteral("# Start\n"));
        }
        recovered = 0;
    }
    // The page still renders Markdown after all of them.
    show(QStringLiteral("# Last one\n\nText with *emphasis*.\n"));
    EXPECT_EQ(Json::Dump(trees.back()[0]["text"]), QStringLiteral("\"Last one\""));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content em').textContent")), QStringLiteral("emphasis"));
}

// Raw HTML that nests templates (or other elements) without end is shown as text, in time, from the
// block that goes too deep on; the blocks before it keep their elements, and the headings around it
// are still headings.
TEST_F(MarkdownViewerTest, DeeplyNestedRawHtmlIsShownAsText) {
    struct Case {
        QString opener;
        QString elements; // kept in the page
    };
    for (const Case& c : {Case{QStringLiteral("<template>"), QStringLiteral("0")},
                          Case{QStringLiteral("<b>\n\nline\n\n"), QStringLiteral("128")}}) {
        SCOPED_TRACE(c.opener.toStdString());
        QString nested;
        for (int i = 0; i < 9000; ++i)
            nested += c.opener;
        show(QStringLiteral("# Before\n\n") + nested + QStringLiteral("\n\n# After\n"));
        ASSERT_EQ(trees.back().size(), 2u);
        EXPECT_EQ(Json::Dump(trees.back()[1]["text"]), QStringLiteral("\"After\""));
        EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content template, #content b').length)")),
                  c.elements);
        EXPECT_TRUE(eval(QStringLiteral("document.getElementById('content').textContent")).contains(c.opener.left(3)));
    }
    // A few nested templates are still templates.
    show(QStringLiteral("# Few\n\n<template><template><p>x</p></template></template>\n"));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content template').length)")),
              QStringLiteral("1"));
}

// A line that opens lists or quotes thousands deep shows the document as text, with its headings;
// a couple of hundred are still lists.
TEST_F(MarkdownViewerTest, ALineOfListsNestedTooDeepShowsTheDocumentAsText) {
    const auto lists = [](int depth) {
        QString text = QStringLiteral("# Before\n\n");
        for (int i = 0; i < depth; ++i)
            text += QStringLiteral("- ");
        return text + QStringLiteral("alpha\nlazy\n\n# After\n");
    };
    show(lists(3000));
    ASSERT_EQ(trees.back().size(), 2u);
    EXPECT_EQ(Json::Dump(trees.back()[1]["text"]), QStringLiteral("\"After\""));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content li').length)")), QStringLiteral("0"));
    show(lists(200));
    EXPECT_EQ(eval(QStringLiteral("String(document.querySelectorAll('#content li').length)")), QStringLiteral("200"));
}

// Such a line in a code block at the top level opens nothing: the document renders, the line is
// code. Where the code block is not one (inside raw HTML), or is inside a list, the line counts.
TEST_F(MarkdownViewerTest, ALineOfListMarkersInCodeIsCode) {
    QString markers;
    for (int i = 0; i < 3000; ++i)
        markers += QStringLiteral("- ");
    const QString line = markers + QStringLiteral("alpha\nlazy\n");
    const QString after = QStringLiteral("\n# After\n\n- one\n- two\n");
    struct Case {
        QString name;
        QString text;
        int codeBlocks; // or -1: the document is shown as text
        int items;
        int headings;
    };
    const QList<Case> cases = {
        {"fenced", "```\n" + line + "```\n\n```js\n" + line + "```\n" + after, 2, 2, 2},
        {"tildes, with an info string", "~~~~ text\n" + line + "~~~\n~~~~\n" + after, 1, 2, 2},
        {"a fence never closed", "```\n" + line, 1, 0, 1},
        {"indented", "\t" + line + after, 1, 2, 2},
        {"after the fence closed", "```\ncode\n```\n" + line + after, -1, 0, 2},
        {"in raw HTML", "<pre>\n```\n</pre>\n" + line + after, -1, 0, 2},
        {"a fence in a list item that the line ends", "- ```\n" + line + after, -1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        show(QStringLiteral("# Before\n\n") + c.text);
        ASSERT_EQ(trees.back().size(), size_t(c.headings));
        const QString code = eval(QStringLiteral("String(document.querySelectorAll('#content pre code').length)"));
        const QString items = eval(QStringLiteral("String(document.querySelectorAll('#content li').length)"));
        EXPECT_EQ(items, QString::number(c.items));
        EXPECT_EQ(code, QString::number(std::max(0, c.codeBlocks)));
        if (c.codeBlocks > 0) {
            EXPECT_TRUE(eval(QStringLiteral("document.querySelector('#content pre code').textContent")).contains(markers));
        } else {
            EXPECT_TRUE(eval(QStringLiteral("document.querySelector('#content pre').textContent")).contains(markers));
        }
    }
}

// A page that stops answering is noticed within the bound and replaced by a fresh page that shows
// the document as text with its headings; the log says so, and later texts show in it.
TEST_F(MarkdownViewerTest, AHungPageIsReplacedByOneThatShowsTheDocumentAsText) {
    viewer->watchdog()->setBaseMs(3000);
    show(QStringLiteral("# Before\n"));
    const QString first = viewer->currentPageFile();
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    WarningLog log;
    viewer->host()->ExecuteJavaScript(QStringLiteral("for (;;) {}"));
    show(QStringLiteral("# After\n\nSome *text* <b>here</b>\n\n## Second ##\n"));
    ASSERT_EQ(recovered.count(), 1);
    EXPECT_TRUE(recovered.at(0).at(0).toString().contains(QStringLiteral("did not report")));
    EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("is shown as text in a fresh page")))
        << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(viewer->isShownAsText());
    EXPECT_NE(viewer->currentPageFile(), first);
    EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile()));
    ASSERT_EQ(trees.back().size(), 1u);
    EXPECT_EQ(trees.back()[0], node(1, "after", "After", Json::Value::array({node(2, "second", "Second")})));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content pre').textContent")),
              QStringLiteral("\nSome *text* <b>here</b>\n"));
    show(QStringLiteral("# Later\n"));
    EXPECT_EQ(trees.back()[0], node(1, "later", "Later"));
    EXPECT_EQ(recovered.count(), 1);
}

// A renderer that ends without the program's asking is the renderer's end, not the page's: the page
// is made again and shows its document rendered. Only a page made again that loses its renderer too
// before it has shown the document is taken for the cause: it is replaced by one that shows the
// document as text, as a hung page is, and the log says so.
TEST_F(MarkdownViewerTest, APageIsShownAsTextOnlyWhenItsRendererEndsAgainWhileItLoads) {
    show(QStringLiteral("# Shown\n\nSome *text*.\n"));
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    WarningLog warnings;
    size_t before = trees.size();
    const qint64 pid = viewer->host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return trees.size() > before; }));
    EXPECT_EQ(trees.back()[0], node(1, "shown", "Shown"));
    EXPECT_EQ(viewer->url(), QUrl::fromLocalFile(viewer->currentPageFile()));
    EXPECT_FALSE(viewer->isShownAsText());
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content em').textContent")), QStringLiteral("text"));
    EXPECT_EQ(recovered.count(), 0);

    // Once more, and the page made again loses its renderer as soon as it has one.
    QSet<qint64> ended{viewer->host()->renderProcessPid()};
    ASSERT_EQ(::kill(pid_t(*ended.begin()), SIGKILL), 0);
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        const qint64 renderer = viewer->host()->renderProcessPid();
        if (ended.size() < 2 && renderer > 0 && !ended.contains(renderer) && ::kill(pid_t(renderer), SIGKILL) == 0)
            ended.insert(renderer);
    });
    killer.start(1);
    before = trees.size();
    viewer->LoadContent(QStringLiteral("# Shown\n\nSome *text* typed meanwhile.\n"));
    ASSERT_TRUE(recovered.count() > 0 || recovered.wait(WaitMs));
    ASSERT_EQ(ended.size(), 2);
    EXPECT_TRUE(recovered.at(0).at(0).toString().contains(QStringLiteral("lost its renderer again")));
    EXPECT_TRUE(warnings.lines.join(QLatin1Char('\n')).contains(QStringLiteral("is shown as text in a fresh page")))
        << warnings.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return trees.size() > before; }));
    killer.stop();
    EXPECT_TRUE(viewer->isShownAsText());
    EXPECT_EQ(trees.back()[0], node(1, "shown", "Shown"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelector('#content pre').textContent")),
              QStringLiteral("\nSome *text* typed meanwhile.\n"));
    EXPECT_EQ(recovered.count(), 1);
}

// A renderer that cannot run the page at all (here each one is ended as soon as it is up) is not
// started for ever: after a few fresh pages in a row that lost theirs before reporting, the view
// makes none until it is shown anew, and then shows the document once a renderer lasts.
TEST_F(MarkdownViewerTest, AViewStopsMakingPagesWhoseRenderersAllEnd) {
    show(QStringLiteral("# Shown\n"));
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    WarningLog warnings;
    QSet<qint64> ended;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        const qint64 pid = viewer->host()->renderProcessPid();
        if (pid > 0 && !ended.contains(pid) && ::kill(pid_t(pid), SIGKILL) == 0)
            ended.insert(pid);
    });
    killer.start(1);
    const auto gaveUp = [&] {
        return warnings.lines.filter(QStringLiteral("times in a row before it showed the document")).size() == 1;
    };
    ASSERT_TRUE(waitUntil(gaveUp));
    killer.stop();
    // The first loss was the renderer's: that page was made again rendered, the later ones as text.
    EXPECT_EQ(recovered.count(), MarkdownViewer::MaxLossesUnreported - 1);
    EXPECT_EQ(ended.size(), MarkdownViewer::MaxLossesUnreported + 1);
    // A text that comes meanwhile is kept for the page made when the view shows.
    viewer->LoadContent(QStringLiteral("# Kept\n"));
    const size_t before = trees.size();
    viewer->hide();
    viewer->show();
    ASSERT_TRUE(waitUntil([&] { return trees.size() > before; }));
    EXPECT_EQ(trees.back()[0], node(1, "kept", "Kept"));
    EXPECT_TRUE(gaveUp());
    EXPECT_EQ(ended.size(), MarkdownViewer::MaxLossesUnreported + 1);
}

// A page whose bound runs out while it is laid out for a print is busy with the print, not hung:
// it is not replaced, its renderer is not ended, the print gets its PDF and the page goes on.
TEST_F(MarkdownViewerTest, APrintInProgressIsNotTakenForAHang) {
    show(QStringLiteral("# Printed\n\nSome text.\n"));
    QPointer<WebPageHost> page = viewer->host();
    const qint64 renderer = page->renderProcessPid();
    QByteArray pdf;
    bool answered = false;
    viewer->PrintPageToPdf(
        [&](const QByteArray& data, bool) {
            pdf = data;
            answered = true;
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), QPageRanges());
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    EXPECT_TRUE(WebPageHost::IsRendererPrinting(renderer));
    EXPECT_FALSE(page->EndRenderer());
    // Bounds that would send the page a script and then replace it, with no event between them.
    emit viewer->watchdog()->Expired(1000);
    emit viewer->watchdog()->Expired(1000);
    emit viewer->watchdog()->Expired(1000);
    EXPECT_EQ(recovered.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_FALSE(WebPageHost::IsRendererPrinting(renderer));
    EXPECT_EQ(viewer->host(), page.data());
    EXPECT_EQ(page->renderProcessPid(), renderer);
    show(QStringLiteral("# After the print\n"));
    EXPECT_FALSE(viewer->isShownAsText());
    EXPECT_EQ(recovered.count(), 0);
}

// A page that runs nothing because nothing asked it to is not hung: a hidden view keeping its first
// text until it is shown watches nothing, and a page frozen while hidden is woken at its bound and
// given the bound anew instead of being replaced. Shown, both report their headings.
TEST_F(MarkdownViewerTest, AnUnshownOrRestingPageIsNotTakenForHung) {
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    RecordingViewer waiting;
    waiting.setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
    QSignalSpy waitingHeadings(&waiting, &MarkdownViewer::HeadingsAvailable);
    waiting.LoadContent(QStringLiteral("# Kept\n"));
    EXPECT_TRUE(waiting.isLoadPending());
    EXPECT_FALSE(waiting.watchdog()->isWatching());
    waiting.resize(600, 400);
    waiting.show();
    ASSERT_TRUE(waitingHeadings.count() > 0 || waitingHeadings.wait(WaitMs));
    EXPECT_FALSE(waiting.isShownAsText());

    show(QStringLiteral("# Resting\n"));
    viewer->hide();
    viewer->host()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    ASSERT_EQ(viewer->host()->lifecycleState(), QWebEnginePage::LifecycleState::Frozen);
    emit viewer->watchdog()->Expired(1000);
    emit viewer->watchdog()->Expired(1000);
    EXPECT_EQ(recovered.count(), 0);
    EXPECT_FALSE(viewer->isShownAsText());
    EXPECT_EQ(viewer->host()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    viewer->show();
    show(QStringLiteral("# Awake\n"));
    EXPECT_EQ(trees.back()[0], node(1, "awake", "Awake"));
    EXPECT_EQ(recovered.count(), 0);
}
