// Controls of the class library: the common base of every window and control, the container
// base, and the one dispatch point through which every event handler runs.
#pragma once

#include "graphics.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class QWidget;
class TControl;
class TWinControl;

namespace vcl {
// The one dispatch point of event handlers: runs body; an Exception (or any std::exception)
// escaping it is shown with Application->ShowException and the program goes on, as the class
// library's message loop does. Handlers that raise stop at that point. False when one did.
bool HandleEvent(const std::function<void()>& body);

// Calls an event (std::function member) through the dispatch point, if it is set.
template <class Event, class... Args> bool FireEvent(const Event& event, Args&&... args) {
    if (!event) return true;
    return HandleEvent([&] { event(std::forward<Args>(args)...); });
}

// The control behind a widget of the layer (nullptr for others).
TControl* ControlOf(const QWidget* widget);
} // namespace vcl

// Window borders (forms); controls with a border use bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Key is the typed character (13 Enter, 27 Escape, 8 Backspace); a handler that sets it to 0
// swallows the key, one that changes it types the new character instead.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// X and Y in the control's pixels.
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Every control. Positions are in the parent's client pixels. A control made with a form (or
// any container) as its owner is placed on that owner until SetParent says otherwise. Controls
// take their parent's font and colour until their own are set (ParentFont, ParentColor).
class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const;
    void SetLeft(int left);
    int Top() const;
    void SetTop(int top);
    int Width() const;
    void SetWidth(int width);
    int Height() const;
    void SetHeight(int height);
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const;
    virtual int ClientWidth() const;
    virtual void SetClientWidth(int width);
    virtual int ClientHeight() const;
    virtual void SetClientHeight(int height);
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    virtual void Show() { SetVisible(true); }
    virtual void Hide() { SetVisible(false); }
    // Enabled is this control's own setting; a control inside a disabled one takes no input.
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor);
    TFont* Font() { return &font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    virtual void Repaint();
    virtual void Invalidate();
    virtual void Update();
    void Refresh() { Repaint(); }
    void BringToFront();

    // The Qt widget behind the control: for the layer itself and for tests.
    QWidget* Widget() const { return widget_; }

protected:
    // The subclass makes its widget; autoParent places it on a container owner.
    TControl(TComponent* AOwner, QWidget* widget, bool autoParent = true);

    // Apply the property to the widget (font, colour with parent's resolved, enabled).
    virtual void ApplyFont();
    virtual void ApplyColor();
    // Lets a control with AutoSize fit its content.
    virtual void AdjustSize() {}
    // Geometry changed through the properties or by the window system.
    virtual void Resized();
    // The effective colour: own, or the parent's while ParentColor.
    TColor EffectiveColor() const;
    // Forms start hidden and keep their own font.
    void SetVisibleFlag(bool visible) { visible_ = visible; }
    // From here on children leaving cause no new layout.
    void BeginDestroy() { destroying_ = true; }
    // The context of every connection the layer makes for this control. It goes first when the
    // control is freed, so no signal of the widget reaches a control half taken down, while the
    // widget's other connections (Qt's own, to destroyed() among them) see the widget go.
    QObject* Connections() const { return connections_.get(); }
    void ParentFontChanged(const TFont& font);
    void ParentColorChanged();

private:
    friend class TWinControl;
    QWidget* widget_ = nullptr;
    std::unique_ptr<QObject> connections_;
    TWinControl* parent_ = nullptr;
    TFont font_;
    TColor color_ = clBtnFace;
    bool parentFont_ = true;
    bool parentColor_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    TAlign align_ = alNone;
    bool destroying_ = false;
};

// A control that holds other controls and can take the input focus.
class TWinControl : public TControl {
public:
    ~TWinControl() override; // destroys its child controls first

    int ControlCount() const { return static_cast<int>(children_.size()); }
    TControl* Controls(int index) const;

    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;
    // Position in the tab order among the controls of the same parent, from 0.
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    // Lays out the aligned children in the client area (top, bottom, left, right, client).
    void AlignControls();
    // The widget that children are placed on.
    virtual QWidget* ClientWidget() const { return Widget(); }

protected:
    using TControl::TControl;
    void ApplyFont() override;
    void ApplyColor() override;
    void Resized() override;

private:
    friend class TControl;
    void AddChild(TControl* child);
    void RemoveChild(TControl* child);
    void RebuildTabChain();
    std::vector<TControl*> children_;
    bool tabStop_ = true;
    bool aligning_ = false;
};
