/*
 * Plans shifts for chosen employees: a rule of shift codes is put together in one grid, laid over
 * a month in a second and continued into the next month in a third. The department picked in the
 * tree decides the team category, which decides the legend whose codes are stamped into the rule.
 * Employees move from a pool to a chosen list, and saving the rule or a month applies the
 * displayed row to the whole chosen list. Generating a month needs a stored rule for each chosen
 * employee, so the rule is saved first. Copies of the rule and month rows, taken when they are
 * filled, show later whether unsaved codes would be lost.
 */
#include "scheduling/screens/ShiftRuleScreens.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/screens/sched_ui.h"
#include "scheduling/screens/shift_rule_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TabOrder.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace SchedUi;
using namespace RuleUi;

namespace {

constexpr std::uint32_t kDarkRed = 0x0000C0;
// Number of positions in the rule row. BuildRuleGrid makes columns 1 to 31 for them, and
// showEmployee stops filling at the 31st code.
constexpr int kRuleCells = 31;

// A label used as a button: blue text, no frame.
QPushButton* linkButton(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* b = Make::FlatButton(parent, name, text);
    b->setStyleSheet(QStringLiteral("color: blue; border: none;"));
    return b;
}

// The number is stored as item data besides being part of the text, so lookups compare the number
// itself and need not take the caption apart.
QListWidgetItem* staffItem(const QString& staffNo, const QString& name)
{
    auto* item = new QListWidgetItem(staffNo + u' ' + name);
    item->setData(Qt::UserRole, staffNo);
    return item;
}

QString staffOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toString();
}

// Undoes the caption built by staffItem by cutting at the first blank only, so a name with blanks
// of its own stays whole: "007 A B" gives "A B". This relies on staff numbers having no blank. A
// text without a blank gives an empty name.
QString nameOf(const QListWidgetItem* item)
{
    const QString t = item->text();
    const qsizetype blank = t.indexOf(u' ');
    return blank < 0 ? QString() : t.mid(blank + 1);
}

// Compares staff numbers, not captions or item pointers, because loading the pool again makes new
// items for the same employees.
bool listHolds(const QListWidget* l, const QString& staffNo)
{
    for (int i = 0; i < l->count(); ++i)
        if (staffOf(l->item(i)) == staffNo)
            return true;
    return false;
}

} // namespace

// buildUi has to run before load, which fills the widgets and reads the date box that buildUi
// creates.
frm按人员排班设置::frm按人员排班设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm按人员排班设置"));
    setWindowTitle(QStringLiteral("按人员排班设置"));
    buildUi();
    MaximiseOnActivation(this);
    load();
}

// The code is in the tag of the department box, while its text is for display. An empty result
// means that no department is chosen, and callers test for it.
QString frm按人员排班设置::deptCode() const
{
    return Tag(Text1);
}

