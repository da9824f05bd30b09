// The statistics window: one row per sounder found (period, chirptime, first and last heard,
// count), following the statistics rows of TheChirpData, saved as a text file on request.
#pragma once

#include "ChirpDPU.h"
#include "vcl.h"

class TStatsForm : public TForm {
public:
    explicit TStatsForm(TComponent* Owner);
    ~TStatsForm() override;

    // Row 0 holds the headings; grid row i + 1 shows statistics row i. Columns: period (s),
    // chirptime (s, five decimals), first and last heard (hh:mm UTC), count.
    TStringGrid* StatsGrid;
    TMainMenu* StatsMenu;
    TMenuItem* FileItem;
    TMenuItem* SaveAsItem;
    TMenuItem* Edit1;
    TMenuItem* ClearTable1;
    TSaveDialog* SaveDlg;

    void FormCreate(TObject* Sender);
    // Rewrites the grid rows whose statistics rows changed; every row after a merge, nothing
    // when nothing changed. Called after every buffer that handled a detection.
    void UpdateTable();
    // Writes the five cells of grid row index + 1 (index counted from 0) from entry.
    void ShowEntry(int index, const ChirpStatEntry* entry);
    void SaveAsItemClick(TObject* Sender);
    // Writes the header and the grid's rows to FileName (CR LF line ends). A file that cannot be
    // created is silently not written.
    void SaveTable(AnsiString FileName);
    // Drops every statistics row and empties the table; no question asked.
    void ClearTable1Click(TObject* Sender);
};

extern TStatsForm* StatsForm;
