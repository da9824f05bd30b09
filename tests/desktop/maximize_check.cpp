// A program on the class library with a window of fixed size and a dialog, each asked to
// maximize as a title bar's maximize button or the compositor asks: the program lives on and
// both keep their size. Exits 0 when they did.
#include "vcl.h"
#include "winmain.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class TFixedForm : public TForm {
public:
    explicit TFixedForm(TComponent* owner) : TForm(owner) {}
};

TFixedForm* MainForm = nullptr;
TFixedForm* Dialog = nullptr;

void Make(TFixedForm* form, TFormBorderStyle style, const char* caption) {
    form->SetCaption(caption);
    form->SetBorderStyle(style);
    if (style == bsSingle) form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    form->SetClientWidth(500);
    form->SetClientHeight(110);
}

bool KeptSize(TFixedForm* form, bool tell) {
    const QWidget* w = form->Widget();
    const bool kept = form->ClientWidth() == 500 && form->ClientHeight() == 110 &&
                      !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (!kept && tell)
        std::fprintf(stderr, "%s: %dx%d, state %d\n", form->Caption().c_str(), form->ClientWidth(),
                     form->ClientHeight(), static_cast<int>(w->windowState()));
    return kept;
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    bool ok = false;
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(Dialog);
    Make(MainForm, bsSingle, "Fixed main window");
    Make(Dialog, bsDialog, "Fixed dialog");
    QTimer::singleShot(500, [] { Dialog->Show(); });
    QTimer::singleShot(1000, [] {
        MainForm->Widget()->showMaximized();
        Dialog->Widget()->showMaximized();
    });
    // The compositor's answers can take a while on a loaded machine: from two seconds after the
    // request, look again until both are back at their size, for up to twenty seconds.
    QTimer check;
    int looks = 0;
    QObject::connect(&check, &QTimer::timeout, [&] {
        const bool last = ++looks == 180;
        const bool mainKept = KeptSize(MainForm, last);
        ok = KeptSize(Dialog, last) && mainKept;
        if (ok || last) MainForm->Close();
    });
    QTimer::singleShot(3000, [&check] { check.start(100); });
    Application->Run();
    return ok ? 0 : 1;
}
