// The membership screen with its new-employee and departed panes.
#include "attendance/screens/SettingsScreens.h"

#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "attendance/screens/settings_ui.h"
#include "output/screens/ExcelExport.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/Rights.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// New members from the day join the unit's sheets of that day on: asked first when any is closed.
std::optional<ClosedDaysConsent> AddAllowed(qint64 unitId, const std::vector<CandidateRow>& chosen, const QDate& start)
{
    // Each candidate becomes a staff number paired with the same start day. NewMembersClosedDays
    // gets the whole set at once, so a bulk add leads to one question, not one per person. An
    // empty result means the add must not go ahead, and both callers return on it before writing.
    std::vector<StaffDate> firstDays;
    for (const CandidateRow& c : chosen)
        firstDays.push_back({c.staffNo, start});
    return AskClosedDays(NewMembersClosedDays(MainConnection(), unitId, firstDays));
}

// An edit of membership rows changes the days they hold, or (Figures) what is counted on them: asked
// first when closed sheets hold any. The writer checks again with the consent.
std::optional<ClosedDaysConsent> EditAllowed(const std::vector<qint64>& ids, const QDate& from = {},
                                             MembershipChange change = MembershipChange::Days)
{
    // With the defaults, an invalid date and MembershipChange::Days, no starting day limits the
    // question, which is how deletion calls it. endDeparted passes the day after the end date
    // instead, and the flag and hours edits pass Figures. An empty result tells the caller to stop
    // before any write.
    return AskClosedDays(MembershipClosedDays(MainConnection(), ids, from, change));
}

// The two flag glyphs.
const QString kSet = QStringLiteral("☑");
// The glyphs are display text. The click handlers read the flag from the matching MemberListRow
// and never parse the cell, so changing a glyph doesn't affect the logic.
const QString kUnset = QStringLiteral("☐");

QString glyph(bool on)
{
    return on ? kSet : kUnset;
}

// A null value gives a blank cell, while a stored 0.0 still goes through PlainNumberText. "No
// standard set" and "standard of zero" therefore take different paths, which matters because
// switching the hours flag off stores 0.0, not null.
QString hoursText(const QVariant& v)
{
    return v.isNull() ? QString() : PlainNumberText(v.toDouble());
}

// Builds a hidden frame that floats over the form and is not part of its main layout. The filled
// background keeps the grid underneath from showing through. The title label is already in a
// QVBoxLayout, and the constructor later casts p->layout() back to that type, so the layout class
// must not change on its own.
QFrame* pane(QWidget* parent, const char* name, const QString& title)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromUtf8(name));
    p->setFrameShape(QFrame::Box);
    p->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(p);
    v->addWidget(Make::Label(p, title));
    p->hide();
    return p;
}

// Centres the pane, with at least 10 pixels free on every side and a cap of 900 by 520. On a 1000
// by 680 form the pane is 900 by 520 at (50, 80); on a form 800 wide it is 780 wide at x = 10. The
// size is worked out at each showing and does not follow a later resize.
void showPane(QFrame* p)
{
    QWidget* parent = p->parentWidget();
    const QSize size(std::min(parent->width() - 20, 900), std::min(parent->height() - 20, 520));
    p->setGeometry((parent->width() - size.width()) / 2, (parent->height() - size.height()) / 2, size.width(),
                   size.height());
    p->show();
    p->raise();
}

// Column positions are used as bare numbers elsewhere: 6 and 7 are the flags, 8 the standard
// hours, 9 the start date. The untitled column 10 receives the membership id from fillMember.
// Inserting or moving a heading means changing the click handler, the editor and fillMember
// together.
const QStringList kMemberHeaders{QStringLiteral("序"),     QStringLiteral("所属部门"),   QStringLiteral("岗位"),
                                 QStringLiteral("员工编号"), QStringLiteral("姓名"),       QStringLiteral("岗位情况"),
                                 QStringLiteral("常日班"),   QStringLiteral("按综合工时"), QStringLiteral("综合工时标准"),
                                 QStringLiteral("开始日期"), QString()};

} // namespace

