/*
 * Edits the rules by which staff numbers are composed. A rule lives in the data slots of its tree
 * node; SelectRule refreshes it from the database, then fills the fields, its staff categories
 * and, through showComposition, the example and detail rows. Detail rows are held twice:
 * shownRows_ as last read or saved, rows_ with the choices made since, entry i of both belonging
 * to grid row i + 1. Node and row copies change only after the database has accepted a write.
 * newRuleEntered_ turns saving from an update into an insert.
 */
#include "organisation/screens/StaffNumberRuleScreen.h"

#include "organisation/Categories.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/StaffNumbers.h"
#include "organisation/screens/screen_parts.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace OrgUi;

namespace {

// Values a rule node carries.
constexpr int kRuleId = Qt::UserRole + 2;
// These slots belong to nodes of the rule tree; storeRule writes them and ruleOf reads them, so a
// new field needs a slot here and a line in both.
constexpr int kRuleCode = Qt::UserRole + 3;
constexpr int kRuleName = Qt::UserRole + 4;
constexpr int kRuleComposition = Qt::UserRole + 5;
constexpr int kRuleMask = Qt::UserRole + 6;
constexpr int kRuleRevision = Qt::UserRole + 7;

// Shown in the example for a part that the composition does not use or that has no code yet.
const QString kNone = QStringLiteral("无");
// The options top to bottom: compositions 0, 1, 2, 3, 6, 4, 5.
constexpr int kOptionOrder[] = {0, 1, 2, 3, 6, 4, 5};

// Builds a node that fits both category trees, so assignCategory can move it from one to the other
// unchanged. The code sits in UserRole + 2, the slot that holds the id on a rule node; the two
// kinds of node are kept in separate trees and must not be mixed.
QTreeWidgetItem* categoryNode(const CodeName& c)
{
    auto* node = new QTreeWidgetItem(QStringList{c.text()});
    SetNodeKey(node, QStringLiteral("LB") + c.code);
    node->setData(0, Qt::UserRole + 2, c.code);
    node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    return node;
}

QString categoryCodeOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, Qt::UserRole + 2).toString() : QString();
}

void showError(const AppError& e)
{
    ReportFailure(e, Dialogs::AppTitle());
}

} // namespace

