// Each control's texts against the room its style gives them.
#include "text_fit.h"

#include "vcl.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>

#include <sstream>

namespace render {
namespace {

// A line edit keeps this margin inside its contents on each side (Qt's own, not the style's).
constexpr int kLineEditMargin = 2;

// Collects one line per text that does not fit while Walk runs; misfits only grows, so each window
// gets its own Checker, and the list is read after Walk returns.
class Checker {
public:
    // window_ starts every line Fail writes, so lines from several windows can be told apart.
    explicit Checker(const std::string& window) : window_(window) {}

    // Goes depth first: each visible control is checked, then its own children. A hidden control's
    // whole subtree is skipped.
    void Walk(TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            // A hidden panel has no layout yet; it is checked in a window that shows it.
            if (!c->Visible()) continue;
            Check(c);
            if (auto* w = dynamic_cast<TWinControl*>(c)) Walk(w);
        }
    }

    std::vector<std::string> misfits;

private:
    // Gives the control's kind, its position in its parent and its size, for example "button at
    // (8, 12) 75 x 25".
    static std::string Describe(const char* kind, TControl* c) {
        std::ostringstream s;
        s << kind << " at (" << c->Left() << ", " << c->Top() << ") " << c->Width() << " x "
          << c->Height();
        return s.str();
    }

    void Fail(const std::string& control, const QString& text, const std::string& why) {
        misfits.push_back(window_ + ": " + control + ": \"" + text.toStdString() + "\" " + why);
    }

    // A one-line text in a room of the given size.
    void Fits(const std::string& control, const QString& text, const QFont& font, int width,
              int height) {
        // An empty text has nothing to fit, so it is never a misfit.
        if (text.isEmpty()) return;
        const QFontMetrics fm(font);
        // Width is the text's advance against the room, for example 80 px in a 75 px room gives
        // "needs 80 px, has 75". A negative height skips the height test, as the list box and grid
        // calls do.
        const int need = fm.horizontalAdvance(text);
        if (need > width)
            Fail(control, text,
                 "needs " + std::to_string(need) + " px, has " + std::to_string(width));
        if (height >= 0 && fm.height() > height)
            Fail(control, text,
                 "needs " + std::to_string(fm.height()) + " px of height, has " +
                     std::to_string(height));
    }

    // Only the first matching branch runs, and a control of any other type is not checked. Each
    // static_cast relies on that wrapper's widget being the named Qt class.
    void Check(TControl* c) {
        QWidget* w = c->Widget();
        QStyle* style = w->style();
        if (auto* label = dynamic_cast<TLabel*>(c)) {
            CheckLabel(label);
        } else if (dynamic_cast<TButton*>(c)) {
            auto* b = static_cast<QPushButton*>(w);
            // The option is filled as the button would fill it to paint itself, default flag
            // included, so the style returns the same contents rectangle it draws the text in.
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            if (b->isDefault()) o.features |= QStyleOptionButton::DefaultButton;
            const QRect r = style->subElementRect(QStyle::SE_PushButtonContents, &o, b);
            Fits(Describe("button", c), b->text(), b->font(), r.width(), r.height());
        } else if (dynamic_cast<TCheckBox*>(c)) {
            CheckMark(Describe("check box", c), static_cast<QAbstractButton*>(w),
                      QStyle::SE_CheckBoxContents);
        } else if (auto* group = dynamic_cast<TRadioGroup*>(c)) {
            CheckGroupCaption(Describe("radio group", c), static_cast<QGroupBox*>(w));
            // Every radio item's caption must fit its own contents rectangle, and the item must
            // lie within the group's contents.
            const QRect inside = w->contentsRect();
            for (QRadioButton* item : w->findChildren<QRadioButton*>()) {
                const std::string name = Describe("radio group", c) + " item";
                CheckMark(name, item, QStyle::SE_RadioButtonContents);
                if (!inside.contains(item->geometry()))
                    Fail(name, item->text(), "lies outside its group");
            }
            (void)group;
        } else if (dynamic_cast<TGroupBox*>(c)) {
            CheckGroupCaption(Describe("group box", c), static_cast<QGroupBox*>(w));
        } else if (dynamic_cast<TComboBox*>(c)) {
            auto* box = static_cast<QComboBox*>(w);
            QStyleOptionComboBox o;
            o.initFrom(box);
            o.editable = box->isEditable();
            const QRect r =
                style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box);
            const std::string name = Describe("combo box", c);
            // The edit field loses the line edit margin on both sides: a 100 px field leaves 96
            // px.
            const int room = r.width() - 2 * kLineEditMargin;
            Fits(name, box->currentText(), box->font(), room, r.height());
            // Each entry is measured against the same room, because any of them can become the
            // shown text.
            for (int i = 0; i < box->count(); ++i)
                Fits(name + " entry", box->itemText(i), box->font(), room, r.height());
        } else if (dynamic_cast<TEdit*>(c)) {
            auto* e = static_cast<QLineEdit*>(w);
            QStyleOptionFrame o;
            o.initFrom(e);
            // The frame width goes into the option so that the contents rectangle excludes the
            // frame, and only when the edit draws one.
            o.lineWidth =
                e->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
            const QRect r = style->subElementRect(QStyle::SE_LineEditContents, &o, e);
            Fits(Describe("edit box", c), e->text(), e->font(), r.width() - 2 * kLineEditMargin,
                 r.height());
        } else if (dynamic_cast<TCSpinEdit*>(c)) {
            auto* s = static_cast<QAbstractSpinBox*>(w);
            QStyleOptionSpinBox o;
            o.initFrom(s);
            o.frame = s->hasFrame();
            // All sub-controls are listed so that the edit field is what remains once the arrows
            // and frame take their room.
            o.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                            QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
            const QRect r =
                style->subControlRect(QStyle::CC_SpinBox, &o, QStyle::SC_SpinBoxEditField, s);
            Fits(Describe("spin box", c), s->text(), s->font(), r.width() - 2 * kLineEditMargin,
                 r.height());
        } else if (dynamic_cast<TListBox*>(c)) {
            auto* list = static_cast<QListWidget*>(w);
            // The focus frame margin plus one pixel is kept clear on each side of an entry. Row
            // height is not checked.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
            const int room = list->viewport()->width() - 2 * margin;
            for (int i = 0; i < list->count(); ++i)
                Fits(Describe("list box", c) + " entry", list->item(i)->text(), list->font(), room,
                     -1);
        } else if (dynamic_cast<TStringGrid*>(c)) {
            CheckGrid(Describe("string grid", c), static_cast<QTableWidget*>(w));
        }
    }

