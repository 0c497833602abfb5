/*
 * Runs the screen that sets up an employee's attendance, pay structure, agreed amounts and payout
 * settings in one go. openFor clears the form and loads the stored state, which decides whether
 * Save is enabled. The grid shows only the agreed items, while lines_ holds the lines of the whole
 * structure, so amounts are matched back to their lines by item code. Save gathers the fields,
 * checks them, asks the clerk to confirm and writes them with one call; after that the button
 * stays off until the form is loaded again.
 */
#include "payroll/screens/PayslipApprovalScreens.h"

#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "platform/Connections.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kHrOnlyMessage = QStringLiteral("只有人事部门才能进行薪资与考勤设置！");

// An AppError brings its own text; for other exceptions what() is read as UTF-8. The pointer form
// of dynamic_cast gives null instead of throwing when the type does not match.
void ShowSetupProblem(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::None,
                     Dialogs::AppTitle());
}

QString DateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

frm员工对应工资项目设置::frm员工对应工资项目设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工对应工资项目设置"));
    setWindowTitle(QStringLiteral("薪资项目设置"));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("员工考勤与薪资设置"), content));

    auto* who = new QGroupBox(QStringLiteral("部门岗位"), content);
    auto* whoGrid = new QGridLayout(who);
    const std::pair<const char*, const char*> callerBoxes[] = {{"txtBH", "员工编号"}, {"txtXM", "员工姓名"}, {"txtBM", "部门名称"},
                                                               {"txtGW", "岗位名称"}, {"txtGWLB", "岗位类别"}, {"txtYGLB", "员工类别"}};
    // Addresses of the members let one loop create the six boxes. The order must match
    // callerBoxes, or a value would appear under the wrong caption. Three pairs fit in a row: i =
    // 4 goes to row 1, columns 2 and 3.
    QLineEdit** callerTargets[] = {&txtBH, &txtXM, &txtBM, &txtGW, &txtGWLB, &txtYGLB};
    for (int i = 0; i < 6; ++i) {
        *callerTargets[i] = Make::ReadOnlyEdit(who, callerBoxes[i].first);
        whoGrid->addWidget(new QLabel(QString::fromUtf8(callerBoxes[i].second), who), i / 3, (i % 3) * 2);
        whoGrid->addWidget(*callerTargets[i], i / 3, (i % 3) * 2 + 1);
    }
    layout->addWidget(who);

    auto* attendance = new QGroupBox(QStringLiteral("考勤设置"), content);
    attendance->setObjectName(QStringLiteral("Frame2"));
    auto* att = new QHBoxLayout(attendance);
    att->addWidget(new QLabel(QStringLiteral("考勤开始日期"), attendance));
    txtKQDate = Make::Edit(attendance, "txtKQDate");
    att->addWidget(txtKQDate);
    Command2 = new QPushButton(QStringLiteral("…"), attendance);
    Command2->setObjectName(QStringLiteral("Command2"));
    att->addWidget(Command2);
    Check2 = new QCheckBox(QStringLiteral("按常日班考勤"), attendance);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check3 = new QCheckBox(QStringLiteral("按工时考勤"), attendance);
    Check3->setObjectName(QStringLiteral("Check3"));
    att->addWidget(Check2);
    att->addWidget(Check3);
    att->addWidget(new QLabel(QStringLiteral("工时标准"), attendance));
    txtGSBZ = Make::Edit(attendance, "txtGSBZ");
    att->addWidget(txtGSBZ);
    att->addWidget(new QLabel(QStringLiteral("小时"), attendance));
    layout->addWidget(attendance);

    auto* pay = new QGroupBox(QStringLiteral("薪资设置"), content);
    pay->setObjectName(QStringLiteral("Frame3"));
    auto* payGrid = new QGridLayout(pay);
    payGrid->addWidget(new QLabel(QStringLiteral("薪资开始日期"), pay), 0, 0);
    txtXZDate = Make::Edit(pay, "txtXZDate");
    payGrid->addWidget(txtXZDate, 0, 1);
    Command3 = new QPushButton(QStringLiteral("…"), pay);
    Command3->setObjectName(QStringLiteral("Command3"));
    payGrid->addWidget(Command3, 0, 2);
    payGrid->addWidget(new QLabel(QStringLiteral("工资单类型"), pay), 0, 3);
    Combo2 = new QComboBox(pay);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    // Editable with a read-only line edit: the code can display a text that is not in the list,
    // and the clerk still cannot type one.
    Combo2->setEditable(true);
    Combo2->lineEdit()->setReadOnly(true);
    payGrid->addWidget(Combo2, 0, 4);
    payGrid->addWidget(new QLabel(QStringLiteral("工资结构"), pay), 0, 5);
    Combo1 = new QComboBox(pay);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    payGrid->addWidget(Combo1, 0, 6);
    payGrid->addWidget(new QLabel(QStringLiteral("约定项"), pay), 1, 0);
    MSFlexGrid1 = new FlexGrid(pay);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setMinimumHeight(90);
    payGrid->addWidget(MSFlexGrid1, 1, 1, 1, 5);
    Label2 = new QPushButton(QStringLiteral("公式计算"), pay);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFlat(true);
    payGrid->addWidget(Label2, 1, 6);
    Text1 = Make::Edit(pay, "Text1");
    // This box edits one cell of the agreed grid at a time and appears when such a cell is
    // clicked.
    Text1->hide();
    payGrid->addWidget(Text1, 2, 1);
    payGrid->addWidget(new QLabel(QStringLiteral("薪资调整记录"), pay), 3, 0);
    MSFlexGrid2 = new FlexGrid(pay);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setMinimumHeight(120);
    payGrid->addWidget(MSFlexGrid2, 3, 1, 1, 6);
    payGrid->addWidget(new QLabel(QStringLiteral("薪资调整说明"), pay), 4, 0);
    txtBZ = Make::ReadOnlyEdit(pay, "txtBZ");
    payGrid->addWidget(txtBZ, 4, 1, 1, 6);
    layout->addWidget(pay);

    auto* payout = new QGroupBox(QStringLiteral("发放类型设置"), content);
    auto* out = new QGridLayout(payout);
    payoutBoxes_ = std::make_unique<RosterSettingBoxes>(
        payout, out,
        std::initializer_list<RosterBoxName>{{u"卡号", "txtKH", u"卡    号"}, {u"入卡金额", "txtRKJE"},
                                             {u"全部入卡", "Check12"}, {u"去年平均工资", "txtPJGZ"},
                                             {u"计税", "Check4"}, {u"划账金额", "txtHZJE"},
                                             {u"对方账号", "txtDFZH"}, {u"单位名称", "txtDWMC"}});
    layout->addWidget(payout);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command4 = new QPushButton(QStringLiteral("保存"), content);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command1 = new QPushButton(QStringLiteral("退出"), content);
    Command1->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(Command4);
    buttons->addWidget(Command1);
    layout->addLayout(buttons);
    // One calendar serves both date buttons; calendarTag_ remembers which date box receives the
    // day. As a popup it is a window of its own and needs a position on the screen.
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setWindowFlags(Qt::Popup);
    MonthView1->hide();
    // Stays off until load finds a state in which saving is possible.
    Command4->setEnabled(false);

    connect(Command1, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command4, &QPushButton::clicked, this, [this] { save(); });
    connect(Command2, &QPushButton::clicked, this, [this] { toggleCalendar(Command2, 0); });
    connect(Command3, &QPushButton::clicked, this, [this] { toggleCalendar(Command3, 1); });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        (calendarTag_ != 0 ? txtXZDate : txtKQDate)->setText(DateText(d));
        MonthView1->hide();
    });
    // activated is sent when the user picks an entry, not when load sets the index, so loading
    // does not replace the stored lines with those of the structure.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { structureChosen(); });
    connect(Label2, &QPushButton::clicked, this, [this] { 公式计算(); });
    SetClickKind(MSFlexGrid1, ClickKind::Edits);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { agreedCellClicked(); });
    // Return is what carries the typed amount into the grid; save reads the grid and not this box.
    connect(Text1, &QLineEdit::returnPressed, this, [this] { commitEditor(); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { historyCellClicked(); });
}

