// The check itself: a form whose every kind of control is too small for its text, and the same
// controls with room to spare.
#include "form_render.h"
#include "text_fit.h"
#include "vcl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One control of each kind that shows a text, at the width given.
class TNarrowForm : public TForm {
public:
    // Each text control gets the given width, so a single number makes the whole form too tight or
    // roomy enough; at 30 every text below is wider than its control.
    TNarrowForm(int width) : TForm(nullptr) {
        SetClientWidth(400);
        SetClientHeight(300);
        Button = new TButton(this);
        Button->SetBounds(8, 8, width, 25);
        Button->SetCaption("Remove all");
        Check = new TCheckBox(this);
        Check->SetBounds(8, 40, width, 17);
        Check->SetCaption("Falling-edge PPS");
        Combo = new TComboBox(this);
        Combo->SetBounds(8, 64, width, 21);
        // The list holds a longer entry than the selected "COM1", so both the shown text and the
        // list entries are checked, each with its own message.
        Combo->Items()->Add("COM1");
        Combo->Items()->Add("/dev/ttyUSB0");
        Combo->SetItemIndex(0);
        Edit = new TEdit(this);
        Edit->SetBounds(8, 92, width, 21);
        Edit->SetText("14100.5");
        Group = new TRadioGroup(this);
        // The group is 40 wider than the others because of its frame; at width 30 it is 70 wide,
        // as the expected message says.
        Group->SetBounds(8, 120, width + 40, 61);
        Group->Items()->Add("Interrupted audio tone");
        Label = new TLabel(this);
        Label->SetLeft(8);
        Label->SetTop(190);
        Label->SetCaption("Receiver delay (ms):");
        // An edit box beside the label, as near as the width says.
        Beside = new TEdit(this);
        // The edit's left edge follows the width: at 30 it sits at x = 38, inside the label's
        // text, and at 160 it sits at x = 168, clear of it.
        Beside->SetBounds(8 + width, 186, 50, 21);
    }
    TButton* Button;
    TCheckBox* Check;
    TComboBox* Combo;
    TEdit* Edit;
    TRadioGroup* Group;
    TLabel* Label;
    TEdit* Beside;
};

TEST(TextFit, NamesEveryControlWhoseTextIsCut) {
    vcl::testing::EnsureApplication();
    auto form = std::make_unique<TNarrowForm>(30);
    const std::vector<std::string> misfits = render::Misfits(form.get(), "narrow");
    const std::string all = render::Joined(misfits);
    // Each expected message is matched only up to "needs", so the test does not depend on the
    // measured text widths that follow.
    for (const char* expected : {
             "narrow: button at (8, 8) 30 x 25: \"Remove all\" needs",
             "narrow: check box at (8, 40) 30 x 17: \"Falling-edge PPS\" needs",
             "narrow: combo box at (8, 64) 30 x 21 entry: \"/dev/ttyUSB0\" needs",
             "narrow: combo box at (8, 64) 30 x 21: \"COM1\" needs",
             "narrow: edit box at (8, 92) 30 x 21: \"14100.5\" needs",
             "narrow: radio group at (8, 120) 70 x 61 item: \"Interrupted audio tone\" needs",
             "narrow: label at (8, 190)",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\nin:\n" << all;
    EXPECT_NE(all.find("\"Receiver delay (ms):\" runs into the control at (38, 186)"),
              std::string::npos)
        << all;
}

TEST(TextFit, WideEnoughControlsPass) {
    vcl::testing::EnsureApplication();
    auto form = std::make_unique<TNarrowForm>(160);
    EXPECT_EQ(render::Joined(render::Misfits(form.get(), "wide")), "");
}

} // namespace