// Builds the main list and the two floating panes, wires the signals, then fills the unit box. No
// members are loaded here: the lists stay empty until a unit is chosen, which sets unitId_ and
// runs Command1_Click.
frm员工考勤部门设置::frm员工考勤部门设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工考勤部门设置"));
    setWindowTitle(QStringLiteral("员工考勤部门设置"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    MSFlexGrid1 = Grid(this, "MSFlexGrid1", kMemberHeaders, true);
    for (int c : {6, 7})
        MSFlexGrid1->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    MSFlexGrid1->setColAlignment(8, FlexGrid::flexAlignRightCenter);
    auto* list = Make::Button(this, "Command1", QStringLiteral("员工列表"));
    Command4 = Make::Button(this, "Command4", QStringLiteral("新增的员工"));
    Command5 = Make::Button(this, "Command5", QStringLiteral("离开的员工"));
    Check2 = Make::Check(this, "Check2", QStringLiteral("全部设置为常日班"));
    Check3 = Make::Check(this, "Check3", QStringLiteral("全部设置为按工时考勤"));
    Text2 = Make::Edit(this, "Text2", QStringLiteral("174"));
    Text2->setMaximumWidth(60);
    Command6 = Make::Button(this, "Command6", QStringLiteral("统一设置工时"));
    Command7 = Make::Button(this, "Command7", QStringLiteral("删除"));
    auto* excel = Make::Button(this, "Command2", QStringLiteral("输出至Excel"));
    auto* exit = Make::Button(this, "Command3", QStringLiteral("退出"));
    // The cell editor and its button are children of the grid's viewport, so the rectangle from
    // visualRect can be used as their geometry without conversion.
    Text1 = Make::Edit(MSFlexGrid1->viewport(), "Text1");
    Text1->hide();
    Command9 = Make::Button(MSFlexGrid1->viewport(), "Command9", QStringLiteral("…"));
    Command9->hide();
    // The calendar belongs to the form, not the viewport, so the grid's edges don't clip it.
    // Command9_Click therefore has to map the editor's position into form coordinates.
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->hide();

    auto* head = new QHBoxLayout;
    head->addWidget(Make::Label(this, QStringLiteral("选择考勤类型")));
    head->addWidget(Combo1, 1);
    head->addStretch();
    auto* band = new QHBoxLayout;
    band->addWidget(list);
    band->addWidget(Command4);
    band->addWidget(Command5);
    band->addStretch();
    for (QPushButton* b : {Command7, excel, exit})
        band->addWidget(b);
    auto* settings = new QHBoxLayout;
    settings->addWidget(Check2);
    settings->addWidget(Check3);
    settings->addStretch();
    settings->addWidget(Make::Label(this, QStringLiteral("统一工时")));
    settings->addWidget(Text2);
    settings->addWidget(Command6);
    auto* main = new QVBoxLayout(this);
    main->addLayout(head);
    main->addWidget(Make::Label(this, QStringLiteral("考勤员工列表")));
    main->addWidget(MSFlexGrid1, 1);
    main->addLayout(settings);
    main->addLayout(band);

    // New-employee pane.
    Picture2 = pane(this, "Picture2", QStringLiteral("新增员工列表"));
    MSFlexGrid2 = Grid(Picture2, "MSFlexGrid2",
                       {QStringLiteral("序"), QStringLiteral("所属部门"), QStringLiteral("岗位"), QStringLiteral("员工编号"),
                        QStringLiteral("员工姓名"), QStringLiteral("岗位情况")},
                       false);
    DTPicker1 = Make::DateBox(Picture2, "DTPicker1");
    auto* addOne = Make::Button(Picture2, "Command10", QStringLiteral("添加确定"));
    auto* addAll = Make::Button(Picture2, "Command11", QStringLiteral("全部添加确定"));
    Check1 = Make::Check(Picture2, "Check1", QStringLiteral("忽略兼职岗位"));
    Check1->setChecked(true);
    auto* closeNew = Make::Button(Picture2, "Command12", QStringLiteral("关闭"));
    auto* sorts = new QButtonGroup(this);
    const QString sortNames[] = {QStringLiteral("按部门+岗位排序"), QStringLiteral("按员工编号排序"), QStringLiteral("按员工姓名排序")};
    auto* newBar = new QHBoxLayout;
    newBar->addWidget(Make::Label(Picture2, QStringLiteral("添加开始日期")));
    newBar->addWidget(DTPicker1);
    // The button ids 0 to 2 are cast straight to CandidateOrder in Option1_Click, so the order of
    // sortNames has to stay in step with the values of that enum.
    for (int i = 0; i < 3; ++i) {
        Option1[i] = new QRadioButton(sortNames[i], Picture2);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        sorts->addButton(Option1[i], i);
        newBar->addWidget(Option1[i]);
    }
    Option1[0]->setChecked(true);
    newBar->addStretch();
    auto* newActions = new QHBoxLayout;
    newActions->addWidget(Check1);
    newActions->addStretch();
    for (QPushButton* b : {addOne, addAll, closeNew})
        newActions->addWidget(b);
    // The cast relies on pane() having installed a QVBoxLayout. The title label is already its
    // first item, so the grid and the bars land below it.
    auto* newLayout = static_cast<QVBoxLayout*>(Picture2->layout());
    newLayout->addWidget(MSFlexGrid2, 1);
    newLayout->addLayout(newBar);
    newLayout->addLayout(newActions);

    // Departed pane.
    Picture3 = pane(this, "Picture3", QStringLiteral("离岗离职员工列表"));
    MSFlexGrid3 = Grid(Picture3, "MSFlexGrid3",
                       {QStringLiteral("序"), QStringLiteral("所属部门"), QStringLiteral("岗位"), QStringLiteral("员工编号"),
                        QStringLiteral("员工姓名"), QStringLiteral("岗位情况"), QStringLiteral("常日班"), QStringLiteral("按综合工时"),
                        QStringLiteral("综合工时标准"), QString()},
                       true);
    DTPicker2 = Make::DateBox(Picture3, "DTPicker2");
    auto* endOne = Make::Button(Picture3, "Command8", QStringLiteral("不再考勤"));
    auto* endAll = Make::Button(Picture3, "Command17", QStringLiteral("全部不再考勤"));
    auto* keepOne = Make::Button(Picture3, "Command16", QStringLiteral("仍考勤"));
    auto* keepAll = Make::Button(Picture3, "Command15", QStringLiteral("全部仍考勤"));
    auto* closeGone = Make::Button(Picture3, "Command14", QStringLiteral("关闭"));
    auto* goneBar = new QHBoxLayout;
    goneBar->addWidget(Make::Label(Picture3, QStringLiteral("终止日期")));
    goneBar->addWidget(DTPicker2);
    goneBar->addStretch();
    for (QPushButton* b : {endOne, endAll, keepOne, keepAll, closeGone})
        goneBar->addWidget(b);
    auto* goneLayout = static_cast<QVBoxLayout*>(Picture3->layout());
    goneLayout->addWidget(MSFlexGrid3, 1);
    goneLayout->addLayout(goneBar);

    // The activated signal comes from a choice made by the user, not from clear() or
    // setCurrentIndex(), so filling the box in loadKQLX does not start a listing. It also fires
    // when the same entry is picked again, which reloads the lists.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(list, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { showPane(Picture2); });
    connect(Command5, &QPushButton::clicked, this, [this] { showPane(Picture3); });
    connect(closeNew, &QPushButton::clicked, Picture2, &QWidget::hide);
    connect(closeGone, &QPushButton::clicked, Picture3, &QWidget::hide);
    SetClickKind(MSFlexGrid1, ClickKind::Acts);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { editorEnter(); });
    // Enter bypasses the numeric filter and is passed on unchanged, because returnPressed on this
    // same edit is what saves the value.
    OnKeyPress(Text1, [this](int key) { return key == kKeyEnter ? key : FilterNumericKey(key, Text1->text()); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) { MonthView1_DateClick(d); });
    // These two use clicked and not toggled, so a change of the check state made in code would not
    // write to every listed member.
    connect(Check2, &QCheckBox::clicked, this, [this](bool on) { setAllFlags(MemberFlag::DayShift, on); });
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) { setAllFlags(MemberFlag::HoursBased, on); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(excel, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(sorts, &QButtonGroup::idClicked, this, [this](int i) { Option1_Click(i); });
    connect(addOne, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(addAll, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(keepOne, &QPushButton::clicked, this, [this] { keepDeparted(false); });
    connect(keepAll, &QPushButton::clicked, this, [this] { keepDeparted(true); });
    connect(endOne, &QPushButton::clicked, this, [this] { endDeparted(false); });
    connect(endAll, &QPushButton::clicked, this, [this] { endDeparted(true); });
    // Clicking a pane's grid makes it the current wheel grid, as MSFlexGrid1_Click does for the
    // main list. WheelGrid() is one shared slot, so the grid clicked last holds it.
    for (FlexGrid* g : {MSFlexGrid2, MSFlexGrid3})
        connect(g, &FlexGrid::Click, this, [g] {
            HookGridWheel(g);
            WheelGrid() = g;
        });
    resize(1000, 680);

    // Nothing is listed yet. Command1_Click enables the two pane buttons when their lists have
    // rows, and Command7 waits for a member row to be clicked or added.
    Command7->setEnabled(false);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    Guarded([this] {
        DTPicker1->setDate(Today());
        DTPicker2->setDate(Today());
        loadKQLX();
    });
}

void frm员工考勤部门设置::Form_Activate()
{
    MaximiseOnActivation(this);
}

// Offers the units the current user may keep as of today, with the HR right passed in as one of
// the conditions. The unit id travels as item data, so the shown text is free for display, and
// index -1 leaves the box without a selection until the user picks one.
void frm员工考勤部门设置::loadKQLX()
{
    Database& db = MainConnection();
    Combo1->clear();
    const bool hr = CurrentPostHasRight(db, kRightHr);
    for (const AttendanceUnitRow& u : UnitsUserMayKeep(db, hr, CurrentDeptCode(), CurrentPostCode(), Today()))
        Combo1->addItem(u.text(), u.id);
    Combo1->setCurrentIndex(-1);
}

void frm员工考勤部门设置::Combo1_Click()
{
    if (Combo1->currentIndex() < 0)
        return;
    // The id is kept apart from the box because later loads and adds read unitId_. Zero stands for
    // "no unit chosen yet", and the handlers that need a unit test for it.
    unitId_ = Combo1->currentData().toLongLong();
    Command1_Click();
}

// Closes whatever floats over the grid and sets editorCol_ to 0, which editorEnter takes as "no
// cell being edited". Text typed but not confirmed with Enter is dropped without being saved.
void frm员工考勤部门设置::hidePanes()
{
    Picture2->hide();
    Picture3->hide();
    Text1->hide();
    Command9->hide();
    MonthView1->hide();
    editorCol_ = 0;
}

// Fills columns 1 to 10 of one grid row from the member. Column 0, the running number, is left
// alone, so callers that create rows with setRows must number them themselves.
void frm员工考勤部门设置::fillMember(int row, const MemberListRow& m)
{
    const QStringList cells{m.deptCode + u' ' + m.deptName, m.postCode + u' ' + m.postName, m.staffNo, m.name, m.postKind,
                            glyph(m.dayShift), glyph(m.hoursBased), hoursText(m.standardHours),
                            m.start.isValid() ? m.start.toString(Qt::ISODate) : QString(), QString::number(m.id)};
    for (int c = 0; c < cells.size(); ++c)
        MSFlexGrid1->setTextMatrix(row, c + 1, cells[c]);
}

// Adds the grid row and the members_ entry together. The whole screen relies on grid row r showing
// members_[r - 1], so neither may be added or removed without the other.
int frm员工考勤部门设置::appendMember(const MemberListRow& m)
{
    const int row = AppendRow(MSFlexGrid1, {});
    members_.push_back(m);
    fillMember(row, m);
    return row;
}

// Reloads all three lists for the current unit from the database and replaces what is in memory,
// including rows that keepDeparted had merely moved on screen.
void frm员工考勤部门设置::Command1_Click()
{
    if (unitId_ == 0)
        return;
    hidePanes();
    HourglassCursor wait;
    Guarded([this] {
        Database& db = MainConnection();
        // The members are loaded before the grid and members_ are touched, so a load that throws
        // leaves the present list standing.
        std::vector<MemberListRow> rows = LoadMemberList(db, unitId_);
        MSFlexGrid1->setUpdatesEnabled(false);
        ClearGrid(MSFlexGrid1);
        members_.clear();
        members_.reserve(rows.size());
        // One row more than the members, because row 0 is the header. Member i therefore sits in
        // row i + 1 and shows the number i + 1.
        MSFlexGrid1->setRows(static_cast<int>(rows.size()) + 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            MSFlexGrid1->setTextMatrix(static_cast<int>(i) + 1, 0, QString::number(i + 1));
            fillMember(static_cast<int>(i) + 1, rows[i]);
        }
        members_ = std::move(rows);
        MSFlexGrid1->setUpdatesEnabled(true);
        Command6->setEnabled(!members_.empty());
        candidates_ = LoadNewCandidates(db, unitId_, CandidateOrder::DepartmentPost);
        fillCandidates();
        departed_ = LoadDepartedMembers(db, unitId_);
        fillDeparted();
        Command4->setEnabled(!candidates_.empty());
        if (!candidates_.empty())
            Plain(QStringLiteral("当前有") + QString::number(candidates_.size()) + QStringLiteral("个新增员工"));
        Command5->setEnabled(!departed_.empty());
        if (!departed_.empty())
            Plain(QStringLiteral("当前有") + QString::number(departed_.size()) + QStringLiteral("个离开员工"));
    });
}

// Shows candidates_ in its current order, numbered from 1, with candidates_[i] in row i + 1.
// Command10_Click uses that mapping to turn the selected row back into a candidate.
void frm员工考勤部门设置::fillCandidates()
{
    ClearGrid(MSFlexGrid2);
    MSFlexGrid2->setRows(static_cast<int>(candidates_.size()) + 1);
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const CandidateRow& c = candidates_[i];
        const int row = static_cast<int>(i) + 1;
        const QStringList cells{QString::number(row), c.deptCode + u' ' + c.deptName, c.postCode + u' ' + c.postName,
                                c.staffNo, c.name, c.mainPost ? kMainPost : kPartTimePost};
        for (int col = 0; col < cells.size(); ++col)
            MSFlexGrid2->setTextMatrix(row, col, cells[col]);
    }
    // Selects the last row. With no candidates this is row 0, the header, which Command10_Click
    // rejects through its test for row < 1.
    MSFlexGrid2->setRow(MSFlexGrid2->Rows() - 1);
}

// Rebuilds the departed grid in the order of departed_, so that keepDeparted and endDeparted can
// use row - 1 as an index. The cells handed to AppendRow start at column 1, the department, and
// not at the running number.
void frm员工考勤部门设置::fillDeparted()
{
    ClearGrid(MSFlexGrid3);
    for (const MemberListRow& m : departed_)
        AppendRow(MSFlexGrid3, {m.deptCode + u' ' + m.deptName, m.postCode + u' ' + m.postName, m.staffNo, m.name, m.postKind,
                                glyph(m.dayShift), glyph(m.hoursBased), hoursText(m.standardHours), QString::number(m.id)});
    MSFlexGrid3->setRow(MSFlexGrid3->Rows() - 1);
}

// Decides by column: 6 and 7 switch a flag and save at once, 8 and 9 open the editor over the
// cell, and other columns just select the row. An editor open from an earlier click is closed
// first, without saving.
void frm员工考勤部门设置::MSFlexGrid1_Click()
{
    hidePanes();
    Command7->setEnabled(false);
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    const int col = MSFlexGrid1->Col();
    // A reference, so the changes below reach members_ itself. It holds as long as nothing in this
    // handler adds or removes members.
    MemberListRow& m = members_[static_cast<size_t>(row - 1)];
    // A return inside this lambda leaves the lambda alone. The lines after it still run, so
    // deletion is enabled for the selected row even when the user declines the question about
    // closed days.
    Guarded([&] {
        HourglassCursor wait;
        std::optional<ClosedDaysConsent> consent;
        if (col == 6 || col == 7) {
            consent = EditAllowed({m.id}, {}, MembershipChange::Figures);
            if (!consent)
                return;
        }
        if (col == 6) {
            // The new value is written first, and the row in memory changes after SaveWithConsent
            // reports success. The returned revision is kept in the row, because the next edit
            // passes the same row to ChangeShownMember again.
            if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                    m.revision = ChangeShownMember(MainConnection(), m, [&] {
                        SetMemberFlag(MainConnection(), {m.id}, MemberFlag::DayShift, !m.dayShift, accepted);
                    });
                }))
                return;
            m.dayShift = !m.dayShift;
        } else if (col == 7) {
            if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                    m.revision = ChangeShownMember(MainConnection(), m, [&] {
                        SetMemberFlag(MainConnection(), {m.id}, MemberFlag::HoursBased, !m.hoursBased, accepted);
                    });
                }))
                return;
            m.hoursBased = !m.hoursBased;
            // Leaving hours-based attendance also clears the standard in memory: a row with 174
            // hours holds 0.0 after the switch, and fillMember below shows the new state.
            if (!m.hoursBased)
                m.standardHours = 0.0;
        } else if (col == 8 || col == 9) {
            // The model index takes row - 1 because the header counts as row 0 of the grid but is
            // not a row of the model.
            const QRect cell = MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row - 1, col));
            Text1->setGeometry(cell);
            Text1->setText(MSFlexGrid1->TextMatrix(row, col));
            Text1->selectAll();
            Text1->show();
            Text1->raise();
            Text1->setFocus();
            // The date column also gets a 20-pixel button at the right end of the cell, which
            // opens the calendar. The button is raised after the editor so that it stays visible
            // on top of it.
            if (col == 9) {
                Command9->setGeometry(cell.right() - 20, cell.top(), 20, cell.height());
                Command9->show();
                Command9->raise();
            }
            // The cell is remembered here because editorEnter runs later, from Enter or from the
            // calendar, and must save to the cell that was opened and not to the grid's current
            // one.
            editorCol_ = col;
            editorRow_ = row;
        }
        fillMember(row, m);
    });
    Command7->setEnabled(true);
    HookGridWheel(MSFlexGrid1);
    WheelGrid() = MSFlexGrid1;
}

