// Forms and the application: form creation order, closing, border styles and their title-bar
// buttons, the canvas and its painting, the dispatch point for handlers that raise, posted
// messages from other threads, and how a program ends (in check programs of their own).
#include "ending.h"
#include "form_render.h"
#include "formwindow.h"
#include "scripted_dialog_host.h"
#include "support/scoped_env.h"
#include "vcl.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vcl::testing::PumpUntil;
using vcl::testing::RunLoopWithin;
using vcl::testing::ScriptedDialogHost;

class VclForms : public ::testing::Test {
protected:
    void SetUp() override { vcl::testing::EnsureApplication(); }
};

constexpr UINT kTestMessage = 0x3C0;

// A form that records the messages its Dispatch receives.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner) : TForm(owner) {}
    void Dispatch(void* Message) override {
        auto* m = static_cast<TMessage*>(Message);
        if (m->Msg != kTestMessage) return TForm::Dispatch(Message);
        received.push_back(m->LParam);
        onGuiThread = onGuiThread && std::this_thread::get_id() == guiThread;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            duringModal = true;
            modal->close();
        }
    }
    std::vector<LPARAM> received;
    std::thread::id guiThread = std::this_thread::get_id();
    bool onGuiThread = true;
    bool duringModal = false;
};

TEST_F(VclForms, MessagePostedFromAnotherThreadReachesDispatchOnTheGuiThread) {
    TMessageForm form(nullptr);
    std::thread producer([h = form.Handle()] {
        for (LPARAM i = 1; i <= 3; ++i)
            EXPECT_TRUE(PostMessage(h, kTestMessage, 0, i));
    });
    producer.join();
    ASSERT_TRUE(PumpUntil([&] { return form.received.size() == 3; }));
    EXPECT_EQ(form.received, (std::vector<LPARAM>{1, 2, 3})); // in posting order
    EXPECT_TRUE(form.onGuiThread);
}

TEST_F(VclForms, MessageArrivesWhileAModalBoxWaits) {
    TMessageForm form(nullptr);
    std::thread producer;
    // Runs inside the box's own loop: a thread posts, Dispatch closes the box.
    QTimer::singleShot(0, [&] {
        producer = std::thread([h = form.Handle()] { PostMessage(h, kTestMessage, 0, 7); });
    });
    // Never wait for ever if delivery were broken.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    ShowMessage("waiting"); // the real Qt box
    producer.join();
    ASSERT_EQ(form.received.size(), 1u);
    EXPECT_TRUE(form.duringModal);
}

TEST_F(VclForms, PostingToAFormThatIsGoneFails) {
    HWND h = nullptr;
    {
        TMessageForm form(nullptr);
        h = form.Handle();
        EXPECT_TRUE(PostMessage(h, kTestMessage, 0, 1));
    }
    EXPECT_FALSE(PostMessage(h, kTestMessage, 0, 2));
    Application->ProcessMessages(); // the queued one finds no form: nothing happens
}

// A form whose OnCreate reads the global pointer CreateForm fills.
class TFirstForm;
TFirstForm* FirstForm = nullptr;
class TFirstForm : public TForm {
public:
    explicit TFirstForm(TComponent* owner) : TForm(owner) {
        OnCreate = [this](TObject*) { sawPointer = FirstForm == this; };
        OnClose = [this](TObject*, TCloseAction& a) {
            ++closes;
            EXPECT_EQ(a, caHide);
        };
        OnShow = [this](TObject*) { ++shows; };
    }
    bool sawPointer = false;
    int closes = 0;
    int shows = 0;
};