// All widgets are created first, then the tab order is set and the signals are connected, so each
// pointer the tab list or a lambda takes is already set.
void frm按人员排班设置::buildUi()
{
    // Department and employees.
    QGroupBox* frame1 = Make::GroupBox(this, "Frame1", QStringLiteral("部门及员工选择"));
    Text1 = Make::Edit(frame1, "Text1");
    // Typing is barred because the text has to agree with the code in the tag; both change
    // together when a node is picked in the tree.
    Text1->setReadOnly(true);
    Command1 = Make::Button(frame1, "Command1", QStringLiteral("…"));
    TreeView1 = Make::Tree(frame1, "TreeView1");
    // The tree serves as the drop-down of the department box: hidden at first, and shown or hidden
    // by Command1.
    TreeView1->hide();
    List7 = Make::List(frame1, "List7");
    Check1 = new QCheckBox(QStringLiteral("全选"), frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    List1 = Make::List(frame1, "List1");
    List2 = Make::List(frame1, "List2");
    auto* load = linkButton(frame1, "Label7", QStringLiteral("加载"));
    auto* clear = linkButton(frame1, "Label6", QStringLiteral("清除"));
    Command2 = Make::Button(frame1, "Command2", QStringLiteral(">"));
    Command3 = Make::Button(frame1, "Command3", QStringLiteral(">>"));
    Command4 = Make::Button(frame1, "Command4", QStringLiteral("<"));
    Command5 = Make::Button(frame1, "Command5", QStringLiteral("<<"));
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {Command2, Command3, Command4, Command5}) {
        b->setFixedWidth(30);
        moves->addWidget(b);
    }
    moves->addStretch();
    auto* lists = new QGridLayout;
    auto* h7 = new QHBoxLayout;
    h7->addWidget(Make::Label(frame1, QStringLiteral("岗位类别"), "Label2_0"));
    h7->addWidget(Check1);
    h7->addStretch();
    auto* h1 = new QHBoxLayout;
    h1->addWidget(Make::Label(frame1, QStringLiteral("员工列表"), "Label3"));
    h1->addWidget(load);
    h1->addStretch();
    auto* h2 = new QHBoxLayout;
    h2->addWidget(Make::Label(frame1, QStringLiteral("已选中"), "Label4_0"));
    h2->addWidget(clear);
    h2->addStretch();
    lists->addLayout(h7, 0, 0);
    lists->addLayout(h1, 0, 1);
    lists->addLayout(h2, 0, 3);
    lists->addWidget(List7, 1, 0);
    lists->addWidget(List1, 1, 1);
    lists->addLayout(moves, 1, 2);
    lists->addWidget(List2, 1, 3);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 2);
    lists->setColumnStretch(3, 2);
    auto* pick = new QHBoxLayout;
    pick->addWidget(Text1, 1);
    pick->addWidget(Command1);
    auto* f1 = new QVBoxLayout(frame1);
    f1->addLayout(pick);
    f1->addWidget(TreeView1, 1);
    f1->addLayout(lists, 1);

    // Team category, month and the legend.
    QGroupBox* frame3 = Make::GroupBox(this, "Frame3", QStringLiteral("班次信息"));
    Text5 = Make::Edit(frame3, "Text5");
    Text5->setReadOnly(true);
    DTPicker1 = Make::DateBox(frame3, "DTPicker1", QStringLiteral("yyyy/MM"));
    Command7 = Make::Button(frame3, "Command7", QStringLiteral("班次终止"));
    auto* shiftButton = Make::Button(frame3, "Command12", QStringLiteral("班次设置"));
    MSFlexGrid3 = Make::Grid(frame3, "MSFlexGrid3", QStringLiteral("^序|^班组类型|^班次代号|^班次名称|^上班时间|^下班时间|^间隔天数|^组数|^起始日期|^终止日期|^"));
    MSFlexGrid3->setRows(2);
    MSFlexGrid3->setFixedCols(2);
    MSFlexGrid3->setSelectionMode(FlexGrid::flexSelectionByRow);
    for (int c = 0; c < MSFlexGrid3->Cols(); ++c)
        MSFlexGrid3->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    Picture1 = new QFrame(frame3);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setAutoFillBackground(true);
    TreeView2 = Make::Tree(Picture1, "TreeView2");
    auto* add = Make::Button(Picture1, "Command9", QStringLiteral("添加"));
    auto* closeShifts = Make::Button(Picture1, "Command6", QStringLiteral("关闭"));
    auto* p1 = new QVBoxLayout(Picture1);
    p1->addWidget(Make::Label(Picture1, QStringLiteral("班次选择"), "Label5"));
    p1->addWidget(TreeView2, 1);
    auto* p1b = new QHBoxLayout;
    p1b->addWidget(add);
    p1b->addWidget(closeShifts);
    p1->addLayout(p1b);
    // Stays hidden until openShiftPanel has filled the tree with the current shifts.
    Picture1->hide();
    auto* top3 = new QHBoxLayout;
    top3->addWidget(Make::Label(frame3, QStringLiteral("班组类型"), "Label2_2"));
    top3->addWidget(Text5, 1);
    top3->addWidget(Make::Label(frame3, QStringLiteral("年月："), "Label1_1"));
    top3->addWidget(DTPicker1);
    top3->addWidget(Command7);
    top3->addWidget(shiftButton);
    auto* f3 = new QVBoxLayout(frame3);
    f3->addLayout(top3);
    f3->addWidget(Picture1);
    f3->addWidget(MSFlexGrid3, 1);

    // The rule.
    QGroupBox* frame4 = Make::GroupBox(this, "Frame4", QStringLiteral("设置班次规则"));
    auto* note = Make::Label(frame4, QStringLiteral("注意：选中的员工必须具有相同的班次规则，否则以当前显示的班次规则进行排班。序号中的1指的是排班的第一天，并非是每月1日。"), "Label8");
    note->setStyleSheet(QStringLiteral("color: #C00000"));
    note->setWordWrap(true);
    MSFlexGrid2 = Make::Grid(frame4, "MSFlexGrid2", QStringLiteral("^序"));
    auto* saveRuleButton = Make::Button(frame4, "Command14", QStringLiteral("保存班次规则"));
    auto* f4top = new QHBoxLayout;
    f4top->addWidget(note, 1);
    f4top->addWidget(saveRuleButton);
    auto* f4 = new QVBoxLayout(frame4);
    f4->addLayout(f4top);
    f4->addWidget(MSFlexGrid2);
    MSFlexGrid2->setFixedHeight(70);

    // The month and the next month.
    Frame2 = Make::GroupBox(this, "Frame2", QStringLiteral("排班"));
    Label9 = Make::Label(Frame2, QStringLiteral("排班时间段："), "Label9");
    MSFlexGrid1 = Make::Grid(Frame2, "MSFlexGrid1", QStringLiteral("^序"));
    auto* generate = Make::Button(Frame2, "Command8", QStringLiteral("批量生成本月"));
    auto* saveMonthButton = Make::Button(Frame2, "Command11", QStringLiteral("保存"));
    auto* openNext = Make::Button(Frame2, "Command15", QStringLiteral("结转下月"));
    Frame5 = Make::GroupBox(this, "Frame5", QStringLiteral("下月排班"));
    Label10 = Make::Label(Frame5, QStringLiteral("排班时间段："), "Label10");
    MSFlexGrid4 = Make::Grid(Frame5, "MSFlexGrid4", QStringLiteral("^序"));
    auto* carry = Make::Button(Frame5, "Command10", QStringLiteral("结转生成"));
    auto* saveNext = Make::Button(Frame5, "Command16", QStringLiteral("保存"));
    auto* closeNext = Make::Button(Frame5, "Command17", QStringLiteral("关闭"));
    // Both month groups get the same layout from one loop, so a change here affects this month and
    // the next alike.
    for (auto [f, label, grid, buttons] :
         {std::tuple{Frame2, Label9, MSFlexGrid1, std::vector<QPushButton*>{generate, saveMonthButton, openNext}},
          std::tuple{Frame5, Label10, MSFlexGrid4, std::vector<QPushButton*>{carry, saveNext, closeNext}}}) {
        label->setStyleSheet(QStringLiteral("color: #C00000"));
        // Rows 0 and 1 are the weekday and day headings and row 2 holds the codes.
        // BuildNextMonthGrid never sets a row count of its own, so buildDayGrid finds row 2 in
        // that grid only because of this line.
        grid->setRows(3);
        grid->setFixedRows(2);
        grid->setFixedHeight(90);
        auto* top = new QHBoxLayout;
        top->addWidget(label, 1);
        for (QPushButton* b : buttons)
            top->addWidget(b);
        auto* v = new QVBoxLayout(f);
        v->addLayout(top);
        v->addWidget(grid);
    }
    // The two month groups take turns: opening one hides the other.
    Frame5->hide();
    StatusBar1 = MakeCaptionStatusBar(this, {StatusPanel::Date, StatusPanel::Time});

    auto* upper = new QHBoxLayout;
    upper->addWidget(frame1, 1);
    upper->addWidget(frame3, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(upper, 1);
    main->addWidget(frame4);
    main->addWidget(Frame2);
    main->addWidget(Frame5);
    main->addWidget(StatusBar1);
    // Tab goes down each list's column (its caption's box or link first), and over a grid's buttons before
    // the grid, as the screen reads.
    SetTabOrder({Text1, Command1, TreeView1, Check1, List7, load, List1, Command2, Command3, Command4, Command5, clear, List2,
                 Text5, DTPicker1, Command7, shiftButton, TreeView2, add, closeShifts, MSFlexGrid3, saveRuleButton,
                 MSFlexGrid2, generate, saveMonthButton, openNext, MSFlexGrid1, carry, saveNext, closeNext, MSFlexGrid4});

    connect(Command1, &QPushButton::clicked, this, [this] { TreeView1->setVisible(TreeView1->isHidden()); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { chooseDepartment(node); });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    // Connected to clicked, which Qt sends for the user's own clicks but not for a setChecked
    // call. Ticking only marks the categories and the pool still has to be loaded with the link;
    // unticking empties the pool at once.
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < List7->count(); ++i)
            List7->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (!on)
            List1->clear();
    });
    connect(load, &QPushButton::clicked, this, [this] { Guarded([&] { loadPool(); }); });
    // Empties the chosen list without putting the employees back into the pool, unlike moveBack,
    // and leaves the codes in the grids as they are.
    connect(clear, &QPushButton::clicked, List2, &QListWidget::clear);
    connect(Command2, &QPushButton::clicked, this, [this] { moveToChosen(false); });
    connect(Command3, &QPushButton::clicked, this, [this] { moveToChosen(true); });
    connect(Command4, &QPushButton::clicked, this, [this] { moveBack(false); });
    connect(Command5, &QPushButton::clicked, this, [this] { moveBack(true); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { moveToChosen(false); });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this] { moveBack(false); });
    connect(List2, &QListWidget::itemClicked, this, [this] { Guarded([&] { showEmployee(); }); });
    // A new date rebuilds both month grids with blank code rows. The rule row stays, since its
    // positions do not depend on the month.
    connect(DTPicker1, &QDateEdit::dateChanged, this, [this] {
        BuildMonthGrid();
        BuildNextMonthGrid();
    });
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { stampRule(); });
    // Takes a code out of the rule again, where a single click puts one in. The test keeps the
    // heading row and the 序 column from being emptied.
    connect(MSFlexGrid2, &FlexGrid::DblClick, this, [this] {
        if (MSFlexGrid2->Row() == 1 && MSFlexGrid2->Col() >= 1)
            MSFlexGrid2->setTextMatrix(1, MSFlexGrid2->Col(), QString());
    });
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { legendClick(); });
    connect(saveRuleButton, &QPushButton::clicked, this, [this] { saveRule(); });
    connect(generate, &QPushButton::clicked, this, [this] { Guarded([&] { generateMonth(); }); });
    connect(saveMonthButton, &QPushButton::clicked, this, [this] { saveMonth(false); });
    connect(saveNext, &QPushButton::clicked, this, [this] { saveMonth(true); });
    // Only swaps the groups. The next month's codes are worked out by carryNextMonth, on its own
    // button.
    connect(openNext, &QPushButton::clicked, this, [this] {
        Frame2->hide();
        Frame5->show();
    });
    connect(closeNext, &QPushButton::clicked, this, [this] {
        Frame5->hide();
        Frame2->show();
    });
    connect(carry, &QPushButton::clicked, this, [this] { carryNextMonth(); });
    connect(shiftButton, &QPushButton::clicked, this, [this] { Guarded([&] { openShiftPanel(); }); });
    connect(closeShifts, &QPushButton::clicked, Picture1, &QWidget::hide);
    TakeKeysWhileShown(Picture1, [this] { Picture1->hide(); });
    connect(add, &QPushButton::clicked, this, [this] { Guarded([&] { addShifts(); }); });
    connect(Command7, &QPushButton::clicked, this, [this] { Guarded([&] { endSlot(); }); });
    // The number pairs match the first code cell of each grid: row 2, column 1 in the month grids
    // and row 1, column 1 in the rule grid. The address of legend_ is handed over, and
    // fillTimeSlotGrid assigns new contents to that same object.
    InstallCodeTips(MSFlexGrid1, 2, 1, &legend_);
    InstallCodeTips(MSFlexGrid4, 2, 1, &legend_);
    InstallCodeTips(MSFlexGrid2, 1, 1, &legend_);
}

