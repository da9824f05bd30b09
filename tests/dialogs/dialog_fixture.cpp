/*
 * Gives each dialog test its own serial-port map and drives the forms' Qt widgets as a user would.
 * SetUp points XDG_CONFIG_HOME at a folder in the test's directory, links com2 and com5 to one
 * pseudo-terminal and com1, com3 and com4 to a missing path, then makes the forms. TearDown
 * restores the variable after the base class has closed the port. The helpers deliver clicks and
 * keys through QTest to the widgets behind the forms' controls.
 */
#include "dialog_fixture.h"

#include "ChirpGPSU.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace dlg {

void DialogTest::SetUp() {
    rx::ReceiverTest::SetUp();

    // The per-user device map of the serial ports, in a folder of the test's own.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
        hadXdg_ = true;
        // Saved so TearDown can put the variable back, or unset it when there was none.
        oldXdg_ = xdg;
    }
    const rx::fs::path config = dir / "config";
    const rx::fs::path devices = config / "ionarvo" / "devices";
    rx::fs::create_directories(devices);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    pty = std::make_unique<PtyPort>();
    // Both names lead to the same slave, so a port opened under either shows as PtyOpen.
    rx::fs::create_symlink(pty->SlavePath(), devices / "com2");
    rx::fs::create_symlink(pty->SlavePath(), devices / "com5");
    for (const char* absent : {"com1", "com3", "com4"})
        rx::fs::create_symlink(dir / "no-such-device", devices / absent);

    UseSilence();
    CreateForms();
    // Making the forms must raise no message box.
    ASSERT_TRUE(dialogs->Messages().empty());
}

void DialogTest::TearDown() {
    rx::ReceiverTest::TearDown(); // closes the port before the pseudo-terminal goes
    pty.reset();
    if (hadXdg_)
        setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

void DialogTest::MakeGPSValid() {
    TheChirpGPS.ParseRMC("GPRMC,120000,A,3747.0873,S,17518.8938,E,0.69,181.39,311214,,,A\r\n");
    ASSERT_TRUE(TheChirpGPS.IsValid());
}

void Click(TButton* button) {
    QWidget* w = button->Widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void Click(TCheckBox* box) {
    QWidget* w = box->Widget();
    // The click lands at x 5 and half the height, on the box's left end rather than the middle of
    // its caption.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

void Choose(TRadioGroup* group, int item) {
    const auto buttons = group->Widget()->findChildren<QAbstractButton*>();
    ASSERT_LT(item, buttons.size());
    QAbstractButton* b = buttons[item];
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
}

void Choose(TComboBox* box, int entry) {
    // What the drop-down list does when the user clicks one of its entries.
    auto* w = static_cast<QComboBox*>(box->Widget());
    ASSERT_TRUE(w->isEnabled());
    ASSERT_LT(entry, w->count());
    // setCurrentIndex does not emit activated, which Qt emits only for a user's pick, so it is
    // emitted here by hand.
    w->setCurrentIndex(entry);
    emit w->activated(entry);
}

void TypeInto(TComboBox* box, const std::string& text) {
    QLineEdit* edit = static_cast<QComboBox*>(box->Widget())->lineEdit();
    ASSERT_NE(edit, nullptr);
    box->SetFocus();
    edit->selectAll();
    // The selected text is deleted first, so typing "" leaves the box empty.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

void TypeInto(TEdit* edit, const std::string& text) {
    ASSERT_TRUE(edit->Widget()->isEnabled());
    edit->SetFocus();
    edit->SelectAll();
    QTest::keyClick(edit->Widget(), Qt::Key_Backspace);
    QTest::keyClicks(edit->Widget(), QString::fromStdString(text));
}

void Press(TForm* form, int qtKey) {
    // The key goes to the focused widget of the form's window, or to the window itself when
    // nothing has focus.
    QWidget* target = form->Widget()->window()->focusWidget();
    if (!target) target = form->Widget()->window();
    QTest::keyClick(target, static_cast<Qt::Key>(qtKey));
}

void ClickEntry(TListBox* list, int index) {
    auto* w = static_cast<QListWidget*>(list->Widget());
    ASSERT_LT(index, w->count());
    // QListWidget takes its mouse events on the viewport, at the item's rectangle.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {},
                      w->visualItemRect(w->item(index)).center());
}

void CloseBox(TForm* form) {
    form->Widget()->window()->close();
}

} // namespace dlg
