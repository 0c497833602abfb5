/*
 * Builds a screen that counts staff by department under conditions the user picks, with the
 * matching people in one grid and the totals per department in another. The constructor makes and
 * wires the widgets, then calls load(), which sets up the headers and fills the lists and the
 * department tree from the database. A click on 统计 asks population() whom to count and runs the
 * matching method, which hands its result to showResult(). conditions() reads the panel's widgets
 * at that moment, so hiding the panel loses no choice. The scope and the company-wide right found
 * by load() stay in members and are applied again at each count.
 */
#include "reports/screens/StatisticsScreen.h"

#include "organisation/Categories.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/LookupLists.h"
#include "output/screens/GridPrint.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/HeadCounts.h"
#include "reports/screens/ReportGrid.h"
#include "reports/ServiceYears.h"
#include "reports/screens/screen_parts.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <vector>

#include <algorithm>

using namespace ReportUi;

namespace {

// Shown in two cases: no ticked department is left after the scope is applied, or the user lacks
// the right to the company-wide populations.
const QString kNoDepartment = QStringLiteral("请选择统计的部门或者你没有的查看勾选部门的权限！");

// The number goes only into the object name. Single selection is for the band lists, where
// conditions() reads one row number.
QListWidget* makeList(QWidget* parent, int number, bool multi)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QStringLiteral("List%1").arg(number));
    l->setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    l->setMaximumHeight(72);
    return l;
}

// The items are only suggestions: the box is editable, so the text may lie outside from..to or not
// be a number. conditions() reads the text, not the index.
QComboBox* makeBound(QWidget* parent, const QString& name, int from, int to, const QString& initial)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    for (int i = from; i <= to; ++i)
        c->addItem(QString::number(i));
    // Comes after the items, because the first item added to an empty combo box becomes current
    // and puts its own text in the edit field.
    c->setEditText(initial);
    return c;
}

} // namespace

