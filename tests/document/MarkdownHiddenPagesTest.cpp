// Hidden documents, as pinned documents are at start: those whose headings are asked for make
// their pages a few at a time, every one renders, and a hidden page that has shown its document gives its renderer side up until its
// view is shown again, when it shows its document (its newest text) once more.
#include "MarkdownViewerFixture.h"

#include "platform/UserInput.h"
#include "suite/base/TarveshManualClock.h"

#include <QFileInfo>
#include <QPointer>

namespace {

QString smallDocument(int n) {
    return QStringLiteral("# Document %1\n\nA short paragraph with *emphasis*.\n\n## Part\n\n- one\n- item %1\n").arg(n);
}

QString contentText(MarkdownViewer& view) {
    return view.host()
        ->EvaluateText(QStringLiteral("document.querySelector('#content') ? document.querySelector('#content').textContent : ''"),
                       WaitMs)
        .value_or(QString());
}

TEST_F(MarkdownViewerTest, ManyHiddenDocumentsAllRenderAFewAtATimeAndRestUntilShown) {
    show(QStringLiteral("# Shown\n"));
    constexpr int Count = 40;
    std::vector<std::unique_ptr<RecordingViewer>> hidden;
    int reported = 0;
    int recovered = 0;
    for (int i = 1; i <= Count; ++i) {
        auto view = std::make_unique<RecordingViewer>();
        view->resize(600, 400);
        view->setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
        QObject::connect(view.get(), &MarkdownViewer::HeadingsAvailable, [&] { ++reported; });
        QObject::connect(view.get(), &MarkdownViewer::PageRecovered, [&](const QString&) { ++recovered; });
        // The headings asked for before the text comes, or after.
        if (i % 2)
            view->AskHeadings();
        view->LoadContent(smallDocument(i));
        hidden.push_back(std::move(view));
    }
    for (int i = 1; i < Count; i += 2)
        hidden[size_t(i)]->AskHeadings();
    // A hidden document whose headings nobody asks for makes no page.
    RecordingViewer unasked;
    unasked.setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
    unasked.LoadContent(smallDocument(0));
    // Pages under way: taken from their first text, given back by their report.
    int mostAtOnce = 0;
    ASSERT_TRUE(waitUntil([&] {
        int underWay = 0;
        for (const auto& view : hidden)
            underWay += !view->isLoadPending() && !view->isLoaded() ? 1 : 0;
        mostAtOnce = std::max(mostAtOnce, underWay);
        return reported >= Count;
    }));
    EXPECT_LE(mostAtOnce, MarkdownViewer::BackgroundLoads);
    EXPECT_EQ(recovered, 0);
    EXPECT_TRUE(unasked.isLoadPending());
    EXPECT_TRUE(unasked.currentPageFile().isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(hidden.begin(), hidden.end(), [](const auto& view) { return view->isPageResting(); });
    })) << "hidden pages that showed their document still hold it";

    // Shown, each renders its own document again; a text given while it rested is the one shown.
    hidden[Count / 2]->LoadContent(smallDocument(Count / 2 + 1) + QStringLiteral("\nAdded while hidden.\n"));
    for (const int index : {0, Count / 2, Count - 1}) {
        SCOPED_TRACE(index);
        RecordingViewer& view = *hidden[size_t(index)];
        QSignalSpy headings(&view, &MarkdownViewer::HeadingsAvailable);
        view.show();
        ASSERT_TRUE(headings.wait(WaitMs));
        EXPECT_FALSE(view.isPageResting());
        EXPECT_FALSE(view.isShownAsText());
        const QString text = contentText(view);
        EXPECT_TRUE(text.contains(QStringLiteral("item %1").arg(index + 1))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Added while hidden.")), index == Count / 2) << text.toStdString();
        view.hide();
    }
    EXPECT_EQ(recovered, 0);
}

// A page the user looked at rests only a while after it was hidden, and comes back at the place it
// was scrolled to.
TEST_F(MarkdownViewerTest, ARestingPageComesBackWhereItWasScrolled) {
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("## Part %1\n\nParagraph %1.\n\n").arg(i);
    show(text);
    ASSERT_EQ(eval(QStringLiteral("window.scrollTo(0, 2000); String(Math.round(window.scrollY))")), QStringLiteral("2000"));
    viewer->hide();
    EXPECT_FALSE(viewer->isPageResting());
    ASSERT_TRUE(waitUntil([&] { return viewer->isPageResting(); }));
    const size_t before = trees.size();
    viewer->show();
    ASSERT_TRUE(waitUntil([&] { return trees.size() > before; }));
    EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("String(Math.round(window.scrollY))")) == QStringLiteral("2000"); }));
}

