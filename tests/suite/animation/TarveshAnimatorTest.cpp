#include "EventWait.h"
#include "suite/animation/TarveshAnimator.h"
#include "platform/RuntimeException.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using E = TarveshAnimator::Easings;
using Op = TarveshAnimatorOperationPtr;

Op operation(const QString& name, double start, double end, double length, E easing = E::Linear) {
    return std::make_shared<TarveshAnimatorOperation>(name, start, end, length, easing);
}

TarveshAnimatorKeyframePtr keyframe(const QString& name, qint64 wait) {
    return std::make_shared<TarveshAnimatorKeyframe>(name, wait);
}

// An animator whose clock the test moves by hand, and whose events are written down in order.
// Ticks are run directly, so no timer ever fires during a test.
class TarveshAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        animator.setClock([this] { return clock; });
        QObject::connect(&animator, &TarveshAnimator::AnimationStart,
                         [this](Op op) { events << "start " + op->Name; });
        QObject::connect(
            &animator, &TarveshAnimator::AnimationProgress, [this](Op op, double percent, double value) {
                if (std::isnan(percent) || std::isnan(value))
                    sawNaN = true;
                events << QStringLiteral("progress %1 %2 %3").arg(op->Name).arg(percent).arg(value);
            });
        QObject::connect(&animator, &TarveshAnimator::AnimationComplete,
                         [this](Op op) { events << "complete " + op->Name; });
        QObject::connect(&animator, &TarveshAnimator::AtKeyframe,
                         [this](TarveshAnimatorKeyframePtr k) { events << "keyframe " + k->Name; });
    }
    // Moves the clock on by milliseconds and runs one tick; gives the events of that tick.
    QStringList tickAfter(double milliseconds) {
        clock += milliseconds * 1000;
        events.clear();
        animator.animTimer_Action();
        return events;
    }

    double clock = 5'000'000; // microseconds since start
    TarveshAnimator animator;
    QStringList events;
    bool sawNaN = false;
};
} // namespace

TEST_F(TarveshAnimatorTest, OperationRunsItsLengthAndEndsOnItsEndValue) {
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Stopped);
    const Op op = operation("glow", 0, 100, 1000);
    animator.AddAnimation(op);
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Stopped); // adding does not start the timer
    EXPECT_EQ(tickAfter(0), QStringList({"start glow", "progress glow 0 0"}));
    EXPECT_EQ(op->StartTime(), clock);
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Playing);
    EXPECT_EQ(tickAfter(250), QStringList({"progress glow 25 25"}));
    // Past its length: the end value exactly, a percent of 100 or more, then removal.
    EXPECT_EQ(tickAfter(1000), QStringList({"progress glow 125 100", "complete glow"}));
    EXPECT_EQ(animator.OperationCount(false), 0);
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Stopped);
}

TEST_F(TarveshAnimatorTest, EqualStartAndEndEndsAtTheFirstTick) {
    animator.AddAnimation(operation("pulse", 0, 0, 800, E::QuadIn));
    EXPECT_EQ(tickAfter(0), QStringList({"start pulse", "progress pulse 0 0", "complete pulse"}));
}

TEST_F(TarveshAnimatorTest, GroupsRunBetweenKeyframesInOrder) {
    animator.AddAnimation(operation("x", 0, 10, 100));
    animator.AddAnimation(operation("y", 0, 20, 100));
    animator.AddKeyframe(keyframe("k", 50));
    animator.AddAnimation(operation("z", 0, 30, 100));
    EXPECT_EQ(animator.OperationCount(true), 2);
    EXPECT_EQ(animator.OperationCount(false), 4);

    // The current group runs side by side, from the last queued to the first.
    EXPECT_EQ(tickAfter(0), QStringList({"start y", "progress y 0 0", "start x", "progress x 0 0"}));
    EXPECT_EQ(tickAfter(100),
              QStringList({"progress y 100 20", "complete y", "progress x 100 10", "complete x"}));
    // The keyframe at the head: its event, then its wait holds the queue.
    EXPECT_EQ(animator.OperationCount(true), 2); // a keyframe at the head counts everything
    EXPECT_EQ(tickAfter(10), QStringList({"keyframe k"}));
    EXPECT_EQ(tickAfter(30), QStringList());
    // The tick that ends the wait starts the next group.
    EXPECT_EQ(tickAfter(20), QStringList({"start z", "progress z 0 0"}));
    EXPECT_EQ(tickAfter(100), QStringList({"progress z 100 30", "complete z"}));
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Stopped);
}

