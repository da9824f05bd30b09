#include "ChSlowU.h"

#include "ChirpSPU.h"
#include "ChirpsU.h"

TSlowDlg* SlowDlg = nullptr;

namespace {

constexpr int FormWidth = 361;

// A label across the form with its text centred.
TLabel* CentredLabel(TForm* form, int top, const AnsiString& caption) {
    auto* label = new TLabel(form);
    label->SetAutoSize(false);
    label->SetAlignment(taCenter);
    label->SetBounds(0, top, FormWidth, 16);
    label->SetCaption(caption);
    return label;
}

} // namespace

TSlowDlg::TSlowDlg(TComponent* Owner) : TForm(Owner) {
    SetCaption("Ionarvo Warning");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(FormWidth);
    SetClientHeight(153);

    // Made first, so it comes first in the tab order and has the focus when the warning shows.
    RetryBtn = new TButton(this);
    RetryBtn->SetBounds(88, 116, 75, 25);
    RetryBtn->SetCaption("&Retry");
    RetryBtn->OnClick = [this](TObject* s) { RetryBtnClick(s); };

    CancelBtn = new TButton(this);
    CancelBtn->SetBounds(198, 116, 75, 25);
    CancelBtn->SetCaption("&Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };

    Label1 = CentredLabel(this, 8, "Warning!");
    Label1->SetHeight(30);
    Label1->Font()->SetSize(18);
    Label1->Font()->SetStyle(TFontStyles{fsBold});
    Label1->Font()->SetColor(clRed);

    Label2 =
        CentredLabel(this, 44, "Either your computer is busy, or it is too slow to run Ionarvo.");
    Label2->Font()->SetColor(clRed);

    Label3 = CentredLabel(this, 68, "Audio processing has been stopped");

    Label4 = CentredLabel(this, 88, "Click \"Retry\" to start again, or \"Cancel\" to stop.");
}

TSlowDlg::~TSlowDlg() = default;

void TSlowDlg::RetryBtnClick(TObject*) {
    // The audio has a gap: the clock must find its lock again.
    TheChirpSP.ResetTiming();
    // A failed start has shown its own message; capture then stays stopped.
    ChirpForm->StartCapture();
    Close();
}

void TSlowDlg::CancelBtnClick(TObject*) {
    Close();
}
