/*
 * Holds one payslip sheet in calc_ and shows it on two grids: layout_ lays the editable grid out,
 * and compact_ derives the shorter view from layout_'s options. A type, year, month and pay day
 * fill the tree of the year; from there a sheet is either opened from the database or built anew,
 * then corrected, taxed, saved and submitted. Corrections go to calc_ first and the grids are
 * refreshed from it. shownKey_ ties the sheet to its tree node, while dirty_, editable_ and
 * sheetShown_ decide which actions may run. A changed sheet has to be saved before it is
 * submitted, because submission checks the stored lines and the revision.
 */
#include "payslips/screens/PayslipScreen.h"

#include "attendance/ApprovedDays.h"
#include "output/screens/ExcelExport.h"
#include "payroll/EmployeeParameters.h"
#include "payroll/PayrollApproval.h"
#include "payroll/PayslipLineColumns.h"
#include "payslips/PayslipSave.h"
#include "payslips/screens/PayslipSheetAids.h"
#include "payslips/PayslipSubmission.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/DialogBoxes.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The low byte is red, so the number reads backwards against RGB: 0xFF = 255, 0xC8 = 200, 0x82 =
// 130.
constexpr std::uint32_t kSheetFoundColor = 0x82C8FF;     // RGB(255, 200, 130)
constexpr std::uint32_t kSheetMarkColor = 0x8000000D;    // the selection colour
constexpr std::uint32_t kSheetMarkTextColor = 0x8000000E;
constexpr int kStateRole = Qt::UserRole + 5;  // a payslip node's state as the tree was read

// Command1 and Command3 carry their state in these captions: buildSheet rebuilds a stored payslip
// when Command1 reads kRefetchCaption, and submit shows the trail instead of submitting when
// Command3 does not read kSubmitCaption. Set the captions through these constants, or the button
// takes the other branch.
const QString kNewCaption = QStringLiteral("新建工资单");
const QString kRefetchCaption = QStringLiteral("重新获取数据");
const QString kSubmitCaption = QStringLiteral("提交审批");
const QString kTrailCaption = QStringLiteral("审批情况");

// An AppError brings its own text as a QString; the what() of other exceptions is read as UTF-8.
// Callers use this inside their catch blocks and then decide themselves what to reset.
void ShowSlipProblem(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                     Dialogs::AppTitle());
}

// A refusal because of a payslip another workstation stored: the tree does not show it yet.
bool CausedByAnotherPayslip(const std::exception& e)
{
    // Refusals are told apart by their message text, so the comparison holds as long as the code
    // that throws uses these same constants. An exception that is no AppError counts as unrelated.
    const auto* app = dynamic_cast<const AppError*>(&e);
    if (!app)
        return false;
    const QString& m = app->message();
    return m == kUnsubmittedExists || m == kInApprovalExists || m == kApprovedExists || m == kStaleMessage ||
           m == kSlipChangedMessage;
}

// Pads to two places, 3 to "03" and 12 to "12", so that year + month gives the yyyyMM form used in
// the tree keys and the queries, where comparing as text also compares by date.
QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The lenient reading of a date box, rounded to a whole number, for stepping and for building
// keys. It checks no range; callers do that themselves, and shownPeriod parses the boxes strictly
// before a period is used.
int BoxNumber(const QLineEdit* box)
{
    return int(std::lround(LeadingNumber(box->text())));
}

// Shown at once rather than some seconds later, over whatever the work asks meanwhile.
class ShownProgressDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    using QProgressDialog::forceShow;
};

// A progress dialog whose Cancel stops the work before anything is written; once it closes the focus is
// back where the work was started from.
class SlipProgress {
public:
    // The dialog is put up by the constructor and goes with the object, so the scope of a
    // SlipProgress is the time the dialog is on screen.
    SlipProgress(QWidget* parent, const QString& text) : dialog_(text, QStringLiteral("取消"), 0, 100, parent)
    {
        dialog_.setObjectName(QStringLiteral("PayslipProgress"));
        // The callback lets events through while the work runs; modality keeps the clerk from
        // clicking the screen behind and starting a second action in the middle of it.
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(0);
        // Reaching the maximum would otherwise reset and hide the dialog although the work may
        // still have steps to do.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.forceShow();
    }
    // The callback keeps this object's address, so it may be called only while the SlipProgress
    // lives. Its result tells the work whether to go on: false once Cancel was pressed.
    PayslipProgress callback()
    {
        return [this](int done, int total) {
            // A maximum of 0 would turn the bar into a busy indicator, so it is at least 1, and
            // the value is held to it: 7 done of a total of 5 shows as 5 of 5.
            dialog_.setMaximum(std::max(total, 1));
            dialog_.setValue(std::min(done, std::max(total, 1)));
            // The dialog shows its Cancel only once events are handled.
            QCoreApplication::processEvents();
            return !dialog_.wasCanceled();
        };
    }

private:
    Dialogs::FocusReturn focusBack_;  // made before the dialog takes the focus, and undone after it is gone
    ShownProgressDialog dialog_;
};

void ResetGrid(FlexGrid* g, int cols)
{
    g->setRows(1);
    g->setCols(cols);
}

} // namespace

// The checks go in the order a payslip moves: without a submission date the other two values do
// not matter, and without a decision date the passed flag is not read. Submitted and decided with
// 1 gives approved, with 0 rejected. The text is also kept on the tree node and compared later, so
// it serves as the state itself.
QString PayslipStateText(const QVariant& submitted, const QVariant& decided, const QVariant& passed)
{
    if (submitted.isNull())
        return kSlipUnsubmitted;
    if (decided.isNull())
        return kSlipInApproval;
    return IntegerOf(passed) != 0 ? kSlipApproved : kSlipRejected;
}

// Builds the widgets and the calculator, nothing more; the clerk's types and the item settings are
// read at the first activation.
frm工资单::frm工资单(QWidget* parent) : Form(parent), calc_(std::make_unique<PayslipCalculator>(MainConnection()))
{
    setObjectName(QStringLiteral("frm工资单"));
    setWindowTitle(QStringLiteral("工资单"));
    buildWidgets();
}

frm工资单::~frm工资单() = default;

