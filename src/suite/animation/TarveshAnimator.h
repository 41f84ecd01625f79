#pragma once

#include "suite/animation/TarveshAnimatorKeyframe.h"
#include "suite/animation/TarveshAnimatorOperation.h"
#include "suite/base/BaseObject.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

// The suite's timed value animator. Callers queue named operations, each moving a value from a
// start to an end over a length in milliseconds along an easing curve, and keyframes, which divide
// the queue into groups and can hold it for a wait. While there is work a single-shot timer ticks
// about every 10 ms; each tick reports the eased value of every operation of the current group.
// UI thread only.
class TarveshAnimator : public QObject, public TarveshSuite::BaseObject {
    Q_OBJECT

public:
    using Easings = TarveshAnimatorEasings;
    enum class States { Stopped = 0, Playing = 1 };
    // An easing curve: (start value, end value, fraction of the length passed) to value.
    using EasingFunction = double (*)(double a, double b, double t);
    // Microseconds since an arbitrary start, never going back.
    using Clock = std::function<double()>;

    explicit TarveshAnimator(QObject* parent = nullptr);
    ~TarveshAnimator() override;

    // Queues the operation, or lets it take the place of a queued operation of the same name that
    // stands after the last keyframe (see PreserveTimes). Nil is ignored. Does not start the timer.
    void AddAnimation(const TarveshAnimatorOperationPtr& operation);
    // Appends the keyframe; Nil appends an unnamed keyframe without wait. Does not start the timer.
    void AddKeyframe(const TarveshAnimatorKeyframePtr& keyframe);
    // Flags the operation to end at the next tick that handles it; Nil is ignored.
    void Cancel(const TarveshAnimatorOperationPtr& operation);
    // Flags every queued operation of that name (letter case ignored); with currentGroupOnly and a
    // keyframe queued, only those ahead of the first keyframe. An empty name does nothing.
    void Cancel(const QString& name, bool currentGroupOnly);
    // Ends every operation of the current group at the next tick.
    void NextKeyframe();
    // The entry at the index, or Nil outside the queue.
    TarveshAnimatorObjectPtr Operation(int index) const;
    // With currentGroup and the first keyframe above index 0: the entries ahead of it; otherwise
    // all entries, keyframes included.
    int OperationCount(bool currentGroup) const;
    // Arms the timer: a tick follows 10 ms later.
    void Play();
    // Ends every operation at the tick that handles it, until a tick leaves the queue empty.
    void Stop();
    States State() const;

    // When true, an operation that replaces a started one runs only what remained of it.
    bool PreserveTimes = true;

    // The clock the ticks read; tests put in their own.
    void setClock(Clock clock);
    static double SystemClock();

    // The curve of an easing value; nullptr for a value outside the enum.
    static EasingFunction FunctionOf(Easings easing);

    // The curves. Every curve but Linear gives (b - a) * f(t) + a.
    static double easeLinear(double a, double b, double t);
    static double easeQuadIn(double a, double b, double t);
    static double easeQuadOut(double a, double b, double t);
    static double easeQuadInOut(double a, double b, double t);
    static double easeCubicIn(double a, double b, double t);
    static double easeCubicOut(double a, double b, double t);
    static double easeCubicInOut(double a, double b, double t);
    static double easeQuartIn(double a, double b, double t);
    static double easeQuartOut(double a, double b, double t);
    static double easeQuartInOut(double a, double b, double t);
    static double easeQuintIn(double a, double b, double t);
    static double easeQuintOut(double a, double b, double t);
    static double easeQuintInOut(double a, double b, double t);
    static double easeSineIn(double a, double b, double t);
    static double easeSineOut(double a, double b, double t);
    static double easeSineInOut(double a, double b, double t);
    static double easeExpoIn(double a, double b, double t);
    static double easeExpoOut(double a, double b, double t);
    static double easeExpoInOut(double a, double b, double t);
    static double easeCircIn(double a, double b, double t);
    static double easeCircOut(double a, double b, double t);
    static double easeCircInOut(double a, double b, double t);
    static double easeElasticIn(double a, double b, double t);
    static double easeElasticOut(double a, double b, double t);
    static double easeElasticInOut(double a, double b, double t);
    static double easeBackIn(double a, double b, double t);
    static double easeBackOut(double a, double b, double t);
    static double easeBackInOut(double a, double b, double t);
    static double easeBounceIn(double a, double b, double t);
    static double easeBounceOut(double a, double b, double t);
    static double easeBounceInOut(double a, double b, double t);

signals:
    void AnimationComplete(TarveshAnimatorOperationPtr operation);
    void AnimationProgress(TarveshAnimatorOperationPtr operation, double percent, double value);
    void AnimationStart(TarveshAnimatorOperationPtr operation);
    void AtKeyframe(TarveshAnimatorKeyframePtr keyframe);

public slots:
    // One tick; the timer's action. Public so that a test can drive ticks against its own clock.
    void animTimer_Action();

private:
    int animQueue_IndexOf(const TarveshAnimatorOperationPtr& operation) const;
    int animQueue_IndexOfKeyframe(const QString& name) const;
    void tick();

    std::vector<TarveshAnimatorObjectPtr> animQueue;
    QTimer animTimer;
    bool doCancel = false;
    std::map<int, EasingFunction> easingFunctions;
    double keyframeStart = -1;
    Clock mClock;
};

Q_DECLARE_METATYPE(TarveshAnimatorOperationPtr)
Q_DECLARE_METATYPE(TarveshAnimatorKeyframePtr)
