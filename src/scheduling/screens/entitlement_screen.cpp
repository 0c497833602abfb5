/*
 * Lets the user list the employees of one department, narrowed by employee and post categories,
 * and edit their annual leave days for one year. The pickers fill deptCode_, categoryNames_ and
 * postCategoryCodes_, and 刷新列表 turns these and the year into grid rows. A single text box laid
 * over the days column copies each change straight into the grid, so saving reads the grid alone.
 * listedYear_ and listedDays_ remember what was loaded; they must change together with the rows,
 * because saving relies on them rather than on the year box. Changing the year empties the list,
 * so rows of one year cannot be saved under another.
 */
#include "scheduling/screens/CalendarScreens.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

// Grid columns run 0 number, 1 category, 2 post, 3 staff number, 4 name, 5 and 6 service years, 7
// days, 8 filler, 9 record id. The heading text in the constructor and the cells array in 刷新列表
// must keep this order.
constexpr int kDaysCol = 7;
constexpr int kFillerCol = 8;
constexpr int kIdCol = 9;

// A flat button paints no background of its own unless its border is the style sheet's too.
QPushButton* barButton(QWidget* parent, const char* name, const QString& text, const QString& style)
{
    QPushButton* b = Make::FlatButton(parent, name, text);
    // Flat, but the button with the focus is framed in its text colour, so a keyboard user sees it.
    b->setStyleSheet(QStringLiteral("QPushButton { %1 border: 1px solid transparent; } QPushButton:focus { border: 1px dotted; }").arg(style));
    // The drop-down panels narrow their buttons afterwards with setFixedWidth, which leaves this
    // height in force.
    b->setFixedSize(1035 / kTwipsPerPixel, 255 / kTwipsPerPixel + 4);
    return b;
}

// A column of `heading` followed by `blanks` blanks, centred.
QString column(const QString& heading, int blanks)
{
    // The blanks pad the heading to set the column's width: column("序", 3) gives "^序" and three
    // blanks.
    return u'^' + heading + QString(blanks, u' ');
}

} // namespace

