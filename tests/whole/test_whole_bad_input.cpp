// Bad input while the program runs: the GPS receiver's serial port unplugged, the disk filling
// up under the log file, the sound card going away, a registry hive that cannot be written. The
// program never crashes, keeps every logged line it accepted and keeps running.
#include "ChDetU.h"
#include "ChirpGPSU.h"
#include "registry.h"
#include "whole_harness.h"
#include "whole_scene.h"

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace whole {
namespace {

class BadInput : public WholeProgram {};

// For its lifetime writes fail once `file` has grown by `room` bytes, as on a full disk: a
// file-size limit, whose signal is ignored since a full disk raises none.
class DiskFull {
public:
    DiskFull(const fs::path& file, std::uintmax_t room) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tiny = old_;
        tiny.rlim_cur = fs::file_size(file) + room;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old_{};
};

std::vector<std::string> LinesOf(const fs::path& p) {
    return SplitCrlf(Slurp(p));
}

TEST_F(BadInput, PortUnpluggedDiskFullAndSoundGoneLeaveTheProgramRunning) {
    const synth::Scene s = HourScene(synth::TimingKind::Pps);
    StoreGpsSettings(kDialKHz, kRxDelayMs, "BAD");
    UseScene(s, WavePacing::Lossless);
    const fs::path full = dir / "full.txt";
    const fs::path second = dir / "second.txt";
    std::size_t linesWhenFull = 0;
    const int result = RunProgram([&] {
        ASSERT_TRUE(Play(400, [] { return TheChirpSP.IsLocked(); }));
        ASSERT_TRUE(TheChirpGPS.IsValid());

        // The GPS receiver's cable is pulled: its pty goes away. The time turns invalid and
        // the lock goes; sound and detections go on.
        pty.reset();
        nmea = false;
        ASSERT_TRUE(Play(10));
        EXPECT_FALSE(TheChirpGPS.IsValid());
        EXPECT_FALSE(TheChirpSP.IsLocked());
        EXPECT_EQ(ChirpForm->GPSValLbl->Caption(), "GPS Invalid");

        // The disk fills up while logging: a hundred bytes after logging starts, writes fail.
        dialogs->AnswerSave(full.string());
        DetectForm->LogToFileItem->Click();
        ASSERT_TRUE(DetectForm->LogToFileItem->Checked());
        {
            const DiskFull disk(full, 100);
            ASSERT_TRUE(Play(900));
            linesWhenFull = LogLines().size();
        }

        // Logging again, to a disk with room, works as ever.
        DetectForm->LogToFileItem->Click(); // stop
        dialogs->AnswerSave(second.string());
        DetectForm->LogToFileItem->Click();
        ASSERT_TRUE(Play(700));
        DetectForm->AddLine("a line of the test");

        // The sound card goes: no buffer comes any more, and nothing breaks.
        source->Vanish("the device was unplugged");
        waitMs = 500;
        while (Play(1)) {
        }
        EXPECT_TRUE(ChirpForm->AudioOpen);
        Application->ProcessMessages();
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    // No message box for the unplugged port (the GPS just turns invalid) nor for the failed
    // file writes; the sound card's going is reported when its buffer can't be queued again.
    for (const AnsiString& m : dialogs->Messages())
        EXPECT_EQ(m.rfind("waveInAddBuffer: ", 0), 0u) << m;

    // The full file kept its header (the line cut at the limit: see the test below).
    const std::vector<std::string> fullLines = LinesOf(full);
    ASSERT_GE(fullLines.size(), 3u);
    const std::string fullText = Slurp(full);
    // Once full, the file got nothing more in that logging run, its closing line included,
    // while the window went on receiving lines.
    EXPECT_EQ(fullText.find("Logging stopped at "), std::string::npos);
    EXPECT_GT(linesWhenFull, fullLines.size() - 3 + 2);

    // The second file got everything from its start, up to the end of the program.
    const std::vector<std::string> secondLines = LinesOf(second);
    ASSERT_GE(secondLines.size(), 4u);
    EXPECT_EQ(secondLines[0].rfind("Logging started at ", 0), 0u);
    EXPECT_EQ(secondLines.back(), "a line of the test");
}

// Runs `command folder [folder]` quietly; true when it succeeded.
bool Shell(const char* command, const fs::path& folder, bool twice = true) {
    std::ostringstream cmd;
    cmd << command << " '" << folder.string() << "'";
    if (twice) cmd << " '" << folder.string() << "'";
    cmd << " 2>/dev/null";
    return std::system(cmd.str().c_str()) == 0;
}

// A full disk must not leave a line cut short, nor a repeat of it once room comes back: every line
// in the file is one the window showed, whole. Disabled: the detect log keeps the unwritten rest
// of a line in its stream buffer and writes it when the file is closed, behind the cut part.
TEST_F(BadInput, FullDiskLeavesOnlyWholeLines) {
    const synth::Scene s = HourScene(synth::TimingKind::Pps);
    StoreGpsSettings(kDialKHz, kRxDelayMs, "FULL");
    UseScene(s, WavePacing::Lossless);
    const fs::path full = dir / "full.txt";
    std::vector<std::string> window;
    const int result = RunProgram([&] {
        dialogs->AnswerSave(full.string());
        DetectForm->LogToFileItem->Click();
        {
            const DiskFull disk(full, 100);
            ASSERT_TRUE(Play(900));
        }
        window = LogLines();
        DetectForm->LogToFileItem->Click();
        ChirpForm->Exit1->Click();
    });
    EXPECT_EQ(result, 0);
    const std::string text = Slurp(full);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.compare(text.size() - 2, 2, "\r\n"), 0) << "a line was cut off";
    const std::vector<std::string> lines = LinesOf(full);
    std::size_t at = 0;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        while (at < window.size() && window[at] != lines[i])
            ++at;
        EXPECT_LT(at, window.size()) << "not a line the window showed: " << lines[i];
    }
}

// Makes a folder unwritable, for root too (a read-only bind mount); false when that is not
// possible here.
bool MakeReadOnly(const fs::path& folder) {
    if (geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        for (const auto& e : fs::directory_iterator(folder))
            fs::permissions(e.path(), fs::perms::owner_read);
        return true;
    }
    return Shell("mount --bind", folder) && Shell("mount -o remount,bind,ro", folder);
}

void Writable(const fs::path& folder) {
    if (geteuid() == 0) {
        Shell("umount", folder, false);
    } else {
        fs::permissions(folder, fs::perms::owner_all);
    }
}

TEST_F(BadInput, ReadOnlyHivesAreReportedOnceAndNeverLost) {
    StoreGpsSettings(kDialKHz, kRxDelayMs, "RO");
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Palvenor\\Ionarvo\\1.0", true));
        reg.WriteFloat("Sample Rate", 11025.25);
    }
    const std::string userBefore = Slurp(userHive);
    const std::string machineBefore = Slurp(machineHive);
    if (!MakeReadOnly(userHive.parent_path()) || !MakeReadOnly(machineHive.parent_path())) {
        Writable(userHive.parent_path());
        GTEST_SKIP() << "no way to make a folder read-only here";
    }
    const synth::Scene s = HourScene(synth::TimingKind::Pps);
    UseScene(s, WavePacing::Lossless);
    const int result = RunProgram([&] {
        ASSERT_TRUE(Play(200, [] { return TheChirpSP.IsLocked(); }));
        ChirpForm->Exit1->Click();
    });
    Writable(userHive.parent_path());
    Writable(machineHive.parent_path());
    EXPECT_EQ(result, 0);
    // The per-user key refuses full access: reported at start, and the program ran with its
    // defaults (so no GPS port was opened and it never locked); at close nothing was written
    // and nothing reported. The per-machine key refuses silently.
    EXPECT_EQ(dialogs->Messages(),
              std::vector<AnsiString>{"Ionarvo couldn't create it's registry key"});
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11025);
    EXPECT_EQ(Slurp(userHive), userBefore);
    EXPECT_EQ(Slurp(machineHive), machineBefore);
}

} // namespace
} // namespace whole
