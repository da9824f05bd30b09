// String grids on a table widget: the first fixed row is the table's heading, further fixed
// rows and the fixed columns are cells in the fixed colour.
#include "grids.h"
#include "qtbridge.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {
QTableWidget* Table(QWidget* w) {
    return static_cast<QTableWidget*>(w);
}
} // namespace

// The minimum section size of 1 lets a row height or column width go as low as 1. Both header
// directions use fixed sizes, so only the program sets them.
TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner, new QTableWidget) {
    QTableWidget* t = Table(Widget());
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setHighlightSections(false);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    SetColor(clWindow);
    SetBounds(Left(), Top(), 320, 120);
    Rebuild();
    SetOptions(options_);
    ApplyFont();
}

// Maps a grid row to a table row. With any fixed rows, grid row 0 is the heading (-1) and grid row
// 3 is table row 2. Without fixed rows the number is unchanged.
int TStringGrid::TableRow(int row) const {
    return fixedRows_ >= 1 ? row - 1 : row;
}

void TStringGrid::Rebuild() {
    QTableWidget* t = Table(Widget());
    t->setColumnCount(colCount_);
    // One row fewer when the heading takes grid row 0. The max guards against a negative count.
    t->setRowCount(std::max(0, TableRow(rowCount_)));
    t->horizontalHeader()->setVisible(fixedRows_ >= 1);
    t->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    t->horizontalHeader()->setFixedHeight(defaultRowHeight_);
    for (int c = 0; c < colCount_; ++c) {
        // Every column gets a heading item, so Cells and SetCells on row 0 always find one to read
        // or write.
        if (!t->horizontalHeaderItem(c))
            t->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
        for (int r = 0; r < t->rowCount(); ++r) {
            QTableWidgetItem* item = t->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                t->setItem(r, c, item);
            }
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The grid row is r + 1 when a heading exists. With fixedRows_ 2, table row 0 is grid
            // row 1 and is fixed, while table row 1 is grid row 2 and is not.
            const bool fixed = c < fixedCols_ || r + (fixedRows_ >= 1 ? 1 : 0) < fixedRows_;
            if (options_.Contains(goEditing) && !fixed) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            // An empty brush lets non-fixed cells show the palette's Base colour, which is set by
            // ApplyColor.
            item->setBackground(fixed ? QBrush(vcl::ToQColor(fixedColor_)) : QBrush());
        }
    }
}

void TStringGrid::SetColCount(int count) {
    // Keeps at least one column.
    colCount_ = std::max(1, count);
    Rebuild();
}

void TStringGrid::SetRowCount(int count) {
    // Keeps at least one row below the fixed rows.
    rowCount_ = std::max(fixedRows_ + 1, count);
    Rebuild();
}

void TStringGrid::SetFixedRows(int count) {
    fixedRows_ = std::max(0, count);
    // Raising the fixed rows also raises the row count, so at least one non-fixed row remains.
    if (rowCount_ <= fixedRows_) rowCount_ = fixedRows_ + 1;
    Rebuild();
}

void TStringGrid::SetFixedCols(int count) {
    fixedCols_ = std::max(0, count);
    Rebuild();
}

// A column out of range reads 0, and SetColWidths ignores it.
int TStringGrid::ColWidths(int col) const {
    return col >= 0 && col < colCount_ ? Table(Widget())->columnWidth(col) : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col >= 0 && col < colCount_) Table(Widget())->setColumnWidth(col, width);
}

// Overrides every column's own width and sets the width for columns added later.
void TStringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    Table(Widget())->horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < colCount_; ++c)
        Table(Widget())->setColumnWidth(c, width);
}

void TStringGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = std::max(1, height);
    QTableWidget* t = Table(Widget());
    t->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    for (int r = 0; r < t->rowCount(); ++r)
        t->setRowHeight(r, defaultRowHeight_);
    // The heading stands for grid row 0, so it keeps the same height as the other rows.
    t->horizontalHeader()->setFixedHeight(defaultRowHeight_);
}

// Out-of-range cells read as empty. Grid row 0 with a heading reads the heading item.
AnsiString TStringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return AnsiString();
    QTableWidget* t = Table(Widget());
    const QTableWidgetItem* item =
        TableRow(row) < 0 ? t->horizontalHeaderItem(col) : t->item(TableRow(row), col);
    return item ? vcl::FromQString(item->text()) : AnsiString();
}

void TStringGrid::SetCells(int col, int row, const AnsiString& text) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
    QTableWidget* t = Table(Widget());
    QTableWidgetItem* item =
        TableRow(row) < 0 ? t->horizontalHeaderItem(col) : t->item(TableRow(row), col);
    if (item) item->setText(vcl::ToQString(text));
}

void TStringGrid::SetOptions(TGridOptions options) {
    options_ = options;
    QTableWidget* t = Table(Widget());
    // The table has one switch for its lines, so either option shows both kinds.
    t->setShowGrid(options.Contains(goVertLine) || options.Contains(goHorzLine));
    t->setSelectionBehavior(options.Contains(goRowSelect) ? QAbstractItemView::SelectRows
                                                          : QAbstractItemView::SelectItems);
    t->setEditTriggers(options.Contains(goEditing) ? QAbstractItemView::AllEditTriggers
                                                   : QAbstractItemView::NoEditTriggers);
    // Rebuild brings the per-cell editable flags into line with goEditing.
    Rebuild();
}

void TStringGrid::SetFixedColor(TColor color) {
    fixedColor_ = color;
    Rebuild();
}

void TStringGrid::ApplyFont() {
    TWinControl::ApplyFont();
    // The heading keeps its own font, so it is set here to match the table's font.
    Table(Widget())->horizontalHeader()->setFont(Widget()->font());
}

void TStringGrid::ApplyColor() {
    QPalette pal = Widget()->palette();
    pal.setColor(QPalette::Base, vcl::ToQColor(EffectiveColor()));
    Widget()->setPalette(pal);
}
