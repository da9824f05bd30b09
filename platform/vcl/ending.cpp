// The endings the desktop brings: termination signals handed to the event loop through a pipe
// (a signal handler may do nothing more), and the display connection's end, which Qt reports
// just before it ends the process itself.
#include "ending.h"
#include "forms.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vcl {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_before[kSignalCount];
bool g_handled[kSignalCount] = {};
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;
std::atomic<bool> g_unattended{false};
int g_modalLoops = 0; // GUI thread only
QtMessageHandler g_qtHandler = nullptr;

void OnSignal(int sig) {
    if (g_requested != 0) {
        // Asked again while the first request is under way: the default action, now.
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
        return;
    }
    g_requested = 1;
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void TakeRequests() {
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    Application->CloseOnRequest();
}

// Qt's own words for a display connection it is about to end the process over: X11 ends it with
// exit() on the GUI thread, Wayland with _exit() on its event thread.
bool EndsTheDisplay(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection"));
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_qtHandler)
        g_qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtDebugMsg || type == QtInfoMsg || !EndsTheDisplay(message)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) Application->EndWithoutDisplay(1);
    // The GUI thread runs the close and ends the process; should it not get to it, Qt ends the
    // process when this returns.
    const auto end = [] { Application->EndWithoutDisplay(1); };
    QMetaObject::invokeMethod(app, end, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

} // namespace

void InstallEndings() {
    static bool once = false;
    if (once) return;
    once = true;
    g_qtHandler = qInstallMessageHandler(OnQtMessage);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { TakeRequests(); });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], nullptr, &g_before[i]) != 0) continue;
        if (g_before[i].sa_handler == SIG_IGN) continue; // started ignored: stays so (nohup)
        g_handled[i] = sigaction(kSignals[i], &sa, nullptr) == 0;
    }
}

void RemoveEndings() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_handled[i]) sigaction(kSignals[i], &g_before[i], nullptr);
        g_handled[i] = false;
    }
}

bool Unattended() {
    return g_unattended.load();
}

void SetUnattended() {
    g_unattended = true;
}

void DismissModalDialogs() {
    // Each dismissed box leaves the stack of modal windows; the bound guards against one that
    // refuses to close.
    for (int i = 0; i < 32; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

ModalLoop::ModalLoop() {
    ++g_modalLoops;
}

ModalLoop::~ModalLoop() {
    --g_modalLoops;
}

bool ModalLoop::AnyOpen() {
    return g_modalLoops > 0;
}

std::string ChosenPlatform(const char* qtPlatform, const char* display) {
    if (qtPlatform && *qtPlatform) return std::string();
    if (display && *display) return "xcb";
    return std::string();
}

} // namespace vcl
