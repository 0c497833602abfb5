#include "shell/screens/GridHelpers.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kEvenRowColor = 0xF9FEFF;
constexpr std::uint32_t kOddRowColor = 0xEFF7F7;
constexpr std::uint32_t kHighlightColor = 0xFFFAF0;

// Codes, numbers and dates fill most cells of a long list and differ in their digits alone. Where a font
// gives every digit one advance and no digit kerns with another digit or with a character it stands beside
// (each such character checked once, both sides), texts that differ in their digits alone are equally wide:
// one of them is measured for all (a company's staff numbers, one shaping instead of one each).
class DigitClasses {
public:
    explicit DigitClasses(const QFont& font) : fm_(font)
    {
        const QString zero(1, u'0');
        digit_ = fm_.horizontalAdvance(zero);
        pair_ = fm_.horizontalAdvance(QStringLiteral("00"));
        tabular_ = pair_ == 2 * digit_;
        for (char16_t a = u'0'; a <= u'9' && tabular_; ++a) {
            tabular_ = fm_.horizontalAdvance(QString(1, QChar(a))) == digit_;
            for (char16_t b = u'0'; b <= u'9' && tabular_; ++b)
                tabular_ = fm_.horizontalAdvance(pair(QChar(a), QChar(b))) == pair_;
        }
    }

    // The text with every digit made '0' where that keeps its width; otherwise the text itself. The key is
    // written into one buffer that serves text after text, so a long list allocates none per text.
    const QString& key(const QString& text)
    {
        if (!tabular_)
            return text;
        const qsizetype n = text.size();
        qsizetype first = 0;
        while (first < n && !isDigit(text[first]))
            ++first;
        if (first == n)
            return text;
        buffer_.resize(n);
        QChar* c = buffer_.data();
        const QChar* in = text.constData();
        for (qsizetype i = 0; i < n; ++i) {
            if (!isDigit(in[i])) {
                c[i] = in[i];
                continue;
            }
            if ((i > 0 && !isDigit(in[i - 1]) && !neutral(in[i - 1])) ||
                (i + 1 < n && !isDigit(in[i + 1]) && !neutral(in[i + 1])))
                return text;
            c[i] = u'0';
        }
        return buffer_;
    }

private:
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    static QString pair(QChar a, QChar b)
    {
        const QChar both[2] = {a, b};
        return QString(both, 2);
    }

    // Whether a digit beside the character, on either side, is as wide as '0' there.
    bool neutral(QChar c)
    {
        if (c.isSurrogate())
            return false;
        auto it = neutral_.constFind(c);
        if (it != neutral_.constEnd())
            return *it;
        const qreal before = fm_.horizontalAdvance(pair(c, QChar(u'0')));
        const qreal after = fm_.horizontalAdvance(pair(QChar(u'0'), c));
        bool same = true;
        for (char16_t d = u'1'; d <= u'9' && same; ++d)
            same = fm_.horizontalAdvance(pair(c, QChar(d))) == before &&
                   fm_.horizontalAdvance(pair(QChar(d), c)) == after;
        neutral_.insert(c, same);
        return same;
    }

    QFontMetricsF fm_;
    qreal digit_ = 0;
    qreal pair_ = 0;
    bool tabular_ = false;
    QHash<QChar, bool> neutral_;
    QString buffer_;
};

// Widest text of one column in twips plus the padding: measured in the form's font, and never less
// than the grid itself needs to draw the text uncut in its own font with its cell margins.
class ColumnMeasure {
public:
    ColumnMeasure(const FlexGrid* grid, const QWidget* form)
        : grid_(grid), fm_(form->font()),
          // Shaping a text is the cost here: when the grid draws in the form's font, its measure is the
          // form's advance plus its cell margins (the width it gives an empty text), so each text is
          // shaped once, not twice.
          sameFont_(grid->font() == form->font() && grid->logicalDpiY() == form->logicalDpiY()),
          gridMargin_(grid->textWidthTwips(QString()))
    {
        // Texts that differ in digits alone share a measure only where one font measures them all.
        if (sameFont_)
            digits_.emplace(form->font());
    }

    int widest(int col, int paddingTwips) { return widest(col, col, paddingTwips).front(); }

    // The widest of each column from firstCol to lastCol, walking the grid row by row: a row's texts lie
    // together, so a long list is read through once rather than once per column.
    std::vector<int> widest(int firstCol, int lastCol, int paddingTwips)
    {
        const size_t n = static_cast<size_t>(lastCol - firstCol + 1);
        std::vector<int> widest(n, 0);
        std::vector<Last> last(n);
        for (int r = 0; r < grid_->Rows(); ++r)
            for (int c = firstCol; c <= lastCol; ++c) {
                const std::pair<int, int> m = measured(grid_->TextMatrix(r, c), last[static_cast<size_t>(c - firstCol)]);
                int& w = widest[static_cast<size_t>(c - firstCol)];
                w = std::max({w, m.first + paddingTwips, m.second});
            }
        return widest;
    }

private:
    // A column's last key and its measure: down a long list most keys repeat the row above (a dated or
    // numbered column, a department's rows), and comparing with it is cheaper than hashing.
    struct Last {
        QString key;
        std::pair<int, int> measure{-1, -1};
    };

    std::pair<int, int> measured(const QString& text, Last& last)
    {
        const QString& key = digits_ ? digits_->key(text) : text;
        if (last.measure.first >= 0 && key == last.key)
            return last.measure;
        auto it = measured_.constFind(key);
        if (it == measured_.constEnd())
            it = measured_.insert(key, measure(key));
        last.key = key;
        last.measure = *it;
        return *it;
    }

