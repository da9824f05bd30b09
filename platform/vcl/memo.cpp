// Memos: the lines are kept in the list and mirrored into the Qt document line by line, so that
// adding one line or deleting the first costs the same however long the memo has run.
#include "qtbridge.h"
#include "stdctrls.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo* owner) : owner_(owner) {}
    bool syncing = false;

    // The document was edited by the user: take its lines.
    void TakeFromDocument() {
        const QString text = Edit()->toPlainText();
        items_.clear();
        if (!text.isEmpty()) {
            QStringList lines = text.split('\n');
            if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
            for (const QString& l : lines)
                items_.push_back(Item{vcl::FromQString(l), nullptr});
        }
    }

protected:
    QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(owner_->Widget()); }

    static bool HasBreak(const AnsiString& s) {
        return s.find_first_of("\r\n") != std::string::npos;
    }

    void Inserted(int index) override {
        const AnsiString& s = items_[static_cast<size_t>(index)].text;
        if (HasBreak(s)) return Reset();
        syncing = true;
        QTextDocument* doc = Edit()->document();
        QTextCursor c(doc);
        const int before = Count() - 1; // lines before this insertion
        if (before == 0) {
            c.insertText(vcl::ToQString(s));
        } else if (index == before) {
            c.movePosition(QTextCursor::End);
            c.insertBlock();
            c.insertText(vcl::ToQString(s));
        } else {
            c.setPosition(doc->findBlockByNumber(index).position());
            c.insertText(vcl::ToQString(s));
            c.insertBlock();
        }
        if (index == before) {
            // The newest line comes into view, as the caret moves to it.
            QScrollBar* bar = Edit()->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        syncing = false;
    }

    void Deleted(int index) override {
        syncing = true;
        QTextDocument* doc = Edit()->document();
        const int after = Count();
        if (after == 0) {
            doc->clear();
        } else {
            QTextCursor c(doc);
            if (index == after) {
                const QTextBlock prev = doc->findBlockByNumber(index - 1);
                c.setPosition(prev.position() + prev.length() - 1);
                c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            } else {
                c.setPosition(doc->findBlockByNumber(index).position());
                c.setPosition(doc->findBlockByNumber(index + 1).position(),
                              QTextCursor::KeepAnchor);
            }
            c.removeSelectedText();
        }
        syncing = false;
    }

    void Changed(int index) override {
        const AnsiString& s = items_[static_cast<size_t>(index)].text;
        if (HasBreak(s)) return Reset();
        syncing = true;
        QTextDocument* doc = Edit()->document();
        QTextCursor c(doc);
        const QTextBlock b = doc->findBlockByNumber(index);
        c.setPosition(b.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.insertText(vcl::ToQString(s));
        syncing = false;
    }

    void Reset() override {
        syncing = true;
        QString all;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i) all += '\n';
            all += vcl::ToQString(items_[i].text);
        }
        Edit()->setPlainText(all);
        bool breaks = false;
        for (const Item& it : items_)
            breaks = breaks || HasBreak(it.text);
        if (breaks) TakeFromDocument(); // lines with breaks in them became several
        syncing = false;
    }

private:
    TMemo* owner_;
};

TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner, new QPlainTextEdit), lines_(std::make_unique<TMemoStrings>(this)) {
    auto* edit = static_cast<QPlainTextEdit*>(Widget());
    // No undo history: a memo that runs for days must not grow.
    edit->setUndoRedoEnabled(false);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text starts a pixel inside the frame, as in the class library's own memo, so a
    // heading laid out over its columns stands over them.
    edit->document()->setDocumentMargin(1);
    QObject::connect(edit, &QPlainTextEdit::textChanged, Connections(), [this] {
        if (lines_->syncing) return;
        lines_->TakeFromDocument();
        vcl::FireEvent(OnChange, this);
    });
    SetScrollBars(ssNone);
    SetColor(clWindow);
    SetBounds(Left(), Top(), 185, 89);
    ApplyFont();
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() {
    return lines_.get();
}

AnsiString TMemo::Text() const {
    return vcl::FromQString(static_cast<QPlainTextEdit*>(Widget())->toPlainText());
}

void TMemo::SetText(const AnsiString& text) {
    lines_->SetText(text);
}

void TMemo::Clear() {
    lines_->Clear();
}

bool TMemo::ReadOnly() const {
    return static_cast<QPlainTextEdit*>(Widget())->isReadOnly();
}

void TMemo::SetReadOnly(bool readOnly) {
    static_cast<QPlainTextEdit*>(Widget())->setReadOnly(readOnly);
}

void TMemo::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    static_cast<QPlainTextEdit*>(Widget())->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth
                                                                     : QPlainTextEdit::NoWrap);
    SetScrollBars(scrollBars_);
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
    scrollBars_ = scrollBars;
    auto* edit = static_cast<QPlainTextEdit*>(Widget());
    // Without a scroll bar of its own a memo that does not wrap still lets the user reach
    // text beyond the edge.
    const bool h = scrollBars == ssHorizontal || scrollBars == ssBoth;
    const bool v = scrollBars == ssVertical || scrollBars == ssBoth;
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TMemo::ApplyColor() {
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Base, vcl::ToQColor(EffectiveColor()));
    Widget()->setPalette(pal);
}