TEST_F(VclForms, CreateFormSetsThePointerBeforeOnCreateAndRunEndsWhenTheMainFormCloses) {
    Application->CreateForm(FirstForm);
    EXPECT_TRUE(FirstForm->sawPointer);
    EXPECT_EQ(Application->MainForm(), FirstForm);
    TFirstForm* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), FirstForm);

    // A secondary form's close box only hides it.
    second->Show();
    EXPECT_TRUE(second->Visible());
    second->Widget()->close();
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(second->closes, 1);

    // The main form's close box ends the loop.
    EXPECT_TRUE(
        RunLoopWithin([] { Application->Run(); }, [] { FirstForm->Widget()->close(); }, 10000))
        << "the main form's close box did not end the loop";
    EXPECT_EQ(FirstForm->shows, 1);
    EXPECT_EQ(FirstForm->closes, 1);
    EXPECT_TRUE(Application->Terminated());
    delete second;
    delete FirstForm;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// A main form closed before its run (as a test, or a form's own handler, closes it) ends only
// that run: a box after it still waits for its answer, and a new main form runs a loop of its
// own, as a second program run in one process does.
TEST_F(VclForms, AMainFormClosedOutsideTheLoopEndsNoLaterLoop) {
    TFirstForm* closedEarly = nullptr;
    Application->CreateForm(closedEarly);
    closedEarly->Close();
    EXPECT_TRUE(Application->Terminated());
    bool boxWaited = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        boxWaited = modal != nullptr;
        if (modal) modal->close();
    });
    ShowMessage("waiting"); // the real Qt box
    EXPECT_TRUE(boxWaited) << "the box returned before it was shown and answered";
    delete closedEarly;

    Application->CreateForm(FirstForm);
    EXPECT_TRUE(
        RunLoopWithin([] { Application->Run(); }, [] { FirstForm->Widget()->close(); }, 10000))
        << "the new main form's loop did not run, or its close box did not end it";
    EXPECT_EQ(FirstForm->shows, 1);
    EXPECT_EQ(FirstForm->closes, 1);
    delete FirstForm;
    FirstForm = nullptr;
}

TEST_F(VclForms, CloseActionsNoneAndFree) {
    auto* form = new TForm(nullptr);
    TCloseAction wanted = caNone;
    form->OnClose = [&](TObject*, TCloseAction& a) { a = wanted; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible());
    bool destroyed = false;
    auto* watch = new TComponent(form);
    struct Flag : TComponent {
        Flag(TComponent* o, bool& f) : TComponent(o), f_(f) {}
        ~Flag() override { f_ = true; }
        bool& f_;
    };
    new Flag(watch, destroyed);
    wanted = caFree;
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
}

// Qt keeps what it knows of a widget (its accessible interface, which a screen reader asks for)
// until the widget's destroyed() tells it the widget is gone. A freed control, and a freed form
// with its controls, must leave nothing there that a later widget at the same address would be
// taken for.
TEST_F(VclForms, FreedControlsLeaveNoAccessibleInterfaceBehind) {
    auto* form = new TForm(nullptr);
    const auto idOf = [](const TControl* control) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control->Widget());
        return face ? QAccessible::uniqueId(face) : QAccessible::Id{0};
    };
    auto* alone = new TEdit(form);
    const QAccessible::Id aloneId = idOf(alone);
    ASSERT_NE(aloneId, 0U);
    delete alone;
    EXPECT_EQ(QAccessible::accessibleInterface(aloneId), nullptr) << "a freed edit box";

    const std::vector<TControl*> controls = {form,
                                             new TEdit(form),
                                             new TButton(form),
                                             new TListBox(form),
                                             new TMemo(form),
                                             new TCheckBox(form)};
    std::vector<QAccessible::Id> ids;
    for (const TControl* control : controls) {
        ids.push_back(idOf(control));
        ASSERT_NE(ids.back(), 0U);
    }
    delete form;
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(QAccessible::accessibleInterface(ids[i]), nullptr) << "control " << i;
}

class TPaintForm : public TForm {
public:
    explicit TPaintForm(TComponent* owner) : TForm(owner) {
        SetColor(clWhite);
        SetClientWidth(100);
        SetClientHeight(50);
        OnPaint = [this](TObject*) {
            ++paints;
            Canvas()->Pen()->SetColor(clRed);
            Canvas()->MoveTo(10, 0);
            Canvas()->LineTo(10, ClientHeight() - 1);
        };
    }
    int paints = 0;
};

