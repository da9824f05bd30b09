// Access to the private state of the unit's classes, for tests and fuzz targets.
#pragma once

#include "ChirpDPU.h"

struct ChirpDataTestAccess {
    static std::list<ChirpData::ChirpHistRec>& History(ChirpData& d) { return d.History; }
    static std::vector<ChirpStatEntry>& Stats(ChirpData& d) { return d.Stats; }
};

struct ChirpDBTestAccess {
    static const std::vector<ChirpDBEntry>& Entries(const ChirpDB& db) { return db.Entries; }
};
