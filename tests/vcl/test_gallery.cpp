// A form holding one of each control, built from its description, rendered to PNG and driven
// through its events.
#include "form_render.h"
#include "scripted_dialog_host.h"
#include "vcl.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A form built entirely in its constructor. Every control is owned by the form, so deleting the
// form frees them all. The members are public so the tests can reach controls and counters
// directly.
class TGalleryForm : public TForm {
public:
    // The client size of 560 by 420 is what the render test expects for the PNG's width, and for
    // its height less the band above the client area.
    explicit TGalleryForm(TComponent* Owner) : TForm(Owner) {
        SetCaption("Gallery");
        SetBorderStyle(bsSingle);
        SetClientWidth(560);
        SetClientHeight(420);
        SetColor(clWhite);

        // Each item is created by Item(), so the form owns it, and is then placed in the menu
        // tree; a caption of "-" is the VCL's way of asking for a separator line between Log and
        // Exit.
        MainMenu1 = new TMainMenu(this);
        File1 = Item("&File");
        MainMenu1->Items()->Add(File1);
        LogItem = Item("&Log to File...");
        LogItem->SetChecked(true);
        File1->Add(LogItem);
        File1->Add(Item("-"));
        Exit1 = Item("E&xit");
        File1->Add(Exit1);
        About1 = Item("&About...");
        MainMenu1->Items()->Add(About1);
        SetMenu(MainMenu1);

        // AutoSize is turned off so the fixed 16-pixel height holds. With alTop the label spans
        // the client width above the other controls, and its black fill is what the render test
        // samples at client (2,2).
        Heading = new TLabel(this);
        Heading->SetAlign(alTop);
        Heading->SetAutoSize(false);
        Heading->SetHeight(16);
        Heading->SetColor(clBlack);
        Heading->Font()->SetName("Courier New");
        Heading->Font()->SetColor(clWhite);
        Heading->SetCaption("UTC       Chirptime   Level     Sounder details");

        // The panel takes the bottom 35 client rows, 385 to 419. Its labels are owned by the form
        // but parented to the panel, so their bounds count from the panel's corner.
        Status = new TPanel(this);
        Status->SetAlign(alBottom);
        Status->SetHeight(35);
        Status->SetBevelInner(bvLowered);
        Caption1 = new TLabel(this);
        Caption1->SetParent(Status);
        Caption1->SetBounds(4, 4, 60, 13);
        Caption1->SetCaption("Delay (ms):");
        Lock = new TLabel(this);
        Lock->SetParent(Status);
        Lock->SetBounds(80, 4, 40, 13);
        Lock->SetCaption("LOCK");
        Lock->Font()->SetColor(clLime);
        Lock->SetEnabled(false);
        GPSVal = new TLabel(this);
        GPSVal->SetParent(Status);
        GPSVal->SetBounds(130, 4, 80, 13);
        GPSVal->SetCaption("GPS Invalid");
        GPSVal->Font()->SetColor(clRed);

        // OK is the default button and Cancel the cancel button, which is what lets the event test
        // press Return and Escape in FreqBox and reach OKBtnClick and the cancel counter.
        FreqBox = new TEdit(this);
        FreqBox->SetBounds(8, 24, 100, 21);
        FreqBox->SetText("0");
        OKBtn = new TButton(this);
        OKBtn->SetBounds(116, 22, 75, 25);
        OKBtn->SetCaption("OK");
        OKBtn->SetDefault(true);
        CancelBtn = new TButton(this);
        CancelBtn->SetBounds(196, 22, 75, 25);
        CancelBtn->SetCaption("Cancel");
        CancelBtn->SetCancel(true);
        PPSBox = new TCheckBox(this);
        PPSBox->SetBounds(280, 26, 120, 17);
        PPSBox->SetCaption("Falling-edge PPS");

        // Index 0 is chosen here, before Timing->OnClick is attached further down, so it is not
        // counted as a timing click.
        Timing = new TRadioGroup(this);
        Timing->SetBounds(8, 54, 210, 61);
        Timing->SetCaption("Timing Control Method");
        Timing->Items()->Add("GPS pulse-per-second");
        Timing->Items()->Add("Interrupted audio tone (e.g. MSF)");
        Timing->SetItemIndex(0);

        GPSGroup = new TGroupBox(this);
        GPSGroup->SetBounds(226, 54, 185, 61);
        GPSGroup->SetCaption("GPS Receiver Settings");
        PortBox = new TComboBox(this);
        PortBox->SetParent(GPSGroup);
        PortBox->SetBounds(112, 20, 63, 21);
        // The four ports are added in order, so index 0 selects COM1.
        for (const char* p : {"COM1", "COM2", "COM3", "COM4"})
            PortBox->Items()->Add(p);
        PortBox->SetItemIndex(0);
        PortLbl = new TLabel(this);
        PortLbl->SetParent(GPSGroup);
        PortLbl->SetBounds(8, 24, 80, 13);
        PortLbl->SetCaption("Serial Port");

        WFList = new TListBox(this);
        WFList->SetBounds(8, 122, 120, 80);
        WFList->Items()->Add("300/12.345");
        WFList->Items()->Add("600/1.000");
        WFList->SetItemIndex(0);

        DetectBox = new TMemo(this);
        DetectBox->SetBounds(136, 122, 275, 80);
        DetectBox->SetReadOnly(true);
        DetectBox->SetWordWrap(false);
        DetectBox->Font()->SetName("Courier New");
        DetectBox->Lines()->Add("12:34:56  33316.7890  36.8 300 196.7890 Unknown");
        DetectBox->Lines()->Add("Timing now locked");

        // A 13-by-13 circle at (420,30) has its centre at (426,36), the point the render test
        // expects to be red.
        LClipLt = new TShape(this);
        LClipLt->SetShape(stCircle);
        LClipLt->SetBounds(420, 30, 13, 13);
        LClipLt->Brush()->SetColor(clRed);

        // With MaxValue 64 and Progress 40 the bar covers 40/64 of the gauge, about 62 of its 100
        // pixels, so x=450 lies on the bar and x=530 lies past it. ShowText off keeps any text
        // out, which the render test checks by counting stray colours.
        SMeter = new TCGauge(this);
        SMeter->SetBounds(440, 28, 100, 18);
        SMeter->SetMaxValue(64);
        SMeter->SetForeColor(clFuchsia);
        SMeter->SetShowText(false);
        SMeter->SetProgress(40);

        GainBar = new TTrackBar(this);
        GainBar->SetOrientation(trVertical);
        GainBar->SetBounds(420, 54, 40, 150);
        GainBar->SetMax(20);
        GainBar->SetPosition(5);

        // The range is 0 to 23, with 12 shown. The negative font height asks for characters 16
        // pixels high, which is what a negative Height means in the VCL.
        HourBox = new TCSpinEdit(this);
        HourBox->SetBounds(470, 60, 60, 26);
        HourBox->SetMinValue(0);
        HourBox->SetMaxValue(23);
        HourBox->SetEditorEnabled(false);
        HourBox->SetValue(12);
        HourBox->Font()->SetStyle(TFontStyles() << fsBold);
        HourBox->Font()->SetHeight(-16);

        // Three rows and five columns: row 0 holds the headings and row 1 the values. The column
        // widths add up to 282, which fits inside the grid's 300.
        StatsGrid = new TStringGrid(this);
        StatsGrid->SetBounds(8, 210, 300, 120);
        StatsGrid->SetColCount(5);
        StatsGrid->SetFixedCols(0);
        StatsGrid->SetRowCount(3);
        StatsGrid->SetDefaultRowHeight(18);
        StatsGrid->Font()->SetStyle(TFontStyles() << fsBold);
        const int widths[] = {49, 80, 53, 49, 51};
        const char* heads[] = {"Period", "Chirptime", "First", "Last", "Count"};
        for (int i = 0; i < 5; ++i) {
            StatsGrid->SetColWidths(i, widths[i]);
            StatsGrid->SetCells(i, 0, heads[i]);
        }
        const char* row[] = {"300", "12.34568", "01:02", "23:59", "4"};
        for (int i = 0; i < 5; ++i)
            StatsGrid->SetCells(i, 1, row[i]);

        // AutoSize makes the image take its bitmap's size, so the 120-by-100 bitmap widens it from
        // 100 to 120, as the render test checks. Each column x is grey 255-2x, from 255 at x=0
        // down to 17 at x=119.
        Waterfall = new TImage(this);
        Waterfall->SetBounds(316, 210, 100, 100);
        Waterfall->SetAutoSize(true);
        TBitmap* bmp = Waterfall->Picture()->Bitmap();
        bmp->SetSize(120, 100);
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 100; ++y)
                bmp->Canvas()->SetPixels(x, y, RGB(255 - 2 * x, 255 - 2 * x, 255 - 2 * x));
        bmp->Canvas()->Font()->SetColor(clRed);
        // A clear brush draws the text with no background box, so the gradient stays visible
        // behind the digits.
        bmp->Canvas()->Brush()->SetStyle(bsClear);
        bmp->Canvas()->TextOut(4, 4, "150");