TEST_F(VclForms, RepaintErasesToTheFormColourAndCallsOnPaint) {
    TPaintForm form(nullptr);
    EXPECT_EQ(form.ClientWidth(), 100);
    EXPECT_EQ(form.ClientHeight(), 50);
    form.Repaint();
    EXPECT_EQ(form.paints, 1);
    TCanvas* c = form.Canvas();
    EXPECT_EQ(c->Pixels(10, 5), clRed);
    EXPECT_EQ(c->Pixels(11, 5), clWhite);
    // A trace drawn outside OnPaint stays until the next repaint.
    c->Pen()->SetColor(clBlack);
    c->MoveTo(0, 20);
    c->LineTo(50, 20);
    EXPECT_EQ(c->Pixels(30, 20), clBlack);
    form.Update(); // nothing pending
    EXPECT_EQ(form.paints, 1);
    form.Invalidate();
    form.Update();
    EXPECT_EQ(form.paints, 2);
    EXPECT_EQ(c->Pixels(30, 20), clWhite);
    EXPECT_EQ(c->Pixels(10, 20), clRed);
    // Shown, the window paints the same picture.
    form.Show();
    const QImage shot = form.Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 5), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(40, 5), QColor(Qt::white));
}

TEST_F(VclForms, FixedBorderAndMenuKeepTheClientSize) {
    TForm form(nullptr);
    form.SetBorderStyle(bsSingle);
    form.SetClientWidth(500);
    form.SetClientHeight(110);
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    form.SetMenu(menu);
    EXPECT_EQ(form.ClientWidth(), 500);
    EXPECT_EQ(form.ClientHeight(), 110);
    EXPECT_GT(form.Height(), 110);
    form.SetTop(0);
    form.SetLeft(0);
    EXPECT_EQ(form.Left(), 0);
    EXPECT_EQ(form.Top(), 0);
}

TEST_F(VclForms, BorderStylesDecideResizingAndTheTitleBarButtons) {
    const TBorderIcons all{biSystemMenu, biMinimize, biMaximize};
    const struct {
        const char* what = "";
        TFormBorderStyle style = bsNone;
        TBorderIcons icons;
        Qt::WindowType type = Qt::Window;
        bool frameless = false, close = false, minimize = false, maximize = false;
        bool resizable = false;
    } cases[] = {
        {"the default", bsSizeable, all, Qt::Window, false, true, true, true, true},
        {"the receiver's main and waterfall windows", bsSingle,
         TBorderIcons{biSystemMenu, biMinimize}, Qt::Window, false, true, true, false, false},
        {"a single border never maximizes", bsSingle, all, Qt::Window, false, true, true, false,
         false},
        {"a dialog closes only", bsDialog, all, Qt::Window, false, true, false, false, false},
        {"no border", bsNone, all, Qt::Window, true, false, false, false, false},
        {"a tool window closes only", bsToolWindow, all, Qt::Tool, false, true, false, false,
         false},
        {"a sizeable tool window", bsSizeToolWin, all, Qt::Tool, false, true, false, false, true},
        {"no system menu, no close box", bsSizeable, TBorderIcons{biMinimize, biMaximize},
         Qt::Window, false, false, true, true, true},
        {"a dialog without system menu has a bare title bar", bsDialog, TBorderIcons{}, Qt::Window,
         false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetBorderIcons(c.icons);
        form.SetClientWidth(300);
        form.SetClientHeight(120);
        QWidget* w = form.Window();
        const Qt::WindowFlags flags = w->windowFlags();
        EXPECT_EQ(w->windowType(), c.type);
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.frameless);
        EXPECT_EQ(flags.testFlag(Qt::WindowTitleHint), !c.frameless);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.close);
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimize);
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.maximize);
        EXPECT_EQ(form.ClientWidth(), 300);
        EXPECT_EQ(form.ClientHeight(), 120);
        // A fixed border holds the window at its size by Qt's limits; shown, it does not give
        // way to a resize.
        const QSize size = w->size();
        if (c.resizable) {
            EXPECT_NE(w->minimumSize(), w->maximumSize());
        } else {
            EXPECT_EQ(w->minimumSize(), size);
            EXPECT_EQ(w->maximumSize(), size);
        }
        form.Show();
        w->resize(size + QSize(40, 30));
        EXPECT_EQ(w->size(), c.resizable ? size + QSize(40, 30) : size);
    }
}

