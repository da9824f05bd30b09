// The programs as a user whose decimal separator is a comma meets them: numbers typed into the
// receiver's boxes, shown in its windows, written to its files, and the delay meter's reading.
// The frequency in the headers of the detect log file and the statistics file keeps the point.
#include "ChAboutU.h"
#include "ChDetU.h"
#include "ChParamU.h"
#include "ChStatsU.h"
#include "ChWFDlgU.h"
#include "ChirpSPU.h"
#include "ChirpWFU.h"
#include "LagMeasure.h"
#include "controls.h"
#include "receiver_harness.h"
#include "support/separator.h"

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace {

class Comma : public rx::ReceiverTest {
public:
    void SetUp() override {
        ReceiverTest::SetUp();
        UseSilence();
        CreateForms(); // not shown: the case does what the user's window would hand on
        ChirpForm->WasLocked = false;
    }

    // Types text into the frequency box and presses Enter.
    static void EnterFrequency(const char* text) {
        TEdit* box = ChirpForm->FreqBox;
        box->SetText(text);
        box->SetModified(true);
        char enter = '\r';
        vcl::FireEvent(box->OnKeyPress, box, enter);
    }
    std::string LastMessage() const { return dialogs->LastMessage(); }
    std::string LastLogLine() const { return LogLines().empty() ? "" : LogLines().back(); }
    // A file in the test's folder, chosen in the next save dialog.
    std::string SaveAs(const char* name) {
        std::string file = (dir / name).string();
        dialogs->AnswerSave(file);
        return file;
    }

private:
    support::ScopedSeparator comma_{','};
};

// A value as the C library prints it (always a point), to show what a box took.
std::string Value(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Shown(TForm* form) {
    return form->Visible() ? "shown" : "closed";
}

std::string NewWaterfall(const char* chirptime) {
    ChirpForm->Waterfall1->Click();
    WFDlg->CTBox->SetText(chirptime);
    WFDlg->PeriodBox->SetText("300");
    WFDlg->RangeBox->SetText("25");
    WFDlg->NewOKBtn->Click();
    return std::to_string(WFDlg->WFList->Items()->Count()) + " listed";
}

struct Case {
    const char* name;
    std::function<std::string(Comma&)> act; // what the user does; returns what they see
    std::string seen;
};

const Case kCases[] = {
    {"FrequencyBoxTakesTheComma",
     [](Comma& t) {
         Comma::EnterFrequency("14100,5");
         return t.LastLogLine() + " | " + Value(TheChirpSP.GetRxFreq());
     },
     "Receive frequency now 14100,500 kHz | 14100.5"},
    {"FrequencyBoxRefusesThePoint",
     [](Comma& t) {
         Comma::EnterFrequency("14100.5");
         return t.LastMessage() + " | " + Value(TheChirpSP.GetRxFreq()) + " | " + t.LastLogLine();
     },
     "'14100.5' is not a valid floating point value | 0 | "},
    {"ParametersShowTheDelay",
     [](Comma&) {
         TheChirpSP.SetReceiverDelay(2.5);
         ChirpForm->Parameters1->Click();
         return std::string(ParamForm->DelayBox->Text());
     },
     "2,5"},
    {"ParametersTakeTheDelay",
     [](Comma&) {
         ChirpForm->Parameters1->Click();
         ParamForm->DelayBox->SetText("-3,5");
         ParamForm->OKButton->Click();
         return Value(TheChirpSP.GetReceiverDelay()) + " | " + Shown(ParamForm);
     },
     "-3.5 | closed"},
    {"ParametersRefuseThePoint",
     [](Comma& t) {
         TheChirpSP.SetReceiverDelay(2.5);
         ChirpForm->Parameters1->Click();
         ParamForm->DelayBox->SetText("-3.5");
         ParamForm->OKButton->Click();
         return t.LastMessage() + " | " + Value(TheChirpSP.GetReceiverDelay()) + " | " +
                Shown(ParamForm);
     },
     "'-3.5' is not a valid floating point value | 2.5 | shown"},
    {"WaterfallDialogTakesTheChirptime",
     [](Comma&) {
         const std::string listed = NewWaterfall("12,345");
         const auto* w = static_cast<TWFForm*>(WFDlg->WFList->Items()->Objects(0));
         return listed + " | " + std::string(WFDlg->WFList->Items()->Strings(0)) + " | " +
                std::string(w->Caption()) + " | " + std::string(w->CTLbl->Caption());
     },
     "1 listed | 300/12,345 | Ionarvo - Waterfall: 300/12,345 | 12,34500"},
    {"WaterfallDialogRefusesThePoint",
     [](Comma& t) {
         const std::string listed = NewWaterfall("12.345");
         return listed + " | " + t.LastMessage();
     },
     "0 listed | '12.345' is not a valid floating point value"},
    {"StatisticsRowAndFile",
     [](Comma& t) {
         TheChirpSP.SetRxFreq(14100.5);
         const ChirpStatEntry entry{300, 1234.567, 3'723'000.0, 3'780'000.0, 2, true};
         StatsForm->ShowEntry(0, &entry);
         const std::string file = t.SaveAs("stats.txt");
         StatsForm->SaveAsItem->Click();
         const std::string text = support::Slurp(file);
         return std::string(StatsForm->StatsGrid->Cells(1, 1)) + " | " +
                text.substr(text.find("Frequency"));
     },
     "1,23457 | Frequency 14100.500 kHz\r\n300  1,23457  01:02  01:03  2\r\n"},
    {"DetectLogFile",
     [](Comma& t) {
         TheChirpSP.SetRxFreq(7000.25);
         const std::string file = t.SaveAs("log.txt");
         DetectForm->LogToFileItem->Click();
         Comma::EnterFrequency("14100,5");
         // Heard at 12:34:56.789; its sweep start counts from the frequency just typed.
         const double heard = (12 * 3600 + 34 * 60 + 56) * 1000.0 + 789;
         ChirpForm->DetectQueue.push(new ChirpDetect{heard, 0.002f});
         ChirpForm->UpdateDisplay(0);
         return support::Slurp(file);
     },
     "Logging started at 17/03/2024 09:05:07 UTC (Computer clock)\r\n"
     "Receive frequency 7000.25 kHz\r\n"
     "Timing is out of lock\r\n"
     "Receive frequency now 14100,500 kHz\r\n"
     "12:34:56  45155,7840  36,8\r\n"},
    {"AboutBoxVersion",
     [](Comma&) {
         ChirpForm->N1->Click();
         return std::string(AboutForm->Label2->Caption());
     },
     "Version 1,0, 07 July 2001"},
    {"DelayMeterReading",
     [](Comma&) {
         LagMeasure m;
         m.PulseCount = 2;
         m.DelaySum = static_cast<float>(2 * 29 * 1000.0 / LagMeasure::FrameRate); // column 47
         return std::string(m.DelayText());
     },
     "Delay: 2,63"},
};

// The case by its name in failure reports, not by the structure's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CommaCases : public Comma, public testing::WithParamInterface<Case> {};

TEST_P(CommaCases, ShowsWhatTheUserSees) {
    EXPECT_EQ(GetParam().act(*this), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(Comma, CommaCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
