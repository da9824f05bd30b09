// The class library, all of it: #include "vcl.h" (target platform_vcl; vcl_base alone has
// sysutils, classes and registry without Qt).
//
// Writing a form: a TForm subclass whose constructor builds its controls (its "form
// description") and wires their events to its handlers, the handlers being plain members:
//
//     class TParamForm : public TForm {
//     public:
//         explicit TParamForm(TComponent* Owner) : TForm(Owner) {
//             SetCaption("Set Parameters");
//             SetBorderStyle(bsDialog);
//             SetPosition(poScreenCenter);
//             SetClientWidth(250);
//             SetClientHeight(100);
//             IDBox = new TEdit(this);            // owned by the form, placed on it
//             IDBox->SetBounds(120, 8, 121, 21);
//             OKButton = new TButton(this);
//             OKButton->SetCaption("OK");
//             OKButton->SetDefault(true);         // Enter clicks it
//             OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
//             OnShow = [this](TObject* s) { FormShow(s); };
//         }
//         TEdit* IDBox;
//         TButton* OKButton;
//         void FormShow(TObject* Sender);
//         void OKButtonClick(TObject* Sender);
//     };
//
// Controls are made with the form (or a panel, group box...) as owner and sit on their owner
// until SetParent(panel) moves them onto another container. Properties are getter/setter pairs
// (Caption()/SetCaption()), events are std::function members named as the class library names
// them (OnClick, OnKeyPress(Sender, char& Key), OnClose(Sender, TCloseAction& Action),
// OnMouseMove(Sender, Shift, X, Y)). Every handler runs through one dispatch point
// (vcl::HandleEvent): an Exception escaping a handler (the EConvertError of StrToInt, say) stops
// that handler and is shown by Application->ShowException; the program goes on.
//
// The program: WinMain does Application->Initialize(); Application->SetTitle(...);
// Application->CreateForm(ChirpForm) for each form (CreateForm stores the new form in the
// global pointer BEFORE its OnCreate runs, so OnCreate may use the pointer; the first form made
// is the main form); Application->Run() shows the main form and returns when it closes. Closing
// any other form with its close box only hides it.
//
// Posted messages: PostMessage(form->Handle(), msg, wParam, lParam) from any thread delivers
// the TMessage on the GUI thread to the form's Dispatch, also while a modal box is open.
// A form receives its messages by overriding Dispatch:
//
//     void TChirpForm::Dispatch(void* Message) {
//         auto* m = static_cast<TMessage*>(Message);
//         if (m->Msg == MM_WIM_DATA) MMWimData(*m);
//         else TForm::Dispatch(Message);
//     }
//
// Drawing: Canvas() of a form (its backing image; OnPaint draws it afresh after Repaint or
// Invalidate), of a TBitmap or of a TImage (its picture's bitmap). TBitmap::SaveToFile writes
// a 24-bit BMP.
//
// Tests (link vcl_testing, register with ionarvo_gtest(... QT) for the offscreen platform):
//
//     vcl::testing::EnsureApplication();          // Application->Initialize() once
//     vcl::testing::ScriptedDialogHost dialogs;   // installed while it lives
//     dialogs.AnswerMessage(mrYes);               // answers for the next boxes, in order
//     dialogs.AnswerSave("/tmp/x/log.txt");        // answer for the next save dialog
//     ... OKButton->Click(); ...
//     EXPECT_EQ(dialogs.LastMessage(), "'abc' is not a valid integer value");
//     vcl::testing::RenderFormToPng(form, "param_form");  // <build>/renders/param_form.png
//     vcl::testing::PumpUntil([&] { return arrived; });   // runs the loop, bounded
//
// dialogs.WhileShown runs while a message box is "open", where a real modal box's nested loop
// would deliver posted messages.
#pragma once

#include "classes.h"
#include "comctrls.h"
#include "controls.h"
#include "dialogs.h"
#include "extctrls.h"
#include "forms.h"
#include "graphics.h"
#include "grids.h"
#include "menus.h"
#include "samples.h"
#include "stdctrls.h"
#include "sysutils.h"
#if __has_include("registry.h")
#include "registry.h"
#endif
