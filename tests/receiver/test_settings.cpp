// The receiver's settings against temporary registry hives: first start, take-over of an older
// version, read back after a restart, the conditions of the writes, type errors, Clean Registry,
// a per-machine hive the user may not write, and damaged hives.
#include "ChirpDPU.h"
#include "ChirpGPSU.h"
#include "receiver_harness.h"
#include "registry.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rx {
namespace {

// The current version's key. The program and company keys above it must be gone from the
// per-machine hive after Clean Registry.
const char kKey[] = "\\Software\\Palvenor\\Ionarvo\\1.0";
const char kProgram[] = "\\Software\\Palvenor\\Ionarvo";
const char kCompany[] = "\\Software\\Palvenor";

// Sizes the vector from PeriodCount and lets GetPeriods fill it in the data's own order.
std::vector<int> Periods() {
    std::vector<int> p(static_cast<std::size_t>(TheChirpData.PeriodCount()));
    TheChirpData.GetPeriods(p.data());
    return p;
}

// Reads the station ID into a 20-character buffer; the result is empty when none was set.
std::string StationID() {
    char id[20];
    TheChirpData.GetStationID(id);
    return id;
}

// Opens a key under the chosen root, creating it if needed, and runs the writes on it; a failed
// open ends the test through the assertion.
void Store(HKEY root, const AnsiString& key, const std::function<void(TRegistry&)>& store) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true));
    store(reg);
}

bool KeyExists(HKEY root, const AnsiString& key) {
    TRegistry reg;
    reg.SetRootKey(root);
    return reg.KeyExists(key);
}

// Stored as raw binary, 4 bytes per period: {450, 600} is 8 bytes and an empty list is 0 bytes.
void WritePeriods(TRegistry& reg, std::vector<int> periods) {
    reg.WriteBinaryData("Sounder Periods", periods.data(), static_cast<int>(periods.size() * 4));
}

class Settings : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        UseSilence();
    }
    // A later start of the program: the objects back to their start values, the forms anew.
    void Restart() {
        // Destroying the forms closes the program as usual, so the settings are written before the
        // objects are reset; the dialog log is cleared so that only the second start's messages
        // count.
        DestroyForms();
        ResetProcessingObjects();
        dialogs->Clear();
        UseSilence();
        CreateForms();
    }
};

// With empty hives there is no message. The default periods, time reference 2 and the nominal rate
// apply, and an empty key is made for the user only.
TEST_F(Settings, FirstStartEverCreatesTheEmptyKeyAndUsesTheDefaults) {
    CreateForms();
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_EQ(Periods(), (std::vector<int>{300, 314, 346, 450, 600, 720, 900, 1800}));
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 2);
    EXPECT_FALSE(ChirpForm->GPSValLbl->Enabled());
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11025);
    EXPECT_EQ(StationID(), "");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.ValueExists("Station Name"));
    // Created empty: no station name and no subkeys.
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
    // The hive reads like a registry export.
    EXPECT_NE(UserHiveText().find("[HKEY_CURRENT_USER\\Software\\Palvenor\\Ionarvo\\1.0]"),
              std::string::npos)
        << UserHiveText();
}

// An older version 0.9 with values, a subkey and a per-machine rate, which is offered at the first
// start of the current version.
class TakeOver : public Settings {
protected:
    void SetUp() override {
        Settings::SetUp();
        Store(HKEY_CURRENT_USER, "\\Software\\Palvenor\\Ionarvo\\0.9", [](TRegistry& reg) {
            reg.WriteString("Station Name", "G4OLD");
            reg.WriteFloat("Rx Freq", 7000);
            reg.WriteInteger("Time Ref", 0);
            WritePeriods(reg, {450, 600});
        });
        Store(HKEY_CURRENT_USER, "\\Software\\Palvenor\\Ionarvo\\0.9\\Extra",
              [](TRegistry& reg) { reg.WriteInteger("Kept", 5); });
        Store(HKEY_LOCAL_MACHINE, "\\Software\\Palvenor\\Ionarvo\\0.9",
              [](TRegistry& reg) { reg.WriteFloat("Sample Rate", 11030.5); });
    }
};

