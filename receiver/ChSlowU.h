// The overload warning: capture was stopped because processing fell behind; Retry starts it
// again.
#pragma once

#include "vcl.h"

class TSlowDlg : public TForm {
public:
    explicit TSlowDlg(TComponent* Owner);
    ~TSlowDlg() override;

    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TButton* RetryBtn;
    TButton* CancelBtn;

    void RetryBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
};

extern TSlowDlg* SlowDlg;
