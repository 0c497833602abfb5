// The member panel of frm排班设置 with the swap, leave, substitution, picker and slip panels.
#include "scheduling/screens/ScheduleScreen.h"

#include "attendance/screens/ClosedDaysPrompt.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/Memberships.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/Teams.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

// Marks compensatory time in column 3 of the picker. pickerClick switches the cell between this
// and empty text, and saveCovers takes whatever is not empty as true.
const QString kTick = QStringLiteral("√");

QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    // The layout has no parent yet; it gets an owner when the caller passes it to addLayout on a
    // panel's layout.
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets)
        h->addWidget(w);
    return h;
}

// The cast is unchecked and relies on the frame coming from Panel, which installs a QVBoxLayout.
QVBoxLayout* body(QFrame* panel)
{
    return static_cast<QVBoxLayout*>(panel->layout());
}

// The object name doubles as a lookup key: index 15 gives Label1_15, which showSlip searches for.
// An index changed here has to change there too, since a label that isn't found is skipped without
// a message.
QLabel* slipLabel(QWidget* parent, int index, const QString& text)
{
    return Make::Label(parent, text, QStringLiteral("Label1_%1").arg(index).toUtf8().constData());
}

} // namespace

// Creates six hidden panels and then wires them, so every widget exists before a connection names
// it. Buttons kept in local variables belong to their panel through Qt parenting; the ones needed
// after this returns are held in fields.
void frm排班设置::buildMemberPanels()
{
    // The boxes serve in pairs: 0 and 1 for the swap, 2 and 3 for leave, 4 and 5 for substitution.
    // They are created on the screen, and Qt reparents them to a panel when their row joins that
    // panel's layout.
    for (int i = 0; i < 6; ++i)
        picker5_[i] = Make::DateBox(this, QStringLiteral("DTPicker5_%1").arg(i).toUtf8().constData());

    // Member panel.
    memberPanel_ = Panel(this, "Picture2", QStringLiteral("班组成员"));
    teams_ = new QComboBox(memberPanel_);
    teams_->setObjectName(QStringLiteral("Combo2"));
    showLeft_ = new QCheckBox(QStringLiteral("显示已离开的成员"), memberPanel_);
    showLeft_->setObjectName(QStringLiteral("Check1"));
    // Other methods read these columns by number: 1 staff number, 2 name, 3 post, 6 leaving date.
    // Reordering the header means changing memberStaffNo, memberName, memberPost, memberClick and
    // the row built in ListTeamMembers.
    members_ = Make::Grid(memberPanel_, "MSFlexGrid4", QStringLiteral("^序|<工号|<姓名|<岗位|<班长|<加入日期|<离开日期"));
    members_->setSelectionMode(FlexGrid::flexSelectionByRow);
    members_->setMinimumSize(560, 200);
    swapButton_ = Make::Button(memberPanel_, "Command3", QStringLiteral("调班"));
    leaveButton_ = Make::Button(memberPanel_, "Command12", QStringLiteral("休假/请假"));
    coverButton_ = Make::Button(memberPanel_, "Command14", QStringLiteral("顶班"));
    auto* closeMembers = Make::Button(memberPanel_, "Command10", QStringLiteral("关闭"));
    // Has to follow the creation of the three buttons, because it dereferences them.
    setMemberButtons(false);
    body(memberPanel_)->addLayout(row({teams_, showLeft_}));
    body(memberPanel_)->addWidget(members_, 1);
    body(memberPanel_)->addLayout(row({swapButton_, leaveButton_, coverButton_, closeMembers}));

    // Swap panel.
    swapPanel_ = Panel(this, "Picture3", QStringLiteral("请输入调班信息"));
    swapTree_ = Make::Tree(swapPanel_, "TreeView1");
    swapTree_->setMinimumSize(260, 200);
    auto* doSwap = Make::Button(swapPanel_, "Command15", QStringLiteral("确定"));
    auto* closeSwap = Make::Button(swapPanel_, "Command16", QStringLiteral("关闭"));
    body(swapPanel_)->addWidget(swapTree_, 1);
    body(swapPanel_)->addLayout(row({Make::Label(swapPanel_, QStringLiteral("从")), picker5_[0], Make::Label(swapPanel_, QStringLiteral("到")), picker5_[1]}));
    body(swapPanel_)->addLayout(row({doSwap, closeSwap}));

    // Leave panel.
    leavePanel_ = Panel(this, "Picture4", QStringLiteral("请输入休假信息"));
    leaveType_ = new QComboBox(leavePanel_);
    leaveType_->setObjectName(QStringLiteral("Combo4"));
    leaveType_->addItems(LeaveTypes());
    // Starts with no type chosen, which is the state saveLeave refuses.
    leaveType_->setCurrentIndex(-1);
    covered_ = new QCheckBox(QStringLiteral("是否有人顶班"), leavePanel_);
    covered_->setObjectName(QStringLiteral("Check2"));
    pickerFromLeave_ = Make::Button(leavePanel_, "Command19", QStringLiteral("顶班设置"));
    slipsButton_ = Make::Button(leavePanel_, "Command23", QStringLiteral("查看调休单"));
    // Both buttons later follow change signals, which don't fire for the initial state, so it is
    // set by hand here.
    pickerFromLeave_->setEnabled(false);
    slipsButton_->setEnabled(false);
    auto* saveLeaveButton = Make::Button(leavePanel_, "Command17", QStringLiteral("确定"));
    auto* closeLeave = Make::Button(leavePanel_, "Command18", QStringLiteral("关闭"));
    reminder_ = Make::Label(leavePanel_, {}, "Label2_11");
    reminder_->setStyleSheet(QStringLiteral("color: red"));
    reminder_->hide();
    body(leavePanel_)->addLayout(row({Make::Label(leavePanel_, QStringLiteral("请选择休假类型")), leaveType_}));
    body(leavePanel_)->addLayout(row({Make::Label(leavePanel_, QStringLiteral("从")), picker5_[2], Make::Label(leavePanel_, QStringLiteral("到")), picker5_[3]}));
    body(leavePanel_)->addLayout(row({covered_, pickerFromLeave_, slipsButton_}));
    body(leavePanel_)->addWidget(reminder_);
    body(leavePanel_)->addLayout(row({saveLeaveButton, closeLeave}));

    // Substitution panel.
    coverPanel_ = Panel(this, "Picture7", QStringLiteral("顶班信息"));
    auto* pickerFromCover = Make::Button(coverPanel_, "Command27", QStringLiteral("顶班设置"));
    auto* closeCover = Make::Button(coverPanel_, "Command26", QStringLiteral("关闭"));
    body(coverPanel_)->addLayout(row({Make::Label(coverPanel_, QStringLiteral("从")), picker5_[4], Make::Label(coverPanel_, QStringLiteral("到")), picker5_[5]}));
    body(coverPanel_)->addLayout(row({pickerFromCover, closeCover}));

    // Substitute picker.
    pickerPanel_ = Panel(this, "Picture5", QStringLiteral("顶班人设置"));
    picker_ = Make::Grid(pickerPanel_, "MSFlexGrid5", QStringLiteral("<日期              |<上班时间        |<顶班人      |^调休||"));
    picker_->setFixedCols(2);
    // The two zero-width columns carry data with the row: 4 holds the substitute's staff number,
    // which saveCovers reads back, and 5 the line's rowId.
    picker_->setColWidth(4, 0);
    picker_->setColWidth(5, 0);
    picker_->setMinimumSize(480, 200);
    dropButton_ = Make::Button(pickerPanel_, "Command20", QStringLiteral("▼"));
    dropButton_->hide();
    candidates_ = Make::Tree(pickerPanel_, "TreeView2");
    candidates_->hide();
    auto* saveCoversButton = Make::Button(pickerPanel_, "Command21", QStringLiteral("确定"));
    auto* closePicker = Make::Button(pickerPanel_, "Command22", QStringLiteral("关闭"));
    // The drop-down button and the tree float over the grid (placeDropButton, popCandidates).
    body(pickerPanel_)->addWidget(picker_, 1);
    body(pickerPanel_)->addLayout(row({saveCoversButton, closePicker}));

    // Slip viewer.
    slipPanel_ = Panel(this, "Picture6", QStringLiteral("调 休 单"));
    auto* slipGrid = new QGridLayout;
    slipGrid->addWidget(slipLabel(slipPanel_, 2, QStringLiteral("第1张 共1张")), 0, 0, 1, 4);
    // Captions and values pair up by position and land in grid row i + 1. For i = 3, caption 20
    // and value 21 share row 4, where labels 22 and 23 add the dash and the end time.
    const std::pair<int, const char*> captions[] = {{14, "编号"}, {16, "姓名"}, {17, "加班日期"}, {20, "加班时间"},
                                                    {24, "加班原因："}, {25, "签发日期"}, {26, "签发人"}, {30, "调休小时数"}};
    const int values[] = {15, 19, 18, 21, 0, 27, 28, 31};
    for (int i = 0; i < 8; ++i) {
        slipGrid->addWidget(slipLabel(slipPanel_, captions[i].first, QString::fromUtf8(captions[i].second)), i + 1, 0);
        slipGrid->addWidget(slipLabel(slipPanel_, values[i], {}), i + 1, 1);
    }
    slipGrid->addWidget(slipLabel(slipPanel_, 22, QStringLiteral("-")), 4, 2);
    slipGrid->addWidget(slipLabel(slipPanel_, 23, {}), 4, 3);
    // Row 9 is the first one free after the eight pairs in rows 1 to 8.
    slipGrid->addWidget(slipLabel(slipPanel_, 29, {}), 9, 0);
    body(slipPanel_)->addLayout(slipGrid);
    slipPrev_ = Make::Button(slipPanel_, "Command25_0", QStringLiteral("<"));
    slipNext_ = Make::Button(slipPanel_, "Command25_1", QStringLiteral(">"));
    auto* closeSlips = Make::Button(slipPanel_, "Command24", QStringLiteral("关闭"));
    body(slipPanel_)->addLayout(row({slipPrev_, slipNext_, closeSlips}));

    // QComboBox emits activated for a user's choice only, so clearing and refilling the list in
    // openMemberPanel doesn't start a member load.
    connect(teams_, &QComboBox::activated, this, [this] { ListTeamMembers(); });
    connect(showLeft_, &QCheckBox::clicked, this, [this] { ListTeamMembers(); });
    connect(members_, &FlexGrid::Click, this, [this] { memberClick(); });
    connect(swapButton_, &QPushButton::clicked, this, [this] { openSwapPanel(); });
    connect(doSwap, &QPushButton::clicked, this, [this] { swap(); });
    connect(closeSwap, &QPushButton::clicked, swapPanel_, &QWidget::hide);
    connect(closeMembers, &QPushButton::clicked, memberPanel_, &QWidget::hide);
    connect(leaveButton_, &QPushButton::clicked, this, [this] { openLeavePanel(); });
    // Slips can be opened only while the last entry of LeaveTypes() is selected, so the order of
    // that list matters: with five entries, index 4 enables the button. The signal also fires when
    // 休假列表 restores a stored type.
    connect(leaveType_, &QComboBox::currentIndexChanged, this,
            [this](int i) { slipsButton_->setEnabled(i == leaveType_->count() - 1); });
    // Unlike clicked, toggled also fires on setChecked, so the button follows a tick that 休假列表
    // sets or clears.
    connect(covered_, &QCheckBox::toggled, pickerFromLeave_, &QWidget::setEnabled);
    for (int i : {2, 3})
        connect(picker5_[i], &QDateEdit::dateChanged, this, [this] { 休假列表(); });
    connect(pickerFromLeave_, &QPushButton::clicked, this, [this] { openPicker(picker5_[2], picker5_[3]); });
    connect(slipsButton_, &QPushButton::clicked, this, [this] { openSlips(); });
    connect(saveLeaveButton, &QPushButton::clicked, this, [this] { saveLeave(); });
    connect(closeLeave, &QPushButton::clicked, leavePanel_, &QWidget::hide);
    connect(coverButton_, &QPushButton::clicked, this, [this] { ShowPanel(coverPanel_); });
    connect(pickerFromCover, &QPushButton::clicked, this, [this] { openPicker(picker5_[4], picker5_[5]); });
    connect(closeCover, &QPushButton::clicked, coverPanel_, &QWidget::hide);
    SetClickKind(picker_, ClickKind::Acts);
    connect(picker_, &FlexGrid::Click, this, [this] { pickerClick(); });
    connect(dropButton_, &QPushButton::clicked, this, [this] { popCandidates(); });
    SetClickKind(candidates_, ClickKind::Acts);
    connect(candidates_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { pickCover(n); });
    connect(saveCoversButton, &QPushButton::clicked, this, [this] { saveCovers(); });
    connect(closePicker, &QPushButton::clicked, pickerPanel_, &QWidget::hide);
    connect(slipPrev_, &QPushButton::clicked, this, [this] { pageSlip(-1); });
    connect(slipNext_, &QPushButton::clicked, this, [this] { pageSlip(1); });
    connect(closeSlips, &QPushButton::clicked, slipPanel_, &QWidget::hide);
}