frm人事统计信息::frm人事统计信息(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事统计信息"));
    setWindowTitle(QStringLiteral("人事统计信息"));
    MaximiseOnActivation(this);

    // The main area: roster, counts and the button bar.
    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", RosterFormat());
    MSFlexGrid1->setFixedCols(4);
    // Zero width hides the last roster column while its cells stay in the grid.
    MSFlexGrid1->setColWidth(kRosterColumns - 1, 0);
    // The last two captions are equal so that load() can merge them into one title over 人数 and 比例.
    MSFlexGrid2 = Make::Grid(this, "MSFlexGrid2", QStringLiteral("序 |部门|总人数|符合条件人员数量及比例|符合条件人员数量及比例"));
    MSFlexGrid2->setMinimumWidth(300);
    MSFlexGrid2->setMaximumWidth(360);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture4"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto* command6 = Make::Button(bar, "Command6", QStringLiteral("统计条件"));
    auto* command1 = Make::Button(bar, "Command1", QStringLiteral("统计"));
    auto* command3 = Make::Button(bar, "Command3", QStringLiteral("打印名册"));
    auto* command5 = Make::Button(bar, "Command5", QStringLiteral("输出至Excel"));
    auto* command4 = Make::Button(bar, "Command4", QStringLiteral("退出"));
    for (QWidget* w : {command6, command1, command3, command5})
        barLayout->addWidget(w);
    barLayout->addStretch();
    barLayout->addWidget(command4);
    auto* grids = new QGridLayout;
    grids->addWidget(Make::Label(this, QStringLiteral("名   册"), "Label1_1"), 0, 0);
    grids->addWidget(Make::Label(this, QStringLiteral("统计数据"), "Label1_2"), 0, 1);
    grids->addWidget(MSFlexGrid1, 1, 0);
    grids->addWidget(MSFlexGrid2, 1, 1);
    grids->setColumnStretch(0, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grids, 1);
    main->addWidget(bar);
    main->addWidget(MakeUserStatusBar(this));

    // The floating conditions panel, hidden at the start.
    Picture2 = MakeConditionPanel(this);
    auto* scroll = new QScrollArea(Picture2);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* panelLayout = new QVBoxLayout(Picture2);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->addWidget(scroll, 1);
    // Sits outside the scroll area, so 确定 stays in view however far the conditions are scrolled.
    auto* command7 = Make::Button(Picture2, "Command7", QStringLiteral("确定"));
    panelLayout->addWidget(command7, 0, Qt::AlignRight);

    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(Make::Label(content, QStringLiteral("部门选择"), "Label1_0"));
    TreeView1 = Make::Tree(content, "TreeView1");
    treeColumn->addWidget(TreeView1, 1);
    auto* picture3 = new QWidget(content);
    picture3->setObjectName(QStringLiteral("Picture3"));
    auto* p3 = new QVBoxLayout(picture3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(Make::Label(picture3, QStringLiteral("统计范围"), "Label1_3"));
    // The order is fixed by population(): index 1 means Unposted, 2 means Leavers, and 0 is the
    // default, InPost.
    const char* populations[] = {"在在岗员工中统计", "在未入岗员工中统计", "在已离开公司人员中统计"};
    for (int i = 0; i < 3; ++i) {
        Option3_[i] = new QRadioButton(QString::fromUtf8(populations[i]), picture3);
        Option3_[i]->setObjectName(QStringLiteral("Option3_%1").arg(i));
        p3->addWidget(Option3_[i]);
        connect(Option3_[i], &QRadioButton::clicked, this, [this] { option3Clicked(); });
    }
    // setChecked() doesn't emit clicked, so option3Clicked() doesn't run here. It must not: the
    // condition boxes, lists and pickers it touches are created further down.
    Option3_[0]->setChecked(true);
    Check2 = Make::Check(picture3, "Check2", QStringLiteral("父节点联动子节点"));
    Check2->setChecked(true);
    Command2 = MakeTickAllButton(picture3, "Command2", TreeView1);
    p3->addWidget(Check2);
    p3->addWidget(Command2);
    treeColumn->addWidget(picture3);

    auto* frame1 = new QGroupBox(QStringLiteral("统计条件"), content);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f = new QGridLayout(frame1);
    // A caption's position is the condition number that conditions() and option3Clicked() use for
    // Check1_, so a new condition belongs at the end.
    const char* captions[] = {"性别", "学历", "职称", "技术等级", "工种", "政治面貌", "年龄", "员工类别", "工龄", "岗位类别",
                              "入司日期范围"};
    for (int i = 0; i < 11; ++i) {
        Check1_[i] = Make::Check(frame1, QStringLiteral("Check1_%1").arg(i).toUtf8().constData(), QString::fromUtf8(captions[i]));
    }
    auto* sexPanel = new QWidget(frame1);
    sexPanel->setObjectName(QStringLiteral("Picture1_0"));
    auto* sexLayout = new QHBoxLayout(sexPanel);
    sexLayout->setContentsMargins(0, 0, 0, 0);
    // The two buttons exclude each other through their own parent, apart from the Option3_ group.
    // Neither starts checked, so the sex can be left unchosen.
    Option1 = new QRadioButton(QStringLiteral("男性"), sexPanel);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("女性"), sexPanel);
    Option2->setObjectName(QStringLiteral("Option2"));
    sexLayout->addWidget(Option1);
    sexLayout->addWidget(Option2);
    for (int n : {1, 2, 3, 4, 5, 7, 8})
        List_[n] = makeList(frame1, n, true);
    List_[6] = makeList(frame1, 6, false);
    List_[9] = makeList(frame1, 9, false);
    // conditions() passes on the row number of the chosen band, not its text, so the order of
    // these items carries meaning. The same holds for List9.
    List_[6]->addItems(AgeBands());
    List_[9]->addItems(SeniorityBands());
    Combo1_[0] = makeBound(frame1, QStringLiteral("Combo1_0"), 16, 100, QStringLiteral("20"));
    Combo1_[1] = makeBound(frame1, QStringLiteral("Combo1_1"), 16, 100, QStringLiteral("50"));
    Combo2_[0] = makeBound(frame1, QStringLiteral("Combo2_0"), 1, 45, QStringLiteral("2"));
    Combo2_[1] = makeBound(frame1, QStringLiteral("Combo2_1"), 1, 45, QStringLiteral("5"));
    for (int i = 0; i < 2; ++i) {
        DTPicker1_[i] = Make::DateBox(frame1, QStringLiteral("DTPicker1_%1").arg(i).toUtf8().constData());
        DTPicker1_[i]->setDate(QDate(2009, 5, 27));
    }
    // The 全选 boxes: Check4 .. Check10 over List1 .. List5, List7, List8.
    const int allLists[] = {1, 2, 3, 4, 5, 7, 8};
    // Indexed by list number, not by box number: Check9 (k = 5) is stored at 7 because it serves
    // List7. Slots 6 and 9 stay null, as the single-selection lists have no 全选 box.
    QCheckBox* allBox[10] = {};
    for (int k = 0; k < 7; ++k) {
        QCheckBox* box = Make::Check(frame1, QStringLiteral("Check%1").arg(k + 4).toUtf8().constData(), QStringLiteral("全选"));
        QListWidget* list = List_[allLists[k]];
        allBox[allLists[k]] = box;
        // The items are walked at click time, so those that load() adds later are covered.
        // Deselecting one item afterwards leaves the box ticked.
        connect(box, &QCheckBox::clicked, this, [list](bool on) {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(on);
        });
    }
    // One cell per condition: its box, its value controls, its 全选 box.
    auto cell = [&](int index, QWidget* value, QCheckBox* all, int row, int col) {
        // These layouts have no parent until addLayout() hands them over; from then on the outer
        // layout owns them.
        auto* box = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(Check1_[index]);
        if (all)
            head->addWidget(all);
        head->addStretch();
        box->addLayout(head);
        if (value)
            box->addWidget(value);
        // Spare height goes below the values, so each list stays right under its box.
        box->addStretch(1);
        f->addLayout(box, row, col);
    };
    cell(0, sexPanel, nullptr, 0, 0);
    cell(1, List_[1], allBox[1], 0, 1);
    cell(2, List_[2], allBox[2], 0, 2);
    cell(3, List_[3], allBox[3], 0, 3);
    cell(4, List_[4], allBox[4], 1, 0);
    cell(5, List_[5], allBox[5], 1, 1);
    // Box number and list number part here: 员工类别 is box 7 over List8, and 岗位类别 is box 9 over
    // List7. conditions() uses the same pairs, so change both places together.
    cell(7, List_[8], allBox[8], 1, 2);
    cell(9, List_[7], allBox[7], 1, 3);
    auto* ageBox = new QWidget(frame1);
    auto* ageLayout = new QGridLayout(ageBox);
    ageLayout->setContentsMargins(0, 0, 0, 0);
    // The band list spans both columns, with the lower and upper bound side by side beneath it.
    ageLayout->addWidget(List_[6], 0, 0, 1, 2);
    ageLayout->addWidget(Combo1_[0], 1, 0);
    ageLayout->addWidget(Combo1_[1], 1, 1);
    cell(6, ageBox, nullptr, 2, 0);
    auto* serviceBox = new QWidget(frame1);
    auto* serviceLayout = new QGridLayout(serviceBox);
    serviceLayout->setContentsMargins(0, 0, 0, 0);
    serviceLayout->addWidget(List_[9], 0, 0, 1, 2);
    serviceLayout->addWidget(Combo2_[0], 1, 0);
    serviceLayout->addWidget(Combo2_[1], 1, 1);
    cell(8, serviceBox, nullptr, 2, 1);
    auto* dateBox = new QWidget(frame1);
    auto* dateLayout = new QVBoxLayout(dateBox);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(DTPicker1_[0]);
    dateLayout->addWidget(DTPicker1_[1]);
    cell(10, dateBox, nullptr, 2, 2);
    Check3 = Make::Check(frame1, "Check3", QStringLiteral("不计算兼职岗位"));
    Check3->setStyleSheet(QStringLiteral("color: red"));
    f->addWidget(Check3, 2, 3, Qt::AlignTop);
    f->setRowStretch(3, 1);  // spare height below the conditions, not between them
    // Tab reads the conditions as they stand, row by row: each box, its 全选, then its values.
    const std::vector<QWidget*> reading = {
        Check1_[0], Option1, Option2,
        Check1_[1], allBox[1], List_[1], Check1_[2], allBox[2], List_[2], Check1_[3], allBox[3], List_[3],
        Check1_[4], allBox[4], List_[4], Check1_[5], allBox[5], List_[5], Check1_[7], allBox[8], List_[8],
        Check1_[9], allBox[7], List_[7],
        Check1_[6], List_[6], Combo1_[0], Combo1_[1], Check1_[8], List_[9], Combo2_[0], Combo2_[1],
        Check1_[10], DTPicker1_[0], DTPicker1_[1], Check3};
    // The pairs must be linked from front to back, since each call puts the second widget right
    // after the first in the tab chain.
    for (size_t i = 0; i + 1 < reading.size(); ++i)
        setTabOrder(reading[i], reading[i + 1]);

    auto* columns = new QHBoxLayout(content);
    columns->addLayout(treeColumn, 1);
    columns->addWidget(frame1, 3);
    Picture2->hide();

    connect(command6, &QPushButton::clicked, this, [this] {
        // At the top left corner and across the whole form, so no strip of the grids shows beside it.
        const QSize room = size();
        // The main layout doesn't hold the panel, so its size is worked out at each click. A form
        // 900 pixels high gives a panel of 560, one of 500 gives 500.
        Picture2->setGeometry(0, 0, room.width(), std::min(room.height(), 560));
        Picture2->show();
        // The panel shares its parent with the grids, so it has to be brought to the top of the
        // stack to cover them.
        Picture2->raise();
    });
    connect(command7, &QPushButton::clicked, Picture2, &QWidget::hide);
    CancelOnEscape(Picture2, [this] { Picture2->hide(); });
    connect(command1, &QPushButton::clicked, this, [this] {
        switch (population()) {
        case Population::InPost: 按在岗员工统计(); break;
        case Population::Unposted: 按未入岗员工同(); break;
        case Population::Leavers: 按离职人员统计(); break;
        }
    });
    connect(command3, &QPushButton::clicked, this, [this] { printRoster(); });
    connect(command5, &QPushButton::clicked, this, [this] {
        // Export takes the roster, as printRoster() does; the counts in MSFlexGrid2 go to neither.
        ShowExport(this, *MSFlexGrid1, QStringLiteral("人事统计信息列表"), QStringLiteral("人事统计信息列表"));
    });
    connect(command4, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2})
        WheelOnClick(g);
    // Passed as a function rather than a value, so the state of Check2 can be asked for after this
    // call.
    CascadeTicks(TreeView1, [this] { return Check2->isChecked(); });

    // Must stay last: load() uses the grids, options, lists and tree created above.
    load();
}