// Builds the widgets, connects them and only then loads the data. The opening state has no rule
// chosen: the details are disabled, and the buttons that need a rule stay off until SelectRule or
// newRule turns them on.
frm工号规则设置::frm工号规则设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工号规则设置"));
    setWindowTitle(QStringLiteral("工号编号规则设置"));

    // Rules.
    auto* ruleFrame = new QGroupBox(QStringLiteral("编码类别"), this);
    ruleFrame->setObjectName(QStringLiteral("Frame2"));
    rules_ = Make::Tree(ruleFrame, "TreeView3");
    name_ = MakeEdit(ruleFrame, "Text2", 50);
    code_ = MakeEdit(ruleFrame, "Text3", 50);
    mask_ = MakeEdit(ruleFrame, "Text1", 20);
    // Set before textChanged is connected, so maskChanged does not run for it; the label below has
    // to state the matching 3 digits itself.
    mask_->setText(QStringLiteral("000"));
    digits_ = Make::Label(ruleFrame, QStringLiteral("3 位数"), "Label6");
    addRule_ = Make::Button(ruleFrame, "Command10", QStringLiteral("添加"));
    deleteRule_ = Make::Button(ruleFrame, "Command11", QStringLiteral("删除"));
    saveRule_ = Make::Button(ruleFrame, "Command12", QStringLiteral("确定"));
    ruleCategories_ = Make::Tree(ruleFrame, "TreeView4");
    addCategory_ = Make::Button(ruleFrame, "Command13", QStringLiteral("添加"));
    removeCategory_ = Make::Button(ruleFrame, "Command14", QStringLiteral("删除"));
    auto* ruleForm = new QFormLayout;
    ruleForm->addRow(QStringLiteral("编码类别"), name_);
    ruleForm->addRow(QStringLiteral("类别代码"), code_);
    auto* maskRow = new QHBoxLayout;
    maskRow->addWidget(mask_, 1);
    maskRow->addWidget(digits_);
    ruleForm->addRow(QStringLiteral("流水号位数"), maskRow);
    auto* ruleButtons = new QHBoxLayout;
    for (QPushButton* b : {addRule_, deleteRule_, saveRule_})
        ruleButtons->addWidget(b);
    auto* categoryButtons = new QHBoxLayout;
    categoryButtons->addStretch();
    categoryButtons->addWidget(addCategory_);
    categoryButtons->addWidget(removeCategory_);
    auto* ruleLayout = new QVBoxLayout(ruleFrame);
    ruleLayout->addWidget(rules_, 2);
    ruleLayout->addLayout(ruleForm);
    ruleLayout->addLayout(ruleButtons);
    ruleLayout->addWidget(new QLabel(QStringLiteral("对应员工类别"), ruleFrame));
    ruleLayout->addWidget(ruleCategories_, 1);
    ruleLayout->addLayout(categoryButtons);

    // Composition and detail rows.
    detailFrame_ = new QGroupBox(QStringLiteral("编号规则明细"), this);
    detailFrame_->setObjectName(QStringLiteral("Frame1"));
    // The buttons are made in display order but stored by composition number, so all seven places
    // must exist first. The fifth button made, for instance, is composition 6 and goes to
    // options_[6].
    options_.resize(7);
    auto* optionLayout = new QVBoxLayout;
    for (int c : kOptionOrder) {
        auto* option = new QRadioButton(CompositionCaption(c), detailFrame_);
        option->setObjectName(QStringLiteral("Option1(%1)").arg(c));
        options_[static_cast<size_t>(c)] = option;
        optionLayout->addWidget(option);
        // clicked fires for the user's click but not for setChecked, so markComposition can move
        // the mark without starting the change dialogue again.
        connect(option, &QRadioButton::clicked, this, [this, c] { compositionClicked(c); });
    }
    auto* example = new QGroupBox(QStringLiteral("例"), detailFrame_);
    auto* exampleLayout = new QGridLayout(example);
    const QString headingTexts[] = {QStringLiteral("部门码"), QStringLiteral("类别码"), QStringLiteral("岗位码"),
                                    QStringLiteral("流水号")};
    // The order of the headings matters: showComposition greys out indexes 0, 1 and 2 for
    // department, category and post. The serial number, index 3, is part of the example whatever
    // the composition and stays enabled.
    for (int i = 0; i < 4; ++i) {
        auto* heading = new QLabel(headingTexts[i], example);
        headings_.push_back(heading);
        exampleLayout->addWidget(heading, 0, i);
    }
    exampleDept_ = Make::Label(example, kNone, "lblDeptExample");
    exampleCategory_ = Make::Label(example, kNone, "lblCategoryExample");
    examplePost_ = Make::Label(example, kNone, "lblPostExample");
    exampleSerial_ = Make::Label(example, QString(), "lblSerialExample");
    exampleNumber_ = Make::Label(example, QString(), "lblExample");
    exampleLayout->addWidget(exampleDept_, 1, 0);
    exampleLayout->addWidget(exampleCategory_, 1, 1);
    exampleLayout->addWidget(examplePost_, 1, 2);
    exampleLayout->addWidget(exampleSerial_, 1, 3);
    exampleLayout->addWidget(exampleNumber_, 1, 4);

    grid_ = new FlexGrid(detailFrame_);
    grid_->setObjectName(QStringLiteral("MSFlexGrid1"));
    // Row 0 is the heading, so one row means an empty list; detail rows count from 1.
    grid_->setRows(1);
    grid_->setFormatString(QStringLiteral("^序  |<部门                  |^部门码    |<岗位类别              |^岗位码    |"));
    // Column 5 carries the id of the stored detail row and is hidden by its zero width. An empty
    // text there tells gridClicked that the row has not been saved yet.
    grid_->setColWidth(5, 0);
    addRow_ = Make::Button(detailFrame_, "Command2", QStringLiteral("添加"));
    deleteRow_ = Make::Button(detailFrame_, "Command3", QStringLiteral("删除"));
    saveRow_ = Make::Button(detailFrame_, "Command4", QStringLiteral("确定"));
    // The editor and both "…" buttons are children of the viewport, so the cell rectangle from
    // visualRect can be used directly as their geometry.
    cellEditor_ = MakeEdit(grid_->viewport(), "Text4", 50);
    deptButton_ = Make::Button(grid_->viewport(), "Command1", QStringLiteral("…"));
    postButton_ = Make::Button(grid_->viewport(), "Command6", QStringLiteral("…"));
    // A child of the screen and not of the grid, so that the list can reach past the grid's edge
    // when dropped down.
    postCategories_ = new QListWidget(this);
    postCategories_->setObjectName(QStringLiteral("List1"));
    postCategories_->hide();
    // Dropped down under its "…": the keys choose in it, Esc closes it back on the "…".
    TakeKeysAsDropDown(postCategories_, [this] { postCategories_->hide(); });
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addStretch();
    for (QPushButton* b : {addRow_, deleteRow_, saveRow_})
        rowButtons->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(optionLayout);
    top->addWidget(example, 1);
    auto* detailLayout = new QVBoxLayout(detailFrame_);
    detailLayout->addLayout(top);
    detailLayout->addWidget(grid_, 1);
    detailLayout->addLayout(rowButtons);

    // Pop-up panels.
    categoryPanel_ = MakePanel(this, "Picture2", QStringLiteral("员工类别选择"));
    freeCategories_ = Make::Tree(categoryPanel_, "TreeView1");
    confirmCategory_ = Make::Button(categoryPanel_, "Command9", QStringLiteral("添加确定"));
    auto* closeCategory = Make::Button(categoryPanel_, "Command8", QStringLiteral("取消"));
    auto* categoryPanelButtons = new QHBoxLayout;
    categoryPanelButtons->addStretch();
    categoryPanelButtons->addWidget(confirmCategory_);
    categoryPanelButtons->addWidget(closeCategory);
    // The cast relies on MakePanel having given the panel a QVBoxLayout with the title in it; what
    // is added here goes below that title.
    auto* categoryPanelLayout = static_cast<QVBoxLayout*>(categoryPanel_->layout());
    categoryPanelLayout->addWidget(new QLabel(QStringLiteral("【只显示没有设置的员工类别】"), categoryPanel_));
    categoryPanelLayout->addWidget(freeCategories_);
    categoryPanelLayout->addLayout(categoryPanelButtons);

    deptPanel_ = MakePanel(this, "Picture1", QStringLiteral("请选择部门"));
    departments_ = Make::Tree(deptPanel_, "TreeView2");
    auto* confirmDept = Make::Button(deptPanel_, "Command5", QStringLiteral("选择确定"));
    auto* closeDept = Make::Button(deptPanel_, "Command7", QStringLiteral("取消"));
    auto* deptPanelButtons = new QHBoxLayout;
    deptPanelButtons->addStretch();
    deptPanelButtons->addWidget(confirmDept);
    deptPanelButtons->addWidget(closeDept);
    static_cast<QVBoxLayout*>(deptPanel_->layout())->addWidget(departments_);
    static_cast<QVBoxLayout*>(deptPanel_->layout())->addLayout(deptPanelButtons);

    auto* main = new QHBoxLayout(this);
    main->addWidget(ruleFrame, 1);
    main->addWidget(detailFrame_, 2);

    // The click has already moved the tree's current item when this runs. If the user declines to
    // drop typed input, mayReload puts the current item back on the rule still shown.
    connect(rules_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        if (mayReload())
            SelectRule(node);
    });
    connect(addRule_, &QPushButton::clicked, this, [this] { newRule(); });
    connect(saveRule_, &QPushButton::clicked, this, [this] { saveRule(); });
    connect(deleteRule_, &QPushButton::clicked, this, [this] { deleteRule(); });
    connect(addCategory_, &QPushButton::clicked, this, [this] {
        categoryPanel_->adjustSize();
        categoryPanel_->show();
        categoryPanel_->raise();
    });
    // Confirming needs a clicked category; assignCategory and 员工类别列表 switch the button off again
    // when that choice is used up.
    connect(freeCategories_, &QTreeWidget::itemClicked, this, [this] { confirmCategory_->setEnabled(true); });
    connect(confirmCategory_, &QPushButton::clicked, this, [this] { assignCategory(); });
    connect(closeCategory, &QPushButton::clicked, categoryPanel_, &QWidget::hide);
    connect(ruleCategories_, &QTreeWidget::itemClicked, this, [this] { removeCategory_->setEnabled(true); });
    connect(removeCategory_, &QPushButton::clicked, this, [this] { detachCategory(); });
    SetClickKind(grid_, ClickKind::Edits);
    connect(grid_, &FlexGrid::Click, this, [this] { gridClicked(); });
    connect(addRow_, &QPushButton::clicked, this, [this] { addDetailRow(); });
    connect(saveRow_, &QPushButton::clicked, this, [this] { saveDetailRow(); });
    connect(deleteRow_, &QPushButton::clicked, this, [this] { deleteDetailRow(); });
    connect(deptButton_, &QPushButton::clicked, this, [this] {
        deptPanel_->adjustSize();
        deptPanel_->show();
        deptPanel_->raise();
    });
    connect(confirmDept, &QPushButton::clicked, this, [this] { chooseDepartment(); });
    connect(closeDept, &QPushButton::clicked, deptPanel_, &QWidget::hide);
    // The button opens and closes the list in turn. The list is 150 high and goes above the button
    // if it would pass the lower edge: in a screen 600 high with the button from 480 to 500, 500 +
    // 150 exceeds 600, so the list starts at 500 - 170 = 330 and ends at the button's top.
    connect(postButton_, &QPushButton::clicked, this, [this] {
        postCategories_->setVisible(postCategories_->isHidden());
        const QPoint below = postButton_->mapTo(this, QPoint(0, postButton_->height()));
        postCategories_->move(below.y() + 150 > height() ? below - QPoint(0, 150 + postButton_->height()) : below);
        postCategories_->resize(220, 150);
        postCategories_->raise();
    });
    connect(postCategories_, &QListWidget::itemClicked, this, [this] { choosePostCategory(); });
    connect(mask_, &QLineEdit::textChanged, this, [this] { maskChanged(); });
    // The mask is a run of zeros whose length is the number of serial digits, so no other
    // character may be typed; a result of 0 drops the key.
    OnKeyPress(mask_, [](int key) { return key == u'0' || key == kKeyBackspace ? key : 0; });
    // A letter typed into the code is refused aloud, never dropped silently.
    OnKeyPress(code_, [](int key) {
        // Values below 32 are control characters such as Backspace, which must pass or the code
        // could not be corrected.
        if ((key >= u'0' && key <= u'9') || key < 32)
            return key;
        Dialogs::Message(kCategoryCodeDigitsOnly, MsgButtons::Ok, MsgIcon::Information, Dialogs::AppTitle());
        return 0;
    });
    // Enter works through the row: it writes the text to the cell and moves one column on, or
    // saves the row from column 4. From column 2 it goes to column 3, where gridClicked hides this
    // editor and shows the button for the post category.
    OnKeyPress(cellEditor_, [this](int key) {
        const int col = grid_->Col();
        const int c = markedComposition();
        if (key == kKeyEnter) {
            if (grid_->Row() >= 1)
                grid_->setTextMatrix(grid_->Row(), col, cellEditor_->text());
            if (col == 4) {
                saveDetailRow();
            } else if (col + 1 < grid_->Cols()) {
                grid_->setCol(col + 1);
                gridClicked();
            }
            return 0;
        }
        // Compositions 0, 1 and 2 lock the department code, and 0, 1, 3 and 6 lock the post code,
        // so 4 and 5 leave both open. The locks come before the digit test and so stop Backspace
        // too, while Enter has been handled above and still moves on.
        if (col == 2 && (c == 0 || c == 1 || c == 2))
            return 0;
        if (col == 4 && (c == 0 || c == 1 || c == 3 || c == 6))
            return 0;
        return (key >= u'0' && key <= u'9') || key == kKeyBackspace ? key : 0;
    });

    // Opening.
    CenterInMainWindow(this);
    hideEditors();
    categoryPanel_->hide();
    try {
        // The department tree and the post category list are also the source of the names in the
        // detail rows, so they are filled here, before a rule can be chosen. The loads share one
        // try: after a failure the later ones are skipped and the screen opens with what it has.
        DepartmentTreeStyle style;
        style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        FillDepartmentTree(departments_, DepartmentTree::Load(MainConnection(), SiblingOrder::LengthThenCode), style);
        if (QTreeWidgetItem* first = departments_->topLevelItem(0))
            first->setExpanded(true);
        员工类别列表();
        for (const StaffNumberRule& r : StaffNumberRules(MainConnection()))
            addRuleNode(r);
        for (const CodeName& c : PositionCategories(MainConnection())) {
            auto* item = new QListWidgetItem(c.text(), postCategories_);
            item->setData(Qt::UserRole, c.code);
        }
    } catch (const AppError& e) {
        showError(e);
    }
    // Marks composition 0 without emitting clicked, so nothing is listed or written while opening.
    options_[0]->setChecked(true);
    detailFrame_->setEnabled(false);
    for (QPushButton* b : {deleteRule_, saveRule_, addCategory_, removeCategory_, deleteRow_})
        b->setEnabled(false);
}

