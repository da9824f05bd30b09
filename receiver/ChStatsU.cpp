#include "ChStatsU.h"

#include "ChUtilU.h"
#include "ChirpSPU.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

TStatsForm* StatsForm = nullptr;

namespace {

constexpr int ColumnCount = 5;
constexpr int ColumnWidths[ColumnCount] = {49, 80, 53, 49, 51};
constexpr const char* Headings[ColumnCount] = {"Period", "Chirptime", "First", "Last", "Count"};

// Windows text files: every line ends with CR LF, whatever the platform writes natively.
constexpr const char* LineEnd = "\r\n";

// hh:mm of a time of day, truncated, as the table shows it.
AnsiString HoursMinutes(double ms) {
    return FormatFloat("00':'", MsToHours(ms)) + FormatFloat("00", MsToMinutes(ms));
}

// The receive frequency as "%#.8g" prints it: eight significant digits, trailing zeros and the
// point kept. Printed through a stream of the classic locale, so the file carries a point
// whatever numeric locale the process runs in.
AnsiString FrequencyText(double khz) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::showpoint << std::setprecision(8) << khz;
    return text.str();
}

} // namespace

TStatsForm::TStatsForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Ionarvo - Sounder Statistics");
    SetPosition(poScreenCenter);

    StatsMenu = new TMainMenu(this);
    FileItem = new TMenuItem(this);
    FileItem->SetCaption("&File");
    SaveAsItem = new TMenuItem(this);
    SaveAsItem->SetCaption("Save &As");
    SaveAsItem->OnClick = [this](TObject* s) { SaveAsItemClick(s); };
    FileItem->Add(SaveAsItem);
    StatsMenu->Items()->Add(FileItem);
    Edit1 = new TMenuItem(this);
    Edit1->SetCaption("&Edit");
    ClearTable1 = new TMenuItem(this);
    ClearTable1->SetCaption("&Clear Table");
    ClearTable1->OnClick = [this](TObject* s) { ClearTable1Click(s); };
    Edit1->Add(ClearTable1);
    StatsMenu->Items()->Add(Edit1);
    SetMenu(StatsMenu);
    // The window's outer size, menu bar included: set after the menu, which would grow it.
    SetWidth(298);
    SetHeight(375);

    StatsGrid = new TStringGrid(this);
    StatsGrid->SetAlign(alClient);
    StatsGrid->SetColCount(ColumnCount);
    StatsGrid->SetFixedCols(0);
    StatsGrid->SetFixedRows(1);
    StatsGrid->SetRowCount(2);
    StatsGrid->SetDefaultRowHeight(20);
    for (int c = 0; c < ColumnCount; ++c)
        StatsGrid->SetColWidths(c, ColumnWidths[c]);
    StatsGrid->Font()->SetName("MS Sans Serif");
    StatsGrid->Font()->SetHeight(-11);
    StatsGrid->Font()->SetStyle(TFontStyles{fsBold});
    // Read-only: the cells show the detection data, they are not a place to type.
    StatsGrid->SetOptions(
        TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect});

    SaveDlg = new TSaveDialog(this);
    SaveDlg->SetTitle("Save Statistics Table As");
    SaveDlg->SetFilter("Text files (*.txt)|*.txt");
    SaveDlg->SetDefaultExt("txt");
    SaveDlg->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});

    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TStatsForm::~TStatsForm() = default;

void TStatsForm::FormCreate(TObject* Sender) {
    (void)Sender;
    // Rows as high as the font's characters plus a margin: 18 pixels for a height of -11.
    StatsGrid->SetDefaultRowHeight(7 - StatsGrid->Font()->Height());
    for (int c = 0; c < ColumnCount; ++c)
        StatsGrid->SetCells(c, 0, Headings[c]);
}

void TStatsForm::UpdateTable() {
    if (!TheChirpData.TakeStatsChanged()) return;
    const int count = TheChirpData.StatCount();
    StatsGrid->SetRowCount(count + 1);
    ChirpStatEntry entry{};
    if (TheChirpData.TakeStatsRemoved()) {
        // Rows behind a merged one moved up: every grid row may show another row now.
        for (int i = 0; i < count; ++i) {
            TheChirpData.GetStat(static_cast<unsigned>(i), entry);
            ShowEntry(i, &entry);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            if (!TheChirpData.TakeStatUpdated(static_cast<unsigned>(i))) continue;
            TheChirpData.GetStat(static_cast<unsigned>(i), entry);
            ShowEntry(i, &entry);
        }
    }
}

void TStatsForm::ShowEntry(int index, const ChirpStatEntry* entry) {
    const int row = index + 1;
    StatsGrid->SetCells(0, row, IntToStr(static_cast<int>(entry->Period)));
    StatsGrid->SetCells(1, row, FormatFloat("0.00000", entry->Chirptime * 0.001));
    StatsGrid->SetCells(2, row, HoursMinutes(entry->First));
    StatsGrid->SetCells(3, row, HoursMinutes(entry->Last));
    StatsGrid->SetCells(4, row, IntToStr(static_cast<int>(entry->Count)));
}

void TStatsForm::SaveAsItemClick(TObject* Sender) {
    (void)Sender;
    if (SaveDlg->Execute()) SaveTable(SaveDlg->FileName());
}

void TStatsForm::SaveTable(AnsiString FileName) {
    // Binary, so that the CR LF line ends go out exactly as written.
    std::ofstream file(FileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open()) return;

    char stationID[20] = {};
    TheChirpData.GetStationID(stationID);
    UTCTimeRec start{};
    TheChirpData.GetStartTime(start);
    UTCTimeRec now{};
    GetUTCTime(&now);
    char gpsClock[32];
    std::snprintf(gpsClock, sizeof gpsClock, "%02d:%02d:%02d", TheChirpSP.GetHours(),
                  TheChirpSP.GetMinutes(), TheChirpSP.GetSeconds());

    // A failed write (a full disk) is not reported; the lines after it are not tried.
    auto writeLine = [&file](const AnsiString& text) {
        if (!file.good()) return;
        file << text << LineEnd;
        file.flush();
    };
    writeLine(AnsiString("Chirp Beacons ") + stationID + " Statistics");
    writeLine("Start (computer clock UTC): " + AnsiString(UTCTimeText(start)));
    writeLine("End (computer clock UTC): " + AnsiString(UTCTimeText(now)));
    writeLine(AnsiString("End (GPS clock UTC): ") + gpsClock);
    writeLine("Frequency " + FrequencyText(TheChirpSP.GetRxFreq()) + " kHz");
    for (int row = 1; row < StatsGrid->RowCount(); ++row) {
        AnsiString line;
        for (int c = 0; c < ColumnCount; ++c) {
            line = line + StatsGrid->Cells(c, row);
            if (c < ColumnCount - 1) line = line + "  ";
        }
        writeLine(line);
    }
    file.close();
}

void TStatsForm::ClearTable1Click(TObject* Sender) {
    (void)Sender;
    TheChirpData.ClearStats();
    StatsGrid->SetRowCount(2);
    for (int c = 0; c < ColumnCount; ++c)
        StatsGrid->SetCells(c, 1, "");
}
