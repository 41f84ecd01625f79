/*
 * Checks the animator's easing curves directly as functions of a start value, an end value and a
 * time from 0 to 1, with no animator or clock running. Each test goes through ease, which looks
 * the curve up by its enum value, and the sweeping tests take their curves from allEasings.
 * Together they cover the end points, the midpoints, worked values inside the range and the points
 * where a formula could yield not-a-number.
 */
#include "suite/animation/TarveshAnimator.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
using E = TarveshAnimator::Easings;

double ease(E easing, double a, double b, double t) {
    return TarveshAnimator::FunctionOf(easing)(a, b, t);
}

// Casts 0 up to the count, so the enum values must stay contiguous from 0 for every curve to be
// swept.
std::vector<E> allEasings() {
    std::vector<E> all;
    for (int i = 0; i < TarveshAnimatorEasingCount; ++i)
        all.push_back(E(i));
    return all;
}
} // namespace

TEST(EasingTest, EveryCurveRunsFromStartToEnd) {
    for (E easing : allEasings()) {
        SCOPED_TRACE(int(easing));
        // ASSERT rather than EXPECT, because ease calls the pointer without testing it.
        ASSERT_NE(TarveshAnimator::FunctionOf(easing), nullptr);
        // The exponential curves stop short of their ends, since 2^-10 is 1/1024 and not 0: over
        // 10 to 20, ExpoIn starts near 10.0098 and ExpoOut ends near 19.9902. ExpoInOut halves
        // both gaps.
        double atStart = 10, atEnd = 20;
        if (easing == E::ExpoIn)
            atStart = 10 + 10.0 / 1024;
        if (easing == E::ExpoOut)
            atEnd = 10 + 10.0 * 1023 / 1024;
        if (easing == E::ExpoInOut)
            atStart = 10 + 5.0 / 1024, atEnd = 15 + 5.0 * 1023 / 1024;
        EXPECT_NEAR(ease(easing, 10, 20, 0), atStart, 1e-9);
        EXPECT_NEAR(ease(easing, 10, 20, 1), atEnd, 1e-9);
    }
    EXPECT_EQ(TarveshAnimator::FunctionOf(E(31)), nullptr);
    EXPECT_EQ(TarveshAnimator::FunctionOf(E(-1)), nullptr);
}

TEST(EasingTest, InOutCurvesMeetAtTheMidpointInBothDirections) {
    for (E easing : allEasings()) {
        // Relies on the enum order, with the in-out curves at multiples of three; reordering the
        // enum changes which curves are tested here.
        if (int(easing) % 3 != 0 || easing == E::Linear)
            continue;
        SCOPED_TRACE(int(easing));
        EXPECT_NEAR(ease(easing, 10, 20, 0.5), 15, 1e-9);
        EXPECT_NEAR(ease(easing, 20, 10, 0.5), 15, 1e-9);
    }
    EXPECT_DOUBLE_EQ(ease(E::Linear, 10, 20, 0.5), 15);
}

TEST(EasingTest, KnownValuesInside) {
    struct Case {
        E easing;
        double t;
        double expected; // from 0 to 1
    };
    // For example, QuadInOut at 0.25 is 2 * 0.25^2 = 0.125, and QuintInOut at 0.75 is 1 - 0.5^5 /
    // 2 = 0.984375.
    const Case cases[] = {
        {E::Linear, 0.25, 0.25},
        {E::QuadIn, 0.5, 0.25},
        {E::QuadOut, 0.5, 0.75},
        {E::QuadInOut, 0.25, 0.125},
        {E::CubicIn, 0.5, 0.125},
        {E::CubicOut, 0.5, 0.875},
        {E::QuartIn, 0.5, 0.0625},
        {E::QuartOut, 0.5, 0.9375},
        {E::QuintIn, 0.5, 0.03125},
        {E::QuintOut, 0.5, 0.96875},
        {E::QuintInOut, 0.75, 0.984375},
        {E::SineIn, 0.5, 1 - std::sqrt(0.5)},
        {E::SineOut, 0.5, std::sqrt(0.5)},
        {E::ExpoIn, 0.5, 0.03125},
        {E::ExpoOut, 0.5, 0.96875},
        {E::CircIn, 0.5, 1 - std::sqrt(0.75)},
        {E::CircOut, 0.5, std::sqrt(0.75)},
        {E::BackIn, 0.42, 0.42 * 0.42 * (2.70158 * 0.42 - 1.70158)},
        {E::ElasticOut, 0.2, -0.16 * std::sin(5.0) + 1},
        {E::ElasticIn, 0.8, -0.16 * std::sin(-5.0)},
        {E::BounceOut, 0.5, 7.5625 * std::pow(0.5 - 0.5454, 2) + 0.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease(c.easing, 0, 1, c.t), c.expected, 1e-12) << int(c.easing) << " at " << c.t;

    // Back overshoots by about a tenth; the elastic curves swing about 15 % past their ends.
    EXPECT_NEAR(ease(E::BackIn, 0, 1, 0.42), -0.1, 0.002);
    // Out mirrors In: 1 - BackIn(0.42) = 1 + 0.1.
    EXPECT_NEAR(ease(E::BackOut, 0, 1, 0.58), 1.1, 0.002);
    EXPECT_NEAR(ease(E::ElasticOut, 0, 1, 0.2), 1.153, 0.001);
    EXPECT_NEAR(ease(E::ElasticIn, 0, 1, 0.8), -0.153, 0.001);
    // The bounce steps slightly at its short-decimal breakpoints.
    EXPECT_NEAR(ease(E::BounceOut, 0, 1, std::nextafter(0.3636, 0.0)), 0.99980, 1e-5);
    // The second parabola takes over at 0.3636 itself: 7.5625 * 0.1818^2 + 0.75 = 0.99995, where
    // the first reached 7.5625 * 0.3636^2 = 0.99980.
    EXPECT_NEAR(ease(E::BounceOut, 0, 1, 0.3636), 0.99995, 1e-5);
    EXPECT_NEAR(ease(E::BounceOut, 0, 1, 0.909), 1.0000626, 1e-7);
    EXPECT_EQ(ease(E::BounceOut, 3, 7, 1), 7.0);
    EXPECT_EQ(ease(E::BounceIn, 3, 7, 0), 3.0);
}

TEST(EasingTest, ElasticCurvesGiveTheirLimitInsteadOfNotANumber) {
    // The quotient's pole meets a zero sine at these points.
    EXPECT_EQ(ease(E::ElasticIn, 10, 20, 1), 20.0);
    EXPECT_EQ(ease(E::ElasticOut, 10, 20, 0), 10.0);
    EXPECT_EQ(ease(E::ElasticInOut, 10, 20, 0.5), 15.0);
    // Continuous there: neighbouring values approach the same limit.
    EXPECT_NEAR(ease(E::ElasticIn, 10, 20, 1 - 1e-9), 20.0, 1e-6);
    EXPECT_NEAR(ease(E::ElasticOut, 10, 20, 1e-9), 10.0, 1e-6);
    // No curve gives anything but a finite number between its ends.
    for (E easing : allEasings()) {
        // Steps 0, 500 and 1000 land exactly on 0, 0.5 and 1, the elastic curves' special points.
        for (int i = 0; i <= 1000; ++i) {
            const double value = ease(easing, -5, 5, i / 1000.0);
            ASSERT_TRUE(std::isfinite(value)) << int(easing) << " at " << i / 1000.0;
        }
    }
}
