// The controls driven as the user drives them (keys and clicks through Qt) and by the program.
#include "form_render.h"
#include "scripted_dialog_host.h"
#include "vcl.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Each test gets a fresh 400 x 300 form; controls made with the form as owner are freed when
// TearDown deletes it, so tests leave them be.
class VclControls : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::testing::EnsureApplication();
        form = new TForm(nullptr);
        form->SetClientWidth(400);
        form->SetClientHeight(300);
    }
    void TearDown() override { delete form; }
    TForm* form = nullptr;
};

TEST_F(VclControls, EnterAndEscapeGoToTheDefaultAndCancelButtons) {
    auto* edit = new TEdit(form);
    auto* ok = new TButton(form);
    auto* cancel = new TButton(form);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    int oks = 0, cancels = 0, keys = 0;
    ok->OnClick = [&](TObject*) { ++oks; };
    cancel->OnClick = [&](TObject*) { ++cancels; };
    edit->OnKeyPress = [&](TObject*, char&) { ++keys; };
    form->Show();
    edit->SetFocus();
    // Enter goes to the default button and Escape to the cancel button even though the edit box
    // has the focus.
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    QTest::keyClick(edit->Widget(), Qt::Key_Escape);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(keys, 0); // the dialog keys never reach the edit box
    // A disabled default button takes no Enter: the edit box gets it.
    ok->SetEnabled(false);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(keys, 1);
}

TEST_F(VclControls, EditKeyPressGetsEnterAndCanSwallowOrReplaceKeys) {
    auto* edit = new TEdit(form);
    std::vector<int> seen;
    edit->OnKeyPress = [&](TObject*, char& key) {
        seen.push_back(key);
        if (key == 'x') key = 0;
        if (key == ',') key = '.';
    };
    form->Show();
    edit->SetText("0");
    // Text set by the program leaves Modified false; only typing sets it.
    EXPECT_FALSE(edit->Modified());
    // Typed onto "0": '1' is added, 'x' is swallowed by being set to 0, ',' arrives as '.', '5' is
    // added, giving "01.5"; Enter reaches the handler as 13 but adds nothing.
    QTest::keyClicks(edit->Widget(), "1x,5");
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), "01.5");
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(seen, (std::vector<int>{'1', 'x', ',', '5', 13}));
    edit->SetModified(false);
    EXPECT_FALSE(edit->Modified());
}

TEST_F(VclControls, KeyPressHandlerThatRaisesShowsTheMessageAndStopsTheKey) {
    // Records the text of each message box, read back through LastMessage.
    vcl::testing::ScriptedDialogHost dialogs;
    auto* edit = new TEdit(form);
    edit->OnKeyPress = [&](TObject*, char& key) {
        if (key == 13) StrToFloat(edit->Text());
    };
    form->Show();
    edit->SetText("12abc");
    // StrToFloat raises on "12abc"; the exception's message is shown and the Enter key goes no
    // further.
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(dialogs.LastMessage(), "'12abc' is not a valid floating point value");
    QTest::keyClicks(edit->Widget(), "9");
    EXPECT_EQ(edit->Text(), "12abc9"); // still usable
}

TEST_F(VclControls, CheckBoxClicksOnEveryChange) {
    auto* box = new TCheckBox(form);
    box->SetCaption("Show gain control");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    // Setting the same state twice clicks only once: a click marks a change, not a call.
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    form->Show();
    // A click 5 px from the left edge, halfway down, toggles the box and clicks again.
    QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(5, box->Height() / 2));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(VclControls, ComboBoxChoosesEntriesAndTypedTextChoosesNone) {
    auto* box = new TComboBox(form);
    for (const char* p : {"COM1", "COM2", "COM3", "COM4"})
        box->Items()->Add(p);
    // Text equal to an entry still selects none; only SetItemIndex chooses one, and -1 empties the
    // text.
    box->SetText("COM1");
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Text(), "COM1");
    box->SetItemIndex(2);
    EXPECT_EQ(box->Text(), "COM3");
    box->SetItemIndex(-1);
    EXPECT_EQ(box->Text(), "");
    box->SetItemIndex(1);
    form->Show();
    auto* edit = static_cast<QComboBox*>(box->Widget())->lineEdit();
    ASSERT_NE(edit, nullptr);
    // Typing over the whole text leaves it matching no entry, so the index goes back to -1.
    edit->selectAll();
    QTest::keyClicks(edit, "COM9");
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Text(), "COM9");
    // Deleting the first entry shifts the rest down, so index 0 is then COM2.
    box->Items()->Delete(0);
    box->SetItemIndex(0);
    EXPECT_EQ(box->Text(), "COM2");
}

