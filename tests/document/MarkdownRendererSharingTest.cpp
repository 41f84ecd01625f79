// Rendered pages in one renderer, as the program (and the test main) runs them: one page may not
// hold up or take down the others.
#include "MarkdownViewerFixture.h"

#include "document/MarkdownPageWatchdog.h"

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

