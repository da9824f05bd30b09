// Forms: the window with its menu bar and client area, showing, hiding and closing, placement,
// the backing image behind the canvas, and the Enter and Escape keys of dialogs.
#include "forms.h"
#include "formwindow.h"
#include "menus.h"
#include "posting.h"
#include "qtbridge.h"
#include "stdctrls.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace vcl {

ClientArea::ClientArea(TForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    // paintEvent covers the whole area with the backing image, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientArea::paintEvent(QPaintEvent*) {
    // The backing is rendered lazily here: when marked dirty or when its size no longer matches
    // the widget, for example after a resize. That rendering also runs OnPaint.
    if (form_->dirty_ || backing.size() != size()) form_->RenderBacking();
    QPainter p(this);
    p.drawImage(0, 0, backing);
}

// A top-level window with no parent. It holds the optional menu bar above the client area.
FormWindow::FormWindow(TForm* form) : QWidget(nullptr), form_(form) {
    client_ = new ClientArea(form, this);
    resize(300, 200);
    LayoutChildren();
}

QMenuBar* FormWindow::EnsureMenuBar() {
    if (!menuBar_) {
        menuBar_ = new QMenuBar(this);
        // Keeps the bar inside the window, so the heights used in LayoutChildren and MenuBarHeight
        // match what is drawn.
        menuBar_->setNativeMenuBar(false);
        menuBar_->show();
    }
    return menuBar_;
}

int FormWindow::MenuBarHeight() const {
    // An absent or hidden bar counts as zero height, so the client area then starts at the top.
    return menuBar_ && !menuBar_->isHidden() ? menuBar_->sizeHint().height() : 0;
}

void FormWindow::LayoutChildren() {
    const int mb = MenuBarHeight();
    if (menuBar_) menuBar_->setGeometry(0, 0, width(), mb);
    // The max keeps a window shorter than the bar from giving the client area a negative height.
    client_->setGeometry(0, mb, width(), std::max(0, height() - mb));
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The form decides: secondary forms hide, the main form ends the program.
    event->ignore();
    form_->CloseBox();
}

void FormWindow::resizeEvent(QResizeEvent*) {
    LayoutChildren();
    form_->Resized();
}

} // namespace vcl

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new vcl::FormWindow(this), false) {
    window_ = static_cast<vcl::FormWindow*>(Widget());
    // A form starts hidden; Show makes it visible.
    SetVisibleFlag(false);
    SetParentFont(false);
    handle_ = vcl::RegisterForm(this);
    canvas_ = std::make_unique<TCanvas>();
    // Canvas drawing goes into the backing image. Each drawn rectangle is scheduled for repaint
    // only while the window is visible.
    canvas_->Bind(&window_->Client()->backing, [this](const TRect& r) {
        if (window_->isVisible()) window_->Client()->update(vcl::ToQRect(r));
    });
    ApplyWindowFlags();
    ApplyFont();
    ApplyColor();
}

TForm::~TForm() {
    BeginDestroy();
    vcl::UnregisterForm(handle_);
    if (menu_) menu_->Attach(nullptr);
    menu_ = nullptr;
    // The children's widgets live in the window; they go before it.
    DestroyComponents();
}

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = caption;
    window_->setWindowTitle(vcl::ToQString(caption));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    ApplyWindowFlags();
    ApplyFixedSize();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::SetPosition(TPosition position) {
    position_ = position;
}

void TForm::SetMenu(TMainMenu* menu) {
    // The client size is read before the bar changes. For example, a 400x300 client with a
    // 25-pixel bar gives a 400x325 window.
    const int cw = ClientWidth(), ch = ClientHeight();
    if (menu_) menu_->Attach(nullptr);
    menu_ = menu;
    if (menu_) {
        menu_->Attach(window_->EnsureMenuBar());
        window_->MenuBar()->show();
    } else if (window_->MenuBar()) {
        window_->MenuBar()->hide();
    }
    // The client area keeps its size; the window grows by the menu bar.
    SetBounds(Left(), Top(), cw, ch + window_->MenuBarHeight());
}

int TForm::ClientWidth() const {
    return window_->Client()->width();
}
int TForm::ClientHeight() const {
    return window_->Client()->height();
}

