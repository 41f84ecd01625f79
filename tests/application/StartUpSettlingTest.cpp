#include "application/StartUpSettling.h"
#include "suite/base/TarveshManualClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {
enum class Step { StartedWithDocument, StartedWithoutDocument, Rendered, Complete };

struct Event {
    double atMs;
    Step step;
};

struct Case {
    const char* name;
    std::vector<Event> events;
    // When start-up settles, in milliseconds from the start.
    double settlesAtMs;
};

constexpr int NoDocumentMs = 1000;

// Start-up settles once, when the first document is whole, or at the bound for what never came:
// a missing document, a page that renders but never says it is whole, no document at all.
TEST(StartUpSettlingTest, SettlesOnceWhenTheDocumentIsWholeOrAtTheBoundOfWhatNeverCame) {
    const Case cases[] = {
        {"the document renders, then is whole", {{0, Step::StartedWithDocument}, {700, Step::Rendered}, {2500, Step::Complete}}, 2500},
        {"the document never renders", {{0, Step::StartedWithDocument}}, StartUpSettling::RenderFallbackMs},
        {"rendered, never whole (its renderer lost)",
         {{0, Step::StartedWithDocument}, {700, Step::Rendered}},
         700 + StartUpSettling::CompleteFallbackMs},
        // Rendering late on a busy machine: the render bound has passed already.
        {"renders after the render bound",
         {{0, Step::StartedWithDocument}, {StartUpSettling::RenderFallbackMs + 500.0, Step::Rendered}, {9000, Step::Complete}},
         StartUpSettling::RenderFallbackMs},
        // A second document's first part does not move the bound the first one set.
        {"rendered twice, never whole",
         {{0, Step::StartedWithDocument}, {700, Step::Rendered}, {20000, Step::Rendered}},
         700 + StartUpSettling::CompleteFallbackMs},
        {"no document", {{0, Step::StartedWithoutDocument}}, NoDocumentMs},
        {"no document, the home page whole first", {{0, Step::StartedWithoutDocument}, {300, Step::Rendered}, {400, Step::Complete}}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<TarveshManualClock>();
        StartUpSettling settling(NoDocumentMs, clock);
        QSignalSpy settled(&settling, &StartUpSettling::Settled);
        double now = 0;
        const auto advanceTo = [&](double ms) {
            clock->Advance(ms - now);
            now = ms;
        };
        for (const Event& event : c.events) {
            advanceTo(event.atMs);
            switch (event.step) {
            case Step::StartedWithDocument: settling.StartedUp(true); break;
            case Step::StartedWithoutDocument: settling.StartedUp(false); break;
            case Step::Rendered: settling.DocumentRendered(); break;
            case Step::Complete: settling.DocumentComplete(); break;
            }
            EXPECT_EQ(settled.count(), now >= c.settlesAtMs ? 1 : 0) << "after the event at " << event.atMs << " ms";
        }
        if (now < c.settlesAtMs) {
            advanceTo(c.settlesAtMs - 1);
            EXPECT_EQ(settled.count(), 0);
            advanceTo(c.settlesAtMs);
            EXPECT_EQ(settled.count(), 1);
        }
        EXPECT_TRUE(settling.IsSettled());
        // Nothing later settles it again.
        settling.DocumentRendered();
        settling.DocumentComplete();
        advanceTo(now + 2.0 * StartUpSettling::CompleteFallbackMs);
        EXPECT_EQ(settled.count(), 1);
        EXPECT_EQ(clock->PendingCalls(), 0);
    }
}
} // namespace
