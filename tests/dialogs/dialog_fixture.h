// The dialogs' tests: the nine forms as the program makes them, serial ports mapped to a
// pseudo-terminal and to ports that cannot be opened, and the user's clicks and keys.
#pragma once

#include "pty_port.h"
#include "receiver_harness.h"

#include <memory>
#include <string>

namespace dlg {

// The user's actions, delivered through Qt as the window system delivers them.
void Click(TButton* button);
void Click(TCheckBox* box);
void Choose(TRadioGroup* group, int item);
// An entry picked from the drop-down list.
void Choose(TComboBox* box, int entry);
// Typed into the combo box's edit field, replacing its text.
void TypeInto(TComboBox* box, const std::string& text);
// Focuses the box and types text over all it held ("" empties it).
void TypeInto(TEdit* edit, const std::string& text);
// A key typed into the control that has the focus in form.
void Press(TForm* form, int qtKey);
// A click on list entry index.
void ClickEntry(TListBox* list, int index);
// The close box of the window's title bar.
void CloseBox(TForm* form);

class DialogTest : public rx::ReceiverTest {
protected:
    // The forms made, not shown: the main window has its sound device open but not started.
    // COM2 and COM5 lead to a pseudo-terminal; COM1, COM3 and COM4 to devices that do not exist.
    void SetUp() override;
    void TearDown() override;

    // The pseudo-terminal is held open by this process (the GPS receiver's port).
    bool PtyOpen() const { return pty->Queued() >= 0; }
    // The GPS receiver's time made valid by one GPRMC sentence with status A.
    static void MakeGPSValid();

    std::unique_ptr<PtyPort> pty;

private:
    std::string oldXdg_;
    bool hadXdg_ = false;
};

} // namespace dlg
