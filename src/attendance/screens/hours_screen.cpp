// Hours-based attendance pairs and the mapping of the hours sheet's quantities to attendance items.
#include "attendance/screens/SettingsScreens.h"

#include "attendance/screens/settings_ui.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/screens/StatusBars.h"

#include <QComboBox>
#include <algorithm>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace SettingsUi;

// ---------------------------------------------------------------- frm按工时考勤设置

frm按工时考勤设置::frm按工时考勤设置(QWidget* parent) : Form(parent)
{
    // The widgets are built and wired first and the data is loaded at the end, because the loading
    // step writes into the tree, the category list, the date box and the grid. The chosen
    // department lives in deptCode_ and deptName_, which the add and save buttons read later.
    setObjectName(QStringLiteral("frm按工时考勤设置"));
    setWindowTitle(QStringLiteral("按工时考勤设置"));
    TreeView1 = Make::Tree(this, "TreeView1");
    List1 = Make::List(this, "List1");
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    DTPicker1 = Make::DateBox(this, "DTPicker1");
    // Column 5 has no heading and carries the category code. A row loaded from the database has
    // that code there; a row added on screen but not yet saved has it empty. Command1_Click,
    // Command2_Click and Command3_Click all tell the two kinds of row apart by this cell, so keep
    // its position.
    MSFlexGrid1 = Grid(this, "MSFlexGrid1",
                       {QStringLiteral("序"), QStringLiteral("部门编号"), QStringLiteral("部门名称"), QStringLiteral("岗位类别名称"),
                        QStringLiteral("设置日期"), QString()},
                       true);
    auto* add = Make::Button(this, "Command1", QStringLiteral("新增"));
    auto* save = Make::Button(this, "Command2", QStringLiteral("确定"));
    auto* end = Make::Button(this, "Command3", QStringLiteral("终止"));
    auto* exit = Make::Button(this, "Command4", QStringLiteral("退出"));

    auto* left = new QVBoxLayout;
    left->addWidget(Make::Label(this, QStringLiteral("职能部门列表")));
    left->addWidget(TreeView1, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(Make::Label(this, QStringLiteral("岗位类别")));
    middle->addWidget(List1, 1);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(Make::Label(this, QStringLiteral("日期")));
    dateRow->addWidget(DTPicker1);
    middle->addLayout(dateRow);
    auto* right = new QVBoxLayout;
    right->addWidget(Make::Label(this, QStringLiteral("按工时考勤设置清单")));
    right->addWidget(MSFlexGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {add, save, end, exit})
        buttons->addWidget(b);
    right->addLayout(buttons);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 2);
    row->addLayout(middle, 2);
    row->addLayout(right, 4);
    QStatusBar* bar = MakeCaptionStatusBar(this, {StatusPanel::Date, StatusPanel::Time});
    SetStatusPanel(bar, 2, CurrentDeptName() + u' ');
    SetStatusPanel(bar, 4, CurrentPostName() + u' ');
    auto* main = new QVBoxLayout(this);
    main->addLayout(row, 1);
    main->addWidget(bar);
    resize(900, 560);

    // Qt sends itemClicked for a mouse click, not for setCurrentItem, so the preselection further
    // down has to set the department fields itself.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    connect(add, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(save, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(end, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    CenterInMainWindow(this);
    Guarded([this] {
        Database& db = MainConnection();
        DTPicker1->setDate(Today());
        FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::DisplayPosition));
        // Preselects the first root so that the add button has a department to work with from the
        // start. With an empty tree deptCode_ stays empty and Command1_Click returns at once.
        if (QTreeWidgetItem* first = TreeView1->topLevelItem(0)) {
            TreeView1->setCurrentItem(first);
            deptCode_ = DepartmentCodeOf(first);
            // Takes the name after the first blank: for "01 Office" the blank is at 2 and mid(3)
            // gives "Office". Without a blank indexOf returns -1, so mid(0) keeps the whole text.
            deptName_ = first->text(0).mid(first->text(0).indexOf(u' ') + 1);
            first->setExpanded(true);
        }
        std::vector<CodeName> categories = PostCategories(db);
        // Shorter codes come first and codes of equal length compare as text, which puts numbers
        // of unequal length in numeric order: "2", "9", "10". A plain text comparison would give
        // "10", "2", "9". Codes that are equal keep the order PostCategories returned.
        std::stable_sort(categories.begin(), categories.end(), [](const CodeName& a, const CodeName& b) {
            return a.code.size() != b.code.size() ? a.code.size() < b.code.size() : a.code < b.code;
        });
        for (const CodeName& c : categories) {
            // Passing List1 as parent inserts the item and makes the list its owner. The bare code
            // goes into UserRole so that Command1_Click need not cut it out of the visible text.
            auto* item = new QListWidgetItem(c.text(), List1);
            item->setData(Qt::UserRole, c.code);
        }
        // The first filling passes an empty code instead of deptCode_, so the rows shown at
        // opening are not tied to the preselected department. This is why later handlers read the
        // department from the row itself.
        fillList({});
    });
}