// ---------------------------------------------------------------- members

qint64 frm排班设置::chosenTeamId() const
{
    // Returns 0 for no team, which is the state after openMemberPanel has reset the index to -1;
    // ListTeamMembers stops on it.
    return teams_->currentIndex() < 0 ? 0 : teams_->currentData().toLongLong();
}

QString frm排班设置::chosenTeamCode() const
{
    // The code is cut out of the displayed text, so it depends on that text starting with the code
    // followed by a blank.
    return teams_->currentIndex() < 0 ? QString() : CodeBeforeBlank(teams_->currentText());
}

QString frm排班设置::memberStaffNo() const
{
    // Row 0 is the header and the row count may have shrunk, so both ends are checked. The empty
    // result means no member is selected, and the methods that open panels return on it.
    const int r = members_->Row();
    return r >= 1 && r < members_->Rows() ? members_->TextMatrix(r, 1) : QString();
}

QString frm排班设置::memberName() const
{
    const int r = members_->Row();
    return r >= 1 && r < members_->Rows() ? members_->TextMatrix(r, 2) : QString();
}

QString frm排班设置::memberPost() const
{
    // ListTeamMembers fills column 3 with code, blank and name, so a cell reading "A1 Guard"
    // yields "A1".
    const int r = members_->Row();
    return r >= 1 && r < members_->Rows() ? CodeBeforeBlank(members_->TextMatrix(r, 3)) : QString();
}