TEST_F(TakeOver, YesCopiesTheOlderVersionPerUserAndPerMachine) {
    // The question is answered yes before the forms read the settings.
    dialogs->AnswerMessage(mrYes);
    CreateForms();
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0], "Do you want to use your Ionarvo Version 0.9 settings?");
    // Offered with the Yes and No buttons only.
    EXPECT_TRUE(dialogs->History()[0].message.Buttons == (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(StationID(), "G4OLD");
    EXPECT_EQ(TheChirpSP.GetRxFreq(), 7000);
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 0);
    EXPECT_EQ(Periods(), (std::vector<int>{450, 600}));
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11030.5);
    // The copy takes subkeys too, and the older key stays in place.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, AnsiString(kKey) + "\\Extra"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "\\Software\\Palvenor\\Ionarvo\\0.9"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
}

TEST_F(TakeOver, NoCopiesNothingAndIsNotAskedAgain) {
    // No copies nothing: the defaults apply and the per-machine key is not made.
    dialogs->AnswerMessage(mrNo);
    CreateForms();
    EXPECT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(StationID(), "");
    EXPECT_EQ(Periods().size(), 8u);
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11025);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
    // The current key now exists, so a second start asks nothing.
    Restart();
    EXPECT_TRUE(dialogs->Messages().empty());
}

// The older subkeys are compared by the number each name starts with; a name with no number, or
// with 0, is never offered.
TEST_F(Settings, TheLargestNumberedOlderVersionIsOffered) {
    struct Case {
        std::vector<const char*> subkeys;
        const char* offered; // nullptr: no question
    };
    const Case cases[] = {
        {{"0.5", "0.9", "beta"}, "0.9"},
        {{"0.9", "0.90"}, "0.9"}, // equal numbers: the first listed
        {{"0.90", "0.9"}, "0.9"}, // the listing is the hive's order, not the creation order
        {{"2 test", "1.5"}, "2 test"},
        {{"beta", "0"}, nullptr}, // no name reads as a version above 0: nothing is asked
    };
    for (const Case& c : cases) {
        // Each case starts from a removed user hive and reset processing objects.
        fs::remove(userHive);
        ResetProcessingObjects();
        dialogs->Clear();
        for (const char* name : c.subkeys)
            Store(HKEY_CURRENT_USER, AnsiString(kProgram) + "\\" + name,
                  [](TRegistry& reg) { reg.WriteInteger("Mark", 1); });
        UseSilence();
        CreateForms();
        const auto messages = dialogs->Messages();
        if (c.offered) {
            ASSERT_EQ(messages.size(), 1u) << c.offered;
            EXPECT_EQ(messages[0], std::string("Do you want to use your Ionarvo Version ") +
                                       c.offered + " settings?");
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // The forms are destroyed every round, so the next CreateForms starts afresh.
        DestroyForms();
    }
}

TEST_F(Settings, ARestartReadsBackEveryValueWritten) {
    // A pseudo-terminal gives a device path that TheChirpGPS can open, so the port is kept and
    // opened again at the restart.
    char pty[64] = {};
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ASSERT_EQ(ptsname_r(master, pty, sizeof pty), 0);

    CreateForms();
    TheChirpData.SetStationID("G4XYZ");
    TheChirpSP.SetReceiverDelay(12.25);
    TheChirpSP.SetRxFreq(14100.5);
    TheChirpSP.SetTimeRef(1);
    ASSERT_TRUE(TheChirpGPS.Open(pty));
    TheChirpGPS.SetOffset(-5);
    TheChirpSP.SetPPSFalling(true);
    TheChirpData.RemovePeriod(314);
    TheChirpData.RemovePeriod(346);
    TheChirpSP.SetSampleRate(11025.3);
    TheChirpSP.SetLocked(true);
    ChirpForm->Close();
    EXPECT_TRUE(dialogs->Messages().empty());
    const std::string hive = UserHiveText();
    EXPECT_NE(hive.find("\"Station Name\"=\"G4XYZ\""), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Time Ref\"=dword:00000001"), std::string::npos) << hive;
    // An offset of −5 is stored as a 32-bit value, fffffffb in two's complement.
    EXPECT_NE(hive.find("\"RMC Offset\"=dword:fffffffb"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"PPS Falling\"=dword:00000001"), std::string::npos) << hive;
    // The frequency is stored as binary data, not as a number value.
    EXPECT_NE(hive.find("\"Rx Freq\"=hex:"), std::string::npos) << hive;

    Restart();
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
    EXPECT_EQ(StationID(), "G4XYZ");
    EXPECT_EQ(TheChirpSP.GetReceiverDelay(), 12.25);
    EXPECT_EQ(TheChirpSP.GetRxFreq(), 14100.5);
    EXPECT_EQ(ChirpForm->FreqBox->Text(), "14100.5");
    EXPECT_EQ(TheChirpSP.GetTimeRef(), 1);
    EXPECT_TRUE(ChirpForm->GPSValLbl->Enabled());
    EXPECT_EQ(ChirpForm->GPSPort, pty);
    EXPECT_EQ(TheChirpGPS.GetPort(), pty); // opened at start-up
    EXPECT_EQ(TheChirpGPS.GetOffset(), -5);
    EXPECT_TRUE(TheChirpSP.GetPPSFalling());
    // The two removed periods stay removed after the restart.
    EXPECT_EQ(Periods(), (std::vector<int>{300, 450, 600, 720, 900, 1800}));
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11025.3);
    // The forms close while the terminal is still open; its master end is closed last.
    DestroyForms();
    close(master);
}