void frm按工时考勤设置::fillList(const QString& deptCode)
{
    // Clearing comes before the load, so rows still waiting to be saved are dropped here, even
    // when the load then throws. Every caller that refills the grid therefore discards unsaved
    // additions.
    ClearGrid(MSFlexGrid1);
    for (const HoursSetting& h : LoadHoursSettings(MainConnection(), deptCode)) {
        // The values land in columns 1 to 5, with the category code last. That filled code marks
        // the row as stored.
        const int row = AppendRow(MSFlexGrid1, {h.deptCode, h.deptName, h.categoryName, h.start.toString(Qt::ISODate),
                                                h.categoryCode});
        // Row 0 is the heading, so shading starts with the first data row and then takes every
        // second one. The colour number holds blue in its high byte and red in its low byte: E4 is
        // 228, EE is 238, FF is 255.
        if (row % 2 == 1)
            for (int c = 1; c <= 4; ++c)
                MSFlexGrid1->setCellBackColorAt(row, c, 0xE4EEFFu);  // RGB(255, 238, 228)
    }
}

void frm按工时考勤设置::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The department fields change before the grid is refilled, so rows added afterwards carry the
    // new code. The refill also removes pending rows of the department left behind, which
    // Command2_Click relies on when it saves all pending rows under one code.
    deptCode_ = DepartmentCodeOf(node);
    deptName_ = node->text(0).mid(node->text(0).indexOf(u' ') + 1);
    Guarded([this] { fillList(deptCode_); });
}

void frm按工时考勤设置::Command1_Click()
{
    if (deptCode_.isEmpty())
        return;
    // Both lists grow together: codes serve the duplicate check, texts become the visible category
    // of the new rows.
    QStringList codes, texts;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->isSelected()) {
            codes << List1->item(i)->data(Qt::UserRole).toString();
            texts << List1->item(i)->text();
        }
    if (codes.isEmpty())
        return;
    // The whole grid is checked before a row is added, so one duplicate among several chosen
    // categories stops them all and leaves the grid as it was. Rows of other departments are
    // passed over, since the same category may stand under several departments.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        if (MSFlexGrid1->TextMatrix(r, 1) != deptCode_)
            continue;
        // A stored row gives its code from column 5. A pending row has none there, but its column
        // 3 holds the full list text, from which CodePart takes the code. Without this second path
        // a category could be added twice before saving.
        const QString code = MSFlexGrid1->TextMatrix(r, 5).isEmpty() ? CodePart(MSFlexGrid1->TextMatrix(r, 3))
                                                                     : MSFlexGrid1->TextMatrix(r, 5);
        if (codes.contains(code)) {
            Dialogs::Message(QStringLiteral("该部门已存在相同的岗位类别！请重新选择"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("提醒"));
            return;
        }
    }
    for (const QString& text : texts) {
        // The empty last value leaves column 5 blank and so marks the row as pending;
        // Command2_Click collects exactly the rows with that blank.
        const int row = AppendRow(MSFlexGrid1, {deptCode_, deptName_, text, DTPicker1->date().toString(Qt::ISODate), QString()});
        // Shows 0 in the number column for a row that is not stored yet. The code does not read
        // this 0 back; the state of the row hangs on column 5.
        MSFlexGrid1->setTextMatrix(row, 0, QStringLiteral("0"));
    }
}

void frm按工时考勤设置::Command2_Click()
{
    if (MSFlexGrid1->Rows() <= 1)
        return;
    // Gathers the category codes of the pending rows. Stored rows are skipped, and if all rows are
    // stored the method ends without writing or showing a message.
    QStringList codes;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, 5).isEmpty())
            codes << CodePart(MSFlexGrid1->TextMatrix(r, 3));
    if (codes.isEmpty())
        return;
    Guarded([&] {
        // Pending rows all belong to the chosen department: another department's click drops them.
        AddHoursSettings(MainConnection(), deptCode_, codes, DTPicker1->date(), CurrentStaffNo());
        Plain(QStringLiteral("保存成功！"));
        // Reloading turns the pending rows into stored ones, with their codes in column 5. If the
        // save throws, this line is not reached and the pending rows stay in the grid for another
        // attempt.
        fillList(deptCode_);
    });
}

