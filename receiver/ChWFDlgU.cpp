/*
 * Builds the waterfall control dialog in code and keeps the running waterfall windows in WFList,
 * each entry carrying its TWFForm as the item's object, which Listed casts back. NewOKBtnClick
 * checks the inputs, creates a waterfall owned by the dialog and lists it. CloseBtnClick takes an
 * entry off the list before closing and deleting its window. FeedWaterfalls walks the list, so
 * only listed windows receive points.
 */
#include "ChWFDlgU.h"

#include "ChirpWFU.h"

TWFDlg* WFDlg = nullptr;

namespace {

TLabel* MakeLabel(TWFDlg* form, TWinControl* parent, int left, int top, const AnsiString& text) {
    TLabel* label = new TLabel(form);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(text);
    return label;
}

// Every box is 73 by 21 pixels; callers choose only its position.
TEdit* MakeBox(TWFDlg* form, TWinControl* parent, int left, int top) {
    TEdit* box = new TEdit(form);
    box->SetParent(parent);
    box->SetBounds(left, top, 73, 21);
    return box;
}

// bounds carries position and size: Bounds(10, 171, 75, 25) gives a 75 by 25 button with its
// corner at 10, 171.
TButton* MakeButton(TWFDlg* form, TWinControl* parent, const AnsiString& caption,
                    const TRect& bounds) {
    TButton* button = new TButton(form);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return button;
}

} // namespace

TWFDlg::TWFDlg(TComponent* Owner) : TForm(Owner) {
    SetCaption("Waterfall Control");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(345);
    SetClientHeight(220);
    OnShow = [this](TObject* s) { FormShow(s); };

    NewGroup = new TGroupBox(this);
    NewGroup->SetCaption("New Waterfall");
    NewGroup->SetBounds(8, 8, 185, 204);
    CTLabel = MakeLabel(this, NewGroup, 10, 27, "Chirptime (s):");
    CTBox = MakeBox(this, NewGroup, 100, 23);
    PeriodLbl = MakeLabel(this, NewGroup, 10, 55, "Period (s):");
    PeriodBox = MakeBox(this, NewGroup, 100, 51);
    RangeLabel = MakeLabel(this, NewGroup, 10, 83, "Range (ms):");
    RangeBox = MakeBox(this, NewGroup, 100, 79);
    ResGroup = new TRadioGroup(this);
    ResGroup->SetParent(NewGroup);
    ResGroup->SetCaption("Resolution");
    ResGroup->SetBounds(10, 108, 163, 56);
    ResGroup->Items()->Add("1 ms/pixel");
    ResGroup->Items()->Add("0.25 ms/pixel");
    ResGroup->SetItemIndex(0);
    NewOKBtn = MakeButton(this, NewGroup, "OK", Bounds(10, 171, 75, 25));
    NewOKBtn->OnClick = [this](TObject* s) { NewOKBtnClick(s); };
    CancelBtn = MakeButton(this, NewGroup, "Cancel", Bounds(98, 171, 75, 25));
    CancelBtn->SetCancel(true);
    CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };

    ActiveGroup = new TGroupBox(this);
    ActiveGroup->SetCaption("Active Waterfalls");
    ActiveGroup->SetBounds(201, 8, 136, 204);
    WFList = new TListBox(this);
    WFList->SetParent(ActiveGroup);
    WFList->SetBounds(10, 23, 116, 140);
    WFList->OnClick = [this](TObject* s) { WFListClick(s); };
    WFList->OnDblClick = [this](TObject* s) { WFListDblClick(s); };
    CloseBtn = MakeButton(this, ActiveGroup, "Close", Bounds(30, 171, 75, 25));
    // Close acts on the selected entry, so it stays disabled until an entry is clicked.
    CloseBtn->SetEnabled(false);
    CloseBtn->OnClick = [this](TObject* s) { CloseBtnClick(s); };
}

