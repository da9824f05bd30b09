// The parameters dialog: the station identifier and the receiver delay loaded at every showing,
// stored by OK in order, dropped by Cancel; the number check and the identifier's room.
#include "ChParamU.h"
#include "ChirpDPU.h"
#include "ChirpSPU.h"
#include "dialog_fixture.h"

#include <QTest>

namespace dlg {
namespace {

// The dialog is opened through the main window's menu item, as a user would open it, rather than
// by showing the form directly.
class Parameters : public DialogTest {
protected:
    // A failed ASSERT here returns from Open only; the calling test carries on, so its later
    // expectations report the failure as well.
    void Open() {
        ChirpForm->Parameters1->Click();
        ASSERT_TRUE(ParamForm->Visible());
    }
    // The 20-byte buffer holds the at most 19 characters ChirpData keeps, plus the terminator.
    static std::string StationID() {
        char id[20];
        TheChirpData.GetStationID(id);
        return id;
    }
};

// The dialog shows the stored identifier and delay each time it opens, and OK writes both back;
// the second pass checks that the stored values come back.
TEST_F(Parameters, ShowingLoadsTheSettingsAndOKStoresTheEdits) {
    TheChirpData.SetStationID("G4ABC");
    TheChirpSP.SetReceiverDelay(12.25);
    Open();
    EXPECT_EQ(ParamForm->IDBox->Text(), "G4ABC");
    EXPECT_EQ(ParamForm->DelayBox->Text(), "12.25");
    TypeInto(ParamForm->IDBox, "PA3XYZ Utrecht");
    TypeInto(ParamForm->DelayBox, "-3.5"); // any number: negative delays are stored as typed
    // Return presses the default OK button.
    Press(ParamForm, Qt::Key_Return);
    EXPECT_FALSE(ParamForm->Visible());
    EXPECT_EQ(StationID(), "PA3XYZ Utrecht");
    EXPECT_EQ(TheChirpSP.GetReceiverDelay(), -3.5);
    // No message box was raised for valid input.
    EXPECT_TRUE(dialogs->Messages().empty());

    Open();
    EXPECT_EQ(ParamForm->IDBox->Text(), "PA3XYZ Utrecht");
    EXPECT_EQ(ParamForm->DelayBox->Text(), "-3.5");
    TypeInto(ParamForm->IDBox, ""); // an empty identifier is stored as such
    TypeInto(ParamForm->DelayBox, "0");
    // Focus moves to the identifier box so that Enter is tried from there as well as from the
    // delay box.
    ParamForm->IDBox->SetFocus();
    Press(ParamForm, Qt::Key_Return); // Enter in either box
    EXPECT_FALSE(ParamForm->Visible());
    EXPECT_EQ(StationID(), "");
    EXPECT_EQ(TheChirpSP.GetReceiverDelay(), 0.0);
}

// The edit box itself limits input to 19 characters, so the cut happens while typing and OK stores
// what the box shows.
TEST_F(Parameters, AnIdentifierLongerThan19CharactersIsCut) {
    Open();
    TypeInto(ParamForm->IDBox, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"); // the box takes 19 of them
    EXPECT_EQ(ParamForm->IDBox->Text(), "ABCDEFGHIJKLMNOPQRS");
    Click(ParamForm->OKButton);
    EXPECT_EQ(StationID(), "ABCDEFGHIJKLMNOPQRS");
}

// OK stores the identifier first and only then converts the delay. A failed conversion shows its
// message, keeps the dialog open with the text as typed, and leaves the delay as it was.
TEST_F(Parameters, ADelayThatIsNoNumberStopsOKAfterTheIdentifier) {
    TheChirpData.SetStationID("OLD");
    TheChirpSP.SetReceiverDelay(4);
    // An empty box, letters, a comma as decimal separator and a trailing unit are all refused.
    for (const char* text : {"", "abc", "1,5", "2.5ms"}) {
        SCOPED_TRACE(text);
        dialogs->Clear();
        Open();
        TypeInto(ParamForm->IDBox, "NEW");
        TypeInto(ParamForm->DelayBox, text);
        Click(ParamForm->OKButton);
        EXPECT_EQ(dialogs->Messages(),
                  std::vector<AnsiString>{"'" + AnsiString(text) +
                                          "' is not a valid floating point value"});
        EXPECT_TRUE(ParamForm->Visible());
        EXPECT_EQ(StationID(), "NEW"); // stored before the conversion
        EXPECT_EQ(TheChirpSP.GetReceiverDelay(), 4.0);
        EXPECT_EQ(ParamForm->DelayBox->Text(), text);
        Click(ParamForm->CancelButton);
        // The failed OK already stored NEW, so the identifier is reset before the next case.
        TheChirpData.SetStationID("OLD");
    }
}

// All three ways close the dialog without storing; reopening shows the stored values, so the edits
// are not kept in the boxes either.
TEST_F(Parameters, CancelEscapeAndTheCloseBoxDropTheEdits) {
    TheChirpData.SetStationID("G4ABC");
    TheChirpSP.SetReceiverDelay(7.5);
    enum Way { CancelButton, Escape, CloseBoxOfWindow };
    for (Way way : {CancelButton, Escape, CloseBoxOfWindow}) {
        // The trace shows the enum's number: 0, 1 or 2.
        SCOPED_TRACE(way);
        Open();
        TypeInto(ParamForm->IDBox, "EDITED");
        TypeInto(ParamForm->DelayBox, "99");
        switch (way) {
        case CancelButton:
            Click(ParamForm->CancelButton);
            break;
        case Escape:
            Press(ParamForm, Qt::Key_Escape);
            break;
        case CloseBoxOfWindow:
            CloseBox(ParamForm);
            break;
        }
        EXPECT_FALSE(ParamForm->Visible());
        EXPECT_EQ(StationID(), "G4ABC");
        EXPECT_EQ(TheChirpSP.GetReceiverDelay(), 7.5);
        Open();
        EXPECT_EQ(ParamForm->IDBox->Text(), "G4ABC");
        EXPECT_EQ(ParamForm->DelayBox->Text(), "7.5");
        Click(ParamForm->CancelButton);
    }
}

} // namespace
} // namespace dlg