// Saves the open cell editor: column 8 is parsed as hours, the other editable column as a date. On
// input that can't be parsed, a declined question or a failed save it returns before hiding
// anything, so the typed text stays there to be corrected.
void frm员工考勤部门设置::editorEnter()
{
    if (editorCol_ == 0 || editorRow_ < 1 || editorRow_ >= MSFlexGrid1->Rows())
        return;
    MemberListRow& m = members_[static_cast<size_t>(editorRow_ - 1)];
    Guarded([&] {
        if (editorCol_ == 8) {
            const auto hours = ParseTypedNumber(Text1->text());
            if (!hours)
                return Plain(QStringLiteral("只能输入数字和小数点"));
            const std::optional<ClosedDaysConsent> consent = EditAllowed({m.id}, {}, MembershipChange::Figures);
            if (!consent)
                return;
            if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                    m.revision = ChangeShownMember(MainConnection(), m, [&] {
                        SetStandardHours(MainConnection(), {m.id}, *hours, accepted);
                    });
                }))
                return;
            m.standardHours = *hours;
        } else {
            const auto day = ParseTypedDate(Text1->text());
            if (!day)
                return Plain(QStringLiteral("开始考勤日期非法"));
            // Days between the old and the new start change line.
            const std::optional<ClosedDaysConsent> consent = AskClosedDays(MemberStartClosedDays(MainConnection(), m.id, *day));
            if (!consent)
                return;
            if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                    m.revision = ChangeShownMember(
                        MainConnection(), m, [&] { SetMemberStart(MainConnection(), m.id, *day, accepted); }, *day);
                }))
                return;
            m.start = *day;
        }
        // The cell shows the text as it was typed, while the row in memory holds the parsed value.
        // The next click on this row runs fillMember and replaces the text with the standard form.
        MSFlexGrid1->setTextMatrix(editorRow_, editorCol_, Text1->text());
        Text1->hide();
        Command9->hide();
        MonthView1->hide();
    });
}

