#include "ChirpDPU.h"

#include "ChirpSPU.h"
#include "regularfilebuf.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <istream>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// Built in this order so that the database goes first at exit.
ChirpData TheChirpData;
ChirpDB TheChirpDB;

namespace {

constexpr double kDayMs = 86400000.0;
constexpr double kHalfDayMs = 43200000.0;
constexpr double kToleranceMs = 10.0;     // a sounder's sweeps agree to this
constexpr double kHistoryMs = 1800000.0;  // detections are remembered 30 minutes
constexpr int kMaxPeriod = 86400;         // one day: the span of every time compared
constexpr std::size_t kStationIDMax = 19; // characters, without the terminator
constexpr std::size_t kMaxLine = 80;      // characters of a sounder line, without its end

// A period's length in ms; periods are 1..86,400 s, so the 32-bit product cannot overflow.
double PeriodLength(int period) {
    return static_cast<double>(period * 1000);
}

// c moved by one period to the side of ref, when it lies over half a period away: a chirptime
// just below the period's length and one just above 0 are neighbours.
double NearSide(double c, double ref, double len) {
    const double d = c - ref;
    if (d > len / 2) return c - len;
    if (d < -len / 2) return c + len;
    return c;
}

// Brings a chirptime that went just past either end of the period back into [0, len).
double Fold(double c, double len) {
    if (c < 0) c += len;
    if (c >= len) c -= len;
    return c;
}

// White space as stream input skips it in the classic format.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips white space, then takes the longest well-formed number that starts at pos in the classic
// format ([sign] digits, and for a real number a point and an exponent) and converts it as
// stream input does; pos moves past it. Stream input alone would take the "e" of "2.0east" as
// the start of an exponent and fail, where 2.0 is the longest number there. False when no
// number starts at pos or its value is out of range.
template <class T> bool ReadNumber(std::string_view s, std::size_t& pos, T& out) {
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
    const auto digits = [s](std::size_t i) {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i;
    };
    std::size_t end = pos;
    if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
    const std::size_t mantissa = end;
    end = digits(end);
    bool any = end > mantissa;
    if constexpr (std::is_floating_point_v<T>) {
        if (end < s.size() && s[end] == '.') {
            const std::size_t fraction = end + 1;
            end = digits(fraction);
            any = any || end > fraction;
        }
        if (any && end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
            std::size_t e = end + 1;
            if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
            const std::size_t exponentEnd = digits(e);
            if (exponentEnd > e) end = exponentEnd;
        }
    }
    if (!any) return false;
    std::istringstream in(std::string(s.substr(pos, end - pos)));
    in.imbue(std::locale::classic());
    in >> out;
    if (in.fail()) return false;
    pos = end;
    return true;
}

// One sounder line; false for a line that is dropped.
bool ParseSounderLine(std::string_view line, ChirpDBEntry& out) {
    // The line is a C string: a NUL byte ends it.
    line = line.substr(0, line.find('\0'));
    if (line.empty() || line[0] == ';') return false;
    std::size_t pos = 0;
    std::int32_t period = 0;
    float chirptime = 0, unused3 = 0, unused4 = 0;
    if (!ReadNumber(line, pos, period) || !ReadNumber(line, pos, chirptime) ||
        !ReadNumber(line, pos, unused3) || !ReadNumber(line, pos, unused4))
        return false;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    // Nothing left, or 40 characters and more, is no name.
    const std::string_view name = line.substr(pos);
    if (name.empty() || name.size() >= sizeof out.Name) return false;
    out.Period = period;
    out.Chirptime = chirptime;
    std::memset(out.Name, 0, sizeof out.Name);
    std::memcpy(out.Name, name.data(), name.size());
    return true;
}

// Appends the sounder lines of buf up to its end.
void ReadSounderLines(std::streambuf& buf, std::vector<ChirpDBEntry>& entries) {
    // Notepad long wrote UTF-8 with this mark in front; it is no part of the first line.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::string line;
    line.reserve(kMaxLine + kBom.size());
    for (bool first = true;; first = false) {
        line.clear();
        std::size_t length = 0; // characters of the line, kept or not
        bool any = false;
        int c = 0;
        // Carriage returns are dropped, so CR LF and LF end a line alike.
        while ((c = buf.sbumpc()) != std::char_traits<char>::eof()) {
            any = true;
            if (c == '\n') break;
            if (c == '\r') continue;
            if (line.size() < kMaxLine + kBom.size()) line.push_back(static_cast<char>(c));
            ++length;
        }
        if (!any) return;
        if (first && line.starts_with(kBom)) {
            line.erase(0, kBom.size());
            length -= kBom.size();
        }
        // An overlong line is dropped whole; reading goes on with the next.
        ChirpDBEntry e{};
        if (length <= kMaxLine && ParseSounderLine(line, e)) entries.push_back(e);
        if (c == std::char_traits<char>::eof()) return;
    }
}

} // namespace

