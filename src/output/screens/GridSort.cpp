/*
 * Sorts a list grid when a column header is clicked, using one descriptor per column that holds
 * the column to sort by and the order to use. An event filter on the grid's header and body turns
 * each mouse press into twips and records whether it fell in the top row and in the first column.
 * Sort later reads those two flags, takes the descriptor at the clicked column's position and
 * passes its column and order to the grid. The press must therefore reach the filter before Sort
 * is called, and the descriptors must stand in grid column order.
 */
#include "output/screens/GridSort.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {

const QString kClassName = QStringLiteral("cColFlexGridSortColumn");
const QString kDuplicateKey = QStringLiteral("此键已与该集合的一个元素相关联");
const QString kInvalidArgument = QStringLiteral("无效的过程调用或参数");
const QString kOutOfRange = QStringLiteral("下标越界");

// The collection's error, passed on with the procedure it happened in.
[[noreturn]] void raiseIn(const QString& description, const char* procedure)
{
    QString text = description;
    if (!text.endsWith(u'.'))
        text += u'.';
    throw AppError(text + QStringLiteral("  In ") + kClassName + QStringLiteral("::") + QString::fromLatin1(procedure) +
                   QStringLiteral("()"));
}

bool isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

int cFlexGridSortColumn::SortColumn() const
{
    if (hiddenSortColumn_.isNull())
        return sortColumn_;
    // Text is refused even when it holds digits, so the hidden column has to be set as a number.
    if (!isNumber(hiddenSortColumn_))
        throw AppError(QStringLiteral("类型不匹配"));
    return hiddenSortColumn_.toInt();
}

int cFlexGridSortColumn::SortOrder()
{
    if (!isSortable_)
        return 0;
    // With default 5 and alternate 6, successive reads give 5, 6, 5: the remembered order starts
    // at 0, which selects the default.
    const int order = lastSortOrder_ != 0 && lastSortOrder_ == defaultSortOrder_ ? alternateSortOrder_ : defaultSortOrder_;
    lastSortOrder_ = order;
    return order;
}

cColFlexGridSortColumn::cColFlexGridSortColumn() = default;

cColFlexGridSortColumn::~cColFlexGridSortColumn()
{
    watchGrid(false);
}

void cColFlexGridSortColumn::setGrid(FlexGrid* grid)
{
    // Must run before grid_ changes, or the old grid would go on reporting its presses here.
    watchGrid(false);
    grid_ = grid;
    watchGrid(true);
}

void cColFlexGridSortColumn::watchGrid(bool watch)
{
    if (!grid_)
        return;
    QWidget* areas[] = {grid_->horizontalHeader()->viewport(), grid_->viewport()};
    for (QWidget* area : areas) {
        if (watch)
            area->installEventFilter(this);
        else
            area->removeEventFilter(this);
    }
}

void cColFlexGridSortColumn::Clear()
{
    items_.clear();
}

// Text is matched against keys and a number is taken as a position from 1, so "3" finds the
// descriptor of column 3 while 3 finds the third in the list.
int cColFlexGridSortColumn::indexOf(const QVariant& key) const
{
    if (isText(key)) {
        const QString text = key.toString();
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].key.compare(text, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
    if (isNumber(key)) {
        const int position = key.toInt();
        return position >= 1 && position <= static_cast<int>(items_.size()) ? position - 1 : -1;
    }
    return -1;
}

void cColFlexGridSortColumn::Add(int p_lSortCol, bool p_bIsSortable, int p_lDefaultSort, const QVariant& p_vAlternateSort,
                                 const QVariant& p_vHiddenSortColumn, const QVariant& p_vBefore, const QVariant& p_vAfter)
{
    const QString key = QString::number(p_lSortCol);
    if (indexOf(key) >= 0)
        raiseIn(kDuplicateKey, "Add");
    if (!p_vBefore.isNull() && !p_vAfter.isNull())
        raiseIn(kInvalidArgument, "Add");
    size_t at = items_.size();
    // At most one of the two is given here. If the named element has index 1, before inserts at 1
    // and after at 2.
    for (const QVariant* named : {&p_vBefore, &p_vAfter}) {
        if (named->isNull())
            continue;
        const int index = indexOf(*named);
        if (index < 0)
            raiseIn(isNumber(*named) ? kOutOfRange : kInvalidArgument, "Add");
        at = static_cast<size_t>(index) + (named == &p_vAfter ? 1 : 0);
    }
    auto item = std::make_unique<cFlexGridSortColumn>();
    item->setSortColumn(p_lSortCol);
    item->setIsSortable(p_bIsSortable);
    item->setDefaultSortOrder(p_lDefaultSort);
    // Without an alternate, every click sorts in the default order.
    item->setAlternateSortOrder(p_vAlternateSort.isNull() ? p_lDefaultSort : p_vAlternateSort.toInt());
    item->setHiddenSortColumn(p_vHiddenSortColumn);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Entry{key, std::move(item)});
}