TEST_F(VclForms, ABorderChangedWhileShownStaysShownWithItsNewButtonsAndLimits) {
    TForm form(nullptr);
    form.Show();
    QWidget* w = form.Window();
    form.SetBorderStyle(bsSingle);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    // Back to sizeable: the limits of the fixed border go with it.
    form.SetBorderStyle(bsSizeable);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_NE(w->minimumSize(), w->maximumSize());
}

TEST_F(VclForms, AlignedPanelsShareTheClientArea) {
    TForm form(nullptr);
    form.SetClientWidth(519);
    form.SetClientHeight(400);
    auto* top = new TPanel(&form);
    top->SetHeight(49);
    top->SetAlign(alTop);
    auto* right = new TPanel(&form);
    right->SetWidth(45);
    right->SetAlign(alRight);
    auto* bottom = new TPanel(&form);
    bottom->SetHeight(35);
    bottom->SetAlign(alBottom);
    auto* fill = new TMemo(&form);
    fill->SetAlign(alClient);
    EXPECT_EQ(top->BoundsRect().Bottom, 49);
    EXPECT_EQ(top->Width(), 519);
    EXPECT_EQ(bottom->Top(), 400 - 35);
    EXPECT_EQ(right->Left(), 519 - 45);
    EXPECT_EQ(right->Height(), 400 - 49 - 35);
    EXPECT_EQ(fill->BoundsRect().Right, 519 - 45);
    form.SetClientHeight(300);
    EXPECT_EQ(bottom->Top(), 300 - 35);
    right->SetVisible(false);
    EXPECT_EQ(fill->Width(), 519);
}

TEST_F(VclForms, ScreenCentreAndExplicitPositionsHoldWhenShown) {
    TForm centred(nullptr);
    centred.SetBorderStyle(bsDialog);
    centred.SetPosition(poScreenCenter);
    centred.SetClientWidth(200);
    centred.SetClientHeight(100);
    centred.Show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(centred.Left(), area.left() + (area.width() - centred.Width()) / 2);
    EXPECT_EQ(centred.Top(), area.top() + (area.height() - centred.Height()) / 2);
    // Shown again after hiding, it stays where it was.
    centred.SetLeft(5);
    centred.Hide();
    centred.Show();
    EXPECT_EQ(centred.Left(), 5);

    TForm corner(nullptr);
    corner.SetLeft(0);
    corner.SetTop(0);
    corner.Show();
    EXPECT_EQ(corner.Left(), 0);
    EXPECT_EQ(corner.Top(), 0);
}

TEST_F(VclForms, AHandlerThatRaisesShowsItsMessageAndTheFormGoesOn) {
    ScriptedDialogHost dialogs;
    Application->SetTitle("Ionarvo");
    TForm form(nullptr);
    auto* box = new TEdit(&form);
    auto* ok = new TButton(&form);
    int stored = -1;
    bool afterConversion = false;
    ok->OnClick = [&](TObject*) {
        const int v = StrToInt(box->Text());
        afterConversion = true;
        stored = v;
    };
    box->SetText("abc");
    ok->Click();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.LastMessage(), "'abc' is not a valid integer value");
    EXPECT_EQ(dialogs.History()[0].message.Caption, "Ionarvo");
    EXPECT_EQ(dialogs.History()[0].message.Type, mtError);
    EXPECT_FALSE(afterConversion);
    box->SetText("12");
    ok->Click();
    EXPECT_EQ(stored, 12);
    EXPECT_EQ(dialogs.Messages().size(), 1u);

    // Other exceptions are shown too rather than tearing through the event loop.
    ok->OnClick = [](TObject*) { throw std::runtime_error("disk full"); };
    ok->Click();
    EXPECT_EQ(dialogs.LastMessage(), "disk full");
}

