// A program on the class library that asks every kind of window it shows to maximize and then to
// fill the screen, as a title bar asks, draws each window again after each request, and then
// answers it: the program lives on, a window of fixed size keeps its size (a resizable one may
// grow), and a box gives the answer of the button or key pressed. Exits 0 when all of that held.
#include "eventhook.h"
#include "form_render.h"
#include "vcl.h"
#include "winmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

class TCheckForm : public TForm {
public:
    explicit TCheckForm(TComponent* owner) : TForm(owner) {}
};

TCheckForm* MainForm = nullptr;
TCheckForm* Dialog = nullptr;
TCheckForm* Sizeable = nullptr;
bool g_failed = false;

void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    g_failed = true;
}

void Make(TCheckForm* form, TFormBorderStyle style, const char* caption) {
    form->SetCaption(caption);
    form->SetBorderStyle(style);
    if (style == bsSingle) form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    form->SetClientWidth(500);
    form->SetClientHeight(110);
}

// The compositor's answers can take a while on a loaded machine; the limit is for one that
// never answers.
constexpr int kPatienceMs = 20000;

bool WaitFor(const std::function<bool()>& done) {
    return vcl::testing::PumpUntil(done, kPatienceMs);
}

std::string Describe(const QWidget* widget) {
    return std::to_string(widget->width()) + "x" + std::to_string(widget->height()) + ", state " +
           std::to_string(static_cast<int>(widget->windowState()));
}

// Each request, then a drawing of the window: a window of one size has to be back at it, held
// by its limits (on Wayland after the compositor gave it the screen; an X11 window manager refuses
// it, which shows as nothing, so there it has a second to go wrong), a resizable one has to
// have been given the screen.
void AskToFill(QWidget* widget, const std::string& what, const std::function<void()>& redraw) {
    QWindow* window = widget->windowHandle();
    const bool fixed = widget->minimumSize() == widget->maximumSize();
    const bool given = !fixed || QGuiApplication::platformName() == QLatin1String("wayland");
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        const std::string asked = what + (state == Qt::WindowMaximized ? ", maximized" : ", full");
        bool filled = false;
        const vcl::EventHook watch(window, [&](QObject*, QEvent* event) {
            if (event->type() == QEvent::WindowStateChange && (window->windowStates() & kFilling))
                filled = true;
            return false;
        });
        QElapsedTimer since;
        since.start();
        window->setWindowStates(window->windowStates() ^ state);
        // At its one size (a box drawn again with a longer text has a new one).
        const auto back = [&] {
            return widget->size() == widget->minimumSize() && !(widget->windowState() & kFilling) &&
                   window->minimumSize() == widget->minimumSize() &&
                   window->maximumSize() == widget->maximumSize();
        };
        const bool settled = WaitFor([&] {
            if (!fixed) return filled;
            return (given ? filled : since.elapsed() > 1000) && back();
        });
        if (!settled)
            Fail(asked + ": " + (filled ? "not back, " : "never given the screen, ") +
                 Describe(widget));
        redraw();
        if (fixed && !WaitFor(back)) Fail(asked + ", drawn again: " + Describe(widget));
    }
}

using Drive = std::function<void(QWidget*)>;

// Runs a modal window's loop (show), and drive inside it once the window is there.
bool Modal(const std::function<bool()>& show, const Drive& drive) {
    QTimer::singleShot(0, [drive] {
        QWidget* modal = nullptr;
        const bool open = WaitFor([&] {
            modal = QApplication::activeModalWidget();
            return modal && modal->windowHandle() && modal->windowHandle()->isExposed();
        });
        if (!open) {
            Fail("a modal window did not open");
            QApplication::exit(1);
            return;
        }
        drive(modal);
    });
    return show();
}

struct Kind {
    const char* what;
    // Opens the window and runs drive while it is open; false when the window's answer (or
    // its showing) was not the one expected.
    std::function<bool(const Drive& drive)> open;
    std::function<void(QWidget*)> redraw;
    std::function<void(QWidget*)> answer;
};

// A form, shown; the test leaves it open.
std::function<bool(const Drive&)> ShownForm(TCheckForm* const& form) {
    return [&form](const Drive& drive) {
        form->Show();
        QWidget* w = form->Widget();
        if (!WaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }))
            return false;
        drive(w);
        return true;
    };
}

// A box through the dialog host, which has to give `answer`.
std::function<bool(const Drive&)> AskedBox(const char* text, TMsgDlgType type,
                                           TMsgDlgButtons buttons, int answer) {
    return [=](const Drive& drive) {
        return Modal([=] { return MessageDlg(text, type, buttons, 0) == answer; }, drive);
    };
}

void Repaint(QWidget* w) {
    w->repaint();
}

void SayAgain(QWidget* box) {
    auto* b = qobject_cast<QMessageBox*>(box);
    b->setText(b->text() + " It is said again, at more length.");
}

const Kind kKinds[] = {
    {"the fixed main window", ShownForm(MainForm), Repaint, [](QWidget*) {}},
    {"a fixed dialog", ShownForm(Dialog), Repaint, [](QWidget*) { Dialog->Close(); }},
    {"a resizable window", ShownForm(Sizeable), Repaint, [](QWidget*) { Sizeable->Close(); }},
    {"a question answered with its No button",
     AskedBox("Remove every setting?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, mrNo), SayAgain,
     [](QWidget* box) {
         QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::No),
                           Qt::LeftButton);
     }},
    {"an error answered with Enter",
     AskedBox("waveInOpen: no sound input device", mtError, TMsgDlgButtons{mbOK}, mrOk), SayAgain,
     [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }},
    {"a question answered with Escape",
     AskedBox("Save the changes?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, mrCancel),
     SayAgain, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    {"the save dialog, resizable, left with Escape",
     [](const Drive& drive) {
         return Modal(
             [] {
                 TSaveDialog save(nullptr);
                 return !save.Execute();
             },
             drive);
     },
     Repaint, [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
};

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(Dialog);
    Application->CreateForm(Sizeable);
    Make(MainForm, bsSingle, "Fixed main window");
    Make(Dialog, bsDialog, "Fixed dialog");
    Make(Sizeable, bsSizeable, "Resizable window");
    QTimer::singleShot(0, [] {
        for (const Kind& kind : kKinds) {
            const bool answered = kind.open([&kind](QWidget* w) {
                AskToFill(w, kind.what, [&kind, w] { kind.redraw(w); });
                kind.answer(w);
            });
            if (!answered) Fail(std::string(kind.what) + ": not the answer given");
        }
        MainForm->Close();
    });
    Application->Run();
    return g_failed ? 1 : 0;
}