// The cast holds because NewOKBtnClick adds only TWFForm objects to WFList.
TWFForm* TWFDlg::Listed(int index) const {
    return static_cast<TWFForm*>(WFList->Items()->Objects(index));
}

// Each showing starts from the same inputs: chirptime 0 s, range 150 ms, period 300 s, 1 ms/pixel,
// Close disabled.
void TWFDlg::FormShow(TObject* Sender) {
    (void)Sender;
    CTBox->SetText("0");
    RangeBox->SetText("150");
    PeriodBox->SetText("300");
    ResGroup->SetItemIndex(0);
    CloseBtn->SetEnabled(false);
}

void TWFDlg::NewOKBtnClick(TObject* Sender) {
    (void)Sender;
    // A text that is no number raises the conversion error here, before anything is made.
    const double chirptime = StrToFloat(CTBox->Text());
    const int period = StrToInt(PeriodBox->Text());
    const int range = StrToInt(RangeBox->Text());
    const bool fine = ResGroup->ItemIndex() == 1;

    // Both upper limits give at most 400 pixels: 100 ms at 0.25 ms/pixel and 400 ms at 1 ms/pixel.
    if (range < 10) {
        ShowMessage("Range cannot be less than 10 ms!");
        return;
    }
    if (fine && range > 100) {
        ShowMessage("Range cannot exceed 100 ms in 0.25 ms/pixel mode!");
        return;
    }
    if (!fine && range > 400) {
        ShowMessage("Range cannot exceed 400 ms in 1 ms/pixel mode!");
        return;
    }
    if (period <= 0) {
        ShowMessage("Period must be greater than zero!");
        return;
    }
    // Chirptime and period are both in seconds here: with period 300, chirptime 299.9 passes and
    // 300 is refused.
    if (chirptime < 0 || !(chirptime < period)) {
        ShowMessage("Chirptime must be positive and less than Period!");
        return;
    }

    TWFForm* waterfall = nullptr;
    try {
        waterfall = new TWFForm(this);
    } catch (...) {
        ShowMessage("Can't start a new waterfall.\nProbably out of memory.");
        return;
    }
    // SetUp takes the chirptime in ms: 1.5 s goes in as 1500.
    if (waterfall->SetUp(chirptime * 1000, period, range, fine)) {
        // The entry reads period/chirptime, for example "300/1.500" for 300 s and 1.5 s.
        WFList->Items()->AddObject(IntToStr(period) + "/" + FormatFloat("0.000", chirptime),
                                   waterfall);
        waterfall->Show();
    } else {
        // Nothing can reach a window that failed its set-up: it goes at once.
        delete waterfall;
    }
    // The dialog hides whether or not the waterfall was set up.
    Hide();
}

void TWFDlg::CancelBtnClick(TObject* Sender) {
    (void)Sender;
    Hide();
}

void TWFDlg::WFListClick(TObject* Sender) {
    (void)Sender;
    CloseBtn->SetEnabled(true);
}

// A waterfall taken off the list can never be shown or fed again, so it is released at once.
void TWFDlg::CloseBtnClick(TObject* Sender) {
    (void)Sender;
    const int index = WFList->ItemIndex();
    if (index < 0) return;
    TWFForm* waterfall = Listed(index);
    // The entry goes before the window is freed, so FeedWaterfalls never reaches a deleted window.
    WFList->Items()->Delete(index);
    // If no entry is selected after the removal, Close is disabled again.
    if (WFList->ItemIndex() < 0) CloseBtn->SetEnabled(false);
    waterfall->Close();
    delete waterfall;
}

void TWFDlg::WFListDblClick(TObject* Sender) {
    (void)Sender;
    const int index = WFList->ItemIndex();
    if (index < 0) return;
    Listed(index)->Show();
}

void TWFDlg::FeedWaterfalls(const ChirpPoint* block, int count) {
    // Every listed window gets the same block, in list order, whether shown or hidden.
    for (int i = 0; i < WFList->Items()->Count(); ++i)
        Listed(i)->AddSamples(block, count);
}