// ---- rules

StaffNumberRule frm工号规则设置::ruleOf(const QTreeWidgetItem* node) const
{
    // Reads back what storeRule put on the node. No node gives a default rule, which callers
    // cannot tell from a real one, so they test the node first wherever it matters.
    StaffNumberRule r;
    if (!node)
        return r;
    r.id = node->data(0, kRuleId).toLongLong();
    r.categoryCode = node->data(0, kRuleCode).toString();
    r.name = node->data(0, kRuleName).toString();
    r.composition = node->data(0, kRuleComposition).toInt();
    r.mask = node->data(0, kRuleMask).toString();
    r.revision = node->data(0, kRuleRevision).toLongLong();
    return r;
}

// Replaces the stored values but not the node's caption, which addRuleNode sets from code and
// name. The revision belongs to them: it has to be stored after each successful write, because the
// next save passes it on.
void frm工号规则设置::storeRule(QTreeWidgetItem* node, const StaffNumberRule& r)
{
    node->setData(0, kRuleId, r.id);
    node->setData(0, kRuleCode, r.categoryCode);
    node->setData(0, kRuleName, r.name);
    node->setData(0, kRuleComposition, r.composition);
    node->setData(0, kRuleMask, r.mask);
    node->setData(0, kRuleRevision, r.revision);
}

