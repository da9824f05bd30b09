// Watching a Qt object's events with a plain function (no meta-object code needed).
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

namespace vcl {

// Installed on target, owned by it; fn returns true to stop the event.
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<bool(QObject*, QEvent*)> fn)
        : QObject(target), fn_(std::move(fn)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return fn_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> fn_;
};

} // namespace vcl