// Documents handed over one after another each show for a moment: a page only passed through rests
// as soon as the next document's page has started, in the renderer it kept running, not half a
// minute later, when the user reads the last of them (a hundred pages going to rest then kept the
// renderer busy for seconds). Its clock never runs here: only the next page's start can rest it.
TEST_F(MarkdownViewerTest, APageOnlyPassedThroughRestsOnceTheNextPageStarts) {
    const auto clock = std::make_shared<TarveshManualClock>();
    RecordingViewer passed;
    passed.setClock(clock);
    passed.resize(600, 400);
    QSignalSpy headings(&passed, &MarkdownViewer::HeadingsAvailable);
    passed.show();
    passed.LoadContent(smallDocument(1));
    ASSERT_TRUE(headings.wait(WaitMs));
    ASSERT_TRUE(waitUntil([&] { return passed.isSettled() && !passed.host()->isLoading(); }));
    passed.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(passed.isPageResting()) << "nothing has started in its renderer yet";
    EXPECT_EQ(clock->PendingCalls(), 1);

    RecordingViewer next;
    next.resize(600, 400);
    QSignalSpy nextHeadings(&next, &MarkdownViewer::HeadingsAvailable);
    next.show();
    next.LoadContent(smallDocument(2));
    EXPECT_TRUE(waitUntil([&] { return passed.isPageResting(); }));
    EXPECT_EQ(clock->PendingCalls(), 0);
    ASSERT_TRUE(nextHeadings.count() > 0 || nextHeadings.wait(WaitMs));
    EXPECT_TRUE(contentText(next).contains(QStringLiteral("item 2")));
}

// A hidden page that has reported its document but is still loading (a large picture on its way)
// rests as soon as its load is over, not a fixed while later, when the user may be reading another.
TEST_F(MarkdownViewerTest, AHiddenPageStillLoadingRestsOnceItsLoadIsOver) {
    const QString picture = QDir(documentFolder()).filePath(QStringLiteral("large.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(192) << 20));
    }
    const auto clock = std::make_shared<TarveshManualClock>();
    RecordingViewer view;
    view.setClock(clock);
    view.resize(600, 400);
    view.setPath(std::make_shared<FolderItem>(QDir(documentFolder()).filePath(QStringLiteral("doc.md")),
                                              FolderItem::PathMode::Native));
    QSignalSpy headings(&view, &MarkdownViewer::HeadingsAvailable);
    QSignalSpy loaded(view.host(), &QWebEnginePage::loadFinished);
    view.LoadContent(smallDocument(1) + QStringLiteral("\n![large](large.png)\n"));
    ASSERT_TRUE(headings.wait(WaitMs));
    ASSERT_TRUE(view.host()->isLoading()) << "the picture did not hold the page's load";
    clock->Advance(0);
    EXPECT_FALSE(view.isPageResting());
    EXPECT_EQ(clock->PendingCalls(), 1);

    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(WaitMs));
    EXPECT_TRUE(waitUntil([&] {
        clock->Advance(0);
        return view.isPageResting();
    })) << "the page waits for a later look";
    EXPECT_EQ(clock->PendingCalls(), 0);
    // Shown, it renders its document again.
    const int before = int(headings.size());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return headings.size() > before; }));
    EXPECT_TRUE(contentText(view).contains(QStringLiteral("item 1")));
}