// Adds the node without selecting it, so the constructor can add many in a row; saveRule passes
// the returned node to SelectRule itself.
QTreeWidgetItem* frm工号规则设置::addRuleNode(const StaffNumberRule& r)
{
    auto* node = new QTreeWidgetItem(rules_, QStringList{r.categoryCode + u' ' + r.name});
    SetNodeKey(node, QStringLiteral("LB") + r.categoryCode);
    node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    storeRule(node, r);
    return node;
}

// Reads the categories that have no rule yet. It catches nothing itself, so each caller needs its
// own try. The old choice goes with the cleared tree, hence the confirm button is switched off.
void frm工号规则设置::员工类别列表()
{
    freeCategories_->clear();
    for (const CodeName& c : CategoriesWithoutRule(MainConnection()))
        freeCategories_->addTopLevelItem(categoryNode(c));
    confirmCategory_->setEnabled(false);
}

// Makes node the shown rule and drops unsaved input without asking; a caller that must ask first
// does so through mayReload, as the click on the tree does.
void frm工号规则设置::SelectRule(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The current item and the cleared newRuleEntered_ must be in place before showComposition
    // runs below: it takes the rule from the tree's current item and lists nothing while a new
    // rule is being entered.
    rules_->setCurrentItem(node);
    shownRule_ = node;
    newRuleEntered_ = false;
    deptPanel_->hide();
    categoryPanel_->hide();
    hideEditors();
    // The rule as stored now, so that a save after another workstation's change, shown again, goes through.
    try {
        // Matched by id. If the rule is no longer among the stored ones, or the read fails, the
        // node keeps its earlier values and the screen shows those.
        for (const StaffNumberRule& stored : StaffNumberRules(MainConnection()))
            if (stored.id == ruleOf(node).id)
                storeRule(node, stored);
    } catch (const AppError& e) {
        showError(e);
    }
    const StaffNumberRule r = ruleOf(node);
    saveRule_->setEnabled(true);
    {
        // The signal is held back and maskChanged called once by hand, which also covers a mask
        // equal to the old text, for which Qt would emit no textChanged.
        const QSignalBlocker quiet(mask_);
        mask_->setText(r.mask);
    }
    maskChanged();
    name_->setText(r.name);
    code_->setText(r.categoryCode);
    // Name and code are fixed once the rule exists: saving an existing rule passes on just its
    // composition and mask.
    name_->setReadOnly(true);
    code_->setReadOnly(true);
    try {
        ruleCategories_->clear();
        for (const CodeName& c : CategoriesOfRule(MainConnection(), r.categoryCode))
            ruleCategories_->addTopLevelItem(categoryNode(c));
        removeCategory_->setEnabled(false);
        // Mark first, then show: showExample asks markedComposition which parts to use and would
        // otherwise draw the example for the rule shown before.
        markComposition(r.composition);
        showComposition(r.composition);
    } catch (const AppError& e) {
        showError(e);
    }
    detailFrame_->setEnabled(true);
    addCategory_->setEnabled(true);
    deleteRule_->setEnabled(true);
}