TEST_F(Settings, TheSampleRateIsStoredOnlyWhenLockedAndStrictlyInsideItsBounds) {
    struct Case {
        double rate;
        bool locked;
        bool stored;
    };
    // The bounds are strict: exactly 11000 or 11050 is not stored, values between them are, and
    // nothing is stored while unlocked.
    const Case cases[] = {{11000, true, false},
                          {11050, true, false},
                          {11025.3, true, true},
                          {11049.99, true, true},
                          {11025.3, false, false}};
    for (const Case& c : cases) {
        // Only the per-machine hive is removed; the per-user one lasts across cases.
        fs::remove(machineHive);
        ResetProcessingObjects();
        CreateForms();
        TheChirpSP.SetSampleRate(c.rate);
        TheChirpSP.SetLocked(c.locked);
        DestroyForms();
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // The per-machine key is made at close either way.
        ASSERT_TRUE(reg.OpenKey(kKey, false)) << c.rate;
        EXPECT_EQ(reg.ValueExists("Sample Rate"), c.stored) << c.rate << " " << c.locked;
        if (c.stored) {
            // The rate is read back exactly as it was set.
            EXPECT_EQ(reg.ReadFloat("Sample Rate"), c.rate);
        }
    }
}

// With time reference 0 at close, the GPS port, the offset and the edge are not written and keep
// what the hive held; an empty period list is not written either.
TEST_F(Settings, WhatIsWrittenOnlyUnderItsConditionKeepsItsEarlierValue) {
    Store(HKEY_CURRENT_USER, kKey, [](TRegistry& reg) {
        reg.WriteString("GPS Port", "COM3");
        reg.WriteInteger("RMC Offset", 2);
        reg.WriteInteger("PPS Falling", 1);
        WritePeriods(reg, {450});
    });
    CreateForms();
    TheChirpSP.SetTimeRef(0); // the tone at close
    TheChirpData.RemovePeriod(450);
    ASSERT_EQ(TheChirpData.PeriodCount(), 0);
    DestroyForms();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("GPS Port"), "COM3");
    EXPECT_EQ(reg.ReadInteger("RMC Offset"), 2);
    EXPECT_TRUE(reg.ReadBool("PPS Falling"));
    EXPECT_EQ(reg.ReadInteger("Time Ref"), 0);
    int stored[4] = {};
    // The earlier single period, 4 bytes, is still stored.
    EXPECT_EQ(reg.ReadBinaryData("Sounder Periods", stored, sizeof stored), 4);
    EXPECT_EQ(stored[0], 450);
}