TEST_F(VclControls, ListBoxClicksOnUserSelectionAndDeletingLeavesNoneSelected) {
    auto* list = new TListBox(form);
    TObject a, b, c;
    list->Items()->AddObject("300/12.345", &a);
    list->Items()->AddObject("600/1.000", &b);
    list->Items()->AddObject("450/0.500", &c);
    int clicks = 0, doubles = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnDblClick = [&](TObject*) { ++doubles; };
    list->SetItemIndex(1); // by the program: no click
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 0);
    form->Show();
    auto* w = static_cast<QListWidget*>(list->Widget());
    // The centre of the first entry in viewport coordinates, where the list takes its mouse
    // clicks.
    const QPoint first = w->visualItemRect(w->item(0)).center();
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, first); // the same entry again
    EXPECT_EQ(clicks, 2);
    // Moving the selection with the arrow key is a user selection and clicks too.
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 3);
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, first);
    // A double click on an entry runs OnDblClick once.
    EXPECT_EQ(doubles, 1);
    list->SetItemIndex(1);
    EXPECT_EQ(list->Items()->Objects(list->ItemIndex()), &b);
    // Deleting the selected entry leaves none selected; the widget and the string list drop the
    // same row, and each object stays with its string.
    list->Items()->Delete(1);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(w->count(), 2);
    EXPECT_EQ(list->Items()->Objects(1), &c);
}

TEST_F(VclControls, MemoKeepsItsNewestLinesCheaply) {
    auto* memo = new TMemo(form);
    memo->SetReadOnly(true);
    memo->SetWordWrap(false);
    auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
    EXPECT_EQ(memo->Lines()->Count(), 0);
    for (int i = 1; i <= 201; ++i) {
        if (memo->Lines()->Count() == 200) memo->Lines()->Delete(0);
        memo->Lines()->Add("line " + IntToStr(i));
    }
    EXPECT_EQ(memo->Lines()->Count(), 200);
    EXPECT_EQ(memo->Lines()->Strings(0), "line 2");
    EXPECT_EQ(memo->Lines()->Strings(199), "line 201");
    // Each string of Lines is one block of the widget's document, checked at both ends.
    EXPECT_EQ(edit->document()->blockCount(), 200);
    EXPECT_EQ(edit->document()->firstBlock().text(), "line 2");
    EXPECT_EQ(edit->document()->lastBlock().text(), "line 201");
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    memo->Lines()->Insert(1, "between");
    memo->Lines()->SetStrings(0, "first");
    memo->Lines()->Delete(200);
    EXPECT_EQ(edit->toPlainText().section('\n', 0, 1), "first\nbetween");
    EXPECT_EQ(edit->document()->blockCount(), memo->Lines()->Count());
    // A string holding a newline becomes two lines: 200 + 2 = 202.
    memo->Lines()->Add("two\nlines");
    EXPECT_EQ(memo->Lines()->Count(), 202);
    memo->Clear();
    EXPECT_EQ(memo->Text(), "");
}

TEST_F(VclControls, RadioGroupClicksWhenTheChoiceChanges) {
    auto* group = new TRadioGroup(form);
    group->SetCaption("Timing Control Method");
    group->Items()->Add("GPS pulse-per-second");
    group->Items()->Add("Interrupted audio tone (e.g. MSF)");
    std::vector<int> clicks;
    group->OnClick = [&](TObject*) { clicks.push_back(group->ItemIndex()); };
    // The first SetItemIndex(1) clicks; the repeat and the clearing to -1 add nothing, and of the
    // two user clicks on the first button only the first changes the choice, so the record is {1,
    // 0}.
    group->SetItemIndex(1);
    group->SetItemIndex(1);
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    form->Show();
    // The group holds one button per item.
    auto buttons = group->Widget()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(buttons[0], Qt::LeftButton, {}, QPoint(5, buttons[0]->height() / 2));
    QTest::mouseClick(buttons[0], Qt::LeftButton, {}, QPoint(5, buttons[0]->height() / 2));
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
}

