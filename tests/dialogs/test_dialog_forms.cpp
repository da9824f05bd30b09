// The five dialogs as their descriptions make them, and a picture of each for looking at.
#include "ChAboutU.h"
#include "ChConfigU.h"
#include "ChParamU.h"
#include "ChPerDlgU.h"
#include "ChSlowU.h"
#include "ChirpDPU.h"
#include "dialog_fixture.h"

#include <QImage>

#include <array>

namespace dlg {
namespace {

// Adds nothing to DialogTest; it only gives these tests their own suite name.
class DialogForms : public DialogTest {};

using Box = std::array<int, 4>; // left, top, width, height
// Returns the four values in the order Box declares them, so one EXPECT_EQ compares a control's
// whole rectangle and prints all four on a mismatch.
Box Bounds(const TControl* c) {
    return {c->Left(), c->Top(), c->Width(), c->Height()};
}

// Each of the five forms must have its caption, a dialog border and screen-centred placement, must
// start hidden, and must own exactly the expected default and cancel buttons.
TEST_F(DialogForms, EachIsAFixedDialogAtTheScreenCentreWithItsEnterAndEscapeButtons) {
    struct Case {
        TForm* form;
        const char* caption;
        TButton* enter;  // the default button, or nullptr
        TButton* escape; // the cancel button, or nullptr
    };
    // The overload warning has a cancel button but no default one, while the periods and about
    // dialogs have a default button but no cancel one; a null entry means the form must have none.
    const Case cases[] = {
        {ConfigDlg, "Set Timing Reference", ConfigDlg->OKBtn, ConfigDlg->CancelBtn},
        {PeriodDlg, "Sounder Periods", PeriodDlg->OKButton, nullptr},
        {ParamForm, "Set Parameters", ParamForm->OKButton, ParamForm->CancelButton},
        {SlowDlg, "Ionarvo Warning", nullptr, SlowDlg->CancelBtn},
        {AboutForm, "About Ionarvo...", AboutForm->OKButton, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.form->Caption(), c.caption);
        EXPECT_EQ(c.form->BorderStyle(), bsDialog);
        EXPECT_EQ(c.form->Position(), poScreenCenter);
        EXPECT_FALSE(c.form->Visible());
        // Every button among the form's components is checked, so a second button marked default
        // or cancel fails the comparison just as a missing one does.
        std::vector<TButton*> defaults, cancels;
        for (int i = 0; i < c.form->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TButton*>(c.form->Components(i))) {
                if (b->Default()) defaults.push_back(b);
                if (b->Cancel()) cancels.push_back(b);
            }
        EXPECT_EQ(defaults, c.enter ? std::vector<TButton*>{c.enter} : std::vector<TButton*>{});
        EXPECT_EQ(cancels, c.escape ? std::vector<TButton*>{c.escape} : std::vector<TButton*>{});
    }
}

// Both buttons sit on one row at top 196, each 75 by 25, with the two group boxes stacked above
// them: the first spans 8 to 69 and the second 76 to 181.
TEST_F(DialogForms, TheTimingSourceDialogsLayoutAndTexts) {
    EXPECT_EQ(ConfigDlg->ClientWidth(), 223);
    EXPECT_EQ(ConfigDlg->ClientHeight(), 232);
    EXPECT_EQ(Bounds(ConfigDlg->OKBtn), (Box{19, 196, 75, 25}));
    EXPECT_EQ(Bounds(ConfigDlg->CancelBtn), (Box{115, 196, 75, 25}));
    EXPECT_EQ(Bounds(ConfigDlg->TimingGroup), (Box{16, 8, 185, 61}));
    EXPECT_EQ(Bounds(ConfigDlg->GPSGroup), (Box{16, 76, 185, 105}));
    EXPECT_EQ(ConfigDlg->TimingGroup->Caption(), "Timing Control Method");
    // Items()->Text() ends every line with a newline, the last one included.
    EXPECT_EQ(ConfigDlg->TimingGroup->Items()->Text(),
              "GPS pulse-per-second\nInterrupted audio tone (e.g. MSF)\n");
    EXPECT_EQ(ConfigDlg->GPSGroup->Caption(), "GPS Receiver Settings");
    // These five controls belong to the GPS group, so the positions checked below are within the
    // group; with the group at 16, 76, the check box at 8, 80 lies at 24, 156 in the client area.
    for (TControl* c : std::initializer_list<TControl*>{ConfigDlg->PortLbl, ConfigDlg->PortBox,
                                                        ConfigDlg->OffsLbl, ConfigDlg->OffsBox,
                                                        ConfigDlg->PPSBox})
        EXPECT_EQ(c->Parent(), ConfigDlg->GPSGroup);
    EXPECT_EQ(ConfigDlg->PortLbl->Caption(), "Serial Port");
    EXPECT_EQ(ConfigDlg->PortLbl->Top(), 20);
    EXPECT_EQ(ConfigDlg->OffsLbl->Caption(), "NMEA time offset (s):");
    EXPECT_EQ(ConfigDlg->OffsLbl->Top(), 52);
    EXPECT_EQ(ConfigDlg->PortBox->Style(), csDropDown);
    EXPECT_EQ(ConfigDlg->PortBox->Items()->Text(), "COM1\nCOM2\nCOM3\nCOM4\n");
    EXPECT_EQ(ConfigDlg->PortBox->Left(), 112);
    EXPECT_EQ(ConfigDlg->PortBox->Width(), 53);
    EXPECT_EQ(ConfigDlg->OffsBox->Left(), 112);
    EXPECT_EQ(ConfigDlg->OffsBox->Width(), 53);
    EXPECT_EQ(ConfigDlg->PPSBox->Caption(), "Falling-edge PPS");
    EXPECT_EQ(ConfigDlg->PPSBox->Left(), 8);
    EXPECT_EQ(ConfigDlg->PPSBox->Top(), 80);
}

TEST_F(DialogForms, TheOtherDialogsTexts) {
    // An ampersand in a caption marks the next letter as the keyboard accelerator; Remove starts
    // disabled until a list entry is selected.
    EXPECT_EQ(PeriodDlg->AddButton->Caption(), "&Add");
    EXPECT_EQ(PeriodDlg->RemoveButton->Caption(), "&Remove");
    EXPECT_FALSE(PeriodDlg->RemoveButton->Enabled());
    EXPECT_EQ(PeriodDlg->OKButton->Caption(), "OK");
    EXPECT_EQ(ParamForm->IDLabel->Caption(), "Station ID:");
    EXPECT_EQ(ParamForm->DelayLabel->Caption(), "Receiver delay (ms):");
    EXPECT_EQ(ParamForm->CancelButton->Caption(), "Cancel");
    EXPECT_EQ(SlowDlg->Label1->Caption(), "Warning!");
    EXPECT_EQ(SlowDlg->Label1->Font()->Color(), clRed);
    EXPECT_TRUE(SlowDlg->Label1->Font()->Style().Contains(fsBold));
    EXPECT_EQ(SlowDlg->Label2->Caption(),
              "Either your computer is busy, or it is too slow to run Ionarvo.");
    EXPECT_EQ(SlowDlg->Label2->Font()->Color(), clRed);
    EXPECT_EQ(SlowDlg->Label3->Caption(), "Audio processing has been stopped");
    EXPECT_EQ(SlowDlg->Label4->Caption(), "Click \"Retry\" to start again, or \"Cancel\" to stop.");
    EXPECT_EQ(SlowDlg->RetryBtn->Caption(), "&Retry");
    // Tab order 0 makes Retry the first control to take focus.
    EXPECT_EQ(SlowDlg->RetryBtn->TabOrder(), 0);
    EXPECT_EQ(SlowDlg->CancelBtn->Caption(), "&Cancel");
    EXPECT_EQ(AboutForm->Label1->Font()->Name(), "Times New Roman");
    EXPECT_TRUE(AboutForm->Label1->Font()->Style().Contains(fsBold));
}

TEST_F(DialogForms, EachRendersToAPicture) {
    // State is set before showing so that the periods and parameters dialogs, which load their
    // contents when shown, have something to draw.
    TheChirpSP.SetTimeRef(1);
    TheChirpData.AddPeriod(300);
    TheChirpData.AddPeriod(1200);
    TheChirpData.SetStationID("G4ABC");
    const std::pair<TForm*, const char*> forms[] = {{ConfigDlg, "dialog_timing_source"},
                                                    {PeriodDlg, "dialog_sounder_periods"},
                                                    {ParamForm, "dialog_parameters"},
                                                    {SlowDlg, "dialog_overload_warning"},
                                                    {AboutForm, "dialog_about"}};
    for (const auto& [form, name] : forms) {
        SCOPED_TRACE(name);
        form->Show(); // filled as the user sees it
        // An empty path fails the case at once; ASSERT returns from the test, so the remaining
        // forms are not rendered and this one stays shown.
        const AnsiString path = vcl::testing::RenderFormToPng(form, name);
        ASSERT_FALSE(path.empty());
        QImage picture(QString::fromStdString(path));
        ASSERT_FALSE(picture.isNull());
        // The picture must be at least as large as the client area, though it may be larger.
        EXPECT_GE(picture.width(), form->ClientWidth());
        EXPECT_GE(picture.height(), form->ClientHeight());
        // Hidden before the next form is shown, so only one dialog is up at a time.
        form->Hide();
    }
}

} // namespace
} // namespace dlg
