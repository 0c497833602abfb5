/*
 * Lets the user pick pay items, either in a tree grouped by category or in a flat list that takes
 * the tree's place. Nodes carry keys: F marks a group and X an item, and the reading functions
 * tell them apart by that letter alone. The picker either collects ticked items or, after
 * chooseOne, reports each clicked item to a callback. The fill functions and TickedPayItems also
 * work on trees outside the picker.
 */
#include "reports/screens/PayItemPicker.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/Database.h"
#include "shell/screens/TreeHelpers.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>


namespace {

// Entries without a category code are gathered under this group. Its key starts with F like those
// of the other groups, so it is not taken for an item.
const QString kTaxGroupKey = QStringLiteral("FGDS");
const QString kTaxGroupText = QStringLiteral("GDS 个人调节税");

QTreeWidgetItem* makePayItemNode(const QString& key, const QString& text)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    SetNodeKey(node, key);
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

void tickAllPayItems(QTreeWidget* control, bool on)
{
    // Without the blocker each setCheckState would emit itemChanged and start whatever handlers
    // react to ticks, once per node.
    const QSignalBlocker quiet(control);
    for (QTreeWidgetItemIterator it(control); *it; ++it)
        (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// A new group starts whenever the category differs from that of the entry before, so entries of
// one category must stand together. The order A, A, B, A would give three top nodes, two of them
// for A.
void FillPayItemTree(QTreeWidget* control, const std::vector<PayItemEntry>& entries)
{
    const QSignalBlocker quiet(control);
    control->clear();
    QTreeWidgetItem* group = nullptr;
    QString groupCode;
    for (const PayItemEntry& e : entries) {
        const bool tax = e.categoryCode.isEmpty();
        if (!group || (tax ? groupCode != kTaxGroupKey : groupCode != e.categoryCode)) {
            group = tax ? makePayItemNode(kTaxGroupKey, kTaxGroupText)
                        : makePayItemNode(u'F' + e.categoryCode, e.categoryCode + u' ' + e.categoryName);
            groupCode = tax ? kTaxGroupKey : e.categoryCode;
            control->addTopLevelItem(group);
        }
        group->addChild(makePayItemNode(u'X' + e.code, e.code + u' ' + e.name));
    }
}

void FillPayItemList(QTreeWidget* control, const std::vector<PayItemColumn>& items)
{
    const QSignalBlocker quiet(control);
    control->clear();
    for (const PayItemColumn& item : items)
        control->addTopLevelItem(makePayItemNode(u'X' + item.code, item.code + u' ' + item.name));
}

// Rebuilds code and name from the node. Key "X101" with text "101 Bonus" gives code "101" and name
// "Bonus". The text is cut at its first blank, so names may contain blanks but codes may not.
// Ticked groups are passed over.
std::vector<PayItemColumn> TickedPayItems(const QTreeWidget* control)
{
    std::vector<PayItemColumn> out;
    // The iterator takes a non-const tree, hence the cast; the loop only reads.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(control)); *it; ++it) {
        const QTreeWidgetItem* node = *it;
        if (node->checkState(0) != Qt::Checked || !NodeKey(node).startsWith(u'X'))
            continue;
        const QString text = node->text(0);
        const qsizetype blank = text.indexOf(u' ');
        out.push_back({NodeKey(node).mid(1), blank < 0 ? QString() : text.mid(blank + 1)});
    }
    return out;
}

PayItemPicker::PayItemPicker(QWidget* parent, const QString& switchCaption) : Form(parent)
{
    setObjectName(QStringLiteral("PayItemPicker"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView2"));
    tree_->setHeaderHidden(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("TreeView3"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->hide();
    all_ = new QCheckBox(QStringLiteral("全选"), this);
    all_->setObjectName(QStringLiteral("Check2"));
    switch_ = new QCheckBox(switchCaption, this);
    switch_->setObjectName(QStringLiteral("Check3"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Tree and list share one grid cell, and switchView shows one of them at a time.
    layout->addWidget(tree_, 0, 0, 1, 2);
    layout->addWidget(list_, 0, 0, 1, 2);
    layout->addWidget(all_, 1, 0);
    layout->addWidget(switch_, 1, 1);
    CascadeTicks(tree_);
    connect(all_, &QCheckBox::clicked, this, [this](bool on) { selectAll(on); });
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { switchView(on); });
}

// Keeps the address of the database for later switches to the list, so the database must outlive
// the picker's use. Filling creates nodes with tick boxes, which are removed again if chooseOne
// was called earlier.
void PayItemPicker::load(Database& db)
{
    db_ = &db;
    FillPayItemTree(tree_, ReadPayItemTree(db));
    if (chosen_)
        dropTickBoxes(tree_);
}

// Turns the picker from ticking to choosing by click. It may come before or after load. Each call
// connects the views again, so a second call would report one click twice.
void PayItemPicker::chooseOne(std::function<void(const PayItemColumn&)> chosen)
{
    chosen_ = std::move(chosen);
    all_->hide();
    dropTickBoxes(tree_);
    dropTickBoxes(list_);
    for (QTreeWidget* view : {tree_, list_}) {
        SetClickKind(view, ClickKind::Acts);
        connect(view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
    }
}

void PayItemPicker::nodeClicked(QTreeWidgetItem* node)
{
    if (!chosen_ || !node || !NodeKey(node).startsWith(u'X'))
        return;
    const QString text = node->text(0);
    const qsizetype blank = text.indexOf(u' ');
    chosen_({NodeKey(node).mid(1), blank < 0 ? QString() : text.mid(blank + 1)});
}

void PayItemPicker::dropTickBoxes(QTreeWidget* view)
{
    // A check state without a value removes the box itself; Qt::Unchecked would leave an empty
    // box.
    const QSignalBlocker quiet(view);
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        (*it)->setData(0, Qt::CheckStateRole, QVariant());
}

std::vector<PayItemColumn> PayItemPicker::tickedItems() const
{
    return TickedPayItems(switch_->isChecked() ? list_ : tree_);
}

void PayItemPicker::selectAll(bool on)
{
    tickAllPayItems(switch_->isChecked() ? list_ : tree_, on);
}

// The tree keeps its content while hidden. The list is read again on each switch to it, so ticks
// made there before are gone.
void PayItemPicker::switchView(bool toList)
{
    // setChecked does not emit clicked, so selectAll has to be called here as well.
    if (all_->isChecked()) {
        all_->setChecked(false);
        selectAll(false);
    }
    tree_->setVisible(!toList);
    list_->setVisible(toList);
    if (toList && db_) {
        FillPayItemList(list_, ReadPayItemList(*db_));
        if (chosen_)
            dropTickBoxes(list_);
    }
}
