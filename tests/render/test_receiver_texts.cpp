// Every window and dialog of the receiver at the size its description gives, with the texts the
// program puts in them: each text must fit its control.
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
#include "ChirpSPU.h"
#include "ChirpWFU.h"
#include "receiver_harness.h"
#include "text_fit.h"
#include "wf_labels.h"

namespace {

class ReceiverTexts : public rx::ReceiverTest {
protected:
    // The form rendered for looking at, then its texts checked.
    static void ExpectTextsFit(TForm* form, const std::string& window) {
        std::string file = "texts_" + window;
        for (char& ch : file)
            if (ch == ' ' || ch == '/') ch = '_';
        EXPECT_FALSE(vcl::testing::RenderFormToPng(form, file).empty()) << window;
        const std::vector<std::string> misfits = render::Misfits(form, window);
        EXPECT_TRUE(misfits.empty()) << render::Joined(misfits);
    }
};

TEST_F(ReceiverTexts, EveryWindowAndDialogShowsItsTextsWhole) {
    UseSilence();
    CreateForms();

    TheChirpSP.SetRxFreq(10000);
    TheChirpSP.SetSampleRate(11025.123);
    TheChirpSP.SetHours(23);
    TheChirpSP.SetMinutes(59);
    TheChirpSP.SetSeconds(59);
    ChirpForm->FreqBox->SetText("10000");
    ChirpForm->UpdateDisplay(0);
    ExpectTextsFit(ChirpForm, "main window");

    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) {
        TheChirpGPS.Open(port);
        ConfigDlg->FormShow(nullptr);
        ExpectTextsFit(ConfigDlg, std::string("timing source with ") + port);
    }

    StatsForm->StatsGrid->SetRowCount(2);
    ChirpStatEntry entry{1200, 1199999.9, 86399000.0, 86399999.0, 99999, true};
    StatsForm->ShowEntry(0, &entry);
    ExpectTextsFit(StatsForm, "statistics");

    DetectForm->AddLine("12:34:56  45196.7890  36.8 300 196.7890 Unknown");
    ExpectTextsFit(DetectForm, "detect log");

    WFDlg->FormShow(nullptr);
    ExpectTextsFit(WFDlg, "waterfall control");

    PeriodDlg->FormShow(nullptr);
    ExpectTextsFit(PeriodDlg, "sounder periods");

    TheChirpSP.SetReceiverDelay(-12.375);
    TheChirpData.SetStationID("G4XYZ Hilltop Rx 01"); // of the 19 characters the box takes
    ParamForm->FormShow(nullptr);
    ExpectTextsFit(ParamForm, "parameters");

    AboutForm->FormShow(nullptr);
    ExpectTextsFit(AboutForm, "about box");
    ExpectTextsFit(SlowDlg, "overload warning");
}

// The waterfalls as the control dialog makes them, at the ends of their ranges and in between:
// the status panel's readouts and the delay axis's labels.
TEST_F(ReceiverTexts, EveryWaterfallShowsItsTextsAndAxisLabelsWhole) {
    UseSilence();
    CreateForms();
    struct Case {
        const char* chirptime; // s
        const char* period;    // s
        const char* range;     // ms
        bool fine;
    };
    const Case cases[] = {
        {"0", "300", "150", false},     {"0", "300", "10", false}, {"299.999", "300", "400", false},
        {"12.345", "300", "100", true}, {"0", "60", "10", true},   {"3599.5", "3600", "55", true},
        {"1", "86400", "399", false},   {"0", "300", "99", false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("waterfall ") + c.period + "/" + c.chirptime + " " +
                                 c.range + (c.fine ? " ms fine" : " ms coarse");
        WFDlg->FormShow(nullptr);
        WFDlg->CTBox->SetText(c.chirptime);
        WFDlg->PeriodBox->SetText(c.period);
        WFDlg->RangeBox->SetText(c.range);
        WFDlg->ResGroup->SetItemIndex(c.fine ? 1 : 0);
        const int before = WFDlg->WFList->Items()->Count();
        WFDlg->NewOKBtnClick(nullptr);
        ASSERT_EQ(WFDlg->WFList->Items()->Count(), before + 1) << name;
        auto* waterfall = static_cast<TWFForm*>(WFDlg->WFList->Items()->Objects(before));
        // The readouts at their longest: the top and the bottom plot rows.
        const int range = std::stoi(c.range);
        const int rows = c.fine ? range * 4 + 10 : range + 10;
        for (int y : {0, rows - 1}) {
            waterfall->WaterfallMouseMove(nullptr, TShiftState(), 299, y);
            ExpectTextsFit(waterfall, name);
        }
        const std::vector<std::string> cut = render::AxisLabelsCut(*waterfall, range, c.fine, name);
        EXPECT_TRUE(cut.empty()) << render::Joined(cut);
    }
    ExpectTextsFit(WFDlg, "waterfall control listing its waterfalls");
}

} // namespace