TEST_F(VclControls, SpinEditChangesOnlyWhenTheShownValueChanges) {
    auto* spin = new TCSpinEdit(form);
    spin->SetMinValue(0);
    spin->SetMaxValue(59);
    spin->SetEditorEnabled(false);
    int changes = 0;
    spin->OnChange = [&](TObject*) { ++changes; };
    // The second SetValue(59) changes nothing shown, so OnChange runs once.
    spin->SetValue(59);
    spin->SetValue(59);
    EXPECT_EQ(changes, 1);
    form->Show();
    auto* box = static_cast<QSpinBox*>(spin->Widget());
    box->stepUp(); // the up button at the top of the range
    EXPECT_EQ(spin->Value(), 59);
    EXPECT_EQ(changes, 1);
    box->stepDown();
    EXPECT_EQ(spin->Value(), 58);
    EXPECT_EQ(changes, 2);
    // Values outside MinValue..MaxValue are clamped: 99 shows as 59.
    spin->SetValue(99);
    EXPECT_EQ(spin->Value(), 59);
    // SetEditorEnabled(false) appears as a read-only line edit inside the spin box.
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly()); // no typing
}

TEST_F(VclControls, GaugeClampsItsProgress) {
    auto* gauge = new TCGauge(form);
    gauge->SetMaxValue(64);
    // Progress is clamped to 0..MaxValue: 70 becomes 64, -3 becomes 0, and 32 of 64 is 50 percent.
    gauge->SetProgress(70);
    EXPECT_EQ(gauge->Progress(), 64);
    gauge->SetProgress(-3);
    EXPECT_EQ(gauge->Progress(), 0);
    gauge->SetProgress(32);
    EXPECT_EQ(gauge->PercentDone(), 50);
}

TEST_F(VclControls, VerticalTrackBarHasItsMinimumAtTheTop) {
    auto* bar = new TTrackBar(form);
    bar->SetOrientation(trVertical);
    bar->SetMax(20);
    bar->SetBounds(1, 76, 40, 150);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    // 25 is beyond Max 20 and is clamped to it; the move still signals once.
    bar->SetPosition(25);
    EXPECT_EQ(bar->Position(), 20);
    EXPECT_EQ(changes, 1);
    auto* slider = static_cast<QSlider*>(bar->Widget());
    // Inverted appearance puts the minimum at the top of the vertical slider.
    EXPECT_TRUE(slider->invertedAppearance());
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksRight);
}

TEST_F(VclControls, StringGridCellsRowsAndHeadings) {
    auto* grid = new TStringGrid(form);
    grid->SetColCount(5);
    grid->SetFixedCols(0);
    grid->SetRowCount(2);
    grid->SetDefaultRowHeight(18);
    const int widths[] = {49, 80, 53, 49, 51};
    for (int i = 0; i < 5; ++i)
        grid->SetColWidths(i, widths[i]);
    const char* heads[] = {"Period", "Chirptime", "First", "Last", "Count"};
    for (int i = 0; i < 5; ++i)
        grid->SetCells(i, 0, heads[i]);
    // Growing the row count keeps the headings and the column widths already set.
    grid->SetRowCount(4);
    grid->SetCells(0, 3, "300");
    EXPECT_EQ(grid->Cells(0, 0), "Period");
    EXPECT_EQ(grid->Cells(0, 3), "300");
    EXPECT_EQ(grid->ColWidths(1), 80);
    // Shrinking to two rows drops row 3's text, a cell beyond the rows is not stored, and growing
    // again brings back only empty rows.
    grid->SetRowCount(2);
    EXPECT_EQ(grid->Cells(0, 3), ""); // gone with its row
    grid->SetCells(0, 9, "ignored");
    grid->SetRowCount(4);
    EXPECT_EQ(grid->Cells(0, 3), "");
    EXPECT_EQ(grid->Cells(4, 0), "Count");
}

