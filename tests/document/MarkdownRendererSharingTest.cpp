// Rendered pages in one renderer, as the program (and the test main) runs them: one page may not
// hold up or take down the others.
#include "MarkdownViewerFixture.h"

#include "document/MarkdownPageWatchdog.h"

#include <QPointer>
#include <QScopeGuard>
#include <csignal>

namespace {

// The pages share one renderer, which a hung page holds: the recovery ends it, so that the fresh
// page of the hung document gets a renderer that answers, and another view whose page shared the
// ended renderer shows its own document again, rendered as before, not as text.
TEST_F(MarkdownViewerTest, AHungPageTakesNoOtherPageDownWithIt) {
    viewer->watchdog()->setBaseMs(3000);
    show(QStringLiteral("# Before\n"));
    RecordingViewer other;
    other.resize(600, 400);
    other.show();
    QSignalSpy otherHeadings(&other, &MarkdownViewer::HeadingsAvailable);
    QSignalSpy otherRecovered(&other, &MarkdownViewer::PageRecovered);
    other.LoadContent(QStringLiteral("# Other\n\nSome *emphasis*.\n"));
    ASSERT_TRUE(otherHeadings.wait(WaitMs));
    const qint64 shared = viewer->host()->renderProcessPid();
    ASSERT_GT(shared, 0);
    ASSERT_EQ(other.host()->renderProcessPid(), shared) << "the pages do not share a renderer";

    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    viewer->host()->ExecuteJavaScript(QStringLiteral("for (;;) {}"));
    show(QStringLiteral("# After\n"));
    ASSERT_EQ(recovered.count(), 1);
    EXPECT_TRUE(viewer->isShownAsText());
    EXPECT_EQ(trees.back()[0], node(1, "after", "After"));
    const qint64 fresh = viewer->host()->renderProcessPid();
    EXPECT_GT(fresh, 0);
    EXPECT_NE(fresh, shared);

    ASSERT_TRUE(waitUntil([&] { return otherHeadings.count() > 1; }));
    EXPECT_EQ(otherRecovered.count(), 0);
    EXPECT_FALSE(other.isShownAsText());
    EXPECT_EQ(other.host()->renderProcessPid(), fresh);
    EXPECT_EQ(other.host()
                  ->EvaluateText(QStringLiteral("document.querySelector('#content em').textContent"), WaitMs)
                  .value_or(QString()),
              QStringLiteral("emphasis"));
    // Both go on taking texts.
    other.LoadContent(QStringLiteral("# Other again\n"));
    ASSERT_TRUE(waitUntil([&] { return otherHeadings.count() > 2; }));
    show(QStringLiteral("# Later\n"));
    EXPECT_EQ(recovered.count(), 1);
}

} // namespace

// Closing a long document whose page was rendered and coloured to its end (as reading it through or
// exporting it does) leaves the renderer to the other pages at once: their updates come, and no
// page is taken for hung meanwhile (which would end the renderer the others share).
TEST_F(MarkdownViewerTest, ClosingALongReadDocumentHoldsUpNoOtherPage) {
    viewer->watchdog()->setBaseMs(3000);
    show(QStringLiteral("# Small\n"));
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("## Part %1\n\nText %1 with [a link](other.md) and `code`.\n\n"
                               "| a | b |\n|---|---|\n| %1 | y |\n\n```js\nlet v = %1;\n```\n\n")
                    .arg(i);
    for (const bool shown : {true, false}) {
        auto closing = std::make_unique<RecordingViewer>();
        closing->resize(900, 700);
        closing->show();
        QSignalSpy headings(closing.get(), &MarkdownViewer::HeadingsAvailable);
        closing->LoadContent(text);
        ASSERT_TRUE(headings.wait(WaitMs));
        ASSERT_EQ(closing->host()->renderProcessPid(), viewer->host()->renderProcessPid());
        ASSERT_TRUE(closing->host()->EvaluateText(QStringLiteral("corvelPage.html().length"), WaitMs).has_value());
        if (!shown)
            closing->hide();
        closing.reset();
        // A page held up for seconds is taken for hung (its watchdog's bound and a probe's).
        show(shown ? QStringLiteral("# Small again\n") : QStringLiteral("# Small once more\n"));
        EXPECT_EQ(recovered.count(), 0) << (shown ? "closed shown" : "closed hidden");
        EXPECT_FALSE(viewer->isShownAsText());
    }
}


namespace {

// A quarter of a megabyte of Markdown: a page that takes seconds to lay out for a print.
QString longDocument() {
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; text.size() < 256 * 1024; ++i)
        text += QStringLiteral("## Part %1\n\nText %1 with *emphasis*, `code` and [a link](other.md).\n\n"
                               "- one %1\n- two\n\n```js\nlet v = %1;\n```\n\n")
                    .arg(i);
    return text;
}