        // Draws red columns every 10 pixels from x=300 to the client's right edge, over rows 340
        // to 379 because LineTo leaves out its end point. x=500 is one of these columns, and the
        // render test checks it at y=360.
        OnPaint = [this](TObject*) {
            Canvas()->Pen()->SetColor(clRed);
            for (int x = 300; x < ClientWidth(); x += 10) {
                Canvas()->MoveTo(x, 340);
                Canvas()->LineTo(x, 380);
            }
        };
        // Handlers are attached only after every control has its starting value, so the set-up
        // calls above leave every counter at zero.
        OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
        CancelBtn->OnClick = [this](TObject*) { ++cancels; };
        WFList->OnClick = [this](TObject*) { ++listClicks; };
        Timing->OnClick = [this](TObject*) { ++timingClicks; };
        HourBox->OnChange = [this](TObject*) { ++hourChanges; };
        PPSBox->OnClick = [this](TObject*) { ++ppsClicks; };
        // Close on this secondary form hides it, which the event test checks through Visible().
        Exit1->OnClick = [this](TObject*) { Close(); };
        About1->OnClick = [this](TObject*) { ShowMessage("About"); };
    }

    // Makes a menu item owned by the form with the given caption; the caller must still add it to
    // a menu or to another item.
    TMenuItem* Item(const char* caption) {
        auto* i = new TMenuItem(this);
        i->SetCaption(caption);
        return i;
    }

    // StrToFloat raises EConvertError on bad text before frequency is assigned, so a failed press
    // leaves both frequency and the Modified flag as they were.
    void OKBtnClick(TObject*) {
        frequency = StrToFloat(FreqBox->Text()); // raises on bad text
        FreqBox->SetModified(false);
    }

    TMainMenu* MainMenu1;
    TMenuItem *File1, *LogItem, *Exit1, *About1;
    TLabel *Heading, *Caption1, *Lock, *GPSVal, *PortLbl;
    TPanel* Status;
    TEdit* FreqBox;
    TButton *OKBtn, *CancelBtn;
    TCheckBox* PPSBox;
    TRadioGroup* Timing;
    TGroupBox* GPSGroup;
    TComboBox* PortBox;
    TListBox* WFList;
    TMemo* DetectBox;
    TShape* LClipLt;
    TCGauge* SMeter;
    TTrackBar* GainBar;
    TCSpinEdit* HourBox;
    TStringGrid* StatsGrid;
    TImage* Waterfall;
    double frequency = 0;
    // Each counter records how often its handler ran; the event test expects each one to reach
    // exactly 1.
    int cancels = 0, listClicks = 0, timingClicks = 0, hourChanges = 0, ppsClicks = 0;
};

