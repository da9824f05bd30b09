// The start of every waterfall test: the application on the offscreen platform, a dialog host
// that records each message shown, and the receiver's clock at hour 0 with no dial frequency.
#pragma once

#include "ChirpWFU.h"
#include "testing/form_render.h"
#include "testing/scripted_dialog_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace wf {

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::testing::EnsureApplication();
        dialogs = std::make_unique<vcl::testing::ScriptedDialogHost>();
        TheChirpSP.SetHours(0);
        TheChirpSP.SetRxFreq(0);
    }

    // A window set up on its own, as the control dialog would set it up; set-up must succeed.
    static std::unique_ptr<TWFForm> Make(double chirptimeMs, int periodS, int rangeMs, bool fine) {
        auto form = std::make_unique<TWFForm>(nullptr);
        EXPECT_TRUE(form->SetUp(chirptimeMs, periodS, rangeMs, fine));
        return form;
    }

    std::unique_ptr<vcl::testing::ScriptedDialogHost> dialogs;
};

} // namespace wf
