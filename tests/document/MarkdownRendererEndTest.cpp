// A renderer that ends without the program's asking (the system ends it when memory runs short)
// takes every rendered page it ran: each document comes back rendered, where it was scrolled, with
// what was typed meanwhile; a hidden one once it is shown again. It happens again later, and the
// documents come back again.
#include "MarkdownViewerFixture.h"

#include "suite/base/TarveshManualClock.h"

#include <QPointer>
#include <csignal>

namespace {

QString document(int n) {
    QString text = QStringLiteral("# Document %1\n\n").arg(n);
    for (int part = 1; part <= 80; ++part)
        text += QStringLiteral("## Part %1\n\nParagraph %1 of document %2 with *emphasis %2*.\n\n"
                               "```js\nlet value = %1;\n```\n\n")
                    .arg(part)
                    .arg(n);
    return text;
}

QString evaluate(MarkdownViewer& view, const QString& script) {
    return view.host()->EvaluateText(script, WaitMs).value_or(QStringLiteral("(no answer)"));
}

int scrolledTo(MarkdownViewer& view) {
    return evaluate(view, QStringLiteral("String(Math.round(window.scrollY))")).toInt();
}

// Shows text in view and waits until the page has reported it and been read to its end.
void render(RecordingViewer& view, const QString& text) {
    QSignalSpy headings(&view, &MarkdownViewer::HeadingsAvailable);
    view.LoadContent(text);
    ASSERT_TRUE(headings.wait(WaitMs)) << "no headings arrived";
    ASSERT_TRUE(EventWait::Until([&] { return pageRead(view); }, WaitMs));
}

// The page was made again and shows its document rendered (not as text), with its newest line,
// scrolled to y.
void expectBack(MarkdownViewer& view, const QPointer<WebPageHost>& lost, int n, const QString& newest, int y) {
    ASSERT_TRUE(EventWait::Until([&] { return view.host() != lost && view.isLoaded() && view.isSettled(); }, WaitMs))
        << "the page was not made again";
    EXPECT_FALSE(view.isShownAsText());
    EXPECT_EQ(evaluate(view, QStringLiteral("document.querySelector('[data-shown-as-text]') ? 'text' : 'rendered'")),
              QStringLiteral("rendered"));
    EXPECT_EQ(evaluate(view, QStringLiteral("document.querySelector('#content em').textContent")),
              QStringLiteral("emphasis %1").arg(n));
    EXPECT_TRUE(EventWait::Until(
        [&] { return evaluate(view, QStringLiteral("document.getElementById('content').textContent")).contains(newest); },
        WaitMs))
        << "the page does not show " << newest.toStdString();
    EXPECT_TRUE(EventWait::Until([&] { return scrolledTo(view) == y; }, WaitMs))
        << "scrolled to " << scrolledTo(view) << " instead of " << y;
}

// Five documents share one renderer: three shown, one hidden with its page kept, one hidden whose
// page rests (it has no renderer to lose). The renderer is killed twice, the documents back in
// between; texts are typed in while it is down, into a shown document at once and once its page is
// being made again, and into a hidden one.
TEST_F(MarkdownViewerTest, EveryDocumentOfAKilledRendererComesBackRenderedWhereItWasScrolled) {
    constexpr int Count = 5;
    constexpr int Hidden = 3;
    constexpr int Resting = 4;
    // The hidden pages rest only when their clock is moved on (shown only a moment, a page rests
    // PassedThroughRestMs after it is hidden).
    const auto clock = std::make_shared<TarveshManualClock>();
    const auto restingClock = std::make_shared<TarveshManualClock>();
    std::vector<std::unique_ptr<RecordingViewer>> others;
    std::vector<RecordingViewer*> views{viewer.get()};
    for (int i = 1; i < Count; ++i) {
        others.push_back(std::make_unique<RecordingViewer>());
        others.back()->setClock(i == Resting ? restingClock : clock);
        others.back()->resize(900, 700);
        others.back()->show();
        views.push_back(others.back().get());
    }
    std::vector<QString> texts;
    // The line typed last into each document, or its own last line.
    std::vector<QString> newest;
    std::vector<int> places;
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        texts.push_back(document(i));
        newest.push_back(QStringLiteral("Paragraph 80 of document %1").arg(i));
        places.push_back(1200 + 250 * i);
        render(*views[size_t(i)], texts.back());
        MarkdownViewer& view = *views[size_t(i)];
        ASSERT_EQ(evaluate(view, QStringLiteral("window.scrollTo(0, %1); String(Math.round(window.scrollY))")
                                     .arg(places.back())),
                  QString::number(places.back()));
        // The engine tells the program where the page is once it has drawn it there.
        ASSERT_TRUE(waitUntil([&] { return qRound(view.host()->scrollPosition().y()) == places.back(); }))
            << view.host()->scrollPosition().y();
    }
    views[Hidden]->hide();
    views[Resting]->hide();
    ASSERT_TRUE(waitUntil([&] {
        restingClock->Advance(MarkdownViewer::PassedThroughRestMs);
        return views[Resting]->isPageResting();
    }));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const qint64 pid = views[0]->host()->renderProcessPid();
        ASSERT_GT(pid, 0);
        std::vector<QPointer<WebPageHost>> lost;
        for (int i = 0; i < Count; ++i) {
            if (i != Resting) {
                ASSERT_EQ(views[size_t(i)]->host()->renderProcessPid(), pid) << i << ": the pages do not share a renderer";
            }
            lost.emplace_back(views[size_t(i)]->host());
        }
        ASSERT_FALSE(views[Hidden]->isPageResting());
        ASSERT_TRUE(views[Resting]->isPageResting());

        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        const auto type = [&](int i, const QString& line) {
            newest[size_t(i)] = line;
            texts[size_t(i)] += QStringLiteral("\n") + line + QStringLiteral("\n");
            views[size_t(i)]->LoadContent(texts[size_t(i)]);
        };
        type(0, QStringLiteral("Typed at once in round %1.").arg(round));
        type(Hidden, QStringLiteral("Typed while hidden in round %1.").arg(round));
        ASSERT_TRUE(waitUntil([&] { return views[1]->host() != lost[1]; }));
        type(1, QStringLiteral("Typed while made again in round %1.").arg(round));

