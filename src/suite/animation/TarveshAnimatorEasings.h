#pragma once

// The easing curves of the animator (TarveshAnimator::Easings): Linear, then ten families with an
// In, an Out and an In-Out member each.
enum class TarveshAnimatorEasings {
    Linear = 0,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    QuartIn,
    QuartOut,
    QuartInOut,
    QuintIn,
    QuintOut,
    QuintInOut,
    SineIn,
    SineOut,
    SineInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
    CircIn,
    CircOut,
    CircInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

// The number of easing values; the values are 0 to EasingCount - 1.
inline constexpr int TarveshAnimatorEasingCount = 31;