// Widgets are made and preset first and connected at the end. Presetting Check2, for instance,
// sends toggled, which must not reach its handler before the grids and the sheet are there.
void frm工资单::buildWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    // The selection panel.
    Frame3 = Make::Named(new QWidget(this), QStringLiteral("Frame3"));
    Frame3->setFixedWidth(210);
    auto* left = new QVBoxLayout(Frame3);
    left->setContentsMargins(0, 0, 0, 0);
    auto* choose = new QGridLayout;
    choose->addWidget(new QLabel(QStringLiteral("类别"), Frame3), 0, 0);
    Combo1 = Make::Named(new QComboBox(Frame3), QStringLiteral("Combo1"));
    choose->addWidget(Combo1, 0, 1, 1, 3);
    // One row of year, month or day. The pointers come in by reference because the members are set
    // here; maxLength limits typing to 4 digits for the year and 2 for month and day.
    auto spinBox = [&](int row, const QString& label, QLineEdit*& box, QPushButton*& up, QPushButton*& down,
                       const QString& name, const QString& upName, const QString& downName, int maxLength) {
        box = Make::Edit(Frame3, name);
        box->setMaxLength(maxLength);
        up = Make::Button(Frame3, upName, QStringLiteral("▲"));
        down = Make::Button(Frame3, downName, QStringLiteral("▼"));
        up->setFixedWidth(24);
        down->setFixedWidth(24);
        choose->addWidget(box, row, 1);
        choose->addWidget(new QLabel(label, Frame3), row, 0);
        choose->addWidget(up, row, 2);
        choose->addWidget(down, row, 3);
    };
    spinBox(1, QStringLiteral("年"), Text1_0, Command6_0, Command6_1, QStringLiteral("Text1_0"), QStringLiteral("Command6_0"),
            QStringLiteral("Command6_1"), 4);
    spinBox(2, QStringLiteral("月"), Text1_1, Command7_0, Command7_1, QStringLiteral("Text1_1"), QStringLiteral("Command7_0"),
            QStringLiteral("Command7_1"), 2);
    spinBox(3, QStringLiteral("日"), Text1_2, Command8_0, Command8_1, QStringLiteral("Text1_2"), QStringLiteral("Command8_0"),
            QStringLiteral("Command8_1"), 2);
    left->addLayout(choose);
    TreeView1 = Make::Named(new QTreeWidget(Frame3), QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    left->addWidget(TreeView1, 3);
    auto* deptBar = new QHBoxLayout;
    deptBar->addWidget(new QLabel(QStringLiteral("对应部门"), Frame3));
    Check3 = Make::Check(Frame3, QStringLiteral("Check3"), QStringLiteral("全选"));
    deptBar->addStretch();
    deptBar->addWidget(Check3);
    left->addLayout(deptBar);
    TreeView2 = Make::Named(new QTreeWidget(Frame3), QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    left->addWidget(TreeView2, 2);
    MSFlexGrid3 = Make::Grid(Frame3, QStringLiteral("MSFlexGrid3"));
    MSFlexGrid3->setRows(1);
    MSFlexGrid3->setCols(1);
    MSFlexGrid3->setTextMatrix(0, 0, QStringLiteral("工资结构"));
    MSFlexGrid3->setColWidth(0, 1500);
    left->addWidget(MSFlexGrid3, 1);
    body->addWidget(Frame3);

    Picture3 = Make::Named(new QWidget(this), QStringLiteral("Picture3"));
    auto* strip = new QVBoxLayout(Picture3);
    strip->setContentsMargins(0, 0, 0, 0);
    Label6 = Make::Button(Picture3, QStringLiteral("Label6"), QStringLiteral("隐藏"));
    Label6->setFlat(true);
    Label6->setFixedWidth(36);
    strip->addWidget(Label6);
    strip->addStretch();
    body->addWidget(Picture3);

    // The sheet area with its title, view switches, grids and the bar below.
    auto* right = new QVBoxLayout;
    auto* title = new QHBoxLayout;
    Label1_6 = Make::Label(this, QStringLiteral("工资单"), QStringLiteral("Label1_6"));
    title->addWidget(Label1_6, 1);
    Check1 = Make::Check(this, QStringLiteral("Check1"), QStringLiteral("显示小计行"));
    Check2 = Make::Check(this, QStringLiteral("Check2"), QStringLiteral("编辑工资单"));
    Check2->setChecked(true);
    Option1_0 = Make::Option(this, QStringLiteral("Option1_0"), QStringLiteral("纵向输入"));
    Option1_1 = Make::Option(this, QStringLiteral("Option1_1"), QStringLiteral("横向输入"));
    Option1_0->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Check1, Check2, Option1_0, Option1_1})
        title->addWidget(w);
    right->addLayout(title);

    Picture2 = Make::Named(new QWidget(this), QStringLiteral("Picture2"));
    auto* area = new QVBoxLayout(Picture2);
    area->setContentsMargins(0, 0, 0, 0);
    sheetStack = new QStackedWidget(Picture2);
    MSFlexGrid1 = Make::Grid(sheetStack, QStringLiteral("MSFlexGrid1"));
    MSFlexGrid4 = Make::Grid(sheetStack, QStringLiteral("MSFlexGrid4"));
    sheetStack->addWidget(MSFlexGrid1);
    sheetStack->addWidget(MSFlexGrid4);
    area->addWidget(sheetStack);
    // The editor is a child of the grid's viewport, so it lies over the cells and is clipped with
    // them. gridClicked asks for the cell's rectangle relative to this parent; with another parent
    // the position has to be converted.
    Picture8 = Make::Named(new QWidget(MSFlexGrid1->viewport()), QStringLiteral("Picture8"));
    auto* editBox = new QHBoxLayout(Picture8);
    editBox->setContentsMargins(0, 0, 0, 0);
    Text4 = Make::Edit(Picture8, QStringLiteral("Text4"));
    editBox->addWidget(Text4);
    Picture8->hide();
    right->addWidget(Picture2, 1);

    Picture7 = Make::Named(new QWidget(this), QStringLiteral("Picture7"));
    auto* trail = new QVBoxLayout(Picture7);
    trail->setContentsMargins(0, 0, 0, 0);
    auto* trailBar = new QHBoxLayout;
    trailBar->addWidget(new QLabel(QStringLiteral("工资单审批情况"), Picture7), 1);
    Command11 = Make::Button(Picture7, QStringLiteral("Command11"), QStringLiteral("关闭"));
    trailBar->addWidget(Command11);
    trail->addLayout(trailBar);
    MSFlexGrid2 = Make::Grid(Picture7, QStringLiteral("MSFlexGrid2"));
    FormatPayslipTrailGrid(*MSFlexGrid2);
    trail->addWidget(MSFlexGrid2);
    Picture7->setFixedHeight(160);
    Picture7->hide();
    right->addWidget(Picture7);

    auto* bar = new QGridLayout;
    bar->addWidget(new QLabel(QStringLiteral("按姓名检索"), this), 0, 0);
    Text22 = Make::Edit(this, QStringLiteral("Text22"));
    Text22->setMaximumWidth(100);
    bar->addWidget(Text22, 0, 1);
    Label5 = Make::Button(this, QStringLiteral("Label5"), QStringLiteral("定位"));
    Label5->setFlat(true);
    bar->addWidget(Label5, 0, 2);
    bar->addWidget(new QLabel(QStringLiteral("相关说明"), this), 0, 3);
    Text2 = Make::MultiLine(this, QStringLiteral("Text2"));
    Text2->setFixedHeight(72);
    bar->addWidget(Text2, 0, 4, 3, 1);
    bar->setColumnStretch(4, 1);
    auto* buttons = new QGridLayout;
    auto button = [&](QPushButton*& b, const QString& name, const QString& caption, int row, int col) {
        b = Make::Button(this, name, caption);
        buttons->addWidget(b, row, col);
    };
    button(Command1, QStringLiteral("Command1"), kNewCaption, 0, 0);
    button(Command9, QStringLiteral("Command9"), QStringLiteral("计算所得税"), 0, 1);
    button(Command2, QStringLiteral("Command2"), QStringLiteral("保存工资单"), 0, 2);
    button(Command3, QStringLiteral("Command3"), kSubmitCaption, 1, 0);
    button(Command4, QStringLiteral("Command4"), QStringLiteral("删除工资单"), 1, 1);
    button(Command10, QStringLiteral("Command10"), QStringLiteral("导出"), 1, 2);
    button(Command12, QStringLiteral("Command12"), QStringLiteral("按对应部门筛选"), 2, 0);
    button(Command13, QStringLiteral("Command13"), QStringLiteral("返回"), 2, 1);
    button(Command5, QStringLiteral("Command5"), QStringLiteral("退出"), 2, 2);
    bar->addLayout(buttons, 0, 5, 3, 1);
    right->addLayout(bar);
    body->addLayout(right, 1);

    StatusBar1 = MakeStatusBar(this, {});
    outer->addWidget(StatusBar1);

    // Building waits until Combo1_Click has found pay structures for a chosen type.
    Command1->setEnabled(false);
    disableSheetButtons();

    // activated comes from the clerk's own choice, not from clear() or setCurrentIndex(), so
    // filling the list in loadClerkTypes loads nothing.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
    connect(Text1_2, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again when the focus leaves. The modified flag is set
        // by typing and not by setText, so a day written by the spinners does not reload here. It
        // is cleared before the load because a message box shown during the load takes the focus
        // and would raise the signal once more.
        if (Text1_2->isModified()) {
            Text1_2->setModified(false);
            Combo1_Click();
        }
    });
    connect(Command6_0, &QPushButton::clicked, this, [this] { spinYear(1); });
    connect(Command6_1, &QPushButton::clicked, this, [this] { spinYear(-1); });
    connect(Command7_0, &QPushButton::clicked, this, [this] { spinMonth(1); });
    connect(Command7_1, &QPushButton::clicked, this, [this] { spinMonth(-1); });
    connect(Command8_0, &QPushButton::clicked, this, [this] { spinDay(1); });
    connect(Command8_1, &QPushButton::clicked, this, [this] { spinDay(-1); });
    // A spinner at its limit is greyed rather than pressable without effect.
    for (QLineEdit* box : {Text1_0, Text1_1, Text1_2})
        connect(box, &QLineEdit::textChanged, this, [this] { updateSpinButtons(); });
    // itemClicked is sent for a mouse click and not for setCurrentItem, so code that merely moves
    // the selection does not open a payslip.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node, int) { nodeClicked(node, nullptr); });
    // Ticks or unticks the departments and leaves the sheet as it is; the ticks take effect when
    // Command12 filters.
    connect(Check3, &QCheckBox::clicked, this, [this] {
        const Qt::CheckState state = Check3->isChecked() ? Qt::Checked : Qt::Unchecked;
        for (int i = 0; i < TreeView2->topLevelItemCount(); ++i)
            TreeView2->topLevelItem(i)->setCheckState(0, state);
    });
    // clicked is not sent by setChecked, so the places that clear this box do not trigger a new
    // layout here; they lay out or empty the sheet themselves.
    connect(Check1, &QCheckBox::clicked, this, [this] {
        Picture8->hide();
        if (!sheetShown_)
            return;
        layout_.SetSubtotals(*MSFlexGrid1, calc_->sheet().rows, Check1->isChecked());
        // Adding or removing subtotal rows shifts the lines, and the remembered row number would
        // then stand for a different one.
        MSFlexGrid1->setProperty("markedRow", 0);
        if (!Check2->isChecked())
            精简工资表();
    });
    // Unlike Check1 this listens to toggled, so setChecked(true) in buildSheet also brings the
    // editable grid and the direction options back. Going to the compact view lays it out afresh,
    // as it is not kept up to date while hidden.
    connect(Check2, &QCheckBox::toggled, this, [this](bool editing) {
        Option1_0->setEnabled(editing);
        Option1_1->setEnabled(editing);
        Picture8->hide();
        if (editing) {
            sheetStack->setCurrentWidget(MSFlexGrid1);
        } else {
            精简工资表();
            sheetStack->setCurrentWidget(MSFlexGrid4);
        }
    });
    connect(Command1, &QPushButton::clicked, this, [this] { buildSheet(); });
    connect(Command9, &QPushButton::clicked, this, [this] { applyTax(); });
    connect(Command2, &QPushButton::clicked, this, [this] { save(); });
    connect(Command3, &QPushButton::clicked, this, [this] { submit(); });
    connect(Command4, &QPushButton::clicked, this, [this] { deleteSlip(); });
    connect(Command12, &QPushButton::clicked, this, [this] { filterDepartments(); });
    connect(Command13, &QPushButton::clicked, this, [this] { showWholeSheet(); });
    connect(Command10, &QPushButton::clicked, this, [this] { exportSheet(); });
    connect(Command11, &QPushButton::clicked, Picture7, &QWidget::hide);
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Label5, &QPushButton::clicked, this, [this] { locateName(); });
    connect(Label6, &QPushButton::clicked, this, [this] { toggleSelectionPanel(); });
    SetClickKind(MSFlexGrid1, ClickKind::Edits);
    // The two callbacks are the ways out of the editor: the first drops what was typed, the second
    // tries to commit it before closing.
    MSFlexGrid1->setCellEditor(Text4, [this] { cancelEdit(); }, [this] { leaveEdit(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { gridClicked(); });
    connect(MSFlexGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { gridScrolled(); });
    connect(MSFlexGrid4->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { compactScrolled(); });
    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] {
        // The last row holds the totals and takes no mark. A click on a title or header row passes
        // 0 to markRow, which removes the mark that was there.
        const int r = MSFlexGrid4->Row();
        if (!sheetShown_ || MSFlexGrid4->Rows() < 2 || r >= MSFlexGrid4->Rows() - 1 || r >= compact_.Rows())
            return;
        const SheetRowKind kind = compact_.Kind(r);
        markRow(MSFlexGrid4, kind == SheetRowKind::Line || kind == SheetRowKind::Subtotal ? r : 0,
                PayslipSheetLayout::FirstItemCol(), MSFlexGrid4->Cols() - 1);
    });
    // The direction matters at the next Enter, when moveOn reads it. Clicking the option takes the
    // focus from an open cell, so it is handed back and typing can go on.
    connect(Option1_0, &QRadioButton::clicked, this, [this] {
        if (Picture8->isVisible())
            Text4->setFocus();
    });
    connect(Option1_1, &QRadioButton::clicked, this, [this] {
        if (Picture8->isVisible())
            Text4->setFocus();
    });
    // Enter is used up by the commit and answered with 0. Other keys pass through the numeric
    // filter or unchanged, depending on the column being edited.
    OnKeyPress(Text4, [this](int key) {
        if (key == kKeyEnter) {
            commitEdit();
            return 0;
        }
        // Item columns and a trailing column in amount format take numbers; the other trailing
        // columns take free text. The field is null for a column that is no trailing column, hence
        // the test before its format is read.
        const PayslipLineField* f = PayslipTrailFieldAt(layout_.ItemCols(), editCol_);
        if (editCol_ <= layout_.LastItemCol() || (f && f->format == PayslipCellFormat::Amount))
            return FilterNumericKey(key, Text4->text());
        return key;
    });
}

