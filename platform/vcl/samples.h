// The sample components: the spin edit and the gauge.
#pragma once

#include "controls.h"

// An integer box with spin buttons, within MinValue..MaxValue (the value is clamped). With
// EditorEnabled false the text cannot be typed, only stepped. OnChange runs when the shown value
// changes, by the user or the program, and only then.
class TCSpinEdit : public TWinControl {
public:
    explicit TCSpinEdit(TComponent* AOwner);
    int MinValue() const;
    void SetMinValue(int value);
    int MaxValue() const;
    void SetMaxValue(int value);
    int Value() const;
    void SetValue(int value);
    int Increment() const;
    void SetIncrement(int increment);
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool enabled);

    TNotifyEvent OnChange;

protected:
    void ApplyColor() override;

private:
    bool editorEnabled_ = true;
};

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

// A painted bar gauge: Progress (clamped to MinValue..MaxValue) fills that share of the bar in
// ForeColor over BackColor; with ShowText the percentage is written on it.
class TCGauge : public TControl {
public:
    explicit TCGauge(TComponent* AOwner);
    int MinValue() const { return min_; }
    void SetMinValue(int value);
    int MaxValue() const { return max_; }
    void SetMaxValue(int value);
    int Progress() const { return progress_; }
    void SetProgress(int value);
    int PercentDone() const;
    TColor ForeColor() const { return foreColor_; }
    void SetForeColor(TColor color);
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor color);
    bool ShowText() const { return showText_; }
    void SetShowText(bool show);
    TGaugeKind Kind() const { return kind_; }
    void SetKind(TGaugeKind kind);
    // bsNone or bsSingle (a one-pixel frame).
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);

private:
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    TColor foreColor_ = clBlack;
    TColor backColor_ = clWhite;
    bool showText_ = true;
    TGaugeKind kind_ = gkHorizontalBar;
    TFormBorderStyle borderStyle_ = bsSingle;
};