// Builds the widgets first, then the connections, then loads data. The order matters: setting the
// year at the end already fires clearList, which uses grid_ and editor_.
frm员工年假设置::frm员工年假设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工年假设置"));
    setWindowTitle(QStringLiteral("员工年假设置"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1_0"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("QWidget#Picture1_0 { background: rgb(186, 223, 254); }"));
    dept_ = Make::Edit(bar, "Text1");
    categories_ = Make::Edit(bar, "Text2");
    postCategories_ = Make::Edit(bar, "Text3");
    for (QLineEdit* e : {dept_, categories_, postCategories_})
        e->setReadOnly(true);
    dept_->setMinimumWidth(160);
    categories_->setMinimumWidth(100);
    postCategories_->setMinimumWidth(100);
    deptButton_ = Make::Button(bar, "Command1_0", QStringLiteral("▼"));
    auto* catButton = Make::Button(bar, "Command1_1", QStringLiteral("▼"));
    auto* postButton = Make::Button(bar, "Command1_2", QStringLiteral("▼"));
    for (QPushButton* b : {deptButton_, catButton, postButton})
        b->setFixedWidth(24);
    year_ = Make::Edit(bar, "Text4");
    year_->setMaxLength(4);
    year_->setAlignment(Qt::AlignCenter);
    year_->setFixedWidth(645 / kTwipsPerPixel + 10);
    const QString barStyle = QStringLiteral("color: white; background: rgb(14, 118, 180);");
    auto* refresh = barButton(bar, "Label2_0", QStringLiteral("刷新"), barStyle);
    auto* save = barButton(bar, "Label2_1", QStringLiteral("保存"), barStyle);
    auto* exit = barButton(bar, "Label2_2", QStringLiteral("退出"), barStyle);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(3);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("部门"), "Label1_0"));
    barLayout->addWidget(dept_);
    barLayout->addWidget(deptButton_);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("员工类别"), "Label1_1"));
    barLayout->addWidget(categories_);
    barLayout->addWidget(catButton);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("岗位类别"), "Label1_2"));
    barLayout->addWidget(postCategories_);
    barLayout->addWidget(postButton);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("年度"), "Label1_3"));
    barLayout->addWidget(year_);
    barLayout->addWidget(refresh);
    barLayout->addWidget(save);
    barLayout->addWidget(exit);
    barLayout->addStretch();

    // Nine headings and a closing bar make ten columns, the last one unnamed and used for the
    // record id.
    grid_ = Make::Grid(this, "MSFlexGrid1", column(QStringLiteral("序"), 3) + u'|' + column(QStringLiteral("类别"), 52) + u'|' +
                     column(QStringLiteral("岗位"), 36) + u'|' + column(QStringLiteral("工号"), 17) + u'|' +
                     column(QStringLiteral("姓名"), 18) + u'|' + column(QStringLiteral("工龄"), 3) + u'|' +
                     column(QStringLiteral("司龄"), 2) + u'|' + column(QStringLiteral("年假天数"), 4) + u'|' +
                     column({}, 18) + u'|');
    grid_->setFixedCols(7);
    // Zero width hides the id but leaves its text readable, and 保存设置 depends on it.
    grid_->setColWidth(kIdCol, 0);
    for (int c = 0; c < grid_->Cols(); ++c)
        grid_->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    grid_->setMinimumSize(200, 120);

    // Being a child of the viewport puts the box in the same coordinates as visualRect, so
    // openEditor can use the cell's rectangle unchanged.
    editor_ = Make::Edit(grid_->viewport(), "Text5");
    editor_->setFrame(false);
    editor_->setAlignment(Qt::AlignCenter);
    editor_->setStyleSheet(QStringLiteral("background: rgb(227, 255, 250);"));
    editor_->hide();

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Picture1_1"));
    bottom->setFixedHeight(3);
    bottom->setAutoFillBackground(true);
    bottom->setStyleSheet(QStringLiteral("background: rgb(186, 223, 254);"));
    QStatusBar* status = MakeCaptionOnlyStatusBar(this);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 0, 2, 0);
    main->setSpacing(2);
    main->addWidget(bar);
    main->addWidget(grid_, 1);
    main->addWidget(bottom);
    main->addWidget(status);

    // The drop-downs lie over the list, hidden until their buttons open them.
    tree_ = Make::Tree(this, "TreeView1");
    // Placed by hand and kept out of the layout, so opening it covers the grid instead of pushing
    // it down.
    tree_->setGeometry(2, 32, 4680 / kTwipsPerPixel, 7230 / kTwipsPerPixel);
    tree_->hide();
    // Builds one multiple-choice list with its button panel directly below it. The list and panel
    // come back through the reference parameters, which are the form's own members; the two
    // buttons are returned for the caller to connect.
    auto makeList = [this](const char* listName, const char* panelName, const char* check, const char* ok,
                           const char* cancel, int left, QListWidget*& list, QWidget*& panel) {
        list = new QListWidget(this);
        list->setObjectName(QString::fromUtf8(listName));
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->setGeometry(left / kTwipsPerPixel, 32, 3495 / kTwipsPerPixel, 4875 / kTwipsPerPixel);
        list->hide();
        panel = new QWidget(this);
        panel->setObjectName(QString::fromUtf8(panelName));
        panel->setGeometry(left / kTwipsPerPixel, 32 + 4875 / kTwipsPerPixel, 3495 / kTwipsPerPixel, 345 / kTwipsPerPixel + 6);
        panel->setAutoFillBackground(true);
        auto* all = new QCheckBox(QStringLiteral("全部"), panel);
        all->setObjectName(QString::fromUtf8(check));
        const QString style = QStringLiteral("color: white; background: rgb(192, 192, 0);");
        auto* okButton = barButton(panel, ok, QStringLiteral("确定"), style);
        auto* cancelButton = barButton(panel, cancel, QStringLiteral("取消"), style);
        okButton->setFixedWidth(765 / kTwipsPerPixel);
        cancelButton->setFixedWidth(765 / kTwipsPerPixel);
        auto* h = new QHBoxLayout(panel);
        h->setContentsMargins(2, 1, 2, 1);
        h->addWidget(all);
        h->addStretch();
        h->addWidget(okButton);
        h->addWidget(cancelButton);
        panel->hide();
        // The clicked signal comes from the user's click, not from setChecked. The capture copies
        // the pointer, so it stays good after makeList's reference parameter is gone; list must
        // therefore be assigned before this point.
        connect(all, &QCheckBox::clicked, this, [list](bool on) {
            if (on)
                list->selectAll();
            else
                list->clearSelection();
        });
        return std::pair{okButton, cancelButton};
    };
    auto [ok1, cancel1] = makeList("List1", "Picture2", "Check1", "Label2_3", "Label2_4", 5160, list1_, panel2_);
    auto [ok2, cancel2] = makeList("List2", "Picture3", "Check2", "Label2_6", "Label2_5", 9150, list2_, panel3_);

    connect(deptButton_, &QPushButton::clicked, this, [this] { toggle(tree_, nullptr); });
    connect(catButton, &QPushButton::clicked, this, [this] { toggle(list1_, panel2_); });
    connect(postButton, &QPushButton::clicked, this, [this] { toggle(list2_, panel3_); });
    SetClickKind(tree_, ClickKind::Acts);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { chooseDepartment(node); });
    connect(ok1, &QPushButton::clicked, this, [this] { confirmCategories(list1_, categories_, panel2_, categoryNames_); });
    // Cancelling only hides the list. categoryNames_ and its text box keep the last confirmed
    // choice.
    connect(cancel1, &QPushButton::clicked, this, [this] {
        list1_->hide();
        panel2_->hide();
    });
    connect(ok2, &QPushButton::clicked, this,
            [this] { confirmCategories(list2_, postCategories_, panel3_, postCategoryCodes_); });
    connect(cancel2, &QPushButton::clicked, this, [this] {
        list2_->hide();
        panel3_->hide();
    });
    TakeKeysAsDropDown(tree_, [this] { tree_->hide(); });
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // by name. Going through click() keeps the key and the button on one path.
    TakeKeysWhileShown(list1_, [cancel = cancel1] { cancel->click(); }, {panel2_});
    TakeKeysWhileShown(list2_, [cancel = cancel2] { cancel->click(); }, {panel3_});
    connect(refresh, &QPushButton::clicked, this, [this] {
        // A department pick refreshes quietly; the button tells what is missing.
        if (deptCode_.isEmpty() || categoryNames_.isEmpty() || postCategoryCodes_.isEmpty())
            InformExe(QStringLiteral("请先选择部门、员工类别和岗位类别"));
        else
            刷新列表();
    });
    connect(save, &QPushButton::clicked, this, [this] { 保存设置(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    SetClickKind(grid_, ClickKind::Edits);
    // A click on any column leads to the days cell, since openEditor moves the column itself.
    connect(grid_, &FlexGrid::Click, this, [this] {
        tree_->hide();
        openEditor();
    });
    connect(year_, &QLineEdit::textChanged, this, [this] { clearList(); });
    // Each change reaches the grid at once, so closing the box has nothing left to store. The
    // range check drops changes that arrive when no row is being edited, when editorRow_ is -1.
    connect(editor_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (editorRow_ >= 1 && editorRow_ < grid_->Rows())
            grid_->setTextMatrix(editorRow_, kDaysCol, text);
    });
    OnKeyPress(editor_, [this](int key) {
        if (key == kKeyEnter) {
            // The grid takes the focus back on the edited cell, so the keys go on from there.
            const int row = editorRow_;
            // Must be read before closeEditor, because a hidden widget loses the focus; the row is
            // saved first for the same reason, as closeEditor resets it to -1.
            const bool focused = editor_->hasFocus();
            closeEditor();
            if (focused && row >= 1 && row < grid_->Rows()) {
                grid_->setRow(row);
                grid_->setCol(kDaysCol);
                grid_->setFocus(Qt::OtherFocusReason);
            }
            return 0;
        }
        // Returning 0 swallows the key, so only digits and Backspace get through to the box.
        return (key >= '0' && key <= '9') || key == kKeyBackspace ? key : 0;
    });

    MaximiseOnActivation(this);
    resize(1000, 620);
    Guarded([&] {
        // Set before the database is touched, so the year is filled in even if a query below
        // throws.
        year_->setText(QString::number(Today().year()));
        LoadDepartmentTree();
        Database& db = MainConnection();
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 ORDER BY 类别编号"))) {
            auto* item = new QListWidgetItem(r.text(u"类别编号") + u' ' + r.text(u"类别名称"), list1_);
            // Employee categories are filtered by name, so the name is stored here, while the post
            // categories below store their code. Swapping either would make LoadEntitlements
            // compare the wrong values.
            item->setData(Qt::UserRole, r.text(u"类别名称"));
        }
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别 ORDER BY 岗位类别编号"))) {
            auto* item = new QListWidgetItem(r.text(u"岗位类别编号") + u' ' + r.text(u"岗位类别名称"), list2_);
            item->setData(Qt::UserRole, r.text(u"岗位类别编号"));
        }
    });
}

