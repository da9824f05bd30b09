// The common control base and containers: geometry, visibility, fonts and colours passed down
// to children, alignment of children, focus and tab order.
#include "controls.h"
#include "eventhook.h"
#include "qtbridge.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
// Gives every control its Qt widget and a place in a parent container, and keeps fonts, colours,
// visibility, alignment and tab order in step with it. A control's pointer is stored as a property
// on its widget so ControlOf can find the control from the widget. Font and colour changes go down
// the children_ list and are taken only by children that still follow their parent. Aligned
// children are laid out by AlignControls whenever a container resizes or an aligned child appears,
// disappears or changes its alignment. destroying_ stops layout while a control and its children
// are taken down.
const char* const kControlProperty = "vclControl";
}

namespace vcl {

TControl* ControlOf(const QWidget* widget) {
    if (!widget) return nullptr;
    const QVariant v = widget->property(kControlProperty);
    // Widgets made outside the layer, and widgets of controls being destroyed, have no such
    // property and give nullptr.
    return v.isValid() ? static_cast<TControl*>(v.value<void*>()) : nullptr;
}

} // namespace vcl

TControl::TControl(TComponent* AOwner, QWidget* widget, bool autoParent)
    : TComponent(AOwner), widget_(widget), connections_(std::make_unique<QObject>()) {
    widget_->setProperty(kControlProperty, QVariant::fromValue<void*>(this));
    // Setting a font of its own ends ParentFont for this control; the size is fitted again to the
    // new font.
    font_.OnChange = [this](TObject*) {
        parentFont_ = false;
        ApplyFont();
        AdjustSize();
    };
    if (autoParent)
        if (auto* container = dynamic_cast<TWinControl*>(AOwner)) SetParent(container);
}

TControl::~TControl() {
    // Set first so that leaving the parent and freeing children cause no new layout.
    destroying_ = true;
    // The connection context goes before the widget, so none of the layer's handlers run while the
    // control is taken down.
    connections_.reset();
    if (parent_) parent_->RemoveChild(this);
    if (widget_) {
        // Cleared before the delete, so ControlOf no longer finds this control during the widget's
        // own teardown.
        widget_->setProperty(kControlProperty, QVariant());
        delete widget_;
        widget_ = nullptr;
    }
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveChild(this);
    parent_ = parent;
    if (parent_) {
        // Children sit on the container's ClientWidget, which need not be its outer widget.
        widget_->setParent(parent_->ClientWidget());
        parent_->AddChild(this);
        if (parentFont_) ParentFontChanged(*parent_->Font());
        ApplyColor();
        // Visibility is applied here because SetVisible only touches the widget while a parent
        // exists.
        widget_->setVisible(visible_);
        if (align_ != alNone) parent_->AlignControls();
    } else {
        // Without a parent the widget is hidden and taken off its former parent.
        widget_->hide();
        widget_->setParent(nullptr);
    }
}

int TControl::Left() const {
    return widget_->x();
}
int TControl::Top() const {
    return widget_->y();
}
int TControl::Width() const {
    return widget_->width();
}
int TControl::Height() const {
    return widget_->height();
}
void TControl::SetLeft(int left) {
    SetBounds(left, Top(), Width(), Height());
}
void TControl::SetTop(int top) {
    SetBounds(Left(), top, Width(), Height());
}
void TControl::SetWidth(int width) {
    SetBounds(Left(), Top(), width, Height());
}
void TControl::SetHeight(int height) {
    SetBounds(Left(), Top(), Width(), height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become 0; Resized then lets parent and children lay out again.
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
    Resized();
}

TRect TControl::BoundsRect() const {
    return Bounds(Left(), Top(), Width(), Height());
}

int TControl::ClientWidth() const {
    return widget_->contentsRect().width();
}
int TControl::ClientHeight() const {
    return widget_->contentsRect().height();
}

void TControl::SetClientWidth(int width) {
    // The frame is added back: Width 100, ClientWidth 96, SetClientWidth(200) gives Width 204.
    SetWidth(width + Width() - ClientWidth());
}

void TControl::SetClientHeight(int height) {
    SetHeight(height + Height() - ClientHeight());
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    // A control without a parent has no window of its own to show.
    if (parent_) widget_->setVisible(visible);
    // Hidden children are left out of alignment, so showing or hiding an aligned one needs a new
    // layout.
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->AlignControls();
}

void TControl::SetColor(TColor color) {
    color_ = color;
    // An own colour ends ParentColor.
    parentColor_ = false;
    ApplyColor();
}

void TControl::SetParentColor(bool parentColor) {
    parentColor_ = parentColor;
    ApplyColor();
}

void TControl::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    if (parentFont_ && parent_) ParentFontChanged(*parent_->Font());
}

