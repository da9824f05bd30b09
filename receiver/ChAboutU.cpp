/*
 * Builds the about box in code: a title label, a version label filled in each time the form is
 * shown, and an OK button that closes the form.
 */
#include "ChAboutU.h"

TAboutForm* AboutForm = nullptr;

namespace {

constexpr int FormWidth = 233;

} // namespace

TAboutForm::TAboutForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("About Ionarvo...");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(FormWidth);
    SetClientHeight(129);

    Label1 = new TLabel(this);
    Label1->SetAutoSize(false);
    Label1->SetAlignment(taCenter);
    // The label spans the full client width with centred text, so the title stays centred whatever
    // its length.
    Label1->SetBounds(0, 12, FormWidth, 40);
    Label1->Font()->SetName("Times New Roman");
    Label1->Font()->SetSize(24);
    Label1->Font()->SetStyle(TFontStyles{fsBold});
    Label1->SetCaption("Ionarvo");

    Label2 = new TLabel(this);
    Label2->SetAutoSize(false);
    Label2->SetAlignment(taCenter);
    Label2->SetBounds(0, 60, FormWidth, 16);

    OKButton = new TButton(this);
    OKButton->SetBounds(79, 92, 75, 25);
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::FormShow(TObject*) {
    // The "0.0" pattern gives one decimal place, so 1.0 shows as "1.0"; the text is rebuilt on
    // every showing.
    Label2->SetCaption("Version " + FormatFloat("0.0", 1.0) + ", " + "07 July 2001");
}

void TAboutForm::OKButtonClick(TObject*) {
    Close();
}