void frm员工对应工资项目设置::Form_Activate()
{
    // Loading happens when the browser opens the screen for an employee, never on re-activation, so
    // nothing typed is thrown away.
    MaximiseOnActivation(this);
}

// Loads the form for an employee. Clearing first keeps values of the previous one from mixing with
// the new, and since Save goes off there and load turns it on only as its last step, a failed load
// leaves it off.
void frm员工对应工资项目设置::openFor(const Subject& subject)
{
    subject_ = subject;
    clearFields();
    txtBH->setText(subject.staffNo);
    txtXM->setText(subject.name);
    txtBM->setText(subject.deptName);
    txtGW->setText(subject.postName);
    txtGWLB->setText(subject.postCategoryName);
    txtYGLB->setText(subject.categoryName);
    try {
        load();
    } catch (const std::exception& e) {
        ShowSetupProblem(e);
    }
}

// Resets the fields and also the state behind them: lines, view, membership id and type code.
// Forgetting the membership id matters because it decides whether agreed amounts can be edited.
void frm员工对应工资项目设置::clearFields()
{
    for (QLineEdit* b : {txtKQDate, txtGSBZ, txtXZDate, txtBZ, Text1})
        b->clear();
    // Fresh fields empty the payout boxes, except for last year's average, which starts at "0".
    MembershipPayFields cleared;
    cleared.lastYearAverage = QStringLiteral("0");
    payoutBoxes_->Show(cleared);
    for (QCheckBox* c : {Check2, Check3})
        c->setChecked(false);
    Combo2->clear();
    Combo2->setEditText(QString());
    Combo1->clear();
    Text1->hide();
    lines_.clear();
    view_ = {};
    membershipId_.reset();
    typeCode_.clear();
    Command4->setEnabled(false);
    // This grid runs sideways: the rows are code, name and standard amount, column 0 holds the
    // captions, and the items start at column 1.
    MSFlexGrid1->setRows(3);
    MSFlexGrid1->setCols(1);
    MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("项目编号"));
    MSFlexGrid1->setTextMatrix(1, 0, QStringLiteral("工资项目"));
    MSFlexGrid1->setTextMatrix(2, 0, QStringLiteral("标准"));
    // Both heading rows carry the same text, so that showHistory can merge them into one heading.
    MSFlexGrid2->setRows(2);
    MSFlexGrid2->setCols(2);
    MSFlexGrid2->setTextMatrix(0, 0, QStringLiteral("设置日期"));
    MSFlexGrid2->setTextMatrix(1, 0, QStringLiteral("设置日期"));
    MSFlexGrid2->setTextMatrix(0, 1, QStringLiteral("执行年月"));
    MSFlexGrid2->setTextMatrix(1, 1, QStringLiteral("执行年月"));
}