TColor TControl::EffectiveColor() const {
    // Follows the chain of parents for as long as each takes its parent's colour.
    if (parentColor_ && parent_) return parent_->EffectiveColor();
    return color_;
}

void TControl::ParentFontChanged(const TFont& font) {
    if (!parentFont_) return;
    // Assign fires the font's OnChange, which clears parentFont_ and applies the font; the flag is
    // set back afterwards.
    font_.Assign(font); // its OnChange clears parentFont_: keep it
    parentFont_ = true;
}

void TControl::ParentColorChanged() {
    if (parentColor_) ApplyColor();
}

void TControl::ApplyFont() {
    widget_->setFont(vcl::ToQFont(font_));
    QPalette pal = widget_->palette();
    const QColor text = vcl::ToQColor(font_.Color());
    // Only the Active and Inactive groups get the font colour; disabled text keeps the style's
    // colours.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, text);
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::ButtonText, text);
    }
    widget_->setPalette(pal);
}

void TControl::ApplyColor() {
    QPalette pal = widget_->palette();
    const QColor c = vcl::ToQColor(EffectiveColor());
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Button, c);
    widget_->setPalette(pal);
    // A control with its parent's colour paints no background, so the parent's shows through.
    widget_->setAutoFillBackground(!parentColor_);
}

void TControl::Resized() {
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

void TControl::Repaint() {
    // Repaint and Update paint at once; Invalidate only asks for a later paint.
    widget_->repaint();
}
void TControl::Invalidate() {
    widget_->update();
}
void TControl::Update() {
    widget_->repaint();
}
void TControl::BringToFront() {
    widget_->raise();
}

TWinControl::~TWinControl() {
    destroying_ = true;
    // Children go with their container, whoever owns them.
    while (!children_.empty()) {
        TControl* child = children_.back();
        // ~TControl takes the child out of children_, so the loop ends; children go last-added
        // first.
        delete child; // takes itself out of children_
    }
}

TControl* TWinControl::Controls(int index) const {
    // Out of range raises, as a string list does.
    if (index < 0 || index >= ControlCount())
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
    return children_[static_cast<size_t>(index)];
}

void TWinControl::AddChild(TControl* child) {
    children_.push_back(child);
    RebuildTabChain();
}

void TWinControl::RemoveChild(TControl* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    // During destruction the container is going away, so no layout is done.
    if (child->align_ != alNone && !destroying_) AlignControls();
}

void TWinControl::SetFocus() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    const QWidget* focus = Widget()->window()->focusWidget();
    // True also when the focus is on a widget inside this control.
    return focus && (focus == Widget() || Widget()->isAncestorOf(focus));
}

bool TWinControl::CanFocus() const {
    // isEnabled is false when any ancestor is disabled; Visible is only this control's own flag.
    return Widget()->isEnabled() && Visible();
}

int TWinControl::TabOrder() const {
    if (!Parent()) return 0;
    int order = 0;
    for (TControl* c : Parent()->children_) {
        if (c == this) return order;
        // Only windowed controls count in the tab order; others in children_ are skipped.
        if (dynamic_cast<TWinControl*>(c)) ++order;
    }
    return order;
}

