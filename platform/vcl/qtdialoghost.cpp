// Qt's modal message box, file dialog and desktop services behind the dialog host. Their nested
// event loops keep delivering posted messages while they wait.
#include "qtdialoghost.h"
#include "ending.h"
#include "qtbridge.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <cstdio>
#include <utility>
#include <vector>

namespace vcl {

// Splits on '|' into description and pattern pairs, and turns ';' between patterns into spaces. It
// appends "(patterns)" unless the description already ends with it, so "Pictures|*.png;*.jpg"
// becomes "Pictures (*.png *.jpg)".
QStringList QtNameFilters(const AnsiString& filter) {
    QStringList parts = ToQString(filter).split('|');
    QStringList out;
    // The loop needs i + 1 < size so that every description has its patterns; an odd last part is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        const QString inParens = "(" + patterns + ")";
        out << (desc.endsWith(inParens) ? desc : desc + " " + inParens);
    }
    return out;
}

} // namespace vcl

namespace {

// This order is the order in which buttons are added to the box. mbAll becomes Qt's YesToAll.
// mbHelp has no case in ResultOf, so a click on it yields mrNone.
const std::vector<std::pair<TMsgDlgBtn, QMessageBox::StandardButton>> kButtons = {
    {mbYes, QMessageBox::Yes},       {mbNo, QMessageBox::No},        {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort},  {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore}, {mbAll, QMessageBox::YesToAll}, {mbHelp, QMessageBox::Help}};

// mbHelp and any button not listed here give mrNone.
int ResultOf(TMsgDlgBtn b) {
    switch (b) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    default:
        return mrNone;
    }
}

// The answer of a box closed without a button pressed.
int UnansweredResult(const TMsgDlgButtons& buttons) {
    // The preference is Cancel, then No, then OK, and Cancel again when none of these is offered.
    // For example, a Yes/No box closed from its title bar answers mrNo.
    return buttons.Contains(mbCancel) ? mrCancel
           : buttons.Contains(mbNo)   ? mrNo
           : buttons.Contains(mbOK)   ? mrOk
                                      : mrCancel;
}

class QtHost : public TDialogHost {
public:
    int ShowMessageBox(const TMessageRequest& request) override {
        if (!QApplication::instance() || vcl::Unattended()) {
            // No window system, or no one there to answer: the text is not lost.
            std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
            return UnansweredResult(request.Buttons);
        }
        QMessageBox box;
        box.setWindowTitle(vcl::ToQString(request.Caption));
        box.setText(vcl::ToQString(request.Text));
        // Plain text keeps markup-like characters in the message from being interpreted.
        box.setTextFormat(Qt::PlainText);
        switch (request.Type) {
        case mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> made;
        for (const auto& [b, qb] : kButtons)
            if (request.Buttons.Contains(b)) made.emplace_back(box.addButton(qb), b);
        // When none of the requested buttons is known, a single OK is added so the box can still
        // be closed; clicking it gives mrOk.
        if (made.empty()) made.emplace_back(box.addButton(QMessageBox::Ok), mbOK);
        {
            // The ModalLoop object exists exactly for the duration of exec and is gone before the
            // result is read.
            const vcl::ModalLoop loop;
            box.exec();
        }
        // The clicked button is matched against the buttons added. No match, as with Escape or
        // closing the window, falls through to UnansweredResult.
        for (const auto& [button, b] : made)
            if (box.clickedButton() == button) return ResultOf(b);
        return UnansweredResult(request.Buttons);
    }

    // Returns false without an application, in unattended mode, or when the dialog is cancelled;
    // fileName changes only on success.
    bool AskSaveFileName(const TSaveRequest& request, AnsiString& fileName) override {
        if (!QApplication::instance() || vcl::Unattended()) return false;
        QFileDialog dialog(nullptr, request.Title.empty() ? QStringLiteral("Save As")
                                                          : vcl::ToQString(request.Title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The class library's own checks follow (default extension, folder, overwrite).
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        const QStringList filters = vcl::QtNameFilters(request.Filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex counts from 1. For example, 2 selects filters[1]. Zero or an index past
            // the end leaves Qt's default filter selected.
            const int index = request.FilterIndex - 1;
            if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
        }
        const QString dir =
            request.InitialDir.empty() ? QDir::currentPath() : vcl::ToQString(request.InitialDir);
        dialog.setDirectory(dir);
        if (!request.FileName.empty()) dialog.selectFile(vcl::ToQString(request.FileName));
        int result = QDialog::Rejected;
        {
            const vcl::ModalLoop loop;
            result = dialog.exec();
        }
        // Only the first selected file is returned.
        if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        fileName = vcl::FromQString(dialog.selectedFiles().first());
        return true;
    }

    // The path is turned into a file URL and opened by the desktop's default handler. Unlike the
    // dialogs, this does not check Unattended.
    bool OpenDocument(const AnsiString& path) override {
        if (!QApplication::instance()) return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(vcl::ToQString(path)));
    }
};

} // namespace

// A function-local static, built on the first call; every caller gets the same host.
TDialogHost& QtDialogHost() {
    static QtHost host;
    return host;
}