// Whether the user looked at a document decides when its page rests once hidden: a page looked at
// stays for RestAfterShownMs (the user may come straight back to it), one passed through for
// PassedThroughRestMs at most (sooner when the next page starts). Documents handed over by other programs while the user works elsewhere each show for a few
// seconds, untouched: they were passed through, however long the next hand-over took to come.
TEST_F(MarkdownViewerTest, OnlyADocumentTheUserWorkedWithOrReadLongIsKeptOnceHidden) {
    const struct Case {
        const char* what;
        int shownMs;
        bool input;
        bool kept;
    } cases[] = {
        {"a glimpse, even with input", MarkdownViewer::GlimpseMs / 2, true, false},
        {"shown a few seconds, untouched", 3 * MarkdownViewer::GlimpseMs, false, false},
        {"shown a few seconds, with input", 3 * MarkdownViewer::GlimpseMs, true, true},
        {"read long without input", MarkdownViewer::ReadMs, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clock = std::make_shared<TarveshManualClock>();
        RecordingViewer view;
        view.setClock(clock);
        view.resize(600, 400);
        QSignalSpy headings(&view, &MarkdownViewer::HeadingsAvailable);
        view.show();
        view.LoadContent(smallDocument(1));
        ASSERT_TRUE(headings.wait(WaitMs));
        ASSERT_TRUE(waitUntil([&] { return pageRead(view) && view.isSettled() && !view.host()->isLoading(); }));
        clock->Advance(c.shownMs);
        if (c.input)
            UserInput::Note();
        view.hide();
        clock->Advance(0);
        const int restMs = c.kept ? MarkdownViewer::RestAfterShownMs : MarkdownViewer::PassedThroughRestMs;
        clock->Advance(restMs - 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view.isPageResting());
        EXPECT_EQ(clock->PendingCalls(), 1);
        clock->Advance(1);
        EXPECT_TRUE(waitUntil([&] { return view.isPageResting(); }));
        EXPECT_EQ(clock->PendingCalls(), 0);
        // Shown again, it shows its document.
        const int before = int(headings.size());
        view.show();
        ASSERT_TRUE(waitUntil([&] { return headings.size() > before; }));
        EXPECT_FALSE(view.isPageResting());
        EXPECT_TRUE(contentText(view).contains(QStringLiteral("item 1")));
    }
}

// Documents handed over one after another each show for a moment before the next replaces them: a
// page started for one that is hidden again before it has rendered goes, and the text waits as a
// hidden document's does, until the view is shown again or its headings are asked for. A document
// whose headings the explorer asked for keeps its page going.
TEST_F(MarkdownViewerTest, APageStartedForADocumentPassedByGoesBeforeItRenders) {
    enum class Then { ShownAgain, HeadingsAsked, NewTextThenShown };
    const struct Case {
        const char* what;
        bool askedBefore;
        Then then;
        int shownItem;
    } cases[] = {
        {"shown again", false, Then::ShownAgain, 1},
        {"its headings asked for while hidden", false, Then::HeadingsAsked, 1},
        {"a newer text, then shown", false, Then::NewTextThenShown, 2},
        {"headings asked for before it showed", true, Then::HeadingsAsked, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingViewer passed;
        passed.resize(600, 400);
        passed.setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
        int reported = 0;
        QString headings;
        QObject::connect(&passed, &MarkdownViewer::HeadingsAvailable, [&](const HeadingTree& tree) {
            ++reported;
            headings = Json::Dump(tree.Nodes());
        });
        if (c.askedBefore)
            passed.AskHeadings();
        passed.LoadContent(smallDocument(1));
        if (c.askedBefore) {
            ASSERT_TRUE(waitUntil([&] { return !passed.isLoadPending(); }));
        }
        ASSERT_TRUE(passed.isLoadPending() || c.askedBefore);
        passed.show();
        // Its page is under way, and has not rendered yet (a page takes far longer than a turn of
        // the loop to report).
        ASSERT_TRUE(waitUntil([&] { return !passed.isLoadPending(); }));
        ASSERT_EQ(reported, 0);
        const QString pageFile = passed.currentPageFile();
        ASSERT_FALSE(pageFile.isEmpty());
        passed.hide();
        if (c.askedBefore) {
            EXPECT_FALSE(passed.isLoadPending());
            EXPECT_EQ(passed.currentPageFile(), pageFile);
        } else {
            EXPECT_TRUE(passed.isLoadPending());
            EXPECT_TRUE(passed.currentPageFile().isEmpty());
            EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(pageFile); })) << "the page passed by is still there";
            EXPECT_EQ(reported, 0);
        }
        switch (c.then) {
        case Then::ShownAgain:
            passed.show();
            break;
        case Then::HeadingsAsked:
            passed.AskHeadings();
            break;
        case Then::NewTextThenShown:
            passed.LoadContent(smallDocument(2));
            passed.show();
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return reported > 0; }));
        EXPECT_FALSE(passed.isShownAsText());
        EXPECT_TRUE(headings.contains(QStringLiteral("Document %1").arg(c.shownItem))) << headings.toStdString();
        passed.hide();
    }
}

// A document shown before its page has loaded (one handed over, one shown from the explorer) makes
// no renderer of its own for a blank page first: it renders in the renderer the shown pages share,
// and its page is shown with its view.
TEST_F(MarkdownViewerTest, ADocumentShownBeforeItsPageLoadsRendersInTheSharedRenderer) {
    show(QStringLiteral("# Shown\n"));
    const qint64 shared = viewer->host()->renderProcessPid();
    ASSERT_GT(shared, 0);
    RecordingViewer later;
    later.resize(600, 400);
    later.setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
    QSignalSpy renderers(later.host(), &QWebEnginePage::renderProcessPidChanged);
    QSignalSpy headings(&later, &MarkdownViewer::HeadingsAvailable);
    later.LoadContent(smallDocument(1));
    later.show();
    ASSERT_TRUE(headings.wait(WaitMs));
    EXPECT_EQ(later.host()->renderProcessPid(), shared);
    for (const QList<QVariant>& changed : std::as_const(renderers))
        EXPECT_EQ(changed.first().toLongLong(), shared);
    EXPECT_EQ(later.host()->EvaluateText(QStringLiteral("document.visibilityState"), WaitMs),
              QStringLiteral("visible"));
    EXPECT_TRUE(contentText(later).contains(QStringLiteral("item 1")));
}

} // namespace