// A stored list of zero bytes still counts as a list: no periods, and no defaults added.
TEST_F(Settings, AnEmptyStoredPeriodListAddsNoPeriods) {
    Store(HKEY_CURRENT_USER, kKey, [](TRegistry& reg) { WritePeriods(reg, {}); });
    CreateForms();
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_EQ(TheChirpData.PeriodCount(), 0);
}

TEST_F(Settings, ATypeErrorStopsTheReadAtTheFailingValue) {
    struct Case {
        const char* what;
        std::function<void(TRegistry&)> store;
        const char* message;
    };
    // Each case puts one bad value beside a good station name, and each expects its own message;
    // for the periods, 6 bytes is not a whole number of 4-byte entries.
    const Case cases[] = {
        {"frequency as a string", [](TRegistry& reg) { reg.WriteString("Rx Freq", "14100"); },
         "Invalid data type for 'Rx Freq'"},
        {"delay of 4 bytes",
         [](TRegistry& reg) {
             float f = 1;
             reg.WriteBinaryData("Rx Delay", &f, 4);
         },
         "Invalid data type for 'Rx Delay'"},
        {"time reference as a double", [](TRegistry& reg) { reg.WriteFloat("Time Ref", 1); },
         "Failed to get data for 'Time Ref'"},
        {"periods of 6 bytes",
         [](TRegistry& reg) {
             const unsigned char b[6] = {44, 1, 0, 0, 88, 2};
             reg.WriteBinaryData("Sounder Periods", b, 6);
         },
         "Failed to get data for 'Sounder Periods'"},
        {"periods as a number", [](TRegistry& reg) { reg.WriteInteger("Sounder Periods", 300); },
         "Invalid data type for 'Sounder Periods'"},
    };
    for (const Case& c : cases) {
        fs::remove(userHive);
        ResetProcessingObjects();
        dialogs->Clear();
        Store(HKEY_CURRENT_USER, kKey, [&](TRegistry& reg) {
            reg.WriteString("Station Name", "G4XYZ");
            c.store(reg);
        });
        Store(HKEY_LOCAL_MACHINE, kKey,
              [](TRegistry& reg) { reg.WriteFloat("Sample Rate", 11030); });
        UseSilence();
        CreateForms();
        ASSERT_EQ(dialogs->Messages().size(), 1u) << c.what;
        EXPECT_EQ(dialogs->Messages()[0],
                  std::string("Error reading configuration settings: ") + c.message)
            << c.what;
        EXPECT_EQ(StationID(), "G4XYZ") << c.what;          // read before the failure
        EXPECT_EQ(TheChirpData.PeriodCount(), 0) << c.what; // the defaults come after it
        // The per-machine rate 11030 is not read after the failure, so the rate stays 11025.
        EXPECT_EQ(TheChirpSP.GetSampleRate(), 11025) << c.what;
        EXPECT_TRUE(ChirpForm->AudioOpen) << c.what; // start-up went on
        // Cleared before closing, as Clean Registry leaves it, so the close does not write this
        // case's settings.
        ChirpForm->KeepSettings = false;
        DestroyForms();
    }
}