void frm工资单::Form_Activate()
{
    MaximiseOnActivation(this);
    if (loaded_)
        return;
    // Set before the loading, so an activation that arrives while a message box is open, or after
    // a failed load, does not start it a second time.
    loaded_ = true;
    try {
        // The date boxes come first because loadClerkTypes reads year and month from them to leave
        // out types that have ended.
        const QDate today = GetServerDate().date();
        Text1_0->setText(QString::number(today.year()));
        Text1_1->setText(TwoDigits(today.month()));
        Text1_2->setText(TwoDigits(today.day()));
        loadClerkTypes();
        editableItems_.clear();
        // Codes are stored trimmed because itemMayBeEdited looks them up trimmed. A code that is
        // not in the map counts as not editable.
        MainConnection().forEach(QStringLiteral("SELECT 项目编号, 允许修改 FROM 工资项目"), {}, [this](const SqlRow& r) {
            editableItems_.emplace(r.text(u"项目编号").trimmed(), r.integer(u"允许修改") != 0);
        });
        ResetGrid(MSFlexGrid1, kPayslipLeadColumns);
        // One width per lead column: if kPayslipLeadColumns grows and no width is added here, the
        // new column gets width 0.
        const int widths[kPayslipLeadColumns] = {300, 2500, 2500, 1000, 1000};
        for (int c = 0; c < kPayslipLeadColumns; ++c) {
            MSFlexGrid1->setTextMatrix(0, c, PayslipLeadHeads()[c]);
            MSFlexGrid1->setColWidth(c, widths[c]);
        }
        ResetGrid(MSFlexGrid4, kPayslipLeadColumns);
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
    }
}

// Fills types_ and Combo1 in step: entry i of the list is types_[i], which chosenType relies on.
// Whatever is left out must be left out of both.
void frm工资单::loadClerkTypes()
{
    const QDate today = GetServerDate().date();
    const ClerkUser user = clerk();
    const QString shownMonth = Text1_0->text() + TwoDigits(BoxNumber(Text1_1));
    types_.clear();
    Combo1->clear();
    // Both sides are yyyyMM texts. With 202405 shown, a type that ended on 2024-05-31 gives
    // "202405" and is skipped, one ending on 2024-06-30 gives "202406" and is offered. An invalid
    // end date means the type is still open.
    for (const PayslipTypeRef& t : PayslipTypesOfClerk(MainConnection(), ClerkMatch::Post, user, today)) {
        // A type ending in the shown month or before is not offered.
        if (t.ended.isValid() && t.ended.toString(QStringLiteral("yyyyMM")) <= shownMonth)
            continue;
        types_.push_back({t.code, t.name});
        Combo1->addItem(t.code + u' ' + t.name);
    }
    // A combo box selects the first entry added to an empty list; -1 takes that back, so the clerk
    // has to choose a type himself.
    Combo1->setCurrentIndex(-1);
}

ClerkUser frm工资单::clerk() const
{
    return CurrentClerkUser();
}

// Null when nothing is selected. The pointer leads into types_ and is void once loadClerkTypes
// runs again, so it is not to be kept.
const ClerkPayslipType* frm工资单::chosenType() const
{
    const int i = Combo1->currentIndex();
    return i >= 0 && i < int(types_.size()) ? &types_[size_t(i)] : nullptr;
}

// With `tell` false a missing type or a bad date just gives an empty result; nodeClicked uses that
// to browse months without message boxes.
std::optional<PayslipPeriod> frm工资单::shownPeriod(bool tell) const
{
    const ClerkPayslipType* t = chosenType();
    if (!t) {
        if (tell)
            Dialogs::Message(QStringLiteral("请确认工资单类别"));
        return std::nullopt;
    }
    const auto year = ParseTypedNumber(Text1_0->text());
    const auto month = ParseTypedNumber(Text1_1->text());
    const auto day = ParseTypedNumber(Text1_2->text());
    std::optional<PayslipPeriod> p;
    // Month and day must be whole numbers, and QDate refuses a day the month does not have:
    // 2024-02-29 passes, 2023-02-29 does not.
    if (year && month && day && *year >= 1900 && *year <= 9999 && *month == std::floor(*month) && *day == std::floor(*day) &&
        QDate(int(*year), int(*month), int(*day)).isValid())
        p = PayslipPeriod::Of(t->code, int(*year), int(*month), int(*day));
    if (!p && tell)
        Dialogs::Message(QStringLiteral("请输入正确的年、月和发放日期"));
    return p;
}

const PayslipSheet& frm工资单::sheet() const
{
    return calc_->sheet();
}

// Command1 is left out: it makes a sheet, while these work on one.
void frm工资单::disableSheetButtons()
{
    for (QPushButton* b : {Command9, Command2, Command3, Command4, Command10, Command12, Command13})
        b->setEnabled(false);
}

