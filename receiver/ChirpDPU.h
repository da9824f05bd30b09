// Detection matching, statistics rows and the sounder database.
// TheChirpData pairs each locked detection with a statistics row or with an earlier detection one
// sounder period back; TheChirpDB names the sounder from "Sounders.txt".
#pragma once

#include "ChUtilU.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <set>
#include <vector>

struct ChirpDetect;

// One statistics row: one sounder identified.
struct ChirpStatEntry {
    std::int32_t Period; // the sounder's period, s, > 0
    double Chirptime;    // mean chirptime of the detections counted, ms, [0, Period * 1000)
    double First;        // detection time of the earliest detection counted, ms of day
    double Last;         // detection time of the latest detection counted, ms of day
    std::int32_t Count;  // detections counted, >= 1
    bool Updated;        // changed since the statistics window last took it
};

class ChirpData {
public:
    // One remembered detection.
    struct ChirpHistRec {
        double DetectTime; // delay-corrected detection time, ms of day
        double SweepStart; // sweep start of the same detection, ms of day, [0, 86,400,000)
    };

    // Reserves the rows, clears both flags and stamps the statistics start time.
    void Init();

    // Matches one detection: detectTime is the delay-corrected time (ms of day), detect->Time the
    // sweep start (ms of day). True with period (s) and chirptime (ms, [0, period * 1000)) written
    // when a row matched or a new row was made; false with both untouched otherwise.
    bool AddDetection(double detectTime, const ChirpDetect* detect, int& period, double& chirptime);

    int StatCount() const { return static_cast<int>(Stats.size()); }
    bool TakeStatsChanged();
    bool TakeStatsRemoved();
    // Copies row index, Updated included and left set; an index past the table leaves out as is.
    void GetStat(unsigned index, ChirpStatEntry& out) const;
    // Returns row index's Updated and clears it; false past the table.
    bool TakeStatUpdated(unsigned index);
    void GetStartTime(UTCTimeRec& out) const { out = StartTime; }
    // Drops every row and restarts the statistics; history and periods stay.
    void ClearStats();

    // A longer text is cut to its first 19 characters (never inside a UTF-8 sequence).
    void SetStationID(const char* id);
    // out has room for 20 characters.
    void GetStationID(char* out) const;

    // Periods of 1 to 86,400 s are taken; others are refused, as the day bounds every search.
    void AddPeriod(int period);
    void RemovePeriod(int period);
    int PeriodCount() const { return static_cast<int>(Periods.size()); }
    // Writes PeriodCount() periods in ascending order.
    void GetPeriods(int* out) const;

private:
    friend struct ChirpDataTestAccess;

    // Appends the row for a new sounder of period p paired from n and h, folding in the rows of
    // a multiple period with the same chirptime. hPrevDay: h lies on the day before n.
    void AddStat(int p, const ChirpHistRec& n, const ChirpHistRec& h, bool hPrevDay);

    std::list<ChirpHistRec> History;   // every detection handed in, newest first, about 30 minutes
    std::set<int> Periods;             // periods searched for new sounders, s, ascending, 1..86,400
    std::vector<ChirpStatEntry> Stats; // the statistics rows in the order appended
    bool StatsChanged = false;         // a row was appended, updated or merged
    bool StatsRemoved = false;         // rows were merged away, so later rows moved down
    UTCTimeRec StartTime{};            // computer's UTC clock at Init or the last ClearStats
    char StationID[20] = {};           // station identifier, at most 19 characters
};

// One known sounder from "Sounders.txt".
struct ChirpDBEntry {
    std::int32_t Period; // the sounder's period, s, as written (any value that parses)
    float Chirptime;     // the sounder's chirptime, s, as written
    char Name[40];       // 1 to 39 characters, NUL-terminated
};

class ChirpDB {
public:
    ~ChirpDB();

    // Appends the sounders of "Sounders.txt" in the current directory; a file that cannot be
    // read, or is no regular file (a FIFO, a device), leaves the database as it is. Reports
    // nothing.
    void Load();
    // Appends the sounder lines read from in, up to its end, past a UTF-8 byte-order mark at its
    // start; bad lines are dropped.
    void Load(std::istream& in);

    // Writes into out (at least 40 characters) the name for period (s) and chirptime (s):
    // "US Navy" for 720 s, else the first entry of that period within one second (the
    // difference wrapped once into half a period), else "Unknown". Returns out.
    char* Lookup(int period, float chirptime, char* out) const;

private:
    friend struct ChirpDBTestAccess;

    std::vector<ChirpDBEntry> Entries; // the sounders in file order
};

// The unit's two globals: TheChirpData is built first and destroyed last.
extern ChirpData TheChirpData;
extern ChirpDB TheChirpDB;
