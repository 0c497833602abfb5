/*
 * Shows a table whose whole state (texts, colours, widths, merging, current cell) lives in the
 * grid's own rows and per-column vectors; the Qt model only reads it. A setter changes that state
 * at once and marks it dirty, and a single zero-delay Refresh then tells the view, fits the column
 * widths and rebuilds the merged spans. Grid rows count from the first fixed row, while the model
 * and view count only the rows below the header, so code crossing over adds or subtracts
 * fixedRows_. Code that reads geometry from the view must call Refresh first. While the grid
 * drives the view, syncing_ keeps the view's current-cell signal from being taken for a user's
 * move. An optional second view, laid over the left edge, shares the model and the selection.
 */
#include "platform/screens/FlexGrid.h"

#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

// Stands in for a stored column width of -1, which means that none was set; a stored 0 hides the
// column instead.
constexpr int kDefaultColWidthTwips = 960;
// How many rows below the header a column's width is fitted to, and the widest it grows so: enough for
// numbers, codes, dates and names; a long remark stays cut rather than push the other columns away.
constexpr int kFittedRows = 200;
constexpr int kMaxFittedPixels = 480;
// Added to a measured body text in neededWidth, so that the cell's padding does not cut it.
// textWidthTwips adds a literal 8 of its own, so a change here does not reach it.
constexpr int kCellMarginPixels = 8;

// The numeric flag counts only for codes outside the nine listed, such as flexAlignGeneral:
// numbers then go right and other texts left. The header's callers pass false, so a general
// heading stands left.
Qt::Alignment qtAlignment(int a, bool numeric)
{
    switch (a) {
    case FlexGrid::flexAlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case FlexGrid::flexAlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case FlexGrid::flexAlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case FlexGrid::flexAlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case FlexGrid::flexAlignCenterCenter: return Qt::AlignCenter;
    case FlexGrid::flexAlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case FlexGrid::flexAlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case FlexGrid::flexAlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case FlexGrid::flexAlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default: return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

// Reads the text in the C locale whatever the user's settings: " 12.5 " gives 12.5, while "1,234"
// and an empty text fail. On failure out is overwritten with 0, so a caller must go by the result
// and not by out.
bool parseNumber(const QString& s, double& out)
{
    bool ok = false;
    out = s.trimmed().toDouble(&ok);
    return ok;
}

// The fixed rows show as one header section per column, each fixed row a line of it. Cells the grid
// merges (MergeCells with MergeRow/MergeCol) are drawn as one box with the text once: every section
// draws its part of the box, clipped to itself, so the parts meet whatever is repainted.
class FixedRowsHeader : public QHeaderView {
public:
    explicit FixedRowsHeader(FlexGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

    // A line for every fixed row, also where merged cells leave a section fewer texts.
    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        const int rows = std::min(grid_->FixedRows(), grid_->Rows());
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        // With 2 fixed rows, a line spacing of 16 and a margin of 4, this asks for at least 2 * 16
        // + 2 * 4 = 40 pixels.
        size.setHeight(std::max(size.height(), rows * fontMetrics().lineSpacing() + 2 * margin));
        return size;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        const int rows = std::min(grid_->FixedRows(), grid_->Rows());
        // Until the next Refresh the view may still paint sections that setCols has already taken
        // away, and fixedCellBlock would throw for them. The test on rows also guards the division
        // below.
        if (rows <= 0 || section >= grid_->Cols())
            return;
        QStyleOptionHeader base;
        initStyleOptionForIndex(&base, section);
        // The style draws only the box. The text is drawn by hand below, over the whole block,
        // which the style could not do from a single section.
        base.text.clear();
        base.position = QStyleOptionHeader::Middle;
        // Whole pixels only, so the last line takes the remainder: a height of 50 with 3 rows
        // gives lines at 0-16, 16-32 and 32-50. headingRect divides the height the same way and
        // must change along with this.
        const int lineHeight = rect.height() / rows;
        auto lineTop = [&](int r) { return rect.top() + r * lineHeight; };
        auto lineBottom = [&](int r) { return r == rows - 1 ? rect.bottom() + 1 : lineTop(r + 1); };
        for (int r = 0; r < rows; ++r) {
            const QRect block = grid_->fixedCellBlock(r, section);
            if (block.top() != r)
                continue;  // drawn with the block's first row
            // The block may begin left of this section. Each section it covers works out the same
            // full rectangle, so a centred text falls on the same pixels in all of them and the
            // clipped parts join up.
            const int left = sectionViewportPosition(block.left());
            const int right = sectionViewportPosition(block.right()) + sectionSize(block.right());
            QStyleOptionHeader opt = base;
            // A QRect built from two corners includes the second one, hence the -1 on the right
            // and at the bottom.
            opt.rect = QRect(QPoint(left, lineTop(r)), QPoint(right - 1, lineBottom(block.bottom()) - 1));
            painter->save();
            // The style puts back the clip it found; without one set it would clip away the other rows.
            painter->setClipRect(rect & opt.rect);
            style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
            // Colour, alignment and text come from the block's first cell; what was set on the
            // other cells of the block does not show.
            const std::uint32_t fore = grid_->cellForeColorAt(r, block.left());
            painter->setPen(fore == FlexGrid::kNoColor ? opt.palette.color(QPalette::ButtonText) : VbColor(fore));
            const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
            const Qt::Alignment align = qtAlignment(grid_->FixedAlignment(block.left()), false);
            painter->drawText(opt.rect.adjusted(margin, 0, -margin, 0), static_cast<int>(align),
                              grid_->fixedText(r, block.left()));
            painter->restore();
        }
    }

private:
    FlexGrid* grid_;
};

} // namespace

// The view's reading window on the grid. Texts and colours are fetched from the grid when asked
// for, but the row and column counts are the ones last announced, because Qt allows a model's size
// to change only inside a proper notification. Between a setRows and the next flush the two can
// therefore differ.
class FlexGridModel : public QAbstractTableModel {
public:
    explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), g_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shownRows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shownCols_; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int r = index.row() + g_->fixedRows_;
        const int c = index.column();
        // The grid may have shrunk since the counts were announced; an index the view still holds
        // then shows empty instead of reaching past rows_.
        if (r >= g_->Rows() || c >= g_->cols_)
            return {};
        const auto& row = g_->rows_[static_cast<size_t>(r)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return g_->cellText(row, c);
        case Qt::TextAlignmentRole: {
            double d;
            // General alignment is decided cell by cell: in one column "12" stands right and "n/a"
            // left.
            const int a = g_->ColAlignment(c);
            return QVariant::fromValue(qtAlignment(a, a == FlexGrid::flexAlignGeneral &&
                                                          parseNumber(g_->cellText(row, c), d)));
        }
        case Qt::BackgroundRole: {
            // The colour vector is either empty or has an entry for every column, so testing for
            // empty is enough before indexing. A cell's own colour goes before the button face of
            // the fixed columns; with neither, the empty variant leaves the view's palette in
            // force.
            if (!row.back.empty() && row.back[static_cast<size_t>(c)] != FlexGrid::kNoColor)
                return VbColor(row.back[static_cast<size_t>(c)]);
            if (c < g_->fixedCols_)
                return VbColor(kVbButtonFace);
            return {};
        }
        case Qt::ForegroundRole:
            if (!row.fore.empty() && row.fore[static_cast<size_t>(c)] != FlexGrid::kNoColor)
                return VbColor(row.fore[static_cast<size_t>(c)]);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section >= g_->cols_)
            return {};
        if (role == Qt::DisplayRole) {
            // The fixed rows' texts, one line each; a merged cell's text once, in its first column and row.
            QStringList parts;
            // With "Pay" merged over columns 2 and 3 in row 0, and "Base" and "Bonus" below it in
            // row 1, section 2 gives the two lines "Pay" and "Base", and section 3 gives only
            // "Bonus".
            for (int r = 0; r < g_->fixedRows_ && r < g_->Rows(); ++r) {
                const QRect block = g_->fixedCellBlock(r, section);
                if (block.top() == r && block.left() == section)
                    parts << g_->fixedText(r, section);
            }
            return parts.join(u'\n');
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(qtAlignment(g_->FixedAlignment(section), false));
        if (role == Qt::SizeHintRole) {
            // A text spread over merged columns asks for no width of its first column alone.
            const int rows = std::min(g_->fixedRows_, g_->Rows());
            bool spread = false;
            for (int r = 0; r < rows && !spread; ++r)
                spread = g_->fixedCellBlock(r, section).width() > 1;
            // An empty variant leaves the measuring to the header, which takes the display text.
            if (!spread)
                return {};
            const QHeaderView* header = g_->horizontalHeader();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QFontMetrics fm = header->fontMetrics();
            int width = 0;
            for (int r = 0; r < rows; ++r)
                if (g_->fixedCellBlock(r, section).width() == 1)
                    width = std::max(width, fm.horizontalAdvance(g_->fixedText(r, section)));
            // Only the texts standing in this column alone count towards the width, while the
            // height still has a line for every fixed row. The 2 extra pixels match the header
            // margins in neededWidth.
            return QSize(width + 2 * margin + 2, rows * fm.lineSpacing() + 2 * margin);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Hands the grid's state to the view in one go.
    void flush(bool structure)
    {
        // New counts reach the view only through this reset, so a setter that changes them must
        // use markStructure. The reset also drops the view's current cell, which Refresh puts back
        // afterwards.
        if (structure) {
            beginResetModel();
            shownRows_ = std::max(0, g_->Rows() - g_->fixedRows_);
            shownCols_ = g_->cols_;
            endResetModel();
        } else if (shownRows_ > 0 && shownCols_ > 0) {
            emit dataChanged(index(0, 0), index(shownRows_ - 1, shownCols_ - 1));
            emit headerDataChanged(Qt::Horizontal, 0, shownCols_ - 1);
        } else if (shownCols_ > 0) {
            // With no body rows there is no cell index to announce, but the header can still have
            // changed.
            emit headerDataChanged(Qt::Horizontal, 0, shownCols_ - 1);
        }
    }

private:
    FlexGrid* g_;
    int shownRows_ = 0;
    int shownCols_ = 0;
};

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent)
{
    // From here on every per-column vector has cols_ entries. The accessors check a column against
    // cols_ alone before indexing, so setCols must resize all of them together.
    rows_.resize(2, makeRow());
    colWidth_.assign(static_cast<size_t>(cols_), -1);
    colAlign_.assign(static_cast<size_t>(cols_), flexAlignGeneral);
    fixedAlign_.assign(static_cast<size_t>(cols_), flexAlignGeneral);
    mergeCol_.assign(static_cast<size_t>(cols_), 0);
    colCodes_.assign(static_cast<size_t>(cols_), 0);
    colData_.assign(static_cast<size_t>(cols_), 0);
    // Comes before the connections below: Qt deletes the default header when it is replaced, and
    // connections made to that one would go with it.
    setHorizontalHeader(new FixedRowsHeader(this));
    model_ = new FlexGridModel(this);
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(defaultRowHeightTwips_ / kTwipsPerPixel);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid, as on the grid the screens were written for. It also keeps the view from
    // moving its current cell when an editor laid over a cell is hidden while it has the focus.
    setTabKeyNavigation(false);
    setWordWrap(false);
    // setModel created this selection model, so the connection has to follow it; another setModel
    // call would bring a new selection model without this connection.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentChanged(current); });
    // The clicked cell is noted in grid numbering before the signal goes out, so that handlers can
    // ask for it. With 1 fixed row, view row 0 is grid row 1.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        mouseRow_ = index.row() + fixedRows_;
        mouseCol_ = index.column();
        emit Click();
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        mouseRow_ = index.row() + fixedRows_;
        mouseCol_ = index.column();
        emit DblClick();
    });
    // A click on the header counts as row 0, whichever line of several fixed rows was hit.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        mouseRow_ = 0;
        mouseCol_ = section;
        emit Click();
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        mouseRow_ = 0;
        mouseCol_ = section;
        emit DblClick();
    });
    // Flushed at once, so the view has its size before the constructor returns. The timer started
    // by markStructure finds nothing dirty unless something is set in between.
    markStructure();
    Refresh();
}