// Works as a toggle: a second press hides the calendar. It opens on the date in the editor, or on
// today when the text is not a date.
void frm员工考勤部门设置::Command9_Click()
{
    if (MonthView1->isVisible())
        return MonthView1->hide();
    const auto day = ParseTypedDate(Text1->text());
    MonthView1->setSelectedDate(day ? *day : Today());
    const QPoint at = Text1->mapTo(this, QPoint(Text1->width(), Text1->height()));
    const QSize size = MonthView1->sizeHint();
    // The calendar goes below the editor if it fits and above it otherwise. With the editor's
    // lower edge at 600, a calendar 200 high and a form 680 high, 800 is too far down, so for an
    // editor 20 high the top becomes 600 - 20 - 200 - 1 = 379. Negative positions are raised to 0.
    const int top = at.y() + size.height() < height() ? at.y() + 1 : at.y() - Text1->height() - size.height() - 1;
    MonthView1->setGeometry(std::max(0, at.x() - size.width()), std::max(0, top), size.width(), size.height());
    MonthView1->show();
    MonthView1->raise();
}

// Picking a day counts as confirming it: the date goes into the editor and is saved at once
// through editorEnter, with the same checks as a typed one.
void frm员工考勤部门设置::MonthView1_DateClick(const QDate& date)
{
    Text1->setText(date.toString(Qt::ISODate));
    MonthView1->hide();
    editorEnter();
}

