// A whole run on a synthesized signal: a GPS pulse per second on the right channel and its NMEA
// sentences through a pseudo-terminal, a 300 s sounder on the left. The clock locks, and the
// second sweep heard one period after the first is named from the sounder file; the same for
// a GPS-only receiver and for multi-constellation receivers that name their RMC otherwise.
#include "ChDetU.h"
#include "ChirpDPU.h"
#include "ChirpGPSU.h"
#include "gps_run.h"
#include "receiver_harness.h"
#include "registry.h"
#include "synth.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace rx {
namespace {

constexpr double kChirpTimeS = 45.5; // "Test Sounder Alpha" in the sounder file

synth::Scene RunScene() {
    synth::Scene s = GpsRunScene();
    synth::Sounder alpha;
    alpha.PeriodS = 300;
    alpha.ChirpTimeMs = kChirpTimeS * 1000;
    alpha.Amplitude = 0.3;
    s.Sounders.push_back(alpha);
    return s;
}

class SynthRun : public GpsRunTest, public ::testing::WithParamInterface<std::vector<std::string>> {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        talkers_ = GetParam();
        StartRun(RunScene());
    }
    // Hands buffers to the main window until done() or the audio reaches maxS seconds.
    void Run(double maxS, const std::function<bool()>& done) {
        RunUntil(kGpsRunStartS + maxS, done);
    }
};

TEST_P(SynthRun, TheClockLocksAndAKnownSounderIsNamed) {
    const fs::path logFile = dir / "run.txt";
    dialogs->AnswerSave(logFile.string());
    DetectForm->LogToFileItem->Click();
    ASSERT_TRUE(DetectForm->LogToFileItem->Checked());
    ChirpForm->Show();
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();

    const std::regex tail(
        R"((\d\d):(\d\d):(\d\d)  (\d{5}\.\d{4})  (\d\d\.\d) 300 (\d+\.\d{4}) (.*))");
    Run(400, [&] {
        const auto lines = LogLines();
        return !lines.empty() && std::regex_match(lines.back(), tail);
    });
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Receive frequency now 10000.000 kHz");
    EXPECT_EQ(lines[1], "Warning: Timing out of lock!");
    EXPECT_EQ(lines[2], "Timing now locked");
    EXPECT_EQ(ChirpForm->GPSValLbl->Caption(), "GPS Valid");
    EXPECT_TRUE(ChirpForm->LockLabel->Enabled());

    // Heard at the pass of the dial frequency, 100 s after the sweep began.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, tail)) << lines.back();
    const double sweepStart = 12 * 3600 + 7 * 60 + 25.5 - 100; // 12:05:45.5
    EXPECT_EQ(m[1].str() + ":" + m[2].str() + ":" + m[3].str(), "12:07:25");
    EXPECT_NEAR(std::stod(m[4].str()), sweepStart, 0.005);
    EXPECT_NEAR(std::stod(m[6].str()), kChirpTimeS, 0.005);
    EXPECT_EQ(m[7].str(), "Test Sounder Alpha");
    // The first sweep after the lock gave a line of three fields.
    const std::regex plain(R"(12:02:25  43245\.\d{4}  \d\d\.\d)");
    int plainLines = 0;
    for (const auto& l : lines)
        plainLines += std::regex_match(l, plain);
    EXPECT_EQ(plainLines, 1);
    EXPECT_EQ(TheChirpData.StatCount(), 1);

    // The log file holds the same lines from its start on.
    const std::string file = Slurp(logFile);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(file.find(lines[i] + "\r\n"), std::string::npos) << lines[i];
    EXPECT_EQ(file.rfind("Logging started at 17/03/2024 09:05:07 UTC (Computer clock)\r\n"
                         "Receive frequency 10000 kHz\r\nTiming is out of lock\r\n",
                         0),
              0u);

    // Closing while locked stores the measured sample rate for the machine.
    ChirpForm->Close();
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", false));
    EXPECT_NEAR(reg.ReadFloat("Sample Rate"), 11025, 0.5);

    // The program ended while logging: the file ends with the last line, without a closing one.
    DestroyForms();
    const std::string ended = Slurp(logFile);
    const std::string last = lines.back() + "\r\n";
    ASSERT_GE(ended.size(), last.size());
    EXPECT_EQ(ended.substr(ended.size() - last.size()), last);
    EXPECT_EQ(ended.find("Logging stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Receivers, SynthRun,
                         ::testing::Values(std::vector<std::string>{"GP"},
                                           std::vector<std::string>{"GN"},
                                           std::vector<std::string>{"GL"},
                                           std::vector<std::string>{"BD"},
                                           std::vector<std::string>{"GP", "GN"}),
                         [](const auto& info) {
                             std::string name;
                             for (const std::string& t : info.param)
                                 name += t;
                             return name;
                         });

} // namespace
} // namespace rx
