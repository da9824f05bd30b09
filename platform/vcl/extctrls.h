// Extra controls: panels, shapes, image controls and radio groups.
#pragma once

#include "controls.h"

#include <memory>

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A container with bevels; usually aligned to a side of its parent or filling it.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption); // drawn in the middle of the panel
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel bevel);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel bevel);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width);

private:
    void ApplyBevels();
    AnsiString caption_;
    TPanelBevel bevelInner_ = bvNone;
    TPanelBevel bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A painted shape; squares and circles are centred in the bounds.
class TShape : public TControl {
public:
    explicit TShape(TComponent* AOwner);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    TBrush* Brush() { return &brush_; }
    TPen* Pen() { return &pen_; }

private:
    TShapeType shape_ = stRectangle;
    TBrush brush_;
    TPen pen_;
};

// Shows a picture. AutoSize makes the control as large as its picture. OnMouseMove gives the
// mouse position in picture pixels.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() { return picture_.get(); }
    // The picture's bitmap's canvas.
    TCanvas* Canvas();
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnClick;

protected:
    void AdjustSize() override;

private:
    std::unique_ptr<TPicture> picture_;
    bool autoSize_ = false;
};

class TRadioGroupStrings;

// A captioned group of radio buttons, one per item, in one column. OnClick runs whenever the
// chosen item changes to another item, by the user or the program.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);
    ~TRadioGroup() override;
    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    TStrings* Items();
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index); // -1: no item chosen
    int Columns() const { return columns_; }
    void SetColumns(int columns);

    TNotifyEvent OnClick;

protected:
    void Resized() override;
    void ApplyFont() override;

private:
    friend class TRadioGroupStrings;
    void RebuildButtons();
    void LayoutButtons();
    void ButtonToggled(int index);
    std::unique_ptr<TRadioGroupStrings> items_;
    AnsiString caption_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool syncing_ = false;
    std::vector<QWidget*> buttons_;
};
