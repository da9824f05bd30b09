// A window held at one size by its limits, maximized or made full-screen: a form with a fixed
// border, a message box (which Qt holds at the size of its text), any window Qt makes.
#include "sizehold.h"
#include "eventhook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vcl {
namespace {

constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

bool OneSize(const QWidget* widget) {
    return widget->minimumSize() == widget->maximumSize();
}

// The hold of one window, a child of its QWindow (a window made anew is held anew). Only the
// QWindow's limits give way; the widget keeps its own, and they come back from it.
class SizeHold : public QObject {
public:
    SizeHold(QWindow* window, QWidget* widget) : QObject(window), window_(window), widget_(widget) {
        window->installEventFilter(this);
        // A request goes out to the compositor before anyone hears of it, and the size comes
        // with the answer: the limits must be gone by then.
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            connect(window, &QWindow::windowStateChanged, this,
                    [this](Qt::WindowState state) { Asked(state); });
        // Asked too soon (before the window has been drawn at the size given) a compositor may
        // not answer, so the request to go back is made again until it has.
        connect(&back_, &QTimer::timeout, this, [this] {
            window_->setWindowStates(window_->windowStates() & ~kFilling);
            back_.setInterval(100);
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) Applied();
        return false;
    }

private:
    void Asked(Qt::WindowState state) {
        if (!(state & kFilling) || loose_ || !widget_ || !OneSize(widget_)) return;
        loose_ = true;
        window_->setMinimumSize(QSize(0, 0));
        window_->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    // The window system has put the window into a state.
    void Applied() {
        if (!widget_) return;
        if (window_->windowStates() & kFilling) {
            if (filled_ || (!loose_ && !OneSize(widget_))) return;
            filled_ = true;
            back_.setInterval(0);
            back_.start();
        } else if (filled_) {
            filled_ = false;
            back_.stop();
            if (loose_) {
                loose_ = false;
                window_->setMinimumSize(widget_->minimumSize());
                window_->setMaximumSize(widget_->maximumSize());
            }
            // The size Qt goes back to can be off by the title bar that it drops in full screen.
            if (OneSize(widget_)) widget_->resize(widget_->minimumSize());
        }
    }

    QWindow* window_;
    QPointer<QWidget> widget_;
    QTimer back_;
    bool loose_ = false;  // its limits have given way
    bool filled_ = false; // maximized or full-screen, on its way back
};

bool Held(const QWindow* window) {
    for (QObject* child : window->children())
        if (dynamic_cast<SizeHold*>(child)) return true;
    return false;
}

} // namespace

void HoldFixedWindows() {
    new EventHook(QCoreApplication::instance(), [](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWindow* window = widget->windowHandle();
        if (widget->isWindow() && window && !Held(window)) new SizeHold(window, widget);
        return false;
    });
}

} // namespace vcl