TEST_F(TarveshAnimatorTest, KeyframesWithoutWaitTakeOneTickEach) {
    animator.AddKeyframe(nullptr);
    animator.AddKeyframe(keyframe("second", 0));
    animator.AddAnimation(operation("a", 0, 1, 100));
    EXPECT_EQ(animator.Operation(0)->Name, QString());
    EXPECT_EQ(tickAfter(0), QStringList({"keyframe "}));
    EXPECT_EQ(tickAfter(10), QStringList({"keyframe second", "start a", "progress a 0 0"}));
}

TEST_F(TarveshAnimatorTest, ReplacementKeepsThePlaceAndPreservesTheTimeRun) {
    const Op first = operation("Glow", 0, 1, 1000);
    animator.AddAnimation(first);
    animator.AddAnimation(operation("other", 0, 1, 1000));
    tickAfter(0);
    clock += 300'000;

    // Same name in another letter case: takes the place, runs only what remained, without events.
    const Op second = operation("GLOW", 0, 1, 1000);
    events.clear();
    animator.AddAnimation(second);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(second->Length(), 700);
    EXPECT_EQ(animator.Operation(0), second);
    EXPECT_EQ(animator.OperationCount(false), 2);

    // The very operation again: it stays and its length is cut by the time it has run.
    const Op other = std::static_pointer_cast<TarveshAnimatorOperation>(animator.Operation(1));
    animator.AddAnimation(other);
    EXPECT_EQ(other->Length(), 700);
    EXPECT_EQ(animator.OperationCount(false), 2);

    // Not yet started, or times not preserved: the full length.
    const Op third = operation("glow", 0, 1, 1000);
    animator.AddAnimation(third);
    EXPECT_EQ(third->Length(), 1000);
    animator.PreserveTimes = false;
    tickAfter(0);
    clock += 300'000;
    const Op fourth = operation("glow", 0, 1, 1000);
    animator.AddAnimation(fourth);
    EXPECT_EQ(fourth->Length(), 1000);
}

TEST_F(TarveshAnimatorTest, OnlyOperationsAfterTheLastKeyframeAreReplaced) {
    animator.AddAnimation(operation("a", 0, 1, 1000));
    animator.AddKeyframe(keyframe("k", 0));
    animator.AddAnimation(operation("a", 0, 1, 500));
    EXPECT_EQ(animator.OperationCount(false), 3);
    const Op later = operation("A", 0, 1, 200);
    animator.AddAnimation(later);
    EXPECT_EQ(animator.OperationCount(false), 3);
    EXPECT_EQ(animator.Operation(2), later);
}

TEST_F(TarveshAnimatorTest, CancellingByNameAndNextKeyframe) {
    const Op a1 = operation("a", 0, 1, 1000), b = operation("b", 0, 1, 1000), a2 = operation("a", 0, 1, 1000);
    animator.AddAnimation(a1);
    animator.AddAnimation(b);
    animator.AddKeyframe(keyframe("k", 0));
    animator.AddAnimation(a2);
    animator.Cancel(QString(), false);
    EXPECT_FALSE(a1->Cancel || b->Cancel || a2->Cancel);
    animator.Cancel(QStringLiteral("A"), true);
    EXPECT_TRUE(a1->Cancel);
    EXPECT_FALSE(a2->Cancel);
    animator.Cancel(QStringLiteral("a"), false);
    EXPECT_TRUE(a2->Cancel);
    animator.Cancel(Op());
    animator.Cancel(b);
    EXPECT_TRUE(b->Cancel);

    // A cancelled operation still starts, then ends in that same tick with its end value.
    EXPECT_EQ(tickAfter(0), QStringList({"start b", "progress b 0 1", "complete b", "start a",
                                         "progress a 0 1", "complete a"}));
}

TEST_F(TarveshAnimatorTest, NextKeyframeWithoutKeyframeEndsEverything) {
    animator.AddAnimation(operation("a", 0, 1, 1000));
    animator.AddAnimation(operation("b", 0, 1, 1000));
    tickAfter(0);
    animator.NextKeyframe();
    EXPECT_EQ(tickAfter(100),
              QStringList({"progress b 10 1", "complete b", "progress a 10 1", "complete a"}));
}

TEST_F(TarveshAnimatorTest, StopEndsEachGroupAndClearsWhenTheQueueEmpties) {
    animator.AddAnimation(operation("a", 0, 1, 1000));
    animator.AddKeyframe(keyframe("k", 0));
    animator.AddAnimation(operation("b", 0, 1, 1000));
    tickAfter(0);
    animator.Stop();
    EXPECT_EQ(tickAfter(10), QStringList({"progress a 1 1", "complete a"}));
    // Later groups end at their first tick, keyframes still raising their event.
    EXPECT_EQ(tickAfter(10), QStringList({"keyframe k", "start b", "progress b 0 1", "complete b"}));
    // The flag cleared with the empty queue: a new operation runs normally.
    animator.AddAnimation(operation("c", 0, 1, 1000));
    EXPECT_EQ(tickAfter(0), QStringList({"start c", "progress c 0 0"}));
}