void frm工号规则设置::newRule()
{
    name_->clear();
    code_->clear();
    name_->setReadOnly(false);
    code_->setReadOnly(false);
    name_->setFocus();
    // The tree keeps its current item while a new rule is typed, so this flag is what stops
    // saveRule, showComposition and compositionClicked from working on the old rule.
    newRuleEntered_ = true;
    shownRule_ = nullptr;
    deleteRule_->setEnabled(false);
    saveRule_->setEnabled(true);
    grid_->setRows(1);
    rows_.clear();
    shownRows_.clear();
    // The frame also holds the composition options, so they cannot be changed until the new rule
    // is stored and selected.
    detailFrame_->setEnabled(false);
    deptPanel_->hide();
    categoryPanel_->hide();
    hideEditors();
    ruleCategories_->clear();
    addCategory_->setEnabled(false);
    removeCategory_->setEnabled(false);
}

void frm工号规则设置::saveRule()
{
    // Message is called for its effect; the cast to void lets the call stand in a return of a
    // function without a result.
    if (mask_->text().isEmpty())
        return void(Dialogs::Message(QStringLiteral("请输入流水号位数  提示用0的数量表示")));
    if (name_->text().isEmpty())
        return void(Dialogs::Message(QStringLiteral("请输入名称")));
    const int c = markedComposition();
    try {
        if (!newRuleEntered_) {
            QTreeWidgetItem* node = rules_->currentItem();
            if (!node)
                return;
            StaffNumberRule r = ruleOf(node);
            // The revision read with the rule goes in and the new one comes back. If the call
            // throws, storeRule is not reached and the node keeps its old composition, mask and
            // revision.
            r.revision = SaveStaffNumberRule(MainConnection(), r.id, r.revision, c, mask_->text());
            r.composition = c;
            r.mask = mask_->text();
            storeRule(node, r);
            return;
        }
        StaffNumberRule r;
        r.name = name_->text();
        r.categoryCode = code_->text();
        r.composition = c;
        r.mask = mask_->text();
        r.id = AddStaffNumberRule(MainConnection(), r);
        // Selecting the new node clears newRuleEntered_, makes name and code read-only and reads
        // the rule back from the database, including the revision, which r does not have here.
        SelectRule(addRuleNode(r));
    } catch (const AppError& e) {
        showError(e);
    }
}

void frm工号规则设置::deleteRule()
{
    QTreeWidgetItem* node = rules_->currentItem();
    if (!node || !Dialogs::Ask(QStringLiteral("是否要删除") + name_->text() + u'?'))
        return;
    try {
        // The node is removed only after the database has deleted the rule, so a failure leaves
        // tree and fields as they were.
        DeleteStaffNumberRule(MainConnection(), ruleOf(node).id);
    } catch (const AppError& e) {
        return showError(e);
    }
    name_->clear();
    code_->clear();
    // Cleared before the node is deleted, because HasTypedInput and mayReload would otherwise go
    // on using a pointer to a node that is gone.
    shownRule_ = nullptr;
    delete node;
    grid_->setRows(1);
    rows_.clear();
    shownRows_.clear();
    for (QPushButton* b : {deleteRule_, saveRule_, addCategory_, removeCategory_})
        b->setEnabled(false);
    deptPanel_->hide();
    categoryPanel_->hide();
    hideEditors();
    detailFrame_->setEnabled(false);
    ruleCategories_->clear();
    try {
        // Deleting a rule can leave categories without one, so the list to choose from is read
        // again.
        员工类别列表();
    } catch (const AppError& e) {
        showError(e);
    }
}

void frm工号规则设置::assignCategory()
{
    QTreeWidgetItem* chosen = freeCategories_->currentItem();
    const QTreeWidgetItem* rule = rules_->currentItem();
    if (!chosen || !rule)
        return;
    try {
        AssignCategoryToRule(MainConnection(), categoryCodeOf(chosen), ruleOf(rule));
    } catch (const AppError& e) {
        return showError(e);
    }
    // Taking the item out of the tree hands over its ownership, and adding it to the other tree
    // passes that on, so nothing is copied or freed. The panel stays open for a further choice,
    // but the confirm button waits for the next click.
    ruleCategories_->addTopLevelItem(freeCategories_->takeTopLevelItem(freeCategories_->indexOfTopLevelItem(chosen)));
    confirmCategory_->setEnabled(false);
}

void frm工号规则设置::detachCategory()
{
    QTreeWidgetItem* node = ruleCategories_->currentItem();
    const QTreeWidgetItem* rule = rules_->currentItem();
    if (!node || !rule || !Dialogs::Ask(QStringLiteral("是否要删除") + node->text(0) + QStringLiteral("这个员工类别？")))
        return;
    try {
        DetachCategoryFromRule(MainConnection(), categoryCodeOf(node), ruleOf(rule));
        // Here the node is not moved back as in assignCategory: it is deleted, and the list of
        // free categories is read again from the database.
        delete node;
        removeCategory_->setEnabled(false);
        员工类别列表();
    } catch (const AppError& e) {
        showError(e);
    }
}