// The header work comes before the try block and needs no database, so the counts grid has its
// shape even when the connection fails. A failure in the second half is shown to the user, and the
// steps after it are skipped.
void frm人事统计信息::load()
{
    MSFlexGrid1->setRows(1);
    // The counts' two header rows, the upper one merged over 人数 and 比例.
    MSFlexGrid2->setRows(2);
    // The second row has to exist before two rows can be fixed.
    MSFlexGrid2->setFixedRows(2);
    MSFlexGrid2->setFixedCols(2);
    // Row 0 still holds the captions from the format string. 部门 and 总人数 repeat theirs so the two
    // header cells can merge, while 人数 and 比例 split the shared title above them.
    const char* second[] = {"序", "部门", "总人数", "人数", "比例"};
    for (int c = 0; c < 5; ++c)
        MSFlexGrid2->setTextMatrix(1, c, QString::fromUtf8(second[c]));
    MSFlexGrid2->setMergeCells(FlexGrid::flexMergeFree);
    MSFlexGrid2->setMergeRow(0, true);
    MSFlexGrid2->setMergeRow(1, true);
    // 部门 merges down its lines; 序 and 总人数 are numbers: only their headers merge.
    MSFlexGrid2->setMergeHeaderCol(0, true);
    MSFlexGrid2->setMergeCol(1, true);
    MSFlexGrid2->setMergeHeaderCol(2, true);
    // The two columns share the title merged over them: together they hold it whole.
    const int countWidth = std::max(MSFlexGrid2->textWidthTwips(QStringLiteral("    人数    ")),
                                    (MSFlexGrid2->textWidthTwips(QStringLiteral("符合条件人员数量及比例")) + 1) / 2) + 90;
    // Half the title is rounded up so that two columns never fall short of it: a title of 2701
    // twips gives 1351 + 90 = 1441 per column, unless the padded 人数 is wider.
    for (int c = 3; c < 5; ++c) {
        MSFlexGrid2->setColWidth(c, countWidth);
        MSFlexGrid2->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    }
    MSFlexGrid2->setColAlignment(1, FlexGrid::flexAlignLeftCenter);
    try {
        // Declared inside the try block, so it is destroyed before the handler shows its message.
        HourglassCursor wait;
        Database& db = MainConnection();
        const DepartmentTree tree = DepartmentTree::Load(db, SiblingOrder::Code);
        deptHrRight_ = ReportScope::ClerkHasCompanyScope(db, CurrentClerkUser(), ScopeRule::DepartmentHr);
        // Without the company-wide right the scope is the user's own department and what lies
        // below it, which is why the tree is loaded first.
        scope_ = deptHrRight_ ? ReportScope::Company() : ReportScope::Subtree(tree, CurrentDeptCode());
        // Option 0 stays open to everyone because scope_ narrows its departments; the other two
        // counts take no department list that could be narrowed.
        Option3_[1]->setEnabled(deptHrRight_);
        Option3_[2]->setEnabled(deptHrRight_);
        // Kind i fills List(i + 1), the order conditions() expects. These are lookup keys, not
        // captions: 技术能级 here serves the box labelled 技术等级.
        const char* kinds[] = {"学历", "职称", "技术能级", "工种", "政治面貌"};
        for (int i = 0; i < 5; ++i)
            DataToList(QString::fromUtf8(kinds[i]), List_[i + 1]);
        for (const CodeName& c : PositionCategories(db))
            List_[7]->addItem(c.name);
        for (const CodeName& c : EmployeeCategories(db))
            List_[8]->addItem(c.name);
        FillTickTree(TreeView1, tree);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Fills the list with the distinct texts of one lookup kind in the order they are read, leaving
// out 无. Entries 本科, 无, 本科, 大专 give 本科, 大专. Clearing first keeps a repeated call from piling up
// items.
void frm人事统计信息::DataToList(const QString& kind, QListWidget* list)
{
    list->clear();
    QSet<QString> seen;
    for (const LookupEntry& e : LookupEntries(MainConnection(), kind)) {
        if (e.text == u"无" || seen.contains(e.text))
            continue;
        seen.insert(e.text);
        list->addItem(e.text);
    }
}

// InPost is also the answer when no option is checked, so callers get a usable value in every
// case.
Population frm人事统计信息::population() const
{
    if (Option3_[1]->isChecked())
        return Population::Unposted;
    if (Option3_[2]->isChecked())
        return Population::Leavers;
    return Population::InPost;
}

// The department tree and 岗位类别 apply only to staff in post, so they are greyed for the other two
// populations. Their ticks are kept, and come back into force when the user returns to staff in
// post.
void frm人事统计信息::option3Clicked()
{
    const Population p = population();
    const bool inPost = p == Population::InPost;
    // The casts give the braced list one element type; mixed pointer types would not compile.
    for (QWidget* w : {static_cast<QWidget*>(TreeView1), static_cast<QWidget*>(Check1_[9]),
                       static_cast<QWidget*>(List_[7])})
        w->setEnabled(inPost);
    // The date range serves all three populations: joining dates, or leaving dates for leavers.
    Check1_[10]->setEnabled(true);
    DTPicker1_[0]->setEnabled(true);
    DTPicker1_[1]->setEnabled(true);
    Check1_[10]->setText(DateRangeCaption(p));
}

// Copies the panel into a plain value for the counting functions. Values are filled in even when
// their box is unticked, so a reader has to look at each ticked flag first.
StaffConditions frm人事统计信息::conditions() const
{
    // A box that is ticked but greyed counts as off. This is how option3Clicked() switches a
    // condition off without clearing it.
    auto on = [this](int i) { return Check1_[i]->isChecked() && Check1_[i]->isEnabled(); };
    StaffConditions c;
    c.sexTicked = on(0);
    // With neither button checked the sex is an empty string, even if the 性别 box is ticked.
    c.sex = Option1->isChecked() ? QStringLiteral("男") : Option2->isChecked() ? QStringLiteral("女") : QString();
    // Slot 0 is a null filler, so one index i serves Check1_[i], List_[i] and values[i]. The loop
    // has to start at 1.
    ValueCondition* values[] = {nullptr, &c.education, &c.title, &c.skillLevel, &c.trade, &c.political};
    for (int i = 1; i <= 5; ++i)
        *values[i] = {on(i), SelectedTexts(List_[i])};
    c.employeeCategory = {on(7), SelectedTexts(List_[8])};
    c.postCategory = {on(9) && List_[7]->isEnabled(), SelectedTexts(List_[7])};
    // The band is the row of the single selected item, or -1 when none is selected; the third band
    // gives 2. The two typed bounds are passed along in both cases.
    c.age = {on(6), List_[6]->selectedItems().isEmpty() ? -1 : List_[6]->row(List_[6]->selectedItems().first()),
             LeadingWholeNumber(Combo1_[0]->currentText()), LeadingWholeNumber(Combo1_[1]->currentText())};
    c.seniority = {on(8), List_[9]->selectedItems().isEmpty() ? -1 : List_[9]->row(List_[9]->selectedItems().first()),
                   LeadingWholeNumber(Combo2_[0]->currentText()), LeadingWholeNumber(Combo2_[1]->currentText())};
    c.dateTicked = on(10) && DTPicker1_[0]->isEnabled();
    c.from = DTPicker1_[0]->date();
    c.to = DTPicker1_[1]->date();
    return c;
}

void frm人事统计信息::按在岗员工统计()
{
    // Ticks outside the user's scope are dropped here, whatever the tree allowed.
    const QStringList codes = scope_.restrict(TickedDepartmentCodes(TreeView1));
    if (codes.isEmpty()) {
        Dialogs::Message(kNoDepartment, MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        return;
    }
    try {
        HourglassCursor wait;
        // The count finishes before showResult() touches the grids, so one that throws leaves the
        // previous result on screen.
        showResult(CountInPost(MainConnection(), codes, Check3->isChecked(), conditions(), GetServerDate().date()));
    } catch (const DbError& e) {
        ShowFailure(e);
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

// Department ticks play no part here: runWithoutPost() passes on only the population, the
// conditions and the date.
void frm人事统计信息::按未入岗员工同()
{
    runWithoutPost(Population::Unposted);
}

// Takes the same path as the count of unposted staff; only the Population value differs.
void frm人事统计信息::按离职人员统计()
{
    runWithoutPost(Population::Leavers);
}

void frm人事统计信息::runWithoutPost(Population p)
{
    // The company-wide populations need the right, checked here as well as by the options' state.
    if (!deptHrRight_) {
        Dialogs::Message(kNoDepartment, MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        return;
    }
    try {
        HourglassCursor wait;
        showResult(CountWithoutPost(MainConnection(), p, conditions(), GetServerDate().date()));
    } catch (const DbError& e) {
        ShowFailure(e);
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

// Replaces the contents of both grids. Merging in the roster is switched off first and back on at
// the end, so the fill works on separate cells.
void frm人事统计信息::showResult(const HeadCountResult& result)
{
    MSFlexGrid1->setMergeCells(FlexGrid::flexMergeNever);
    MSFlexGrid1->setMergeCol(1, false);
    ReportGridStyle style;
    style.stripeColor = BlueStripeColor();
    // Stripes begin at column 4, right after the four fixed columns 0 to 3.
    style.stripeFirstCol = 4;
    style.stripeLastCol = 22;
    style.sizeFirstCol = 2;
    style.sizeLastCol = 22;
    FillReportGrid(*MSFlexGrid1, result.roster, style, this);
    // Repeated after the fill, so the last column ends up hidden whatever widths the fill has set.
    MSFlexGrid1->setColWidth(kRosterColumns - 1, 0);
    // One department's rows share one merged department cell.
    MSFlexGrid1->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    MSFlexGrid1->setMergeCol(1, true);

    std::vector<QStringList> lines;
    // The size is read before the new line is added, so numbering starts at 1. RatioText() takes
    // the matching count first and the department total second.
    for (const HeadCountLine& l : result.lines)
        lines.push_back({QString::number(lines.size() + 1), l.deptName, QString::number(l.total), QString::number(l.listed),
                         RatioText(l.listed, l.total)});
    ReportGridStyle plain;
    plain.sizeFirstCol = -1;
    // The grid has columns 0 to 4, so 5 lies just past the last one.
    plain.stripeFirstCol = 5;  // no stripes
    FillReportGrid(*MSFlexGrid2, lines, plain, this);
}

void frm人事统计信息::printRoster()
{
    try {
        PrintGrid(*MSFlexGrid1, Printer::vbTwips, QStringLiteral("人事信息统计"), QStringLiteral("人事信息统计"), false, 0);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}