TEST_F(TarveshAnimatorTest, StopWhileStoppedTakesEffectAtTheNextRun) {
    animator.Stop();
    animator.AddAnimation(operation("a", 0, 1, 1000));
    EXPECT_EQ(tickAfter(0), QStringList({"start a", "progress a 0 1", "complete a"}));
}

TEST_F(TarveshAnimatorTest, LengthZeroAndUnknownEasingAlwaysEndWithARealNumber) {
    // With the clock standing still, a length of 0 divides 0 by 0; it must end at once.
    animator.AddAnimation(operation("zero", 3, 7, 0, E::ElasticOut));
    animator.AddAnimation(operation("negative", 3, 9, -5));
    animator.AddAnimation(operation("tiny", 3, 8, 0.4)); // truncated to 0 ms
    EXPECT_EQ(tickAfter(0), QStringList({"start tiny", "progress tiny 100 8", "complete tiny",
                                         "start negative", "progress negative 100 9", "complete negative",
                                         "start zero", "progress zero 100 7", "complete zero"}));
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Stopped);

    // An elastic curve at its very start reports its start value, not not-a-number.
    animator.AddAnimation(operation("elastic", 3, 7, 100, E::ElasticOut));
    EXPECT_EQ(tickAfter(0), QStringList({"start elastic", "progress elastic 0 3"}));
    EXPECT_FALSE(sawNaN);

    // An easing outside the enum is refused where it is made, so no tick ever has to guess a value.
    EXPECT_THROW(operation("bad", 0, 1, 100, E(31)), InvalidArgumentException);
    EXPECT_THROW(operation("bad", 0, 1, 100, E(-1)), InvalidArgumentException);
    EXPECT_THROW(operation("bad", std::nan(""), 1, 100), InvalidArgumentException);
    EXPECT_THROW(operation("bad", 0, 1, INFINITY), InvalidArgumentException);
}

TEST_F(TarveshAnimatorTest, HandlerExceptionEndsTheTickButNotTheAnimator) {
    bool thrown = false;
    QObject::connect(&animator, &TarveshAnimator::AnimationStart, [&](Op) {
        if (!thrown) {
            thrown = true;
            throw RuntimeException(QStringLiteral("handler failed"));
        }
    });
    animator.AddAnimation(operation("a", 0, 1, 100));
    animator.AddAnimation(operation("b", 0, 1, 100));
    // "b" started and its handler threw: nothing more in this tick, but the timer is re-armed.
    EXPECT_EQ(tickAfter(0), QStringList({"start b"}));
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Playing);
    EXPECT_EQ(tickAfter(50), QStringList({"progress b 50 0.5", "start a", "progress a 0 0"}));
}

TEST_F(TarveshAnimatorTest, OperationOutsideTheQueueIsNil) {
    animator.AddAnimation(nullptr);
    EXPECT_EQ(animator.OperationCount(false), 0);
    animator.AddAnimation(operation("a", 0, 1, 100));
    EXPECT_NE(animator.Operation(0), nullptr);
    EXPECT_EQ(animator.Operation(1), nullptr);
    EXPECT_EQ(animator.Operation(-1), nullptr);
}

TEST(TarveshAnimatorTimerTest, PlayTicksUntilTheQueueIsEmpty) {
    TarveshAnimator animator;
    QSignalSpy progress(&animator, &TarveshAnimator::AnimationProgress);
    QSignalSpy complete(&animator, &TarveshAnimator::AnimationComplete);
    animator.AddAnimation(std::make_shared<TarveshAnimatorOperation>("run", 0, 1, 40, E::QuadIn));
    animator.Play();
    EXPECT_EQ(animator.State(), TarveshAnimator::States::Playing);
    ASSERT_TRUE(complete.wait(10000));
    EXPECT_TRUE(EventWait::Until([&] { return animator.State() == TarveshAnimator::States::Stopped; }, 60000));
    ASSERT_GE(progress.size(), 1);
    EXPECT_EQ(progress.last().at(2).toDouble(), 1.0);
    EXPECT_GE(progress.last().at(1).toDouble(), 100.0);

    // Play on an empty queue gives one tick and switches off again.
    animator.Play();
    EXPECT_TRUE(EventWait::Until([&] { return animator.State() == TarveshAnimator::States::Stopped; }, 60000));
}
