// Rendering forms to PNG files and running the event loop for tests.
#include "form_render.h"
#include "formwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

namespace vcl::testing {

void EnsureApplication() {
    Application->Initialize();
}

bool RenderFormToFile(TForm* form, const AnsiString& path) {
    if (!form) return false;
    EnsureApplication();
    QWidget* window = form->Window();
    const bool wasVisible = window->isVisible();
    // Shown for the picture without running OnShow: rendering must not change the program.
    if (!wasVisible) window->show();
    QCoreApplication::processEvents();
    const QPixmap picture = window->grab();
    if (!wasVisible) window->hide();
    const QString file = QString::fromUtf8(path.c_str());
    QDir().mkpath(QFileInfo(file).absolutePath());
    return picture.save(file, "PNG");
}

AnsiString RenderFormToPng(TForm* form, const AnsiString& name) {
    const AnsiString path = AnsiString(IONARVO_RENDER_DIR) + "/" + name + ".png";
    return RenderFormToFile(form, path) ? path : AnsiString();
}

bool PumpUntil(const std::function<bool()>& done, int maxMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Events for 10 ms at a time: a loaded machine's other work goes on. One timer for the whole
    // wait, so that a loop Qt would not run leaves no timer behind per turn.
    QEventLoop pause;
    QTimer turn;
    turn.setInterval(10);
    QObject::connect(&turn, &QTimer::timeout, &pause, &QEventLoop::quit);
    turn.start();
    while (!done()) {
        if (elapsed.elapsed() >= maxMs) return false;
        pause.exec();
    }
    return true;
}

bool RunLoopWithin(const std::function<void()>& run, const std::function<void()>& inside,
                   int maxMs) {
    QObject scope; // the timers go with the call, whether the loop ran or not
    bool ran = false;
    bool overran = false;
    QTimer::singleShot(0, &scope, [&] {
        ran = true;
        inside();
    });
    QTimer::singleShot(maxMs, &scope, [&] {
        overran = true;
        Application->Terminate();
    });
    run();
    return ran && !overran;
}

} // namespace vcl::testing
