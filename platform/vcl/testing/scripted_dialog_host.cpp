// The scripted dialog host.
#include "scripted_dialog_host.h"

namespace vcl::testing {

// SetDialogHost returns the host it replaces, which the destructor reinstalls, so hosts made in a
// nested way come back in reverse order.
ScriptedDialogHost::ScriptedDialogHost() {
    previous_ = SetDialogHost(this);
}

ScriptedDialogHost::~ScriptedDialogHost() {
    SetDialogHost(previous_);
}

std::vector<AnsiString> ScriptedDialogHost::Messages() const {
    std::vector<AnsiString> out;
    for (const Shown& s : history_)
        if (s.kind == Shown::Message) out.push_back(s.message.Text);
    return out;
}

AnsiString ScriptedDialogHost::LastMessage() const {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if (it->kind == Shown::Message) return it->message.Text;
    return AnsiString();
}

int ScriptedDialogHost::ShowMessageBox(const TMessageRequest& request) {
    Shown s;
    s.kind = Shown::Message;
    s.message = request;
    // The box is recorded before WhileShown runs, so the callback already finds it through
    // LastMessage and History.
    history_.push_back(s);
    if (WhileShown) WhileShown(request);
    if (!messageAnswers_.empty()) {
        const int answer = messageAnswers_.front();
        messageAnswers_.pop_front();
        return answer;
    }
    // Without a prepared answer OK wins, then No, then Cancel: a Yes/No box gets mrNo.
    if (request.Buttons.Contains(mbOK)) return mrOk;
    if (request.Buttons.Contains(mbNo)) return mrNo;
    return mrCancel;
}

bool ScriptedDialogHost::AskSaveFileName(const TSaveRequest& request, AnsiString& fileName) {
    Shown s;
    s.kind = Shown::SaveDialog;
    s.save = request;
    history_.push_back(s);
    if (saveAnswers_.empty()) return false;
    fileName = saveAnswers_.front();
    saveAnswers_.pop_front();
    // A queued empty name is used up like any answer and returns false, the Cancel case.
    return !fileName.empty();
}

bool ScriptedDialogHost::OpenDocument(const AnsiString& path) {
    Shown s;
    s.kind = Shown::Document;
    s.document = path;
    history_.push_back(s);
    // Every document request is recorded, whatever result is returned.
    return openResult_;
}

} // namespace vcl::testing