void frm排班设置::setMemberButtons(bool enabled)
{
    for (QPushButton* b : {swapButton_, leaveButton_, coverButton_})
        b->setEnabled(enabled);
}

// Reloads the teams of the current category each time the panel opens, and does nothing when no
// category code is available.
void frm排班设置::openMemberPanel()
{
    const QString code = categoryCode();
    if (code.isEmpty())
        return;
    Guarded([&] {
        HourglassCursor wait;
        teams_->clear();
        teamColours_.clear();
        for (const Team& t : LoadTeamsCurrentOn(MainConnection(), code, Today())) {
            teams_->addItem(t.text(), t.id);
            // teamColours_ runs parallel to the combo box: entry i belongs to item i. Both are
            // cleared and filled together, and fillOtherTeams relies on the match. A team without
            // a colour gets 0.
            teamColours_.push_back(t.colour.value_or(0));
        }
        // Qt selects the first item added to an empty combo box; the reset makes the user pick a
        // team before members are listed.
        teams_->setCurrentIndex(-1);
        // One row is the header alone, so members from an earlier opening disappear.
        members_->setRows(1);
        setMemberButtons(false);
        ShowPanel(memberPanel_);
    });
}

void frm排班设置::ListTeamMembers()
{
    if (chosenTeamId() == 0)
        return;
    // The buttons follow a row click only, so nothing acts on a row the refill moved to.
    setMemberButtons(false);
    Guarded([&] {
        members_->setRows(1);
        int n = 0;
        for (const Membership& m : LoadTeamMembers(MainConnection(), chosenTeamId(), !showLeft_->isChecked())) {
            ++n;
            members_->AddItem(QStringList{QString::number(n), m.staffNo, m.name, m.postCode + u' ' + m.postName,
                                          m.leader ? QStringLiteral("是") : QString(), DashDate(m.start), DashDate(m.end)}
                                  .join(u'\t'));
        }
        // Widths are in twips: the text's pixel width times kTwipsPerPixel, plus 90 to spare. The
        // current width is the lower limit, so columns grow to fit but don't shrink again when a
        // shorter list is loaded.
        const QFontMetrics fm(font());
        for (int c = 0; c < 7; ++c)
            for (int r = 1; r < members_->Rows(); ++r)
                members_->setColWidth(c, std::max(members_->ColWidth(c), fm.horizontalAdvance(members_->TextMatrix(r, c)) * kTwipsPerPixel + 90));
        // Row n is the last member, as the header takes row 0. With no members the selection falls
        // on row 0, and memberStaffNo then returns an empty string.
        members_->setRow(n > 0 ? n : 0);
    });
}