    // Where a control shows something: a label its text, as wide as its advance and as high
    // as its ink, where the alignment puts it (a line's leading may overlap a neighbour, the
    // letters may not); any other control its bounds.
    static QRect Extent(TControl* c) {
        // label is used only when text is non-empty, and text is non-empty only for labels, so it
        // is never null below.
        auto* label = dynamic_cast<TLabel*>(c);
        const QString text = label ? static_cast<QLabel*>(c->Widget())->text() : QString();
        if (text.isEmpty()) return c->Widget()->geometry();
        const QFontMetrics fm(c->Widget()->font());
        const QRect ink = fm.tightBoundingRect(text);
        // The ink rectangle's top is relative to the baseline, so for an ascent of 12 and an ink
        // top of -10 the letters start 2 px below the label's top. The width is capped at the
        // label's own width.
        QRect r(c->Left(), c->Top() + fm.ascent() + ink.top(),
                std::min(c->Width(), fm.horizontalAdvance(text)), ink.height());
        // Any alignment other than these two leaves the text at the label's left edge.
        if (label->Alignment() == taRightJustify)
            r.moveRight(c->Left() + c->Width() - 1);
        else if (label->Alignment() == taCenter)
            r.moveLeft(c->Left() + (c->Width() - r.width()) / 2);
        return r;
    }

    void CheckLabel(TLabel* label) {
        auto* l = static_cast<QLabel*>(label->Widget());
        const std::string name = Describe("label", label);
        const QString text = l->text();
        if (text.isEmpty()) return;
        const QFontMetrics fm(l->font());
        if (label->WordWrap()) {
            // The height of 100000 leaves only the width to constrain the wrapping, so the needed
            // height can be compared with the label's own.
            const QRect need =
                fm.boundingRect(QRect(0, 0, label->Width(), 100000), Qt::TextWordWrap, text);
            if (need.height() > label->Height())
                Fail(name, text,
                     "needs " + std::to_string(need.height()) + " px of height, has " +
                         std::to_string(label->Height()));
        } else {
            Fits(name, text, l->font(), label->Width(), label->Height());
        }
        const QRect used = Extent(label);
        TWinControl* parent = label->Parent();
        if (!parent) return;
        // The parent's client rectangle starts at 0, which matches the label's Left and Top.
        const QRect room = parent->ClientWidget()->rect();
        if (!room.contains(used)) Fail(name, text, "runs out of its window or panel");
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* other = parent->Controls(i);
            if (other == label || !other->Visible()) continue;
            // Two labels collide only if their ink overlaps, so each such pair is reported from
            // both sides. Any other control counts with its whole geometry.
            if (Extent(other).intersects(used))
                Fail(name, text,
                     "runs into the control at (" + std::to_string(other->Left()) + ", " +
                         std::to_string(other->Top()) + ")");
        }
    }

    void CheckMark(const std::string& name, QAbstractButton* b, QStyle::SubElement contents) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        // The button's own style is asked here, so this works for radio items inside a group as
        // well as for check boxes.
        const QRect r = b->style()->subElementRect(contents, &o, b);
        Fits(name, b->text(), b->font(), r.width(), r.height());
    }

    void CheckGroupCaption(const std::string& name, QGroupBox* g) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        const QFontMetrics fm(g->font());
        // A caption fails only when the style's label rectangle leaves the box's width. The
        // message gives the caption's advance, not that rectangle.
        if (!g->title().isEmpty() && (label.right() >= g->width() || label.left() < 0))
            Fail(name, g->title(),
                 "needs " + std::to_string(fm.horizontalAdvance(g->title())) + " px, the box is " +
                     std::to_string(g->width()));
    }

    // Headings keep the header margin on each side, and cells keep the focus frame margin plus one
    // pixel. Cells with no item are skipped, and headings are checked only while the horizontal
    // header is shown.
    void CheckGrid(const std::string& name, QTableWidget* t) {
        QStyle* style = t->style();
        const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, t);
        const int cellMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
        for (int c = 0; c < t->columnCount(); ++c) {
            const int width = t->columnWidth(c);
            if (t->horizontalHeader()->isVisible() && t->horizontalHeaderItem(c))
                Fits(name + " heading", t->horizontalHeaderItem(c)->text(),
                     t->horizontalHeader()->font(), width - 2 * headerMargin, -1);
            for (int r = 0; r < t->rowCount(); ++r)
                if (const QTableWidgetItem* item = t->item(r, c))
                    Fits(name + " cell", item->text(), t->font(), width - 2 * cellMargin, -1);
        }
    }

    std::string window_;
};

} // namespace

// Only the form's children are checked, not the form itself. An empty result means every checked
// text fits.
std::vector<std::string> Misfits(TForm* form, const std::string& window) {
    Checker checker(window);
    checker.Walk(form);
    return checker.misfits;
}

// Each line ends with a newline, the last one too, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace render
