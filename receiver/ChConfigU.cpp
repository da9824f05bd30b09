/*
 * Builds the timing-reference dialog in code and moves settings between it and the signal
 * processor and GPS objects. FormShow loads the current time reference, NMEA offset, port and
 * pulse polarity into the controls, and OKBtnClick applies them. TimingGroupClick and FormShow
 * both call EnableGPSControls, so the GPS controls follow the chosen item. Cancel, and OK with no
 * item chosen, only hide the dialog.
 */
#include "ChConfigU.h"

#include "ChirpGPSU.h"
#include "ChirpSPU.h"
#include "ChirpsU.h"

TConfigDlg* ConfigDlg = nullptr;

namespace {

// Timing reference codes of the signal processor.
constexpr std::uint8_t TimeRefTone = 0;
// These codes and the radio items run in opposite order, so FormShow and OKBtnClick map between
// them rather than using the item index as the code.
constexpr std::uint8_t TimeRefGPS = 1;

// Radio items.
constexpr int GPSItem = 0;
constexpr int ToneItem = 1;

} // namespace

TConfigDlg::TConfigDlg(TComponent* Owner) : TForm(Owner) {
    SetCaption("Set Timing Reference");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(223);
    SetClientHeight(232);

    OKBtn = new TButton(this);
    OKBtn->SetBounds(19, 196, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };

    CancelBtn = new TButton(this);
    CancelBtn->SetBounds(115, 196, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };

    TimingGroup = new TRadioGroup(this);
    TimingGroup->SetBounds(16, 8, 185, 61);
    TimingGroup->SetCaption("Timing Control Method");
    TimingGroup->Items()->Add("GPS pulse-per-second");
    TimingGroup->Items()->Add("Interrupted audio tone (e.g. MSF)");
    TimingGroup->OnClick = [this](TObject* s) { TimingGroupClick(s); };

    GPSGroup = new TGroupBox(this);
    GPSGroup->SetBounds(16, 76, 185, 105);
    GPSGroup->SetCaption("GPS Receiver Settings");

    PortLbl = new TLabel(GPSGroup);
    PortLbl->SetLeft(8);
    PortLbl->SetTop(20);
    PortLbl->SetCaption("Serial Port");

    PortBox = new TComboBox(GPSGroup);
    PortBox->SetBounds(112, 16, 53, 21);
    PortBox->SetStyle(csDropDown);
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
        PortBox->Items()->Add(port);
    PortBox->SetText("COM1");

    OffsLbl = new TLabel(GPSGroup);
    OffsLbl->SetLeft(8);
    OffsLbl->SetTop(52);
    OffsLbl->SetCaption("NMEA time offset (s):");

    OffsBox = new TEdit(GPSGroup);
    OffsBox->SetBounds(112, 48, 53, 21);
    OffsBox->SetText("0");

    PPSBox = new TCheckBox(GPSGroup);
    PPSBox->SetBounds(8, 80, 120, 17);
    PPSBox->SetCaption("Falling-edge PPS");

    OnShow = [this](TObject* s) { FormShow(s); };
}

void TConfigDlg::FormShow(TObject*) {
    switch (TheChirpSP.GetTimeRef()) {
    case TimeRefTone:
        TimingGroup->SetItemIndex(ToneItem);
        break;
    case TimeRefGPS:
        TimingGroup->SetItemIndex(GPSItem);
        break;
    // Any other timing reference selects no item, which also disables the GPS controls and makes
    // OK apply nothing.
    default:
        TimingGroup->SetItemIndex(-1);
        break;
    }
    EnableGPSControls();

    OffsBox->SetText(IntToStr(TheChirpGPS.GetOffset()));
    // Cleared so that OK sets the offset only when the user has edited it, not from the value just
    // loaded.
    OffsBox->SetModified(false);

    // An unknown port selects nothing and leaves the box empty.
    const AnsiString port = TheChirpGPS.GetPort();
    int found = -1;
    for (int i = 0; i < PortBox->Items()->Count(); ++i)
        if (SameText(PortBox->Items()->Strings(i), port)) {
            found = i;
            break;
        }
    PortBox->SetItemIndex(found);

    PPSBox->SetChecked(TheChirpSP.GetPPSFalling());
}

void TConfigDlg::EnableGPSControls() {
    const bool gps = TimingGroup->ItemIndex() == GPSItem;
    PortLbl->SetEnabled(gps);
    PortBox->SetEnabled(gps);
    OffsLbl->SetEnabled(gps);
    OffsBox->SetEnabled(gps);
    PPSBox->SetEnabled(gps);
}

void TConfigDlg::TimingGroupClick(TObject*) {
    EnableGPSControls();
}

void TConfigDlg::OKBtnClick(TObject*) {
    switch (TimingGroup->ItemIndex()) {
    case GPSItem: {
        // An unconvertible offset raises here, before anything is applied.
        if (OffsBox->Modified()) TheChirpGPS.SetOffset(StrToInt(OffsBox->Text()));
        const int entry = PortBox->ItemIndex();
        // When no entry is chosen, an empty port name is passed to Open.
        const AnsiString port = entry >= 0 ? PortBox->Items()->Strings(entry) : AnsiString();
        // On failure the dialog stays open and the time reference is unchanged, but an edited
        // offset has already been set.
        if (!TheChirpGPS.Open(port)) {
            ShowMessage("Couldn't initialise serial port");
            return;
        }
        TheChirpSP.SetTimeRef(TimeRefGPS);
        TheChirpSP.SetPPSFalling(PPSBox->Checked());
        ChirpForm->GPSValLbl->SetEnabled(true);
        Hide();
        break;
    }
    case ToneItem:
        // Switching to the tone releases the serial port and greys the GPS value label on the main
        // form.
        TheChirpGPS.Close();
        ChirpForm->GPSValLbl->SetEnabled(false);
        TheChirpSP.SetTimeRef(TimeRefTone);
        Hide();
        break;
    // With no item chosen, the dialog closes without changing anything.
    default:
        Hide();
        break;
    }
}

void TConfigDlg::CancelBtnClick(TObject*) {
    Hide();
}
