#include "application/App.h"
#include "application/EditorPageAhead.h"
#include "suite/base/TarveshManualClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {
enum class Step { Complete, Input };

struct Event {
    double atMs;
    Step step;
};

struct Case {
    const char* name;
    std::vector<Event> events;
    // When the page is due, in milliseconds from the start; one entry per Due.
    std::vector<double> dueAtMs;
};

constexpr double Quiet = EditorPageAhead::InputQuietMs;

// The next source page is asked for as soon as a shown document is whole, not after the seconds
// of quiet the other work ahead waits for; only the user's input, while it is recent, puts it off.
TEST(EditorPageAheadTest, DueWhenTheDocumentIsWholeOnceTheInputIsQuiet) {
    static_assert(EditorPageAhead::InputQuietMs < App::IdleWorkMs);
    const Case cases[] = {
        {"no input: at once", {{1000, Step::Complete}}, {1000}},
        {"input long before: at once", {{100, Step::Input}, {1000, Step::Complete}}, {1000}},
        {"input just before: once it is quiet", {{900, Step::Input}, {1000, Step::Complete}}, {900 + Quiet}},
        {"input while waiting puts it off again",
         {{900, Step::Input}, {1000, Step::Complete}, {1100, Step::Input}, {1350, Step::Input}},
         {1350 + Quiet}},
        {"input after it was due: nothing more", {{1000, Step::Complete}, {1200, Step::Input}}, {1000}},
        {"input with no document whole: nothing", {{500, Step::Input}, {900, Step::Input}}, {}},
        {"each document whole asks again",
         {{1000, Step::Complete}, {5000, Step::Complete}, {8000, Step::Input}, {8100, Step::Complete}},
         {1000, 5000, 8000 + Quiet}},
        {"two documents whole while waiting: once",
         {{900, Step::Input}, {1000, Step::Complete}, {1100, Step::Complete}},
         {900 + Quiet}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<TarveshManualClock>();
        EditorPageAhead ahead(clock);
        std::vector<double> due;
        double now = 0;
        QObject::connect(&ahead, &EditorPageAhead::Due, [&] { due.push_back(now); });
        // Moves the clock a millisecond at a time, so that each Due is seen at its own moment.
        const auto advanceTo = [&](double ms) {
            while (now < ms) {
                now += 1;
                clock->Advance(1);
            }
        };
        for (const Event& event : c.events) {
            advanceTo(event.atMs);
            if (event.step == Step::Complete) {
                ahead.DocumentComplete();
                // A call with no delay runs on the next turn of the loop: as the clock moves at all.
                clock->Advance(0);
            } else {
                ahead.InputNoted();
            }
        }
        advanceTo(now + 10.0 * Quiet);
        EXPECT_EQ(due, c.dueAtMs);
        EXPECT_FALSE(ahead.IsPending());
        EXPECT_EQ(clock->PendingCalls(), 0);
    }
}
} // namespace