// Each test gets a new form with no owner. EnsureApplication must run before any control is made,
// and TearDown deletes the form, which frees the controls it owns.
class VclGallery : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::testing::EnsureApplication();
        form = new TGalleryForm(nullptr);
        // Called once the constructor has finished, so whatever it does sees the whole form
        // already built.
        form->AfterConstruction();
    }
    void TearDown() override { delete form; }
    TGalleryForm* form = nullptr;
};

TEST_F(VclGallery, RendersEveryControlToPng) {
    // An empty path means the render failed, and the test stops at that point.
    const AnsiString path = vcl::testing::RenderFormToPng(form, "vcl_gallery");
    ASSERT_FALSE(path.empty());
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    // The difference between the outer and client heights is the band above the client area that
    // the PNG includes. at() adds it to y, so the checks below use client coordinates.
    const int menu = form->Height() - form->ClientHeight();
    EXPECT_EQ(shot.width(), 560);
    EXPECT_EQ(shot.height(), 420 + menu);
    auto at = [&](int x, int y) { return shot.pixelColor(x, y + menu); };
    // The clip light's middle is red, the heading black, the gauge's bar fuchsia, the form white.
    EXPECT_EQ(at(426, 36), QColor(Qt::red));
    // Compared through rgb() only, so alpha plays no part in the comparison.
    EXPECT_EQ(at(2, 2).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(at(450, 37), QColor(255, 0, 255));
    EXPECT_EQ(at(530, 37), QColor(Qt::white)); // beyond 40 of 64
    EXPECT_EQ(at(550, 150), QColor(Qt::white));
    // The gauge shows no text: only bar and background inside its frame.
    int other = 0;
    // Rows 29 to 44 and columns 441 to 538 are the gauge's 100-by-18 box at (440,28), less one
    // pixel on each side.
    for (int y = 29; y < 45; ++y)
        for (int x = 441; x < 539; ++x)
            other += at(x, y) != QColor(255, 0, 255) && at(x, y) != QColor(Qt::white);
    EXPECT_EQ(other, 0);
    // The status panel: raised outside, lowered inside (shadow above, light below).
    const QColor shadow(0xA0, 0xA0, 0xA0);
    // Row 386 is one below the panel's top row, 385; rows 418 and 419 are its last two. The
    // lowered inner bevel gives shadow on top and light below, sitting inside the raised outer
    // bevel's bottom shadow.
    EXPECT_EQ(at(100, 420 - 35 + 1), shadow);
    EXPECT_EQ(at(100, 420 - 2), QColor(Qt::white));
    EXPECT_EQ(at(100, 420 - 1), shadow);
    // The form's own painting: the red grid below the controls.
    EXPECT_EQ(at(500, 360), QColor(Qt::red));
    // The waterfall picture, at its own size.
    EXPECT_EQ(form->Waterfall->Width(), 120);
    // Client (416,300) is the picture's pixel (100,90), whose grey is 255 - 2*100 = 55.
    EXPECT_EQ(at(316 + 100, 210 + 90).red(), 255 - 200);
}

TEST_F(VclGallery, DrivenThroughItsEvents) {
    // The host records the messages that would have been shown, so the checks read them instead of
    // waiting on a dialog.
    vcl::testing::ScriptedDialogHost dialogs;
    // The form is shown first so that FreqBox can take focus and receive the key presses.
    form->Show();
    // Enter presses OK; bad text shows the conversion message and the form stays usable.
    form->FreqBox->SetFocus();
    form->FreqBox->SetText("12abc");
    // Return goes to the default OK button; "12abc" makes StrToFloat raise, and the conversion
    // message reaches the host.
    QTest::keyClick(form->FreqBox->Widget(), Qt::Key_Return);
    EXPECT_EQ(dialogs.LastMessage(), "'12abc' is not a valid floating point value");
    form->FreqBox->SetText("14100.5");
    QTest::keyClick(form->FreqBox->Widget(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form->frequency, 14100.5);
    // Still only the first message, because the good value raised nothing.
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    // Escape goes to the cancel button, whose handler only counts.
    QTest::keyClick(form->FreqBox->Widget(), Qt::Key_Escape);
    EXPECT_EQ(form->cancels, 1);

    // Changing the index fires the group's OnClick, Click() toggles the box and fires its OnClick,
    // and SetValue fires OnChange, each exactly once.
    form->Timing->SetItemIndex(1);
    form->PPSBox->Click();
    form->HourBox->SetValue(13);
    EXPECT_EQ(form->timingClicks, 1);
    EXPECT_EQ(form->ppsClicks, 1);
    EXPECT_EQ(form->hourChanges, 1);

    form->About1->Click();
    EXPECT_EQ(dialogs.LastMessage(), "About");
    form->Exit1->Click(); // a secondary form hides
    EXPECT_FALSE(form->Visible());
}

} // namespace