// Ends in one of three states. Without a membership, Save is enabled if a payroll type is offered;
// a membership without a structure can be completed; in the remaining case the stored setup is
// displayed with Save off.
void frm员工对应工资项目设置::load()
{
    Database& db = MainConnection();
    const QDate today = GetServerDate().date();
    for (const PayStructure& s : ReadPayStructures(db, false))
        Combo1->addItem(s.Text(), s.id);
    // Qt selects the first entry added to an empty combo box. Without this reset, save would take
    // that structure as chosen.
    Combo1->setCurrentIndex(-1);
    view_ = LoadPaySetup(db, subject_.staffNo, subject_.postCode, today);
    if (view_.attendance) {
        txtKQDate->setText(DateText(view_.attendance->start));
        Check2->setChecked(view_.attendance->dayShift);
        Check3->setChecked(view_.attendance->hours);
        txtGSBZ->setText(view_.attendance->hoursStandard);
    }
    // With neither a membership nor a new type there is nothing to save to, so the button stays
    // off.
    if (!view_.membership) {
        if (view_.newType) {
            typeCode_ = view_.newType->code;
            Combo2->setEditText(view_.newType->code + u' ' + view_.newType->name);
            Command4->setEnabled(true);
        }
        return;
    }
    const MembershipView& m = *view_.membership;
    membershipId_ = m.id;
    typeCode_ = m.typeCode;
    Combo2->setEditText(m.typeCode + u' ' + m.typeName);
    txtXZDate->setText(DateText(m.start));
    payoutBoxes_->Show(m);
    if (view_.state == PaySetupState::MemberWithoutStructure) {
        Command4->setEnabled(true);
        return;
    }
    // findText gives -1 when no entry has exactly this text.
    Combo1->setCurrentIndex(Combo1->findText(m.structure));
    if (Combo1->currentIndex() < 0) {
        // Its structure has ended or was renamed since: shown as stored.
        Combo1->addItem(m.structure, QVariant());
        // The added entry carries no structure id; Save stays off in this state.
        Combo1->setCurrentIndex(Combo1->count() - 1);
    }
    lines_ = view_.items;
    showAgreed(view_.agreed);
    showHistory();
}