void frm按人员排班设置::load()
{
    ShowUserInStatusBar(StatusBar1);
    Guarded([&] {
        HourglassCursor wait;
        Database& db = MainConnection();
        scope_ = LoadDepartmentChoice(db, TreeView1, Text1, Command1, {Command2, Command4, Command5, DTPicker1});
        List7->clear();
        std::vector<CodeName> categories;
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别")))
            categories.push_back({r.text(u"岗位类别编号"), r.text(u"岗位类别名称")});
        // Shorter codes come first and equal lengths compare as text, which puts numeric codes in
        // number order: "2" comes before "10", where a plain text comparison would put "10" first.
        std::sort(categories.begin(), categories.end(), [](const CodeName& a, const CodeName& b) {
            return a.code.size() != b.code.size() ? a.code.size() < b.code.size() : a.code < b.code;
        });
        for (const CodeName& c : categories) {
            auto* item = new QListWidgetItem(c.text(), List7);
            item->setData(Qt::UserRole, c.code);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        if (!Text1->text().isEmpty())
            showCategory(CurrentDeptCode());
        // Setting the date would otherwise fire dateChanged and build both month grids here, and
        // they are built once more below. The blocker ends with the lambda, so later changes by
        // the user get through.
        const QSignalBlocker quiet(DTPicker1);
        DTPicker1->setDate(Today());
    });
    // These read the date box, so they come after today's date has been set.
    BuildMonthGrid();
    BuildNextMonthGrid();
    BuildRuleGrid();
}

// TakeDepartment comes first because deptCode() reads the box it is given. Both lists are emptied
// before the code is tested, so employees loaded for the former department cannot be saved under
// the new one.
void frm按人员排班设置::chooseDepartment(QTreeWidgetItem* node)
{
    if (!node)
        return;
    TakeDepartment(node, Text1, TreeView1);
    List2->clear();
    List1->clear();
    if (deptCode().isEmpty())
        return;
    Guarded([&] { showCategory(deptCode()); });
}

// The tag of Text5 must be set before fillTimeSlotGrid, which loads the legend by it. A department
// without a team category leaves both text and tag empty, and addShifts then refuses to add
// anything.
void frm按人员排班设置::showCategory(const QString& code)
{
    const auto category = DepartmentTeamCategory(MainConnection(), code);
    Text5->setText(category ? category->name : QString());
    SetTag(Text5, category ? category->code : QString());
    fillTimeSlotGrid();
}

// Reads the legend afresh, so it has to run after each change of the category or its slots.
// legend_ also serves the code tips and the saving of a month, so the grid and those uses change
// together.
void frm按人员排班设置::fillTimeSlotGrid()
{
    legend_ = LoadShiftLegend(MainConnection(), Tag(Text5), Text5->text(), Today());
    FillLegendGrid(MSFlexGrid3, legend_, false);
    // The heading and row 1 do not count as something to end; endSlot refuses row 1 as well. With
    // two rows or fewer the button is therefore off.
    Command7->setEnabled(MSFlexGrid3->Rows() > 2);
}

// Lays out one column per day after the heading column, so day d is always column d and the number
// of days is Cols() - 1, which other methods rely on. The grid must already have three rows. Only
// the year and month of the date matter: any day in April gives columns 1 to 30.
void frm按人员排班设置::buildDayGrid(FlexGrid* grid, QLabel* label, const QDate& month)
{
    const QDate first(month.year(), month.month(), 1);
    const int days = first.daysInMonth();
    // Cutting the grid to the heading column first makes the day columns anew instead of reusing
    // those of the month shown before.
    grid->setCols(1);
    grid->setCols(1 + days);
    grid->setTextMatrix(0, 0, QStringLiteral("序"));
    grid->setTextMatrix(1, 0, QStringLiteral("序"));
    grid->setTextMatrix(2, 0, QString());
    for (int d = 1; d <= days; ++d) {
        const QDate day = first.addDays(d - 1);
        grid->setTextMatrix(0, d, WeekdayName(day));
        grid->setCellForeColorAt(0, d, kDarkRed);
        // Day numbers are padded to two digits, so 7 becomes "07".
        grid->setTextMatrix(1, d, QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
        grid->setTextMatrix(2, d, QString());
        grid->setColWidth(d, 580);
        grid->setColAlignment(d, FlexGrid::flexAlignCenterCenter);
    }
    for (int c = 0; c <= days; ++c)
        grid->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    grid->setColWidth(0, 400);
    grid->setRowHeightTwips(2, 330);
    // The last day is the first plus days - 1: for a month of 30 days, 29 days after the 1st.
    // saveMonth puts this label's text for the next month into its question.
    label->setText(DashDate(first) + QStringLiteral("至") + DashDate(first.addDays(days - 1)));
}

void frm按人员排班设置::BuildMonthGrid()
{
    HourglassCursor wait;
    MSFlexGrid1->setRows(3);
    buildDayGrid(MSFlexGrid1, Label9, DTPicker1->date());
    MSFlexGrid1->setMergeCells(FlexGrid::flexMergeFree);
    MSFlexGrid1->setMergeHeaderCol(0, true);  // 序 over both header rows; a number, its lines never merge
    // Records the blank row as the state shown, so that a freshly built month does not count as
    // unsaved typing in showEmployee.
    shownMonth_ = scheduleRow(MSFlexGrid1);
}

void frm按人员排班设置::BuildNextMonthGrid()
{
    // addMonths falls back to the last day when the next month is shorter, so 31 January gives the
    // end of February and never skips to March.
    buildDayGrid(MSFlexGrid4, Label10, DTPicker1->date().addMonths(1));
    // "序" once over both header rows, as in this month's grid.
    MSFlexGrid4->setMergeCells(FlexGrid::flexMergeFree);
    MSFlexGrid4->setMergeHeaderCol(0, true);
}

// The columns are positions in the rule, counted from the first day of the schedule, not days of a
// month. That is why a change of date does not rebuild this grid.
void frm按人员排班设置::BuildRuleGrid()
{
    // Going down to one row and one column before growing again drops the old code row, as
    // buildDayGrid does with its columns.
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setCols(1);
    MSFlexGrid2->setRows(2);
    MSFlexGrid2->setCols(1 + kRuleCells);
    MSFlexGrid2->setTextMatrix(0, 0, QStringLiteral("序"));
    MSFlexGrid2->setColWidth(0, 300);
    for (int i = 1; i <= kRuleCells; ++i) {
        MSFlexGrid2->setTextMatrix(0, i, QString::number(i));
        MSFlexGrid2->setColWidth(i, 580);
        MSFlexGrid2->setColAlignment(i, FlexGrid::flexAlignCenterCenter);
        MSFlexGrid2->setFixedAlignment(i, FlexGrid::flexAlignCenterCenter);
    }
    shownRuleCells_ = ruleCells();
}

void frm按人员排班设置::loadPool()
{
    QStringList categories;
    for (int i = 0; i < List7->count(); ++i)
        if (List7->item(i)->checkState() == Qt::Checked)
            categories << List7->item(i)->data(Qt::UserRole).toString();
    // The pool is emptied before the checks, so a call without a department or category leaves it
    // empty instead of showing employees from an earlier choice.
    List1->clear();
    if (deptCode().isEmpty())
        return Remind(QStringLiteral("请选择部门！"));
    if (categories.isEmpty())
        return Remind(QStringLiteral("请选择岗位类别！"));
    for (const CodeName& e : EmployeesOfDepartment(MainConnection(), deptCode(), categories))
        List1->addItem(staffItem(e.code, e.name));
}

void frm按人员排班设置::moveToChosen(bool all)
{
    // An employee already chosen stays in the pool: the chosen list holds each employee once.
    QStringList moved;
    // Returns whether the row left the pool, which the loop below needs to know. takeItem gives up
    // the list's ownership of the item and addItem hands it to the other list, so nothing is
    // copied or deleted.
    const auto move = [&](int row) {
        QListWidgetItem* item = List1->item(row);
        if (listHolds(List2, staffOf(item)))
            return false;
        moved << staffOf(item);
        List2->addItem(List1->takeItem(row));
        return true;
    };
    // The row advances only when an employee stays, because taking one out moves the next into the
    // same row. With A, B and C in the pool and B already chosen, row 0 gives up A, B is then
    // refused at row 0, and C is taken from row 1.
    if (all) {
        for (int row = 0; row < List1->count();)
            if (!move(row))
                ++row;
    } else if (List1->currentRow() >= 0 && List1->currentItem() && List1->currentItem()->isSelected()) {
        move(List1->currentRow());
    }
    // The rules the chosen employees hold now: what a rule save goes over.
    Guarded([&] {
        const QHash<QString, QString> live = LiveRules(MainConnection(), moved);
        for (const QString& no : moved) {
            // The old entry goes first, so an employee whose rule is no longer live ends up with
            // no entry instead of an outdated one.
            shownRules_.remove(no);
            if (live.contains(no))
                shownRules_.insert(no, live.value(no));
        }
    });
}

// Ends by emptying the code rows, since they may still show the employee who was just moved out.
void frm按人员排班设置::moveBack(bool all)
{
    if (all) {
        while (List2->count() > 0)
            List1->addItem(List2->takeItem(0));
    } else if (List2->currentRow() >= 0 && List2->currentItem() && List2->currentItem()->isSelected()) {
        List1->addItem(List2->takeItem(List2->currentRow()));
    }
    clearCodeRows();
}

void frm按人员排班设置::clearCodeRows()
{
    for (int c = 1; c < MSFlexGrid2->Cols(); ++c)
        MSFlexGrid2->setTextMatrix(1, c, QString());
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid4})
        for (int c = 1; c < g->Cols(); ++c)
            g->setTextMatrix(2, c, QString());
    // The copies are taken again after blanking; otherwise the empty cells would differ from them
    // and showEmployee would ask about typing that is not there.
    shownRuleCells_ = ruleCells();
    shownMonth_ = scheduleRow(MSFlexGrid1);
    shownStaff_.clear();
}

