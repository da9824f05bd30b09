// The main window's settings in the registry: read at start, written at close, removed on
// request; an older version's settings can be taken over at the first start of this one.
#include "ChirpDPU.h"
#include "ChirpGPSU.h"
#include "ChirpsU.h"
#include "registry.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The two parent keys are never written here; DeleteRegistryKeys removes them only once they are
// empty.
const char* const VersionKey = "\\Software\\Palvenor\\Ionarvo\\1.0";
const char* const ProgramKey = "\\Software\\Palvenor\\Ionarvo";
const char* const CompanyKey = "\\Software\\Palvenor";

// Periods in seconds, added only when no stored list exists.
const int DefaultPeriods[] = {300, 314, 346, 450, 600, 720, 900, 1800};

// The leading decimal number of a version key's name ("0.9", "2 beta"); 0 when there is none.
double VersionNumber(const AnsiString& name) {
    // Example: "1.25" gives 1, then 1 + 2×0.1 + 5×0.01 = 1.25; "2 beta" gives 2; "v3" gives 0,
    // because the name does not start with a digit.
    double value = 0;
    std::size_t i = 0;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])))
        value = value * 10 + (name[i++] - '0');
    if (i < name.size() && name[i] == '.') {
        double scale = 0.1;
        for (++i; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
            value += (name[i] - '0') * scale;
            scale *= 0.1;
        }
    }
    return value;
}

// Periods are stored as signed 32-bit little-endian integers.
std::vector<int> DecodePeriods(const std::vector<unsigned char>& bytes, int n) {
    // The caller must supply at least 4n bytes. Example: bytes 2C 01 00 00 give 0x12C = 300, and
    // FF FF FF FF give -1.
    std::vector<int> periods(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const unsigned char* b = &bytes[static_cast<std::size_t>(i) * 4];
        const std::uint32_t u = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
        periods[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(u);
    }
    return periods;
}

// The inverse of DecodePeriods, lowest byte first: 300 becomes 2C 01 00 00.
std::vector<unsigned char> EncodePeriods(const std::vector<int>& periods) {
    std::vector<unsigned char> bytes;
    bytes.reserve(periods.size() * 4);
    for (int p : periods) {
        const auto u = static_cast<std::uint32_t>(p);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(u >> shift));
    }
    return bytes;
}

} // namespace

// With no subkey whose name reads as a version above 0 nothing is asked and nothing copied.
void TChirpForm::TakeOverOlderVersion(TRegistry& reg) {
    // The false argument means a missing key is not created; the function then returns without
    // asking anything.
    if (!reg.OpenKey(ProgramKey, false)) return;
    if (!reg.HasSubKeys()) {
        reg.CloseKey();
        return;
    }
    std::vector<AnsiString> names;
    reg.GetKeyNames(names);
    reg.CloseKey();
    // Points into names, so it stays valid only while that vector lives.
    const AnsiString* chosen = nullptr;
    double best = 0;
    for (const AnsiString& name : names) {
        const double v = VersionNumber(name);
        // The comparison is strict, so a tie keeps the first name listed.
        if (v > best) {
            best = v;
            chosen = &name;
        }
    }
    if (chosen == nullptr) return;
    const AnsiString question = "Do you want to use your Ionarvo Version " + *chosen + " settings?";
    if (MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes) return;
    const AnsiString oldKey = AnsiString(ProgramKey) + "\\" + *chosen;
    // The last argument false copies rather than moves, so the old key stays in place. The copy is
    // made under the current user and then under the local machine. The root is set back
    // afterwards because ReadSettings goes on using this object.
    reg.MoveKey(oldKey, VersionKey, false);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.KeyExists(oldKey)) reg.MoveKey(oldKey, VersionKey, false);
    reg.SetRootKey(HKEY_CURRENT_USER);
}

