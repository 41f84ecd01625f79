/*
 * Runs a queue of value operations and keyframes from a single-shot timer. Adding, cancelling and
 * stopping only change the queue or set flags; the signals come from the tick, which first deals
 * with a keyframe at the head and then advances the group ahead of the first remaining keyframe.
 * Finished operations leave the queue, so an emptied group lets its keyframe reach the head. Clock
 * readings are in microseconds and lengths in milliseconds, hence the divisions by 1000. Play
 * starts the ticks, which then re-arm themselves until the queue is empty.
 */
#include "suite/animation/TarveshAnimator.h"

#include <QDebug>
#include <chrono>
#include <cmath>
#include <exception>

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

constexpr double HalfPi = 1.5707963267948966;

// Four parabolic arcs; the breakpoints and centres are the short decimals the curve is known by.
double bounce(double x) {
    if (x < 0.3636)
        return 7.5625 * x * x;
    if (x < 0.7272)
        return 7.5625 * std::pow(x - 0.5454, 2) + 0.75;
    if (x < 0.909)
        return 7.5625 * std::pow(x - 0.8181, 2) + 0.9375;
    // Centred on about 0.9545, so that x = 1 gives 0.015625 + 0.984375 = 1 and the curve ends on
    // its target.
    return 7.5625 * std::pow(x - 2.625 / 2.75, 2) + 0.984375;
}

// Maps a curve's fraction to the value range: 0 gives a, 1 gives b up to rounding, and a fraction
// outside 0 to 1 gives a value beyond the range.
double scaled(double a, double b, double f) {
    return (b - a) * f + a;
}

// Joins two curves at the midpoint of both time and value, each running over its full 0 to 1 in
// half the time. Quad from 0 to 100: t = 0.25 is in(0, 50, 0.5) = 12.5, and t = 0.75 is out(50,
// 100, 0.5) = 87.5.
double inOut(double (*in)(double, double, double), double (*out)(double, double, double), double a, double b,
             double t) {
    const double middle = (a + b) / 2;
    if (t <= 0.5)
        return in(a, middle, 2 * t);
    return out(middle, b, 2 * t - 1);
}
} // namespace

TarveshAnimator::TarveshAnimator(QObject* parent) : QObject(parent), mClock(&TarveshAnimator::SystemClock) {
    animTimer.setInterval(10);
    // Single shot, so the next interval begins only after a tick has finished and slow handlers
    // cannot make ticks pile up.
    animTimer.setSingleShot(true);
    connect(&animTimer, &QTimer::timeout, this, &TarveshAnimator::animTimer_Action);
    for (int value = 0; value < TarveshAnimatorEasingCount; ++value)
        easingFunctions[value] = FunctionOf(Easings(value));
}

TarveshAnimator::~TarveshAnimator() {
    animTimer.stop();
    animQueue.clear();
    easingFunctions.clear();
}

