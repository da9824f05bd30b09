// The delay meter's window with the buffers the device returns held back, so that a test or a
// benchmark hands them to the handler itself, one at a time; opened and closed as the program
// does it.
#pragma once

#include "LagmeterU.h"
#include "form_render.h"
#include "lag_signal.h"
#include "waveinprocess.h"

#include <deque>
#include <memory>
#include <utility>

namespace lagtest {

class HeldDelayForm : public TDelayForm {
public:
    using TDelayForm::TDelayForm;

    void Dispatch(void* Message) override {
        auto* m = static_cast<TMessage*>(Message);
        if (m->Msg == MM_WIM_DATA && Hold) {
            Held.push_back(*m);
            return;
        }
        TDelayForm::Dispatch(Message);
    }

    // Runs the event loop until the device has returned a buffer and takes the oldest; false
    // when none came within waitMs.
    bool TakeHeld(TMessage& m, int waitMs = 2000) {
        if (!vcl::testing::PumpUntil([&] { return !Held.empty(); }, waitMs)) return false;
        m = Held.front();
        Held.pop_front();
        return true;
    }

    bool Hold = true;
    std::deque<TMessage> Held;
};

// The in-process source playing the signal, lossless.
inline std::shared_ptr<InProcessWaveSource> LagSource(std::shared_ptr<const LagSignal> signal) {
    return std::make_shared<InProcessWaveSource>(
        [signal](std::uint64_t first, std::int16_t* out, std::size_t frames, unsigned) {
            signal->Fill(first, out, frames);
        },
        WavePacing::Lossless);
}

// A window of type Form (a HeldDelayForm) on the source, made as the program makes it and shown.
template <class Form> Form* OpenHeldForm(std::shared_ptr<WaveSource> source) {
    SetWaveSource(std::move(source));
    auto* form = new Form(Application);
    DelayForm = form;
    form->AfterConstruction();
    form->Show();
    return form;
}

// Lets the held buffers go, closes the window (if there is one) and destroys it; the sound source
// is taken away.
inline void CloseHeldForm(HeldDelayForm* form) {
    if (form) {
        form->Hold = false;
        form->Close();
        vcl::testing::PumpUntil([] { return false; }, 50);
        delete form;
        DelayForm = nullptr;
    }
    SetWaveSource(nullptr);
}

} // namespace lagtest