FlexGrid::~FlexGrid() = default;

// Tells whether anything listens to the grid's own click signals. Without a listener the keyboard
// stays plain table navigation.
bool FlexGrid::hasClickHandler() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&FlexGrid::Click))
           || isSignalConnected(QMetaMethod::fromSignal(&FlexGrid::DblClick));
}

// Plays a mouse click, or a click followed by a double click, on the current cell. A handler may
// delete the grid, hence the guarded pointer, or move the current cell, hence the second reading
// of row and column before DblClick.
void FlexGrid::clickCurrent(bool twice)
{
    mouseRow_ = row_;
    mouseCol_ = col_;
    const QPointer<FlexGrid> alive(this);
    emit Click();
    if (twice && alive) {
        mouseRow_ = row_;
        mouseCol_ = col_;
        emit DblClick();
    }
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad flag come with ordinary typing; a key with Ctrl, Alt or Meta goes to
    // the view unchanged.
    const bool plain = (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
    if (!plain || !hasClickHandler()) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Pending fills first, so that the view's current cell is the grid's.
    Refresh();
    // False in an empty grid and while the current cell lies in a fixed row, where there is
    // nothing for the keyboard to click.
    const bool onCell = row_ >= fixedRows_ && row_ < Rows() && col_ >= 0 && col_ < cols_;
    const ClickKind kind = ClickKindOf(this);
    const int key = event->key();
    // Space yields a printable text too, but it plays a click and must not count as typing into
    // the cell.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() && key != Qt::Key_Space;
    if (onCell && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        // A held key clicks only once, though its repeats are still accepted so that they do not
        // reach the view or the screen. Return and Enter play a double click as well; Space does
        // so only in a grid whose click chooses.
        if (!event->isAutoRepeat())
            clickCurrent(key != Qt::Key_Space || kind == ClickKind::Chooses);
        if (kind == ClickKind::Edits)
            handKeyToEditor(nullptr);
        return;
    }
    if (onCell && kind == ClickKind::Edits && (key == Qt::Key_F2 || typed)) {
        event->accept();
        // The click lets the screen open its editor over the cell. The typed key then goes to that
        // editor, while F2 passes none and so leaves the text as it stands.
        clickCurrent(false);
        handKeyToEditor(key == Qt::Key_F2 ? nullptr : event);
        return;
    }
    const std::pair before(row_, col_);
    QTableView::keyPressEvent(event);
    // The view's own handling has moved row_ and col_ by now, through onCurrentChanged. In a
    // choosing grid an arrow key thus acts as a click on the cell it reaches; a key that moves
    // nothing clicks nothing.
    if (kind == ClickKind::Chooses && std::pair(row_, col_) != before && row_ >= fixedRows_)
        clickCurrent(false);
}

// Registers the screen's own editor: Esc in it runs cancel, and Tab or Shift+Tab runs leave, after
// which the grid takes the focus. One editor is watched at a time, so the filter comes off the
// former one first. The editor must not be null; either function may be empty.
void FlexGrid::setCellEditor(QWidget* editor, std::function<void()> cancel, std::function<void()> leave)
{
    if (cellEditor_)
        cellEditor_->removeEventFilter(this);
    cellEditor_ = editor;
    cancelEdit_ = std::move(cancel);
    leaveEdit_ = std::move(leave);
    editor->installEventFilter(this);
}

// Relies on the click just played having put the focus into a line edit. If the focus is
// elsewhere, or the edit is hidden or disabled, nothing happens. A line edit not registered with
// setCellEditor is watched from here on, so that Esc can undo the editing.
void FlexGrid::handKeyToEditor(QKeyEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor || !editor->isVisible() || !editor->isEnabled())
        return;
    if (editor == cellEditor_) {
        // The screen's own editor knows its keys; it only takes the one that opened it.
        if (event) {
            editor->selectAll();
            QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(editor, &typed);
        }
        return;
    }
    // Already watched: the texts saved when it was opened must stay, or Esc would bring back a
    // half-edited state.
    if (editor == keyEditor_)
        return;
    if (keyEditor_)
        keyEditor_->removeEventFilter(this);
    keyEditor_ = editor;
    // What Esc restores: the editor's text, and the cell's text together with its position, since
    // the current cell may move before Esc comes.
    editorText_ = editor->text();
    editorRow_ = row_;
    editorCol_ = col_;
    cellText_ = TextMatrix(row_, col_);
    editor->installEventFilter(this);
    if (!event)
        return;
    // Typing replaces what the cell held, as in a spreadsheet.
    editor->selectAll();
    // The key travels as a new event, because the received one is already accepted by the grid.
    // With everything selected, its character replaces the old text.
    QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
    QApplication::sendEvent(editor, &typed);
}