// The steady clock is unaffected by changes of the system time. 1,500,000 ns are returned as 1500
// microseconds.
double TarveshAnimator::SystemClock() {
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

// An empty function falls back to the system clock, as calling it would throw. The ticks take a
// start time of 0 and a keyframe start of -1 as not yet begun, so a replacement clock has to read
// above 0. Readings of the old clock stay in the queue, so change clocks before anything has
// started.
void TarveshAnimator::setClock(Clock clock) {
    mClock = clock ? std::move(clock) : Clock(&TarveshAnimator::SystemClock);
}

// Searches backwards and gives up at the first keyframe, so only the last group is considered and
// an operation of the same name in an earlier group stays untouched. Two empty names count as
// equal.
int TarveshAnimator::animQueue_IndexOf(const TarveshAnimatorOperationPtr& operation) const {
    if (!operation)
        return -1;
    for (int i = int(animQueue.size()) - 1; i >= 0; --i) {
        const auto queued = std::dynamic_pointer_cast<TarveshAnimatorOperation>(animQueue[i]);
        if (!queued)
            return -1;
        if (sameName(queued->Name, operation->Name))
            return i;
    }
    return -1;
}

// An empty name finds the first keyframe whatever its name; its index is also the end of the
// current group.
int TarveshAnimator::animQueue_IndexOfKeyframe(const QString& name) const {
    for (int i = 0; i < int(animQueue.size()); ++i) {
        if (!std::dynamic_pointer_cast<TarveshAnimatorKeyframe>(animQueue[i]))
            continue;
        if (name.isEmpty() || sameName(animQueue[i]->Name, name))
            return i;
    }
    return -1;
}

void TarveshAnimator::AddAnimation(const TarveshAnimatorOperationPtr& operation) {
    if (!operation)
        return;
    const int i = animQueue_IndexOf(operation);
    if (i < 0) {
        animQueue.push_back(operation);
        return;
    }
    const auto queued = std::static_pointer_cast<TarveshAnimatorOperation>(animQueue[i]);
    if (PreserveTimes && queued->StartTime() != 0) {
        const double ran = (mClock() - queued->StartTime()) / 1000.0;
        // The new operation's own length is shortened: 1000 ms replacing one started 400 ms ago
        // leaves 600. If more time has passed than it has, the length is zero or negative and the
        // next tick that handles it ends it at once.
        operation->setLength(qint64(std::trunc(double(operation->Length()) - ran)));
    }
    animQueue[i] = operation;
}

void TarveshAnimator::AddKeyframe(const TarveshAnimatorKeyframePtr& keyframe) {
    animQueue.push_back(keyframe ? keyframe : std::make_shared<TarveshAnimatorKeyframe>());
}

// The flag stays on the operation, so one flagged before it is queued ends at its first tick. It
// still sends start, progress with its end value, and complete.
void TarveshAnimator::Cancel(const TarveshAnimatorOperationPtr& operation) {
    if (operation)
        operation->Cancel = true;
}

void TarveshAnimator::Cancel(const QString& name, bool currentGroupOnly) {
    if (name.isEmpty())
        return;
    const int k = animQueue_IndexOfKeyframe(QString());
    // With a keyframe at the head, the current group is empty and nothing is flagged.
    const int end = currentGroupOnly && k >= 0 ? k : int(animQueue.size());
    for (int i = 0; i < end; ++i) {
        const auto operation = std::dynamic_pointer_cast<TarveshAnimatorOperation>(animQueue[i]);
        if (operation && sameName(operation->Name, name))
            operation->Cancel = true;
    }
}

// Removes nothing itself: the next tick ends the flagged operations at their end values, and the
// tick after that finds the keyframe at the head.
void TarveshAnimator::NextKeyframe() {
    const int k = animQueue_IndexOfKeyframe(QString());
    const int end = k >= 0 ? k : int(animQueue.size());
    for (int i = 0; i < end; ++i) {
        if (const auto operation = std::dynamic_pointer_cast<TarveshAnimatorOperation>(animQueue[i]))
            operation->Cancel = true;
    }
}

TarveshAnimatorObjectPtr TarveshAnimator::Operation(int index) const {
    if (index < 0 || index >= int(animQueue.size()))
        return nullptr;
    return animQueue[index];
}

int TarveshAnimator::OperationCount(bool currentGroup) const {
    const int k = animQueue_IndexOfKeyframe(QString());
    if (currentGroup && k > 0)
        return k;
    return int(animQueue.size());
}

void TarveshAnimator::Play() {
    animTimer.start();
}

// Leaves the timer running, because the ticks must still deliver the end values and completions.
// Keyframes are not cut short: their waits run out as usual between the groups being ended.
void TarveshAnimator::Stop() {
    doCancel = true;
}

// The single-shot timer is already inactive while its tick runs, so a signal handler called from
// that tick reads Stopped unless Play was called meanwhile.
TarveshAnimator::States TarveshAnimator::State() const {
    return animTimer.isActive() ? States::Playing : States::Stopped;
}

void TarveshAnimator::animTimer_Action() {
    // Exceptions from signal handlers stop here, since Qt does not support them passing through
    // its event loop, and the code below still re-arms the timer.
    try {
        tick();
    } catch (const std::exception& error) {
        // The next tick takes up what this one left undone.
        qWarning() << "Animation tick ended early:" << error.what();
    } catch (...) {
        qWarning() << "Animation tick ended early";
    }
    // Checked after the tick, so entries queued by its handlers keep the timer going. Clearing the
    // stop flag here lets operations queued later run normally.
    if (animQueue.empty()) {
        animTimer.stop();
        doCancel = false;
    } else {
        animTimer.start();
    }
}

void TarveshAnimator::tick() {
    // A keyframe at the head holds the queue for its wait.
    if (!animQueue.empty()) {
        if (const auto keyframe = std::dynamic_pointer_cast<TarveshAnimatorKeyframe>(animQueue.front())) {
            const qint64 wait = keyframe->WaitTime;
            const auto removeHead = [&] {
                // Erases only this keyframe, in case a handler of AtKeyframe has changed the head
                // of the queue.
                if (!animQueue.empty() && animQueue.front() == keyframe)
                    animQueue.erase(animQueue.begin());
                keyframeStart = -1;
            };
            if (wait > 0 && keyframeStart == -1) {
                emit AtKeyframe(keyframe);
                // Read after the signal, so the time its handlers take is not counted as waiting.
                // If a handler throws, the start stays -1 and the next tick announces the keyframe
                // again.
                keyframeStart = mClock();
            } else if (wait > 0) {
                // Checked once per tick, so a wait of 25 ms with ticks 10 ms apart ends at the
                // third tick after the announcement.
                if ((mClock() - keyframeStart) / 1000.0 >= double(wait))
                    removeHead();
            } else {
                emit AtKeyframe(keyframe);
                removeHead();
            }
        }
    }

    // The current group, from its last entry to its first. Entries appended meanwhile wait for the
    // next tick.
    const int k = animQueue_IndexOfKeyframe(QString());
    // With a keyframe still waiting at the head this is -1 and no operation runs. If the keyframe
    // was just removed, the next group begins in this same tick.
    const int last = k >= 0 ? k - 1 : int(animQueue.size()) - 1;
    // Going downwards, erasing an entry shifts only those already handled.
    for (int i = last; i >= 0; --i) {
        if (i >= int(animQueue.size()))
            continue;
        const auto operation = std::dynamic_pointer_cast<TarveshAnimatorOperation>(animQueue[i]);
        if (!operation)
            continue;
        // The length counts from the first tick that handles the operation, not from when it was
        // queued.
        if (operation->StartTime() == 0)
            operation->setStartTime(mClock());
        const double start = operation->StartTime();
        const qint64 length = operation->Length();
        const double now = mClock();
        if (!operation->hasStarted) {
            operation->hasStarted = true;
            emit AnimationStart(operation);
        }

        // Each operation computes its own value: one whose curve is missing reports its start
        // value, never that of the operation handled before it. An operation without length has
        // run its course at once.
        double fraction = 1.0;
        double value = operation->ValueEnd();
        if (length > 0) {
            // 50,000 microseconds into a length of 200 ms give 50 / 200 = 0.25; QuadIn from 0 to
            // 10 then gives 0.625.
            fraction = ((now - start) / 1000.0) / double(length);
            const auto found = easingFunctions.find(int(operation->Easing()));
            value = found != easingFunctions.end() && found->second
                        ? found->second(operation->ValueStart(), operation->ValueEnd(), fraction)
                        : operation->ValueStart();
        }
        // Equal start and end values finish at the first tick. The negated comparison also catches
        // a fraction that is not a number. The stop flag is read for each operation, so Stop
        // called in a handler already affects the rest of this tick.
        const bool ended = length <= 0 || value == operation->ValueEnd() || !(fraction < 1) || fraction < 0 ||
                           !std::isfinite(value) || doCancel || operation->Cancel;
        if (ended) {
            // The end value is sent exactly, without the curve's rounding or overshoot, but the
            // percentage is the true one: 210 ms of 200 report 105, and a cancellation at a
            // quarter reports 25.
            emit AnimationProgress(operation, 100.0 * fraction, operation->ValueEnd());
            // A handler may have put another operation in its place; that one stays.
            if (i < int(animQueue.size()) && animQueue[i] == operation)
                animQueue.erase(animQueue.begin() + i);
            // Sent after the removal, so a handler that queues the same name again appends a fresh
            // operation instead of replacing the finished one.
            emit AnimationComplete(operation);
        } else {
            emit AnimationProgress(operation, 100.0 * fraction, value);
        }
    }
}

// Without a default label, a compiler can warn when a new easing has no case. A value outside the
// enum gives nullptr, for which the tick holds the start value until the length has passed.
TarveshAnimator::EasingFunction TarveshAnimator::FunctionOf(Easings easing) {
    switch (easing) {
    case Easings::Linear:
        return &easeLinear;
    case Easings::QuadIn:
        return &easeQuadIn;
    case Easings::QuadOut:
        return &easeQuadOut;
    case Easings::QuadInOut:
        return &easeQuadInOut;
    case Easings::CubicIn:
        return &easeCubicIn;
    case Easings::CubicOut:
        return &easeCubicOut;
    case Easings::CubicInOut:
        return &easeCubicInOut;
    case Easings::QuartIn:
        return &easeQuartIn;
    case Easings::QuartOut:
        return &easeQuartOut;
    case Easings::QuartInOut:
        return &easeQuartInOut;
    case Easings::QuintIn:
        return &easeQuintIn;
    case Easings::QuintOut:
        return &easeQuintOut;
    case Easings::QuintInOut:
        return &easeQuintInOut;
    case Easings::SineIn:
        return &easeSineIn;
    case Easings::SineOut:
        return &easeSineOut;
    case Easings::SineInOut:
        return &easeSineInOut;
    case Easings::ExpoIn:
        return &easeExpoIn;
    case Easings::ExpoOut:
        return &easeExpoOut;
    case Easings::ExpoInOut:
        return &easeExpoInOut;
    case Easings::CircIn:
        return &easeCircIn;
    case Easings::CircOut:
        return &easeCircOut;
    case Easings::CircInOut:
        return &easeCircInOut;
    case Easings::ElasticIn:
        return &easeElasticIn;
    case Easings::ElasticOut:
        return &easeElasticOut;
    case Easings::ElasticInOut:
        return &easeElasticInOut;
    case Easings::BackIn:
        return &easeBackIn;
    case Easings::BackOut:
        return &easeBackOut;
    case Easings::BackInOut:
        return &easeBackInOut;
    case Easings::BounceIn:
        return &easeBounceIn;
    case Easings::BounceOut:
        return &easeBounceOut;
    case Easings::BounceInOut:
        return &easeBounceInOut;
    }
    return nullptr;
}

double TarveshAnimator::easeLinear(double a, double b, double t) {
    // Weighting both ends gives exactly a at t = 0 and b at t = 1 for finite values.
    return a * (1 - t) + b * t;
}

double TarveshAnimator::easeQuadIn(double a, double b, double t) {
    return scaled(a, b, t * t);
}

double TarveshAnimator::easeQuadOut(double a, double b, double t) {
    // Equals 1 - (1 - t)^2, so half the time covers 0.75 of the way.
    return scaled(a, b, -t * (t - 2));
}

double TarveshAnimator::easeQuadInOut(double a, double b, double t) {
    return inOut(&easeQuadIn, &easeQuadOut, a, b, t);
}

double TarveshAnimator::easeCubicIn(double a, double b, double t) {
    return scaled(a, b, std::pow(t, 3));
}

double TarveshAnimator::easeCubicOut(double a, double b, double t) {
    return scaled(a, b, (t - 1) * std::pow(t - 1, 2) + 1);
}

double TarveshAnimator::easeCubicInOut(double a, double b, double t) {
    return inOut(&easeCubicIn, &easeCubicOut, a, b, t);
}

double TarveshAnimator::easeQuartIn(double a, double b, double t) {
    return scaled(a, b, std::pow(t, 4));
}

double TarveshAnimator::easeQuartOut(double a, double b, double t) {
    // The product is (t - 1)^4; t = 0.5 gives 1 - 0.0625 = 0.9375.
    return scaled(a, b, 1 - (t - 1) * std::pow(t - 1, 3));
}

double TarveshAnimator::easeQuartInOut(double a, double b, double t) {
    return inOut(&easeQuartIn, &easeQuartOut, a, b, t);
}

double TarveshAnimator::easeQuintIn(double a, double b, double t) {
    return scaled(a, b, std::pow(t, 5));
}

double TarveshAnimator::easeQuintOut(double a, double b, double t) {
    return scaled(a, b, std::pow(t - 1, 5) + 1);
}

double TarveshAnimator::easeQuintInOut(double a, double b, double t) {
    return inOut(&easeQuintIn, &easeQuintOut, a, b, t);
}

double TarveshAnimator::easeSineIn(double a, double b, double t) {
    // Equals 1 - cos(HalfPi * t), which starts flat at 0.
    return scaled(a, b, 1 + std::sin(HalfPi * t - HalfPi));
}

double TarveshAnimator::easeSineOut(double a, double b, double t) {
    return scaled(a, b, std::sin(HalfPi * t));
}

double TarveshAnimator::easeSineInOut(double a, double b, double t) {
    return inOut(&easeSineIn, &easeSineOut, a, b, t);
}

double TarveshAnimator::easeExpoIn(double a, double b, double t) {
    // At t = 0 this is 2^-10, about 0.001, not 0: a range of 0 to 1000 starts near 0.98.
    return scaled(a, b, std::pow(2.0, 10 * (t - 1)));
}

double TarveshAnimator::easeExpoOut(double a, double b, double t) {
    // Reaches only about 0.999 at t = 1; the tick's final report of the end value closes the gap.
    return scaled(a, b, 1 - std::pow(2.0, -10 * t));
}

double TarveshAnimator::easeExpoInOut(double a, double b, double t) {
    return inOut(&easeExpoIn, &easeExpoOut, a, b, t);
}

double TarveshAnimator::easeCircIn(double a, double b, double t) {
    // The root is real only for t from -1 to 1; beyond that the result is not a number, which the
    // tick treats as ended.
    return scaled(a, b, 1 - std::sqrt(1 - t * t));
}

double TarveshAnimator::easeCircOut(double a, double b, double t) {
    return scaled(a, b, std::sqrt(1 - std::pow(t - 1, 2)));
}

double TarveshAnimator::easeCircInOut(double a, double b, double t) {
    return inOut(&easeCircIn, &easeCircOut, a, b, t);
}

// The elastic curves divide by t - 1 (In) or t (Out) and multiply by a sine that is 0 there;
// the quotient's limit is the curve's own end point, which is given instead of not-a-number.
double TarveshAnimator::easeElasticIn(double a, double b, double t) {
    // Also reached through easeElasticInOut, which passes exactly 1 at the middle. The limit
    // follows from 0.04 * 25 = 1.
    if (t == 1)
        return b;
    return scaled(a, b, 0.04 * t / (t - 1) * std::sin(25 * (t - 1)));
}

double TarveshAnimator::easeElasticOut(double a, double b, double t) {
    if (t == 0)
        return a;
    return scaled(a, b, (0.04 - 0.04 / t) * std::sin(25 * t) + 1);
}

double TarveshAnimator::easeElasticInOut(double a, double b, double t) {
    return inOut(&easeElasticIn, &easeElasticOut, a, b, t);
}

double TarveshAnimator::easeBackIn(double a, double b, double t) {
    // Negative until t is about 0.63, so the value first moves away from its target: t = 0.5 gives
    // about -0.088, or -8.8 in a range of 0 to 100. Receivers must accept values outside the
    // range.
    return scaled(a, b, t * t * (2.70158 * t - 1.70158));
}

double TarveshAnimator::easeBackOut(double a, double b, double t) {
    // The mirror image of the In curve: it overshoots, about 1.088 at t = 0.5, and then settles
    // back to 1.
    return scaled(a, b, std::pow(t - 1, 2) * (2.70158 * (t - 1) + 1.70158) + 1);
}

double TarveshAnimator::easeBackInOut(double a, double b, double t) {
    return inOut(&easeBackIn, &easeBackOut, a, b, t);
}

double TarveshAnimator::easeBounceIn(double a, double b, double t) {
    // Plays the bounce backwards and upside down, so the small hops come first.
    return scaled(a, b, 1 - bounce(1 - t));
}

double TarveshAnimator::easeBounceOut(double a, double b, double t) {
    return scaled(a, b, bounce(t));
}

double TarveshAnimator::easeBounceInOut(double a, double b, double t) {
    return inOut(&easeBounceIn, &easeBounceOut, a, b, t);
}