// Fills the rule and month rows from the database for the employee clicked. Codes that were
// changed since the rows were last filled or saved are given up only after a question.
void frm按人员排班设置::showEmployee()
{
    QListWidgetItem* item = List2->currentItem();
    if (!item)
        return;
    // Cells are compared with the copies taken at the last fill or save, so stamped codes and a
    // generated month that is not yet saved count as typing too. If both rows differ, the question
    // about the rule is the one asked.
    const bool ruleTyped = ruleCells() != shownRuleCells_;
    if ((ruleTyped || scheduleRow(MSFlexGrid1) != shownMonth_)
        && !Dialogs::Ask(ruleTyped ? kReopenRuleQuestion : kReopenPersonMonthQuestion)) {
        // The typing stays, and the list shows again the employee it was started on.
        QListWidgetItem* shown = nullptr;
        // With no employee on record the loop does not run, shown stays null, and setCurrentItem
        // then leaves the list without a current item.
        for (int i = 0; i < List2->count() && !shownStaff_.isEmpty(); ++i)
            if (staffOf(List2->item(i)) == shownStaff_)
                shown = List2->item(i);
        List2->setCurrentItem(shown);
        return;
    }
    for (int c = 1; c < MSFlexGrid2->Cols(); ++c)
        MSFlexGrid2->setTextMatrix(1, c, QString());
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
        MSFlexGrid1->setTextMatrix(2, c, QString());
    Database& db = MainConnection();
    const QString staffNo = staffOf(item);
    const auto rule = LiveRule(db, staffNo);
    shownRules_.remove(staffNo);
    if (rule)
        shownRules_.insert(staffNo, *rule);
    if (rule) {
        // Position i of the stored text goes to column i + 1, because column 0 is the heading.
        // split keeps empty parts, so "A,,B" fills columns 1 and 3 and leaves column 2 blank, and
        // later positions do not shift.
        const QStringList codes = rule->split(u',');
        for (int i = 0; i < codes.size() && i < kRuleCells; ++i)
            MSFlexGrid2->setTextMatrix(1, i + 1, codes[i]);
    }
    const QDate m = DTPicker1->date();
    const int days = MSFlexGrid1->Cols() - 1;
    // The loop below reads codes[d] for each day, so the result must hold at least as many entries
    // as the grid has day columns.
    const QStringList codes = EmployeeMonthCodes(db, staffNo, QDate(m.year(), m.month(), 1), days, rule.has_value());
    for (int d = 0; d < days; ++d)
        MSFlexGrid1->setTextMatrix(2, d + 1, codes[d]);
    // Set last, when the cells hold the stored values: from here on, a difference from these
    // copies means the user changed something.
    shownStaff_ = staffNo;
    shownRuleCells_ = ruleCells();
    shownMonth_ = scheduleRow(MSFlexGrid1);
}