// Puts one agreed item in each column after the captions: the item at index 0 goes to column 1. An
// empty list leaves just the captions.
void frm员工对应工资项目设置::showAgreed(const std::vector<StructureLine>& agreed)
{
    FlexGrid* g = MSFlexGrid1;
    g->setCols(1 + static_cast<int>(agreed.size()));
    for (int i = 0; i < static_cast<int>(agreed.size()); ++i) {
        const StructureLine& l = agreed[static_cast<size_t>(i)];
        g->setTextMatrix(0, i + 1, l.code);
        g->setTextMatrix(1, i + 1, l.name);
        g->setTextMatrix(2, i + 1, FixedText(l.amount, 2));
    }
}

// Shows the adjustments under two heading rows, codes above names. The date and month cells arrive
// as finished text in the record and are written unchanged.
void frm员工对应工资项目设置::showHistory()
{
    const SalaryAdjustmentRecord& r = view_.history;
    FlexGrid* g = MSFlexGrid2;
    g->setRows(2 + static_cast<int>(r.rows.size()));
    g->setCols(2 + static_cast<int>(r.items.size()));
    for (int i = 0; i < static_cast<int>(r.items.size()); ++i) {
        g->setTextMatrix(0, i + 2, r.items[static_cast<size_t>(i)].code);
        g->setTextMatrix(1, i + 2, r.items[static_cast<size_t>(i)].name);
    }
    for (int k = 0; k < static_cast<int>(r.rows.size()); ++k) {
        const AdjustmentRow& row = r.rows[static_cast<size_t>(k)];
        g->setTextMatrix(k + 2, 0, row.dateCell);
        g->setTextMatrix(k + 2, 1, row.monthCell);
        for (int i = 0; i < static_cast<int>(row.amounts.size()); ++i)
            g->setTextMatrix(k + 2, i + 2, row.amounts[static_cast<size_t>(i)] ? FixedText(*row.amounts[static_cast<size_t>(i)], 2) : QString());
    }
    g->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    g->setMergeCol(0, true);
    g->setMergeCol(1, true);
    g->setColWidth(0, 1100);
    g->setColWidth(1, 900);
}

// Loads the lines of the structure just picked. lines_ takes them all, and the grid gets those
// whose code is among the agreed items: of 12 lines with 3 agreed ones, 3 columns appear while 12
// lines go to the save.
void frm员工对应工资项目设置::structureChosen()
{
    if (Combo1->currentIndex() < 0)
        return;
    HourglassCursor wait;
    try {
        Database& db = MainConnection();
        lines_ = AllStructureLines(db, Combo1->currentData().toLongLong());
        const QSet<QString> agreedCodes = AgreedItemCodes(db);
        std::vector<StructureLine> agreed;
        for (const StructureLine& l : lines_)
            if (agreedCodes.contains(l.code))
                agreed.push_back(l);
        // An editor still open belongs to a column of the previous structure.
        Text1->hide();
        showAgreed(agreed);
    } catch (const std::exception& e) {
        ShowSetupProblem(e);
    }
}

