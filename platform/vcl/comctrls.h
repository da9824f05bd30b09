// Common controls: the track bar.
#pragma once

#include "controls.h"

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

// A slider between Min and Max. Vertical bars have Min at the top. Frequency is the step between
// tick marks; tmBottomRight puts them below (horizontal) or to the right (vertical).
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation orientation);
    int Min() const;
    void SetMin(int min);
    int Max() const;
    void SetMax(int max);
    int Position() const;
    void SetPosition(int position); // clamped to Min..Max
    int Frequency() const { return frequency_; }
    void SetFrequency(int frequency);
    TTickMark TickMarks() const { return tickMarks_; }
    void SetTickMarks(TTickMark marks);
    TTickStyle TickStyle() const { return tickStyle_; }
    void SetTickStyle(TTickStyle style);
    int LineSize() const;
    void SetLineSize(int size);
    int PageSize() const;
    void SetPageSize(int size);

    TNotifyEvent OnChange; // Position changed

private:
    void ApplyTicks();
    TTrackBarOrientation orientation_ = trHorizontal;
    int frequency_ = 1;
    TTickMark tickMarks_ = tmBottomRight;
    TTickStyle tickStyle_ = tsAuto;
};