// Returns the ids in the order of members_. The bulk edits depend on this when they assign the
// returned revisions by position.
std::vector<qint64> frm员工考勤部门设置::memberIds(bool hoursBasedOnly) const
{
    std::vector<qint64> ids;
    for (const MemberListRow& m : members_)
        if (!hoursBasedOnly || m.hoursBased)
            ids.push_back(m.id);
    return ids;
}

// Gives every listed member the same value, whatever each one had before, in one save behind one
// question. The rows in memory and the grid are updated after the save succeeds.
void frm员工考勤部门设置::setAllFlags(MemberFlag flag, bool on)
{
    if (members_.empty())
        return;
    HourglassCursor wait;
    Guarded([&] {
        const std::vector<qint64> ids = memberIds(false);
        const std::optional<ClosedDaysConsent> consent = EditAllowed(ids, {}, MembershipChange::Figures);
        if (!consent)
            return;
        std::vector<qint64> revisions;
        if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                revisions = ChangeShownMembers(MainConnection(), members_, [&] {
                    SetMemberFlag(MainConnection(), ids, flag, on, accepted);
                });
            }))
            return;
        // Revisions are matched by position: revisions[i] belongs to members_[i], as members_ was
        // the list handed to ChangeShownMembers.
        for (size_t i = 0; i < members_.size(); ++i)
            members_[i].revision = revisions[i];
        for (MemberListRow& m : members_) {
            if (flag == MemberFlag::DayShift) {
                m.dayShift = on;
            } else {
                m.hoursBased = on;
                if (!on)
                    m.standardHours = 0.0;
            }
        }
        for (size_t i = 0; i < members_.size(); ++i)
            fillMember(static_cast<int>(i) + 1, members_[i]);
    });
}