// ---- ChirpData ----------------------------------------------------------------------------

void ChirpData::Init() {
    Stats.reserve(50);
    StatsChanged = false;
    StatsRemoved = false;
    GetUTCTime(&StartTime);
}

bool ChirpData::AddDetection(double detectTime, const ChirpDetect* detect, int& period,
                             double& chirptime) {
    if (!detect) return false;
    const double t = detect->Time;
    // A time off the clock's day would stop the pruning for good; such input is not remembered.
    if (!std::isfinite(detectTime) || !(t >= 0 && t < kDayMs)) return false;
    const ChirpHistRec n{detectTime, t};
    bool matched = false;

    // Rows in table order; the first within tolerance takes the detection.
    for (ChirpStatEntry& row : Stats) {
        const double len = PeriodLength(row.Period);
        const double ct = std::fmod(t, len);
        const double c = NearSide(ct, row.Chirptime, len);
        if (std::fabs(c - row.Chirptime) <= kToleranceMs) {
            row.Chirptime = Fold((row.Chirptime * row.Count + c) / (row.Count + 1), len);
            row.Count += 1;
            row.Last = detectTime;
            row.Updated = true;
            StatsChanged = true;
            period = row.Period;
            chirptime = ct;
            matched = true;
            break;
        }
    }

    // Else a detection exactly one period back: smallest period first, newest record first.
    if (!matched) {
        for (int p : Periods) {
            const double len = PeriodLength(p);
            const bool wrapped = t - len < 0;
            const double x = wrapped ? t - len + kDayMs : t - len;
            for (const ChirpHistRec& h : History) {
                // Instants either side of midnight are a day apart as plain numbers.
                double d = h.SweepStart - x;
                int dayShift = 0;
                if (d > kHalfDayMs) {
                    d -= kDayMs;
                    dayShift = -1;
                } else if (d < -kHalfDayMs) {
                    d += kDayMs;
                    dayShift = 1;
                }
                if (std::fabs(d) <= kToleranceMs) {
                    const bool prevDay = wrapped ? dayShift != 1 : dayShift == -1;
                    period = p;
                    chirptime = std::fmod(t, len);
                    AddStat(p, n, h, prevDay);
                    matched = true;
                    break;
                }
            }
            if (matched) break;
        }
    }

    // At most one record goes per call, after the search has seen it.
    if (!History.empty()) {
        double age = t - History.back().SweepStart;
        if (age < 0) age += kDayMs;
        if (age > kHistoryMs) History.pop_back();
    }
    History.push_front(n);
    return matched;
}

void ChirpData::AddStat(int p, const ChirpHistRec& n, const ChirpHistRec& h, bool hPrevDay) {
    const double len = PeriodLength(p);
    const double cNew = std::fmod(n.SweepStart, len);
    ChirpStatEntry r{p, cNew, h.DetectTime, n.DetectTime, 1, true};

    // Rows of a multiple period with the same chirptime fold into the new row. The test is
    // against cNew alone, so going on from the removed row's place sees every row once, as a
    // fresh scan from the first row would.
    bool merged = false;
    for (std::size_t i = 0; i < Stats.size();) {
        const ChirpStatEntry& q = Stats[i];
        const double cq = NearSide(std::fmod(q.Chirptime, len), cNew, len);
        if (q.Period % p == 0 && std::fabs(cq - cNew) <= kToleranceMs) {
            r.Chirptime = (r.Count * r.Chirptime + q.Count * cq) / (r.Count + q.Count);
            r.Count += q.Count;
            if (IsLaterTimeOfDay(q.First, r.First)) r.First = q.First;
            Stats.erase(Stats.begin() + static_cast<std::ptrdiff_t>(i));
            StatsChanged = true;
            StatsRemoved = true;
            merged = true;
            continue;
        }
        ++i;
    }

    if (!merged) {
        // The earlier sweep reckoned in the new one's day, so a pair across midnight averages
        // as one sounder even when the period does not divide the day.
        const double hs = hPrevDay ? h.SweepStart - kDayMs : h.SweepStart;
        double cOld = std::fmod(hs, len);
        if (cOld < 0) cOld += len;
        cOld = NearSide(cOld, cNew, len);
        r.Chirptime = (cNew + cOld) / 2;
        r.Count = 2;
    }
    r.Chirptime = Fold(r.Chirptime, len);
    Stats.push_back(r);
    StatsChanged = true;
}

