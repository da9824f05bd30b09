// A dialog host for tests: records every dialog shown and answers as the test prepared.
#pragma once

#include "dialogs.h"

#include <deque>
#include <functional>
#include <vector>

namespace vcl::testing {

// Installed for its lifetime (the previous host comes back when it is destroyed).
class ScriptedDialogHost : public TDialogHost {
public:
    struct Shown {
        enum Kind { Message, SaveDialog, Document } kind = Message;
        TMessageRequest message; // for Message
        TSaveRequest save;       // for SaveDialog
        AnsiString document;     // for Document: the path opened
    };

    ScriptedDialogHost();
    ~ScriptedDialogHost() override;
    ScriptedDialogHost(const ScriptedDialogHost&) = delete;
    ScriptedDialogHost& operator=(const ScriptedDialogHost&) = delete;

    // Answers for the next message boxes, in order (mrYes, mrNo, mrOk...). Without a prepared
    // answer a box gets mrOk when it has an OK button, else mrNo when it has No, else mrCancel.
    void AnswerMessage(int modalResult) { messageAnswers_.push_back(modalResult); }
    // Answers for the next save dialogs: a file name, or an empty name for Cancel. Without a
    // prepared answer a save dialog is cancelled.
    void AnswerSave(const AnsiString& fileName) { saveAnswers_.push_back(fileName); }
    // Whether opening a document succeeds (true by default).
    void SetOpenDocumentResult(bool ok) { openResult_ = ok; }
    // Runs while a message box is "open", before it is answered, as the nested loop of a real
    // modal box would run: a test can deliver posted messages here.
    std::function<void(const TMessageRequest&)> WhileShown;

    const std::vector<Shown>& History() const { return history_; }
    // The texts of the message boxes shown, in order.
    std::vector<AnsiString> Messages() const;
    AnsiString LastMessage() const; // empty when none
    void Clear() { history_.clear(); }

    int ShowMessageBox(const TMessageRequest& request) override;
    bool AskSaveFileName(const TSaveRequest& request, AnsiString& fileName) override;
    bool OpenDocument(const AnsiString& path) override;

private:
    TDialogHost* previous_ = nullptr;
    std::deque<int> messageAnswers_;
    std::deque<AnsiString> saveAnswers_;
    bool openResult_ = true;
    std::vector<Shown> history_;
};

} // namespace vcl::testing