// Copies the code in column 2 of the current legend row into the clicked rule cell. Without a
// legend row below the heading, or with the click outside the rule's code cells, nothing happens.
void frm按人员排班设置::stampRule()
{
    const int row = MSFlexGrid3->Row();
    if (MSFlexGrid3->Rows() < 2 || row < 1 || MSFlexGrid2->Row() != 1 || MSFlexGrid2->Col() < 1)
        return;
    MSFlexGrid2->setTextMatrix(1, MSFlexGrid2->Col(), MSFlexGrid3->TextMatrix(row, 2));
    MSFlexGrid2->setColAlignment(MSFlexGrid2->Col(), FlexGrid::flexAlignCenterCenter);
}

void frm按人员排班设置::legendClick()
{
    const int row = MSFlexGrid3->Row();
    if (row < 1)
        return;
    // The rest shift cannot be ended from here, so the button is off while its row is current.
    Command7->setEnabled(MSFlexGrid3->TextMatrix(row, 2) != kRestShiftCode);
    // Column 0 to the last column are selected, so the whole legend row is marked whichever cell
    // was clicked.
    MSFlexGrid3->setCol(0);
    MSFlexGrid3->setColSel(MSFlexGrid3->Cols() - 1);
}

// Blank cells are kept, so index i always stands for column i + 1 and two results can be compared
// cell by cell.
QStringList frm按人员排班设置::ruleCells() const
{
    QStringList cells;
    for (int c = 1; c < MSFlexGrid2->Cols(); ++c)
        cells << MSFlexGrid2->TextMatrix(1, c);
    return cells;
}

