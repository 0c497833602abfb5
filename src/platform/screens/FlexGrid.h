// The grid of every list screen: a QTableView over a flat text model with the members of the
// MSFlexGrid the screens were written against. Rows and columns are counted as that grid counts them:
// fixed (header) rows and columns included, row 0 is the header row.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

class FlexGridModel;

// Twips, the unit of sizes on screens and pages: 1440 per inch, 15 per pixel on a 96-dpi screen.
inline constexpr int kTwipsPerPixel = 15;

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    enum Alignment {
        flexAlignLeftTop = 0, flexAlignLeftCenter = 1, flexAlignLeftBottom = 2,
        flexAlignCenterTop = 3, flexAlignCenterCenter = 4, flexAlignCenterBottom = 5,
        flexAlignRightTop = 6, flexAlignRightCenter = 7, flexAlignRightBottom = 8,
        flexAlignGeneral = 9
    };
    enum SortCode {
        flexSortNone = 0, flexSortGenericAscending = 1, flexSortGenericDescending = 2,
        flexSortNumericAscending = 3, flexSortNumericDescending = 4,
        flexSortStringNoCaseAscending = 5, flexSortStringNoCaseDescending = 6,
        flexSortStringAscending = 7, flexSortStringDescending = 8
    };
    enum MergeMode {
        flexMergeNever = 0, flexMergeFree = 1, flexMergeRestrictRows = 2,
        flexMergeRestrictColumns = 3, flexMergeRestrictAll = 4
    };
    enum SelectionModeValue { flexSelectionFree = 0, flexSelectionByRow = 1, flexSelectionByColumn = 2 };
    static constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    int Rows() const { return static_cast<int>(rows_.size()); }
    void setRows(int n);
    int Cols() const { return cols_; }
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The row's cells from column 0 on, as setTextMatrix per cell; texts beyond the last column are left out,
    // cells beyond the last text keep theirs.
    void setRowTexts(int row, const QStringList& texts);
    // The same, the texts moved in (a long list filled row by row copies none).
    void setRowTexts(int row, QStringList&& texts);
    // The current cell's text (Row, Col).
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString& text) { setTextMatrix(row_, col_, text); }

    // "<left|^centre|>right" headers, alignments and widths (trailing blanks widen a column);
    // a ";" part gives the texts of the fixed column, one per row.
    QString FormatString() const { return formatString_; }
    void setFormatString(const QString& format);

    // The width set, in twips. A shown column is drawn at least as wide as its header and the texts of
    // its first rows need (up to a limit), so that a width made for another font never cuts a number.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);        // 0 hides the column
    // The width the column shows at, in twips (after the pending layout): the width set, or wider where
    // its texts need it; 0 for a hidden column. Printouts and exports use it.
    int ShownColWidth(int col);
    // The width a column needs to draw this text uncut in the grid's font, cell margins included.
    int textWidthTwips(const QString& text) const;
    int RowHeight(int row) const;                // twips
    void setRowHeightTwips(int row, int twips);
    // QTableView's setRowHeight takes pixels: closed, so that a height in twips never reaches it
    // and a height in pixels never lands in the grid's rows.
    void setRowHeight(int, int) = delete;
    // A column of codes (staff, card, ID, account numbers): its digits are names, never quantities, so
    // exports keep them as text. Columns whose header names a number of that kind count as marked.
    bool ColCodes(int col) const;
    void setColCodes(int col, bool codes);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    int FixedAlignment(int col) const;
    void setFixedAlignment(int col, int alignment);

    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int ColSel() const { return colSel_; }
    void setColSel(int col);
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    int TopRow() const;
    void setTopRow(int row);
    int SelectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode);
    // 0: colour setters change the current cell only; 1: the whole selection Row..RowSel x Col..ColSel.
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int style) { fillStyle_ = style; }

    // Colours of the current cell (or selection, with FillStyle 1), as &H00BBGGRR values.
    std::uint32_t CellBackColor() const { return cellBackColorAt(row_, col_); }
    void setCellBackColor(std::uint32_t color);
    std::uint32_t CellForeColor() const { return cellForeColorAt(row_, col_); }
    void setCellForeColor(std::uint32_t color);
    std::uint32_t cellBackColorAt(int row, int col) const;  // kNoColor when never set
    std::uint32_t cellForeColorAt(int row, int col) const;
    void setCellBackColorAt(int row, int col, std::uint32_t color);
    void setCellForeColorAt(int row, int col, std::uint32_t color);

    int MergeCells() const { return mergeCells_; }
    void setMergeCells(int mode);
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    // A column whose header cells merge (one title over the header rows) while its data cells never do: a
    // number column, where equal neighbours are different rows' figures. MergeCol reads false for it;
    // MergeHeaderCol reads true for it and for a MergeCol column.
    bool MergeHeaderCol(int col) const;
    void setMergeHeaderCol(int col, bool merge);
    bool MergeRow(int row) const;
    void setMergeRow(int row, bool merge);
    // Whether the cell shows as one with the cell above it (merged columns) or left of it (merged rows).
    bool isMergedWithAbove(int row, int col) const;
    bool isMergedWithLeft(int row, int col) const;

    // The block of fixed cells that (row, col) of a fixed row shows in, as MergeCells, MergeRow and
    // MergeCol say: x and y the first column and row, width and height how many it spans. Equal
    // neighbours of a merged row form one cell; a merged column joins equal rows below it. Blanks at the
    // end of a header text do not count. A cell of a scrollable row is its own block.
    QRect fixedCellBlock(int row, int col) const;
    // A fixed cell's text as it is shown: without the blanks that only widen its column.
    QString fixedText(int row, int col) const;

    // Clears every text and colour; rows, columns and layout stay.
    void Clear();
    // Adds a row of tab-separated texts at index (at the end for -1).
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int index);
    // Sorts the rows Row..RowSel (all scrollable rows when they are the same) by the columns Col..ColSel.
    void setSort(int sortCode);

    // The fixed columns stay in place while the others scroll sideways, as on the grid the screens were
    // written for; off by default.
    void setFixedColsFrozen(bool on);

    // Hands pending changes to the view at once (they are otherwise handed over in one go later).
    void Refresh();
    // Where the cell (row counted as Row counts it) shows, in the coordinates of `in`: the parent of an
    // editor laid over the cell, be it the viewport, the grid or a form around it. Empty when not shown.
    QRect cellRect(int row, int col, const QWidget* in);
    // The same for a cell of a fixed row, which shows in the header: one column's part of its line.
    QRect headingRect(int row, int col, const QWidget* in);

    QStringList rowTexts(int row) const;

    // A number kept with a row or a column (a key), never shown; 0 until set. Moves with its row.
    qint64 RowData(int row) const;
    void setRowData(int row, qint64 value);

    // Rows whose texts the grid does not hold: a sourced row shows, wherever its texts are read (drawn,
    // TextMatrix, sorted, exported), what the cell source gives for its RowData and the column, so a
    // large sheet the screen holds anyway is not held again as texts. Setting a text of a sourced row
    // takes its texts in first and keeps them from then on; Clear leaves no row sourced. The source is
    // the grid's, for all its sourced rows; a new one answers for them from then on.
    using CellSource = std::function<QString(qint64 rowData, int col)>;
    void setCellSource(CellSource source);
    // The row's texts from the cell source from now on, under the key `rowData` (its RowData).
    void setRowSourced(int row, qint64 rowData);
    bool RowSourced(int row) const;
    qint64 ColData(int col) const;
    void setColData(int col, qint64 value);

    // Whether a screen hangs a handler on Click or DblClick (the keys reach them, see keyPressEvent).
    bool hasClickHandler() const;

    // The screen's own editor of this grid's cells, however it was opened (a click, a key, the next cell
    // after a commit): Esc there runs `cancel`, Tab or Shift+Tab runs `leave` (which commits what is typed
    // or cancels), and either way the focus comes back to the grid, never to a control beyond it.
    void setCellEditor(QWidget* editor, std::function<void()> cancel, std::function<void()> leave);

