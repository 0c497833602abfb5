/*
 * Builds and runs the screen that lists one employee's labour contracts and lets the user enter,
 * change, submit, renew and terminate them and attach files. Open fills in the employee and leads
 * through Form_Activate to 刷新合同列表, which fills the list, picks a row and runs MSFlexGrid1_Click;
 * that reads the contract again and hands it to loadContract and applyStatus, which fill the boxes
 * and set the buttons by status. The handlers share contractId_ (0 while no stored contract is
 * shown), loaded_ (the contract as last read) and dirty_ (typed text not yet saved). Whether a new
 * contract is being entered is held in the caption of comAdd alone.
 */
#include "contracts/screens/ContractScreens.h"

#include "contracts/screens/screen_parts.h"
#include "platform/AttachmentStore.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/ListHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace ContractUi;

namespace {

// These captions are also state: newMode compares the text of comAdd with kCancel, and
// Command2_Click compares its button's text with kSubmit. A caption changed in one place only
// would switch the logic too.
const QString kAdd = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");
const QString kSubmit = QStringLiteral("提交");
const QString kResubmit = QStringLiteral("重新提交");
constexpr int kIdCol = 10;  // hidden column of the contract list: the contract's ID

} // namespace

// Builds the widgets first, then connects the signals, and calls Form_Load last because that uses
// the grids, the calendar, the type list and the buttons created here.
frm员工合同信息::frm员工合同信息(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工合同信息"));
    setWindowTitle(QStringLiteral("员工合同信息"));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Picture1"));
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Picture2"));
    scroll->setWidget(panel);
    auto* main = new QVBoxLayout(panel);

    auto* fields = new QGridLayout;
    main->addLayout(fields);
    // Each entry gives the slot in Text1_, the label, and the label's row and column. The box sits
    // one column to the right: type box 10 has its label at row 1, column 2, so Command4 is added
    // at row 1, column 3 to lie over it.
    AddFieldBoxes(fields, panel,
                  {{6, "员工编号", 0, 0}, {8, "员工姓名", 0, 2}, {9, "员工类别", 0, 4}, {0, "合同编号", 1, 0},
                   {10, "劳动合同类型", 1, 2}, {5, "合同签订日期", 1, 4}, {1, "合同起始日期", 2, 0},
                   {2, "合同到期日期", 2, 2}, {3, "试用期起始日期", 3, 0}, {4, "试用期结束日期", 3, 2}},
                  Text1_);
    // 6, 8 and 9 belong to the employee and come from Open; 10 takes its text from the type list
    // or from the stored contract, so none of the four is typed into.
    for (int i : {6, 8, 9, 10})
        Text1_[i]->setReadOnly(true);
    Command4 = Make::Button(panel, QStringLiteral("Command4"), QStringLiteral("▼"));
    // A small arrow at the type box's right end, not a button over half the box.
    Command4->setFixedWidth(Command4->fontMetrics().horizontalAdvance(Command4->text()) + 16);
    List1 = new QListWidget(panel);
    List1->setObjectName(QStringLiteral("List1"));
    List1->hide();
    List1->setMaximumHeight(120);
    fields->addWidget(Command4, 1, 3, Qt::AlignRight);
    // Rows 2 and 3 use only columns 0 to 3 for their fields, so the list drops into the free cells
    // beside them without covering a date box.
    fields->addWidget(List1, 2, 4, 2, 2);
    Command13 = Make::Button(panel, QStringLiteral("Command13"), QStringLiteral("..."));
    Command13->hide();
    MonthView1 = new QCalendarWidget(panel);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->hide();
    // The date button and its calendar float over the fields (Text1_GotFocus, Command13_Click): in the
    // layout they would open a row of their own and move everything below.
    Text1_7 = Make::MultiLine(panel, QStringLiteral("Text1_7"));
    Text1_7->setMaximumHeight(90);
    fields->addWidget(new QLabel(QStringLiteral("合同主要条款"), panel), 5, 0);
    fields->addWidget(Text1_7, 5, 1, 1, 5);

    Frame1 = new QGroupBox(QStringLiteral("合同状态信息"), panel);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* state = new QHBoxLayout(Frame1);
    Label1_11 = new QLabel(QStringLiteral("合同状态 "), Frame1);
    Label1_11->setObjectName(QStringLiteral("Label1_11"));
    state->addWidget(Label1_11, 1);
    // These two boxes are the input for ending a contract: Command19_Click reads the date from 12
    // and the reason from 15.
    for (int i : {12, 15}) {
        auto* e = new QLineEdit(Frame1);
        e->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1_[i] = e;
        state->addWidget(new QLabel(i == 12 ? QStringLiteral("结束日期") : QStringLiteral("原因"), Frame1));
        state->addWidget(e);
    }
    Command19 = Make::Button(Frame1, QStringLiteral("Command19"), QStringLiteral("合同解除"));
    state->addWidget(Command19);
    main->addWidget(Frame1);

    auto* buttons = new QHBoxLayout;
    comAdd = Make::Button(panel, QStringLiteral("comAdd"), kAdd);
    Command1 = Make::Button(panel, QStringLiteral("Command1"), QStringLiteral("确定"));
    Command2 = Make::Button(panel, QStringLiteral("Command2"), kSubmit);
    Command6 = Make::Button(panel, QStringLiteral("Command6"), QStringLiteral("审批情况"));
    Command7 = Make::Button(panel, QStringLiteral("Command7"), QStringLiteral("续签"));
    Text2 = new QLineEdit(panel);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setPlaceholderText(QStringLiteral("续签合同编号"));
    Command3 = Make::Button(panel, QStringLiteral("Command3"), QStringLiteral("退出"));
    for (QWidget* w : std::initializer_list<QWidget*>{comAdd, Command1, Command2, Command6, Command7})
        buttons->addWidget(w);
    buttons->addWidget(new QLabel(QStringLiteral("续签合同编号"), panel));
    buttons->addWidget(Text2);
    buttons->addStretch(1);
    buttons->addWidget(Command3);
    main->addLayout(buttons);

    auto* lists = new QHBoxLayout;
    Frame2 = new QGroupBox(QStringLiteral("合同列表"), panel);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(Frame2);
    MSFlexGrid1 = Make::Grid(Frame2, QStringLiteral("MSFlexGrid1"));
    f2->addWidget(MSFlexGrid1);
    Picture10 = new QWidget(Frame2);
    Picture10->setObjectName(QStringLiteral("Picture10"));
    auto* p10 = new QVBoxLayout(Picture10);
    MSFlexGrid2 = Make::Grid(Picture10, QStringLiteral("MSFlexGrid2"));
    Command27 = Make::Button(Picture10, QStringLiteral("Command27"), QStringLiteral("关闭"));
    p10->addWidget(MSFlexGrid2);
    p10->addWidget(Command27, 0, Qt::AlignRight);
    f2->addWidget(Picture10);
    Picture10->hide();
    lists->addWidget(Frame2, 3);
    auto* frame3 = new QGroupBox(QStringLiteral("合同资料"), panel);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QVBoxLayout(frame3);
    auto* f3b = new QHBoxLayout;
    Command11 = Make::Button(frame3, QStringLiteral("Command11"), QStringLiteral("添加文件"));
    Command5 = Make::Button(frame3, QStringLiteral("Command5"), QStringLiteral("添加图片"));
    Command8 = Make::Button(frame3, QStringLiteral("Command8"), QStringLiteral("删除"));
    f3b->addWidget(Command11);
    f3b->addWidget(Command5);
    f3b->addWidget(Command8);
    f3->addLayout(f3b);
    MSFlexGrid3 = Make::Grid(frame3, QStringLiteral("MSFlexGrid3"));
    f3->addWidget(MSFlexGrid3);
    lists->addWidget(frame3, 2);
    main->addLayout(lists, 1);

    connect(comAdd, &QPushButton::clicked, this, [this] { comAdd_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command19, &QPushButton::clicked, this, [this] { Command19_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { addAttachment(kKindDocument); });
    connect(Command5, &QPushButton::clicked, this, [this] { addAttachment(kKindPicture); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    // Picture10 and MSFlexGrid1 share one place in Frame2. Command6_Click shows the approval steps
    // there instead of the contracts, and this button swaps them back.
    connect(Command27, &QPushButton::clicked, this, [this] { Picture10->hide(); MSFlexGrid1->show(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command4, &QPushButton::clicked, this, [this] {
        List1->setVisible(List1->isHidden());
        List1->raise();
    });
    TakeKeysAsDropDown(List1, [this] { List1->hide(); });
    connect(List1, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) { MonthView1_DateClick(d); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    SetClickKind(MSFlexGrid3, ClickKind::Acts);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { MSFlexGrid3_Click(); });
    // Text1_ has gaps: slot 7 is the separate multi-line box, and 11, 13 and 14 are not created,
    // hence the null test. textEdited fires for typing but not for setText, so filling the boxes
    // from a contract does not set dirty_.
    for (int i = 0; i < 16; ++i) {
        if (!Text1_[i])
            continue;
        Text1_[i]->installEventFilter(this);
        connect(Text1_[i], &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    }
    // A plain text edit has no signal for typing alone; textChanged also fires on setPlainText.
    // The focus test separates the two, and the second operand keeps an earlier true value from
    // being lost.
    connect(Text1_7, &QPlainTextEdit::textChanged, this, [this] { dirty_ = Text1_7->hasFocus() || dirty_; });
    resize(1000, 700);
    Form_Load();
}

// Reports a box that gains focus to Text1_GotFocus by its slot number. The event is then passed to
// the base class, so the box still handles its own focus.
bool frm员工合同信息::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        for (int i = 0; i < 16; ++i)
            if (Text1_[i] == watched)
                Text1_GotFocus(i);
    return QWidget::eventFilter(watched, e);
}

// Gives the text of a slot whichever widget holds it, so that callers can use 7 like the others.
// The index must be a slot that was created, since the pointer is not tested.
QString frm员工合同信息::box(int index) const
{
    return index == 7 ? Text1_7->toPlainText() : Text1_[index]->text();
}

QString frm员工合同信息::文件名(const QString& path)
{
    return AttachmentBaseName(path);
}

// There is no separate flag for the mode; setNewMode writes it and newMode reads it back from the
// button's caption.
bool frm员工合同信息::newMode() const
{
    return comAdd->text() == kCancel;
}

void frm员工合同信息::setNewMode(bool on)
{
    comAdd->setText(on ? kCancel : kAdd);
}

void frm员工合同信息::Form_Load()
{
    PrepareAttachmentGrid(MSFlexGrid3);
    MSFlexGrid1->setFormatString(QStringLiteral("^序 |<合同编号      |<合同起始日期|<合同到期日期|<试用期起始日期|<试用期结束日期|"
                                                "<合同签订日期|<合同结束日期|<合同类型    |<备注信息      |"));
    // The ten titled columns are 0 to 9. Column 10 gets zero width, so the contract's ID can be
    // read from a row without being seen.
    MSFlexGrid1->setCols(kIdCol + 1);
    MSFlexGrid1->setColWidth(kIdCol, 0);
    MSFlexGrid1->setRows(1);
    MSFlexGrid2->setFormatString(QStringLiteral("^序 |<部门                    |<审批人    |<日期                |<意见                    |^同意 "));
    MSFlexGrid2->setRows(1);
    // The local date is set first so that the calendar has a sensible day even if the server
    // cannot be asked; the server's date then replaces it.
    MonthView1->setSelectedDate(QDate::currentDate());
    try {
        MonthView1->setSelectedDate(GetServerDate().date());
        FillListFromTable(List1, QStringLiteral("编辑列表信息"), QStringLiteral("NewAdd_Text"), QStringLiteral("合同类型"));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    // No contract is shown yet, so nothing can be submitted, traced, terminated or deleted.
    // applyStatus and MSFlexGrid3_Click enable these buttons later.
    Command2->setEnabled(false);
    Command6->setEnabled(false);
    Command19->setEnabled(false);
    Command8->setEnabled(false);
}

void frm员工合同信息::Open(const ContractRequest& request)
{
    request_ = request;
    Text1_[6]->setText(request.staffNo);
    Text1_[8]->setText(request.name);
    Text1_[9]->setText(request.category);
    Label1_11->setText(QStringLiteral("合同状态 ") + request.status);
    // Must come before Form_Activate, which returns at once while dirty_ is set and would then not
    // load the contracts of the employee just opened.
    dirty_ = false;
    Form_Activate();
}

void frm员工合同信息::Form_Activate()
{
    // A re-activation never throws away what is being typed.
    if (dirty_ || property("activating").toBool())
        return;
    // The property marks an activation in progress. The refresh below can show a message box, and
    // a second activation arriving meanwhile returns early instead of loading the list again
    // inside the first.
    setProperty("activating", true);
    // This choice is only a starting point: if the refresh finds a contract to show, loadContract
    // switches new mode off again.
    if (request_.contractNo.isEmpty())
        setNewMode(true);
    else {
        setNewMode(false);
        Command1->setEnabled(true);
    }
    try {
        刷新合同列表(0);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    setProperty("activating", false);
}

// Reloads the list and shows one contract: the one with ID showId, or the one in force when showId
// is 0 or not in the list. With IDs 41, 42 and 43 in that order and only 42 in force, 0 selects
// row 2 and 43 selects row 3.
void frm员工合同信息::刷新合同列表(qint64 showId)
{
    const std::vector<Contract> contracts = LoadContracts(MainConnection(), Text1_[6]->text().trimmed());
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setRows(static_cast<int>(contracts.size()) + 1);
    int inForce = 0;
    int lastInForce = 0;
    int wanted = 0;
    for (int i = 0; i < static_cast<int>(contracts.size()); ++i) {
        const Contract& c = contracts[i];
        const int r = i + 1;
        // The order must follow the titles set in Form_Load, and the ID must stay last: it is the
        // eleventh cell, index 10, which is kIdCol.
        const QStringList cells = {QString::number(r), c.fields.contractNo, DateText(c.fields.start),
                                   DateText(c.fields.end), DateText(c.fields.probationStart),
                                   DateText(c.fields.probationEnd), DateText(c.fields.signed_),
                                   DateText(DateOf(c.state.terminated)), c.fields.type, c.status(),
                                   QString::number(c.id)};
        for (int col = 0; col < cells.size(); ++col)
            MSFlexGrid1->setTextMatrix(r, col, cells[col]);
        if (c.status() == kStatusInForce) {
            ++inForce;
            lastInForce = r;
        }
        if (c.id == showId)
            wanted = r;
    }
    // No contract was asked for or found, so the status decides. Several in force bring a warning
    // and the last of them is taken; none in force puts the screen into new mode and returns
    // without selecting a row.
    if (wanted == 0) {
        if (inForce > 1)
            Dialogs::Message(QStringLiteral("提醒：同时存在 ") + QString::number(inForce) + QStringLiteral(" 履行中合同，请核对"));
        if (inForce == 0) {
            setNewMode(true);
            Command2->setEnabled(false);
            Command6->setEnabled(false);
            Command19->setEnabled(false);
            return;
        }
        wanted = lastInForce;
    }
    MSFlexGrid1->setRow(wanted);
    MSFlexGrid1->setCol(1);
    // Takes the same path as a click by the user, including the question about unsaved text. That
    // is why Command1_Click clears dirty_ after saving and before it refreshes.
    MSFlexGrid1_Click();
}

void frm员工合同信息::MSFlexGrid1_Click()
{
    // Row 0 is the header, so a list of one row has no contract to show.
    if (MSFlexGrid1->Rows() <= 1 || MSFlexGrid1->Row() < 1)
        return;
    if (dirty_ && !Dialogs::Ask(kReopenContractQuestion)) {
        // The typed contract stays, and so does the highlight of its line.
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
            if (contractId_ != 0 && MSFlexGrid1->TextMatrix(r, kIdCol).toLongLong() == contractId_) {
                MSFlexGrid1->setRow(r);
                MSFlexGrid1->setCol(0);
                MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
            }
        return;
    }
    // The row supplies only the ID. The contract is read again because the grid does not hold its
    // clauses, its end reason or its return reason; if it no longer exists, the boxes stay as they
    // are.
    const qint64 id = MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), kIdCol).toLongLong();
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    try {
        const std::optional<Contract> c = LoadContract(MainConnection(), id);
        if (!c)
            return;
        loadContract(*c);
        附件列表(c->id);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm员工合同信息::loadContract(const Contract& c)
{
    contractId_ = c.id;
    // Kept as the state before editing; Command1_Click passes it to UpdateContract beside the
    // typed fields.
    loaded_ = c;
    // The tag repeats contractId_ as text for Command6_Click and addAttachment. comAdd_Click
    // empties both together, and they have to stay in step.
    SetTag(Text1_[0], QString::number(c.id));
    Text1_[0]->setText(c.fields.contractNo);
    // The number is the contract's name on paper: fixed once stored.
    Text1_[0]->setReadOnly(true);
    Text1_[1]->setText(DateText(c.fields.start));
    Text1_[2]->setText(DateText(c.fields.end));
    Text1_[3]->setText(DateText(c.fields.probationStart));
    Text1_[4]->setText(DateText(c.fields.probationEnd));
    Text1_[5]->setText(DateText(c.fields.signed_));
    Text1_[12]->setText(DateText(DateOf(c.state.terminated)));
    Text1_[15]->setText(c.endReason);
    Text1_7->setPlainText(c.fields.clauses);
    // A stored type missing from the list is shown and kept as it is.
    Text1_[10]->setText(c.fields.type);
    const auto found = List1->findItems(c.fields.type, Qt::MatchExactly);
    List1->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    List1->hide();
    setNewMode(false);
    applyStatus(c);
    // Comes last because setting the clauses fires textChanged, which marks the screen as edited
    // if that box has the focus.
    dirty_ = false;
}

// Derives label, captions and permitted actions from the status alone. A returned contract can be
// edited and resubmitted and its approval steps viewed, but not terminated; one in force can be
// viewed and terminated, but neither edited nor submitted, and its attachment buttons are hidden.
void frm员工合同信息::applyStatus(const Contract& c)
{
    const QString status = c.status();
    const bool open = status == kStatusNotSubmitted || status == kStatusReturned;
    Label1_11->setText(status == kStatusReturned ? QStringLiteral("审批退回 ") + QStringLiteral(" 原因：") + c.returnReason
                                                 : status);
    Command1->setEnabled(open);
    Command2->setText(status == kStatusReturned ? kResubmit : kSubmit);
    Command2->setEnabled(open);
    Command6->setEnabled(status != kStatusNotSubmitted);
    Command19->setEnabled(status == kStatusInForce);
    for (QPushButton* b : {Command5, Command11, Command8})
        b->setVisible(open);
}

void frm员工合同信息::附件列表(qint64 contractId)
{
    FillAttachmentGrid(MSFlexGrid3, LoadAttachments(MainConnection(), contractId));
    // Filling the grid leaves no attachment chosen, so deletion waits until MSFlexGrid3_Click
    // enables it again.
    Command8->setEnabled(false);
}

// Works as a switch between adding and cancelling. Cancelling changes only the mode and loads
// nothing; a stored contract comes back when its row is clicked.
void frm员工合同信息::comAdd_Click()
{
    if (newMode()) {
        setNewMode(false);
        return;
    }
    // With the ID at 0 and the tag empty, the handlers that need a stored contract return early,
    // so nothing can be written to the contract shown before.
    contractId_ = 0;
    SetTag(Text1_[0], {});
    Text1_[0]->setReadOnly(false);
    // Boxes 6, 8 and 9 are left out because the new contract is for the same employee.
    for (int i : {0, 1, 2, 3, 4, 5, 12, 15, 10})
        Text1_[i]->clear();
    Text1_7->clear();
    List1->setCurrentItem(nullptr);
    Label1_11->clear();
    MSFlexGrid3->setRows(0);
    Command8->setEnabled(false);
    Command2->setEnabled(false);
    Command6->setEnabled(false);
    Command19->setEnabled(false);
    for (QPushButton* b : {Command5, Command11, Command8})
        b->setVisible(true);
    setNewMode(true);
    Command1->setEnabled(true);
}

// Checks the boxes one after another and stops at the first problem, so nothing is written until
// all checks pass. The mode then decides between adding a contract and updating the loaded one.
void frm员工合同信息::Command1_Click()
{
    const QString title = QStringLiteral("提示");
    auto refuse = [&](const QString& text, QWidget* focus = nullptr) {
        Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, title);
        if (focus)
            focus->setFocus();
    };
    if (box(0).trimmed().isEmpty())
        return refuse(QStringLiteral("劳动合同编号不能为空！"), Text1_[0]);
    if (box(1).trimmed().isEmpty() || box(2).trimmed().isEmpty() || box(5).trimmed().isEmpty())
        return refuse(QStringLiteral("合同起始日期、合同终止日期、合同签订日期不能为空，请核对！"));
    const auto start = ParseTypedDate(box(1));
    const auto end = ParseTypedDate(box(2));
    const auto signedOn = ParseTypedDate(box(5));
    if (!start || !end || !signedOn)
        return refuse(QStringLiteral("合同起始日期、合同终止日期、合同签订日期格式不正确，请核对！"));
    // Probation dates are optional. An empty box is accepted and becomes a null QDate further
    // down, while a filled box that cannot be read as a date is refused.
    const auto pStart = ParseTypedDate(box(3));
    if (!box(3).trimmed().isEmpty() && !pStart)
        return refuse(QStringLiteral("试用期起始日期格式不正确，请核对！"));
    const auto pEnd = ParseTypedDate(box(4));
    if (!box(4).trimmed().isEmpty() && !pEnd)
        return refuse(QStringLiteral("试用期结束日期格式不正确，请核对！"));
    if (box(10).isEmpty())
        return refuse(QStringLiteral("劳动合同类型不能为空，请选择！"), Text1_[10]);
    ContractFields f;
    f.contractNo = box(0).trimmed();
    f.staffNo = box(6).trimmed();
    f.start = *start;
    f.end = *end;
    f.probationStart = pStart.value_or(QDate());
    f.probationEnd = pEnd.value_or(QDate());
    f.signed_ = *signedOn;
    f.type = box(10);
    f.clauses = box(7);
    HourglassCursor wait;
    try {
        Database& db = MainConnection();
        if (newMode()) {
            qint64 id = 0;
            // Handlers are tried in order, so DbError is caught first and rethrown to the outer
            // handler as a failure. Another AppError is treated as a refusal: its message is
            // shown, the number is selected for retyping and the typed text stays.
            try {
                id = AddContract(db, f, CurrentStaffNo(), GetServerDate());
            } catch (const DbError&) {
                throw;
            } catch (const AppError& e) {
                Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, title);
                Text1_[0]->selectAll();
                Text1_[0]->setFocus();
                return;
            }
            dirty_ = false;
            刷新合同列表(id);
            Dialogs::Message(QStringLiteral("新增成功！"), MsgButtons::Ok, MsgIcon::Information);
        } else {
            // Reached when adding was cancelled and no row has been chosen since, so there is no
            // contract to update.
            if (contractId_ == 0)
                return;
            UpdateContract(db, loaded_, f, CurrentStaffNo(), GetServerDate());
            dirty_ = false;
            刷新合同列表(contractId_);
            Dialogs::Message(QStringLiteral("修改成功！"), MsgButtons::Ok, MsgIcon::Information);
        }
        setNewMode(false);
        tellBrowser();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Submits the shown contract for approval, or resubmits a returned one; the caption that
// applyStatus gave the button tells which. A first submission also needs a free employee and an
// approval path for the category.
void frm员工合同信息::Command2_Click()
{
    const QString category = box(9).trimmed();
    if (category.isEmpty()) {
        Dialogs::Message(QStringLiteral("员工类别不明确，请称设置员工类别！"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("提示"));
        return;
    }
    if (contractId_ == 0)
        return;
    try {
        Database& db = MainConnection();
        const QDate today = GetServerDate().date();
        if (Command2->text() != kSubmit) {
            {
                // The inner block ends the wait cursor before the list is refreshed and the
                // message appears.
                HourglassCursor wait;
                ResubmitContract(db, contractId_, today);
            }
            刷新合同列表(contractId_);
            // Has to follow the refresh, because applyStatus writes the same label while the
            // contract is loaded.
            Label1_11->setText(kStatusInApproval);
            Dialogs::Message(QStringLiteral("重新提交完成"));
            tellBrowser();
            return;
        }
        // Applies to a first submission only; the resubmission branch has already returned.
        if (HasContractInForce(db, box(6).trimmed(), today)) {
            Dialogs::Message(QStringLiteral("该员工存在正在履行的合同，不能提交审核！"));
            return;
        }
        // Three outcomes: no path for the category goes straight to 未设置处理, a path without steps
        // goes there after a question, and a path with steps is submitted.
        const std::optional<ContractPath> path = ContractPathOfCategory(db, category);
        if (!path)
            return 未设置处理();
        if (path->steps.empty()) {
            if (Dialogs::Message(QStringLiteral("还未设置审批环节，是否自动处理为审批通过？"), MsgButtons::YesNo) != MsgResult::Yes)
                return;
            return 未设置处理();
        }
        {
            HourglassCursor wait;
            SubmitContract(db, contractId_, *path, today);
        }
        刷新合同列表(contractId_);
        Label1_11->setText(kStatusInApproval);
        Dialogs::Message(QStringLiteral("提交完成"));
        tellBrowser();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Handles a category without a usable path by approving the contract directly. It needs the HR
// right and a confirmation, so a user coming from a path without steps answers two questions.
void frm员工合同信息::未设置处理()
{
    if (contractId_ == 0)
        return;
    try {
        Database& db = MainConnection();
        // Approving one's own contract without a path is for HR only.
        if (!CurrentPostHasRight(db, kRightHr)) {
            Dialogs::Message(QStringLiteral("该员工类别对应的员工合同流转路径未设置，请联系人事部门设置后再提交！"),
                             MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
            return;
        }
        if (Dialogs::Message(QStringLiteral("该员工类别对应的员工合同流转路径未设置，是否默认为审批通过？"), MsgButtons::YesNo) !=
            MsgResult::Yes)
            return;
        // The server is asked once, so the approval's date and its time stamp come from the same
        // moment even around midnight.
        const QDateTime now = GetServerDate();
        AutoApproveContract(db, contractId_, CurrentStaffNo(), now.date(), now);
        刷新合同列表(contractId_);
        // Set after the refresh, which would otherwise put the usual submit caption and status
        // back.
        Command2->setText(QStringLiteral("流转信息"));
        Label1_11->setText(QStringLiteral("审批通过"));
        tellBrowser();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm员工合同信息::审批列表(qint64 contractId)
{
    FillApprovalSteps(MSFlexGrid2, LoadApprovalSteps(MainConnection(), contractId));
}

void frm员工合同信息::Command6_Click()
{
    try {
        // The steps are loaded before the grids are swapped, so a failure leaves the contract list
        // visible. An empty tag converts to 0.
        审批列表(Tag(Text1_[0]).toLongLong());
        MSFlexGrid1->hide();
        Picture10->show();
        Picture10->raise();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Renews the shown contract under the number typed in Text2. It needs a stored contract and an
// employee number, and refuses while a new contract is being entered.
void frm员工合同信息::Command7_Click()
{
    if (newMode()) {
        Dialogs::Message(QStringLiteral("合同新增状态不允许续签合同！"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const QString staffNo = box(6).trimmed();
    if (box(0).trimmed().isEmpty() || staffNo.isEmpty() || contractId_ == 0) {
        Dialogs::Message(QStringLiteral("请选择需要续签的合同！"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    if (Dialogs::Message(QStringLiteral("您确定要续签 【") + staffNo + u' ' + box(8) + QStringLiteral("】的合同吗？"),
                         MsgButtons::YesNo, MsgIcon::None, QStringLiteral("提示")) != MsgResult::Yes)
        return;
    try {
        const QDateTime now = GetServerDate();
        QString newNo = Text2->text().trimmed();
        // The number is optional: left empty, one is proposed from the server's time.
        if (newNo.isEmpty())
            newNo = ProposedContractNo(now);
        {
            HourglassCursor wait;
            try {
                RenewContract(MainConnection(), contractId_, staffNo, newNo, now.date());
            } catch (const DbError&) {
                throw;
            } catch (const AppError& e) {
                Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information);
                return;
            }
        }
        // With 0 the screen moves to the contract in force instead of staying on the one just
        // renewed.
        刷新合同列表(0);
        Dialogs::Message(QStringLiteral("续签成功！"), MsgButtons::Ok, MsgIcon::Information);
        tellBrowser();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm员工合同信息::Command19_Click()
{
    const QString title = QStringLiteral("提醒");
    const auto date = ParseTypedDate(box(12));
    if (box(12).trimmed().isEmpty() || !date) {
        Dialogs::Message(QStringLiteral("中止日期格式不正确或不能为空，请核对！"), MsgButtons::Ok, MsgIcon::Information, title);
        Text1_[12]->selectAll();
        Text1_[12]->setFocus();
        return;
    }
    if (box(15).isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入中止原因！"), MsgButtons::Ok, MsgIcon::Information, title);
        Text1_[15]->setFocus();
        return;
    }
    if (box(0).trimmed().isEmpty() || contractId_ == 0)
        return;
    try {
        TerminateContract(MainConnection(), contractId_, box(6).trimmed(), *date, box(15));
        // The contract is not read again here, so the label and the button are brought up to date
        // by hand.
        Label1_11->setText(Label1_11->text() + QStringLiteral(" 合同已中止"));
        Command19->setEnabled(false);
        Dialogs::Message(QStringLiteral("员工合同中止成功！"));
        tellBrowser();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Adds a file to the stored contract. The kind selects the file filter and the dialog title and is
// saved with the content; a cancelled dialog gives an empty path and ends the method.
void frm员工合同信息::addAttachment(const QString& kind)
{
    if (Tag(Text1_[0]).isEmpty() || contractId_ == 0)
        return;
    const QString filter = kind == kKindPicture ? QStringLiteral("图片 (*.jpeg *.jpg *.bmp *.png *.gif);;所有文件 (*)")
                                                : QStringLiteral("文件 (*.doc *.xls *.pdf *.docx *.xlsx);;所有文件 (*)");
    const QString path = Dialogs::OpenFile(kind == kKindPicture ? QStringLiteral("添加图片") : QStringLiteral("添加文件"), filter);
    if (path.isEmpty())
        return;
    const std::optional<AttachmentFile> file = ReadAttachmentFile(path);
    if (!file)
        return;
    try {
        AddAttachment(MainConnection(), contractId_, file->name, file->content, kind);
        附件列表(contractId_);
    } catch (const std::exception& e) {
        ShowFailure(e, Dialogs::ExeTitle());
    }
}

void frm员工合同信息::Command8_Click()
{
    const int r = MSFlexGrid3->Row();
    // Unlike the contract list, this grid has no header row: 0 is the first attachment, so only a
    // negative row is refused.
    if (MSFlexGrid3->Rows() == 0 || r < 0 || contractId_ == 0)
        return;
    if (Dialogs::Message(QStringLiteral("确定要删除 ") + MSFlexGrid3->TextMatrix(r, 1) + QStringLiteral(" 这个附件?"),
                         MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        DeleteAttachment(MainConnection(), contractId_, MSFlexGrid3->TextMatrix(r, kAttachmentIdCol).toLongLong());
        附件列表(contractId_);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm员工合同信息::MSFlexGrid3_Click()
{
    if (MSFlexGrid3->Rows() == 0)
        return;
    OpenAttachmentOfGrid(MSFlexGrid3);
    Command8->setEnabled(true);
}

// Puts the date button into whichever of boxes 1 to 5 has the focus and remembers it in dateBox_;
// for other boxes dateBox_ becomes 0. The pop-ups are hidden first, since they belonged to the box
// used before.
void frm员工合同信息::Text1_GotFocus(int index)
{
    MonthView1->hide();
    List1->hide();
    Command13->hide();
    if (index >= 1 && index <= 5) {
        dateBox_ = index;
        // Inside the box's right end.
        const QRect box(Text1_[index]->mapTo(Command13->parentWidget(), QPoint()), Text1_[index]->size());
        const int height = std::max(1, box.height() - 2);
        const int width = std::max(height, Command13->fontMetrics().horizontalAdvance(Command13->text()) + 8);
        // QRect::right is the last column inside, hence the + 1. A box at x 100, 150 wide and 24
        // high, ends at 249; with a text width of 12 the button is max(22, 20) = 22 wide and
        // starts at 228, so it also ends at 249.
        Command13->setGeometry(box.right() + 1 - width, box.top() + 1, width, height);
        Command13->show();
        Command13->raise();
    } else {
        dateBox_ = 0;
    }
}

void frm员工合同信息::Command13_Click()
{
    if (MonthView1->isHidden()) {
        // Under the button, right edges together.
        const QSize size = MonthView1->sizeHint();
        const QRect button = Command13->geometry();
        // The calendar is kept from starting left of the panel. For a width of 300, a button
        // ending at 599 gives x 300, while one ending at 249 would give -50 and is held at 0.
        MonthView1->setGeometry(std::max(0, button.right() + 1 - size.width()), button.bottom() + 1, size.width(), size.height());
    }
    MonthView1->setVisible(MonthView1->isHidden());
    MonthView1->raise();
}

void frm员工合同信息::MonthView1_DateClick(const QDate& date)
{
    // dateBox_ survives the clicks on the button and the calendar, because the event filter
    // watches only the text boxes.
    if (dateBox_ < 1 || dateBox_ > 5)
        return;
    QLineEdit* target = Text1_[dateBox_];
    target->setText(DateText(date));
    // setText does not fire textEdited, so a picked date has to be marked as an unsaved change
    // here.
    dirty_ = true;
    MonthView1->hide();
    target->setFocus();
    target->selectAll();
}

void frm员工合同信息::List1_Click()
{
    if (QListWidgetItem* item = List1->currentItem())
        Text1_[10]->setText(item->text());
    List1->hide();
}

// Tells the staff browser that the employee's record changed, so it is called after successful
// writes. It does nothing if no browser exists or the request carried no record ID.
void frm员工合同信息::tellBrowser()
{
    if (StaffBrowserLink* browser = StaffBrowser(); browser && request_.recordId != 0)
        browser->staffRecordChanged(request_.recordId);
}