bool ChirpData::TakeStatsChanged() {
    const bool v = StatsChanged;
    StatsChanged = false;
    return v;
}

bool ChirpData::TakeStatsRemoved() {
    const bool v = StatsRemoved;
    StatsRemoved = false;
    return v;
}

void ChirpData::GetStat(unsigned index, ChirpStatEntry& out) const {
    if (index < Stats.size()) out = Stats[index];
}

bool ChirpData::TakeStatUpdated(unsigned index) {
    if (index >= Stats.size()) return false;
    const bool v = Stats[index].Updated;
    Stats[index].Updated = false;
    return v;
}

void ChirpData::ClearStats() {
    Stats.clear(); // keeps the reserved room
    StatsChanged = false;
    StatsRemoved = false;
    GetUTCTime(&StartTime);
}

void ChirpData::SetStationID(const char* id) {
    std::size_t len = 0;
    if (id) {
        while (len < kStationIDMax && id[len] != '\0')
            ++len;
        // A cut through a UTF-8 sequence would leave half a character: cut before its lead byte.
        const auto cont = [&](std::size_t i) {
            return (static_cast<unsigned char>(id[i]) & 0xC0) == 0x80;
        };
        if (len == kStationIDMax && id[len] != '\0' && cont(len)) {
            std::size_t k = len;
            while (k > 0 && len - k < 3 && cont(k - 1))
                --k;
            if (k > 0 && (static_cast<unsigned char>(id[k - 1]) & 0xC0) == 0xC0) len = k - 1;
        }
        std::memcpy(StationID, id, len);
    }
    std::memset(StationID + len, 0, sizeof StationID - len);
}

void ChirpData::GetStationID(char* out) const {
    std::memcpy(out, StationID, sizeof StationID);
}

void ChirpData::AddPeriod(int period) {
    if (period >= 1 && period <= kMaxPeriod) Periods.insert(period);
}

void ChirpData::RemovePeriod(int period) {
    Periods.erase(period);
}

void ChirpData::GetPeriods(int* out) const {
    for (int p : Periods)
        *out++ = p;
}

// ---- ChirpDB ------------------------------------------------------------------------------

ChirpDB::~ChirpDB() = default;

void ChirpDB::Load() {
    Entries.reserve(20);
    // Only a regular file is read: a FIFO would hold the start-up until a writer came, and a link
    // to a device such as /dev/zero would never end.
    RegularFileBuf buf;
    if (!buf.Open("Sounders.txt")) return;
    std::istream in(&buf);
    Load(in);
}

void ChirpDB::Load(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    if (!buf) return;
    // A read error (a folder of that name, a failing disk) ends loading with what was read: the
    // catch is empty on purpose.
    try {
        ReadSounderLines(*buf, Entries);
    } catch (const std::exception&) { // NOLINT(bugprone-empty-catch)
    }
}

char* ChirpDB::Lookup(int period, float chirptime, char* out) const {
    static constexpr char kNavy[] = "US Navy";
    static constexpr char kUnknown[] = "Unknown";
    if (period == 720) {
        std::memcpy(out, kNavy, sizeof kNavy);
        return out;
    }
    const int half = period / 2;
    for (const ChirpDBEntry& e : Entries) {
        if (e.Period != period) continue;
        float diff = chirptime - e.Chirptime;
        if (diff < -static_cast<float>(half))
            diff = diff + static_cast<float>(period);
        else if (diff > static_cast<float>(half))
            diff = diff - static_cast<float>(period);
        if (std::fabs(diff) <= 1.0f) {
            std::memcpy(out, e.Name, std::strlen(e.Name) + 1);
            return out;
        }
    }
    std::memcpy(out, kUnknown, sizeof kUnknown);
    return out;
}