// Opens the editor for the clicked amount. Row 2 is the one with amounts, and once a membership
// exists the amounts are no longer open for typing here.
void frm员工对应工资项目设置::agreedCellClicked()
{
    Text1->hide();
    const int row = MSFlexGrid1->Row(), col = MSFlexGrid1->Col();
    if (col < 1 || row < 2 || membershipId_)
        return;
    // Remembered apart from the grid's current column, so commitEditor knows which cell the text
    // belongs to.
    editedCol_ = col;
    Text1->setText(MSFlexGrid1->TextMatrix(2, col));
    Text1->show();
    Text1->setFocus();
    Text1->selectAll();
}

// Writes the typed amount to the cell and its line, then steps one column to the right. With items
// in columns 1 to 3, Return leads from 1 to 2 to 3 and then hides the editor.
void frm员工对应工资项目设置::commitEditor()
{
    const int col = editedCol_;
    if (col < 1 || col >= MSFlexGrid1->Cols())
        return;
    MSFlexGrid1->setTextMatrix(2, col, Text1->text());
    const QString code = MSFlexGrid1->TextMatrix(0, col);
    // A text that cannot be read stays visible in the cell while the line keeps its earlier
    // amount; save then stops at that cell.
    for (StructureLine& l : lines_)
        if (l.code == code) {
            // Amounts are kept as typed here and parsed strictly at save.
            l.amount = ParseTypedNumber(Text1->text()).value_or(l.amount);
            break;
        }
    if (col + 1 < MSFlexGrid1->Cols()) {
        MSFlexGrid1->setCol(col + 1);
        editedCol_ = col + 1;
        Text1->setText(MSFlexGrid1->TextMatrix(2, col + 1));
        Text1->selectAll();
        Text1->setFocus();
    } else {
        Text1->hide();
    }
}

// Computes a split from the agreed amounts and puts the shares back into the grid and the lines.
// The calculation identifies items by name, from row 1, while the lines are found by code, from
// row 0.
void frm员工对应工资项目设置::公式计算()
{
    std::vector<NamedAmount> amounts;
    // A cell that cannot be read counts as 0 here, whereas save refuses it.
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
        amounts.push_back({MSFlexGrid1->TextMatrix(1, c), ParseTypedNumber(MSFlexGrid1->TextMatrix(2, c)).value_or(0)});
    const std::optional<SplitResult> split = ComputeAgreedSplit(amounts);
    if (!split)
        return;
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c) {
        // Items the split gives no value for keep the amount they had.
        const std::optional<double> v = SplitAmountFor(*split, MSFlexGrid1->TextMatrix(1, c));
        if (!v)
            continue;
        // The cell gets two decimals while the line takes the full value. Save reads the cells
        // back into the lines, so what is stored follows the figure on the screen.
        MSFlexGrid1->setTextMatrix(2, c, FixedText(*v, 2));
        for (StructureLine& l : lines_)
            if (l.code == MSFlexGrid1->TextMatrix(0, c)) {
                l.amount = *v;
                break;
            }
    }
}

// Shows the remark of the clicked adjustment, looked up by day, month and item code. If there is
// none, the box keeps its text.
void frm员工对应工资项目设置::historyCellClicked()
{
    const int row = MSFlexGrid2->Row(), col = MSFlexGrid2->Col();
    if (row < 2 || col < 2 || !membershipId_)
        return;
    // The cell may end in a blank that keeps equal dates from merging; the exact date format would
    // not accept it.
    const QDate setOn = QDate::fromString(MSFlexGrid2->TextMatrix(row, 0).trimmed(), QStringLiteral("yyyy-MM-dd"));
    try {
        if (const auto remark = AdjustmentRemark(MainConnection(), *membershipId_, MSFlexGrid2->TextMatrix(row, 1),
                                                 MSFlexGrid2->TextMatrix(0, col), setOn))
            txtBZ->setText(*remark);
    } catch (const std::exception& e) {
        ShowSetupProblem(e);
    }
}

// Opens or closes the shared calendar below the pressed button, with tag 0 for the attendance date
// and 1 for the pay date. The position is converted to screen coordinates because a popup is not
// placed relative to the form.
void frm员工对应工资项目设置::toggleCalendar(QPushButton* button, int tag)
{
    calendarTag_ = tag;
    MonthView1->move(button->mapToGlobal(QPoint(0, button->height())));
    MonthView1->setVisible(MonthView1->isHidden());
}

