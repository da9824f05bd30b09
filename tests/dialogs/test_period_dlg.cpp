// The sounder periods dialog: the list rebuilt from the period set at every showing, kept
// ascending by insertion, the range and number checks, removal, and Enter pressing OK.
#include "ChPerDlgU.h"
#include "ChirpDPU.h"
#include "dialog_fixture.h"

#include <QTest>

namespace dlg {
namespace {

// Each test opens the dialog through the main window's menu and reads both the list box and the
// period set behind it, since the dialog writes to the set as periods are added or removed.
class SounderPeriods : public DialogTest {
protected:
    // The period set made exactly periods, then the dialog opened from the main menu.
    void Open(std::initializer_list<int> periods) {
        // Set() returns a copy, so removing periods inside the loop still visits every period that
        // was there.
        for (int p : Set())
            TheChirpData.RemovePeriod(p);
        for (int p : periods)
            TheChirpData.AddPeriod(p);
        Open();
    }
    void Open() {
        ChirpForm->SounderPeriods1->Click();
        ASSERT_TRUE(PeriodDlg->Visible());
    }
    // The list entries as text, in display order.
    std::vector<AnsiString> Listed() const {
        std::vector<AnsiString> items;
        TStrings* l = PeriodDlg->PeriodList->Items();
        for (int i = 0; i < l->Count(); ++i)
            items.push_back(l->Strings(i));
        return items;
    }
    // Sized from PeriodCount; GetPeriods is called only when there is room for at least one
    // period.
    static std::vector<int> Set() {
        std::vector<int> p(static_cast<std::size_t>(TheChirpData.PeriodCount()));
        if (!p.empty()) TheChirpData.GetPeriods(p.data());
        return p;
    }
    // Types the text and then presses Add, the path a user takes; the box keeps its text
    // afterwards.
    void Add(const std::string& text) {
        TypeInto(PeriodDlg->PeriodBox, text);
        Click(PeriodDlg->AddButton);
    }
};

using Texts = std::vector<AnsiString>;
using Ints = std::vector<int>;

// The list comes out ascending whatever order the periods were added in.
TEST_F(SounderPeriods, ShowingListsTheSetAscendingAndFocusesAnEmptyBox) {
    Open({900, 300, 600});
    EXPECT_EQ(Listed(), (Texts{"300", "600", "900"}));
    EXPECT_EQ(PeriodDlg->PeriodBox->Text(), "");
    EXPECT_TRUE(PeriodDlg->PeriodBox->Focused());
    EXPECT_FALSE(PeriodDlg->RemoveButton->Enabled());
    // OK drops text that was typed but not added: once 300, 600 and 900 are removed elsewhere the
    // list is empty, so 450 never reached the set.
    TypeInto(PeriodDlg->PeriodBox, "450");
    Click(PeriodDlg->OKButton);
    EXPECT_FALSE(PeriodDlg->Visible());

    // Changed elsewhere while hidden: the next showing shows the set as it is now.
    for (int p : {300, 600, 900})
        TheChirpData.RemovePeriod(p);
    Open();
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(PeriodDlg->PeriodBox->Text(), "");
    EXPECT_TRUE(PeriodDlg->PeriodBox->Focused());
    Add("1200");
    EXPECT_EQ(Listed(), Texts{"1200"});
}

// Both ends, 300 and 1800, are accepted; anything outside, zero and negatives included, raises the
// range message and leaves the set alone.
TEST_F(SounderPeriods, OnlyPeriodsFrom300To1800AreAdded) {
    struct Case {
        const char* text;
        bool added;
    };
    const Case cases[] = {{"300", true}, {"1800", true},  {"299", false},  {"1801", false},
                          {"0", false},  {"-600", false}, {"86400", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs->Clear();
        Open({600});
        Add(c.text);
        const int p = std::stoi(c.text);
        // An accepted period lands on the side of 600 its size puts it: 300 gives {300, 600} and
        // 1800 gives {600, 1800}.
        EXPECT_EQ(Set(), c.added ? (p < 600 ? Ints{p, 600} : Ints{600, p}) : Ints{600});
        EXPECT_EQ(Listed().size(), c.added ? 2u : 1u);
        EXPECT_EQ(dialogs->Messages(),
                  c.added ? Texts{} : Texts{"Period must be between 300 and 1800 seconds"});
        EXPECT_EQ(PeriodDlg->PeriodBox->Text(), c.text); // kept in every case
        EXPECT_TRUE(PeriodDlg->Visible());
        Click(PeriodDlg->OKButton);
    }
}

// Each new period goes into the list before the first larger entry and into the period set at
// once, without waiting for OK; a duplicate is dropped without a message.
TEST_F(SounderPeriods, APeriodGoesBeforeTheFirstLargerOneAndIntoTheSetAtOnce) {
    Open({300, 600, 900});
    Add("450");
    EXPECT_EQ(Listed(), (Texts{"300", "450", "600", "900"}));
    EXPECT_EQ(Set(), (Ints{300, 450, 600, 900})); // before the dialog is closed
    Add("1200");
    EXPECT_EQ(Listed(), (Texts{"300", "450", "600", "900", "1200"}));
    Add("600"); // already there: silently nothing
    Add("300");
    EXPECT_EQ(Listed(), (Texts{"300", "450", "600", "900", "1200"}));
    EXPECT_EQ(Set(), (Ints{300, 450, 600, 900, 1200}));
    // Called directly, InsertPeriod places 301 between 300 and 450 at index 1; only the list is
    // checked here.
    PeriodDlg->InsertPeriod(301);
    EXPECT_EQ(Listed()[1], "301");
    EXPECT_TRUE(dialogs->Messages().empty());
}

// Text the integer conversion refuses, such as a decimal point or an inner space, gives the
// conversion's message rather than the range one, and nothing changes.
TEST_F(SounderPeriods, TextThatIsNoWholeNumberIsRefusedByTheConversion) {
    Open({600});
    for (const char* text : {"", "abc", "450.0", "4 50"}) {
        SCOPED_TRACE(text);
        dialogs->Clear();
        Add(text);
        EXPECT_EQ(dialogs->Messages(),
                  Texts{"'" + AnsiString(text) + "' is not a valid integer value"});
        EXPECT_EQ(Listed(), Texts{"600"});
        EXPECT_EQ(Set(), Ints{600});
        EXPECT_TRUE(PeriodDlg->Visible());
    }
}

// Entry 1 is 600; removing it takes it out of both list and set, clears the selection and disables
// Remove again.
TEST_F(SounderPeriods, RemovingTakesTheSelectedPeriodOutOfListAndSet) {
    Open({300, 600, 900});
    ClickEntry(PeriodDlg->PeriodList, 1);
    EXPECT_TRUE(PeriodDlg->RemoveButton->Enabled());
    Click(PeriodDlg->RemoveButton);
    EXPECT_EQ(Listed(), (Texts{"300", "900"}));
    EXPECT_EQ(Set(), (Ints{300, 900}));
    EXPECT_EQ(PeriodDlg->PeriodList->ItemIndex(), -1);
    EXPECT_FALSE(PeriodDlg->RemoveButton->Enabled());

    // Pressed with nothing selected: nothing happens.
    PeriodDlg->RemoveButton->Click();
    EXPECT_EQ(Listed(), (Texts{"300", "900"}));
    EXPECT_EQ(Set(), (Ints{300, 900}));

    // A selection made with the keyboard enables Remove as well.
    PeriodDlg->PeriodList->SetFocus();
    // The test relies only on Down arrow selecting some entry, then checks that the other entry is
    // the one that remains.
    QTest::keyClick(PeriodDlg->PeriodList->Widget(), Qt::Key_Down);
    ASSERT_GE(PeriodDlg->PeriodList->ItemIndex(), 0);
    EXPECT_TRUE(PeriodDlg->RemoveButton->Enabled());
    const AnsiString chosen =
        Listed()[static_cast<std::size_t>(PeriodDlg->PeriodList->ItemIndex())];
    Click(PeriodDlg->RemoveButton);
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Set().size(), 1u);
    EXPECT_NE(Listed()[0], chosen);
    EXPECT_FALSE(PeriodDlg->RemoveButton->Enabled());
}

// Enter in the box presses the default OK button, which closes the dialog without adding the typed
// 450.
TEST_F(SounderPeriods, EnterInThePeriodBoxPressesOKAndAddsNothing) {
    Open({600});
    TypeInto(PeriodDlg->PeriodBox, "450");
    QTest::keyClick(PeriodDlg->PeriodBox->Widget(), Qt::Key_Return);
    EXPECT_FALSE(PeriodDlg->Visible());
    EXPECT_EQ(Set(), Ints{600});
    EXPECT_TRUE(dialogs->Messages().empty());
    // Shown again: the box is empty, the additions made before are there.
    Open();
    // A period added through Add is kept after OK, and reopening clears the box.
    Add("900");
    Click(PeriodDlg->OKButton);
    Open();
    EXPECT_EQ(Listed(), (Texts{"600", "900"}));
    EXPECT_EQ(PeriodDlg->PeriodBox->Text(), "");
}

} // namespace
} // namespace dlg