TEST_F(VclControls, MenuItemsClickAndKeepTheirCheckMark) {
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    auto* log = new TMenuItem(form);
    log->SetCaption("&Log to File...");
    auto* sep = new TMenuItem(form);
    sep->SetCaption("-");
    auto* exit = new TMenuItem(form);
    exit->SetCaption("E&xit");
    auto* about = new TMenuItem(form);
    about->SetCaption("&About...");
    menu->Items()->Add(file);
    file->Add(log);
    file->Add(sep);
    file->Add(exit);
    menu->Items()->Add(about);
    form->SetMenu(menu);
    int logs = 0, abouts = 0;
    log->OnClick = [&](TObject*) { ++logs; };
    about->OnClick = [&](TObject*) { ++abouts; };
    // Triggering the action runs OnClick but leaves the check mark to the program, both before and
    // after SetChecked(true).
    log->Action()->trigger();
    EXPECT_EQ(logs, 1);
    EXPECT_FALSE(log->Checked()); // only the program sets it
    EXPECT_FALSE(log->Action()->isChecked());
    log->SetChecked(true);
    log->Action()->trigger();
    EXPECT_TRUE(log->Action()->isChecked());
    // "&About..." acts from the bar itself; "&File" opens a menu with a separator.
    QMenuBar* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar holds one action per top-level item: File, then About.
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[1], about->Action());
    bar->actions()[1]->trigger();
    EXPECT_EQ(abouts, 1);
    ASSERT_NE(file->SubMenu(), nullptr);
    ASSERT_EQ(file->SubMenu()->actions().size(), 3);
    // The "-" caption becomes a separator between Log to File and Exit.
    EXPECT_TRUE(file->SubMenu()->actions()[1]->isSeparator());
}

TEST_F(VclControls, FontsAreSubstitutedAndPassedDown) {
    auto* panel = new TPanel(form);
    auto* label = new TLabel(form);
    label->SetParent(panel);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetHeight(-11);
    // The label takes the form's font: MS Sans Serif shows as Liberation Sans and a height of -11
    // as a pixel size of 11.
    EXPECT_EQ(label->Font()->Height(), -11);
    EXPECT_EQ(label->Widget()->font().family(), "Liberation Sans");
    EXPECT_EQ(label->Widget()->font().pixelSize(), 11);
    label->Font()->SetName("Courier New");
    EXPECT_EQ(label->Widget()->font().family(), "Liberation Mono");
    // Once the label's own font was changed it no longer follows the form; a label made afterwards
    // takes the new height.
    form->Font()->SetHeight(-19);
    EXPECT_EQ(label->Font()->Height(), -11); // its own font now
    auto* other = new TLabel(form);
    EXPECT_EQ(other->Font()->Height(), -19);
    other->Font()->SetName("Times New Roman");
    other->Font()->SetStyle(TFontStyles() << fsBold);
    EXPECT_EQ(other->Widget()->font().family(), "Liberation Serif");
    EXPECT_TRUE(other->Widget()->font().bold());
    other->SetCaption("Ionarvo");
    EXPECT_GT(other->Width(), 20); // sized to its text
}

TEST_F(VclControls, AutoSizedLabelsKeepTheEdgeTheirTextIsAlignedTo) {
    auto* left = new TLabel(form);
    left->SetBounds(100, 10, 80, 13);
    left->SetCaption("11025.000");
    // An auto-sized label with default alignment keeps its left edge when its text shrinks.
    const int leftEdge = left->Left();
    left->SetCaption("9.5");
    EXPECT_EQ(left->Left(), leftEdge);

    auto* right = new TLabel(form);
    right->SetAlignment(taRightJustify);
    right->SetBounds(100, 30, 80, 13);
    right->SetCaption("11025.000");
    // Right-justified, it keeps its right edge at 100 + 80 = 180 and shrinks leftward for shorter
    // text.
    EXPECT_EQ(right->BoundsRect().Right, 180);
    right->SetCaption("9.5");
    EXPECT_EQ(right->BoundsRect().Right, 180);
    EXPECT_LT(right->Width(), 40);
}

// One of each control, with the point of its grabbed picture where its own colour shows (none
// for controls whose colour is their parent's or their brush's).
struct ControlCase {
    const char* name;
    // Makes the control on the given form.
    std::function<TControl*(TForm*)> make;
    bool showsColor;
};

const ControlCase kEveryControl[] = {
    {"TLabel",
     [](TForm* f) {
         auto* c = new TLabel(f);
         // Without auto-size the label keeps the 120 x 90 bounds the test gives it.
         c->SetAutoSize(false);
         return c;
     },
     true},
    {"TEdit", [](TForm* f) { return new TEdit(f); }, true},
    {"TButton", [](TForm* f) { return new TButton(f); }, true},
    {"TCheckBox", [](TForm* f) { return new TCheckBox(f); }, true},
    {"TComboBox", [](TForm* f) { return new TComboBox(f); }, true},
    {"TRadioGroup", [](TForm* f) { return new TRadioGroup(f); }, true},
    {"TGroupBox", [](TForm* f) { return new TGroupBox(f); }, true},
    {"TListBox", [](TForm* f) { return new TListBox(f); }, true},
    {"TMemo", [](TForm* f) { return new TMemo(f); }, true},
    {"TPanel", [](TForm* f) { return new TPanel(f); }, true},
    {"TShape", [](TForm* f) { return new TShape(f); }, false},
    {"TTrackBar", [](TForm* f) { return new TTrackBar(f); }, true},
    {"TStringGrid",
     [](TForm* f) {
         auto* c = new TStringGrid(f);
         c->SetRowCount(2);
         return c;
     },
     true},
    {"TImage", [](TForm* f) { return new TImage(f); }, false},
    {"TCSpinEdit", [](TForm* f) { return new TCSpinEdit(f); }, true},
    {"TCGauge", [](TForm* f) { return new TCGauge(f); }, false},
};