// Works for both month grids, as each keeps its codes in row 2. Index 0 is the 1st of the month.
QStringList frm按人员排班设置::scheduleRow(FlexGrid* grid) const
{
    QStringList cells;
    for (int c = 1; c < grid->Cols(); ++c)
        cells << grid->TextMatrix(2, c);
    return cells;
}

QStringList frm按人员排班设置::chosenStaff() const
{
    QStringList out;
    for (int i = 0; i < List2->count(); ++i)
        out << staffOf(List2->item(i));
    return out;
}

// Stores the displayed rule for all chosen employees, after a check and a question. shownRules_
// goes along and tells which live rule each employee had when this screen last read or saved it.
void frm按人员排班设置::saveRule()
{
    const QString check = CheckRuleSave(List2->count(), ruleCells());
    if (!check.isEmpty()) {
        Remind(check);
        return;
    }
    if (Dialogs::Message(QStringLiteral("确定要保存所设置的班次规则吗？如果选择是，则选中的员工之前所设置的班次规则将作为历史记录！"),
                         MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("提醒！")) != MsgResult::Yes)
        return;
    const QString rule = RuleTextOf(ruleCells());
    // On an AppError the method leaves before the local copies change, so the rule still counts as
    // unsaved.
    try {
        SaveShiftRule(MainConnection(), scope_, deptCode(), chosenStaff(), shownRules_, rule, CurrentStaffNo(), Today());
    } catch (const AppError& e) {
        Remind(e.message());
        return;
    }
    // The new rule is now the one each employee holds, so another save from this screen starts
    // from it and not from the rule it replaced.
    for (const QString& no : chosenStaff())
        shownRules_.insert(no, rule);
    shownRuleCells_ = ruleCells();
    Remind(QStringLiteral("班次规则设置成功！"));
}