void frm按工时考勤设置::Command3_Click()
{
    const int row = MSFlexGrid1->Row();
    // Refuses an empty grid, the heading row and a pending row. The last has no stored setting to
    // end, which its empty column 5 shows.
    if (MSFlexGrid1->Rows() <= 1 || row < 1 || MSFlexGrid1->TextMatrix(row, 5).isEmpty())
        return Plain(QStringLiteral("请选择要终止的岗位类别！"));
    if (!Dialogs::Ask(QStringLiteral("确定要终止该岗位类别按工时计划考勤吗？"), QStringLiteral("提醒"), MsgIcon::None))
        return;
    // The department comes from the row and not from deptCode_, because the list filled at opening
    // can hold rows that do not belong to the department selected in the tree.
    const QString dept = MSFlexGrid1->TextMatrix(row, 1);
    Guarded([&] {
        // Column 4 was written in ISO form, so the text converts back to the same date. It goes
        // along with department and category to tell EndHoursSetting which setting the user was
        // looking at. The date box, which gives the start date when saving, gives the end date
        // here.
        const QDate shownStart = QDate::fromString(MSFlexGrid1->TextMatrix(row, 4), Qt::ISODate);
        // A false result means the setting had already been ended, for instance from another
        // workstation. The list is reloaded in both cases, so an outdated row does not stay on
        // screen.
        if (!EndHoursSetting(MainConnection(), dept, MSFlexGrid1->TextMatrix(row, 5), shownStart, DTPicker1->date()))
            Plain(QStringLiteral("该设置已被终止！"));
        else
            Plain(QStringLiteral("已成功终止该岗位类别！"));
        fillList(dept);
    });
}

// ---------------------------------------------------------------- frm对应考勤项目设置

