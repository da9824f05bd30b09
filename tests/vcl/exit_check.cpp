// A program on the class library's own entry (its main runs this WinMain, then Shutdown), run by
// tests of test_vcl_forms. Plain: forms made by the application, a message from another thread
// that closes the main form, the loop ending, and the forms destroyed by the entry while Qt's
// application is still there. EXIT_CHECK_MODE=session-end: the desktop session ends (Qt's
// QEvent::Quit) while the main form, a secondary form and a Yes/No box are open; the box returns
// unanswered, the main form closes once, a box asked after that answers itself, Run returns.
// Exits 0 only if all of that happened.
#include "vcl.h"
#include "winmain.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr UINT kClose = 0x3C0;
bool g_sessionEnd = false;
bool g_runReturned = false;
bool g_destroyed = false;
bool g_destroyedWithQt = false;

// What the session's end did.
bool g_quitWhileBoxOpen = false;
int g_answer = -1; // of the box open when the session ended
bool g_answeredBeforeClose = false;
int g_mainCloses = 0;
int g_otherCloses = 0;
int g_laterAnswer = -1; // of a box the main form's OnClose asks
bool g_laterBoxShown = false;

[[noreturn]] void Fail(const char* what, int status) {
    std::fprintf(stderr, "exit check: %s\n", what);
    std::fflush(stderr);
    std::_Exit(status);
}

void EndSessionWhileTheBoxIsOpen();

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* owner) : TForm(owner) {
        auto* menu = new TMainMenu(this);
        auto* file = new TMenuItem(this);
        file->SetCaption("&File");
        auto* exit = new TMenuItem(this);
        exit->SetCaption("E&xit");
        menu->Items()->Add(file);
        file->Add(exit);
        SetMenu(menu);
        auto* memo = new TMemo(this);
        memo->SetAlign(alClient);
        memo->Lines()->Add("line");
        OnShow = [this](TObject*) {
            if (g_sessionEnd)
                QTimer::singleShot(0, [] { EndSessionWhileTheBoxIsOpen(); });
            else
                std::thread([h = Handle()] { PostMessage(h, kClose, 0, 0); }).detach();
        };
        OnClose = [](TObject*, TCloseAction&) {
            ++g_mainCloses;
            if (!g_sessionEnd) return;
            g_answeredBeforeClose = g_answer != -1;
            // A box asked now must not wait for an answer no one gives.
            QTimer::singleShot(0, [] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    g_laterBoxShown = true;
                    modal->close();
                }
            });
            g_laterAnswer =
                MessageDlg("Save the settings?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0);
        };
    }
    ~TMainForm() override {
        g_destroyed = true;
        g_destroyedWithQt = QCoreApplication::instance() != nullptr;
    }
    void Dispatch(void* Message) override {
        if (static_cast<TMessage*>(Message)->Msg == kClose)
            Close();
        else
            TForm::Dispatch(Message);
    }
};

class TOtherForm : public TForm {
public:
    explicit TOtherForm(TComponent* owner) : TForm(owner) {
        // A window made at run time with this form as its owner.
        auto* child = new TForm(this);
        auto* image = new TImage(child);
        image->SetAutoSize(true);
        image->Picture()->Bitmap()->SetSize(300, 100);
        OnClose = [](TObject*, TCloseAction&) { ++g_otherCloses; };
    }
};

TMainForm* MainForm = nullptr;
TOtherForm* OtherForm = nullptr;

// Runs in the loop with the main form shown: the secondary form opens, then a real Qt box, and
// while that waits for an answer the session manager's Quit arrives.
void EndSessionWhileTheBoxIsOpen() {
    OtherForm->Show();
    QTimer::singleShot(0, [] {
        g_quitWhileBoxOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    g_answer = MessageDlg("Start the log?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0);
}

int SessionEndResult() {
    const struct {
        bool held;
        const char* what;
    } checks[] = {
        {g_quitWhileBoxOpen, "the box was not open when the session ended"},
        {g_answer == mrNo, "the box open at the session's end did not return mrNo"},
        {g_answeredBeforeClose, "the main form closed before the open box had returned"},
        {g_mainCloses == 1, "the main form's OnClose did not run exactly once"},
        {g_otherCloses == 0, "Qt's own round of closing reached the secondary form"},
        {!g_laterBoxShown && g_laterAnswer == mrNo,
         "a box asked after the session's end was shown or taken as Yes"},
    };
    int failed = 0;
    for (const auto& c : checks) {
        if (c.held) continue;
        std::fprintf(stderr, "exit check: %s\n", c.what);
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}

// At exit, before the application's own exit handler: only the entry's Shutdown can have
// destroyed the main form by then.
void CheckAtExit() {
    if (!g_runReturned) Fail("Run did not return", 3);
    if (!g_destroyed) Fail("main form not destroyed at exit", 3);
    if (!g_destroyedWithQt) Fail("main form destroyed after Qt's application", 3);
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* mode = std::getenv("EXIT_CHECK_MODE");
    g_sessionEnd = mode && std::strcmp(mode, "session-end") == 0;
    try {
        Application->Initialize();
        std::atexit(CheckAtExit); // after Initialize's handler, so it runs before it
        // Fails in words rather than by the test's timeout should the loop never end.
        QTimer::singleShot(30000, [] { Fail("the program did not end", 4); });
        Application->SetTitle("Exit check");
        Application->CreateForm(MainForm);
        Application->CreateForm(OtherForm);
        Application->Run();
        g_runReturned = true;
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    }
    return g_sessionEnd ? SessionEndResult() : 0;
}
