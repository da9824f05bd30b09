// The delay meter's window at its given size, with the longest texts the program puts in it:
// each text must fit its control, and the readouts over the plot must stay clear of one another.
#include "held_delay_form.h"
#include "scripted_dialog_host.h"
#include "text_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(DelayMeterTexts, TheWindowShowsItsTextsWhole) {
    vcl::testing::EnsureApplication();
    vcl::testing::ScriptedDialogHost dialogs;
    auto signal = std::make_shared<lagtest::LagSignal>(lagtest::LagSignal::Settings{});
    auto* form = lagtest::OpenHeldForm<lagtest::HeldDelayForm>(lagtest::LagSource(signal));
    struct Case {
        const char* name;
        const char* button;
        const char* pulses;
        const char* delay;
        bool gain;
    };
    // A day of pulses; delays up to the last column searched, and below zero.
    const Case cases[] = {
        {"at start", "Start", "0 pulses", "Delay:", false},
        {"running, a day measured", "Stop!", "86400 pulses", "Delay: 5.35", true},
        {"a long run", "Start", "999999 pulses", "Delay: -1.63", true},
    };
    for (const Case& c : cases) {
        const std::string window = std::string("Lagmeter ") + c.name;
        form->StartButton->SetCaption(c.button);
        form->PulsesLbl->SetCaption(c.pulses);
        form->DelayLbl->SetCaption(c.delay);
        form->LGainChkBox->SetChecked(c.gain);
        EXPECT_FALSE(vcl::testing::RenderFormToPng(form, "texts_lagmeter").empty());
        const std::vector<std::string> misfits = render::Misfits(form, window);
        EXPECT_TRUE(misfits.empty()) << render::Joined(misfits);
    }
    lagtest::CloseHeldForm(form);
}

} // namespace