// Staff whose department holds the HR right get the whole tree; others get the departments of
// their own posts. The earlier choice is dropped, since its node may no longer be there.
void frm员工年假设置::LoadDepartmentTree()
{
    Database& db = MainConnection();
    tree_->clear();
    if (CurrentDepartmentHasRight(db, kRightHr)) {
        FillDepartmentTree(tree_, DepartmentTree::Load(db, SiblingOrder::Code));
        tree_->expandAll();
    } else {
        获取部门列表();
    }
    dept_->clear();
    deptCode_.clear();
    // A single department without children leaves nothing to choose, so it is taken at once and
    // the button hidden. With an empty tree the count test fails first, topLevelItem(0) is not
    // read, and deptCode_ stays empty.
    const bool fixed = tree_->topLevelItemCount() == 1 && tree_->topLevelItem(0)->childCount() == 0;
    if (fixed) {
        dept_->setText(tree_->topLevelItem(0)->text(0));
        deptCode_ = DepartmentCodeOf(tree_->topLevelItem(0));
    }
    deptButton_->setVisible(!fixed);
}

// Adds to the tree without clearing it, so the caller must have done that. Posts in departments A,
// B and A give two nodes, A then B, because the second A is already found.
void frm员工年假设置::获取部门列表()
{
    // The departments of the user's own posts, side by side, each once.
    for (const SqlRow& r : MainConnection().rows(
             QStringLiteral("SELECT d.职能部门编号, d.职能部门名称 FROM 岗位信息new p "
                            "INNER JOIN 职能部门new d ON p.职能部门代号 = d.职能部门编号 WHERE p.工号 = ? ORDER BY p.岗位代号"),
             {CurrentStaffNo()})) {
        const QString code = r.text(u"职能部门编号");
        if (!FindDepartmentNode(tree_, code))
            tree_->addTopLevelItem(MakeDepartmentNode(code, r.text(u"职能部门名称")));
    }
}