// Also run by the year and day spinners and after a typed day. The steps depend on each other: a
// valid period first, then the tree, the departments and the structures, and the calculator is
// prepared last, once there is a structure to pay by. With no type chosen it stops after greying
// the buttons.
void frm工资单::Combo1_Click()
{
    disableSheetButtons();
    if (!chosenType())
        return;
    // An empty day would make the period invalid, so it falls back to the first of the month.
    if (Text1_2->text().trimmed().isEmpty())
        Text1_2->setText(QStringLiteral("01"));
    const auto period = shownPeriod(true);
    if (!period)
        return;
    HourglassCursor wait;
    try {
        fillPayslipTree();
        fillDepartments();
        // fillStructures has already told the clerk why there is nothing to build, so this just
        // closes the way to a new sheet.
        if (!fillStructures()) {
            Command1->setEnabled(false);
            return;
        }
        Command1->setEnabled(true);
        calc_->Prepare(*period, GetServerDate().date());
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
    }
}

// Makes twelve month nodes and hangs each payslip below its month by key: "N" + yyyyMM for a
// month, "G" + number for a payslip. For 2024 the months run from N202401 to N202412. Clearing
// deletes the old nodes, so pointers taken earlier are void afterwards. Without a chosen type the
// months stay empty.
void frm工资单::fillPayslipTree()
{
    const ClerkPayslipType* t = chosenType();
    TreeView1->clear();
    const QString year = Text1_0->text().trimmed();
    for (int m = 1; m <= 12; ++m) {
        auto* node = new QTreeWidgetItem(TreeView1, {year + TwoDigits(m)});
        SetNodeKey(node, QStringLiteral("N") + year + TwoDigits(m));
    }
    if (!t)
        return;
    // The pay day is part of the condition: the tree lists the payslips of the day in Text1_2,
    // which is why a changed day needs a reload and a changed month alone does not.
    MainConnection().forEach(
        QStringLiteral("SELECT 工资单编号, 年月, 提交审批日期, 审批日期, 审批通过 FROM 工资单 WHERE 工资单类别编号 = ? AND 作废日期 IS NULL "
                       "AND 发放日期 = ? AND 年月 BETWEEN ? AND ? ORDER BY 工资单编号"),
        {t->code, BoxNumber(Text1_2), year + QStringLiteral("01"), year + QStringLiteral("12")}, [this](const SqlRow& r) {
            QTreeWidgetItem* month = FindNodeByKey(TreeView1, QStringLiteral("N") + r.text(u"年月").trimmed());
            if (!month)
                return;
            const QString no = r.text(u"工资单编号").trimmed();
            const QString state = PayslipStateText(r.value(u"提交审批日期"), r.value(u"审批日期"), r.value(u"审批通过"));
            auto* node = new QTreeWidgetItem(month, {no + QStringLiteral(" (") + state + u')'});
            SetNodeKey(node, QStringLiteral("G") + no);
            // Kept for showStoredPayslip, which compares it with the state in the database at the
            // moment of the click.
            node->setData(0, kStateRole, state);
        });
    TreeView1->expandAll();
}

// Needs a chosen type, since its result is used without a test; Combo1_Click has made sure of it.
void frm工资单::fillDepartments()
{
    TreeView2->clear();
    Check3->setChecked(false);
    MainConnection().forEach(QStringLiteral("SELECT d.职能部门编号, d.职能部门名称 FROM 工资单类型对应部门范围 s INNER JOIN 职能部门new d "
                                            "ON s.部门编号 = d.职能部门编号 WHERE s.工资单类型 = ? ORDER BY d.职能部门编号"),
                             {chosenType()->code}, [this](const SqlRow& r) {
                                 const QString code = r.text(u"职能部门编号").trimmed();
                                 auto* node = new QTreeWidgetItem(TreeView2, {code + u' ' + r.text(u"职能部门名称").trimmed()});
                                 // filterDepartments cuts off this one-letter prefix to get the
                                 // code back.
                                 SetNodeKey(node, QStringLiteral("D") + code);
                                 node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
                                 node->setCheckState(0, Qt::Unchecked);
                             });
}

// Collects the structure codes of the type's employees whose assignment has no end date, then
// reads these structures with their items for the pay day. Returns false, with a message, when no
// employee has a structure.
bool frm工资单::fillStructures()
{
    const ClerkPayslipType* t = chosenType();
    QStringList codes;
    MainConnection().forEach(QStringLiteral("SELECT DISTINCT 工资结构 FROM 工资单类型对应员工 WHERE 工资单类型编号 = ? AND 终止日期 IS NULL"),
                             {t->code}, [&codes](const SqlRow& r) {
                                 // DISTINCT compares the whole field, and fields that differ after
                                 // the blank can share a code, so duplicates are sorted out once
                                 // more here.
                                 const QString code = CodeBeforeBlank(r.text(u"工资结构")).trimmed();
                                 if (!code.isEmpty() && !codes.contains(code))
                                     codes << code;
                             });
    if (codes.isEmpty()) {
        Dialogs::Message(Combo1->currentText() + QStringLiteral("类别所对应的员工还没有确定福利待遇，请先确定员工的福利待遇"),
                         MsgButtons::Ok, MsgIcon::None, Dialogs::AppTitle());
        return false;
    }
    QVariantList params;
    for (const QString& c : codes)
        params << c;
    // The values must follow the order of the placeholders: first the codes of the IN list, then
    // the pay day. Three codes make four values.
    params << BoxNumber(Text1_2);
    structures_.clear();
    MSFlexGrid3->setRows(1);
    MSFlexGrid3->setCols(1);
    int col = 0;
    // The inner join leaves out a structure that has no items for this pay day, so structures_ can
    // hold fewer entries than there are codes.
    MainConnection().forEach(QStringLiteral("SELECT s.结构编号, s.结构名称, s.最低工资, d.项目编号, d.项目名称 FROM 工资结构 s "
                                            "INNER JOIN 工资结构明细 d ON s.ID = d.结构ID WHERE s.结构编号 IN (") +
                                 BoundList(codes.size()) + QStringLiteral(") AND d.发放日期 = ? ORDER BY s.结构编号, d.顺序"),
                             params, [&](const SqlRow& r) {
                                 const QString code = r.text(u"结构编号").trimmed();
                                 // The rows come sorted by structure code, so a code differing
                                 // from the last one starts a new structure. Without that order
                                 // one structure would be entered several times.
                                 if (structures_.empty() || structures_.back().code != code) {
                                     PayStructure st;
                                     st.code = code;
                                     st.name = r.text(u"结构名称").trimmed();
                                     st.minimumWage = r.number(u"最低工资");
                                     structures_.push_back(std::move(st));
                                     MSFlexGrid3->setRows(MSFlexGrid3->Rows() + 1);
                                     MSFlexGrid3->setTextMatrix(MSFlexGrid3->Rows() - 1, 0, code + u' ' + structures_.back().name);
                                     col = 1;
                                 }
                                 // Structures differ in their number of items, so the grid widens
                                 // as needed: the structure sits in column 0 and its first item in
                                 // column 1, so seven items need eight columns.
                                 if (col >= MSFlexGrid3->Cols())
                                     MSFlexGrid3->setCols(col + 1);
                                 MSFlexGrid3->setTextMatrix(MSFlexGrid3->Rows() - 1, col++,
                                                            r.text(u"项目编号").trimmed() + u' ' + r.text(u"项目名称").trimmed());
                             });
    return true;
}

QString frm工资单::获取工资结构编号(const QString& name) const
{
    // The leading :: picks the free function; without it the name finds this member, which takes
    // no list.
    return ::获取工资结构编号(structures_, name);
}

// Brings the day back into the month after year or month changed: 31 in April becomes 30, and 31
// in February 2023 passes 30 and 29 and ends at 28. Every month has 28 days, so the search stops
// there; an invalid day below 28, such as 0, is left as it is.
void frm工资单::checkDay()
{
    const int year = BoxNumber(Text1_0), month = BoxNumber(Text1_1);
    int day = BoxNumber(Text1_2);
    if (QDate(year, month, day).isValid())
        return;
    for (; day >= 28; --day) {
        if (QDate(year, month, day).isValid()) {
            Text1_2->setText(TwoDigits(day));
            return;
        }
    }
}

// Moves the highlight to the shown month and opens nothing. A month without a node leaves the
// selection alone.
void frm工资单::selectMonthNode()
{
    QTreeWidgetItem* node = FindNodeByKey(TreeView1, QStringLiteral("N") + Text1_0->text().trimmed() + TwoDigits(BoxNumber(Text1_1)));
    if (node)
        TreeView1->setCurrentItem(node);
}