TEST_F(Settings, CleanRegistryKeepsOlderVersionsAndClosesWithoutWriting) {
    Store(HKEY_CURRENT_USER, "\\Software\\Palvenor\\Ionarvo\\0.9",
          [](TRegistry& reg) { reg.WriteInteger("Old", 1); });
    Store(HKEY_CURRENT_USER, kKey, [](TRegistry& reg) { reg.WriteString("Station Name", "X"); });
    Store(HKEY_LOCAL_MACHINE, kKey, [](TRegistry& reg) { reg.WriteFloat("Sample Rate", 11030); });
    CreateForms();
    ChirpForm->Show();

    // Answered no: nothing is removed and the window stays open.
    dialogs->AnswerMessage(mrNo);
    ChirpForm->CleanRegistry1->Click();
    EXPECT_EQ(dialogs->LastMessage(),
              "Are you sure you want to remove the Ionarvo registry entries?");
    EXPECT_EQ(dialogs->History().back().message.Type, mtWarning);
    EXPECT_TRUE(ChirpForm->KeepSettings);
    EXPECT_TRUE(ChirpForm->Visible());
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey));

    // Answered yes: the current user key and the per-machine branch up to the company key are
    // removed, older per-user versions stay, and the program closes.
    dialogs->AnswerMessage(mrYes);
    ChirpForm->CleanRegistry1->Click();
    EXPECT_EQ(dialogs->LastMessage(), "Registry entries removed. Ionarvo will now close");
    EXPECT_FALSE(ChirpForm->Visible());
    EXPECT_FALSE(ChirpForm->AudioOpen);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "\\Software\\Palvenor\\Ionarvo\\0.9"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProgram));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kCompany));
}

TEST_F(Settings, AFailedDeletionIsReportedAndTheProgramStillCloses) {
    Store(HKEY_LOCAL_MACHINE, kKey, [](TRegistry& reg) { reg.WriteFloat("Sample Rate", 11030); });
    CreateForms();
    // The machine-wide folder becomes read-only for an ordinary user.
    chmod(machineHive.parent_path().c_str(), 0555);
    // The user side stays writable, so only the per-machine deletion fails.
    chmod(userHive.parent_path().c_str(), 0777);
    chmod(userHive.c_str(), 0666);
    AnsiString last;
    {
        // Runs as an unprivileged identity for this scope; the test is skipped where none is
        // available.
        Unprivileged user;
        if (!user.Active()) GTEST_SKIP() << "no unprivileged identity to test with";
        dialogs->AnswerMessage(mrYes);
        ChirpForm->CleanRegistry1->Click();
        last = dialogs->LastMessage();
    }
    EXPECT_EQ(last, "Some entries could NOT be removed. Ionarvo will now close");
    EXPECT_FALSE(ChirpForm->Visible());
    // The per-machine key remains, yet the window has closed.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
}

TEST_F(Settings, AMachineHiveTheUserMayNotWriteIsLeftAloneWithoutAMessage) {
    Store(HKEY_LOCAL_MACHINE, kKey, [](TRegistry& reg) { reg.WriteFloat("Sample Rate", 11030); });
    const std::string before = Slurp(machineHive);
    // The per-machine folder is read-only, while the test folder and the user's folder are
    // writable.
    chmod(machineHive.parent_path().c_str(), 0555);
    chmod(dir.c_str(), 0777);
    chmod(userHive.parent_path().c_str(), 0777);
    double rate = 0;
    {
        Unprivileged user;
        if (!user.Active()) GTEST_SKIP() << "no unprivileged identity to test with";
        CreateForms();
        rate = TheChirpSP.GetSampleRate();
        TheChirpSP.SetSampleRate(11025.3);
        TheChirpSP.SetLocked(true);
        DestroyForms();
    }
    EXPECT_TRUE(dialogs->Messages().empty()) << dialogs->LastMessage();
    EXPECT_EQ(rate, 11025); // full access refused: not read
    // The machine hive is not rewritten, although a locked rate inside the bounds was set.
    EXPECT_EQ(Slurp(machineHive), before);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey)); // the per-user part went on as usual
}