// Shows or hides one drop-down; panel is null for the department tree, which has no buttons.
void frm员工年假设置::toggle(QWidget* list, QWidget* panel)
{
    const bool show = list->isHidden();
    list->setVisible(show);
    if (panel)
        panel->setVisible(show);
    if (show) {
        // The drop-downs share their parent with the grid, so they must be raised to lie above it.
        list->raise();
        if (panel)
            panel->raise();
    }
}

// Picks the department and lists its employees right away. If a category choice is still missing,
// 刷新列表 returns without a message.
void frm员工年假设置::chooseDepartment(QTreeWidgetItem* node)
{
    if (!node)
        return;
    dept_->setText(node->text(0));
    deptCode_ = DepartmentCodeOf(node);
    tree_->hide();
    刷新列表();
}

// Copies the selection into the text box and into chosen, both in list order. With "01 A" and "03
// C" selected, the box reads "01 A,03 C"; chosen gets A and C from the first list, but 01 and 03
// from the second. No selection leaves both empty, and the refresh button then asks for a choice.
// The grid is not reloaded here.
void frm员工年假设置::confirmCategories(QListWidget* list, QLineEdit* box, QWidget* panel, QStringList& chosen)
{
    QStringList texts;
    chosen.clear();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->isSelected()) {
            texts << item->text();
            chosen << item->data(Qt::UserRole).toString();
        }
    }
    box->setText(texts.join(u','));
    list->hide();
    panel->hide();
}

// Leaves just the heading row; a listedYear_ of 0 marks that nothing is loaded and makes 保存设置
// refuse.
void frm员工年假设置::clearList()
{
    closeEditor();
    grid_->setRows(1);
    listedYear_ = 0;
}

// Stores nothing, as the text is already in the grid. The -1 keeps later text changes from
// reaching a row.
void frm员工年假设置::closeEditor()
{
    editor_->hide();
    editorRow_ = -1;
}

