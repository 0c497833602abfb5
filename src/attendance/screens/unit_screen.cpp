/*
 * Maintains attendance units, their side frames and their scope of departments and categories.
 * Clicking a grid row copies it into the edit boxes and sets unitId_, which later saves and the
 * scope panel work on. The grid load also records each unit's department code and revision by id,
 * and the revision is handed back when units are changed. A snapshot of the edit boxes, renewed
 * after loading and saving, shows whether something was typed since. The scope panel lies over the
 * grid and keeps the scope it was opened with until it is saved.
 */
#include "attendance/screens/SettingsScreens.h"

#include "attendance/screens/settings_ui.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/screens/StatusBars.h"

#include <algorithm>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// These captions double as state: kNew on Command17 means a save updates the chosen unit, kCancel
// means it creates one.
const QString kNew = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");

QListWidgetItem* codeItem(QListWidget* list, const CodeName& c)
{
    // Constructing the item with the list as parent appends it and gives the list ownership. The
    // code is stored apart from the shown text because the scope is matched and saved by code.
    auto* item = new QListWidgetItem(c.text(), list);
    item->setData(Qt::UserRole, c.code);
    return item;
}

} // namespace

frm考勤部门及负责考勤部门范围设置::frm考勤部门及负责考勤部门范围设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤部门及负责考勤部门范围设置"));
    setWindowTitle(QStringLiteral("考勤部门及负责考勤部门范围设置"));

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Picture2_1"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 2, 4, 2);
    auto* title = Make::Label(top, QStringLiteral("考勤部门列表"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Check6 = Make::Check(top, "Check6", QStringLiteral("显示已终止考勤类型"));
    auto* batch = Make::Button(top, "Command20", QStringLiteral("批量设置考勤截止日"));
    auto* exit = Make::Button(top, "Command15", QStringLiteral("退出"));
    topRow->addWidget(title);
    topRow->addWidget(Check6);
    topRow->addStretch();
    topRow->addWidget(batch);
    topRow->addWidget(exit);

    // MSFlexGrid3_Click reads these columns by number (1 code, 2 name, 3 department, 4 start, 6
    // cut-off day), so their order must match it and the AppendRow call in loadGridKQLX. The last
    // column holds the id.
    MSFlexGrid3 = Grid(this, "MSFlexGrid3",
                       {QStringLiteral("序"), QStringLiteral("考勤类型编号"), QStringLiteral("考勤类型名称"), QStringLiteral("考勤部门"),
                        QStringLiteral("开始日期"), QStringLiteral("终止日期"), QStringLiteral("考勤截止日"), QString()},
                       true);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Picture2_0"));
    buildUnitPanel(bottom);

    QStatusBar* bar = MakeCaptionOnlyStatusBar(this);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(top);
    main->addWidget(MSFlexGrid3, 1);
    main->addWidget(bottom);
    main->addWidget(bar);

    // Kept out of the layout, since placeAtButton gives it its position; hidden here so that it
    // does not appear together with the form.
    TreeView1 = Make::Tree(this, "TreeView1");
    TreeView1->hide();
    buildScopePanel();

    connect(Check6, &QCheckBox::clicked, this, [this] { Guarded([this] { loadGridKQLX(); }); });
    connect(batch, &QPushButton::clicked, this, [this] { Command20_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] {
        // The question comes only when the boxes differ from the snapshot. Answering no puts the
        // current row back without loading anything; with no unit chosen yet there is no row to go
        // back to.
        if (unitValues() != shownUnitValues_ && !Dialogs::Ask(kReopenUnitQuestion)) {
            // The typing stays, and the list points again at the unit it belongs to.
            for (int r = 1; r < MSFlexGrid3->Rows(); ++r)
                if (unitId_ != 0 && MSFlexGrid3->RowData(r) == unitId_)
                    MSFlexGrid3->setRow(r);
            return;
        }
        MSFlexGrid3_Click();
    });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    resize(1000, 700);

    // Opening: trees, lists and the right; an error skips the remaining steps.
    try {
        buildTrees();
        loadGridKQLX();
        岗位类别列表();
        员工类别列表();
        DTPicker2->setDate(Today());
        DTPicker1->setDate(Today());
        const bool hr = CurrentDepartmentHasRight(MainConnection(), kRightHr);
        Check1->setVisible(hr);
        if (!hr) {
            // Such a user gives a unit only his own department.
            TreeView1->clear();
            // Only TreeView1 is narrowed. It has to happen after buildTrees, which fills it with
            // the whole tree; the other two trees keep their departments.
            TreeView1->addTopLevelItem(MakeDepartmentNode(CurrentDeptCode(), CurrentDeptName()));
        }
    } catch (const AppError& e) {
        Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::Information,
                         Dialogs::ExeTitle());
    }
    // Placed after the try block so that the buttons start disabled even when opening failed
    // halfway.
    setUnitActions(false);
    Command13->setEnabled(false);
    // Taken last, because the date set above is part of the snapshot and would otherwise count as
    // typing at the first click on the grid.
    shownUnitValues_ = unitValues();
}