// Enables swap, leave and substitution only for a row whose leaving date is empty; a membership
// with an end date, past or future, keeps them disabled.
void frm排班设置::memberClick()
{
    const int r = members_->Row();
    setMemberButtons(r >= 1 && r < members_->Rows() && members_->TextMatrix(r, 6).isEmpty());
}

// Fills a two-level tree for both the swap panel and the picker. A team node has the key "B" plus
// its id, a member node "Y" plus the staff number with the post code as tag, and callers use the
// first letter to tell people from teams. Returns false, after a message, when the category has no
// other team.
bool frm排班设置::fillOtherTeams(QTreeWidget* tree)
{
    tree->clear();
    std::vector<qint64> ids;
    for (int i = 0; i < teams_->count(); ++i) {
        // The chosen team is left out, so partners and substitutes come from the other teams of
        // the category.
        if (i == teams_->currentIndex())
            continue;
        const qint64 id = teams_->itemData(i).toLongLong();
        auto* node = new QTreeWidgetItem(tree, QStringList{teams_->itemText(i)});
        SetNodeKey(node, QStringLiteral("B%1").arg(id));
        node->setBackground(0, VbColor(teamColours_[static_cast<size_t>(i)]));
        ids.push_back(id);
    }
    // Checked before the query, so the members are not loaded for an empty list of ids.
    if (ids.empty()) {
        Plain(QStringLiteral("只能在同一个班组类别中调班"));
        return false;
    }
    for (const Membership& m : LoadOpenMembersOf(MainConnection(), ids)) {
        // Members hang under the node keyed by their teamId, which is why the loop over the teams
        // has to run first.
        auto* node = new QTreeWidgetItem(FindNodeByKey(tree, QStringLiteral("B%1").arg(m.teamId)), QStringList{m.name});
        SetNodeKey(node, u'Y' + m.staffNo);
        SetNodeTag(node, m.postCode);
    }
    return true;
}