// Runs the exit check program (through the class library's own entry) in the given mode, empty
// for the plain one, and returns std::system's status; 0 when every check of the program held.
int RunExitCheck(const std::string& mode) {
    const std::string command =
        "EXIT_CHECK_MODE='" + mode + "' QT_QPA_PLATFORM=offscreen timeout 60 " + VCL_EXIT_CHECK;
    return std::system(command.c_str());
}

TEST_F(VclForms, AProgramEndsCleanlyWithItsFormsDestroyedAtExit) {
    EXPECT_EQ(RunExitCheck(""), 0);
}

// In a process of its own: the request to end leaves the process unattended for good.
TEST_F(VclForms, TheSessionsEndDismissesAnOpenBoxAndClosesTheMainFormOnce) {
    EXPECT_EQ(RunExitCheck("session-end"), 0);
}

TEST(VclEndings, ProgramsRunOnX11WhereverADisplayIsOfferedUnlessTheUserChoseAPlatform) {
    const struct {
        const char* what = "";
        const char* qtPlatform = nullptr;
        const char* display = nullptr;
        bool wayland = false; // a Wayland session around the call
        std::string chosen;
    } cases[] = {
        {"an X11 session", nullptr, ":0", false, "xcb"},
        {"a Wayland session with XWayland", nullptr, ":1", true, "xcb"},
        {"an empty choice is no choice", "", ":0", false, "xcb"},
        {"the user's choice stands", "wayland", ":0", true, ""},
        {"the user's choice without a display", "offscreen", nullptr, false, ""},
        {"Wayland without XWayland: Qt's own choice", nullptr, nullptr, true, ""},
        {"no display at all", nullptr, nullptr, false, ""},
        {"an empty display is none", nullptr, "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<support::ScopedEnv> socket, session;
        if (c.wayland) {
            socket.emplace("WAYLAND_DISPLAY", "wayland-0");
            session.emplace("XDG_SESSION_TYPE", "wayland");
        }
        EXPECT_EQ(vcl::ChosenPlatform(c.qtPlatform, c.display), c.chosen);
    }
}

TEST_F(VclForms, ApplicationKeepsTheCNumericLocale) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// Runs the locale check program under LC_ALL=locale and returns its one line.
std::string LocaleCheck(const std::string& locpath, const std::string& locale) {
    const std::string command = "LOCPATH='" + locpath + "' LC_ALL=" + locale +
                                " QT_QPA_PLATFORM=offscreen timeout 60 " + VCL_LOCALE_CHECK;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    return out;
}

TEST_F(VclForms, DecimalSeparatorComesFromTheUsersLocaleAndTheCLibraryKeepsItsPoint) {
    // A German locale of our own, so that the test does not depend on the installed ones.
    const std::string locpath = std::string(IONARVO_BUILD_DIR) + "/vcl_locales";
    // Made aside and moved into place: an interrupted run leaves no half-made locale.
    const std::string target = "'" + locpath + "/de_DE.UTF-8'";
    const std::string make = "mkdir -p '" + locpath + "' && (test -d " + target +
                             " || (localedef -i de_DE -f UTF-8 " + target + ".$$ && mv " + target +
                             ".$$ " + target + ")) >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8";
    EXPECT_EQ(LocaleCheck(locpath, "de_DE.UTF-8"), ",|1.5|1,5|ok\n");
    EXPECT_EQ(LocaleCheck(locpath, "C"), ".|1.5|1.5|ok\n");
}

} // namespace