void TChirpForm::ReadSettings() {
    auto reg = std::make_unique<TRegistry>();
    reg->SetRootKey(HKEY_CURRENT_USER);
    // This runs only when this version's key is missing.
    if (!reg->KeyExists(VersionKey)) TakeOverOlderVersion(*reg);

    // The true argument creates the key. Each value is read only if it is present, so an absent
    // value leaves the setting as it was.
    if (!reg->OpenKey(VersionKey, true)) {
        ShowMessage("Ionarvo couldn't create it's registry key");
    } else {
        if (reg->ValueExists("Station Name"))
            TheChirpData.SetStationID(reg->ReadString("Station Name").c_str());
        if (reg->ValueExists("Rx Delay")) TheChirpSP.SetReceiverDelay(reg->ReadFloat("Rx Delay"));
        if (reg->ValueExists("Rx Freq")) TheChirpSP.SetRxFreq(reg->ReadFloat("Rx Freq"));
        if (reg->ValueExists("Time Ref")) {
            // Only the low byte is kept. The GPS label is enabled only for code 1.
            const auto code = static_cast<std::uint8_t>(reg->ReadInteger("Time Ref") & 0xFF);
            TheChirpSP.SetTimeRef(code);
            GPSValLbl->SetEnabled(code == 1);
        }
        if (reg->ValueExists("RMC Offset")) TheChirpGPS.SetOffset(reg->ReadInteger("RMC Offset"));
        if (reg->ValueExists("GPS Port")) GPSPort = reg->ReadString("GPS Port");
        if (reg->ValueExists("PPS Falling")) TheChirpSP.SetPPSFalling(reg->ReadBool("PPS Falling"));
        if (reg->ValueExists("Sounder Periods")) {
            const int size = reg->GetDataSize("Sounder Periods");
            // The size is divided with truncation: a 10-byte value gives n = 2 and its last 2
            // bytes are ignored. A size of zero or below gives an empty list, not the defaults.
            const int n = size > 0 ? size / 4 : 0;
            // One spare byte keeps the buffer valid when n is 0; the read takes at most 4n.
            std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * 4 + 1);
            reg->ReadBinaryData("Sounder Periods", bytes.data(), n * 4);
            for (int period : DecodePeriods(bytes, n))
                TheChirpData.AddPeriod(period);
        } else {
            for (int period : DefaultPeriods)
                TheChirpData.AddPeriod(period);
        }
    }

    // The sample rate lives under the machine-wide root. That key is opened without being created,
    // so if it is absent the rate is left unchanged.
    reg->SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg->OpenKey(VersionKey, false) && reg->ValueExists("Sample Rate"))
        TheChirpSP.SetSampleRate(reg->ReadFloat("Sample Rate"));
}

void TChirpForm::WriteSettings() {
    // KeepSettings is cleared by CleanRegistry1Click, so closing after a clean does not write the
    // deleted keys back.
    if (!KeepSettings) return;
    auto reg = std::make_unique<TRegistry>();
    reg->SetRootKey(HKEY_CURRENT_USER);
    if (reg->OpenKey(VersionKey, true)) {
        char station[20] = {};
        TheChirpData.GetStationID(station);
        reg->WriteString("Station Name", station);
        reg->WriteFloat("Rx Delay", TheChirpSP.GetReceiverDelay());
        reg->WriteFloat("Rx Freq", TheChirpSP.GetRxFreq());
        reg->WriteInteger("Time Ref", TheChirpSP.GetTimeRef());
        // GPS values are written only for time reference 1; in any other case the stored GPS
        // values stay as they were.
        if (TheChirpSP.GetTimeRef() == 1) {
            reg->WriteString("GPS Port", TheChirpGPS.GetPort());
            reg->WriteInteger("RMC Offset", TheChirpGPS.GetOffset());
            reg->WriteBool("PPS Falling", TheChirpSP.GetPPSFalling());
        }
        const int n = TheChirpData.PeriodCount();
        // With an empty list nothing is written, so the previously stored list is read again at
        // the next start.
        if (n > 0) {
            std::vector<int> periods(static_cast<std::size_t>(n));
            TheChirpData.GetPeriods(periods.data());
            const std::vector<unsigned char> bytes = EncodePeriods(periods);
            reg->WriteBinaryData("Sounder Periods", bytes.data(), static_cast<int>(bytes.size()));
        }
    }

    reg->SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg->OpenKey(VersionKey, true) && TheChirpSP.IsLocked()) {
        const double rate = TheChirpSP.GetSampleRate();
        // Both bounds are exclusive: 11025.3 is stored, 11050 is not.
        if (rate > 11000 && rate < 11050) reg->WriteFloat("Sample Rate", rate);
    }
}

void TChirpForm::CleanRegistry1Click(TObject* Sender) {
    (void)Sender;
    if (MessageDlg("Are you sure you want to remove the Ionarvo registry entries?", mtWarning,
                   TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    // This is cleared before the deletion and Close so that WriteSettings, when the window closes,
    // does nothing.
    KeepSettings = false;
    const bool ok = DeleteRegistryKeys();
    ShowMessage(ok ? "Registry entries removed. Ionarvo will now close"
                   : "Some entries could NOT be removed. Ionarvo will now close");
    Close();
}

// Older versions' keys stay, and with them every parent key that still holds one.
bool TChirpForm::DeleteRegistryKeys() {
    auto reg = std::make_unique<TRegistry>();
    bool ok = true;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        reg->SetRootKey(root);
        // Only a failure to delete the version key makes the result false; the results of deleting
        // the parent keys are not checked.
        if (reg->KeyExists(VersionKey) && !reg->DeleteKey(VersionKey)) ok = false;
        // The program key is tried before the company key, so that removing it can leave the
        // company key empty in the same pass.
        for (const char* parent : {ProgramKey, CompanyKey}) {
            if (reg->OpenKey(parent, false)) {
                const bool empty = !reg->HasSubKeys();
                reg->CloseKey();
                if (empty) reg->DeleteKey(parent);
            }
        }
    }
    return ok;
}
