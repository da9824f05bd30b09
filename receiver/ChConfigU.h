// The timing source dialog: GPS pulse-per-second (with its serial port, NMEA offset and pulse
// polarity) or interrupted audio tone. Applied on OK only.
#pragma once

#include "vcl.h"

class TConfigDlg : public TForm {
public:
    explicit TConfigDlg(TComponent* Owner);

    TButton* OKBtn;
    TButton* CancelBtn;
    TRadioGroup* TimingGroup; // item 0 GPS (timing reference 1), item 1 tone (0), -1 none (2)
    TGroupBox* GPSGroup;
    TLabel* PortLbl;
    TComboBox* PortBox; // the entry chosen from the list names the port; typed text is not used
    TLabel* OffsLbl;
    TEdit* OffsBox;    // NMEA time offset, whole seconds; applied only when edited
    TCheckBox* PPSBox; // take the pulse per second on its falling edge

    void FormShow(TObject* Sender);
    void TimingGroupClick(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);

    // The five GPS controls enabled exactly while item 0 is chosen.
    void EnableGPSControls();
};

extern TConfigDlg* ConfigDlg;