// Nothing is written until the input has passed the checks, the HR right is confirmed and the
// clerk has answered the questions. A refusal at one of these points leaves the form as typed.
void frm员工对应工资项目设置::save()
{
    PaySetupInput in;
    in.staffNo = subject_.staffNo;
    in.postCode = subject_.postCode;
    in.staffCategoryName = txtYGLB->text();
    in.typeCode = typeCode_;
    in.membershipId = membershipId_;
    // Without a chosen structure the id stays unset, and the focus moves to the structure box if
    // the check below fails.
    if (Combo1->currentIndex() >= 0) {
        in.structureId = Combo1->currentData().toLongLong();
        in.structureText = Combo1->currentText();
    }
    // Agreed amounts as typed in the grid, strictly read.
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c) {
        const QString text = MSFlexGrid1->TextMatrix(2, c);
        // Stricter than commitEditor: one cell that cannot be read ends the save instead of
        // falling back to an earlier amount.
        const std::optional<double> amount = ParseTypedNumber(text);
        if (!amount) {
            ShowSetupProblem(AppError(QStringLiteral("金额输入格式不正确，请输入正确的金额！")));
            return;
        }
        // Only agreed items have a column, so the other lines go into the save with the amounts
        // loaded for them.
        for (StructureLine& l : lines_)
            if (l.code == MSFlexGrid1->TextMatrix(0, c)) {
                l.amount = *amount;
                break;
            }
    }
    in.lines = lines_;
    in.attendanceStart = txtKQDate->text();
    in.payStart = txtXZDate->text();
    in.dayShift = Check2->isChecked();
    in.hours = Check3->isChecked();
    in.hoursStandard = txtGSBZ->text();
    // PaySetupInput derives from MembershipPayFields. Assigning through the base reference
    // replaces that part alone and leaves the fields set above intact.
    static_cast<MembershipPayFields&>(in) = payoutBoxes_->Read();
    try {
        CheckPaySetup(in);
    } catch (const AppError& e) {
        ShowSetupProblem(e);
        if (!in.structureId)
            Combo1->setFocus();
        return;
    }
    QString note;
    try {
        Database& db = MainConnection();
        RequireCurrentPostRight(db, kRightHr, kHrOnlyMessage);
        if (Dialogs::Message(kPaySetupQuestion, MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("提示")) !=
            MsgResult::Yes)
            return;
        // Asks a second time when tax is already calculated in other memberships; only Yes goes
        // on.
        const std::vector<TaxedMembership> taxed = PaySetupTaxConflicts(db, in);
        if (!taxed.empty() && Dialogs::Message(TaxMoveQuestion(taxed), MsgButtons::YesNo) != MsgResult::Yes)
            return;
        const QDate today = GetServerDate().date();
        // Declared outside the lambda, because the result is needed after SaveWithClosedDays
        // returns. A false answer means nothing more is done, and the button stays enabled for
        // another try.
        SavedPaySetup saved;
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
                // Inside the lambda the wait cursor covers the write itself and not a prompt shown
                // around it.
                HourglassCursor wait;
                saved = SavePaySetup(db, in, today, consent);
            }))
            return;
        // From here on the form counts as having a membership, so agreed cells no longer open the
        // editor.
        membershipId_ = saved.membershipId;
        note = saved.note;
    } catch (const AppError& e) {
        ShowSetupProblem(e);
        // After these two failures the button goes off; after others it stays on, so the input can
        // be corrected and saved again.
        if (e.message() == kNoAttendanceScopeMessage || e.message() == kHoldingLostMessage)
            Command4->setEnabled(false);
        return;
    }
    // Keeps the same input from being saved twice.
    Command4->setEnabled(false);
    Text1->hide();
    Dialogs::Message(note.isEmpty() ? kPaySetupDoneMessage : kPaySetupDoneMessage + u'\n' + note);
}

// Fills the form before showing it, so it appears with the employee's data already in place.
void OpenEmployeePaySetup(const frm员工对应工资项目设置::Subject& subject)
{
    auto* form = DefaultInstance<frm员工对应工资项目设置>();
    form->openFor(subject);
    ShowAsChildWindow(form);
}