void TForm::SetClientWidth(int width) {
    // The client area spans the window's full width, so the window width is the client width.
    SetBounds(Left(), Top(), width, Height());
}

void TForm::SetClientHeight(int height) {
    SetBounds(Left(), Top(), Width(), height + window_->MenuBarHeight());
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // Size limits are lifted so resize can change a fixed-size window; ApplyFixedSize fixes the
    // new size again afterwards.
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (left != Left() || top != Top()) {
        window_->move(left, top);
        // Only a poDesigned form counts as placed when moved, so PlaceOnFirstShow leaves it where
        // it was put. Centred positions still centre on first show.
        placed_ = placed_ || position_ == poDesigned;
    }
    window_->resize(std::max(0, width), std::max(0, height));
    ApplyFixedSize();
    window_->LayoutChildren();
    Resized();
}

void TForm::SetLeft(int left) {
    SetBounds(left, Top(), Width(), Height());
    window_->move(left, Top());
    placed_ = placed_ || position_ == poDesigned;
}

void TForm::SetTop(int top) {
    SetBounds(Left(), top, Width(), Height());
    window_->move(Left(), top);
    placed_ = placed_ || position_ == poDesigned;
}

void TForm::Resized() {
    AlignControls();
    // The backing is marked dirty here, and the next paint renders it at the new size.
    if (window_->Client()->backing.size() != window_->Client()->size()) dirty_ = true;
    vcl::FireEvent(OnResize, this);
}

bool TForm::FixedBorder() const {
    // Only bsSizeable and bsSizeToolWin let the user resize the window.
    return borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
}