void frm排班设置::openSwapPanel()
{
    if (memberStaffNo().isEmpty())
        return;
    Guarded([&] {
        HourglassCursor wait;
        if (fillOtherTeams(swapTree_))
            ShowPanel(swapPanel_);
    });
}

void frm排班设置::swap()
{
    QTreeWidgetItem* node = swapTree_->currentItem();
    // A click on a team node selects it as well; its "B" key is refused here because a team is no
    // partner.
    if (!node || !NodeKey(node).startsWith(u'Y'))
        return Plain(QStringLiteral("请选择对调的员工"));
    SwapRequest r;
    r.staffNo = memberStaffNo();
    r.postCode = memberPost();
    r.teamId = chosenTeamId();
    r.partnerNo = NodeKey(node).mid(1);
    r.partnerName = node->text(0);
    r.partnerPost = NodeTag(node);
    // The partner's team comes from the parent node: the key "B12" without its first letter gives
    // 12.
    r.partnerTeamId = NodeKey(node->parent()).mid(1).toLongLong();
    r.from = picker5_[0]->date();
    r.to = picker5_[1]->date();
    try {
        RequireScheduleRight(MainConnection(), CurrentClerkUser(), categoryCode());
        // On false the method returns with the panel still open and the member list untouched, as
        // it does after an AppError.
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) { SwapMembers(MainConnection(), r, consent); }))
            return;
    } catch (const AppError& e) {
        return InformExe(e.message());
    }
    // Reloads the list after the swap and also disables the member buttons, so a new row has to be
    // clicked before the next action.
    ListTeamMembers();
    swapPanel_->hide();
}

// ---------------------------------------------------------------- leave and substitutes

void frm排班设置::openLeavePanel()
{
    if (memberStaffNo().isEmpty())
        return;
    picker5_[2]->setDate(Today());
    picker5_[3]->setDate(Today());
    // Called explicitly because dateChanged fires only when a date really changes. If both boxes
    // already show today, opening the panel for another member would otherwise keep the previous
    // member's reminder.
    休假列表();
    ShowPanel(leavePanel_);
}

