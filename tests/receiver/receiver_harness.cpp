#include "receiver_harness.h"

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
#include "ChirpsMain.h"
#include "registry.h"
#include "systime.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace rx {

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void Spit(const fs::path& p, const std::string& text) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

Unprivileged::Unprivileged() {
    if (geteuid() != 0) {
        active_ = true;
        return;
    }
    if (setegid(65534) != 0) return;
    if (seteuid(65534) != 0) {
        setegid(0);
        return;
    }
    switched_ = active_ = true;
}

Unprivileged::~Unprivileged() {
    if (!switched_) return;
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort(); // the tests after would be wrong
}

void ResetProcessingObjects() {
    TheChirpGPS.Close();
    TheChirpSP = ChirpSP{};
    TheChirpData = ChirpData{};
    TheChirpDB = ChirpDB{};
    TheChirpGPS = ChirpGPS{};
    SPTime = 0;
    LossCount = 0;
    LossMarker = -1;
    MaxDoneBuffers = 0;
}

void ReceiverTest::SetUp() {
    vcl::testing::EnsureApplication();
    char tmpl[] = "/tmp/ionarvo-rx-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    chmod(dir.c_str(), 0755);
    userHive = dir / "user" / "user.reg";
    machineHive = dir / "machine" / "machine.reg";
    fs::create_directories(userHive.parent_path());
    fs::create_directories(machineHive.parent_path());
    SetRegistryHivePath(HKEY_CURRENT_USER, userHive.string());
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, machineHive.string());
    fs::copy_file(fs::path(IONARVO_TEST_DATA) / "receiver" / "Sounders.txt", dir / "Sounders.txt");
    oldCwd_ = fs::current_path();
    fs::current_path(dir);
    SetSystemTimeSource([](SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 3, 0, 17, 9, 5, 7, 0}; });
    SetTickCountSource([this] { return tick.load(); });
    dialogs = std::make_unique<vcl::testing::ScriptedDialogHost>();
    ResetProcessingObjects();
}

void ReceiverTest::TearDown() {
    DestroyForms();
    SetWaveSource(nullptr);
    source.reset();
    ResetProcessingObjects();
    dialogs.reset();
    SetSystemTimeSource({});
    SetTickCountSource({});
    SetRegistryHivePath(HKEY_CURRENT_USER, "");
    SetRegistryHivePath(HKEY_LOCAL_MACHINE, "");
    fs::current_path(oldCwd_);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_directory()) chmod(e.path().c_str(), 0755);
    fs::remove_all(dir);
}

void ReceiverTest::CreateForms() { CreateChirpsForms(); }

template <class T> void DestroyForm(T*& form) {
    delete form;
    form = nullptr;
}

void ReceiverTest::DestroyForms() {
    if (ChirpForm && ChirpForm->AudioOpen) ChirpForm->Close();
    // Buffers the reset returned are still posted; let them arrive and be ignored.
    if (ChirpForm) Pump([] { return false; }, 50);
    DestroyForm(SlowDlg);
    DestroyForm(AboutForm);
    DestroyForm(ParamForm);
    DestroyForm(PeriodDlg);
    DestroyForm(WFDlg);
    DestroyForm(DetectForm);
    DestroyForm(StatsForm);
    DestroyForm(ConfigDlg);
    DestroyForm(ChirpForm);
}

void ReceiverTest::UseSilence(WavePacing pacing) {
    UseSignal([](std::uint64_t, std::int16_t* out, std::size_t frames,
                 unsigned channels) { std::fill(out, out + frames * channels, std::int16_t{0}); },
              pacing);
}

void ReceiverTest::UseSignal(WaveSignal signal, WavePacing pacing) {
    source = std::make_shared<InProcessWaveSource>(std::move(signal), pacing);
    SetWaveSource(source);
}

void ReceiverTest::UseUnavailableDevice(MMRESULT code, const std::string& text) {
    source.reset();
    SetWaveSource(std::make_shared<UnavailableSource>(code, text));
}

std::vector<std::string> ReceiverTest::LogLines() const {
    std::vector<std::string> lines;
    if (!DetectForm) return lines;
    TStrings* l = DetectForm->DetectBox->Lines();
    for (int i = 0; i < l->Count(); ++i)
        lines.push_back(l->Strings(i));
    return lines;
}

bool ReceiverTest::Pump(const std::function<bool()>& done, int maxMs) {
    return vcl::testing::PumpUntil(done, maxMs);
}

} // namespace rx