        for (int i = 0; i < Hidden; ++i) {
            SCOPED_TRACE(i);
            expectBack(*views[size_t(i)], lost[size_t(i)], i, newest[size_t(i)], places[size_t(i)]);
        }
        // The hidden documents come back once shown; hidden again, one keeps its page, the other rests.
        for (const int i : {Hidden, Resting}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(views[size_t(i)]->host(), lost[size_t(i)]) << "a hidden page was made again before it showed";
            views[size_t(i)]->show();
            expectBack(*views[size_t(i)], lost[size_t(i)], i, newest[size_t(i)], places[size_t(i)]);
            views[size_t(i)]->hide();
        }
        ASSERT_TRUE(waitUntil([&] {
            restingClock->Advance(MarkdownViewer::PassedThroughRestMs);
            return views[Resting]->isPageResting();
        }));
    }
}

// The renderer of the shown documents ends three times in a row, each time once the pages made
// again have shown their documents; the hidden documents, whose pages went with the first end,
// wait to be made again meanwhile. Nothing of theirs was made or lost after that first end: each
// comes back rendered once shown, never as text.
TEST_F(MarkdownViewerTest, HiddenDocumentsStayRenderedThroughRepeatedRendererEnds) {
    constexpr int Count = 5;
    constexpr int Shown = 2;
    constexpr int Ends = 3;
    // Hidden pages rest only when this clock is moved on, which it never is: theirs stay in the
    // renderer until it ends.
    const auto clock = std::make_shared<TarveshManualClock>();
    viewer->setClock(clock);
    std::vector<std::unique_ptr<RecordingViewer>> others;
    std::vector<RecordingViewer*> views{viewer.get()};
    for (int i = 1; i < Count; ++i) {
        others.push_back(std::make_unique<RecordingViewer>());
        others.back()->setClock(clock);
        others.back()->resize(900, 700);
        others.back()->show();
        views.push_back(others.back().get());
    }
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        render(*views[size_t(i)], document(i));
        ASSERT_EQ(evaluate(*views[size_t(i)], QStringLiteral("window.scrollTo(0, 900); String(Math.round(window.scrollY))")),
                  QStringLiteral("900"));
        ASSERT_TRUE(waitUntil([&] { return qRound(views[size_t(i)]->host()->scrollPosition().y()) == 900; }));
    }
    std::vector<QPointer<WebPageHost>> firstPages;
    for (int i = 0; i < Count; ++i) {
        firstPages.emplace_back(views[size_t(i)]->host());
        if (i >= Shown)
            views[size_t(i)]->hide();
    }

    for (int end = 1; end <= Ends; ++end) {
        SCOPED_TRACE(end);
        const qint64 pid = views[0]->host()->renderProcessPid();
        ASSERT_GT(pid, 0);
        std::vector<QPointer<WebPageHost>> lost;
        for (int i = 0; i < Shown; ++i)
            lost.emplace_back(views[size_t(i)]->host());
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        // The shown documents come back, rendered, before the renderer ends again.
        for (int i = 0; i < Shown; ++i) {
            SCOPED_TRACE(i);
            expectBack(*views[size_t(i)], lost[size_t(i)], i, QStringLiteral("Paragraph 80 of document %1").arg(i), 900);
        }
    }
    for (int i = Shown; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views[size_t(i)]->host(), firstPages[size_t(i)]) << "a hidden page was made again before it showed";
        views[size_t(i)]->show();
        expectBack(*views[size_t(i)], firstPages[size_t(i)], i, QStringLiteral("Paragraph 80 of document %1").arg(i),
                   900);
    }
    for (int i = 0; i < Count; ++i)
        EXPECT_FALSE(views[size_t(i)]->isShownAsText()) << i;
}

} // namespace