QString frm考勤部门及负责考勤部门范围设置::unitValues() const
{
    // Joined as plain text, so any difference in typing counts: "05" in place of "5" is a change.
    // The department takes part through its shown text, not its code.
    return QStringList{Text1->text(), Text6->text(), Text7->text(), Text8->text(), DTPicker2->date().toString(Qt::ISODate),
                       Check2->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

void frm考勤部门及负责考勤部门范围设置::buildUnitPanel(QWidget* bottom)
{
    Text6 = Make::Edit(bottom, "Text6");
    Text7 = Make::Edit(bottom, "Text7");
    Text1 = Make::Edit(bottom, "Text1");
    // The text must come from the tree, whose click sets unitDept_ along with it; typing here
    // would leave the old code behind a new name.
    Text1->setReadOnly(true);
    auto* pick = Make::Button(bottom, "Command1", QStringLiteral("…"));
    pick->setMaximumWidth(30);
    DTPicker2 = Make::DateBox(bottom, "DTPicker2");
    Text8 = Make::Edit(bottom, "Text8", QStringLiteral("0"));
    Command18 = Make::Button(bottom, "Command18", QStringLiteral("考勤范围设置"));
    Command17 = Make::Button(bottom, "Command17", kNew);
    Command13 = Make::Button(bottom, "Command13", QStringLiteral("保存"));
    Command14 = Make::Button(bottom, "Command14", QStringLiteral("删除"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("类型编号"), Text6);
    fields->addRow(QStringLiteral("类型名称"), Text7);
    auto* deptRow = new QHBoxLayout;
    deptRow->addWidget(Text1, 1);
    deptRow->addWidget(pick);
    fields->addRow(QStringLiteral("考勤部门"), deptRow);
    fields->addRow(QStringLiteral("开始执行日期"), DTPicker2);
    fields->addRow(QStringLiteral("考勤截止日"), Text8);
    auto* note = Make::Label(bottom, QStringLiteral("【注】如按自然月考勤，截止日期请设置为0"));
    note->setWordWrap(true);
    fields->addRow(note);
    auto* buttons = new QGridLayout;
    buttons->addWidget(Command18, 0, 0, 1, 3);
    buttons->addWidget(Command17, 1, 0);
    buttons->addWidget(Command13, 1, 1);
    buttons->addWidget(Command14, 1, 2);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(buttons);
    left->addStretch();

    // These calls come before the lines below, which use Frame1 and Frame2 and move them into this
    // panel.
    buildClerkFrame();
    buildPathFrame();
    Frame1->setParent(bottom);
    Frame2->setParent(bottom);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(2, 2, 2, 2);
    row->addLayout(left, 3);
    row->addWidget(Frame1, 4);
    row->addWidget(Frame2, 4);
    bottom->setFixedHeight(310);

    connect(pick, &QPushButton::clicked, this, [this] {
        // The button works as a toggle: a second press closes the open tree.
        if (TreeView1->isVisible()) {
            TreeView1->hide();
            return;
        }
        // The button is looked up by object name, so this text must match the name it was created
        // with.
        placeAtButton(TreeView1, "Command1");
    });
    connect(Command17, &QPushButton::clicked, this, [this] { Command17_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command14, &QPushButton::clicked, this, [this] { Command14_Click(); });
    connect(Command18, &QPushButton::clicked, this, [this] { Command18_Click(); });
}

void frm考勤部门及负责考勤部门范围设置::buildScopePanel()
{
    // A child of the form but outside its layout, so it can lie over the grid; Command18_Click
    // sets its geometry each time it opens.
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    // Without its own background the grid underneath would show through the panel.
    Picture1->setAutoFillBackground(true);
    auto* title = Make::Label(Picture1, QStringLiteral("考勤范围设置"));
    auto* close = new QToolButton(Picture1);
    close->setObjectName(QStringLiteral("Image1"));
    close->setText(QStringLiteral("×"));
    TreeView2 = Make::Tree(Picture1, "TreeView2");
    Check3 = Make::Check(Picture1, "Check3", QStringLiteral("全选"));
    Check4 = Make::Check(Picture1, "Check4", QStringLiteral("全选"));
    Check5 = Make::Check(Picture1, "Check5", QStringLiteral("全选"));
    List3 = Make::List(Picture1, "List3");
    List4 = Make::List(Picture1, "List4");
    // Each click toggles one entry, so the selection itself is the set of chosen categories.
    List3->setSelectionMode(QAbstractItemView::MultiSelection);
    List4->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* save = Make::Button(Picture1, "Command16", QStringLiteral("考勤范围确定"));

    auto* head = new QHBoxLayout;
    head->addWidget(title);
    head->addStretch();
    head->addWidget(close);
    auto* columns = new QHBoxLayout;
    const std::pair<QString, std::pair<QCheckBox*, QWidget*>> parts[] = {
        {QStringLiteral("考勤部门范围"), {Check3, TreeView2}},
        {QStringLiteral("岗位类别"), {Check4, List3}},
        {QStringLiteral("员工类别"), {Check5, List4}},
    };
    for (const auto& [caption, pair] : parts) {
        auto* col = new QVBoxLayout;
        auto* capRow = new QHBoxLayout;
        capRow->addWidget(Make::Label(Picture1, caption));
        capRow->addStretch();
        capRow->addWidget(pair.first);
        col->addLayout(capRow);
        col->addWidget(pair.second, 1);
        columns->addLayout(col, 1);
    }
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(save);
    auto* v = new QVBoxLayout(Picture1);
    v->addLayout(head);
    v->addLayout(columns, 1);
    v->addLayout(foot);
    Picture1->hide();

    CascadeTicks(TreeView2);
    connect(close, &QToolButton::clicked, this, [this] { closeScopePanel(); });
    connect(save, &QPushButton::clicked, this, [this] { Command16_Click(); });
    // Bound to clicked, which setChecked does not emit. 考勤范围 can therefore set this box to reflect
    // the loaded scope without ticking or clearing the whole tree.
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) {
        for (QTreeWidgetItemIterator it(TreeView2); *it; ++it)
            (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    // The pointer is copied into the lambda, because the loop's own variables are gone by the time
    // the box is clicked.
    for (auto [box, list] : {std::pair{Check4, List3}, std::pair{Check5, List4}})
        connect(box, &QCheckBox::clicked, this, [list = list](bool on) {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(on);
        });
}

void frm考勤部门及负责考勤部门范围设置::buildTrees()
{
    // Loaded once and used for all three trees, so they show the same departments in the same
    // order.
    const DepartmentTree tree = DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition);
    FillDepartmentTree(TreeView1, tree);
    FillDepartmentTree(TreeView2, tree, DepartmentTreeStyle{true, {}});
    FillDepartmentTree(TreeView3, tree);
    // The staff without a post can be in a scope, never a unit's department.
    QTreeWidgetItem* noPost = MakeDepartmentNode(kNoPostEntry, QString(), DepartmentTreeStyle{true, {}});
    // The node was made with this entry as its code and an empty name, so its text is set to the
    // bare entry.
    noPost->setText(0, kNoPostEntry);
    TreeView2->addTopLevelItem(noPost);
}

void frm考勤部门及负责考勤部门范围设置::Form_Activate()
{
    MaximiseOnActivation(this);
}

void frm考勤部门及负责考勤部门范围设置::placeAtButton(QWidget* overlay, const char* button)
{
    // A pick list drops down from its "…" button, its right edge under the button's (its left edge when
    // the form has no room to the left); it opens upwards when the form has no room below.
    const auto* b = findChild<QWidget*>(QString::fromUtf8(button));
    // Translated into the form's coordinates, since the button sits in a nested panel while the
    // overlay is placed relative to the form.
    const QRect at(b->mapTo(this, QPoint(0, 0)), b->size());
    const int w = std::min(360, width());
    const int h = std::min(320, height());
    // QRect::right() is the last pixel inside, hence the + 1. In a form 1000 wide, a button
    // covering 500 to 529 puts a list of 360 at x 170, so both end at 529. A button covering 100
    // to 129 would give -230, so the list starts at 100 instead.
    const int x = std::clamp(at.right() + 1 - w >= 0 ? at.right() + 1 - w : at.left(), 0, std::max(0, width() - w));
    // In a form 700 high, a button from 575 to 599 leaves no room for 320 below (600 + 320 = 920),
    // so the list starts at 575 - 320 = 255.
    const int y = at.bottom() + 1 + h <= height() ? at.bottom() + 1 : std::max(0, at.top() - h);
    // One pick list open at a time: Esc closes the one shown.
    for (QWidget* other : std::initializer_list<QWidget*>{TreeView1, TreeView3, List1, List2})
        if (other && other != overlay)
            other->hide();
    overlay->setGeometry(x, y, w, h);
    overlay->show();
    overlay->raise();
}

void frm考勤部门及负责考勤部门范围设置::setUnitActions(bool chosen)
{
    // The two buttons follow the argument, the frames follow unitId_. The two can differ: right
    // after a unit is created its frames are open while these buttons still wait for a row to be
    // clicked.
    Command14->setEnabled(chosen);
    Command18->setEnabled(chosen);
    // The frames wait for a chosen unit: nothing is written under 考勤ID 0.
    Frame1->setEnabled(unitId_ > 0);
    Frame2->setEnabled(unitId_ > 0);
}

void frm考勤部门及负责考勤部门范围设置::loadGridKQLX()
{
    ClearGrid(MSFlexGrid3);
    // Both maps are emptied with the grid, so they hold entries for the listed units alone.
    unitDeptCodes_.clear();
    unitRevisions_.clear();
    for (const UnitListRow& u : LoadUnitList(MainConnection(), Check6->isChecked())) {
        // A unit without an end date gets an empty cell.
        const int row = AppendRow(MSFlexGrid3, {u.code, u.name, u.deptText, u.start.toString(Qt::ISODate),
                                                u.end.isValid() ? u.end.toString(Qt::ISODate) : QString(),
                                                QString::number(u.cutOffDay), QString::number(u.id)});
        MSFlexGrid3->setRowData(row, u.id);
        // The department code goes with the row, never read back from the shown text.
        unitDeptCodes_[u.id] = u.deptCode;
        // Handed back when the unit is saved or changed in a batch, so the write can be tied to
        // the state the user was looking at.
        unitRevisions_[u.id] = u.revision;
    }
    MSFlexGrid3->setColWidth(7, 0);
}

void frm考勤部门及负责考勤部门范围设置::MSFlexGrid3_Click()
{
    Check2->setChecked(false);
    const int row = MSFlexGrid3->Row();
    if (MSFlexGrid3->Rows() <= 1 || row < 1)
        return;
    Guarded([&] {
        const qint64 id = MSFlexGrid3->RowData(row);
        Text1->setText(MSFlexGrid3->TextMatrix(row, 3));
        // A missing id gives an empty code, which Command13_Click refuses to save.
        unitDept_ = unitDeptCodes_.value(id);
        Text6->setText(MSFlexGrid3->TextMatrix(row, 1));
        // The code of an existing unit cannot be retyped; Command17_Click opens the box again for
        // a new one.
        Text6->setReadOnly(true);
        // unitId_ is what saving and the scope work on, endId_ what Command14_Click ends. This
        // must precede the refresh calls below, which take no argument.
        endId_ = unitId_ = id;
        Text7->setText(MSFlexGrid3->TextMatrix(row, 2).trimmed());
        Text8->setText(MSFlexGrid3->TextMatrix(row, 6));
        DTPicker2->setDate(QDate::fromString(MSFlexGrid3->TextMatrix(row, 4), Qt::ISODate));
        Check2->setChecked(UnitHeadApproves(MainConnection(), id));
        // Choosing a row also leaves an unfinished new entry, so the next save is an update.
        Command17->setText(kNew);
        Command13->setEnabled(true);
        setUnitActions(true);
        考勤人员();
        审批路径();
        岗位列表();
        // An open scope panel still shows the previous unit's ticks, and saving it now would write
        // them under the new unitId_.
        Picture1->hide();
    });
    // Stands outside the guard, so values filled in before a failed load are not taken for the
    // user's typing either.
    shownUnitValues_ = unitValues();
}

void frm考勤部门及负责考勤部门范围设置::Command17_Click()
{
    if (Command17->text() == kNew) {
        Text1->clear();
        Text6->clear();
        Text7->clear();
        // Otherwise the previous unit's department code could be saved with the new unit.
        unitDept_.clear();
        // Makes Command14_Click refuse while a new unit is being typed.
        endId_ = 0;
        Text8->setText(QStringLiteral("0"));
        Command17->setText(kCancel);
        Command13->setEnabled(true);
        Command14->setEnabled(false);
        Command18->setEnabled(false);
        Text6->setReadOnly(false);
        // The emptied boxes become the baseline, so clicking a row before anything is typed asks
        // no question.
        shownUnitValues_ = unitValues();
        return;
    }
    // With an empty list there is no unit to return to, so entry mode stays on.
    if (MSFlexGrid3->Rows() <= 1) {
        Check2->setChecked(false);
        return;
    }
    // Cancelling loads the current grid row again, which also resets the caption and the buttons.
    MSFlexGrid3_Click();
}

void frm考勤部门及负责考勤部门范围设置::Command13_Click()
{
    HourglassCursor wait;
    Guarded([this] {
        UnitFields f;
        f.code = Text6->text().trimmed();
        f.name = Text7->text().trimmed();
        if (f.code.isEmpty())
            return Plain(QStringLiteral("请输入考勤类型编号！"));
        if (f.name.isEmpty())
            return Plain(QStringLiteral("请输入考勤类型名称！"));
        // Both are tested: the text is what the user sees, the code is what identifies the
        // department.
        if (Text1->text().trimmed().isEmpty() || unitDept_.isEmpty())
            return Plain(QStringLiteral("请选择考勤部门！"));
        // An empty box is refused, whereas 0 is an answer of its own: the note on the form gives
        // it for attendance by calendar month.
        if (Text8->text().isEmpty())
            return Plain(QStringLiteral("请输入考勤截止日！"));
        f.cutOffDay = ParseCutOffDay(Text8->text());
        f.deptCode = unitDept_;
        f.deptText = Text1->text().trimmed();
        f.start = DTPicker2->date();
        f.headApproves = Check2->isChecked();
        // Creating puts the new id into unitId_, so the refresh calls below work on the new unit.
        // Updating passes the revision recorded when the list was loaded, or -1 when none was.
        if (Command17->text() == kCancel)
            unitId_ = CreateAttendanceUnit(MainConnection(), f);
        else
            UpdateAttendanceUnit(MainConnection(), unitId_, unitRevisions_.value(unitId_, -1), f);
        // Fetches the revisions again; without this a second save would send the one from before
        // the first.
        loadGridKQLX();
        shownUnitValues_ = unitValues();
        Command17->setText(kNew);
        // The frames follow the unit just saved.
        setUnitActions(Command14->isEnabled());
        考勤人员();
        审批路径();
        岗位列表();
    });
}

void frm考勤部门及负责考勤部门范围设置::Command14_Click()
{
    // Zero both before a unit is chosen and while a new one is being typed.
    if (endId_ == 0)
        return Plain(QStringLiteral("未选择相应的考勤类型！"));
    if (!Dialogs::Ask(QStringLiteral("确认要删除名称为 ") + Text7->text() + QStringLiteral(" 的考勤类型吗?"), Dialogs::AppTitle(),
                      MsgIcon::None))
        return;
    // Created after the question, so the cursor is not changed while the user is still deciding.
    HourglassCursor wait;
    Guarded([this] { EndAttendanceUnit(MainConnection(), endId_, Today()); });
}

void frm考勤部门及负责考勤部门范围设置::Command20_Click()
{
    if (Text8->text().isEmpty())
        return Plain(QStringLiteral("请输入考勤截止日期！"));
    Guarded([this] {
        const int day = ParseCutOffDay(Text8->text());
        if (!Dialogs::Ask(QStringLiteral("确定要进行统一设置吗？"), QStringLiteral("提醒"), MsgIcon::Information))
            return;
        if (MSFlexGrid3->Rows() <= 1)
            return;
        // Maps each listed unit to the revision it was loaded with, for example ids 7 and 9 at
        // revisions 3 and 1. Units left out of the list, such as ended ones when Check6 is off,
        // are not passed on.
        QHash<qint64, qint64> shown;
        for (int r = 1; r < MSFlexGrid3->Rows(); ++r)
            shown.insert(MSFlexGrid3->RowData(r), unitRevisions_.value(MSFlexGrid3->RowData(r), -1));
        SetUnitsCutOffDay(MainConnection(), shown, day);
        // Shows the new day in each row and replaces the recorded revisions.
        loadGridKQLX();
    });
}

void frm考勤部门及负责考勤部门范围设置::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    Text1->setText(node->text(0));
    unitDept_ = DepartmentCodeOf(node);
    // Proposes the department's code as the unit's code, but only into an empty box: an existing
    // unit or a code already typed keeps its own.
    if (Text6->text().isEmpty())
        Text6->setText(unitDept_);
    TreeView1->hide();
}

// ---------------------------------------------------------------- scope panel

void frm考勤部门及负责考勤部门范围设置::岗位类别列表()
{
    List3->clear();
    for (const CodeName& c : PostCategories(MainConnection()))
        codeItem(List3, c);
}

void frm考勤部门及负责考勤部门范围设置::员工类别列表()
{
    List4->clear();
    for (const CodeName& c : StaffCategories(MainConnection()))
        codeItem(List4, c);
}

void frm考勤部门及负责考勤部门范围设置::考勤范围()
{
    // Kept as a member because Command16_Click passes it on as the state the user started from.
    shownScope_ = LoadUnitScope(MainConnection(), unitId_);
    const UnitScope& scope = shownScope_;
    // Ticks are set one by one from the stored scope; without the blocker, handlers on the tree
    // would react to each of them and could alter others.
    const QSignalBlocker block(TreeView2);
    for (QTreeWidgetItemIterator it(TreeView2); *it; ++it) {
        const bool ticked = scope.departments.contains(DepartmentCodeOf(*it));
        (*it)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        // Opens only the direct parent, so a ticked node below a closed grandparent stays out of
        // sight until that is opened.
        if (ticked && (*it)->parent())
            (*it)->parent()->setExpanded(true);
    }
    for (auto [list, codes] : {std::pair{List3, &scope.postCategories}, std::pair{List4, &scope.staffCategories}})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(codes->contains(list->item(i)->data(Qt::UserRole).toString()));
    // Each unit shows its own "全选": ticked where its scope holds everything, never another unit's tick.
    bool allTicked = TreeView2->topLevelItemCount() > 0;
    // Stops at the first node that is not fully ticked; a partly ticked one counts as not ticked.
    for (QTreeWidgetItemIterator it(TreeView2); *it && allTicked; ++it)
        allTicked = (*it)->checkState(0) == Qt::Checked;
    Check3->setChecked(allTicked);
    // The count test matters for an empty list, where 0 selected of 0 would otherwise show as
    // everything chosen.
    for (auto [box, list] : {std::pair{Check4, List3}, std::pair{Check5, List4}})
        box->setChecked(list->count() > 0 && list->selectedItems().size() == list->count());
}

void frm考勤部门及负责考勤部门范围设置::Command18_Click()
{
    try {
        const QRect grid = MSFlexGrid3->geometry();
        // Covers the grid except for a rim of 10 pixels: a grid of 980 by 320 gives a panel of 960
        // by 300.
        Picture1->setGeometry(grid.adjusted(10, 10, -10, -10));
        Picture1->show();
        Picture1->raise();
        // Loads the scope at each opening, so ticks left from an earlier opening are replaced.
        考勤范围();
    } catch (const AppError& e) {
        Plain(ErrorText(e));
    }
}

void frm考勤部门及负责考勤部门范围设置::Command16_Click()
{
    HourglassCursor wait;
    Guarded([this] {
        ScopeChoice choice;
        choice.opened = shownScope_;
        // Collects every department in the tree, ticked or not, so that one the user left unticked
        // can be told from one the tree did not offer.
        for (QTreeWidgetItemIterator it(TreeView2); *it; ++it)
            choice.shownDepartments.insert(DepartmentCodeOf(*it));
        for (const QString& code : TickedDepartmentCodes(TreeView2))
            choice.departments.insert(code);
        for (auto [list, set] : {std::pair{List3, &choice.postCategories}, std::pair{List4, &choice.staffCategories}})
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->isSelected())
                    set->insert(list->item(i)->data(Qt::UserRole).toString());
        // The membership screen proposes only staff whose department and both categories lie in the
        // scope: an empty part leaves the unit without new members, which is said before it is saved.
        QStringList empty;
        if (choice.departments.empty())
            empty << QStringLiteral("考勤部门范围");
        if (choice.postCategories.empty())
            empty << QStringLiteral("岗位类别");
        if (choice.staffCategories.empty())
            empty << QStringLiteral("员工类别");
        // Answering no leaves the panel open with the choices as they are, and nothing is written.
        if (!empty.isEmpty() &&
            !Dialogs::Ask(empty.join(QStringLiteral("、")) + QStringLiteral("没有选择任何项目，保存后本考勤部门将没有可新增的员工。\n是否仍要保存？"),
                          Dialogs::AppTitle(), MsgIcon::Exclamation))
            return;
        Database& db = MainConnection();
        SaveUnitScope(db, unitId_, choice, Today(), CurrentStaffNo());
        // Asked after the save, so an overlap is only reported; the stored scope stands.
        const QStringList shared = OverlappingDepartments(db, unitId_);
        if (!shared.isEmpty())
            Plain(QStringLiteral("以下部门同时属于其他考勤部门的考勤范围：") + shared.join(QStringLiteral("、")));
        // Reads the stored scope back into shownScope_, so another save from the still open panel
        // starts from it and not from the scope before this one.
        考勤范围();
    });
}

void frm考勤部门及负责考勤部门范围设置::closeScopePanel()
{
    // The tree keeps its ticks here; they are set anew by 考勤范围 when the panel is next opened.
    List3->clearSelection();
    List4->clearSelection();
    Picture1->hide();
}
