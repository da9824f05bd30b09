// The application object: Qt's application, the message loop, the main form, the exception
// display and message boxes; and the one dispatch point of event handlers.
#include "classicstyle.h"
#include "desktopidentity.h"
#include "dialogs.h"
#include "ending.h"
#include "eventhook.h"
#include "forms.h"
#include "formwindow.h"
#include "posting.h"
#include "sizehold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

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
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        // The session manager ends the session (or something asked Qt to quit): the main form
        // closes as on any other request to end, not Qt's own round of closing every window.
        Application->CloseOnRequest();
        return true;
    }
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

// The program's entry ends the class library itself (Shutdown); this is for processes that do
// not, and for exit() called from inside the loop: the toolkit giving the program up.
void EndAtExit() {
    if (Application->Running()) Application->EndWithoutDisplay(1);
    Application->DestroyComponents();
    vcl::RemoveMessageDelivery();
}

// Qt's command line: the program's name; where the platform is chosen here, the option that
// chooses it (an option, not the environment, so programs started from here choose their own);
// and the program's window class as the X11 instance name, which otherwise comes from
// RESOURCE_NAME or the executable's file name.
std::vector<char*>& QtArguments() {
    static AnsiString path = ProgramPath();
    static AnsiString option = "-platform";
    static AnsiString platform =
        vcl::ChosenPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"));
    static AnsiString nameOption = "-name";
    const char* windowClass = vcl::ProgramDesktopIdentity().windowClass;
    static AnsiString name = windowClass ? windowClass : "";
    static std::vector<char*> argv = [] {
        std::vector<char*> a{path.data()};
        if (!platform.empty()) a.insert(a.end(), {option.data(), platform.data()});
        if (!name.empty()) a.insert(a.end(), {nameOption.data(), name.data()});
        a.push_back(nullptr);
        return a;
    }();
    return argv;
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
        std::vector<char*>& argv = QtArguments();
        static int argc = static_cast<int>(argv.size()) - 1;
        qapp_ = new QApplication(argc, argv.data());
        std::atexit(EndAtExit);
        vcl::ApplyDesktopIdentity();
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
    vcl::InstallEndings();
    vcl::HoldFixedWindows();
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
        // A new main form starts a new run.
        terminated_ = false;
        mainClosing_ = false;
        closeRequested_ = false;
    }
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!QCoreApplication::instance()) Initialize();
    if (!mainForm_ || terminated_) return;
    running_ = true;
    mainClosing_ = false;
    if (closeRequested_) {
        // Asked to end while the forms were being made: closed without being shown.
        mainForm_->Close();
        Terminate();
    } else {
        mainForm_->Show();
        if (!terminated_) {
            looping_ = true;
            QCoreApplication::exec();
            looping_ = false;
        }
    }
    running_ = false;
}

void TApplication::CloseOnRequest() {
    vcl::SetUnattended();
    vcl::DismissModalDialogs();
    if (!running_) {
        closeRequested_ = true;
        return;
    }
    QTimer::singleShot(0, [this] { CloseMainOnRequest(); });
}

void TApplication::CloseMainOnRequest() {
    if (!running_) return;
    if (vcl::ModalLoop::AnyOpen()) {
        // A dismissed box has not yet returned to the handler that opened it.
        vcl::DismissModalDialogs();
        QTimer::singleShot(10, [this] { CloseMainOnRequest(); });
        return;
    }
    if (mainForm_ && !mainClosing_) mainForm_->Close();
    // Ends even where the main form kept itself open.
    Terminate();
}

void TApplication::EndWithoutDisplay(int status) {
    vcl::SetUnattended();
    // Nothing may touch a window now, nor Qt's event queue: messages posted from here on (the
    // capture thread handing back its buffers) wait unseen.
    SetMessagePoster({});
    if (mainForm_ && !mainClosing_) {
        mainClosing_ = true;
        TCloseAction action = caHide;
        if (mainForm_->OnClose) vcl::HandleEvent([&] { mainForm_->OnClose(mainForm_, action); });
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

namespace {
// Qt 6.4's Wayland client can deadlock as it closes the display connection: the display waits
// for its event thread, which waits for a read that never comes. By then every window and file
// of the program is closed, so past this bound the process ends with the status it had.
constexpr unsigned kQtEndBoundS = 10;
volatile std::sig_atomic_t g_endStatus = 0;
void EndStuckQt(int) {
    _exit(g_endStatus);
}
} // namespace

void TApplication::Shutdown(int status) {
    vcl::RemoveEndings();
    DestroyComponents();
    vcl::RemoveMessageDelivery();
    std::fflush(nullptr);
    g_endStatus = status;
    struct sigaction bound = {};
    struct sigaction before = {};
    bound.sa_handler = EndStuckQt;
    sigemptyset(&bound.sa_mask);
    sigaction(SIGALRM, &bound, &before);
    alarm(kQtEndBoundS);
    delete qapp_;
    qapp_ = nullptr;
    alarm(0);
    sigaction(SIGALRM, &before, nullptr);
}

void TApplication::Terminate() {
    terminated_ = true;
    // Only the loop of Run: Qt's exit outside it would end every loop started later in the
    // process at once (message boxes, modal dialogs, a later run), and Run does not start once
    // terminated.
    if (looping_) QCoreApplication::exit(0);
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