bool frm工号规则设置::HasTypedInput() const
{
    // For a new rule any name or code counts as input; for a shown rule, a mask that differs from
    // the stored one, such as "0000" against "000". With neither, shownRule_ is null and the test
    // is false before ruleOf is reached.
    if (newRuleEntered_ ? !name_->text().isEmpty() || !code_->text().isEmpty()
                        : shownRule_ && mask_->text() != ruleOf(shownRule_).mask)
        return true;
    return HasTypedDetails();
}

bool frm工号规则设置::HasTypedDetails() const
{
    const int current = grid_->Row();
    // Text in an open cell editor reaches the grid only on Enter or on saving, so it is compared
    // with its cell separately.
    if (!cellEditor_->isHidden() && current >= 1 && (grid_->Col() == 2 || grid_->Col() == 4)
        && cellEditor_->text() != grid_->TextMatrix(current, grid_->Col()))
        return true;
    // Departments and post categories are compared from rows_, where the choose methods put them,
    // but the two number codes from the grid, since rows_ receives those only on saving. A row
    // just added and left blank equals its blank counterpart and does not count as input.
    for (size_t i = 0; i < rows_.size() && i < shownRows_.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const StaffNumberDetail& now = rows_[i];
        const StaffNumberDetail& shown = shownRows_[i];
        if (now.dept != shown.dept || now.postCategory != shown.postCategory
            || grid_->TextMatrix(r, 2) != shown.deptNumberCode || grid_->TextMatrix(r, 4) != shown.postNumberCode)
            return true;
    }
    return false;
}

bool frm工号规则设置::mayReload()
{
    // The question is asked only if something was typed, as the first test ends the condition
    // otherwise.
    if (!HasTypedInput() || Dialogs::Ask(kReopenStaffNumberRuleQuestion))
        return true;
    // During the entry of a new rule shownRule_ is null, and the tree is then left without a
    // current item.
    rules_->setCurrentItem(shownRule_);
    return false;
}

void frm工号规则设置::maskChanged()
{
    // Three zeros give "3 位数"; the length of the mask is the whole of its meaning here.
    digits_->setText(QStringLiteral("%1 位数").arg(mask_->text().size()));
}

// ---- compositions

int frm工号规则设置::markedComposition() const
{
    for (int c = 0; c < 7; ++c)
        if (options_[static_cast<size_t>(c)]->isChecked())
            return c;
    // Reached only if no option is marked; 0 is also the composition the screen opens with.
    return 0;
}

void frm工号规则设置::markComposition(int composition)
{
    // A number outside 0 to 6 leaves the present mark alone instead of indexing past options_.
    if (composition >= 0 && composition < 7)
        options_[static_cast<size_t>(composition)]->setChecked(true);
}

void frm工号规则设置::showExample(const QString& dept, const QString& category, const QString& post)
{
    // The parts depend on the marked option, not on the stored rule, so the mark has to be right
    // before this is called.
    const int c = markedComposition();
    const QString parts[] = {CompositionUsesDepartment(c) && !dept.isEmpty() ? dept : kNone,
                             CompositionUsesCategory(c) && !category.isEmpty() ? category : kNone,
                             CompositionUsesPostCategory(c) && !post.isEmpty() ? post : kNone};
    exampleDept_->setText(parts[0]);
    exampleCategory_->setText(parts[1]);
    examplePost_->setText(parts[2]);
    // The sample serial is 8, padded with zeros to the length of the mask: "000" gives 008 and
    // "0000" gives 0008.
    exampleSerial_->setText(QStringLiteral("%1").arg(8, static_cast<int>(mask_->text().size()), 10, QLatin1Char('0')));
    exampleNumber_->setText(ComposeStaffNumber(c, dept, category, post, 8, mask_->text()));
}

// Fits the right side to composition c, then lists the rule's rows. It may throw from the database
// calls at its end, so callers keep it inside a try.
void frm工号规则设置::showComposition(int c)
{
    // The fixed samples of the example panel.
    showExample(QStringLiteral("68"), QStringLiteral("18"), QStringLiteral("28"));
    headings_[0]->setEnabled(CompositionUsesDepartment(c));
    headings_[1]->setEnabled(CompositionUsesCategory(c));
    headings_[2]->setEnabled(CompositionUsesPostCategory(c));
    // The grid and both row vectors are emptied together; if one kept its rows, grid row and
    // vector index would no longer belong together.
    grid_->setRows(1);
    rows_.clear();
    shownRows_.clear();
    hideEditors();
    deleteRow_->setEnabled(false);
    saveRow_->setEnabled(false);
    // Compositions 0 and 1 work with a single detail row, which EnsureSingleDetailRow looks after
    // below and which is not listed, so adding rows is offered from 2 upwards.
    addRow_->setEnabled(c >= 2);
    deptButton_->setEnabled(CompositionUsesDepartment(c));
    postButton_->setEnabled(CompositionUsesPostCategory(c));
    const QTreeWidgetItem* node = rules_->currentItem();
    if (!node || newRuleEntered_)
        return;
    const QString code = ruleOf(node).categoryCode;
    if (c <= 1)
        EnsureSingleDetailRow(MainConnection(), code);
    else
        列表(code);
}

