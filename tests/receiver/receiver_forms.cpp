#include "receiver_forms.h"

#include "ChAboutU.h"
#include "ChConfigU.h"
#include "ChDetU.h"
#include "ChParamU.h"
#include "ChPerDlgU.h"
#include "ChSlowU.h"
#include "ChStatsU.h"
#include "ChWFDlgU.h"
#include "ChirpDPU.h"
#include "ChirpGPSU.h"
#include "ChirpsU.h"
#include "messages.h"
#include "testing/form_render.h"

namespace {

template <class T> void DestroyForm(T*& form) {
    delete form;
    form = nullptr;
}

} // namespace

void DestroyChirpsForms() {
    if (ChirpForm && ChirpForm->AudioOpen) ChirpForm->Close();
    // Buffers the reset returned are still posted; let them arrive and be ignored.
    if (ChirpForm) vcl::testing::PumpUntil([] { return false; }, 50);
    DestroyForm(SlowDlg);
    DestroyForm(AboutForm);
    DestroyForm(ParamForm);
    DestroyForm(PeriodDlg);
    DestroyForm(WFDlg);
    DestroyForm(DetectForm);
    DestroyForm(StatsForm);
    DestroyForm(ConfigDlg);
    DestroyForm(ChirpForm);
    // Those waiting in the process-wide queue (no delivery installed) belong to no one now.
    HWND h = nullptr;
    TMessage m;
    while (GetPostedMessage(h, m, 0)) {
    }
}

void ResetProcessingObjects() {
    ResetChirpGPSUnit();
    TheChirpSP = ChirpSP{};
    TheChirpData = ChirpData{};
    TheChirpDB = ChirpDB{};
    SPTime = 0;
    LossCount = 0;
    LossMarker = -1;
    MaxDoneBuffers = 0;
}