TEST_F(Settings, AUserKeyThatCannotBeMadeIsReportedAndOnlyTheMachineRateIsRead) {
    Store(HKEY_LOCAL_MACHINE, kKey, [](TRegistry& reg) { reg.WriteFloat("Sample Rate", 11030); });
    // The user's folder is read-only; the per-machine side is writable.
    chmod(userHive.parent_path().c_str(), 0555);
    chmod(machineHive.parent_path().c_str(), 0777);
    chmod(machineHive.c_str(), 0666);
    Unprivileged user;
    if (!user.Active()) GTEST_SKIP() << "no unprivileged identity to test with";
    CreateForms();
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(dialogs->Messages()[0], "Ionarvo couldn't create it's registry key");
    EXPECT_EQ(TheChirpData.PeriodCount(), 0); // not even the default list
    // The per-machine rate is still read.
    EXPECT_EQ(TheChirpSP.GetSampleRate(), 11030);
    EXPECT_TRUE(ChirpForm->AudioOpen);
    // Closing writes nothing for the user and says nothing.
    DestroyForms();
    EXPECT_EQ(dialogs->Messages().size(), 1u);
    // The user hive file was never created.
    EXPECT_FALSE(fs::exists(userHive));
}

TEST_F(Settings, ALeftoverOfAnInterruptedWriteDoesNotDisturbTheHive) {
    Store(HKEY_CURRENT_USER, kKey,
          [](TRegistry& reg) { reg.WriteString("Station Name", "G4XYZ"); });
    const std::string good = UserHiveText();
    // A write cut off before its rename leaves its temporary file beside the hive.
    Spit(userHive.parent_path() / (userHive.filename().string() + ".tmp"),
         good.substr(0, good.size() / 2));
    CreateForms();
    EXPECT_TRUE(dialogs->Messages().empty());
    // The hive is read as it stood, and the partial temporary file has no effect.
    EXPECT_EQ(StationID(), "G4XYZ");
}

TEST_F(Settings, AHiveThatDoesNotParseIsReportedAndKeptAside) {
    Store(HKEY_CURRENT_USER, kKey,
          [](TRegistry& reg) { reg.WriteString("Station Name", "G4XYZ"); });
    const std::string good = UserHiveText();
    // The hive is cut two characters into the station name, so the text value is never closed.
    const std::string cut = good.substr(0, good.find("G4XYZ") + 2); // ends inside a text
    Spit(userHive, cut);
    CreateForms();
    ASSERT_FALSE(dialogs->Messages().empty());
    EXPECT_EQ(dialogs->Messages()[0].rfind("Error reading configuration settings: ", 0), 0u)
        << dialogs->Messages()[0];
    EXPECT_TRUE(ChirpForm->AudioOpen);
    bool keptAside = false;
    // The unreadable hive is kept under another name in the same folder, found here by its
    // content.
    for (const auto& e : fs::directory_iterator(userHive.parent_path()))
        if (e.path() != userHive && Slurp(e.path()) == cut) keptAside = true;
    EXPECT_TRUE(keptAside);
}

// A disk that is full when the program closes: the write is reported, the program closes, and
// the hive keeps what it held.
TEST_F(Settings, AFullDiskAtCloseIsReportedAndTheHiveKeepsItsSettings) {
    Store(HKEY_CURRENT_USER, kKey,
          [](TRegistry& reg) { reg.WriteString("Station Name", "G4XYZ"); });
    CreateForms();
    const std::string before = UserHiveText();
    TheChirpData.SetStationID("G4ABC");
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 0; // no file may grow: every rewrite of the hive fails
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    ChirpForm->Close();
    // The limit and the signal are restored before the checks, so a failed assertion leaves them
    // as they were.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_EQ(
        dialogs->Messages()[0].rfind("Error writing configuration: Failed to set data for '", 0),
        0u)
        << dialogs->Messages()[0];
    EXPECT_FALSE(ChirpForm->Visible());
    // The failed rewrite left the hive's earlier content, so the old station name is still stored.
    EXPECT_EQ(UserHiveText(), before);
}

} // namespace
} // namespace rx