// Changes the composition of a stored rule at once, without waiting for the save button. The click
// has already moved the mark, so each refusal below has to put the old one back.
void frm工号规则设置::compositionClicked(int composition)
{
    QTreeWidgetItem* node = rules_->currentItem();
    if (!node || newRuleEntered_)
        return;
    StaffNumberRule r = ruleOf(node);
    if (composition == r.composition)
        return;
    // Another composition lists the rule's rows afresh.
    if (HasTypedDetails() && !Dialogs::Ask(kReopenStaffNumberRuleQuestion)) {
        markComposition(r.composition);
        return;
    }
    const QString caption = CompositionCaption(composition);
    bool confirmed = Dialogs::Ask(QStringLiteral("确定要改成") + caption + u'?');
    // More than the heading row means that details are listed, which calls for a second
    // confirmation and for the variant that deletes them.
    const bool hasRows = grid_->Rows() > 1;
    if (confirmed && hasRows)
        confirmed = Dialogs::Ask(QStringLiteral("您已经设置了具体的编码规则，是否确认要改成") + caption + QStringLiteral("?\r\n") +
                                 QStringLiteral("【提醒】如果选择[是]系统将自动删除已设置的具体规则"));
    if (!confirmed) {
        markComposition(r.composition);
        return;
    }
    try {
        // With 是 to deleting the rows, only those the grid lists go.
        r.revision = hasRows ? ChangeStaffNumberCompositionDeletingDetails(MainConnection(), r, composition, shownRows_)
                             : ChangeStaffNumberComposition(MainConnection(), r, composition);
        // Set before the new composition is shown: if the change itself fails, the handler marks
        // the old option again, but if only the listing fails, the mark stays on the composition
        // already stored.
        r.composition = composition;
        storeRule(node, r);
        showComposition(composition);
    } catch (const AppError& e) {
        showError(e);
        markComposition(r.composition);
    }
}

// ---- detail rows

void frm工号规则设置::列表(const QString& categoryCode)
{
    grid_->hide();
    grid_->setRows(1);
    shownRows_ = StaffNumberDetails(MainConnection(), categoryCode);
    // shownRows_ keeps what was read, for comparing and for passing to saves and deletions; rows_
    // takes the user's choices until they are saved.
    rows_ = shownRows_;
    grid_->setRows(1 + static_cast<int>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const StaffNumberDetail& d = rows_[i];
        const int r = static_cast<int>(i) + 1;
        grid_->setTextMatrix(r, 0, QString::number(r));
        grid_->setTextMatrix(r, 1, d.dept.isEmpty() ? QString() : 获取部门名称(d.dept));
        grid_->setTextMatrix(r, 2, d.deptNumberCode);
        grid_->setTextMatrix(r, 3, d.postCategory.isEmpty() ? QString() : 获取岗位名称(d.postCategory));
        grid_->setTextMatrix(r, 4, d.postNumberCode);
        // Filling the hidden id column marks the row as stored, which is what enables deletion in
        // gridClicked.
        grid_->setTextMatrix(r, 5, QString::number(d.id));
        // A department that has ended is not in the tree: its row shows none, and a save stores none.
    }
    grid_->show();
}

// Looks the name up in the department tree on this screen and not in the database; a code without
// a node gives an empty text.
QString frm工号规则设置::获取部门名称(const QString& deptCode) const
{
    const QTreeWidgetItem* node = FindDepartmentNode(departments_, deptCode);
    return node ? node->text(0) : QString();
}

QString frm工号规则设置::获取岗位名称(const QString& postCategoryCode) const
{
    // Post categories are found by the code in their item data; the caption returned is the text
    // the list itself shows.
    for (int i = 0; i < postCategories_->count(); ++i)
        if (postCategories_->item(i)->data(Qt::UserRole).toString() == postCategoryCode)
            return postCategories_->item(i)->text();
    return {};
}

// Closes whatever belongs to one cell, including the department panel, whose choice would
// otherwise be written to the row chosen next. The category panel belongs to the rule and is left
// alone.
void frm工号规则设置::hideEditors()
{
    cellEditor_->hide();
    deptButton_->hide();
    postButton_->hide();
    postCategories_->hide();
    deptPanel_->hide();
}

// Runs on a click and is also called directly after the current cell was set by code, from
// addDetailRow and from Enter in the editor, to bring up the editor that fits the column.
void frm工号规则设置::gridClicked()
{
    hideEditors();
    const int row = grid_->Row();
    // Row 0 is the heading and has no entry in rows_.
    if (row < 1 || row > static_cast<int>(rows_.size()))
        return;
    const bool stored = !grid_->TextMatrix(row, 5).isEmpty();
    // For a stored row the example uses its own department and post codes, and the code of the
    // shown rule as the category.
    if (stored)
        showExample(grid_->TextMatrix(row, 2), code_->text(), grid_->TextMatrix(row, 4));
    deleteRow_->setEnabled(stored);
    saveRow_->setEnabled(true);
    const int col = grid_->Col();
    // The model does not count the heading, so grid row 1 is model row 0.
    const QRect cell = grid_->visualRect(grid_->model()->index(row - 1, col));
    if (col == 1 || col == 3) {
        QPushButton* button = col == 1 ? deptButton_ : postButton_;
        // A square as high as the cell, at its right end: for a cell 100 wide and 20 high starting
        // at x = 200, right() is 299 and the button starts at 279.
        button->setGeometry(cell.right() - cell.height(), cell.top(), cell.height(), cell.height());
        button->show();
        button->raise();
    } else if (col == 2 || col == 4) {
        cellEditor_->setGeometry(cell);
        // Loaded with the cell's own text, so HasTypedDetails finds a difference only once
        // something has been typed.
        cellEditor_->setText(grid_->TextMatrix(row, col));
        cellEditor_->show();
        cellEditor_->raise();
        cellEditor_->setFocus();
    }
}

