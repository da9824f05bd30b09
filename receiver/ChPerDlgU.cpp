/*
 * Builds the sounder-period dialog in code. Each showing reloads the list from the detection data,
 * and Add and Remove change both the list and the data at once, so OK only closes the dialog.
 */
#include "ChPerDlgU.h"

#include "ChirpDPU.h"

#include <memory>

TPeriodDlg* PeriodDlg = nullptr;

namespace {

// The periods a sounder may have, s.
constexpr int MinPeriod = 300;
constexpr int MaxPeriod = 1800;

} // namespace

TPeriodDlg::TPeriodDlg(TComponent* Owner) : TForm(Owner) {
    SetCaption("Sounder Periods");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(193);
    SetClientHeight(209);

    PeriodBox = new TEdit(this);
    PeriodBox->SetBounds(104, 8, 81, 21);

    AddButton = new TButton(this);
    AddButton->SetBounds(104, 36, 81, 25);
    AddButton->SetCaption("&Add");
    AddButton->OnClick = [this](TObject* s) { AddButtonClick(s); };

    PeriodList = new TListBox(this);
    PeriodList->SetBounds(8, 8, 89, 193);
    PeriodList->OnClick = [this](TObject* s) { PeriodListClick(s); };

    RemoveButton = new TButton(this);
    RemoveButton->SetBounds(104, 68, 81, 25);
    RemoveButton->SetCaption("&Remove");
    RemoveButton->SetEnabled(false);
    RemoveButton->OnClick = [this](TObject* s) { RemoveButtonClick(s); };

    OKButton = new TButton(this);
    OKButton->SetBounds(104, 176, 81, 25);
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
}

TPeriodDlg::~TPeriodDlg() = default;

void TPeriodDlg::FormShow(TObject*) {
    PeriodList->Clear();
    const int n = TheChirpData.PeriodCount();
    if (n > 0) {
        // GetPeriods is given room for exactly PeriodCount values.
        auto periods = std::make_unique<int[]>(static_cast<std::size_t>(n));
        TheChirpData.GetPeriods(periods.get());
        for (int i = 0; i < n; ++i)
            PeriodList->Items()->Add(IntToStr(periods[i]));
    }
    PeriodBox->SetText("");
    PeriodBox->SetFocus();
}

void TPeriodDlg::AddButtonClick(TObject*) {
    // Text that is not a whole number makes StrToInt raise, so nothing is added.
    const int period = StrToInt(PeriodBox->Text());
    // Both ends are allowed: 300 and 1800 are accepted, and 299 is refused.
    if (period >= MinPeriod && period <= MaxPeriod)
        InsertPeriod(period);
    else
        ShowMessage("Period must be between 300 and 1800 seconds");
}

void TPeriodDlg::InsertPeriod(int period) {
    TStrings* items = PeriodList->Items();
    int at = items->Count();
    // A linear scan keeps the list ascending. With 300, 600 and 1200 listed, 900 stops at index 2
    // and goes before 1200. A period equal to one already listed returns before the data is
    // touched.
    for (int i = 0; i < items->Count(); ++i) {
        const int listed = StrToInt(items->Strings(i));
        if (listed == period) return;
        if (listed > period) {
            at = i;
            break;
        }
    }
    items->Insert(at, IntToStr(period));
    TheChirpData.AddPeriod(period);
}

void TPeriodDlg::RemoveButtonClick(TObject*) {
    const int index = PeriodList->ItemIndex();
    if (index < 0) return;
    // Read before Delete, since the entry is gone afterwards.
    const int period = StrToInt(PeriodList->Items()->Strings(index));
    PeriodList->Items()->Delete(index);
    // Remove stays enabled only while an entry is still selected after the deletion.
    if (PeriodList->ItemIndex() < 0) RemoveButton->SetEnabled(false);
    TheChirpData.RemovePeriod(period);
}

void TPeriodDlg::PeriodListClick(TObject*) {
    RemoveButton->SetEnabled(true);
}

void TPeriodDlg::OKButtonClick(TObject*) {
    Close();
}