void TWinControl::SetTabOrder(int order) {
    TWinControl* p = Parent();
    if (!p) return;
    auto& list = p->children_;
    // Example: children A (windowed), L (label), B, C; B.SetTabOrder(0) removes B, stops at A and
    // gives B, A, L, C. An order past the last windowed sibling appends.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Insert before the order-th windowed sibling.
    auto at = list.begin();
    int seen = 0;
    // Passes controls that are not windowed, so the insert lands right before the windowed sibling
    // with that order.
    while (at != list.end() && (seen < order || !dynamic_cast<TWinControl*>(*at))) {
        if (dynamic_cast<TWinControl*>(*at)) ++seen;
        ++at;
    }
    list.insert(at, this);
    p->RebuildTabChain();
}

void TWinControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    // Without a tab stop the control still takes focus by mouse click.
    Widget()->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::RebuildTabChain() {
    // Chains the windowed children in children_ order, each after the one before it.
    QWidget* prev = nullptr;
    for (TControl* c : children_) {
        if (!dynamic_cast<TWinControl*>(c)) continue;
        if (prev) QWidget::setTabOrder(prev, c->Widget());
        prev = c->Widget();
    }
}

void TWinControl::ApplyFont() {
    TControl::ApplyFont();
    // Each child takes the font only while its ParentFont is set.
    for (TControl* c : children_)
        c->ParentFontChanged(*Font());
}

void TWinControl::ApplyColor() {
    TControl::ApplyColor();
    for (TControl* c : children_)
        c->ParentColorChanged();
}

void TWinControl::Resized() {
    // First this control's parent lays out again, then its own children do.
    TControl::Resized();
    AlignControls();
}

void TWinControl::AlignControls() {
    // aligning_ stops a nested call from laying out while a layout is in progress.
    if (aligning_ || destroying_) return;
    aligning_ = true;
    // r shrinks as each aligned child takes a strip of it.
    QRect r = ClientWidget()->contentsRect();
    auto aligned = [this](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : children_)
            if (c->align_ == a && c->visible_) list.push_back(c);
        return list;
    };
    // Geometry is set straight on the widget; a child container then lays out its own children.
    auto place = [](TControl* c, const QRect& g) {
        c->widget_->setGeometry(g);
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->AlignControls();
    };
    // Tops from the top down, bottoms from the bottom up, then lefts, rights and the rest.
    auto tops = aligned(alTop);
    // Aligned children keep their current order on screen; stable_sort keeps the children_ order
    // for ties.
    std::stable_sort(tops.begin(), tops.end(),
                     [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    for (TControl* c : tops) {
        // The height is cut to the space left: with 200 pixels, tops of 30 and 40 take rows 0 to
        // 29 and 30 to 69, leaving r.top at 70; a later one gets 0 when none remains.
        const int h = std::min(c->Height(), r.height());
        place(c, QRect(r.left(), r.top(), r.width(), h));
        r.setTop(r.top() + h);
    }
    auto bottoms = aligned(alBottom);
    std::stable_sort(bottoms.begin(), bottoms.end(),
                     [](TControl* a, TControl* b) { return a->Top() > b->Top(); });
    for (TControl* c : bottoms) {
        const int h = std::min(c->Height(), r.height());
        // QRect's bottom is its last row, so a 50-pixel bottom in rows 70 to 199 starts at row 150
        // and leaves r.bottom at 149.
        place(c, QRect(r.left(), r.bottom() + 1 - h, r.width(), h));
        r.setBottom(r.bottom() - h);
    }
    auto lefts = aligned(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(),
                     [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    for (TControl* c : lefts) {
        const int w = std::min(c->Width(), r.width());
        place(c, QRect(r.left(), r.top(), w, r.height()));
        r.setLeft(r.left() + w);
    }
    auto rights = aligned(alRight);
    std::stable_sort(rights.begin(), rights.end(),
                     [](TControl* a, TControl* b) { return a->Left() > b->Left(); });
    for (TControl* c : rights) {
        const int w = std::min(c->Width(), r.width());
        place(c, QRect(r.right() + 1 - w, r.top(), w, r.height()));
        r.setRight(r.right() - w);
    }
    // Every client-aligned child gets the whole remaining rectangle.
    for (TControl* c : aligned(alClient))
        place(c, r);
    aligning_ = false;
}
