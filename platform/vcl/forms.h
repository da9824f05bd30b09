// Forms and the application object of the class library.
#pragma once

#include "controls.h"
#include "messages.h"
#include "windef.h"

#include <functional>
#include <memory>

class TMainMenu;
class QApplication;

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

namespace vcl {
class FormWindow;
class ClientArea;
} // namespace vcl

// A window. Its constructor builds its controls (the form description) and sets its events;
// OnCreate runs once construction is complete (Application->CreateForm runs it after setting
// the global pointer; a form made with new runs it at AfterConstruction or, at the latest, at
// its first Show). Created hidden. Width and Height are the window's size without the window
// system's frame; the client area lies below the menu bar.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);

    int ClientWidth() const override;
    void SetClientWidth(int width) override;
    int ClientHeight() const override;
    void SetClientHeight(int height) override;
    void SetBounds(int left, int top, int width, int height) override;
    // A position given explicitly, also the one the window already reports, is where the
    // window opens: the window manager does not place it elsewhere.
    void SetLeft(int left);
    void SetTop(int top);

    // The client area's own drawing: a backing image in the form's colour, painted by the
    // window; OnPaint draws it again whenever it has to be made afresh.
    TCanvas* Canvas();

    void Show() override; // shows (OnShow first) or brings to the front
    void Hide() override; // hides; the program goes on
    void SetVisible(bool visible) override;
    // OnClose with caHide; caNone keeps the form, caHide hides it, caFree destroys it later,
    // caMinimize minimises. Closing the main form ends Application->Run. The close box calls this.
    void Close();
    // Erases the client area to the form colour, calls OnPaint and shows the result at once.
    void Repaint() override;
    // The next paint (or Update) erases and calls OnPaint.
    void Invalidate() override;
    // Carries out a pending Invalidate now.
    void Update() override;
    void BringToFront();

    // The window handle that PostMessage addresses.
    HWND Handle() const { return handle_; }
    // Receives every message posted to Handle(), on the GUI thread, through the dispatch point.
    // Message points at a TMessage. Overrides route their messages and pass the rest here.
    virtual void Dispatch(void* Message);

    // Runs OnCreate once (Application->CreateForm and the first Show call it).
    void AfterConstruction();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TNotifyEvent OnPaint;
    TNotifyEvent OnResize;

    // Enter and Escape: the default button (Enter) and the cancel button (Escape) take them.
    // Returns true when a button was clicked. Called by the layer for keys typed in the form.
    bool DialogKey(int key);
    vcl::FormWindow* Window() const { return window_; }
    QWidget* ClientWidget() const override;

protected:
    void ApplyColor() override;
    void Resized() override;

private:
    friend class vcl::FormWindow;
    friend class vcl::ClientArea;
    void CloseBox();
    void PlaceOnFirstShow();
    void ApplyWindowFlags();
    bool FixedBorder() const; // a border that is not resizable
    void ApplyFixedSize();
    void RenderBacking();

    vcl::FormWindow* window_ = nullptr;
    AnsiString caption_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = TBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition position_ = poDesigned;
    TMainMenu* menu_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
    HWND handle_ = nullptr;
    bool created_ = false;
    bool placed_ = false;
    bool dirty_ = true;
};

constexpr int HELP_CONTEXT = 1;
constexpr int HELP_CONTENTS = 3;
constexpr int HELP_FINDER = 11;

#ifndef MB_OK
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ABORTRETRYIGNORE = 0x02;
constexpr int MB_YESNOCANCEL = 0x03;
constexpr int MB_YESNO = 0x04;
constexpr int MB_RETRYCANCEL = 0x05;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
#endif

// The application object. Initialize makes the Qt application (offscreen in tests), keeps the
// C library's numeric locale "C", and installs the delivery of posted messages.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    // The caption of the application's message boxes; the program's name until set.
    AnsiString Title() const;
    void SetTitle(const AnsiString& title);
    AnsiString HelpFile() const { return helpFile_; }
    void SetHelpFile(const AnsiString& helpFile) { helpFile_ = helpFile; }

    // Makes a T owned by the application, stores it in reference, then runs its OnCreate.
    // The first form made so is the main form.
    template <class T> void CreateForm(T*& reference) {
        reference = nullptr;
        T* form = new T(this);
        reference = form;
        FormCreated(form);
        form->AfterConstruction();
    }
    TForm* MainForm() const { return mainForm_; }
    // Shows the main form and runs the message loop until the main form closes (or Terminate).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    bool Running() const { return running_; }
    // Handles the events waiting now, then returns.
    void ProcessMessages();

    // A message box with the exception's message, in the application's title.
    void ShowException(Exception* E);
    // HELP_FINDER or HELP_CONTENTS: opens <HelpFile's base name>.html in the desktop browser,
    // looked for beside HelpFile when it names a folder, else in help/ beside the program, else
    // in the installed help folder (vcl::FindHelpPage). A missing page is reported in a message
    // box. False for other commands or a missing page.
    bool HelpCommand(int Command, long Data);
    // A message box with MB_ buttons and icon; returns the ID of the answer.
    int MessageBox(const AnsiString& Text, const AnsiString& Caption, int Flags);

    // How the desktop ends a program (the class library's own; the programs do not call these).
    // A request to end from outside (a termination signal, the session's end): open message boxes
    // are dismissed, later ones answer themselves, the main form closes as its close box closes
    // it and the loop ends. Asked before the loop runs, Run closes the main form unshown.
    void CloseOnRequest();
    // The display is gone and the process ends now: the main form's OnClose runs, unless its
    // close has begun, with no window touched; then the process ends with status.
    [[noreturn]] void EndWithoutDisplay(int status);
    // After WinMain: the forms go while the toolkit they live on is whole, then Qt's application;
    // should Qt not get through its own end, the process ends with status all the same.
    void Shutdown(int status);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TForm;
    void FormCreated(TForm* form);
    void CloseMainOnRequest();
    AnsiString title_;
    bool titleSet_ = false;
    AnsiString helpFile_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
    bool looping_ = false;        // inside Qt's loop of Run
    bool mainClosing_ = false;    // the main form's close has begun: it runs once a run
    bool closeRequested_ = false; // a request to end came before the loop ran
    QApplication* qapp_ = nullptr;
};

extern TApplication* Application;
