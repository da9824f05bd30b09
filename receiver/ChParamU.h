// The parameters dialog: the station identifier and the receiver delay.
#pragma once

#include "vcl.h"

class TParamForm : public TForm {
public:
    explicit TParamForm(TComponent* Owner);
    ~TParamForm() override;

    TLabel* IDLabel;
    TEdit* IDBox; // station identifier, at most 19 characters
    TLabel* DelayLabel;
    TEdit* DelayBox; // receiver delay, ms, any number
    TButton* OKButton;
    TButton* CancelButton;

    void FormShow(TObject* Sender);
    void OKButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
};

extern TParamForm* ParamForm;
