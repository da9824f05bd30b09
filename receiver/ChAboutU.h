// The about box: the program's name and version.
#pragma once

#include "vcl.h"

class TAboutForm : public TForm {
public:
    explicit TAboutForm(TComponent* Owner);
    ~TAboutForm() override;

    TLabel* Label1;
    TLabel* Label2; // the version line, set at every showing
    TButton* OKButton;

    void FormShow(TObject* Sender);
    void OKButtonClick(TObject* Sender);
};

extern TAboutForm* AboutForm;
