// The sounder periods dialog: the periods, in whole seconds, searched for new sounders. Every
// addition and removal goes to the detection data at once.
#pragma once

#include "vcl.h"

class TPeriodDlg : public TForm {
public:
    explicit TPeriodDlg(TComponent* Owner);
    ~TPeriodDlg() override;

    TEdit* PeriodBox; // the period to add, s
    TButton* AddButton;
    TListBox* PeriodList;  // the periods as decimal texts, ascending, no duplicates
    TButton* RemoveButton; // enabled by a selection, disabled by a removal
    TButton* OKButton;

    void FormShow(TObject* Sender);
    void AddButtonClick(TObject* Sender);
    void RemoveButtonClick(TObject* Sender);
    void PeriodListClick(TObject* Sender);
    void OKButtonClick(TObject* Sender);

    // Puts period (s) into the list before the first larger one and into the period set; a
    // period already listed changes nothing.
    void InsertPeriod(int period);
};

extern TPeriodDlg* PeriodDlg;
