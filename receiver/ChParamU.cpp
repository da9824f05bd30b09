#include "ChParamU.h"

#include "ChirpDPU.h"
#include "ChirpSPU.h"

TParamForm* ParamForm = nullptr;

namespace {

// Room of the detection data's station identifier, without its terminating zero.
constexpr int StationIDRoom = 19;

} // namespace

TParamForm::TParamForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Set Parameters");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(249);
    SetClientHeight(105);

    IDLabel = new TLabel(this);
    IDLabel->SetLeft(8);
    IDLabel->SetTop(12);
    IDLabel->SetCaption("Station ID:");

    IDBox = new TEdit(this);
    IDBox->SetBounds(128, 8, 113, 21);
    // Typing stops where the stored identifier ends; OK still cuts a longer text.
    IDBox->SetMaxLength(StationIDRoom);

    DelayLabel = new TLabel(this);
    DelayLabel->SetLeft(8);
    DelayLabel->SetTop(44);
    DelayLabel->SetCaption("Receiver delay (ms):");

    DelayBox = new TEdit(this);
    DelayBox->SetBounds(128, 40, 113, 21);

    OKButton = new TButton(this);
    OKButton->SetBounds(40, 72, 75, 25);
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };

    CancelButton = new TButton(this);
    CancelButton->SetBounds(134, 72, 75, 25);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetCancel(true);
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
}

TParamForm::~TParamForm() = default;

void TParamForm::FormShow(TObject*) {
    char id[StationIDRoom + 1] = {};
    TheChirpData.GetStationID(id);
    IDBox->SetText(id);
    DelayBox->SetText(FloatToStr(TheChirpSP.GetReceiverDelay()));
}

void TParamForm::OKButtonClick(TObject*) {
    // The detection data keeps the first 19 characters of a longer identifier.
    TheChirpData.SetStationID(IDBox->Text().c_str());
    TheChirpSP.SetReceiverDelay(StrToFloat(DelayBox->Text()));
    Hide();
}

void TParamForm::CancelButtonClick(TObject*) {
    Hide();
}
