// Rendered pages in one renderer, as the program runs them. The other page tests keep a renderer
// per page: in one renderer, a long document's page that has just closed holds it for seconds,
// longer than their bounds allow for.
#include "MarkdownViewerFixture.h"

#include "document/MarkdownPageWatchdog.h"
#include "suite/web/WebProfiles.h"

namespace {

// Before main, so before the engine starts and reads its flags.
const bool kRenderersShared = (WebProfiles::ShareRenderers(), true);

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