// Reloads the grid from the three choices and the year, discarding unsaved figures. Missing
// choices end it quietly, a malformed year with a message.
void frm员工年假设置::刷新列表()
{
    closeEditor();
    if (deptCode_.isEmpty() || categoryNames_.isEmpty() || postCategoryCodes_.isEmpty())
        return;
    const auto year = ParseFourDigitYear(year_->text());
    if (!year) {
        grid_->setRows(1);
        InformExe(QStringLiteral("年度必须是四位数字"));
        return;
    }
    Guarded([&] {
        // Runs before the grid is touched, so if the query throws, the old rows, listedDays_ and
        // listedYear_ still belong together.
        const auto lines = LoadEntitlements(MainConnection(), deptCode_, categoryNames_, postCategoryCodes_, *year);
        const QDate today = Today();
        grid_->setUpdatesEnabled(false);
        // Dropping to the heading first discards the old rows with their contents before the new
        // ones are made.
        grid_->setRows(1);
        grid_->setRows(static_cast<int>(lines.size()) + 1);
        // Entry i belongs to grid row i + 1; 保存设置 uses the same offset to find the figure a row
        // was loaded with.
        listedDays_.clear();
        for (const EntitlementLine& l : lines)
            listedDays_.push_back(l.days);
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            const EntitlementLine& l = lines[static_cast<size_t>(i)];
            const int r = i + 1;
            // An id of 0 becomes an empty cell, which 保存设置 reads as an employee with no stored
            // record.
            const QString cells[] = {QString::number(r), l.employeeCategory, l.postCategoryName, l.staffNo, l.name,
                                     ServiceYearsText(l.workStart, today), ServiceYearsText(l.joined, today),
                                     QString::number(l.days), QString(), l.id ? QString::number(l.id) : QString()};
            for (int c = 0; c < 10; ++c)
                grid_->setTextMatrix(r, c, cells[c]);
        }
        for (int c = 0; c < grid_->Cols(); ++c)
            grid_->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
        grid_->setUpdatesEnabled(true);
        // Taken from the parsed year that the query used, and set once the rows are in place.
        listedYear_ = *year;
    });
}

// Checks every row before writing any, so one bad figure in row 5 also holds back rows 1 to 4. All
// rows are handed over, changed or not, each with the figure it was loaded with.
void frm员工年假设置::保存设置()
{
    closeEditor();
    if (grid_->Rows() <= 1 || listedYear_ == 0) {
        InformExe(QStringLiteral("没有要保存的年假天数"));
        return;
    }
    std::vector<EntitlementEdit> edits;
    bool anything = false;
    for (int r = 1; r < grid_->Rows(); ++r) {
        const auto days = ParseEntitlementDays(grid_->TextMatrix(r, kDaysCol));
        if (!days) {
            InformExe(QStringLiteral("第%1行的年假天数必须是整数").arg(r));
            return;
        }
        // The days as listed: what the row must still hold when it is written.
        const int listed = static_cast<size_t>(r - 1) < listedDays_.size() ? listedDays_[static_cast<size_t>(r - 1)] : 0;
        EntitlementEdit e{grid_->TextMatrix(r, 3), !grid_->TextMatrix(r, kIdCol).isEmpty(), *days, listed};
        // A row without a record and with 0 days holds nothing worth storing. A list made up of
        // such rows is refused, while one stored record set to 0 is enough to go on, so an
        // entitlement can be brought back to zero.
        anything = anything || e.hadRow || e.days != 0;
        edits.push_back(std::move(e));
    }
    if (!anything) {
        InformExe(QStringLiteral("没有要保存的年假天数"));
        return;
    }
    Guarded([&] {
        SaveEntitlements(MainConnection(), listedYear_, edits);
        // Reading back gives new records their ids and renews listedDays_ for the next save. If
        // the save throws, this is skipped and the typed figures stay in the grid.
        刷新列表();
    });
}

// Lays the text box over the days cell of the current row. An empty list or the heading row leaves
// it closed.
void frm员工年假设置::openEditor()
{
    closeEditor();
    if (grid_->Rows() <= 1)
        return;
    const int row = grid_->Row();
    if (row < 1)
        return;
    grid_->setCol(kDaysCol);
    editorRow_ = row;
    // Model rows leave out the fixed heading rows but columns are counted in full: with one
    // heading row, grid row 3 is model row 2.
    const QRect cell = grid_->visualRect(grid_->model()->index(row - grid_->FixedRows(), kDaysCol));
    editor_->setGeometry(cell);
    {
        // Loading the cell's own text is not an edit, so its signal is held back; the block ends
        // with the scope, before the user can type.
        const QSignalBlocker block(editor_);
        editor_->setText(grid_->TextMatrix(row, kDaysCol));
    }
    editor_->show();
    editor_->raise();
    editor_->selectAll();
    editor_->setFocus();
}

// Gives the filler column the width left over beside columns 0 to 7.
void frm员工年假设置::fitLastColumn()
{
    int used = 0;
    for (int c = 0; c <= kDaysCol; ++c)
        used += grid_->ColWidth(c);
    // Column widths are in twips and the viewport in pixels, hence the conversion.
    const int room = grid_->viewport()->width() * kTwipsPerPixel - used;
    // With 1000 twips left the filler gets 640, and with 200 it is closed; from 270 to 359 its
    // width stays as it was.
    if (room < 270)
        grid_->setColWidth(kFillerCol, 0);
    else if (room - 360 >= 0)
        grid_->setColWidth(kFillerCol, room - 360);
}

void frm员工年假设置::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitLastColumn();
}