// Fills the month row from the rule in the grid, whichever rule each employee has stored. Nothing
// is saved, and shownMonth_ is left alone so that the result counts as unsaved until saveMonth.
void frm按人员排班设置::generateMonth()
{
    if (MSFlexGrid2->TextMatrix(1, 1).isEmpty()) {
        InformExe(QStringLiteral("班次排班规则不正确或尚未设置，请确认！"));
        return;
    }
    const QStringList staff = chosenStaff();
    if (staff.isEmpty()) {
        Remind(QStringLiteral("尚未选择员工！"));
        return;
    }
    // Comparing sizes finds employees without a stored rule: three chosen and two rules found
    // means one is missing. It works because the chosen list holds each employee once.
    if (LiveRules(MainConnection(), staff).size() != staff.size()) {
        Plain(QStringLiteral("选中的员工中存在未设置班次规则，请先保存设置班次规则！"));
        return;
    }
    const QStringList days = LayRule(RuleSequence(ruleCells()), MSFlexGrid1->Cols() - 1);
    for (int d = 0; d < days.size(); ++d)
        MSFlexGrid1->setTextMatrix(2, d + 1, days[d]);
}

// Continues the rule from where this month's displayed row leaves off, so codes typed but not yet
// saved are taken into account.
void frm按人员排班设置::carryNextMonth()
{
    if (MSFlexGrid2->TextMatrix(1, 1).isEmpty()) {
        InformExe(QStringLiteral("班次排班规则不正确或尚未设置，请确认！"));
        return;
    }
    const QStringList rule = RuleSequence(ruleCells());
    const QStringList month = scheduleRow(MSFlexGrid1);
    const int nextDays = MSFlexGrid4->Cols() - 1;
    // CarryRule is tried only if the month has at least one code fewer than the rule. With 28
    // days, a rule of 29 codes is tried (28 > 28 is false), but one of 30 is not (29 > 28).
    const auto carried = rule.size() - 1 > month.size() ? std::nullopt : CarryRule(month, rule, nextDays);
    // Without a match the row is blanked, so the result of an earlier carry does not remain beside
    // the message.
    for (int d = 0; d < nextDays; ++d)
        MSFlexGrid4->setTextMatrix(2, d + 1, carried ? (*carried)[d] : QString());
    if (!carried)
        Plain(QStringLiteral("未匹配到上月设置的规则，请核对数据！"));
}