// Shows leave already stored for the member and the date range. The reminder and the tick are
// cleared before anything else, so an early return or a failed load leaves nothing from the
// previous range on display.
void frm排班设置::休假列表()
{
    reminder_->hide();
    covered_->setChecked(false);
    if (memberStaffNo().isEmpty() || chosenTeamCode().isEmpty())
        return;
    Guarded([&] {
        const LeaveState s = LoadLeaveState(MainConnection(), memberStaffNo(), chosenTeamCode(), picker5_[2]->date(), picker5_[3]->date());
        if (!s.found)
            return;
        reminder_->setText(QStringLiteral("[提醒] 已经输入了休假信息，休假日期：") + s.range);
        reminder_->show();
        // findText returns -1 when the stored type is not in the list, and the present selection
        // then stays.
        const int i = leaveType_->findText(s.leaveType);
        if (i >= 0)
            leaveType_->setCurrentIndex(i);
        covered_->setChecked(s.covered);
    });
}

void frm排班设置::saveLeave()
{
    if (leaveType_->currentIndex() < 0)
        return Plain(QStringLiteral("请确定休假的类别"));
    Guarded([&] {
        // Stands before the save inside the same guard, so an exception from the rights check
        // skips the write and leaves the panel open.
        RequireScheduleRight(MainConnection(), CurrentClerkUser(), categoryCode());
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
                SaveLeave(MainConnection(), memberStaffNo(), chosenTeamCode(), picker5_[2]->date(), picker5_[3]->date(),
                          leaveType_->currentText(), covered_->isChecked(), consent);
            }))
            return;
        leavePanel_->hide();
    });
}

// Serves the leave panel and the substitution panel, which differ only in the pair of date boxes
// they pass in.
void frm排班设置::openPicker(QDateEdit* from, QDateEdit* to)
{
    if (memberStaffNo().isEmpty())
        return;
    Guarded([&] {
        HourglassCursor wait;
        candidates_->hide();
        if (!fillOtherTeams(candidates_))
            return;
        // Keeps the lines as loaded. Line i is shown in grid row i + 1, and saveCovers depends on
        // that order and on having these earlier values for comparison with the edited ones.
        coverLines_ = LoadCoverLines(MainConnection(), memberStaffNo(), chosenTeamCode(), from->date(), to->date());
        picker_->setRows(1);
        for (const CoverLine& l : coverLines_)
            picker_->AddItem(QStringList{工作日期(l.day), l.start + QStringLiteral(" - ") + l.end, l.coverName,
                                         l.compTime ? kTick : QString(), l.coverNo, QString::number(l.rowId)}
                                 .join(u'\t'));
        dropButton_->hide();
        ShowPanel(pickerPanel_);
        // Selects the first substitute cell so its drop-down button is visible at once. This
        // follows ShowPanel because the button is placed by the cell's rectangle within the panel,
        // which has its size by then.
        if (!coverLines_.empty()) {
            picker_->setRow(1);
            picker_->setCol(2);
            placeDropButton();
        }
    });
}

// Column 3 switches the compensatory tick, column 2 brings up the drop-down button, and a click on
// another column hides it. The candidates' tree is closed first, since it belongs to the cell that
// was current before.
void frm排班设置::pickerClick()
{
    candidates_->hide();
    const int r = picker_->Row();
    if (r < 1 || r >= picker_->Rows())
        return;
    if (picker_->Col() == 3)
        picker_->setTextMatrix(r, 3, picker_->TextMatrix(r, 3).isEmpty() ? kTick : QString());
    if (picker_->Col() == 2)
        placeDropButton();
    else
        dropButton_->hide();
}

// A small square button at the right end of the current substitute cell.
void frm排班设置::placeDropButton()
{
    const QRect cell = picker_->cellRect(picker_->Row(), 2, dropButton_->parentWidget());
    if (!cell.isValid()) {
        dropButton_->hide();
        return;
    }
    const int side = std::min(cell.height(), cell.width());
    // QRect's right() is the last pixel inside, hence the + 1. A cell 120 by 20 ending at pixel
    // 319 gives side 20 and x = 300, so the button covers 300 to 319.
    dropButton_->setGeometry(cell.right() + 1 - side, cell.top(), side, side);
    dropButton_->show();
    dropButton_->raise();
}

