// The string grid.
#pragma once

#include "controls.h"

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goRowSelect,
    goEditing,
    goTabs,
    goThumbTracking
};
using TGridOptions = TSet<TGridOption>;

// A table of texts. Row and column counts include the fixed ones; the first fixed row stays in
// view as the headings. Cells outside the counts read as empty, and setting them does nothing.
// Rows removed by a smaller RowCount lose their texts. Not editable unless goEditing.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* AOwner);
    int ColCount() const { return colCount_; }
    void SetColCount(int count);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    AnsiString Cells(int col, int row) const;
    void SetCells(int col, int row, const AnsiString& text);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);

protected:
    void ApplyFont() override;
    void ApplyColor() override;

private:
    void Rebuild();
    int TableRow(int row) const; // widget row of a grid row, -1 for the heading row
    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    TGridOptions options_ =
        TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TColor fixedColor_ = clBtnFace;
};
