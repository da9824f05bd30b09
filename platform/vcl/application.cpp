// The application object: Qt's application, the message loop, the main form, the exception
// display and message boxes; and the one dispatch point of event handlers.
#include "classicstyle.h"
#include "dialogs.h"
#include "eventhook.h"
#include "forms.h"
#include "formwindow.h"
#include "posting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <clocale>
#include <cstdlib>
#include <unistd.h>

namespace {

TApplication g_application;

AnsiString ProgramPath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? AnsiString(buf, static_cast<size_t>(n)) : AnsiString("program");
}

// Enter and Escape go to the form's default and cancel buttons before the focused control
// sees them, as in the class library's dialogs.
bool FilterKey(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* window = dynamic_cast<vcl::FormWindow*>(widget->window());
    if (!window) return false;
    // Only once per key: at the widget that received it first.
    QWidget* focus = window->focusWidget();
    if (widget != window && widget != focus && !(focus && focus->isAncestorOf(widget)))
        return false;
    if (k != Qt::Key_Escape) {
        for (QWidget* w = focus; w; w = w->parentWidget()) {
            auto* memo = qobject_cast<QPlainTextEdit*>(w);
            if (memo && !memo->isReadOnly()) return false; // a memo keeps its line breaks
        }
    }
    return window->Form()->DialogKey(k);
}

void ShutDownAtExit() {
    Application->DestroyComponents();
    vcl::RemoveMessageDelivery();
}

} // namespace

TApplication* Application = &g_application;

namespace vcl {

bool HandleEvent(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (Exception& e) {
        Application->ShowException(&e);
    } catch (std::exception& e) {
        Exception wrapped(e.what());
        Application->ShowException(&wrapped);
    } catch (...) {
        Exception unknown("Unknown exception");
        Application->ShowException(&unknown);
    }
    return false;
}

} // namespace vcl

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    DestroyComponents();
}

void TApplication::Initialize() {
    if (!QCoreApplication::instance()) {
        static AnsiString path = ProgramPath();
        static int argc = 1;
        static char* argv[] = {path.data(), nullptr};
        qapp_ = new QApplication(argc, argv);
        // The forms go before the statics they use; Qt's application is left to the end.
        std::atexit(ShutDownAtExit);
    }
    // Qt takes the user's locale for the C library; numbers printed by the C and C++
    // libraries (files) keep the point.
    std::setlocale(LC_NUMERIC, "C");
    static bool once = false;
    if (once) return;
    once = true;
    QApplication::setQuitOnLastWindowClosed(false);
    // The same room for texts on every desktop, whatever its theme.
    QApplication::setStyle(vcl::NewClassicStyle());
    new vcl::EventHook(QCoreApplication::instance(), FilterKey);
    vcl::InstallMessageDelivery();
}

AnsiString TApplication::Title() const {
    if (titleSet_) return title_;
    return ChangeFileExt(ExtractFileName(ProgramPath()), "");
}

void TApplication::SetTitle(const AnsiString& title) {
    // Not handed to Qt as the display name: Qt would append it to every window's caption
    // ("Set Timing Reference — Ionarvo"), where each window shows its own caption only.
    title_ = title;
    titleSet_ = true;
}

void TApplication::FormCreated(TForm* form) {
    if (!mainForm_) {
        mainForm_ = form;
        terminated_ = false; // a new main form starts a new run
    }
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!QCoreApplication::instance()) Initialize();
    if (!mainForm_ || terminated_) return;
    running_ = true;
    mainForm_->Show();
    if (!terminated_) QCoreApplication::exec();
    running_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TApplication::ShowException(Exception* E) {
    TMessageRequest r;
    r.Text = E ? E->Message : AnsiString();
    r.Caption = Title();
    r.Type = mtError;
    r.Buttons = TMsgDlgButtons{mbOK};
    DialogHost().ShowMessageBox(r);
}

int TApplication::MessageBox(const AnsiString& Text, const AnsiString& Caption, int Flags) {
    TMessageRequest r;
    r.Text = Text;
    r.Caption = Caption.empty() ? Title() : Caption;
    switch (Flags & 0x0F) {
    case MB_OKCANCEL:
        r.Buttons = mbOKCancel;
        break;
    case MB_ABORTRETRYIGNORE:
        r.Buttons = mbAbortRetryIgnore;
        break;
    case MB_YESNOCANCEL:
        r.Buttons = mbYesNoCancel;
        break;
    case MB_YESNO:
        r.Buttons = TMsgDlgButtons{mbYes, mbNo};
        break;
    case MB_RETRYCANCEL:
        r.Buttons = TMsgDlgButtons{mbRetry, mbCancel};
        break;
    default:
        r.Buttons = TMsgDlgButtons{mbOK};
        break;
    }
    switch (Flags & 0xF0) {
    case MB_ICONERROR:
        r.Type = mtError;
        break;
    case MB_ICONQUESTION:
        r.Type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        r.Type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        r.Type = mtInformation;
        break;
    default:
        r.Type = mtCustom;
        break;
    }
    // The modal results have the IDs' values.
    return DialogHost().ShowMessageBox(r);
}
