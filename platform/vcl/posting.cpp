// Posted window messages: each becomes a Qt event for one sink object on the GUI thread, which
// hands it to the addressed form's Dispatch through the dispatch point. Qt's nested loops (modal
// boxes) deliver them too.
#include "posting.h"
#include "forms.h"
#include "messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <mutex>
#include <unordered_map>

namespace vcl {
namespace {

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedEvent : public QEvent {
public:
    PostedEvent(HWND h, const TMessage& m) : QEvent(kPostedType), hwnd(h), msg(m) {}
    HWND hwnd;
    TMessage msg;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<HWND, TForm*> forms;
    QObject* sink = nullptr; // non-null while delivery is installed
    std::uintptr_t next = 0x10000;
};

Registry& State() {
    static Registry* r = new Registry; // outlives every static object that might post
    return *r;
}

// Takes a posted event's message and its form (null when the form is gone: looked up on
// arrival). Read under the lock the poster made the event under, so the reads follow the
// poster's writes by a lock that ThreadSanitizer sees too (Qt's own queue lock it can't see).
bool Take(QEvent* e, TForm*& form, TMessage& m) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (e->type() != kPostedType) return false;
    const auto* posted = static_cast<const PostedEvent*>(e);
    auto it = r.forms.find(posted->hwnd);
    form = it == r.forms.end() ? nullptr : it->second;
    m = posted->msg;
    return true;
}

class Sink : public QObject {
public:
    bool event(QEvent* e) override {
        TForm* form = nullptr;
        TMessage m{};
        if (!Take(e, form, m)) return QObject::event(e);
        if (form) HandleEvent([&] { form->Dispatch(&m); });
        return true;
    }
};

bool Post(HWND h, const TMessage& m) {
    Registry& r = State();
    // Posting under the lock: RemoveMessageDelivery cannot pull the sink away meanwhile.
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.sink || r.forms.find(h) == r.forms.end()) return false;
    QCoreApplication::postEvent(r.sink, new PostedEvent(h, m));
    return true;
}

} // namespace

HWND RegisterForm(TForm* form) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.next += 16;
    HWND h = reinterpret_cast<HWND>(r.next);
    r.forms[h] = form;
    return h;
}

void UnregisterForm(HWND handle) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.forms.erase(handle);
}

void InstallMessageDelivery() {
    Registry& r = State();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.sink) r.sink = new Sink;
    }
    // Also after a plain SetMessagePoster({}) (a caller taking the messages itself for a while):
    // delivery is set up again.
    SetMessagePoster(&Post);
    // Messages posted before the loop existed waited in the fallback queue.
    HWND h = nullptr;
    TMessage m;
    while (GetPostedMessage(h, m, 0))
        Post(h, m);
}

void RemoveMessageDelivery() {
    SetMessagePoster({});
    Registry& r = State();
    QObject* sink = nullptr;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        sink = r.sink;
        r.sink = nullptr;
    }
    delete sink;
}

} // namespace vcl