void TForm::ApplyFixedSize() {
    if (FixedBorder())
        window_->setFixedSize(window_->size());
    else {
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window;
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) flags = Qt::Tool;
    if (borderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_.Contains(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // Dialogs and tool windows get no minimize or maximize buttons.
        const bool dialog = borderStyle_ == bsDialog || flags.testFlag(Qt::Tool);
        if (!dialog && borderIcons_.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
        if (!dialog && borderStyle_ == bsSizeable && borderIcons_.Contains(biMaximize))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // setWindowFlags hides a visible window, so a shown form is shown again afterwards.
    const bool shown = window_->isVisible();
    window_->setWindowFlags(flags);
    if (shown) window_->show();
}

void TForm::ApplyColor() {
    TWinControl::ApplyColor();
    dirty_ = true;
    window_->Client()->update();
}

QWidget* TForm::ClientWidget() const {
    return window_->Client();
}

TCanvas* TForm::Canvas() {
    vcl::ClientArea* client = window_->Client();
    // Makes the backing match the current client size before the caller draws on it.
    if (client->backing.size() != client->size()) RenderBacking();
    return canvas_.get();
}

void TForm::RenderBacking() {
    vcl::ClientArea* client = window_->Client();
    if (client->backing.size() != client->size())
        client->backing = QImage(client->size(), QImage::Format_RGB32);
    client->backing.fill(vcl::ToQColor(Color()));
    // dirty_ is cleared before OnPaint, so an Invalidate from inside the handler stays pending for
    // the next paint.
    dirty_ = false;
    vcl::FireEvent(OnPaint, this);
}

void TForm::AfterConstruction() {
    // OnCreate runs once, on the first call, which Show makes.
    if (created_) return;
    created_ = true;
    vcl::FireEvent(OnCreate, this);
}

void TForm::PlaceOnFirstShow() {
    // Runs once. placed_ may already be set by moves of a poDesigned form.
    if (placed_) return;
    placed_ = true;
    QRect area;
    if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
        TForm* other =
            position_ == poMainFormCenter ? Application->MainForm() : dynamic_cast<TForm*>(Owner());
        // The other form must be visible and not this form. Otherwise area stays invalid, the
        // condition below fails for the two form-centred positions, and the window is not moved.
        if (other && other != this && other->Visible()) area = other->window_->frameGeometry();
    }
    if (position_ == poScreenCenter || position_ == poDesktopCenter || area.isValid()) {
        if (!area.isValid()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return;
            area = screen->availableGeometry();
        }
        // Centres the window's own size in the area. For example, a 400x300 window on a 1920x1080
        // area at the origin moves to 760,390.
        window_->move(area.left() + (area.width() - window_->width()) / 2,
                      area.top() + (area.height() - window_->height()) / 2);
    }
}

void TForm::Show() {
    AfterConstruction();
    // An already shown form is only brought forward, and OnShow does not run again.
    if (Visible() && window_->isVisible()) {
        BringToFront();
        return;
    }
    // The flag is set first so OnShow sees Visible true and can cancel the showing by hiding the
    // form.
    SetVisibleFlag(true);
    vcl::FireEvent(OnShow, this);
    if (!Visible()) return; // OnShow hid it again
    PlaceOnFirstShow();
    window_->show();
    BringToFront();
}

void TForm::Hide() {
    // A form already hidden gets no second OnHide.
    if (!Visible() && !window_->isVisible()) return;
    SetVisibleFlag(false);
    window_->hide();
    vcl::FireEvent(OnHide, this);
}

void TForm::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

void TForm::BringToFront() {
    // A minimized window is restored first, so raising and activating it has a visible effect.
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

void TForm::Close() {
    const bool main = this == Application->MainForm();
    if (main) {
        // Already closing (a box of its own close is open, say): the close runs once.
        if (Application->mainClosing_) return;
        Application->mainClosing_ = true;
    }
    // OnClose may change the default caHide to caNone, caMinimize or caFree.
    TCloseAction action = caHide;
    // An exception in OnClose keeps the form, as the class library does.
    const bool ran = !OnClose || vcl::HandleEvent([&] { OnClose(this, action); });
    if (!ran || action == caNone) {
        // The closing flag is cleared so a later Close of the main form can run.
        if (main) Application->mainClosing_ = false;
        return;
    }
    if (main) {
        // For the main form every action other than caNone ends the program.
        window_->hide();
        SetVisibleFlag(false);
        Application->Terminate();
        return;
    }
    switch (action) {
    case caMinimize:
        window_->showMinimized();
        break;
    case caFree: {
        Hide();
        // Deletion waits for the event loop, so the form outlives the call that closed it. The
        // QPointer skips deletion if the window is destroyed first.
        QPointer<vcl::FormWindow> alive(window_);
        QTimer::singleShot(0, [alive] {
            if (alive) delete alive->Form();
        });
        break;
    }
    default:
        Hide();
        break;
    }
}

void TForm::CloseBox() {
    vcl::HandleEvent([this] { Close(); });
}

void TForm::Repaint() {
    RenderBacking();
    if (window_->isVisible()) window_->Client()->repaint();
    window_->repaint();
}

void TForm::Invalidate() {
    // Only marks the form and schedules a paint; Update renders and repaints at once.
    dirty_ = true;
    window_->Client()->update();
}

void TForm::Update() {
    // A hidden form's backing is still re-rendered, but nothing is repainted.
    if (dirty_) RenderBacking();
    if (window_->isVisible()) window_->Client()->repaint();
}

void TForm::Dispatch(void*) {}

namespace {

// Searches depth-first in control order, descending into containers, and returns the first
// enabled, visible Default or Cancel button, or null.
TButton* FindButton(TWinControl* container, bool wantDefault) {
    for (int i = 0; i < container->ControlCount(); ++i) {
        TControl* c = container->Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c)) {
            const bool match = wantDefault ? b->Default() : b->Cancel();
            // isVisibleTo the window treats a button under a hidden container as not visible.
            if (match && b->Widget()->isEnabled() &&
                b->Widget()->isVisibleTo(b->Widget()->window()))
                return b;
        } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
            if (TButton* found = FindButton(w, wantDefault)) return found;
        }
    }
    return nullptr;
}

} // namespace

// Returns true when the key was used. Enter clicks the focused button, or else the default button.
// Escape clicks the cancel button.
bool TForm::DialogKey(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button takes Enter itself.
        if (auto* focused = dynamic_cast<TButton*>(vcl::ControlOf(window_->focusWidget()))) {
            if (focused->Widget()->isEnabled()) {
                focused->Click();
                return true;
            }
        }
        if (TButton* b = FindButton(this, true)) {
            b->Click();
            return true;
        }
    } else if (key == Qt::Key_Escape) {
        if (TButton* b = FindButton(this, false)) {
            b->Click();
            return true;
        }
    }
    return false;
}