// Sets one standard for all listed members on hours-based attendance and leaves the others
// untouched. Zero is refused here, whereas the single-cell editor has no such test.
void frm员工考勤部门设置::Command6_Click()
{
    const auto hours = ParseTypedNumber(Text2->text());
    if (!hours || *hours <= 0)
        return Plain(QStringLiteral("综合工时不能为0"));
    if (members_.empty())
        return Plain(QStringLiteral("请选择考勤类型并列出员工！"));
    HourglassCursor wait;
    Guarded([&] {
        const std::vector<qint64> ids = memberIds(true);
        if (ids.empty())
            return Plain(QStringLiteral("列表中没有按综合工时考勤的员工！"));
        const std::optional<ClosedDaysConsent> consent = EditAllowed(ids, {}, MembershipChange::Figures);
        if (!consent)
            return;
        // This copy uses the same condition and order as memberIds(true), so shown, ids and the
        // returned revisions line up entry by entry.
        std::vector<MemberListRow> shown;
        for (const MemberListRow& m : members_)
            if (m.hoursBased)
                shown.push_back(m);
        std::vector<qint64> revisions;
        if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                revisions = ChangeShownMembers(MainConnection(), shown, [&] {
                    SetStandardHours(MainConnection(), ids, *hours, accepted);
                });
            }))
            return;
        // The index j moves on only at hours-based members. If the first and third of three
        // members qualify, revisions[0] goes to the first and revisions[1] to the third.
        for (size_t i = 0, j = 0; i < members_.size(); ++i)
            if (members_[i].hoursBased) {
                members_[i].revision = revisions[j++];
                members_[i].standardHours = *hours;
                MSFlexGrid1->setTextMatrix(static_cast<int>(i) + 1, 8, Text2->text().trimmed());
            }
    });
}

void frm员工考勤部门设置::Command7_Click()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    // Taken as a copy, because the entry in members_ is erased further down while the save still
    // works from this row.
    const MemberListRow m = members_[static_cast<size_t>(row - 1)];
    if (!Dialogs::Ask(QStringLiteral("确认要删除") + m.staffNo + u' ' + m.name + QStringLiteral(" 这个员工？"), Dialogs::AppTitle(),
                      MsgIcon::None))
        return;
    // Disabled before the save starts, and it stays so if the user declines; clicking a member row
    // enables it again. This keeps a second press from hitting the row that moves up after a
    // deletion.
    Command7->setEnabled(false);
    Guarded([&] {
        const std::optional<ClosedDaysConsent> consent = EditAllowed({m.id});
        if (!consent)
            return;
        if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                ChangeShownMember(MainConnection(), m, [&] { DeleteMember(MainConnection(), m.id, accepted); });
            }))
            return;
        // The entry and its grid row are removed together, after the save, so that row r keeps
        // matching members_[r - 1].
        members_.erase(members_.begin() + (row - 1));
        RemoveRow(MSFlexGrid1, row);
    });
}

