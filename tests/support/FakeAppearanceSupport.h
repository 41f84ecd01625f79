#pragma once

#include "platform/FakeAppearance.h"
#include "suite/colours/TarveshColorsWindows.h"

#include <gtest/gtest.h>

// A test whose appearance service is a fresh fake, with the colour module's cached version and
// listener forgotten before and after.
class FakeAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto appearance = std::make_unique<FakeAppearance>();
        mFake = appearance.get();
        Appearance::SetInstance(std::move(appearance));
        TarveshColors::Windows::Reset();
    }
    void TearDown() override {
        TarveshColors::Windows::Reset();
        Appearance::SetInstance(nullptr);
    }

    FakeAppearance& fake() { return *mFake; }

private:
    FakeAppearance* mFake = nullptr;
};