bool pdfWritten(const QString& path) {
    const QByteArray pdf = TestEnvironment::ReadFile(path);
    return pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF");
}

} // namespace

// A document closed while its page lays itself out for a PDF export: the export still writes its
// file. The page outlives the view until it has answered and calls nothing of the view meanwhile
// (it used to ask the deleted view, a few seconds later, whether it might rest).
TEST_F(MarkdownViewerTest, ClosingADocumentDuringItsPdfExportStillWritesThePdf) {
    show(QStringLiteral("# Staying\n"));
    auto closing = std::make_unique<RecordingViewer>();
    closing->resize(900, 700);
    closing->show();
    // As the document container has it.
    closing->host()->setFreezeWhenHidden([view = closing.get()] { return view->isSettled(); });
    QSignalSpy headings(closing.get(), &MarkdownViewer::HeadingsAvailable);
    closing->LoadContent(longDocument());
    ASSERT_TRUE(headings.wait(WaitMs));
    const QString target = QDir(documentFolder()).filePath(QStringLiteral("closed.pdf"));
    const FolderItem file(target, FolderItem::PathMode::Native);
    closing->PrintToPDF(&file);
    const QPointer<WebPageHost> page = closing->host();
    closing.reset();
    ASSERT_FALSE(page.isNull()) << "the page went before its print had answered";
    EXPECT_FALSE(page->freezeWhenHidden());
    ASSERT_TRUE(waitUntil([&] { return pdfWritten(target); })) << "no PDF";
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); }));
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join(u'\n').toStdString();
    // The other page goes on.
    show(QStringLiteral("# Still here\n"));
    EXPECT_FALSE(viewer->isShownAsText());
}

// A page opened while another page of its renderer is laid out for an export waits behind the
// print, past its bound: it is busy, not hung. Its renderer is not ended, the export writes its
// file and the new page shows its document rendered.
TEST_F(MarkdownViewerTest, AnExportIsNotLostToADocumentOpenedMeanwhile) {
    show(longDocument());
    const QString target = QDir(documentFolder()).filePath(QStringLiteral("export.pdf"));
    const FolderItem file(target, FolderItem::PathMode::Native);
    QSignalSpy recovered(viewer.get(), &MarkdownViewer::PageRecovered);
    viewer->PrintToPDF(&file);
    ASSERT_TRUE(WebPageHost::IsRendererPrinting(viewer->host()->renderProcessPid()));

    RecordingViewer opened;
    opened.resize(600, 400);
    opened.show();
    // Far shorter than the print takes, so that its bound runs out behind the print.
    opened.watchdog()->setBaseMs(100);
    QSignalSpy expired(opened.watchdog(), &MarkdownPageWatchdog::Expired);
    QSignalSpy openedHeadings(&opened, &MarkdownViewer::HeadingsAvailable);
    QSignalSpy openedRecovered(&opened, &MarkdownViewer::PageRecovered);
    opened.LoadContent(QStringLiteral("# Opened\n\nWith *emphasis*.\n"));

    ASSERT_TRUE(waitUntil([&] { return pdfWritten(target) || !recovered.isEmpty() || !openedRecovered.isEmpty(); }));
    EXPECT_TRUE(pdfWritten(target));
    EXPECT_GE(expired.count(), 2) << "the print was over before the opened page's bound";
    ASSERT_TRUE(openedHeadings.count() > 0 || openedHeadings.wait(WaitMs));
    EXPECT_EQ(openedRecovered.count(), 0);
    EXPECT_EQ(recovered.count(), 0);
    EXPECT_FALSE(opened.isShownAsText());
    EXPECT_EQ(opened.host()
                  ->EvaluateText(QStringLiteral("document.querySelector('#content em').textContent"), WaitMs)
                  .value_or(QString()),
              QStringLiteral("emphasis"));
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join(u'\n').toStdString();
}