signals:
    void Click();
    void DblClick();
    void RowColChange();
    void SelChange();

protected:
    // The keys do what the mouse does, as SetClickKind says of the grid's Click: arrows move the current
    // cell (and choose), Space clicks, Enter double-clicks, F2 or typing opens a cell's editor.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FlexGridModel;
    // Click (and DblClick) on the current cell, as the mouse would there.
    void clickCurrent(bool twice);
    // The editor a click laid over the current cell takes the key that opened it; Esc there cancels.
    void handKeyToEditor(QKeyEvent* event);
    struct GridRow {
        std::vector<QString> cells;  // empty while sourced, and until a text is set
        std::vector<std::uint32_t> back;  // empty until a colour is set
        std::vector<std::uint32_t> fore;
        int heightTwips = -1;
        bool merge = false;
        qint64 data = 0;
        bool sourced = false;
    };

    // A cell's text, held or from the source.
    QString cellText(const GridRow& row, int col) const;
    // A sourced row's texts taken in, so that one of them can be set.
    GridRow& heldRow(int row);

    void checkCell(int row, int col) const;
    bool fixedMergedWithLeft(int row, int col) const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void markData();
    void markStructure();
    void scheduleFlush();
    void applyLayout();
    int neededWidth(int col) const;
    void growToTexts();
    void applySpans();
    void syncCurrentToView();
    void onCurrentChanged(const QModelIndex& current);
    GridRow makeRow() const;

    std::vector<GridRow> rows_;
    CellSource source_;
    std::vector<qint64> colData_;
    int cols_ = 2;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    std::vector<int> colWidth_;      // twips; -1 default
    std::vector<int> colAlign_;
    std::vector<int> fixedAlign_;
    std::vector<char> mergeCol_;     // 0 never, 1 every row, 2 the header rows only
    std::vector<char> colCodes_;
    QString formatString_;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    int mouseRow_ = 0, mouseCol_ = 0;
    int selectionMode_ = flexSelectionFree;
    int fillStyle_ = 0;
    int mergeCells_ = flexMergeNever;
    int defaultRowHeightTwips_ = 285;
    bool dataDirty_ = false;
    bool structureDirty_ = false;
    bool flushScheduled_ = false;
    bool syncing_ = false;
    FlexGridModel* model_ = nullptr;
    // The editor opened by a key and what it and its cell held then, for Esc.
    QPointer<QLineEdit> keyEditor_;
    QString editorText_, cellText_;
    int editorRow_ = 0, editorCol_ = 0;
    QPointer<QWidget> cellEditor_;
    std::function<void()> cancelEdit_, leaveEdit_;
};
