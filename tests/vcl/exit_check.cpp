// A program run the way WinMain runs one: forms made by the application, a message from another
// thread that closes the main form, the loop ending, and the forms destroyed at exit. Exits 0
// only if all of that happened without a crash.
#include "vcl.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr UINT kClose = 0x3C0;
bool g_destroyed = false;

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
            std::thread([h = Handle()] { PostMessage(h, kClose, 0, 0); }).detach();
        };
    }
    ~TMainForm() override { g_destroyed = true; }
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
    }
};

TMainForm* MainForm = nullptr;
TOtherForm* OtherForm = nullptr;

void CheckDestroyed() {
    if (!g_destroyed) {
        std::fputs("main form not destroyed at exit\n", stderr);
        std::_Exit(3);
    }
}

} // namespace

int main() {
    std::atexit(CheckDestroyed); // runs after the application's own clean-up
    try {
        Application->Initialize();
        Application->SetTitle("Exit check");
        Application->CreateForm(MainForm);
        Application->CreateForm(OtherForm);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    }
    return 0;
}