// A renderer that gets no processor (stopped here, as a starved machine holds it) for longer than
// the bound while documents are handed to it is waited for, not ended: once it runs again, every
// document renders, the ones shown and the one behind them, and shows when it is looked at. The
// backlog it works through once it runs again is waited out too.
TEST_F(MarkdownViewerTest, AStoppedRendererIsWaitedForAndEveryDocumentRenders) {
    show(QStringLiteral("# First\n\nWith *first*.\n"));
    RecordingViewer behind;
    behind.resize(600, 400);
    behind.show();
    QSignalSpy behindHeadings(&behind, &MarkdownViewer::HeadingsAvailable);
    behind.LoadContent(QStringLiteral("# Behind\n\nWith *behind*.\n"));
    ASSERT_TRUE(behindHeadings.wait(WaitMs));
    behind.hide();
    const qint64 pid = viewer->host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(behind.host()->renderProcessPid(), pid);

    std::vector<std::unique_ptr<RecordingViewer>> handed;
    QSignalSpy firstRecovered(viewer.get(), &MarkdownViewer::PageRecovered);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    int expiries = 0;
    int recoveries = 0;
    for (const char* name : {"second", "third"}) {
        auto view = std::make_unique<RecordingViewer>();
        view->resize(600, 400);
        view->show();
        view->watchdog()->setBaseMs(500);
        QObject::connect(view->watchdog(), &MarkdownPageWatchdog::Expired, [&](int) { ++expiries; });
        QObject::connect(view.get(), &MarkdownViewer::PageRecovered, [&](const QString&) { ++recoveries; });
        view->LoadContent(QStringLiteral("# %1\n\nWith *%1*.\n").arg(QLatin1String(name)));
        handed.push_back(std::move(view));
    }
    // Several bounds pass, with the probe out, while the renderer is stopped.
    const int before = expiries;
    ASSERT_TRUE(waitUntil([&] { return expiries >= before + 6; }));
    EXPECT_EQ(recoveries, 0);
    // The renderer resumes with a backlog: a script that keeps it busy past the bounds, as the
    // pages that queued while it was stopped do on a slow machine. It is busy, not hung.
    viewer->host()->ExecuteJavaScript(QStringLiteral("var until = Date.now() + 2500; while (Date.now() < until) {}"));
    resume.dismiss();
    ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);

    for (const auto& view : handed) {
        QSignalSpy headings(view.get(), &MarkdownViewer::HeadingsAvailable);
        ASSERT_TRUE(view->isLoaded() || headings.wait(WaitMs));
    }
    behind.show();
    std::vector<std::pair<MarkdownViewer*, QString>> all{{viewer.get(), QStringLiteral("first")},
                                                         {&behind, QStringLiteral("behind")},
                                                         {handed[0].get(), QStringLiteral("second")},
                                                         {handed[1].get(), QStringLiteral("third")}};
    for (const auto& [view, emphasis] : all) {
        SCOPED_TRACE(emphasis.toStdString());
        EXPECT_FALSE(view->isShownAsText());
        EXPECT_TRUE(waitUntil([&, view = view, emphasis = emphasis] {
            return view->host()
                       ->EvaluateText(QStringLiteral("document.querySelector('#content em')?.textContent"), WaitMs)
                       .value_or(QString()) == emphasis;
        }));
    }
    EXPECT_EQ(recoveries, 0);
    EXPECT_EQ(firstRecovered.count(), 0);
}

// When a renderer must be ended (a page in it spins), a hidden view whose page lived there makes
// its page again once it is shown, and shows its document rendered; a document already shown as
// text makes its page again, as text, when it loses that page's renderer later.
TEST_F(MarkdownViewerTest, PagesOfAnEndedRendererAreMadeAgainAndATextPageRecoversToo) {
    viewer->watchdog()->setBaseMs(3000);
    show(QStringLiteral("# Before\n"));
    RecordingViewer hidden;
    hidden.resize(600, 400);
    hidden.show();
    QSignalSpy hiddenHeadings(&hidden, &MarkdownViewer::HeadingsAvailable);
    hidden.LoadContent(QStringLiteral("# Hidden\n\nWith *hidden*.\n"));
    ASSERT_TRUE(hiddenHeadings.wait(WaitMs));
    hidden.hide();
    ASSERT_EQ(hidden.host()->renderProcessPid(), viewer->host()->renderProcessPid());

    viewer->host()->ExecuteJavaScript(QStringLiteral("for (;;) {}"));
    show(QStringLiteral("# After\n\nSome *text*.\n"));
    ASSERT_TRUE(viewer->isShownAsText());

    hiddenHeadings.clear();
    hidden.show();
    ASSERT_TRUE(hiddenHeadings.count() > 0 || hiddenHeadings.wait(WaitMs)) << "the hidden document was not made again";
    EXPECT_FALSE(hidden.isShownAsText());
    EXPECT_EQ(hidden.host()
                  ->EvaluateText(QStringLiteral("document.querySelector('#content em').textContent"), WaitMs)
                  .value_or(QString()),
              QStringLiteral("hidden"));

    const size_t before = trees.size();
    const qint64 pid = viewer->host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return trees.size() > before; })) << "the page shown as text was not made again";
    EXPECT_EQ(trees.back()[0], node(1, "after", "After"));
    EXPECT_TRUE(viewer->isShownAsText());
    EXPECT_TRUE(waitUntil([&] {
        return viewer->host()
            ->EvaluateText(QStringLiteral("document.querySelector('#content pre') ? "
                                          "document.querySelector('#content pre').textContent : ''"),
                           WaitMs)
            .value_or(QString())
            .contains(QStringLiteral("Some *text*."));
    }));
}