// The candidates' tree, its right edge on the cell's: below the cell when the panel has room for it
// there, else on the side with more room.
void frm排班设置::popCandidates()
{
    QWidget* panel = candidates_->parentWidget();
    const QRect cell = picker_->cellRect(picker_->Row(), 2, panel);
    if (!cell.isValid())
        return;
    constexpr int kTreeHeight = 180;
    const int width = std::max(cell.width(), 220);
    const int below = panel->height() - cell.bottom() - 1;
    const int above = cell.top();
    // The limit of 0 wins over right alignment: with the cell ending at 150 and a width of 220,
    // the tree starts at 0 and reaches past the cell.
    const int left = std::max(0, cell.right() + 1 - width);
    // In a panel 300 high, a cell from 80 to 99 leaves 200 below, so the tree opens downwards at
    // its full 180. A cell from 200 to 219 leaves 80 below and 200 above, so it opens upwards from
    // y = 20.
    if (below >= kTreeHeight || below >= above) {
        candidates_->setGeometry(left, cell.bottom() + 1, width, std::min(kTreeHeight, below));
    } else {
        const int height = std::min(kTreeHeight, above);
        candidates_->setGeometry(left, cell.top() - height, width, height);
    }
    candidates_->show();
    candidates_->raise();
}

void frm排班设置::pickCover(QTreeWidgetItem* node)
{
    const int r = picker_->Row();
    // A click on a team node is ignored and the tree stays open, so the user can go on to a
    // member.
    if (!node || !NodeKey(node).startsWith(u'Y') || r < 1 || r >= picker_->Rows())
        return;
    picker_->setTextMatrix(r, 2, node->text(0));
    // The name is what the user sees and the hidden number identifies the person; both are written
    // together because saveCovers reads both.
    picker_->setTextMatrix(r, 4, NodeKey(node).mid(1));
    candidates_->hide();
}

void frm排班设置::saveCovers()
{
    // Edits go into a copy, which keeps the day, times and rowId of each line, while coverLines_
    // stays as loaded. SaveCovers receives both versions.
    std::vector<CoverLine> lines = coverLines_;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        lines[i].coverName = picker_->TextMatrix(r, 2);
        lines[i].coverNo = picker_->TextMatrix(r, 4);
        lines[i].compTime = !picker_->TextMatrix(r, 3).isEmpty();
    }
    Guarded([&] {
        RequireScheduleRight(MainConnection(), CurrentClerkUser(), categoryCode());
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
                SaveCovers(MainConnection(), memberStaffNo(), chosenTeamCode(), coverLines_, lines, consent);
            }))
            return;
        // Replaced only after a successful save; after a refusal or an error coverLines_ still
        // holds the loaded values, and the next attempt compares against them.
        coverLines_ = lines;
        pickerPanel_->hide();
    });
}

// ---------------------------------------------------------------- slips

void frm排班设置::openSlips()
{
    Guarded([&] {
        slips_ = LoadOpenSlips(MainConnection(), memberStaffNo());
        // The position counts from 1, and 0 means there are no slips.
        slipPos_ = slips_.empty() ? 0 : 1;
        slipPrev_->setEnabled(!slips_.empty());
        slipNext_->setEnabled(!slips_.empty());
        showSlip();
        ShowPanel(slipPanel_);
    });
}

void frm排班设置::showSlip()
{
    // Finds a label by the name slipLabel gave it and does nothing when there is none.
    auto set = [this](int index, const QString& text) {
        if (auto* l = slipPanel_->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(index)))
            l->setText(text);
    };
    set(2, QStringLiteral("第 %1 张 共 %2 张").arg(slipPos_).arg(slips_.size()));
    // Clears the value labels first, so an empty list doesn't show the slip viewed before. The
    // captions and the dash in label 22 are left alone.
    for (int i : {15, 19, 18, 21, 23, 0, 27, 28, 29, 31})
        set(i, {});
    if (slipPos_ < 1)
        return;
    // Position 1 is element 0, and the return above keeps position 0 from wrapping to a huge
    // index.
    const CompSlip& s = slips_[static_cast<size_t>(slipPos_ - 1)];
    set(15, s.number);
    set(19, memberName());
    set(18, DashDate(s.day));
    set(21, s.start.isValid() ? s.start.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    set(23, s.end.isValid() ? s.end.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    set(0, s.reason);
    set(27, DashDate(s.issuedAt.date()));
    set(28, s.issuer);
    set(29, s.doubled ? QStringLiteral("国定假") : QStringLiteral("双休日"));
    set(31, PlainNumberText(s.hours));
}

void frm排班设置::pageSlip(int step)
{
    // Steps beyond either end are dropped: on slip 3 of 3, a step of 1 gives 4 and the position
    // stays 3. With no slips, 0 fails the test in the same way.
    const int next = slipPos_ + step;
    if (next >= 1 && next <= static_cast<int>(slips_.size()))
        slipPos_ = next;
    showSlip();
}