void frm员工考勤部门设置::Command2_Click()
{
    if (unitId_ == 0 || Combo1->currentIndex() < 0)
        return;
    const QString text = Combo1->currentText();
    // Drops everything up to the first space, so "12 Workshop" becomes "Workshop". Without a space
    // indexOf gives -1, the start becomes 0 and the whole text is used.
    const QString name = text.mid(text.indexOf(u' ') + 1);
    auto* excel = new frmToExcel(this);
    // The export window is shown without waiting for it and nothing here keeps its pointer, so Qt
    // deletes it when it closes.
    excel->setAttribute(Qt::WA_DeleteOnClose);
    excel->setTag(QStringLiteral("考勤人员列表"));
    excel->Config(*MSFlexGrid1, name + QStringLiteral("考勤人员列表"), name);
    excel->show();
}

void frm员工考勤部门设置::Option1_Click(int index)
{
    // The re-sorted list keeps every condition; only its order changes.
    if (unitId_ == 0)
        return;
    Guarded([&] {
        candidates_ = LoadNewCandidates(MainConnection(), unitId_, static_cast<CandidateOrder>(index));
        fillCandidates();
    });
}

// Names the added members whose actual start differs from the requested one.
// AddedMember::candidate is an index into the list given to AddMembers, so chosen must be that
// same list in the same order. If the 1st was asked for and the 15th came back, the person is
// listed with the 15th.
void frm员工考勤部门设置::tellLaterStarts(const std::vector<CandidateRow>& chosen, const std::vector<AddedMember>& added,
                                        const QDate& start)
{
    QStringList later;
    for (const AddedMember& a : added)
        if (a.start != start) {
            const CandidateRow& c = chosen[a.candidate];
            later << c.staffNo + u' ' + c.name + u' ' + a.start.toString(QStringLiteral("yyyy-MM-dd"));
        }
    if (!later.isEmpty())
        Plain(QStringLiteral("以下员工的入职日期晚于添加开始日期，考勤从其入职日期开始：\n") + later.join(u'\n'));
}

void frm员工考勤部门设置::Command10_Click()
{
    const int row = MSFlexGrid2->Row();
    if (candidates_.empty() || row < 1 || row >= MSFlexGrid2->Rows())
        return;
    Guarded([&] {
        // A copy, since the candidate is erased below but is still needed for the new member row
        // and the closing message.
        const CandidateRow c = candidates_[static_cast<size_t>(row - 1)];
        const std::optional<ClosedDaysConsent> consent = AddAllowed(unitId_, {c}, DTPicker1->date());
        if (!consent)
            return;
        std::vector<AddedMember> added;
        if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                added = AddMembers(MainConnection(), unitId_, {c}, DTPicker1->date(), accepted);
            }))
            return;
        // The candidate leaves the list whether or not a membership was created. An empty result
        // from AddMembers means the person already has a unit, so offering the row again would
        // serve no purpose.
        candidates_.erase(candidates_.begin() + (row - 1));
        RemoveRow(MSFlexGrid2, row);
        if (added.empty())
            return Plain(QStringLiteral("该员工已设置了考勤部门，不能重复添加！"));
        // A new member starts with both flags off and a null standard, which shows as a blank
        // cell. The start comes from the AddMembers result, not from the date box, because the two
        // can differ.
        appendMember({added.front().id, c.deptCode, c.deptName, c.postCode, c.postName, c.staffNo, c.name,
                      c.mainPost ? kMainPost : kPartTimePost, false, false, QVariant(), added.front().start});
        Command6->setEnabled(true);
        Command7->setEnabled(true);
        tellLaterStarts({c}, added, DTPicker1->date());
    });
}