// Watches two editors: the registered one for Esc and Tab, and the one taken up by handKeyToEditor
// for Esc and for being hidden. Returning true keeps the key from the editor itself.
bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cellEditor_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                         && (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        // Qt asks with this event before it tries shortcuts. Accepting it makes Esc arrive as an
        // ordinary key press, which comes through this filter again and is handled below.
        if (event->type() == QEvent::ShortcutOverride) {
            // Esc is the editor's while it is open, never a shortcut's of the screen around it.
            if (escape)
                event->accept();
            return false;
        }
        if (escape || tab) {
            const std::function<void()>& run = escape ? cancelEdit_ : leaveEdit_;
            // The callback may close the screen and the grid with it, so no member is touched
            // afterwards without asking the pointer.
            const QPointer<FlexGrid> alive(this);
            if (run)
                run();
            if (alive && isVisible() && isEnabled())
                setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (watched == keyEditor_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && keyEditor_->isVisible()) {
        // Esc cancels: the editor and the cell get back what they held, and the grid the focus.
        QLineEdit* editor = keyEditor_;
        // The editor is let go before anything else: hiding it below would otherwise come back
        // into this filter as the end of the editing.
        editor->removeEventFilter(this);
        keyEditor_ = nullptr;
        editor->setText(editorText_);
        // The editor goes with the panel it stands in, as the screen shows and hides them together.
        QWidget* shown = editor;
        // Climbs until the next parent is the grid, its viewport, an ancestor of the grid or a
        // window, none of which may be hidden. An editor in a frame beside the grid takes the
        // frame with it; an editor standing directly beside the grid is hidden alone.
        for (QWidget* p = editor->parentWidget(); p && p != this && p != viewport() && !p->isAncestorOf(this) && !p->isWindow();
             p = p->parentWidget())
            shown = p;
        // The focus moves before the hiding, since Qt passes the focus of a hidden widget on to
        // another one of its own choice.
        setFocus(Qt::OtherFocusReason);
        shown->hide();
        // The grid may have lost rows or columns since the editor opened, and setTextMatrix would
        // throw for a cell that is gone.
        if (editorRow_ < Rows() && editorCol_ < Cols())
            setTextMatrix(editorRow_, editorCol_, cellText_);
        return true;
    }
    // Hidden in some other way than by Esc, the editing is over and the texts stay as they are.
    if (watched == keyEditor_ && event->type() == QEvent::Hide) {
        keyEditor_->removeEventFilter(this);
        keyEditor_ = nullptr;
    }
    return QTableView::eventFilter(watched, event);
}

FlexGrid::GridRow FlexGrid::makeRow() const
{
    // No room for texts until one is set: a row without texts (a new row, a row to be sourced) holds none.
    return {};
}

// Rows count from the first fixed row. Code that has passed this check indexes rows_ without a
// further test, so it has to come before any indexing.
void FlexGrid::checkCell(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_)
        throw AppError(QStringLiteral("下标越界：第 %1 行第 %2 列（共 %3 行 %4 列）。").arg(row).arg(col).arg(Rows()).arg(cols_));
}

void FlexGrid::checkRow(int row) const
{
    if (row < 0 || row >= Rows())
        throw AppError(QStringLiteral("行号无效：%1").arg(row));
}

void FlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= cols_)
        throw AppError(QStringLiteral("列号无效：%1").arg(col));
}

// For changes that leave counts, set widths and row heights alone. The flush then announces
// changed cells and can only widen columns.
void FlexGrid::markData()
{
    dataDirty_ = true;
    scheduleFlush();
}

// For changes of counts, set widths or row heights. The model is reset and the layout applied
// anew, so a column may also become narrower.
void FlexGrid::markStructure()
{
    structureDirty_ = true;
    scheduleFlush();
}