// Close to yellow, allowing for the shading of the style's bevels and gradients.
bool Yellowish(const QColor& c) {
    // Pure yellow is 255, 255, 0; the margins take in the style's shading.
    return c.red() > 200 && c.green() > 200 && c.blue() < 80;
}

TEST_F(VclControls, EveryControlTakesEnabledVisibleColourAndFont) {
    form->Show();
    for (const ControlCase& k : kEveryControl) {
        SCOPED_TRACE(k.name);
        TControl* c = k.make(form);
        c->SetBounds(10, 10, 120, 90);
        QWidget* w = c->Widget();
        // The form is already shown, so a new control shows at once.
        EXPECT_TRUE(w->isVisible());
        c->SetEnabled(false);
        EXPECT_FALSE(c->Enabled());
        EXPECT_FALSE(w->isEnabled());
        c->SetEnabled(true);
        EXPECT_TRUE(w->isEnabled());
        c->SetVisible(false);
        EXPECT_FALSE(w->isVisible());
        c->SetVisible(true);
        EXPECT_TRUE(w->isVisible());

        // Font name, height and colour reach the widget, the colour in both the WindowText and
        // Text palette roles.
        c->Font()->SetName("Courier New");
        c->Font()->SetHeight(-15);
        c->Font()->SetColor(clRed);
        EXPECT_EQ(w->font().family(), "Liberation Mono");
        EXPECT_EQ(w->font().pixelSize(), 15);
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(Qt::red));

        if (k.showsColor) {
            c->SetColor(clYellow);
            EXPECT_EQ(c->Color(), clYellow);
            // Away from the text, the frame and the arrows.
            const QImage shot = w->grab().toImage();
            const QColor seen = shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4);
            EXPECT_TRUE(Yellowish(seen)) << seen.name().toStdString();
        }
        // Deleting the control takes it out of the form's components, so TearDown does not free it
        // again and the next control starts on a bare form.
        delete c;
    }
}

TEST_F(VclControls, EditTakesTheFocusAndKeepsIt) {
    auto* a = new TEdit(form);
    auto* b = new TEdit(form);
    b->SetTop(30);
    form->Show();
    a->SetFocus();
    EXPECT_TRUE(a->Focused());
    b->SetFocus();
    EXPECT_TRUE(b->Focused());
    // Focus moves: only one edit holds it.
    EXPECT_FALSE(a->Focused());
    EXPECT_TRUE(a->CanFocus());
    a->SetEnabled(false);
    // A disabled edit cannot take the focus.
    EXPECT_FALSE(a->CanFocus());
}

TEST_F(VclControls, ImageReportsTheMouseInItsPixels) {
    auto* image = new TImage(form);
    image->SetLeft(20);
    image->SetTop(30);
    image->SetAutoSize(true);
    // Auto-sized to the 200 x 100 bitmap.
    image->Picture()->Bitmap()->SetSize(200, 100);
    std::vector<std::pair<int, int>> seen;
    image->OnMouseMove = [&](TObject* sender, TShiftState, int X, int Y) {
        EXPECT_EQ(sender, image);
        seen.emplace_back(X, Y);
    };
    form->Show();
    // No button held: moving over the picture is enough.
    QTest::mouseMove(image->Widget(), QPoint(150, 40));
    QTest::mouseMove(image->Widget(), QPoint(3, 97));
    ASSERT_GE(seen.size(), 2u);
    // X and Y are in the picture's own pixels, not the form's, where it sits at 20, 30; only the
    // last two reports are checked, since more may come before them.
    EXPECT_EQ(seen[seen.size() - 2], std::make_pair(150, 40));
    EXPECT_EQ(seen.back(), std::make_pair(3, 97));
}

} // namespace