void frm工资单::spinYear(int delta)
{
    const int year = BoxNumber(Text1_0) + delta;
    if (year < 1900 || year > 9999)
        return;
    Text1_0->setText(QString::number(year));
    // The day is corrected before the load, which refuses an invalid date: going from 2024-02-29
    // to 2025 gives the 28th.
    checkDay();
    Combo1_Click();
}

// Stops at January and December instead of passing into the next year. The clamp catches a typed
// month out of range: from 15, one step down gives 12.
void frm工资单::spinMonth(int delta)
{
    const int month = BoxNumber(Text1_1);
    if ((delta > 0 && month >= 12) || (delta < 0 && month <= 1))
        return;
    Text1_1->setText(TwoDigits(std::clamp(month + delta, 1, 12)));
    const QString day = Text1_2->text();
    checkDay();
    // The tree already holds the whole year, so a new month alone needs no reading. It is read
    // again when the shorter month changed the pay day: from March 31 to April the day becomes 30,
    // from March 15 it stays.
    if (Text1_2->text() != day)
        Combo1_Click();
    selectMonthNode();
}

void frm工资单::spinDay(int delta)
{
    const int day = BoxNumber(Text1_2);
    if (delta < 0) {
        if (day <= 1)
            return;
        Text1_2->setText(TwoDigits(day - 1));
    } else {
        // The day after must exist in the shown month, so April 30 does not step on to 31, nor
        // over into May.
        if (!QDate(BoxNumber(Text1_0), BoxNumber(Text1_1), day + 1).isValid())
            return;
        Text1_2->setText(TwoDigits(day + 1));
    }
    // Tree, structures and period all depend on the pay day, so each step loads them again. The
    // load replaces the nodes, so the month is selected afterwards.
    Combo1_Click();
    selectMonthNode();
}

// Uses the same limits as the spin methods; change both together, or a button is enabled and does
// nothing.
void frm工资单::updateSpinButtons()
{
    const int year = BoxNumber(Text1_0), month = BoxNumber(Text1_1), day = BoxNumber(Text1_2);
    Command6_0->setEnabled(year < 9999);
    Command6_1->setEnabled(year > 1900);
    Command7_0->setEnabled(month < 12);
    Command7_1->setEnabled(month > 1);
    // The month's length is taken from its first day, which is valid even when the day box is not.
    // In February 2024 the up button works at 28 and is grey at 29.
    const QDate first(year, month, 1);
    Command8_0->setEnabled(first.isValid() && day < first.daysInMonth());
    Command8_1->setEnabled(day > 1);
}

// ---- the tree of the year's payslips

bool frm工资单::confirmDropChanges()
{
    // True means the caller may go on. It leaves dirty_ as it is, so a step that is stopped after
    // the question still counts as having unsaved changes.
    return !dirty_ || Dialogs::Ask(kDropChangesQuestion);
}

// Null for a new sheet that was not saved, because its key is that of the month; submit and
// deleteSlip therefore do nothing for it.
QTreeWidgetItem* frm工资单::shownSlipNode() const
{
    return shownKey_.startsWith(u'G') ? FindNodeByKey(TreeView1, shownKey_) : nullptr;
}

// The nodes are deleted and made anew, so a node pointer from before this call must be looked up
// again by its key. If selectKey is not in the tree, nothing is selected.
void frm工资单::reloadTree(const QString& selectKey)
{
    fillPayslipTree();
    if (QTreeWidgetItem* node = FindNodeByKey(TreeView1, selectKey)) {
        const QSignalBlocker block(TreeView1);
        TreeView1->setCurrentItem(node);
    }
}

// Empties the display and not the calculator: calc_ keeps its sheet, and the cleared sheetShown_
// is what makes the handlers pass over it. Edit cell, found row and marks go too, since their row
// numbers no longer mean anything.
void frm工资单::resetSheetGrids()
{
    Picture8->hide();
    editRow_ = editCol_ = -1;
    foundRow_ = 0;
    foundGrid_ = nullptr;
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setCols(kPayslipLeadColumns);
    MSFlexGrid4->setRows(1);
    MSFlexGrid4->setCols(kPayslipLeadColumns);
    MSFlexGrid2->setRows(1);
    MSFlexGrid1->setProperty("markedRow", 0);
    MSFlexGrid4->setProperty("markedRow", 0);
    sheetShown_ = false;
}

// Drops unsaved changes without asking, so a caller that must ask does so first. shownKey_ and the
// remark stay as they are and are the caller's to set.
void frm工资单::resetForNode()
{
    Command2->setEnabled(false);
    Command3->setText(kSubmitCaption);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    Command1->setText(kNewCaption);
    SetTag(Command1, QString());
    Command9->setEnabled(false);
    resetSheetGrids();
    Picture7->hide();
    Check1->setChecked(false);
    dirty_ = false;
    editable_ = false;
}

// The clerk is asked first, then the old sheet is cleared, and then the node is loaded. A month
// node prepares the calculator for a new sheet; a payslip node shows what is stored.
void frm工资单::nodeClicked(QTreeWidgetItem* node, QTreeWidgetItem*)
{
    if (!node)
        return;
    const QString key = NodeKey(node);
    if (dirty_ && !confirmDropChanges()) {
        // The sheet stays; so does the selection of its node.
        const QSignalBlocker block(TreeView1);
        // The click has already moved the highlight, so it goes back to the node of the sheet that
        // stays on screen.
        if (QTreeWidgetItem* shown = FindNodeByKey(TreeView1, shownKey_))
            TreeView1->setCurrentItem(shown);
        else
            TreeView1->setCurrentItem(nullptr);
        return;
    }
    resetForNode();
    // Set before loading, because showStoredPayslip clears it again when the payslip turns out to
    // be gone.
    shownKey_ = key;
    try {
        if (key.startsWith(u'N')) {
            // The last two characters of a month key are the month: "N202403" gives "03".
            Text1_1->setText(key.right(2));
            if (const auto period = shownPeriod(false)) {
                HourglassCursor wait;
                calc_->Prepare(*period, GetServerDate().date());
            }
            return;
        }
        // A payslip's month comes from the node above it, so the date boxes match the sheet before
        // it is read.
        if (node->parent())
            Text1_1->setText(NodeKey(node->parent()).right(2));
        showStoredPayslip(node);
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
    }
}