// Setters called in a row share one timer: filling 1000 cells in a loop costs one flush, once
// control is back in the event loop.
void FlexGrid::scheduleFlush()
{
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

// Brings the view up to date now, either from the timer or for a caller that needs the geometry.
// It costs nothing when nothing is dirty, so it can be called freely.
void FlexGrid::Refresh()
{
    flushScheduled_ = false;
    const bool structure = structureDirty_;
    if (!structure && !dataDirty_)
        return;
    // Cleared before the flush, so that a change made by something reacting to it is marked anew
    // and not lost.
    structureDirty_ = dataDirty_ = false;
    syncing_ = true;
    model_->flush(structure);
    if (structure)
        applyLayout();
    else
        growToTexts();
    // Spans depend on the texts, so they are rebuilt after every flush, also when only data
    // changed. The current cell comes last, because syncCurrentToView returns early while syncing_
    // is set.
    applySpans();
    syncing_ = false;
    syncCurrentToView();
}

// Gives the cell's rectangle in the coordinates of another widget, for laying an editor over it.
// Flush and pending layout are carried out first, since visualRect would otherwise answer with old
// positions. The result is empty for a fixed row, a hidden cell or a null widget.
QRect FlexGrid::cellRect(int row, int col, const QWidget* in)
{
    checkCell(row, col);
    Refresh();
    executeDelayedItemsLayout();
    if (row < fixedRows_)
        return {};
    const QRect cell = visualRect(model_->index(row - fixedRows_, col));
    if (!cell.isValid() || !in)
        return {};
    const QWidget* area = viewport();
    if (in == area)
        return cell;
    // mapTo works only towards an ancestor; for a widget elsewhere the point goes by way of the
    // screen's coordinates.
    const QPoint topLeft = in->isAncestorOf(area) ? area->mapTo(in, cell.topLeft())
                                                  : in->mapFromGlobal(area->mapToGlobal(cell.topLeft()));
    return {topLeft, cell.size()};
}

QRect FlexGrid::headingRect(int row, int col, const QWidget* in)
{
    checkCell(row, col);
    Refresh();
    executeDelayedItemsLayout();
    const int rows = std::min(fixedRows_, Rows());
    const QHeaderView* header = horizontalHeader();
    // As row is not negative, getting past this test also means that rows is at least 1, which the
    // division below needs.
    if (row >= rows || !in || header->isHidden() || header->isSectionHidden(col) || header->sectionSize(col) <= 0)
        return {};
    // Laid out as the header paints its lines: equal heights, the last taking what is left.
    const QWidget* area = header->viewport();
    const int lineHeight = area->height() / rows;
    const int top = row * lineHeight;
    const int bottom = row == rows - 1 ? area->height() : top + lineHeight;
    const QRect cell(header->sectionViewportPosition(col), top, header->sectionSize(col), bottom - top);
    // Unlike cellRect, a heading scrolled wholly out of the header gives an empty rectangle.
    if (!area->rect().intersects(cell))
        return {};
    if (in == area)
        return cell;
    const QPoint topLeft = in->isAncestorOf(area) ? area->mapTo(in, cell.topLeft())
                                                  : in->mapFromGlobal(area->mapToGlobal(cell.topLeft()));
    return {topLeft, cell.size()};
}

// Pixels the column needs to show its header texts and the texts of its first rows uncut, at most
// kMaxFittedPixels. Texts spread over merged cells of a row are left to the merge.
int FlexGrid::neededWidth(int col) const
{
    const QFontMetrics cellFont = fontMetrics();
    const QFontMetrics headerFont = horizontalHeader()->fontMetrics();
    const int headerMargins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 2;
    // With 2 fixed rows this covers rows 0 to 201: the header and the first 200 body rows. Sourced
    // rows ask their source for each text measured, so the bound also limits that work.
    const int lastRow = std::min(Rows(), fixedRows_ + kFittedRows);
    int needed = 0;
    for (int r = 0; r < lastRow && needed < kMaxFittedPixels; ++r) {
        const QString text = cellText(rows_[static_cast<size_t>(r)], col);
        const bool header = r < fixedRows_;
        // A body cell is skipped when it merges with either neighbour; for the last column the
        // question about col + 1 is answered with false.
        if (text.isEmpty() || (header ? fixedCellBlock(r, col).width() > 1 : isMergedWithLeft(r, col) || isMergedWithLeft(r, col + 1)))
            continue;
        // A text of several lines needs only the width of its longest line. Blanks around a line
        // do not count.
        for (QStringView line : QStringView(text).split(u'\n')) {
            const QString shown = line.trimmed().toString();
            const int width = header ? headerFont.horizontalAdvance(shown) + headerMargins
                                     : cellFont.horizontalAdvance(shown) + kCellMarginPixels;
            needed = std::max(needed, width);
        }
    }
    return std::min(needed, kMaxFittedPixels);
}

// Widens, never narrows, the shown columns whose texts grew past their width.
void FlexGrid::growToTexts()
{
    // The width compared is the one on screen, so a column the user dragged wider keeps it.
    // Columns with a stored 0 are hidden and left out.
    for (int c = 0; c < cols_; ++c) {
        if (colWidth_[static_cast<size_t>(c)] == 0)
            continue;
        const int needed = neededWidth(c);
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

void FlexGrid::applyLayout()
{
    horizontalHeader()->setVisible(fixedRows_ > 0);
    for (int c = 0; c < cols_; ++c) {
        const int w = colWidth_[static_cast<size_t>(c)];
        setColumnHidden(c, w == 0);
        // A set width is a lower bound: one worth 50 pixels over texts that need 70 gives 70.
        if (w != 0)
            setColumnWidth(c, std::max((w < 0 ? kDefaultColWidthTwips : w) / kTwipsPerPixel, neededWidth(c)));
    }
    verticalHeader()->setDefaultSectionSize(std::max(1, defaultRowHeightTwips_ / kTwipsPerPixel));
    // Only rows with a height of their own are set; a negative height leaves the default just
    // given to the vertical header.
    for (int r = fixedRows_; r < Rows(); ++r) {
        const int h = rows_[static_cast<size_t>(r)].heightTwips;
        if (h >= 0)
            QTableView::setRowHeight(r - fixedRows_, std::max(0, h / kTwipsPerPixel));
    }
}

// Joins equal neighbouring texts down each merging column into spans of the view, below the fixed
// rows only.
void FlexGrid::applySpans()
{
    clearSpans();
    if (mergeCells_ == flexMergeNever)
        return;
    for (int c = 0; c < cols_; ++c) {
        if (!MergeCol(c))
            continue;
        int start = fixedRows_;
        // Runs one step past the last row so that the final run is closed too. With 1 fixed row
        // and body texts A, A, B, row 3 closes a span of 2 at view row 0, and the step to row 4
        // closes the single B, which needs no span.
        for (int r = fixedRows_ + 1; r <= Rows(); ++r) {
            if (r < Rows() && isMergedWithAbove(r, c))
                continue;
            if (r - start > 1)
                setSpan(start - fixedRows_, c, r - start, 1);
            start = r;
        }
    }
}

// The first body row never merges up into the header, and empty texts never merge, so blank
// stretches stay separate cells.
bool FlexGrid::isMergedWithAbove(int row, int col) const
{
    if (mergeCells_ == flexMergeNever || row <= fixedRows_ || row >= Rows() || col < 0 || col >= cols_ || !MergeCol(col))
        return false;
    const GridRow& cur = rows_[static_cast<size_t>(row)];
    const GridRow& above = rows_[static_cast<size_t>(row - 1)];
    const QString text = cellText(cur, col);
    if (text.isEmpty() || text != cellText(above, col))
        return false;
    // Rows reading "North, 5" and "South, 5" stay apart in column 1 under these modes, because
    // column 0 differs. The columns to the left are compared by text alone, whether or not they
    // are set to merge.
    if (mergeCells_ == flexMergeRestrictColumns || mergeCells_ == flexMergeRestrictAll) {
        // A cell merges only where the cells left of it merge too.
        for (int c = 0; c < col; ++c)
            if (cellText(cur, c) != cellText(above, c))
                return false;
    }
    return true;
}

bool FlexGrid::isMergedWithLeft(int row, int col) const
{
    if (mergeCells_ == flexMergeNever || row < 0 || row >= Rows() || col <= 0 || col >= cols_ || !MergeRow(row))
        return false;
    const GridRow& cells = rows_[static_cast<size_t>(row)];
    const QString text = cellText(cells, col);
    if (text.isEmpty() || text != cellText(cells, col - 1))
        return false;
    // The rows above include the fixed ones, so under these modes differing headings keep equal
    // body cells apart.
    if (mergeCells_ == flexMergeRestrictRows || mergeCells_ == flexMergeRestrictAll) {
        // A cell merges only where the cells above it merge too.
        for (int r = 0; r < row; ++r)
            if (cellText(rows_[static_cast<size_t>(r)], col) != cellText(rows_[static_cast<size_t>(r)], col - 1))
                return false;
    }
    return true;
}

QString FlexGrid::fixedText(int row, int col) const
{
    checkCell(row, col);
    // Trailing blanks only widen a column (a format string's way); they would push a centred title aside.
    QString text = cellText(rows_[static_cast<size_t>(row)], col);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// The header's counterpart of isMergedWithLeft. It compares texts without their trailing blanks,
// so "Pay" and "Pay  " merge. Column 0 always answers false, which ends the search to the left in
// fixedCellBlock.
bool FlexGrid::fixedMergedWithLeft(int row, int col) const
{
    if (mergeCells_ == flexMergeNever || row < 0 || row >= std::min(fixedRows_, Rows()) || col <= 0 || col >= cols_ ||
        !MergeRow(row))
        return false;
    const QString text = fixedText(row, col);
    if (text.isEmpty() || text != fixedText(row, col - 1))
        return false;
    if (mergeCells_ == flexMergeRestrictRows || mergeCells_ == flexMergeRestrictAll)
        for (int r = 0; r < row; ++r)
            if (fixedText(r, col) != fixedText(r, col - 1))
                return false;
    return true;
}

// Returns the merged block around a header cell in cells, not pixels: x and width are columns, y
// and height rows. With "Name, Pay, Pay" over "Name, Base, Bonus" and merging on for row 0 and
// column 0, cell (0, 2) gives {1, 0, 2, 1} and cell (1, 0) gives {0, 0, 1, 2}. A body cell is a
// block by itself.
QRect FlexGrid::fixedCellBlock(int row, int col) const
{
    checkCell(row, col);
    if (row >= fixedRows_)
        return {col, row, 1, 1};
    auto across = [this](int r, int c) {
        int first = c, last = c;
        while (fixedMergedWithLeft(r, first))
            --first;
        while (last + 1 < cols_ && fixedMergedWithLeft(r, last + 1))
            ++last;
        return std::pair{first, last};
    };
    const auto [first, last] = across(row, col);
    // Rows merge down where every column of the run merges and the rows' runs and texts are the same.
    auto mergesWithAbove = [&, first = first, last = last](int r) {
        // Both rows must have exactly the same run of columns; otherwise the joined cells would
        // not form a rectangle.
        if (mergeCells_ == flexMergeNever || r < 1 || r >= fixedRows_ || across(r - 1, first) != std::pair{first, last})
            return false;
        const QString text = fixedText(r, first);
        if (text.isEmpty() || text != fixedText(r - 1, first))
            return false;
        for (int c = first; c <= last; ++c)
            if (!MergeHeaderCol(c))
                return false;
        if (mergeCells_ == flexMergeRestrictColumns || mergeCells_ == flexMergeRestrictAll)
            for (int c = 0; c < first; ++c)
                if (fixedText(r, c) != fixedText(r - 1, c))
                    return false;
        return true;
    };
    int top = row, bottom = row;
    // Every row joined here has the run first to last, so each cell of a block leads to the same
    // rectangle. The header's painting depends on that.
    while (mergesWithAbove(top))
        --top;
    while (bottom + 1 < std::min(fixedRows_, Rows()) && mergesWithAbove(bottom + 1))
        ++bottom;
    return {first, top, last - first + 1, bottom - top + 1};
}

// Puts the grid's current cell into the view. While a structure change is pending the model's
// counts are old, so this waits for Refresh, which calls it again.
void FlexGrid::syncCurrentToView()
{
    if (structureDirty_ || syncing_)
        return;
    syncing_ = true;
    const int vr = row_ - fixedRows_;
    if (vr >= 0 && vr < model_->rowCount() && col_ >= 0 && col_ < model_->columnCount()) {
        const QModelIndex idx = model_->index(vr, col_);
        selectionModel()->setCurrentIndex(idx, selectionMode_ == flexSelectionByRow
                                                   ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                   : QItemSelectionModel::ClearAndSelect);
    } else {
        // A current cell in a fixed row, or in an empty grid, has no index in the model, so the
        // view then shows no selection.
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
}

// Takes over a move made in the view by mouse or keyboard. The selected range shrinks to the new
// cell, and the signals go out only after all four positions are set.
void FlexGrid::onCurrentChanged(const QModelIndex& current)
{
    if (syncing_ || !current.isValid())
        return;
    const int r = current.row() + fixedRows_;
    const int c = current.column();
    if (r == row_ && c == col_)
        return;
    row_ = rowSel_ = r;
    col_ = colSel_ = c;
    emit RowColChange();
    emit SelChange();
}

void FlexGrid::setRows(int n)
{
    n = std::max(0, n);
    if (n == Rows())
        return;
    rows_.resize(static_cast<size_t>(n), makeRow());
    // The fixed rows and the current cell are pulled back inside the smaller grid, without a
    // signal. In a grid of no rows row_ stays at 0, so it does not prove that such a row exists.
    if (fixedRows_ > n)
        fixedRows_ = n;
    row_ = std::min(row_, std::max(0, n - 1));
    rowSel_ = std::min(rowSel_, std::max(0, n - 1));
    markStructure();
}

void FlexGrid::setCols(int n)
{
    n = std::max(0, n);
    if (n == cols_)
        return;
    cols_ = n;
    for (auto& r : rows_) {
        // Rows that hold no texts stay without them. Colour vectors in use must follow the new
        // count, because they are indexed by column without a test of their size.
        if (!r.sourced && !r.cells.empty())
            r.cells.resize(static_cast<size_t>(n));
        if (!r.back.empty())
            r.back.resize(static_cast<size_t>(n), kNoColor);
        if (!r.fore.empty())
            r.fore.resize(static_cast<size_t>(n), kNoColor);
    }
    colWidth_.resize(static_cast<size_t>(n), -1);
    colAlign_.resize(static_cast<size_t>(n), flexAlignGeneral);
    fixedAlign_.resize(static_cast<size_t>(n), flexAlignGeneral);
    mergeCol_.resize(static_cast<size_t>(n), 0);
    colCodes_.resize(static_cast<size_t>(n), 0);
    colData_.resize(static_cast<size_t>(n), 0);
    if (fixedCols_ > n)
        fixedCols_ = n;
    col_ = std::min(col_, std::max(0, n - 1));
    colSel_ = std::min(colSel_, std::max(0, n - 1));
    markStructure();
}

// Rows keep their texts when they move between header and body; only the border between them
// shifts. The model is reset because its row count depends on it.
void FlexGrid::setFixedRows(int n)
{
    if (n < 0 || n > Rows())
        throw AppError(QStringLiteral("固定行数无效：%1").arg(n));
    fixedRows_ = n;
    markStructure();
}

void FlexGrid::setFixedCols(int n)
{
    if (n < 0 || n > cols_)
        throw AppError(QStringLiteral("固定列数无效：%1").arg(n));
    fixedCols_ = n;
    markStructure();
}

// The one place that knows where a text comes from: the row's own cells, where missing ones read
// as empty, or the cell source, given the row's data value. Painting, fitting, merging and sorting
// all come through here, so a source is asked often, and it must answer alike for the same row
// while a sort runs.
QString FlexGrid::cellText(const GridRow& row, int col) const
{
    if (!row.sourced)
        return static_cast<size_t>(col) < row.cells.size() ? row.cells[static_cast<size_t>(col)] : QString();
    return source_ ? source_(row.data, col) : QString();
}

// Makes a row hold a text for every column so that one can be written. The caller has checked the
// row and marks the change afterwards. The reference lasts only until rows_ is resized.
FlexGrid::GridRow& FlexGrid::heldRow(int row)
{
    GridRow& r = rows_[static_cast<size_t>(row)];
    if (r.sourced) {
        std::vector<QString> cells(static_cast<size_t>(cols_));
        // Fetched while the row still counts as sourced; with the flag cleared first, cellText
        // would read the row's own empty cells.
        for (int c = 0; c < cols_; ++c)
            cells[static_cast<size_t>(c)] = cellText(r, c);
        r.cells = std::move(cells);
        r.sourced = false;
    } else if (r.cells.size() != static_cast<size_t>(cols_)) {
        r.cells.resize(static_cast<size_t>(cols_));
    }
    return r;
}

// Reads the grid's own state, so a text just set is returned before any flush.
QString FlexGrid::TextMatrix(int row, int col) const
{
    checkCell(row, col);
    return cellText(rows_[static_cast<size_t>(row)], col);
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col);
    // Writing one cell of a sourced row copies all its texts into the row, and the source no
    // longer reaches it until setRowSourced is called again.
    heldRow(row).cells[static_cast<size_t>(col)] = text;
    markData();
}

void FlexGrid::setRowTexts(int row, const QStringList& texts)
{
    checkRow(row);
    auto& cells = heldRow(row).cells;
    // Surplus texts are dropped and missing ones leave their cells alone: 3 texts in a grid of 5
    // columns set columns 0 to 2 and keep 3 and 4.
    const size_t n = std::min(cells.size(), static_cast<size_t>(texts.size()));
    std::copy(texts.cbegin(), texts.cbegin() + static_cast<qsizetype>(n), cells.begin());
    markData();
}

void FlexGrid::setRowTexts(int row, QStringList&& texts)
{
    checkRow(row);
    auto& cells = heldRow(row).cells;
    const size_t n = std::min(cells.size(), static_cast<size_t>(texts.size()));
    // The non-const begin detaches a shared list first, so moving the strings out does not empty
    // another holder's copy.
    std::move(texts.begin(), texts.begin() + static_cast<qsizetype>(n), cells.begin());
    markData();
}

int FlexGrid::textWidthTwips(const QString& text) const
{
    return (fontMetrics().horizontalAdvance(text) + 8) * kTwipsPerPixel;
}

// Columns are separated by "|", with an optional alignment mark in front, and first-column texts
// for the rows follow a ";". "<Name|^Code|>Sum;A|B" gives three columns aligned left, centred and
// right, writes A and B into column 0 of rows 1 and 2, and makes sure there are at least 3 rows.
void FlexGrid::setFormatString(const QString& format)
{
    formatString_ = format;
    const qsizetype semi = format.indexOf(u';');
    const QString colPart = semi < 0 ? format : format.left(semi);
    const QStringList entries = colPart.split(u'|');
    // Splitting gives at least one entry even for an empty format, so the grid keeps at least one
    // column and entries[c] is valid for each column.
    setCols(static_cast<int>(entries.size()));
    if (Rows() < 1)
        setRows(1);
    for (int c = 0; c < cols_; ++c) {
        QString text = entries[c];
        int align = -1;
        if (!text.isEmpty()) {
            if (text[0] == u'<') align = flexAlignLeftCenter;
            else if (text[0] == u'^') align = flexAlignCenterCenter;
            else if (text[0] == u'>') align = flexAlignRightCenter;
        }
        // The mark is removed before the text is stored and measured. An entry without one leaves
        // the column's earlier alignment in place.
        if (align >= 0) {
            text.remove(0, 1);
            colAlign_[static_cast<size_t>(c)] = align;
            fixedAlign_[static_cast<size_t>(c)] = align;
        }
        if (fixedRows_ > 0)
            heldRow(0).cells[static_cast<size_t>(c)] = text;
        // Measured with its trailing blanks, so padding a heading in the format widens its column.
        // Any width set before is replaced.
        colWidth_[static_cast<size_t>(c)] = textWidthTwips(text);
    }
    if (semi >= 0) {
        const QStringList rowTexts = format.mid(semi + 1).split(u'|');
        if (Rows() < rowTexts.size() + 1)
            setRows(static_cast<int>(rowTexts.size()) + 1);
        if (cols_ > 0)
            for (int i = 0; i < rowTexts.size(); ++i)
                heldRow(i + 1).cells[0] = rowTexts[i];
    }
    markStructure();
}

int FlexGrid::ColWidth(int col) const
{
    checkCol(col);
    const int w = colWidth_[static_cast<size_t>(col)];
    return w < 0 ? kDefaultColWidthTwips : w;
}

int FlexGrid::ShownColWidth(int col)
{
    checkCol(col);
    if (colWidth_[static_cast<size_t>(col)] == 0)
        return 0;
    Refresh();
    // Takes the larger of the two: fitting to the texts may have widened the column, and turning
    // the set width into whole pixels may have rounded it down.
    return std::max(ColWidth(col), columnWidth(col) * kTwipsPerPixel);
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // Any negative value is stored as -1, the mark for the default width; 0 hides the column.
    colWidth_[static_cast<size_t>(col)] = std::max(-1, twips);
    markStructure();
}

int FlexGrid::RowHeight(int row) const
{
    checkRow(row);
    const int h = rows_[static_cast<size_t>(row)].heightTwips;
    return h < 0 ? defaultRowHeightTwips_ : h;
}

void FlexGrid::setRowHeightTwips(int row, int twips)
{
    checkRow(row);
    // A fixed row keeps the value too, but applyLayout starts below the fixed rows and the
    // header's height comes from its own size hint.
    rows_[static_cast<size_t>(row)].heightTwips = twips;
    markStructure();
}

// A mark from setColCodes answers at once; otherwise the headings decide, as "部门代码" does by
// containing "代码". A stored 0 only means unmarked, so setColCodes with false leaves the decision
// to the headings.
bool FlexGrid::ColCodes(int col) const
{
    checkCol(col);
    if (colCodes_[static_cast<size_t>(col)] != 0)
        return true;
    // 工号, 卡号, 身份证号, 帐号, 编号, 部门代码, 电话, 邮编...
    static const QStringList kCodeWords = {QStringLiteral("号"), QStringLiteral("代码"), QStringLiteral("编码"),
                                           QStringLiteral("电话"), QStringLiteral("手机"), QStringLiteral("邮编")};
    // Row 0 is looked at even in a grid without fixed rows.
    for (int r = 0; r < std::max(1, fixedRows_) && r < Rows(); ++r) {
        const QString header = cellText(rows_[static_cast<size_t>(r)], col);
        for (const QString& word : kCodeWords)
            if (header.contains(word))
                return true;
    }
    return false;
}

void FlexGrid::setColCodes(int col, bool codes)
{
    checkCol(col);
    colCodes_[static_cast<size_t>(col)] = codes ? 1 : 0;
}

int FlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    return colAlign_[static_cast<size_t>(col)];
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    checkCol(col);
    colAlign_[static_cast<size_t>(col)] = alignment;
    markData();
}

int FlexGrid::FixedAlignment(int col) const
{
    checkCol(col);
    return fixedAlign_[static_cast<size_t>(col)];
}

void FlexGrid::setFixedAlignment(int col, int alignment)
{
    checkCol(col);
    fixedAlign_[static_cast<size_t>(col)] = alignment;
    markData();
}

// Moves the current cell and shrinks the selected range to it, so a caller wanting a range sets
// Row and Col first and RowSel and ColSel afterwards. The view's own notice is ignored while it is
// being synced, which leaves one RowColChange, sent only for a real change.
void FlexGrid::setRow(int row)
{
    checkRow(row);
    const bool changed = row != row_;
    row_ = rowSel_ = row;
    colSel_ = col_;
    syncCurrentToView();
    if (changed)
        emit RowColChange();
}

void FlexGrid::setCol(int col)
{
    checkCol(col);
    const bool changed = col != col_;
    col_ = colSel_ = col;
    rowSel_ = row_;
    syncCurrentToView();
    if (changed)
        emit RowColChange();
}

// Stretches the range from Row to this row for the colour setters and setSort. The view's
// highlighting is not touched.
void FlexGrid::setRowSel(int row)
{
    checkRow(row);
    rowSel_ = row;
}

void FlexGrid::setColSel(int col)
{
    checkCol(col);
    colSel_ = col;
}

int FlexGrid::TopRow() const
{
    const int vr = rowAt(0);
    // With no row at the top of the viewport, as in an empty body, this gives the number of the
    // first body row.
    return (vr < 0 ? 0 : vr) + fixedRows_;
}

void FlexGrid::setTopRow(int row)
{
    // Rows added a moment ago are unknown to the model until the flush. A row still out of range,
    // or a fixed one, is ignored without an error.
    Refresh();
    const int vr = row - fixedRows_;
    if (vr >= 0 && vr < model_->rowCount())
        scrollTo(model_->index(vr, 0), QAbstractItemView::PositionAtTop);
}

// The mode also decides in syncCurrentToView whether the whole row is selected. Frozen columns
// copy the behaviour when they are created, so set the mode before setFixedColsFrozen.
void FlexGrid::setSelectionMode(int mode)
{
    selectionMode_ = mode;
    switch (mode) {
    case flexSelectionByRow: setSelectionBehavior(QAbstractItemView::SelectRows); break;
    case flexSelectionByColumn: setSelectionBehavior(QAbstractItemView::SelectColumns); break;
    default: setSelectionBehavior(QAbstractItemView::SelectItems); break;
    }
}

std::uint32_t FlexGrid::cellBackColorAt(int row, int col) const
{
    checkCell(row, col);
    const auto& r = rows_[static_cast<size_t>(row)];
    return r.back.empty() ? kNoColor : r.back[static_cast<size_t>(col)];
}

std::uint32_t FlexGrid::cellForeColorAt(int row, int col) const
{
    checkCell(row, col);
    const auto& r = rows_[static_cast<size_t>(row)];
    return r.fore.empty() ? kNoColor : r.fore[static_cast<size_t>(col)];
}

void FlexGrid::setCellBackColorAt(int row, int col, std::uint32_t color)
{
    checkCell(row, col);
    auto& r = rows_[static_cast<size_t>(row)];
    // The vector is made with the first colour set in a row, so rows without colours carry none.
    if (r.back.empty())
        r.back.assign(static_cast<size_t>(cols_), kNoColor);
    r.back[static_cast<size_t>(col)] = color;
    markData();
}

void FlexGrid::setCellForeColorAt(int row, int col, std::uint32_t color)
{
    checkCell(row, col);
    auto& r = rows_[static_cast<size_t>(row)];
    if (r.fore.empty())
        r.fore.assign(static_cast<size_t>(cols_), kNoColor);
    r.fore[static_cast<size_t>(col)] = color;
    markData();
}

// With fill style 0 only the current cell is coloured, otherwise the whole range. The range may
// run upwards or to the left: Row 5 with RowSel 3 colours rows 3 to 5.
void FlexGrid::setCellBackColor(std::uint32_t color)
{
    if (fillStyle_ == 0) {
        setCellBackColorAt(row_, col_, color);
        return;
    }
    for (int r = std::min(row_, rowSel_); r <= std::max(row_, rowSel_); ++r)
        for (int c = std::min(col_, colSel_); c <= std::max(col_, colSel_); ++c)
            setCellBackColorAt(r, c, color);
}

void FlexGrid::setCellForeColor(std::uint32_t color)
{
    if (fillStyle_ == 0) {
        setCellForeColorAt(row_, col_, color);
        return;
    }
    for (int r = std::min(row_, rowSel_); r <= std::max(row_, rowSel_); ++r)
        for (int c = std::min(col_, colSel_); c <= std::max(col_, colSel_); ++c)
            setCellForeColorAt(r, c, color);
}

void FlexGrid::setMergeCells(int mode)
{
    mergeCells_ = mode;
    markData();
}

// The stored value is 0 for no merging, 1 for body and header, and 2 for the header alone. This
// asks for the body and so accepts only 1, while MergeHeaderCol accepts 1 and 2.
bool FlexGrid::MergeCol(int col) const
{
    return col >= 0 && col < cols_ && mergeCol_[static_cast<size_t>(col)] == 1;
}

void FlexGrid::setMergeCol(int col, bool merge)
{
    checkCol(col);
    mergeCol_[static_cast<size_t>(col)] = merge ? 1 : 0;
    markData();
}

bool FlexGrid::MergeHeaderCol(int col) const
{
    return col >= 0 && col < cols_ && mergeCol_[static_cast<size_t>(col)] != 0;
}

void FlexGrid::setMergeHeaderCol(int col, bool merge)
{
    checkCol(col);
    // Shares its slot with setMergeCol, so the later call wins: setting this on a column merged
    // throughout leaves only its header merging.
    mergeCol_[static_cast<size_t>(col)] = merge ? 2 : 0;
    markData();
}

// Answers false for a row outside the grid instead of throwing, as MergeCol does for columns.
bool FlexGrid::MergeRow(int row) const
{
    return row >= 0 && row < Rows() && rows_[static_cast<size_t>(row)].merge;
}

void FlexGrid::setMergeRow(int row, bool merge)
{
    checkRow(row);
    rows_[static_cast<size_t>(row)].merge = merge;
    markData();
}

// Empties texts and colours, those of the fixed rows included. Counts, widths, alignments, merge
// flags and row data stay.
void FlexGrid::Clear()
{
    for (auto& r : rows_) {
        r.sourced = false;
        for (auto& cell : r.cells)
            cell.clear();
        r.back.clear();
        r.fore.clear();
    }
    markData();
}

// Texts are separated by tabs; surplus ones are dropped and missing ones stay empty. The index
// counts fixed rows too, and both -1 and Rows() append. The current row keeps its number, so after
// an insertion above it, it stands on another row's texts.
void FlexGrid::AddItem(const QString& item, int index)
{
    if (index < -1 || index > Rows())
        throw AppError(QStringLiteral("行号无效：%1").arg(index));
    GridRow r = makeRow();
    r.cells.resize(static_cast<size_t>(cols_));
    const QStringList parts = item.split(u'\t');
    for (int c = 0; c < cols_ && c < parts.size(); ++c)
        r.cells[static_cast<size_t>(c)] = parts[c];
    if (index < 0)
        rows_.push_back(std::move(r));
    else
        rows_.insert(rows_.begin() + index, std::move(r));
    markStructure();
}

void FlexGrid::RemoveItem(int index)
{
    if (index < 0 || index >= Rows())
        throw AppError(QStringLiteral("行号无效：%1").arg(index));
    rows_.erase(rows_.begin() + index);
    // Removing a fixed row lets the next row move up into the header; the number of fixed rows
    // falls only when fewer rows than that are left.
    if (fixedRows_ > Rows())
        fixedRows_ = Rows();
    row_ = std::min(row_, std::max(0, Rows() - 1));
    rowSel_ = std::min(rowSel_, std::max(0, Rows() - 1));
    markStructure();
}

void FlexGrid::setSort(int code)
{
    if (code == flexSortNone)
        return;
    int r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
    // A range of one row means the whole body: with 1 fixed row and 10 rows in all, rows 1 to 9
    // are sorted. A wider range sorts only its own rows, and fixed rows are never moved.
    if (r1 == r2) {
        r1 = fixedRows_;
        r2 = Rows() - 1;
    }
    r1 = std::max(r1, fixedRows_);
    if (r2 <= r1)
        return;
    // The selected columns are the keys, from left to right; a later one counts only where the
    // earlier ones compare equal.
    const int c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    const bool descending = code == flexSortGenericDescending || code == flexSortNumericDescending ||
                            code == flexSortStringNoCaseDescending || code == flexSortStringDescending;
    auto compareCell = [code](const QString& a, const QString& b) -> int {
        double x = 0, y = 0;
        switch (code) {
        case flexSortNumericAscending:
        case flexSortNumericDescending: {
            const bool xa = parseNumber(a, x), yb = parseNumber(b, y);
            // In the numeric modes a text that is no number counts as 0, so it sorts between
            // negative and positive numbers.
            if (!xa) x = 0;
            if (!yb) y = 0;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case flexSortStringNoCaseAscending:
        case flexSortStringNoCaseDescending:
            return a.compare(b, Qt::CaseInsensitive);
        case flexSortStringAscending:
        case flexSortStringDescending:
            return a.compare(b, Qt::CaseSensitive);
        default: {
            // Generic: numbers as numbers, anything else as text; numbers first.
            const bool xa = parseNumber(a, x), yb = parseNumber(b, y);
            if (xa && yb)
                return x < y ? -1 : (x > y ? 1 : 0);
            if (xa != yb)
                return xa ? -1 : 1;
            return a.compare(b, Qt::CaseInsensitive);
        }
        }
    };
    // Whole rows change places, so colours and row data go along with the texts. Equal rows keep
    // their order in both directions, since descending only turns the comparison round. For the
    // same reason a generic descending sort puts texts before numbers.
    std::stable_sort(rows_.begin() + r1, rows_.begin() + r2 + 1, [&](const GridRow& a, const GridRow& b) {
        for (int c = c1; c <= c2; ++c) {
            const int cmp = compareCell(cellText(a, c), cellText(b, c));
            if (cmp != 0)
                return descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    markData();
}

QStringList FlexGrid::rowTexts(int row) const
{
    checkRow(row);
    QStringList out;
    for (int c = 0; c < cols_; ++c)
        out << cellText(rows_[static_cast<size_t>(row)], c);
    return out;
}

qint64 FlexGrid::RowData(int row) const
{
    checkRow(row);
    return rows_[static_cast<size_t>(row)].data;
}

void FlexGrid::setRowData(int row, qint64 value)
{
    checkRow(row);
    rows_[static_cast<size_t>(row)].data = value;
    // In a sourced row the data value is what the source is asked with, so a new value means new
    // texts. Otherwise nothing on screen depends on it.
    if (rows_[static_cast<size_t>(row)].sourced)
        markData();
}

// Reaches every sourced row at once, while rows holding their own texts are unaffected. With an
// empty source, sourced rows read as empty.
void FlexGrid::setCellSource(CellSource source)
{
    source_ = std::move(source);
    markData();
}

void FlexGrid::setRowSourced(int row, qint64 rowData)
{
    checkRow(row);
    GridRow& r = rows_[static_cast<size_t>(row)];
    // The row's own texts are given up along with their memory; colours, height and merging stay.
    // The data value becomes the key handed to the source.
    r.cells.clear();
    r.cells.shrink_to_fit();
    r.sourced = true;
    r.data = rowData;
    markData();
}

bool FlexGrid::RowSourced(int row) const
{
    checkRow(row);
    return rows_[static_cast<size_t>(row)].sourced;
}

qint64 FlexGrid::ColData(int col) const
{
    checkCol(col);
    return colData_[static_cast<size_t>(col)];
}

void FlexGrid::setColData(int col, qint64 value)
{
    checkCol(col);
    colData_[static_cast<size_t>(col)] = value;
}

namespace {

// The fixed columns drawn over the grid's left edge by a second view of the same cells, which scrolls
// up and down with the grid but never sideways. A click on it is the grid's click.
class FrozenColumns : public QTableView {
public:
    explicit FrozenColumns(FlexGrid* grid) : QTableView(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("frozenColumns"));
        setHorizontalHeader(new FixedRowsHeader(grid));
        setModel(grid->model());
        // Has to follow setModel, which installs a selection model of its own. Sharing the grid's
        // lets a selected row show as one across both views.
        setSelectionModel(grid->selectionModel());
        setSelectionBehavior(grid->selectionBehavior());
        setSelectionMode(grid->selectionMode());
        // The focus stays with the grid, so its key handling goes on working after a click here.
        setFocusPolicy(Qt::NoFocus);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setWordWrap(false);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Must be the grid's mode, because the two vertical scroll bars pass their values to each
        // other unconverted.
        setVerticalScrollMode(grid->verticalScrollMode());
        verticalHeader()->hide();
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setHighlightSections(false);
        // uncover shifts this bar by pixels; scrolling by columns would make its value a count of
        // columns.
        grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Tied both ways without going round in circles, because a scroll bar given the value it
        // already has sends no signal.
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
        // The index belongs to the shared model, so the grid's handlers can work out the row and
        // column as for a click of its own.
        connect(this, &QTableView::clicked, grid, &QTableView::clicked);
        connect(this, &QTableView::doubleClicked, grid, &QTableView::doubleClicked);
        connect(horizontalHeader(), &QHeaderView::sectionClicked, grid->horizontalHeader(), &QHeaderView::sectionClicked);
        const auto later = [this] { scheduleSync(); };
        connect(grid->model(), &QAbstractItemModel::modelReset, this, later);
        connect(grid->model(), &QAbstractItemModel::dataChanged, this, later);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, later);
        connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, later);
        connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, later);
        // A cell that becomes current under the frozen columns is scrolled out from under them.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { uncover(current); });
        grid->installEventFilter(this);
        sync();
    }

    // Copies columns, sizes and position from the grid. All of it is derived, so it may run at any
    // time, and running it again changes nothing.
    void sync()
    {
        syncPending_ = false;
        // FixedCols changes at once but the model's count only with the flush, so the smaller one
        // is used.
        const int fixed = std::min(grid_->FixedCols(), grid_->model()->columnCount());
        setVisible(fixed > 0 && grid_->isVisible());
        if (fixed <= 0)
            return;
        int width = 0;
        for (int c = 0; c < model()->columnCount(); ++c) {
            setColumnHidden(c, c >= fixed || grid_->isColumnHidden(c));
            if (c < fixed && !grid_->isColumnHidden(c)) {
                setColumnWidth(c, grid_->columnWidth(c));
                width += grid_->columnWidth(c);
            }
        }
        verticalHeader()->setDefaultSectionSize(grid_->verticalHeader()->defaultSectionSize());
        for (int r = 0; r < model()->rowCount(); ++r)
            if (rowHeight(r) != grid_->rowHeight(r))
                QTableView::setRowHeight(r, grid_->rowHeight(r));
        horizontalHeader()->setVisible(!grid_->horizontalHeader()->isHidden());
        horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
        const int frame = grid_->frameWidth();
        // Covers header and body inside the grid's frame: with a frame of 1 and a viewport 200
        // high at y 31, the height is 200 + 31 - 1 = 230, which is a header of 30 plus the 200.
        setGeometry(frame, frame, width, grid_->viewport()->height() + grid_->viewport()->y() - frame);
        verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
        raise();
    }

protected:
    // A cell of the frozen columns made current leaves the days where they are.
    void mousePressEvent(QMouseEvent* event) override
    {
        // The shared selection makes the grid scroll to the clicked cell although it is already in
        // view here, so the horizontal position is put back afterwards.
        const int keep = grid_->horizontalScrollBar()->value();
        QTableView::mousePressEvent(event);
        grid_->horizontalScrollBar()->setValue(keep);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // These change the area to cover without any signal from the model or the headers. Show is
        // needed because sync keeps this view hidden while the grid is.
        if (watched == grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                 event->type() == QEvent::LayoutRequest))
            scheduleSync();
        return QTableView::eventFilter(watched, event);
    }

private:
    void scheduleSync()
    {
        // A burst of signals, such as one for every resized section, leads to a single sync.
        if (syncPending_)
            return;
        syncPending_ = true;
        QTimer::singleShot(0, this, [this] { sync(); });
    }

    void uncover(const QModelIndex& current)
    {
        if (!current.isValid() || current.column() < grid_->FixedCols())
            return;
        const QRect cell = grid_->visualRect(current);
        // The part of the cell lying under this view: with 120 pixels of frozen columns and a cell
        // starting at 90, it is 30, and scrolling back by 30 puts the cell's left edge at 120.
        const int covered = width() - cell.left();
        if (cell.isValid() && covered > 0)
            grid_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->value() - covered);
    }

    FlexGrid* grid_;
    bool syncPending_ = false;
};

} // namespace

// The overlay is found by its object name, so asking for the state already in force does nothing.
// As a child of the grid it is also deleted along with it.
void FlexGrid::setFixedColsFrozen(bool on)
{
    auto* frozen = findChild<QTableView*>(QStringLiteral("frozenColumns"), Qt::FindDirectChildrenOnly);
    if (on && !frozen)
        new FrozenColumns(this);
    else if (!on && frozen)
        delete frozen;
}