void frm员工考勤部门设置::Command11_Click()
{
    if (candidates_.empty())
        return;
    HourglassCursor wait;
    Guarded([&] {
        const bool mainOnly = Check1->isChecked();
        // With the box ticked, part-time posts go to kept and stay in the pane; without it, all
        // candidates are chosen.
        std::vector<CandidateRow> chosen, kept;
        for (const CandidateRow& c : candidates_)
            (mainOnly && !c.mainPost ? kept : chosen).push_back(c);
        // Read once, so that the question, the save and the final message all use the same day.
        const QDate start = DTPicker1->date();
        const std::optional<ClosedDaysConsent> consent = AddAllowed(unitId_, chosen, start);
        if (!consent)
            return;
        std::vector<AddedMember> added;
        if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                added = AddMembers(MainConnection(), unitId_, chosen, start, accepted);
            }))
            return;
        MSFlexGrid1->setUpdatesEnabled(false);
        MSFlexGrid1->setRows(MSFlexGrid1->Rows() + static_cast<int>(added.size()));
        // The first of the new rows. With 10 members there are 11 rows; adding 3 makes 14, and 14
        // - 3 = 11 is the first empty one. Each pass then adds to members_ and fills one row,
        // which keeps the two in step.
        int row = MSFlexGrid1->Rows() - static_cast<int>(added.size());
        for (const AddedMember& a : added) {
            const CandidateRow& c = chosen[a.candidate];
            members_.push_back({a.id, c.deptCode, c.deptName, c.postCode, c.postName, c.staffNo, c.name,
                                c.mainPost ? kMainPost : kPartTimePost, false, false, QVariant(), a.start});
            MSFlexGrid1->setTextMatrix(row, 0, QString::number(row));
            fillMember(row++, members_.back());
        }
        MSFlexGrid1->setUpdatesEnabled(true);
        // Part-time rows left behind keep their numbers.
        std::vector<int> numbers;
        // Collected before candidates_ is replaced, since the old positions are lost afterwards.
        // If the second and third of three candidates are part-time, the remaining rows show 2 and
        // 3, not 1 and 2.
        for (size_t i = 0; i < candidates_.size(); ++i)
            if (mainOnly && !candidates_[i].mainPost)
                numbers.push_back(static_cast<int>(i) + 1);
        candidates_ = kept;
        fillCandidates();
        for (size_t i = 0; i < numbers.size(); ++i)
            MSFlexGrid2->setTextMatrix(static_cast<int>(i) + 1, 0, QString::number(numbers[i]));
        Command6->setEnabled(true);
        Command7->setEnabled(true);
        // AddMembers returns an entry for each membership it created, so the difference is the
        // number of people who were skipped: 10 chosen and 8 added reports 2.
        if (added.size() < chosen.size())
            Plain(QString::number(chosen.size() - added.size()) + QStringLiteral("个员工已设置了考勤部门，未重复添加"));
        tellLaterStarts(chosen, added, start);
    });
}

// Moves one or all departed members back to the main list on screen. Nothing is written to the
// database here, so the next listing shows again what is stored there.
void frm员工考勤部门设置::keepDeparted(bool all)
{
    if (departed_.empty())
        return;
    const int row = MSFlexGrid3->Row();
    if (!all && (row < 1 || row >= MSFlexGrid3->Rows()))
        return;
    std::vector<MemberListRow> moved;
    if (all) {
        // A vector that has been moved from is valid but its content is unspecified, so the
        // clear() is what makes departed_ reliably empty.
        moved = std::move(departed_);
        departed_.clear();
        ClearGrid(MSFlexGrid3);
    } else {
        moved.push_back(departed_[static_cast<size_t>(row - 1)]);
        departed_.erase(departed_.begin() + (row - 1));
        RemoveRow(MSFlexGrid3, row);
    }
    for (MemberListRow& m : moved) {
        m.start = {};  // shown without a start date until the next listing
        appendMember(m);
    }
    if (!all) {
        Command6->setEnabled(true);
        Command7->setEnabled(true);
    }
}

void frm员工考勤部门设置::endDeparted(bool all)
{
    // The chosen day is the last one with attendance, and the day after is the first without.
    // Choosing the 14th means that days from the 15th on are affected, so the closed-days question
    // and the save both receive end.addDays(1).
    const QDate end = DTPicker2->date();
    if (!Dialogs::Ask(QStringLiteral("当前终止日期为[") + end.toString(Qt::ISODate) + QStringLiteral("]，从[") +
                          end.addDays(1).toString(Qt::ISODate) + QStringLiteral("]将不再进行考勤，确定要处理吗？"),
                      QStringLiteral("操作提示"), MsgIcon::Information))
        return;
    if (departed_.empty())
        return;
    const int row = MSFlexGrid3->Row();
    if (!all && (row < 1 || row >= MSFlexGrid3->Rows()))
        return;
    HourglassCursor wait;
    Guarded([&] {
        // Holds the rows as they were listed, and ids is built from it in the same order.
        // ChangeShownMembers gets these rows while EndMembers gets the ids, so both must describe
        // the same members.
        std::vector<MemberListRow> shown;
        if (all)
            shown = departed_;
        else
            shown.push_back(departed_[static_cast<size_t>(row - 1)]);
        std::vector<qint64> ids;
        for (const MemberListRow& m : shown)
            ids.push_back(m.id);
        const std::optional<ClosedDaysConsent> consent = EditAllowed(ids, end.addDays(1));
        if (!consent)
            return;
        // Rows another workstation edited since the listing are named, and nothing ends.
        if (!SaveWithConsent(*consent, [&](const ClosedDaysConsent& accepted) {
                ChangeShownMembers(
                    MainConnection(), shown, [&] { EndMembers(MainConnection(), ids, end, accepted); }, end.addDays(1));
            }))
            return;
        // The lists shrink after the save has succeeded. A declined question or a refused save
        // returns earlier and leaves the pane as it was.
        if (all) {
            departed_.clear();
            ClearGrid(MSFlexGrid3);
        } else {
            departed_.erase(departed_.begin() + (row - 1));
            // The rows below keep their numbers.
            if (MSFlexGrid3->Rows() == 2)
                MSFlexGrid3->setRows(1);
            else
                MSFlexGrid3->RemoveItem(row);
        }
    });
}