// Checks the payslip's state in the database against the tree, then reads the sheet, lays it out
// and sets the buttons by that state.
void frm工资单::showStoredPayslip(QTreeWidgetItem* node)
{
    const QString key = NodeKey(node);
    const QString slipNo = key.mid(1);
    // The state as it stands now, not as the tree was read.
    const auto head = MainConnection().row(
        QStringLiteral("SELECT 提交审批日期, 审批日期, 审批通过, 作废日期 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo});
    // A deleted and a voided payslip are treated alike: the key is cleared, since nothing is
    // shown, and the tree is read again.
    if (!head || !head->isNull(u"作废日期")) {
        Dialogs::Message(kSlipGoneMessage);
        shownKey_.clear();
        reloadTree(QStringLiteral("N") + Text1_0->text().trimmed() + TwoDigits(BoxNumber(Text1_1)));
        return;
    }
    const QString state = PayslipStateText(head->value(u"提交审批日期"), head->value(u"审批日期"), head->value(u"审批通过"));
    // The clerk is told and the tree is brought up to date, then the payslip is shown in its
    // present state. reloadTree has deleted the node passed in, so it is fetched again by key.
    if (state != node->data(0, kStateRole).toString()) {
        Dialogs::Message(kSlipStateChangedMessage);
        reloadTree(key);
        node = FindNodeByKey(TreeView1, key);
        if (!node)
            return;
    }
    HourglassCursor wait;
    SetTag(Command1, QStringLiteral("Update"));
    calc_->Open(slipNo, GetServerDate().date());
    Text2->setPlainText(calc_->sheet().remark);
    laySheet(SheetLayoutOptions::Sheet());
    // Editing, saving and deleting hang on this flag; a payslip that was submitted can be looked
    // at, taxed on screen and exported.
    editable_ = state == kSlipUnsubmitted;
    if (editable_) {
        Command1->setText(kRefetchCaption);
        Command2->setEnabled(true);
        Command3->setText(kSubmitCaption);
        Command4->setEnabled(true);
    } else {
        Command1->setText(kNewCaption);
        Command2->setEnabled(false);
        Command3->setText(kTrailCaption);
        Command4->setEnabled(false);
    }
    Command3->setEnabled(true);
    Command9->setEnabled(true);
    Command10->setEnabled(true);
    Command12->setEnabled(true);
    Command13->setEnabled(false);
    // Fills the trail while its panel is still hidden; submit opens the panel when Command3
    // carries kTrailCaption.
    工资单审批情况列表(slipNo);
}

// ---- the sheet on the grids

void frm工资单::laySheet(const SheetLayoutOptions& options)
{
    // The remembered rows belong to the old layout, so editor, find and mark are let go before the
    // lines move.
    Picture8->hide();
    editRow_ = editCol_ = -1;
    foundRow_ = 0;
    foundGrid_ = nullptr;
    MSFlexGrid1->setProperty("markedRow", 0);
    // Works on a copy because applyTax passes layout_'s own options, which LayOut replaces. The
    // subtotals follow the check box and not the options given, so callers that want none clear
    // Check1 first.
    SheetLayoutOptions o = options;
    o.subtotals = Check1->isChecked();
    layout_.LayOut(*MSFlexGrid1, calc_->sheet().rows, o);
    sheetShown_ = true;
    if (!Check2->isChecked())
        精简工资表();
}

// Takes its options from layout_ to show the same lines, filter and subtotals, so the editable
// grid must have been laid out before. Without a sheet, or with a title row alone, it does
// nothing.
void frm工资单::精简工资表()
{
    if (!sheetShown_ || MSFlexGrid1->Rows() < 2)
        return;
    MSFlexGrid4->setProperty("markedRow", 0);
    compact_.LayOut(*MSFlexGrid4, calc_->sheet().rows, SheetLayoutOptions::CompactOf(layout_.options()));
    if (!Check2->isChecked())
        sheetStack->setCurrentWidget(MSFlexGrid4);
}

void frm工资单::showProblems(const std::vector<PayslipProblem>& problems)
{
    if (problems.empty())
        return;
    QStringList lines;
    for (const PayslipProblem& p : problems) {
        // The list is cut after 30 entries: 45 problems show 30 lines and one with the total of
        // 45, exactly 30 show no such line.
        if (lines.size() == 30) {
            lines << QStringLiteral("……共 %1 处").arg(problems.size());
            break;
        }
        lines << p.Text();
    }
    // A line's problem without an item is its net pay below 0.
    const bool itemFailed = std::any_of(problems.begin(), problems.end(),
                                        [](const PayslipProblem& p) { return !p.itemCode.isEmpty(); });
    const QString title = itemFailed ? QStringLiteral("以下工资项目不能计算：\n") : QStringLiteral("请核对以下员工的实发金额：\n");
    Dialogs::Message(title + lines.join(u'\n'), MsgButtons::Ok, MsgIcon::Exclamation);
}

// Builds a new sheet, or builds the shown payslip again under its own number. Grids, buttons and
// flags are changed after the calculator has finished, so a refused or stopped build leaves them
// standing.
void frm工资单::buildSheet()
{
    if (!confirmDropChanges())
        return;
    const auto period = shownPeriod(true);
    if (!period)
        return;
    // The caption alone is not enough: the sheet must also have been stored, carry a number and
    // still be open to changes. Otherwise the build makes a new payslip.
    const bool rebuild = Command1->text() == kRefetchCaption && calc_->sheet().mode != PayslipSaveMode::AddNew &&
                         !calc_->sheet().slipNo.isEmpty() && editable_;
    PayslipBuildRequest request;
    request.period = *period;
    request.today = GetServerDate().date();
    if (rebuild) {
        // Number and revision go along so that the build refers to the payslip as it was read. The
        // remark is taken from the box to keep what the clerk typed there.
        request.rebuildSlipNo = calc_->sheet().slipNo;
        request.rebuildRevision = calc_->sheet().revision;
        request.remark = Text2->toPlainText();
    }
    // A stored payslip shown as stored is let go while the new sheet is built (read again on a stop).
    if (!dirty_ && sheetShown_ && calc_->sheet().mode == PayslipSaveMode::Update)
        request.storedShown = calc_->sheet().slipNo;
    request.keepCorrections = [] { return Dialogs::Ask(kKeepCorrectionsQuestion); };
    // Approved sheets are final: days two of them count, and lines counting more days than their row
    // gives, are named, and the build goes on.
    try {
        QStringList notices{DaysCountedTwiceNotice(ApprovedDaysCountedTwice(MainConnection(), period->month.text)),
                            LinesOverTheirDaysNotice(ApprovedLinesOverTheirDays(MainConnection(), period->month.text))};
        // A check without findings gives an empty text; these are removed so that no message opens
        // for nothing and no blank gap stands in one.
        notices.removeAll(QString());
        if (!notices.isEmpty())
            Dialogs::Message(notices.join(QStringLiteral("\n\n")), MsgButtons::Ok, MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        // Findings let the build go on, but a check that cannot be read ends it here, before
        // anything has changed.
        ShowSlipProblem(e);
        return;
    }
    PayslipBuildResult result;
    {
        // The inner block takes the progress dialog down before the results are shown, so the
        // messages below do not open over it.
        SlipProgress progress(this, QStringLiteral("正在计算工资单……"));
        request.progress = progress.callback();
        try {
            // Lives inside the try block, so the normal cursor is back before the catch block
            // opens a message.
            HourglassCursor wait;
            result = calc_->Build(request);
        } catch (const std::exception& e) {
            ShowSlipProblem(e);
            if (CausedByAnotherPayslip(e))
                reloadTree(QStringLiteral("N") + Text1_0->text().trimmed() + TwoDigits(BoxNumber(Text1_1)));
            return;
        }
    }
    // After a cancel the grids, the buttons and dirty_ stay as they were.
    if (result.stopped)
        return;
    // Both boxes are set before laySheet, which reads them: no subtotals, and the editable view.
    Check1->setChecked(false);
    Check2->setChecked(true);
    if (!rebuild) {
        Text2->clear();
        // A new sheet belongs to its month until it is saved, which keeps it from being submitted
        // or deleted. A rebuilt one keeps its payslip key.
        shownKey_ = QStringLiteral("N") + period->month.text;
    }
    SetTag(Command1, rebuild ? QStringLiteral("Refresh") : QStringLiteral("AddNew"));
    laySheet(SheetLayoutOptions::Sheet());
    editable_ = true;
    dirty_ = true;
    Command2->setEnabled(true);
    // The database still holds the old figures, or none, so submitting and deleting wait for save
    // to enable them.
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    Command9->setEnabled(true);
    Command12->setEnabled(true);
    Command13->setEnabled(false);
    Command10->setEnabled(true);
    sheetStack->setCurrentWidget(MSFlexGrid1);
    showProblems(result.problems);
    if (const QString unpaid = UnpaidAttendanceNotice(result.unpaidAttendance); !unpaid.isEmpty())
        Dialogs::Message(unpaid, MsgButtons::Ok, MsgIcon::Information);
}

void frm工资单::applyTax()
{
    if (!sheetShown_)
        return;
    Picture8->hide();
    PayslipTaxResult result;
    try {
        HourglassCursor wait;
        result = calc_->ApplyTax();
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
        return;
    }
    // With problems reported the grid is not laid out again and the sheet is not marked as
    // changed.
    if (!result.problems.empty()) {
        showProblems(result.problems);
        return;
    }
    // Laying out with the current options keeps a department filter in force.
    laySheet(layout_.options());
    // A submitted payslip can be taxed on screen, but since it cannot be saved it must not raise
    // the question about unsaved changes.
    if (editable_)
        dirty_ = true;
    if (!result.notices.empty()) {
        QStringList lines;
        for (const PayslipProblem& p : result.notices)
            lines << p.Text();
        Dialogs::Message(QStringLiteral("所得税已计算，请核对以下员工：\n") + lines.join(u'\n'), MsgButtons::Ok,
                         MsgIcon::Information);
    }
}

// True means the sheet is stored, and submit relies on that. On a refusal or a cancel it returns
// false and the sheet stays marked as changed.
bool frm工资单::save()
{
    if (!editable_ || !sheetShown_)
        return false;
    Picture8->hide();
    PayslipSheet& sheet = calc_->sheet();
    // Noted before the call, because the sheet itself goes to SavePayslip and a new one comes back
    // with its number.
    const PayslipSaveMode mode = sheet.mode;
    sheet.remark = Text2->toPlainText();
    try {
        SlipProgress progress(this, QStringLiteral("正在保存工资单……"));
        HourglassCursor wait;
        // False is the clerk's own cancel, so it ends without a message.
        if (!SavePayslip(MainConnection(), sheet, clerk(), GetServerDate().date(), progress.callback()))
            return false;
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
        // The clerk's figures stay on screen; the tree shows the payslip that stood in the way.
        if (CausedByAnotherPayslip(e))
            reloadTree(QStringLiteral("N") + Text1_0->text().trimmed() + TwoDigits(BoxNumber(Text1_1)));
        return false;
    }
    // A new payslip gets its node here instead of a full reload, with the same text, key and state
    // that fillPayslipTree would give it. An existing payslip has its node already.
    if (mode == PayslipSaveMode::AddNew) {
        if (QTreeWidgetItem* month = FindNodeByKey(TreeView1, QStringLiteral("N") + sheet.period.month.text)) {
            auto* node = new QTreeWidgetItem(month, {sheet.slipNo + QStringLiteral(" (") + kSlipUnsubmitted + u')'});
            SetNodeKey(node, QStringLiteral("G") + sheet.slipNo);
            node->setData(0, kStateRole, kSlipUnsubmitted);
            month->setExpanded(true);
            const QSignalBlocker block(TreeView1);
            TreeView1->setCurrentItem(node);
        }
    }
    // From here on the sheet counts as a stored payslip: shownSlipNode finds it, and with the
    // caption below the next build is a rebuild.
    shownKey_ = QStringLiteral("G") + sheet.slipNo;
    SetTag(Command1, QStringLiteral("Update"));
    Command1->setText(kRefetchCaption);
    Command3->setText(kSubmitCaption);
    for (QPushButton* b : {Command3, Command4, Command9, Command10})
        b->setEnabled(true);
    dirty_ = false;
    return true;
}

// Serves both meanings of Command3: it opens the trail of a payslip already submitted and submits
// one that is not.
void frm工资单::submit()
{
    QTreeWidgetItem* node = shownSlipNode();
    if (!node)
        return;
    if (Command3->text() != kSubmitCaption) {
        Picture7->show();
        return;
    }
    // Submission works on the stored lines, so changes on screen would be missing from it. A
    // refused save ends the submission as well.
    if (dirty_) {
        if (!Dialogs::Ask(kSaveBeforeSubmitQuestion) || !save())
            return;
        // save can change the key and add nodes, so the node is looked up again.
        node = shownSlipNode();
        if (!node)
            return;
    }
    const QString slipNo = shownKey_.mid(1);
    try {
        // Refused when the revision no longer matches, the clerk is not in charge, no approval
        // path exists or the stored tax is out of date. A difference from 0.005 on counts: 100.00
        // stored against 100.01 computed now is refused.
        SubmitPayslip(MainConnection(), slipNo, calc_->sheet().revision, clerk(), GetServerDate().date());
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
        changedElsewhere(e);
        return;
    }
    // Text and state change together; if the state were left, the next click on the node would
    // report a change by another workstation.
    node->setText(0, slipNo + QStringLiteral(" (") + kSlipInApproval + u')');
    node->setData(0, kStateRole, kSlipInApproval);
    // Closes the sheet to changes. The submission has raised the stored revision, so the one held
    // here is out of date and must not be used for a save or delete.
    editable_ = false;
    Picture8->hide();
    Command2->setEnabled(false);
    Command4->setEnabled(false);
    Command3->setText(kTrailCaption);
    Command1->setText(kNewCaption);
    工资单审批情况列表(slipNo);
}

// Needs a stored payslip that is still open to changes. The database checks the same again under a
// lock and removes items, lines and head in one transaction.
void frm工资单::deleteSlip()
{
    QTreeWidgetItem* node = shownSlipNode();
    if (!node || !editable_)
        return;
    if (Dialogs::Message(DeletePayslipQuestion(node->text(0)), MsgButtons::YesNo,
                         MsgIcon::Question) != MsgResult::Yes)
        return;
    const QString slipNo = shownKey_.mid(1);
    try {
        HourglassCursor wait;
        DeletePayslip(MainConnection(), slipNo, calc_->sheet().revision, clerk(), GetServerDate().date());
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
        changedElsewhere(e);
        return;
    }
    // Deleting the item also takes it out of the tree.
    delete node;
    resetSheetGrids();
    Text2->clear();
    Command1->setText(kNewCaption);
    SetTag(Command1, QStringLiteral("AddNew"));
    for (QPushButton* b : {Command2, Command3, Command4, Command9})
        b->setEnabled(false);
    // The display falls back to the month, as if its node had been chosen, so a new sheet can be
    // built at once.
    shownKey_ = QStringLiteral("N") + Text1_0->text().trimmed() + TwoDigits(BoxNumber(Text1_1));
    dirty_ = false;
    editable_ = false;
}

// Reacts to the refusals which say that the stored payslip changed. After others, such as tax that
// must be computed first, the sheet stays so that the clerk can put it right and try again.
void frm工资单::changedElsewhere(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    if (!app || (app->message() != kSlipSubmittedElsewhereMessage && app->message() != kSlipChangedElsewhereMessage &&
                 app->message() != kSlipChangedMessage))
        return;
    // The payslip on display is no longer what the tree says: read both again.
    resetForNode();
    Text2->clear();
    shownKey_.clear();
    // shownKey_ is already empty, so the key to select is put together from the date boxes.
    reloadTree(QStringLiteral("N") + Text1_0->text().trimmed() + TwoDigits(BoxNumber(Text1_1)));
}

void frm工资单::filterDepartments()
{
    if (!sheetShown_)
        return;
    const std::vector<PayslipRow>& rows = calc_->sheet().rows;
    std::vector<int> lines;
    for (int i = 0; i < TreeView2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = TreeView2->topLevelItem(i);
        if (node->checkState(0) != Qt::Checked)
            continue;
        const QString dept = NodeKey(node).mid(1);
        for (int j = 0; j < int(rows.size()); ++j)
            if (rows[size_t(j)].部门编号.trimmed() == dept)
                lines.push_back(j);
    }
    // Cleared before the layout, which takes its subtotals from this box.
    Check1->setChecked(false);
    laySheet(SheetLayoutOptions::Filtered(std::move(lines)));
    Command13->setEnabled(true);
}

void frm工资单::showWholeSheet()
{
    Command13->setEnabled(false);
    if (!sheetShown_)
        return;
    Check1->setChecked(false);
    laySheet(SheetLayoutOptions::Returned());
}

// Exports the grid in view, so a filter, subtotals and the compact form go out as the clerk sees
// them.
void frm工资单::exportSheet()
{
    if (!sheetShown_)
        return;
    const bool editing = Check2->isChecked();
    FlexGrid* grid = editing ? MSFlexGrid1 : MSFlexGrid4;
    const QTreeWidgetItem* node = shownSlipNode();
    // Without a payslip chosen the title is the sheet's month.
    const QString title = node && node->parent() ? node->parent()->text(0) : calc_->sheet().period.month.text;
    auto* dialog = new frmToExcel(this);
    // The dialog outlives this method and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Config(*grid, editing ? QStringLiteral("编辑工资单") : QStringLiteral("工资单"), title);
    dialog->show();
}

// ---- marks and search

void frm工资单::markRow(FlexGrid* grid, int row, int firstCol, int lastCol)
{
    // The grid carries its marked row as a property, with 0 for none, as the title row is never
    // marked. Whoever lays the rows out again must reset it: otherwise a click on the same number
    // ends here without a mark, or a different line loses its colours.
    const int previous = grid->property("markedRow").toInt();
    if (previous == row)
        return;
    // The grid may have become shorter since the mark was set.
    if (previous > 0 && previous < grid->Rows()) {
        for (int c = firstCol; c <= lastCol && c < grid->Cols(); ++c) {
            grid->setCellBackColorAt(previous, c, FlexGrid::kNoColor);
            grid->setCellForeColorAt(previous, c, FlexGrid::kNoColor);
        }
    }
    if (row > 0) {
        for (int c = firstCol; c <= lastCol && c < grid->Cols(); ++c) {
            grid->setCellBackColorAt(row, c, kSheetMarkColor);
            grid->setCellForeColorAt(row, c, kSheetMarkTextColor);
        }
    }
    grid->setProperty("markedRow", row);
}

// Goes to the first row whose column 4 contains the text, on the grid in view. An empty text is
// contained in every cell, so it stops at the first row below the title; without a match the
// earlier find stays marked.
void frm工资单::locateName()
{
    FlexGrid* grid = Check2->isChecked() ? MSFlexGrid1 : MSFlexGrid4;
    const QString text = Text22->text();
    int found = 0;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->TextMatrix(r, 4).contains(text)) {
            found = r;
            break;
        }
    }
    if (!found)
        return;
    // The earlier find loses its colour; the row's texts are never touched.
    if (foundGrid_ && foundRow_ > 0 && foundRow_ < foundGrid_->Rows())
        for (int c = PayslipSheetLayout::FirstItemCol(); c < foundGrid_->Cols(); ++c)
            foundGrid_->setCellBackColorAt(foundRow_, c, FlexGrid::kNoColor);
    for (int c = PayslipSheetLayout::FirstItemCol(); c < grid->Cols(); ++c)
        grid->setCellBackColorAt(found, c, kSheetFoundColor);
    // The grid is kept with the row, because the next search may run on the other one and still
    // has to clear this colour.
    foundGrid_ = grid;
    foundRow_ = found;
    grid->setRow(found);
    grid->setTopRow(found);
}

void frm工资单::toggleSelectionPanel()
{
    Picture7->hide();
    // The caption names what the next click does, so "显示" means that the panel is hidden now.
    if (Label6->text() == QStringLiteral("显示")) {
        Label6->setText(QStringLiteral("隐藏"));
        Frame3->show();
    } else {
        Label6->setText(QStringLiteral("显示"));
        Frame3->hide();
    }
}

// ---- cell editing

bool frm工资单::itemMayBeEdited(int row, int col) const
{
    // A cell can be typed in when its row is a payslip line, the column holds an item of that
    // line, the item has no formula and its settings allow changes. The first test also keeps -1
    // from being used as an index below.
    const int line = layout_.Line(row);
    if (line < 0)
        return false;
    const PayslipRow& r = calc_->sheet().rows[size_t(line)];
    const int slot = layout_.Item(calc_->sheet().rows, row, col);
    if (slot < 0)
        return false;
    const PayslipItem& item = r.items[size_t(slot)];
    if (!item.公式().trimmed().isEmpty())
        return false;
    const auto it = editableItems_.find(item.项目编号().trimmed());
    return it != editableItems_.end() && it->second;
}

// Marks the clicked line and opens the editor over a cell that may be changed. moveOn calls it
// too, so mouse and Enter follow the same rules.
void frm工资单::gridClicked()
{
    // While this is set, a scroll caused by opening the cell does not make gridScrolled hide the
    // editor again. Every way out has to clear it.
    clickBusy_ = true;
    Picture8->hide();
    editRow_ = editCol_ = -1;
    FlexGrid* g = MSFlexGrid1;
    const int r = g->Row(), c = g->Col();
    // The title row alone is no sheet, and the last row is the totals row.
    if (!sheetShown_ || g->Rows() < 2 || r >= g->Rows() - 1 || r >= layout_.Rows()) {
        clickBusy_ = false;
        return;
    }
    const SheetRowKind kind = layout_.Kind(r);
    if (kind != SheetRowKind::Line) {
        // A click on a header row removes the mark; one on a subtotal leaves it where it is.
        if (kind != SheetRowKind::Subtotal)
            markRow(g, 0, PayslipSheetLayout::FirstItemCol(), layout_.Col(PayslipLineColumn::Transfer));
        clickBusy_ = false;
        return;
    }
    markRow(g, r, PayslipSheetLayout::FirstItemCol(), layout_.Col(PayslipLineColumn::Transfer));
    const bool itemCell = c >= PayslipSheetLayout::FirstItemCol() && c <= layout_.LastItemCol() && itemMayBeEdited(r, c);
    const PayslipLineField* trail = PayslipTrailFieldAt(layout_.ItemCols(), c);
    const bool cardCell = trail && trail->editable;
    // The line is marked in a read-only sheet as well, but the editor opens in an editable one.
    if (editable_ && (itemCell || cardCell)) {
        editRow_ = r;
        editCol_ = c;
        const QRect cell = g->cellRect(r, c, Picture8->parentWidget());
        // A cell that is out of view has no valid rectangle; the editor then takes a fixed place
        // in the corner.
        Picture8->setGeometry(cell.isValid() ? cell : QRect(0, 0, 100, 20));
        Text4->setText(g->TextMatrix(r, c));
        Text4->selectAll();
        Picture8->show();
        Picture8->raise();
        Text4->setFocus();
    }
    clickBusy_ = false;
}

bool frm工资单::commitEdit(bool thenMoveOn)
{
    // Without an open cell editRow_ is -1 and nothing is committed. After a refusal below the
    // editor stays open with its text, so the clerk can correct it.
    const int r = editRow_, c = editCol_;
    const int line = r >= 0 ? layout_.Line(r) : -1;
    if (line < 0 || !editable_)
        return false;
    const QString text = Text4->text();
    FlexGrid* g = MSFlexGrid1;
    if (c <= layout_.LastItemCol()) {
        const auto value = ParseTypedNumber(text);
        if (!value) {
            Dialogs::Message(QStringLiteral("非法数据"));
            return false;
        }
        const int slot = layout_.Item(calc_->sheet().rows, r, c);
        if (slot < 0)
            return false;
        // Must be taken before the correction, because the refresh subtracts the old amounts and
        // adds the new: an item going from 500 to 650 moves a subtotal of 3000 to 3150. Taken
        // afterwards, the difference would be 0.
        const ShownSums before = shownSums(line);
        std::vector<PayslipProblem> problems;
        try {
            problems = calc_->CorrectItem(line, slot, *value, clerk(), GetServerDate().date());
        } catch (const std::exception& e) {
            ShowSlipProblem(e);
            return false;
        }
        dirty_ = true;
        // The line shows again from the sheet, the amount in its column's format.
        refreshLine(line, before);
        // Problems do not take the correction back; they are reported once the line shows its new
        // figures.
        showProblems(problems);
        if (thenMoveOn)
            moveOn(r, c);
        return true;
    }
    // Every editable trailing column commits through the calculator.
    const PayslipLineField* field = PayslipTrailFieldAt(layout_.ItemCols(), c);
    if (!field || !field->editable)
        return false;
    const ShownSums before = shownSums(line);
    try {
        calc_->CorrectCard(line, *field, text, clerk(), GetServerDate().date());
    } catch (const std::exception& e) {
        ShowSlipProblem(e);
        return false;
    }
    dirty_ = true;
    refreshLine(line, before);
    // Text columns show what was typed, while an amount is left as the refreshed line formats it.
    if (field->format != PayslipCellFormat::Amount)
        g->setTextMatrix(r, c, text);
    // Card and transfer columns close the editor after a commit, also on Enter; moving on applies
    // to item columns.
    Picture8->hide();
    editRow_ = editCol_ = -1;
    return true;
}

void frm工资单::cancelEdit()
{
    Picture8->hide();
    editRow_ = editCol_ = -1;
}

void frm工资单::leaveEdit()
{
    // The result is not needed: taken or refused, the editor closes next. A hidden editor has
    // nothing to commit.
    if (Picture8->isVisible() && editRow_ >= 0)
        commitEdit(false);
    cancelEdit();
}

frm工资单::ShownSums frm工资单::shownSums(int line) const
{
    // Both views sum different columns, so each layout works out its own part of the line.
    const PayslipRow& row = calc_->sheet().rows[size_t(line)];
    return {layout_.LineSums(row), compact_.LineSums(row)};
}

void frm工资单::refreshLine(int line, const ShownSums& before)
{
    layout_.RefreshLine(*MSFlexGrid1, calc_->sheet().rows, line, before.sheet);
    // The compact view is brought up to date while it is shown; otherwise it is laid out again
    // when the clerk switches to it.
    if (!Check2->isChecked())
        compact_.RefreshLine(*MSFlexGrid4, calc_->sheet().rows, line, before.compact);
}

// Horizontal entry goes through the items of a line and on to the first item of the next row;
// vertical entry stays in the column and goes down. With 10 rows, row 9 holds the totals, so row 8
// is the last to reach.
void frm工资单::moveOn(int row, int col)
{
    FlexGrid* g = MSFlexGrid1;
    const int rows = g->Rows();
    if (Option1_1->isChecked()) {
        if (col < layout_.LastItemCol()) {
            ++col;
        } else if (row < rows - 2) {
            ++row;
            col = PayslipSheetLayout::FirstItemCol();
        } else {
            Picture8->hide();
            return;
        }
    } else if (row < rows - 2) {
        ++row;
    } else {
        Picture8->hide();
        return;
    }
    g->setRow(row);
    g->setCol(col);
    // Treats the new cell like a click. On a header, a subtotal or a cell that may not be changed,
    // the editor stays closed and the clerk goes on from there by hand.
    gridClicked();
}

void frm工资单::gridScrolled()
{
    // The editor does not follow its cell when the grid scrolls, so it is hidden rather than left
    // over a different one.
    if (!clickBusy_)
        Picture8->hide();
    if (sheetShown_)
        layout_.FollowScroll(*MSFlexGrid1, MSFlexGrid1->TopRow());
}

void frm工资单::compactScrolled()
{
    // Passes the scroll to the compact view's own layout, whose header rows can differ from those
    // of the editable grid.
    if (sheetShown_ && MSFlexGrid4->Rows() > 1)
        compact_.FollowScroll(*MSFlexGrid4, MSFlexGrid4->TopRow());
}

void frm工资单::工资单审批情况列表(const QString& slipNo)
{
    // Read anew each time, so after a submission the panel shows the step just made.
    FillPayslipTrailGrid(*MSFlexGrid2, PayslipTrail(MainConnection(), slipNo));
}