void frm工号规则设置::addDetailRow()
{
    // An id of 0 marks a row not yet saved. If the last row is such a one it is used again, so
    // repeated clicks do not pile up blank rows; the test for an empty vector must come first, as
    // back() needs an element.
    if (rows_.empty() || rows_.back().id != 0) {
        rows_.push_back(StaffNumberDetail{});
        // The blank counterpart keeps both vectors the same length and serves as the previous
        // state when the row is saved for the first time.
        shownRows_.push_back(StaffNumberDetail{});
        grid_->setRows(grid_->Rows() + 1);
    }
    // Goes to the last row, new or reused, and to its department column, so that gridClicked
    // offers the department button first.
    grid_->setRow(grid_->Rows() - 1);
    grid_->setCol(1);
    gridClicked();
}

void frm工号规则设置::chooseDepartment()
{
    const QTreeWidgetItem* node = departments_->currentItem();
    const int row = grid_->Row();
    // The row is tested again because the panel is a separate step from the click in the grid.
    // Name and code go to the grid and rows_ only; saveDetailRow writes them to the database.
    if (node && row >= 1 && row <= static_cast<int>(rows_.size())) {
        grid_->setTextMatrix(row, 1, node->text(0));
        rows_[static_cast<size_t>(row - 1)].dept = DepartmentCodeOf(node);
    }
    deptPanel_->hide();
}

void frm工号规则设置::choosePostCategory()
{
    const QListWidgetItem* item = postCategories_->currentItem();
    const int row = grid_->Row();
    if (item && row >= 1 && row <= static_cast<int>(rows_.size())) {
        grid_->setTextMatrix(row, 3, item->text());
        // The code is kept beside the visible text, since saving stores the code and the grid
        // holds nothing but the caption.
        rows_[static_cast<size_t>(row - 1)].postCategory = item->data(Qt::UserRole).toString();
    }
    postCategories_->hide();
}

void frm工号规则设置::saveDetailRow()
{
    const int row = grid_->Row();
    const QTreeWidgetItem* node = rules_->currentItem();
    if (row < 1 || row > static_cast<int>(rows_.size()) || !node)
        return;
    // Takes over text still standing in the open editor, so the save button works without pressing
    // Enter first.
    if (!cellEditor_->isHidden() && (grid_->Col() == 2 || grid_->Col() == 4))
        grid_->setTextMatrix(row, grid_->Col(), cellEditor_->text());
    // Worked on as a copy: if a part is missing or the save fails, rows_ and shownRows_ keep their
    // previous entries.
    StaffNumberDetail d = rows_[static_cast<size_t>(row - 1)];
    d.deptNumberCode = grid_->TextMatrix(row, 2);
    d.postNumberCode = grid_->TextMatrix(row, 4);
    // An empty name clears the code as well, so that what is stored agrees with what the row
    // shows.
    if (grid_->TextMatrix(row, 1).isEmpty())
        d.dept.clear();
    if (grid_->TextMatrix(row, 3).isEmpty())
        d.postCategory.clear();
    const int c = markedComposition();
    // Which parts are required depends on the composition; a text that comes back is the message
    // to show, and an empty one lets the save go on.
    const QString missing = MissingDetailParts(c, d);
    if (!missing.isEmpty())
        return void(Dialogs::Message(missing));
    try {
        grid_->setTextMatrix(row, 0, QString::number(row));
        // The row as last read or saved goes along with the new one, and the id comes back. Both
        // vectors then take the new state, so HasTypedDetails no longer sees the row as changed.
        d.id = SaveStaffNumberDetail(MainConnection(), ruleOf(node), shownRows_[static_cast<size_t>(row - 1)], d);
        rows_[static_cast<size_t>(row - 1)] = d;
        shownRows_[static_cast<size_t>(row - 1)] = d;
        grid_->setTextMatrix(row, 5, QString::number(d.id));
        hideEditors();
    } catch (const AppError& e) {
        showError(e);
    }
}

void frm工号规则设置::deleteDetailRow()
{
    const int row = grid_->Row();
    const QTreeWidgetItem* node = rules_->currentItem();
    // An id of 0 means the row was never stored, so there is nothing to delete in the database.
    // The range is tested first because the id is read from rows_ by index.
    if (row < 1 || row > static_cast<int>(rows_.size()) || rows_[static_cast<size_t>(row - 1)].id == 0 || !node)
        return;
    // The question names the department and post category if the row shows them; with neither it
    // reads "确认要删除 的编码规则?".
    QString question = QStringLiteral("确认要删除");
    if (!grid_->TextMatrix(row, 1).isEmpty())
        question += grid_->TextMatrix(row, 1) + QStringLiteral("部门");
    if (!grid_->TextMatrix(row, 3).isEmpty())
        question += QStringLiteral(" 岗位类别为：") + grid_->TextMatrix(row, 3);
    question += QStringLiteral(" 的编码规则?");
    if (!Dialogs::Ask(question))
        return;
    try {
        DeleteStaffNumberDetail(MainConnection(), ruleOf(node), shownRows_[static_cast<size_t>(row - 1)]);
        // Listing again renumbers the rows and rebuilds both vectors, so their indexes match the
        // grid after the gap.
        列表(ruleOf(node).categoryCode);
    } catch (const AppError& e) {
        showError(e);
    }
    // No cell is being edited after this, so both buttons wait for the next click in the grid,
    // where gridClicked sets them for the row chosen.
    deleteRow_->setEnabled(false);
    saveRow_->setEnabled(false);
    hideEditors();
}
