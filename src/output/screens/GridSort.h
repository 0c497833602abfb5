// Sorting a list grid by a click on a column header; a second click on the same header sorts the
// other way. Sort orders are FlexGrid's sort codes (3/4 numeric, 5/6 text ignoring case, 7/8 text).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class FlexGrid;

// How one grid column sorts.
class cFlexGridSortColumn {
public:
    bool IsSortable() const { return isSortable_; }
    void setIsSortable(bool sortable) { isSortable_ = sortable; }
    // Another column (usually hidden) whose texts are sorted in this one's place; Null for none.
    void setHiddenSortColumn(const QVariant& column) { hiddenSortColumn_ = column; }
    // The column the rows are sorted by: the hidden sort column when one is set. Throws AppError when
    // that is not a number.
    int SortColumn() const;
    void setSortColumn(int column) { sortColumn_ = column; }
    void setDefaultSortOrder(int order) { defaultSortOrder_ = order; }
    void setAlternateSortOrder(int order) { alternateSortOrder_ = order; }
    // The order for this sort: the default first, then the alternate and the default in turn
    // (each read advances); 0 for a column that is not sortable.
    int SortOrder();

private:
    bool isSortable_ = false;
    QVariant hiddenSortColumn_;
    int sortColumn_ = 0;
    int defaultSortOrder_ = 0;
    int alternateSortOrder_ = 0;
    int lastSortOrder_ = 0;
};

// The sort descriptors of one grid, kept in the order they were added under the key of their column
// number ("3"). Binding the grid also makes it record where the mouse was pressed on the grid, so a
// screen only calls Sort from its click (or double-click) handler.
class cColFlexGridSortColumn : public QObject {
public:
    cColFlexGridSortColumn();
    ~cColFlexGridSortColumn() override;

    // `Grid`: binds the grid whose header presses this object sorts.
    void setGrid(FlexGrid* grid);
    // Drops every descriptor and the orders they remembered.
    void Clear();
    // Adds a descriptor for column p_lSortCol: at the end, or before / after the element named by
    // p_vBefore / p_vAfter (a key text or a position from 1). Null arguments are not given. Throws
    // AppError when the column already has one or a named element does not exist.
    void Add(int p_lSortCol, bool p_bIsSortable, int p_lDefaultSort, const QVariant& p_vAlternateSort = {},
             const QVariant& p_vHiddenSortColumn = {}, const QVariant& p_vBefore = {}, const QVariant& p_vAfter = {});
    // The descriptor under a key text or at a position from 1; throws AppError when there is none.
    cFlexGridSortColumn& Item(const QVariant& p_vKey);
    bool HasItem(const QVariant& p_vKey) const;
    // A missing element is ignored.
    void Remove(const QVariant& p_vKey);
    std::vector<cFlexGridSortColumn*> Items() const;

    // A press at (x, y) in the grid's coordinates, in twips.
    void MouseDown(double x, double y);
    // Sorts by the clicked column when the last press was on its header (row 0, right of column 0).
    void Sort();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString key;
        std::unique_ptr<cFlexGridSortColumn> item;
    };
    int indexOf(const QVariant& key) const;  // -1 when there is no such element
    void watchGrid(bool watch);

    std::vector<Entry> items_;
    QPointer<FlexGrid> grid_;
    bool m_bInHeaderRow = false;
    bool m_bInFirstColumn = false;
};
