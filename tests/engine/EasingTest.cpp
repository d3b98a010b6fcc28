/*
 * Checks the back-in and back-out easing curves against tabulated values, at their end points and
 * for the size of their overshoot.
 */
#include <gtest/gtest.h>

#include "platform/engine/actions/Easing.h"

namespace {

// The curves mirror each other, backOut(t) = 1 - backIn(1 - t): back-in is 0.1825903 at 0.75, so
// back-out is 0.8174097 at 0.25.
struct Sample {
    float t, backIn, backOut;
};

TEST(Easing, BackCurvesMatchPennersFormulasAtSamplePoints) {
    // back-in: t^2 (2.70158 t - 1.70158); back-out: u^2 (2.70158 u + 1.70158) + 1, u = t - 1
    const Sample samples[] = {
        {0.0f, 0.0f, 0.0f},
        {0.1f, -0.0143142f, 0.4088280f},
        {0.25f, -0.0641366f, 0.8174097f},
        {0.5f, -0.0876975f, 1.0876975f},
        {0.75f, 0.1825903f, 1.0641366f},
        {0.9f, 0.5911720f, 1.0143142f},
        {1.0f, 1.0f, 1.0f},
    };
    for (const auto& s : samples) {
        EXPECT_NEAR(engine::EaseBackInCurve(s.t), s.backIn, 1e-5) << "t=" << s.t;
        EXPECT_NEAR(engine::EaseBackOutCurve(s.t), s.backOut, 1e-5) << "t=" << s.t;
    }
}

TEST(Easing, EndPointsAreExactAndTheCurvesOvershoot) {
    EXPECT_EQ(engine::EaseBackInCurve(0.0f), 0.0f);
    EXPECT_EQ(engine::EaseBackInCurve(1.0f), 1.0f);
    EXPECT_EQ(engine::EaseBackOutCurve(0.0f), 0.0f);
    EXPECT_EQ(engine::EaseBackOutCurve(1.0f), 1.0f);
    // Steps of 0.01 come close enough to the lowest point, near t = 0.42, for the tolerance used
    // below.
    float lowest = 0, highest = 0;
    for (int i = 0; i <= 100; ++i) {
        lowest = std::min(lowest, engine::EaseBackInCurve(i / 100.0f));
        highest = std::max(highest, engine::EaseBackOutCurve(i / 100.0f));
    }
    EXPECT_NEAR(lowest, -0.1, 0.01);  // the known 10 % pull-back of overshoot 1.70158
    EXPECT_NEAR(highest, 1.1, 0.01);
}

}  // namespace
