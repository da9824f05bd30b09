// The waterfall control dialog: starts waterfall windows, lists the running ones, brings back
// or ends them, and hands every listed one each buffer's waterfall block.
#pragma once

#include "ChirpSPU.h"
#include "vcl.h"

class TWFForm;

class TWFDlg : public TForm {
public:
    explicit TWFDlg(TComponent* Owner);

    TGroupBox* NewGroup;
    TLabel* CTLabel;
    TEdit* CTBox;
    TLabel* PeriodLbl;
    TEdit* PeriodBox;
    TLabel* RangeLabel;
    TEdit* RangeBox;
    TRadioGroup* ResGroup;
    TButton* NewOKBtn;
    TButton* CancelBtn;
    TGroupBox* ActiveGroup;
    TListBox* WFList; // one entry "period/chirptime" per running waterfall, its TWFForm as object
    TButton* CloseBtn;

    // Hands one buffer's block of waterfall points (count of them, 0 to 512) to every listed
    // waterfall, hidden ones included, in list order.
    void FeedWaterfalls(const ChirpPoint* block, int count);

    void FormShow(TObject* Sender);
    void NewOKBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
    void WFListClick(TObject* Sender);
    void CloseBtnClick(TObject* Sender);
    void WFListDblClick(TObject* Sender);

private:
    TWFForm* Listed(int index) const;
};

extern TWFDlg* WFDlg;