// Saves the one displayed row for every chosen employee, so all of them get the same codes, not
// just the employee whose month was opened.
void frm按人员排班设置::saveMonth(bool nextMonth)
{
    if (List2->count() == 0)
        return Remind(QStringLiteral("尚未选择员工！"));
    FlexGrid* grid = nextMonth ? MSFlexGrid4 : MSFlexGrid1;
    const QDate m = nextMonth ? DTPicker1->date().addMonths(1) : DTPicker1->date();
    ScheduleSave save;
    save.deptCode = deptCode();
    save.categoryCode = Tag(Text5);
    save.first = QDate(m.year(), m.month(), 1);
    // Cols() counts the heading column, and the first day is already included, hence minus 2: a
    // month of 30 days has 31 columns, and the 1st plus 29 days is the 30th.
    save.last = save.first.addDays(grid->Cols() - 2);
    const QStringList days = scheduleRow(grid);
    for (int i = 0; i < List2->count(); ++i)
        save.lines.push_back({staffOf(List2->item(i)), nameOf(List2->item(i)), days});
    const QString question =
        nextMonth ? QStringLiteral("确定要结转生成当前的排班吗？如果确定保存，则已设置") + Label10->text() + QStringLiteral("的排班将会被覆盖。")
                  : QStringLiteral("确定要保存当前的排班内容吗？如果确定保存，则列表中的员工已设置的排班将会被覆盖。");
    if (!SaveScheduleAfterAsking(scope_, legend_, save, question))
        return;
    // Only this month's row has a copy to update; showEmployee neither fills nor checks the next
    // month's grid.
    if (!nextMonth)
        shownMonth_ = days;
    Plain(nextMonth ? QStringLiteral("结转排班设置成功！") : QStringLiteral("排班设置成功！"));
}

void frm按人员排班设置::openShiftPanel()
{
    // shifts_ keeps the order in which the nodes are added below. addShifts finds a ticked shift
    // by its position, so the tree must not be sorted or filtered on its own.
    shifts_ = LoadCurrentShifts(MainConnection());
    TreeView2->clear();
    for (const Shift& s : shifts_) {
        // Names are filled up to eight characters so that the times after them start at the same
        // position: a name of three gets five blanks. Longer names are kept whole.
        const QString name = s.name.size() < 8 ? s.name + QString(8 - s.name.size(), u' ') : s.name;
        auto* node = new QTreeWidgetItem(QStringList{s.code + u' ' + name + u'[' + ShortTimeText(s.start) + u'-' +
                                                     ShortTimeText(s.end) + u']'});
        SetNodeKey(node, u'B' + s.code);
        node->setCheckState(0, Qt::Unchecked);
        TreeView2->addTopLevelItem(node);
    }
    Picture1->show();
    Picture1->raise();
}

void frm按人员排班设置::addShifts()
{
    // New slots are stored under the team category, so without one there is nothing to attach them
    // to.
    if (Tag(Text5).isEmpty()) {
        Dialogs::Message(QStringLiteral("尚未设置班组类别，请设置！"), MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("提醒"));
        return;
    }
    std::vector<Shift> ticked;
    for (int i = 0; i < TreeView2->topLevelItemCount() && i < static_cast<int>(shifts_.size()); ++i)
        if (TreeView2->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked.push_back(shifts_[static_cast<size_t>(i)]);
    AddShiftSlots(MainConnection(), scope_, Tag(Text5), ticked, Today());
    // Reads the legend again so that the added slots can be stamped into the rule at once. The
    // panel stays open for further choices.
    fillTimeSlotGrid();
}

// Ends the slot in the current legend row and reloads the legend. Rows 0 and 1 are refused, in
// keeping with the test that enables the button.
void frm按人员排班设置::endSlot()
{
    const int row = MSFlexGrid3->Row();
    if (MSFlexGrid3->Rows() <= 2 || row <= 1)
        return Remind(QStringLiteral("请选择要终止的班次！"));
    if (Dialogs::Message(QStringLiteral("确定要终止该时间段的班次吗？"), MsgButtons::YesNo, MsgIcon::Information,
                         QStringLiteral("提醒")) != MsgResult::Yes)
        return;
    // The row data is taken as the slot's id. Zero means the row has no slot behind it, and the
    // method leaves without a message.
    const qint64 id = MSFlexGrid3->RowData(row);
    if (id == 0)
        return;
    EndLegendSlot(MainConnection(), scope_, Tag(Text5), id, Today());
    fillTimeSlotGrid();
}
