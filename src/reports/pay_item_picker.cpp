/*
 * Lets the user pick pay items from a tree grouped by category or from a flat list, and builds the
 * pivot SQL for such items. The readers fetch sorted entries, the fill functions turn them into
 * nodes, and the ticked nodes are turned back into items. A node's key carries its kind, F for a
 * group and X for an item, and reading ticks or clicks depends on that prefix. Both views share
 * one place in the layout, and the switch box decides which one is shown and read. Once chooseOne
 * has been called, clicks report single items instead of ticks.
 */
#include "reports/PayItemPicker.h"

#include "organisation/DepartmentTreeWidget.h"
#include "platform/Database.h"
#include "shell/TreeHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <array>

namespace {

struct PivotColumnPair {
    const char* code;
    const char* amount;
};

// The only identifiers a pivot puts into statement text.
constexpr std::array<PivotColumnPair, 3> kPivotColumns{{
    {"工资福利待遇.项目编号", "工资福利待遇.金额"},
    {"工资单项目明细.工资项目编号", "工资单项目明细.金额"},
    {"人事费用.项目", "人事费用.金额"},
}};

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

// Sets groups and items alike directly, with the tree's signals blocked so that no handler reacts
// to each single change.
void tickAllPayItems(QTreeWidget* control, bool on)
{
    const QSignalBlocker quiet(control);
    for (QTreeWidgetItemIterator it(control); *it; ++it)
        (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

QString PivotColumns(PivotSource source, qsizetype n)
{
    const PivotColumnPair& c = kPivotColumns.at(static_cast<size_t>(source));
    QStringList parts;
    for (qsizetype i = 1; i <= n; ++i)
        parts << QStringLiteral("SUM(CASE WHEN %1 = ? THEN %2 ELSE 0 END) AS c%3")
                     .arg(QString::fromUtf8(c.code), QString::fromUtf8(c.amount))
                     .arg(i);
    return parts.join(QStringLiteral(", "));
}

// Values follow the order of the placeholders: the first item feeds c1, the second c2.
QVariantList PivotParams(const std::vector<PayItemColumn>& items)
{
    QVariantList params;
    for (const PayItemColumn& item : items)
        params << item.code;
    return params;
}

// The left join keeps items that have no category; they sort to the front as one run, and
// FillPayItemTree needs each category's entries side by side.
std::vector<PayItemEntry> ReadPayItemTree(Database& db)
{
    std::vector<PayItemEntry> out;
    for (const SqlRow& r : db.rows(QStringLiteral(
             "SELECT 工资分类.分类编号 AS 分类, 工资分类.分类名称, 工资项目.项目编号, 工资项目.项目名称 "
             "FROM 工资项目 LEFT JOIN 工资分类 ON 工资分类.分类编号 = 工资项目.分类编号")))
        out.push_back({r.text(u"分类").trimmed(), r.text(u"分类名称").trimmed(), r.text(u"项目编号").trimmed(),
                       r.text(u"项目名称").trimmed()});
    // Sorted here: the engines place Null categories differently.
    std::sort(out.begin(), out.end(), [](const PayItemEntry& a, const PayItemEntry& b) {
        const bool ta = a.categoryCode.isEmpty(), tb = b.categoryCode.isEmpty();
        if (ta != tb)
            return ta;
        if (a.categoryCode != b.categoryCode)
            return a.categoryCode < b.categoryCode;
        if (a.code.size() != b.code.size())
            return a.code.size() < b.code.size();
        return a.code < b.code;
    });
    return out;
}

std::vector<PayItemColumn> ReadPayItemList(Database& db)
{
    std::vector<PayItemColumn> out;
    for (const SqlRow& r : db.rows(QStringLiteral(
             "SELECT 项目编号, 项目名称 FROM 工资项目 WHERE 顺序 IS NOT NULL ORDER BY 顺序, 项目编号")))
        out.push_back({r.text(u"项目编号").trimmed(), r.text(u"项目名称").trimmed()});
    return out;
}

void FillPayItemTree(QTreeWidget* control, const std::vector<PayItemEntry>& entries)
{
    const QSignalBlocker quiet(control);
    control->clear();
    QTreeWidgetItem* group = nullptr;
    QString groupCode;
    for (const PayItemEntry& e : entries) {
        const bool tax = e.categoryCode.isEmpty();
        // A new group starts where the category differs from the previous entry's, so unsorted
        // entries would give one category several groups. Codes A, A, B make two groups.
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

// Turns ticked nodes back into items. Groups are skipped by their key, so a ticked group counts
// only through its ticked children.
std::vector<PayItemColumn> TickedPayItems(const QTreeWidget* control)
{
    std::vector<PayItemColumn> out;
    // The iterator takes a non-const tree, hence the cast; the loop only reads.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(control)); *it; ++it) {
        const QTreeWidgetItem* node = *it;
        if (node->checkState(0) != Qt::Checked || !NodeKey(node).startsWith(u'X'))
            continue;
        const QString text = node->text(0);
        // The text was built as code, blank, name: key X101 with text "101 Bonus" gives code 101
        // and name Bonus. Without a blank the name is empty.
        const qsizetype blank = text.indexOf(u' ');
        out.push_back({NodeKey(node).mid(1), blank < 0 ? QString() : text.mid(blank + 1)});
    }
    return out;
}

PayItemPicker::PayItemPicker(QWidget* parent, const QString& switchCaption) : QWidget(parent)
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
    layout->addWidget(tree_, 0, 0, 1, 2);
    // Same cells as the tree: one of the two is hidden at a time, so they never overlap on screen.
    layout->addWidget(list_, 0, 0, 1, 2);
    layout->addWidget(all_, 1, 0);
    layout->addWidget(switch_, 1, 1);
    CascadeTicks(tree_);
    // clicked comes from the user only, so setChecked in code does not run these handlers.
    connect(all_, &QCheckBox::clicked, this, [this](bool on) { selectAll(on); });
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { switchView(on); });
}

// Fills the tree only; the list is read when the user switches to it. The database is kept by
// pointer for that, so it must outlive its use here.
void PayItemPicker::load(Database& db)
{
    db_ = &db;
    FillPayItemTree(tree_, ReadPayItemTree(db));
    // Refilled nodes come with tick boxes again, so single choice mode has to remove them after
    // each fill.
    if (chosen_)
        dropTickBoxes(tree_);
}

// Changes the picker to single choice: a click on an item calls the function given. Meant to be
// called once, since each call adds another connection and a click would then be reported more
// than once.
void PayItemPicker::chooseOne(std::function<void(const PayItemColumn&)> chosen)
{
    chosen_ = std::move(chosen);
    all_->hide();
    dropTickBoxes(tree_);
    dropTickBoxes(list_);
    for (QTreeWidget* view : {tree_, list_})
        connect(view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
}

void PayItemPicker::nodeClicked(QTreeWidgetItem* node)
{
    // Clicks on group nodes report nothing.
    if (!chosen_ || !node || !NodeKey(node).startsWith(u'X'))
        return;
    const QString text = node->text(0);
    const qsizetype blank = text.indexOf(u' ');
    chosen_({NodeKey(node).mid(1), blank < 0 ? QString() : text.mid(blank + 1)});
}

void PayItemPicker::dropTickBoxes(QTreeWidget* view)
{
    const QSignalBlocker quiet(view);
    // A node without a check state value is drawn without a box and reads as unchecked, so
    // tickedItems returns nothing for it.
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        (*it)->setData(0, Qt::CheckStateRole, QVariant());
}

// Only the view now shown counts; ticks left in the hidden one are ignored.
std::vector<PayItemColumn> PayItemPicker::tickedItems() const
{
    return TickedPayItems(switch_->isChecked() ? list_ : tree_);
}

void PayItemPicker::selectAll(bool on)
{
    tickAllPayItems(switch_->isChecked() ? list_ : tree_, on);
}

void PayItemPicker::switchView(bool toList)
{
    if (all_->isChecked()) {
        // Unticking in code does not emit clicked, so selectAll is called by hand.
        all_->setChecked(false);
        selectAll(false);
    }
    tree_->setVisible(!toList);
    list_->setVisible(toList);
    if (toList && db_) {
        // Read anew at each switch to the list, so changes in the database show up and earlier
        // ticks in the list are lost.
        FillPayItemList(list_, ReadPayItemList(*db_));
        if (chosen_)
            dropTickBoxes(list_);
    }
}