frm对应考勤项目设置::frm对应考勤项目设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm对应考勤项目设置"));
    setWindowTitle(QStringLiteral("对应考勤项目设置"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Text3 = Make::Edit(this, "Text3");
    MSFlexGrid1 = Grid(this, "MSFlexGrid1",
                       {QStringLiteral("序"), QStringLiteral("综合工时项目名称"), QStringLiteral("考勤类别"), QStringLiteral("考勤项目名称"),
                        QStringLiteral("备注"), QString()},
                       false);
    EndHeaderAtLastColumn(MSFlexGrid1);
    Command1 = Make::Button(this, "Command1", QStringLiteral("新增"));
    auto* save = Make::Button(this, "Command2", QStringLiteral("确定"));
    Command3 = Make::Button(this, "Command3", QStringLiteral("删除"));
    auto* exit = Make::Button(this, "Command4", QStringLiteral("退出"));

    auto* band = Make::Label(this, QStringLiteral("工时项目对应考勤项目设置"));
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称"), Combo1);
    form->addRow(QStringLiteral("考勤类别"), Combo2);
    form->addRow(QStringLiteral("考勤项目"), Combo3);
    form->addRow(QStringLiteral("备注"), Text3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {Command1, save, Command3, exit})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(band);
    main->addLayout(form);
    main->addLayout(buttons);
    main->addWidget(MSFlexGrid1, 1);
    resize(640, 480);

    // QComboBox sends activated when the user picks an entry, not when code calls setCurrentIndex.
    // MSFlexGrid1_Click therefore calls Combo2_Click itself after selecting a category.
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(save, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    CenterInMainWindow(this);
    Combo1->addItems(kHoursQuantities);
    // Filling an empty combo box selects its first entry. Resetting to -1 forces a real choice,
    // which Command2_Click checks for.
    Combo1->setCurrentIndex(-1);
    try {
        // The existing mappings are loaded before the categories, so they remain visible if
        // loading the categories fails.
        fillList();
        for (const AttendanceCategory& c : LoadAttendanceCategories(MainConnection()))
            Combo2->addItem(c.code + u' ' + c.name, c.code);
        Combo2->setCurrentIndex(-1);
    } catch (const AppError&) {
        // An opening that fails keeps what was filled, as the screen always did.
    }
}

bool frm对应考勤项目设置::adding() const
{
    // The caption of Command1 is the mode flag: "取消" means a new mapping is being entered, any
    // other caption means editing. There is no separate field, so changing the caption or this
    // text changes how Command2_Click saves.
    return Command1->text() == QStringLiteral("取消");
}

void frm对应考勤项目设置::fillList()
{
    ClearGrid(MSFlexGrid1);
    // The records are kept beside the grid because the grid shows names, while an update needs the
    // complete record as it was loaded. Command2_Click looks it up here.
    mappings_ = LoadQuantityMappings(MainConnection());
    for (const QuantityMapping& m : mappings_)
        AppendRow(MSFlexGrid1, {m.quantity, m.categoryName, m.itemName, m.remark, QString()});
}

void frm对应考勤项目设置::Combo2_Click()
{
    if (Combo2->currentIndex() < 0)
        return;
    Guarded([this] {
        // The old items are removed before the load, so a failed load leaves the box empty and
        // items of the previous category cannot be chosen for the new one.
        Combo3->clear();
        for (const CodeName& item : ItemsOfCategory(MainConnection(), Combo2->currentData().toString()))
            Combo3->addItem(item.text(), item.code);
        Combo3->setCurrentIndex(-1);
    });
}

void frm对应考勤项目设置::MSFlexGrid1_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    // Finds the entry whose text after the first blank equals the name in the grid: "03 Leave"
    // matches "Leave". An entry without a blank is compared whole. The first match wins, and
    // without a match the box keeps its selection.
    const auto selectAfterBlank = [](QComboBox* box, const QString& text) {
        for (int i = 0; i < box->count(); ++i) {
            const QString t = box->itemText(i);
            if (t.mid(t.indexOf(u' ') + 1) == text) {
                box->setCurrentIndex(i);
                return true;
            }
        }
        return false;
    };
    const int q = Combo1->findText(MSFlexGrid1->TextMatrix(row, 1));
    if (q >= 0)
        Combo1->setCurrentIndex(q);
    // The order matters: Combo2_Click refills Combo3 with the items of this category, and the item
    // can be found there only after that. Searching first would look through the items of the
    // category shown before.
    if (selectAfterBlank(Combo2, MSFlexGrid1->TextMatrix(row, 2)))
        Combo2_Click();
    selectAfterBlank(Combo3, MSFlexGrid1->TextMatrix(row, 3));
    Text3->setText(MSFlexGrid1->TextMatrix(row, 4));
    // Showing a stored row also ends the add mode: deleting is allowed again and the caption
    // returns to "新增", so the next save is an update.
    Command3->setEnabled(true);
    Command1->setText(QStringLiteral("新增"));
}

void frm对应考勤项目设置::Command1_Click()
{
    // One button starts and cancels an entry. Starting clears the three choices and blocks
    // deleting, since the entry has no stored row yet.
    if (!adding()) {
        Combo1->setCurrentIndex(-1);
        Combo2->setCurrentIndex(-1);
        Combo3->setCurrentIndex(-1);
        Command3->setEnabled(false);
        Command1->setText(QStringLiteral("取消"));
        return;
    }
    // Cancelling with rows in the grid brings back the current row, and MSFlexGrid1_Click resets
    // caption and delete button. With no rows there is nothing to show, so the two lines below do
    // the reset.
    if (MSFlexGrid1->Rows() > 1)
        return MSFlexGrid1_Click();
    Command1->setText(QStringLiteral("新增"));
    Command3->setEnabled(true);
}

void frm对应考勤项目设置::Command2_Click()
{
    if (Combo1->currentIndex() < 0)
        return Plain(QStringLiteral("请选择项目名称！"));
    if (Combo2->currentIndex() < 0 || Combo3->currentIndex() < 0)
        return Plain(QStringLiteral("请选择对应考勤项目！"));
    const QString quantity = Combo1->currentText();
    const QString item = Combo3->currentData().toString();
    const QString remark = Text3->text().trimmed();
    Guarded([&] {
        Database& db = MainConnection();
        // A refused addition is shown as a notice and leaves the screen in add mode with the
        // choices intact, so they can be corrected. The DbError clause stands first so that
        // database failures go on to Guarded instead of appearing as such a notice.
        if (adding()) {
            try {
                AddQuantityMapping(db, quantity, item, remark, CurrentStaffNo());
            } catch (const DbError&) {
                throw;
            } catch (const AppError& e) {
                Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提醒"));
                return;
            }
            Command1->setText(QStringLiteral("新增"));
        } else {
            // The record to change is found by the quantity chosen in Combo1, not by the grid row.
            // The loaded record is passed together with the new values, and the success message
            // appears only if the update returns true.
            const auto shown = std::find_if(mappings_.begin(), mappings_.end(),
                                            [&](const QuantityMapping& m) { return m.quantity == quantity; });
            if (shown == mappings_.end() || !UpdateQuantityMapping(db, *shown, item, remark, CurrentStaffNo()))
                return;
        }
        Plain(QStringLiteral("保存成功！"));
        fillList();
    });
}

void frm对应考勤项目设置::Command3_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    if (!Dialogs::Ask(QStringLiteral("确定要删除选择的项目名称吗？"), QStringLiteral("提醒"), MsgIcon::None))
        return;
    Guarded([&] {
        // The quantity in column 1 identifies the mapping to delete. The refill afterwards renews
        // mappings_ as well, so later edits do not find the deleted record.
        DeleteQuantityMapping(MainConnection(), MSFlexGrid1->TextMatrix(row, 1));
        Plain(QStringLiteral("删除成功！"));
        fillList();
    });
}
