/*
 * Assigns a department's employees to work teams and shows each team's memberships. Choosing a
 * department fills the team tree and the list of available employees; choosing a team sets teamId_
 * and loads the grid. Joining takes the ticked employees from the list, while leaving takes the
 * marked rows of the grid, and both use the date box as the start or end date. Each of these
 * checks the right again, writes, then reloads both sides. Grid cells double as state: column 4
 * holds the mark, column 8 the end date and hidden column 9 the membership id.
 */
#include "scheduling/screens/TeamMemberScreen.h"

#include "attendance/screens/ClosedDaysPrompt.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/Memberships.h"
#include "scheduling/Teams.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"
#include "platform/TypedText.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

// Staff number and post code travel with each list item, so join need not take them out of the
// displayed text.
constexpr int kStaffRole = Qt::UserRole;
constexpr int kPostRole = Qt::UserRole + 1;
// Only whether the cell is empty counts when marks are read back.
const QString kMark = QStringLiteral("√");

} // namespace

// Builds the form with the department button and both arrows disabled, then opens what the user's
// rights allow. The arrows wait for the first refresh that succeeds.
frm班组人员设置::frm班组人员设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm班组人员设置"));
    setWindowTitle(QStringLiteral("班组人员设置"));
    dept_ = Make::Edit(this, "Text1");
    dept_->setReadOnly(true);
    deptButton_ = Make::Button(this, "Command7", QStringLiteral("▼"));
    deptButton_->setEnabled(false);
    deptTree_ = Make::Tree(this, "TreeView1");
    deptTree_->hide();
    date_ = Make::DateBox(this, "DTPicker1");
    team_ = Make::Edit(this, "Text2");
    team_->setReadOnly(true);
    auto* teamButton = Make::Button(this, "Command6", QStringLiteral("▼"));
    teamTree_ = Make::Tree(this, "TreeView2");
    teamTree_->hide();
    auto* refreshButton = Make::Button(this, "Command2", QStringLiteral("刷新班组成员"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List1"));
    join_ = Make::Button(this, "Command1", QStringLiteral(">>"));
    leave_ = Make::Button(this, "Command3", QStringLiteral("<<"));
    join_->setEnabled(false);
    leave_->setEnabled(false);
    // The closing bar adds a tenth column for the membership id, hidden by its zero width but read
    // by leave and toggleLeader.
    grid_ = Make::Grid(this, "MSFlexGrid1", QStringLiteral("^序|<班组名称       |<工号    |<姓名    |<选择|<岗位                    |<班长|<起始日期      |<终止日期      |"));
    grid_->setColWidth(9, 0);
    grid_->setSelectionMode(FlexGrid::flexSelectionByRow);
    openOnly_ = new QCheckBox(QStringLiteral("不显示历史记录"), this);
    openOnly_->setObjectName(QStringLiteral("Check1"));
    openOnly_->setChecked(true);
    auto* leader = Make::Button(this, "Command4", QStringLiteral("设为/撤销班长"));
    auto* close = Make::Button(this, "Command5", QStringLiteral("关闭"));

    auto* top = new QGridLayout;
    top->addWidget(Make::Label(this, QStringLiteral("部门"), "Label1"), 0, 0);
    top->addWidget(dept_, 0, 1);
    top->addWidget(deptButton_, 0, 2);
    top->addWidget(Make::Label(this, QStringLiteral("日期"), "Label3"), 0, 3);
    top->addWidget(date_, 0, 4);
    top->addWidget(Make::Label(this, QStringLiteral("班组"), "Label2"), 1, 0);
    top->addWidget(team_, 1, 1);
    top->addWidget(teamButton, 1, 2);
    top->addWidget(refreshButton, 1, 4);
    // Both trees sit in the layout, where a hidden widget takes no room; opening one pushes the
    // lower part down.
    top->addWidget(deptTree_, 2, 1);
    top->addWidget(teamTree_, 3, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(join_);
    arrows->addWidget(leave_);
    arrows->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(arrows);
    middle->addWidget(grid_, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(openOnly_);
    bottom->addWidget(leader);
    bottom->addWidget(close);
    auto* rightNote = Make::Label(this, kOwnDepartmentMembersOnly, "LabelRight");
    rightNote->setStyleSheet(QStringLiteral("color: blue"));
    rightNote->hide();
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(rightNote);
    main->addLayout(middle, 1);
    main->addLayout(bottom);
    resize(900, 560);

    connect(deptButton_, &QPushButton::clicked, this, [this] {
        deptTree_->setVisible(!deptTree_->isVisible());
        deptTree_->raise();
    });
    connect(teamButton, &QPushButton::clicked, this, [this] {
        teamTree_->setVisible(!teamTree_->isVisible());
        teamTree_->raise();
    });
    connect(deptTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { takeDepartment(n); });
    connect(teamTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { takeTeam(n); });
    // Pickers taken by a double-click: the arrows choose, Enter takes, Esc closes.
    TakeKeysWhileShown(deptTree_, [this] { deptTree_->hide(); });
    TakeKeysWhileShown(teamTree_, [this] { teamTree_->hide(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(openOnly_, &QCheckBox::clicked, this, [this] { refresh(); });
    SetClickKind(grid_, ClickKind::Acts);
    connect(grid_, &FlexGrid::Click, this, [this] { gridClick(); });
    connect(join_, &QPushButton::clicked, this, [this] { join(); });
    connect(leave_, &QPushButton::clicked, this, [this] { leave(); });
    connect(leader, &QPushButton::clicked, this, [this] { toggleLeader(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseScreen(this); });

    // Must come before the loading below, as 员工列表 reads the date to find who is available.
    date_->setDate(Today());
    Guarded([&] {
        Database& db = MainConnection();
        // With this right any department can be picked, and nothing loads until one is. Otherwise
        // the user's own department is filled in, the button stays disabled, and teams and staff
        // load at once.
        if (CurrentPostCodeHasRight(db, kRightTeamMembers)) {
            deptButton_->setEnabled(true);
            FillDepartmentTree(deptTree_, DepartmentTree::Load(db, SiblingOrder::DisplayPosition));
            // Only gives the tree a starting point; dept_ stays empty until takeDepartment runs.
            if (deptTree_->topLevelItemCount() > 0)
                deptTree_->setCurrentItem(deptTree_->topLevelItem(0));
        } else {
            // Code, blank, name: deptCode() relies on this layout to get the code back.
            dept_->setText(CurrentDeptCode() + u' ' + CurrentDeptName());
            rightNote->show();
            loadTeamTree();
            员工列表();
        }
    });
}

// The text box is the only place the department code is kept, so whatever writes to dept_ must put
// the code before the first blank.
QString frm班组人员设置::deptCode() const
{
    return CodeBeforeBlank(dept_->text());
}

// Switches department. The team is dropped first, since it belongs to the old department, and a
// teamId_ of 0 makes refresh and join ask for a new one.
void frm班组人员设置::takeDepartment(QTreeWidgetItem* node)
{
    if (!node)
        return;
    dept_->setText(node->text(0));
    team_->clear();
    teamId_ = 0;
    Guarded([&] {
        loadTeamTree();
        员工列表();
    });
    deptTree_->hide();
}

// Builds two levels, categories and their teams. Categories get the key "P " plus their code and
// teams "C" plus their id, so takeTeam can tell them apart.
void frm班组人员设置::loadTeamTree()
{
    if (dept_->text().trimmed().isEmpty())
        return;
    teamTree_->clear();
    QStringList codes;
    for (const TeamCategory& c : LoadDepartmentCategories(MainConnection(), deptCode())) {
        auto* node = new QTreeWidgetItem(teamTree_, QStringList{c.text()});
        SetNodeKey(node, QStringLiteral("P ") + c.code);
        codes << c.code;
    }
    bool anyTeam = false;
    // The category nodes must exist by now, because each team finds its parent by key.
    for (const Team& t : LoadAllTeams(MainConnection(), codes)) {
        auto* node = new QTreeWidgetItem(FindNodeByKey(teamTree_, QStringLiteral("P ") + t.categoryCode), QStringList{t.text()});
        SetNodeKey(node, QStringLiteral("C%1").arg(t.id));
        anyTeam = true;
    }
    if (!anyTeam) {
        auto* hint = new QTreeWidgetItem(teamTree_, QStringList{kNoTeamsInDepartment});
        // Without flags the hint can be neither selected nor activated, and it has no team key
        // either.
        hint->setFlags(Qt::NoItemFlags);
    }
    if (teamTree_->topLevelItemCount() > 0)
        teamTree_->topLevelItem(0)->setExpanded(true);
}

// Accepts team nodes only; categories and the hint are ignored. The key "C42" gives teamId_ 42.
// Both teamId_ and the text must be set before refresh, which tests the two.
void frm班组人员设置::takeTeam(QTreeWidgetItem* node)
{
    if (!node || !NodeKey(node).startsWith(u'C'))
        return;
    teamId_ = NodeKey(node).mid(1).toLongLong();
    team_->setText(node->text(0));
    teamTree_->hide();
    refresh();
}

// Refills the list for the current department and date, which also clears every tick.
void frm班组人员设置::员工列表()
{
    list_->clear();
    if (deptCode().isEmpty())
        return;
    for (const AvailableEmployee& e : LoadAvailableEmployees(MainConnection(), deptCode(), date_->date())) {
        auto* item = new QListWidgetItem(e.text(), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once the item has a check state, so the flag alone would not
        // show one.
        item->setCheckState(Qt::Unchecked);
        item->setData(kStaffRole, e.staffNo);
        item->setData(kPostRole, e.postCode);
    }
}

void frm班组人员设置::员工上班时间设置(const QString& 工号, const QDate& 起始日期)
{
    Database& db = MainConnection();
    Transaction t(db);
    CopyTeamDuty(db, teamId_, 工号, 起始日期);
    t.commit();
}

// Rebuilds the grid from the database. Column 4 starts empty, so marks do not survive a reload.
void frm班组人员设置::refresh()
{
    if (dept_->text().trimmed().isEmpty())
        return InformExe(QStringLiteral("请选择部门！"));
    if (team_->text().isEmpty() || teamId_ == 0)
        return InformExe(QStringLiteral("请选择班组！"));
    Guarded([&] {
        const auto members = LoadTeamMembers(MainConnection(), teamId_, openOnly_->isChecked());
        // Drops everything up to the first blank, so "07 Night A" becomes "Night A".
        const QString teamName = team_->text().section(u' ', 1);
        grid_->setRows(1);
        int n = 0;
        for (const Membership& m : members) {
            ++n;
            // The ten values fill columns 0 to 9 in order, with tabs marking the cell borders.
            grid_->AddItem(QStringList{QString::number(n), teamName, m.staffNo, m.name, QString(),
                                       m.postCode + u' ' + m.postName, m.leader ? QStringLiteral("是") : QString(),
                                       DashDate(m.start), DashDate(m.end), QString::number(m.id)}
                               .join(u'\t'));
            if (m.leader)
                for (int c = 1; c <= 8; ++c) {
                    grid_->setCellBackColorAt(n, c, 0x00FFFF);
                    grid_->setCellForeColorAt(n, c, 0xFF0000);
                }
        }
        // Columns only ever widen: the current width is the lower bound, so headings are not cut
        // and widths carry over between reloads. Text is measured in pixels and converted to
        // twips, plus a margin of 90.
        const QFontMetrics fm(font());
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r < grid_->Rows(); ++r)
                grid_->setColWidth(c, std::max(grid_->ColWidth(c), fm.horizontalAdvance(grid_->TextMatrix(r, c)) * kTwipsPerPixel + 90));
        // Removing needs at least one row, but joining is allowed for an empty team, or it could
        // never get its first member.
        leave_->setEnabled(n > 0);
        join_->setEnabled(true);
        // Makes the last row current, which is the one toggleLeader acts on until the user picks
        // another.
        if (n > 0)
            grid_->setRow(n);
    });
}

// Turns the mark in column 4 on or off. Rows with an end date are left alone, because a finished
// membership cannot be ended again.
void frm班组人员设置::gridClick()
{
    const int r = grid_->Row();
    if (r >= 1 && grid_->Col() == 4 && grid_->TextMatrix(r, 8).isEmpty())
        grid_->setTextMatrix(r, 4, grid_->TextMatrix(r, 4).isEmpty() ? kMark : QString());
}

// Adds the ticked employees to the team from the chosen date, once the user has confirmed that
// date.
void frm班组人员设置::join()
{
    std::vector<Joiner> joiners;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            joiners.push_back({list_->item(i)->data(kStaffRole).toString(), list_->item(i)->data(kPostRole).toString()});
    if (joiners.empty())
        return InformExe(QStringLiteral("请选择员工"));
    if (teamId_ == 0 || team_->text().isEmpty())
        return InformExe(QStringLiteral("请选择班组！"));
    if (Dialogs::Message(QStringLiteral("确定要将所选的员工加入到对应的班组中，\n开始日期为 [") + DashDate(date_->date()) +
                             QStringLiteral("] 吗？"),
                         MsgButtons::YesNo, MsgIcon::None, QStringLiteral("提醒")) != MsgResult::Yes)
        return;
    Guarded([&] {
        // The result is not used, so a refusal can stop the write only by throwing out of this
        // block.
        RequireMemberRight(MainConnection(), CurrentClerkUser(), deptCode());
        // The write is handed over as a function because it needs the consent about closed days as
        // an argument. A false result returns before the reload, so the ticks stay as they were.
        if (!SaveWithClosedDays(
                [&](const ClosedDaysConsent& consent) { JoinTeam(MainConnection(), teamId_, joiners, date_->date(), consent); }))
            return;
        // Both sides are reloaded, as a join can change who is available as well as who is in the
        // team.
        员工列表();
        refresh();
    });
}

// Ends the marked memberships on the chosen date. The marks are gathered after the question, so a
// Yes with nothing marked ends quietly.
void frm班组人员设置::leave()
{
    if (grid_->Rows() <= 1)
        return;
    if (Dialogs::Message(QStringLiteral("确定要将所选的员工移出当前班组，\n终止日期为 [") + DashDate(date_->date()) +
                             QStringLiteral("] 吗？"),
                         MsgButtons::YesNo, MsgIcon::None, QStringLiteral("提醒")) != MsgResult::Yes)
        return;
    std::vector<qint64> ids;
    // Memberships are passed by id rather than staff number, so an employee's earlier membership
    // in the same team is not touched.
    for (int r = 1; r < grid_->Rows(); ++r)
        if (!grid_->TextMatrix(r, 4).isEmpty() && grid_->TextMatrix(r, 8).isEmpty())
            ids.push_back(grid_->TextMatrix(r, 9).toLongLong());
    if (ids.empty())
        return;
    Guarded([&] {
        RequireMemberRight(MainConnection(), CurrentClerkUser(), deptCode());
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) { LeaveTeam(MainConnection(), ids, date_->date(), consent); }))
            return;
        员工列表();
        refresh();
    });
}

// Works on the grid's current row, not on the marks, and does nothing for a membership that has
// ended.
void frm班组人员设置::toggleLeader()
{
    const int r = grid_->Row();
    if (r < 1 || r >= grid_->Rows())
        return InformExe(QStringLiteral("请选择员工"));
    if (!grid_->TextMatrix(r, 8).isEmpty())
        return;
    Guarded([&] {
        RequireMemberRight(MainConnection(), CurrentClerkUser(), deptCode());
        const bool shown = grid_->TextMatrix(r, 6) == QStringLiteral("是");
        // Sends the state the user saw along with the id; the cell then shows the state that comes
        // back instead of assuming it was reversed.
        const bool leader = ToggleLeader(MainConnection(), grid_->TextMatrix(r, 9).toLongLong(), shown);
        grid_->setTextMatrix(r, 6, leader ? QStringLiteral("是") : QString());
    });
}