cFlexGridSortColumn& cColFlexGridSortColumn::Item(const QVariant& p_vKey)
{
    const int index = indexOf(p_vKey);
    if (index < 0)
        raiseIn(isNumber(p_vKey) ? kOutOfRange : kInvalidArgument, "Item");
    return *items_[static_cast<size_t>(index)].item;
}

bool cColFlexGridSortColumn::HasItem(const QVariant& p_vKey) const
{
    return indexOf(p_vKey) >= 0;
}

void cColFlexGridSortColumn::Remove(const QVariant& p_vKey)
{
    const int index = indexOf(p_vKey);
    // Destroys the descriptor, so pointers and references to it obtained earlier become invalid.
    // Later descriptors move up one position, which changes the column Sort matches them to.
    if (index >= 0)
        items_.erase(items_.begin() + index);
}

std::vector<cFlexGridSortColumn*> cColFlexGridSortColumn::Items() const
{
    std::vector<cFlexGridSortColumn*> out;
    out.reserve(items_.size());
    for (const auto& e : items_)
        out.push_back(e.item.get());
    return out;
}

void cColFlexGridSortColumn::MouseDown(double x, double y)
{
    if (!grid_)
        return;
    m_bInHeaderRow = grid_->Rows() > 0 && y <= grid_->RowHeight(0);
    m_bInFirstColumn = grid_->Cols() > 0 && x < grid_->ColWidth(0);
}

void cColFlexGridSortColumn::Sort()
{
    if (!grid_ || !m_bInHeaderRow || m_bInFirstColumn)
        return;
    // The column just clicked; descriptors are looked up by position, one per column from column 1.
    const int clicked = grid_->MouseCol();
    if (clicked < 1 || clicked > static_cast<int>(items_.size()))
        return;
    cFlexGridSortColumn& column = *items_[static_cast<size_t>(clicked - 1)].item;
    if (!column.IsSortable()) {
        Dialogs::Message(QStringLiteral("Column is not sortable"), MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
        return;
    }
    // The grid sorts by its current column, so that is moved for the sort and then put back.
    // SortColumn can throw, but does so before anything has changed.
    const int current = grid_->Col();
    grid_->setCol(column.SortColumn());
    grid_->setSort(column.SortOrder());
    grid_->setCol(current);
}

bool cColFlexGridSortColumn::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false in every case lets the grid handle the press as usual.
    if (event->type() != QEvent::MouseButtonPress || !grid_)
        return false;
    auto* area = static_cast<QWidget*>(watched);
    const QPointF local = static_cast<QMouseEvent*>(event)->position();
    const double x = area->mapTo(grid_.data(), local.toPoint()).x() * kTwipsPerPixel;
    double fixedHeight = 0;
    for (int r = 0; r < grid_->FixedRows(); ++r)
        fixedHeight += grid_->RowHeight(r);
    double y = 0;
    // With two fixed rows of 300 twips in a header 40 pixels high, a press at 10 gives 150, in row
    // 0, and one at 30 gives 450, in row 1.
    if (area == grid_->horizontalHeader()->viewport()) {
        // The header shows every fixed row; its height is shared out over them as their heights are.
        y = local.y() * fixedHeight / std::max(1, area->height());
    } else {
        // The added pixel puts a press on the body's top edge past the fixed rows; otherwise y
        // would equal the height of a single header row and count as a header press.
        y = fixedHeight + (local.y() + 1) * kTwipsPerPixel;
    }
    MouseDown(x, y);
    return false;
}