    std::pair<int, int> measure(const QString& text) const
    {
        const int inForm = fm_.horizontalAdvance(text) * kTwipsPerPixel;
        if (text.isEmpty())
            return {inForm, 0};
        return {inForm, sameFont_ ? inForm + gridMargin_ : grid_->textWidthTwips(text)};
    }

    const FlexGrid* grid_;
    QFontMetrics fm_;
    bool sameFont_;
    int gridMargin_;
    std::optional<DigitClasses> digits_;
    QHash<QString, std::pair<int, int>> measured_;  // repeated texts (codes, dates, names) are measured once
};

// Fitted width of every column in twips, 0 for the columns left alone.
std::vector<int> fittedWidths(const FlexGrid* grid, const QWidget* form)
{
    ColumnMeasure measure(grid, form);
    std::vector<int> widths(static_cast<size_t>(grid->Cols()), 0);
    for (int c = 0; c < grid->Cols(); ++c)
        if (grid->FixedAlignment(c) != FlexGrid::flexAlignGeneral)
            widths[static_cast<size_t>(c)] = measure.widest(c, 90);
    return widths;
}

void applyWidths(FlexGrid* grid, const std::vector<int>& widths)
{
    for (int c = 0; c < grid->Cols(); ++c)
        if (widths[static_cast<size_t>(c)] != 0)
            grid->setColWidth(c, widths[static_cast<size_t>(c)]);
}

class WheelHook : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta == 0)
            return false;  // a sideways turn: left to the grid
        FlexGrid* grid = WheelGrid().data();
        if (!grid)
            return true;
        const int top = grid->TopRow();
        if (delta < 0)
            grid->setTopRow(top + 1);
        else if (top > grid->FixedRows())
            grid->setTopRow(top - 1);
        return true;
    }
};

// Repaints the grid once when a helper has finished with it, also when the helper throws.
class UpdatesPaused {
public:
    explicit UpdatesPaused(FlexGrid* grid) : grid_(grid) { grid_->setUpdatesEnabled(false); }
    ~UpdatesPaused() { grid_->setUpdatesEnabled(true); }
    UpdatesPaused(const UpdatesPaused&) = delete;
    UpdatesPaused& operator=(const UpdatesPaused&) = delete;

private:
    FlexGrid* grid_;
};

QPointer<FlexGrid>& hookedGrid()
{
    static QPointer<FlexGrid> grid;
    return grid;
}

QPointer<WheelHook>& hook()
{
    static QPointer<WheelHook> h;
    return h;
}

} // namespace

void AutoFitGridColumns(FlexGrid* grid, const QWidget* form)
{
    applyWidths(grid, fittedWidths(grid, form));
}

void GrowGridColumns(FlexGrid* grid, const QWidget* form, int firstCol, int lastCol, int paddingTwips)
{
    const int first = std::max(0, firstCol);
    const int last = std::min(lastCol, grid->Cols() - 1);
    if (first > last)
        return;
    ColumnMeasure measure(grid, form);
    const std::vector<int> wanted = measure.widest(first, last, paddingTwips);
    for (int c = first; c <= last; ++c)
        if (wanted[static_cast<size_t>(c - first)] > grid->ColWidth(c))
            grid->setColWidth(c, wanted[static_cast<size_t>(c - first)]);
}

void FitAndStripeGrid(FlexGrid* grid, const QWidget* form)
{
    std::vector<int> widths = fittedWidths(grid, form);
    const int last = grid->Cols() - 1;
    if (last >= 0 && grid->Rows() > 0 && !grid->TextMatrix(0, last).isEmpty())
        widths[static_cast<size_t>(last)] += 100;
    applyWidths(grid, widths);
    StripeGrid(grid);
}

void StripeGrid(FlexGrid* grid)
{
    const int row = grid->Row();
    const int col = grid->Col();
    UpdatesPaused paused(grid);
    try {
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            grid->setRowHeightTwips(r, 250);
            const std::uint32_t color = r % 2 == 0 ? kEvenRowColor : kOddRowColor;
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
                grid->setCellBackColorAt(r, c, color);
        }
        if (row < grid->Rows())
            grid->setRow(row);
        if (col < grid->Cols())
            grid->setCol(col);
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

void HighlightGridRow(int row, FlexGrid* grid)
{
    UpdatesPaused paused(grid);
    for (int c = 1; c < grid->Cols(); ++c) {
        grid->setCellBackColorAt(row, c, kHighlightColor);
        grid->setCellForeColorAt(row, c, 0);
    }
    if (grid->Cols() > 1) {
        grid->setRow(row);
        grid->setCol(grid->Cols() - 1);
    }
}

QPointer<FlexGrid>& WheelGrid()
{
    static QPointer<FlexGrid> grid;
    return grid;
}

void HookGridWheel(FlexGrid* grid)
{
    if (hookedGrid() == grid)
        return;
    if (hookedGrid())
        UnhookGridWheel(hookedGrid());
    auto* h = new WheelHook(grid);
    grid->viewport()->installEventFilter(h);
    hook() = h;
    hookedGrid() = grid;
}

void UnhookGridWheel(FlexGrid* grid)
{
    if (!grid || hookedGrid() != grid)
        return;
    if (hook()) {
        grid->viewport()->removeEventFilter(hook());
        delete hook().data();
    }
    hookedGrid() = nullptr;
}

void FitRowToLines(FlexGrid* grid, int row)
{
    int lines = 1;
    for (int c = 0; c < grid->Cols(); ++c)
        lines = std::max(lines, static_cast<int>(grid->TextMatrix(row, c).count(u'\n')) + 1);
    const int fontTwips = (lines * grid->fontMetrics().lineSpacing() + 6) * kTwipsPerPixel;
    grid->setRowHeightTwips(row, std::max(grid->RowHeight(0) * lines, fontTwips));
}
