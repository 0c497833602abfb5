// The pending and probation panels of frm员工档案.
#include "staff/screens/browser_screen.h"
#include "staff/screens/screen_parts.h"

#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/WidgetFactory.h"
#include "staff/ApprovalSubmission.h"
#include "shell/ClerkUser.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace StaffUi;

namespace {

// The number holds red in its low byte and blue in its high byte, so 0xFF0000 is pure blue here,
// not the red it would be in HTML notation.
constexpr std::uint32_t kBlue = 0xFF0000;    // RGB(0, 0, 255)
// The tick cell's text is the state itself: empty means the row cannot be ticked, and the two
// boxes mean unticked and ticked. The code compares these exact strings, so a changed glyph must
// be changed here and nowhere else.
const QString kEmptyBox = QStringLiteral("☐");
const QString kTickedBox = QStringLiteral("☑");
// These captions double as the search state: locateClicked reads the button's text to tell a new
// search from a step to the next match.
const QString kLocate = QStringLiteral("定位");
const QString kNextMatch = QStringLiteral("下一条");

// Grows columns first..last of one row to their text plus the padding.
void widenToRow(FlexGrid* grid, int row, int first, int last, const QFontMetrics& fm, int paddingTwips)
{
    for (int c = first; c <= last; ++c) {
        const QString text = grid->TextMatrix(row, c);
        if (!text.isEmpty())
            GrowColumnToText(grid, c, text, fm, paddingTwips);
    }
}

// The panel's strip under its list: the approval steps ("审核情况") on the left, then what the caller adds.
QHBoxLayout* stripWithSteps(QWidget* strip, const QString& gridName, FlexGrid*& steps)
{
    // The layout is installed on the strip by its constructor, so the strip must not have one yet.
    // The steps column has stretch 1 and takes the spare width; what the caller adds to the
    // returned layout sits to its right. The new grid goes back through the reference parameter.
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("审核情况"), strip));
    steps = Make::Grid(strip, gridName);
    column->addWidget(steps);
    row->addLayout(column, 1);
    return row;
}

// Runs a submission or deletion; a refusal shows its sentence, any other failure the error box.
template <class Action>
bool succeeded(Action&& action)
{
    // Handlers are tried in order, so the one for AppError must stay ahead of the general one for
    // its plain message to be shown. Either way the caller gets false and should leave its rows as
    // they are.
    try {
        action();
        return true;
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    } catch (const std::exception& e) {
        ShowError(e);
    }
    return false;
}

} // namespace

// Fills in the widgets of the box but not its grid or columns. The caller has to set grid,
// nameCol, staffNoCol and selectFromCol before the first click, because locateClicked uses the
// grid without checking it for null.
void frm员工档案::buildLocateBox(LocateBox& box, QWidget* parent, const QString& frameName, const QString& textName,
                                 const QString& buttonName, const QString& statusName)
{
    box.frame = new QGroupBox(QStringLiteral("员工定位"), parent);
    box.frame->setObjectName(frameName);
    auto* v = new QVBoxLayout(box.frame);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("姓名（工号）"), box.frame));
    box.text = new QLineEdit(box.frame);
    box.text->setObjectName(textName);
    row->addWidget(box.text);
    v->addLayout(row);
    auto* keys = new QHBoxLayout;
    // The position in buttons is the index locateClicked receives: 0 searches, 1 cancels the
    // search.
    box.buttons[0] = Make::Button(box.frame, buttonName + QStringLiteral("(0)"), kLocate);
    box.buttons[1] = Make::Button(box.frame, buttonName + QStringLiteral("(1)"), QStringLiteral("撤销"));
    keys->addWidget(box.buttons[0]);
    keys->addWidget(box.buttons[1]);
    v->addLayout(keys);
    box.status = new QLabel(box.frame);
    box.status->setObjectName(statusName);
    v->addWidget(box.status);
}

// Builds the pending panel and returns it as Frame2, the page Command12_Click brings to the front.
// The upper part has the list and the lower strip the steps, the locate box and the buttons,
// sharing the height 3 to 2.
QWidget* frm员工档案::buildPendingFrame()
{
    Frame2 = new QGroupBox(QStringLiteral("审核之中员工信息"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* v = new QVBoxLayout(Frame2);

    // The list and the field comparison share one place. Command23_Click turns to the comparison,
    // and Command12_Click turns back to the list when the panel is opened.
    pendingPages_ = new QStackedWidget(Frame2);
    MSFlexGrid2 = Make::Grid(Frame2, QStringLiteral("MSFlexGrid2"));
    pendingPages_->addWidget(MSFlexGrid2);
    Picture8 = new QFrame(Frame2);
    Picture8->setObjectName(QStringLiteral("Picture8"));
    auto* compare = new QVBoxLayout(Picture8);
    MSFlexGrid6 = Make::Grid(Picture8, QStringLiteral("MSFlexGrid6"));
    compare->addWidget(MSFlexGrid6, 1);
    Label4 = Make::Button(Picture8, QStringLiteral("Label4"), QStringLiteral("关闭"));
    Label4->setFlat(true);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(Label4);
    compare->addLayout(closeRow);
    pendingPages_->addWidget(Picture8);
    pendingPages_->setCurrentWidget(MSFlexGrid2);
    v->addWidget(pendingPages_, 3);

    Picture7 = new QWidget(Frame2);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    QHBoxLayout* strip = stripWithSteps(Picture7, QStringLiteral("MSFlexGrid3"), MSFlexGrid3);
    buildLocateBox(Frame4, Picture7, QStringLiteral("Frame4"), QStringLiteral("Text5"), QStringLiteral("Command21"),
                   QStringLiteral("Label1(9)"));
    // The search compares name and staff number in this list; a row it finds is selected from the
    // name column to the last one.
    Frame4.grid = MSFlexGrid2;
    Frame4.nameCol = PendingCol::Name;
    Frame4.staffNoCol = PendingCol::StaffNo;
    Frame4.selectFromCol = PendingCol::Name;
    strip->addWidget(Frame4.frame);
    auto* buttons = new QVBoxLayout;
    Command14 = Make::Button(Picture7, QStringLiteral("Command14"), QStringLiteral("修改"));
    Command15 = Make::Button(Picture7, QStringLiteral("Command15"), QStringLiteral("提交"));
    Command23 = Make::Button(Picture7, QStringLiteral("Command23"), QStringLiteral("查看"));
    Command17 = Make::Button(Picture7, QStringLiteral("Command17"), QStringLiteral("删除"));
    Command16 = Make::Button(Picture7, QStringLiteral("Command16"), QStringLiteral("关闭"));
    for (QPushButton* b : {Command14, Command15, Command23, Command17, Command16})
        buttons->addWidget(b);
    strip->addLayout(buttons);
    v->addWidget(Picture7, 2);

    // No item is chosen yet, so the actions that change one start disabled; MSFlexGrid2_Click
    // enables those the clicked row allows.
    Command14->setEnabled(false);
    Command15->setEnabled(false);
    Command17->setEnabled(false);
    return Frame2;
}

// Builds the panel of staff on probation. The evaluation and date entered here are single inputs
// for the whole panel: Command19_Click applies them to every ticked row.
QWidget* frm员工档案::buildProbationFrame()
{
    Frame3 = new QGroupBox(QStringLiteral("待转正员工"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* v = new QVBoxLayout(Frame3);
    MSFlexGrid5 = Make::Grid(Frame3, QStringLiteral("MSFlexGrid5"));
    v->addWidget(MSFlexGrid5, 3);

    Picture5 = new QWidget(Frame3);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    QHBoxLayout* strip = stripWithSteps(Picture5, QStringLiteral("MSFlexGrid4"), MSFlexGrid4);

    auto* inputs = new QVBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("试用情况"), Picture5));
    Text3 = new QLineEdit(Picture5);
    Text3->setObjectName(QStringLiteral("Text3"));
    inputs->addWidget(Text3);
    inputs->addWidget(new QLabel(QStringLiteral("转正日期"), Picture5));
    auto* dateRow = new QHBoxLayout;
    Text4 = new QLineEdit(Picture5);
    Text4->setObjectName(QStringLiteral("Text4"));
    Command2 = Make::Button(Picture5, QStringLiteral("Command2"), QStringLiteral("…"));
    dateRow->addWidget(Text4);
    dateRow->addWidget(Command2);
    inputs->addLayout(dateRow);
    // The calendar stays hidden until it is asked for; choosing a day in MonthView1_DateClick
    // hides it again.
    MonthView1 = new QCalendarWidget(Picture5);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setVisible(false);
    inputs->addWidget(MonthView1);
    inputs->addStretch(1);
    strip->addLayout(inputs);

    buildLocateBox(Frame5, Picture5, QStringLiteral("Frame5"), QStringLiteral("Text6"), QStringLiteral("Command22"),
                   QStringLiteral("Label1(11)"));
    // Same search as in the pending panel, but a found row is selected from the staff number
    // column on.
    Frame5.grid = MSFlexGrid5;
    Frame5.nameCol = ProbationCol::Name;
    Frame5.staffNoCol = ProbationCol::StaffNo;
    Frame5.selectFromCol = ProbationCol::StaffNo;
    strip->addWidget(Frame5.frame);
    auto* buttons = new QVBoxLayout;
    Command19 = Make::Button(Picture5, QStringLiteral("Command19"), QStringLiteral("提交"));
    Command18 = Make::Button(Picture5, QStringLiteral("Command18"), QStringLiteral("关闭"));
    buttons->addWidget(Command19);
    buttons->addWidget(Command18);
    buttons->addStretch(1);
    strip->addLayout(buttons);
    v->addWidget(Picture5, 2);
    Command19->setEnabled(false);
    return Frame3;
}

// ---------------------------------------------------------------- steps and locating

void frm员工档案::fillStepGrid(FlexGrid* grid, const std::vector<StepListRow>& steps)
{
    // The grid is hidden while it is filled, so the cell changes are not painted one by one.
    // Cutting it to the header row first drops the previous item's steps before the new rows are
    // made.
    grid->setVisible(false);
    grid->setRows(1);
    grid->setRows(static_cast<int>(steps.size()) + 1);
    int r = 0;
    for (const StepListRow& s : steps) {
        ++r;
        // The order of these texts must match the StepCol columns. The loop below reads
        // StepCol::Count entries by index, so a column added there needs a text here too, or the
        // index runs past the end of the list.
        const QStringList cells = {QString::number(r), s.deptName, s.approver, ListDateText(s.decidedAt), s.opinion,
                                   s.result, QString::number(s.id)};
        for (int c = 0; c < StepCol::Count; ++c)
            grid->setTextMatrix(r, c, cells[c]);
        // A returned step gets twice the header's height: with a header of 300 twips the row
        // becomes 600.
        if (s.returned)
            grid->setRowHeightTwips(r, grid->RowHeight(0) * 2);
    }
    grid->setVisible(true);
}

void frm员工档案::locateClicked(LocateBox& box, int index)
{
    // This is the search button whichever of the two was clicked, because cancelling also has to
    // put its caption back.
    QPushButton* button = box.buttons[0];
    // Cancelling forgets the search and its message but leaves the typed text and the selected row
    // alone.
    if (index == 1) {
        box.status->clear();
        box.locator.reset();
        button->setText(kLocate);
        return;
    }
    // The texts are read from the grid at each click, so rows added or removed between two clicks
    // are taken into account. Entry 0 holds grid row 1, while the row numbers the locator returns
    // are used directly as grid rows, where 0 is the header.
    std::vector<QStringList> texts;
    for (int r = 1; r < box.grid->Rows(); ++r)
        texts.push_back({box.grid->TextMatrix(r, box.nameCol), box.grid->TextMatrix(r, box.staffNoCol)});
    // Makes the row current, scrolls it to the top and selects from selectFromCol to the last
    // column. With selectFromCol 2 in a grid of 10 columns, that is columns 2 to 9.
    const auto go = [&](int row) {
        box.grid->setRow(row);
        box.grid->setTopRow(row);
        box.grid->setCol(box.selectFromCol);
        box.grid->setColSel(box.grid->Cols() - 1);
    };
    if (button->text() == kLocate) {
        // The message for no match is set first and replaced if there is one. Without a match the
        // caption stays as it is, so the next click starts a new search.
        box.status->setText(QStringLiteral("未找到符合条件的记录"));
        const RowLocator::Result found = box.locator.start(texts, box.text->text());
        if (found.count > 0) {
            box.status->setText(QStringLiteral("共找到 %1 条符合的记录").arg(found.count));
            go(found.row);
            button->setText(kNextMatch);
        }
        return;
    }
    // The caption shows that a search is running. A row above 0 is a further match; anything else
    // means the search has run out.
    const RowLocator::Result found = box.locator.next(texts, box.text->text());
    if (found.row > 0) {
        go(found.row);
        return;
    }
    // At the end the selection stays on the last row found. The caption and the locator are both
    // reset, so another click begins again from the start; resetting just one would leave them out
    // of step.
    box.status->setText(QStringLiteral("查找完成"));
    button->setText(kLocate);
    box.locator.reset();
}

// ---------------------------------------------------------------- pending panel

void frm员工档案::setPendingRow(int row, const SqlRow& staged, int number)
{
    // Writes one staged item into an existing row, both when the whole list is loaded and when a
    // single item is refreshed. The cells must come in the order of PendingCol, as they are copied
    // by index.
    const QStringList cells = PendingListCells(staged, number);
    for (int c = 0; c < PendingCol::Count; ++c)
        MSFlexGrid2->setTextMatrix(row, c, cells[c]);
    // Rows 2, 4, 6 and so on get the stripe, on the columns from Submission to DecidedAt.
    if (row % 2 == 0)
        for (int c = PendingCol::Submission; c <= PendingCol::DecidedAt; ++c)
            MSFlexGrid2->setCellBackColorAt(row, c, kStripe);
    widenToRow(MSFlexGrid2, row, 0, PendingCol::DecidedAt, fontMetrics(), 90);
}

// Reloads the whole list for the current clerk's department. Errors are not caught here but reach
// the caller. The items are loaded before the grid is touched, so a failed query leaves the old
// rows in view, with the buttons disabled.
void frm员工档案::员工审批列表()
{
    setButtons({}, {Command14, Command15, Command17});
    const std::vector<SqlRow> items = LoadPendingItems(MainConnection(), KeptSubmitterDepartment(CurrentClerkUser()), GetServerDate().date());
    MSFlexGrid2->setVisible(false);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setRows(static_cast<int>(items.size()) + 1);
    int r = 0;
    for (const SqlRow& item : items) {
        ++r;
        setPendingRow(r, item, r);
    }
    // The last item becomes the current row; an empty list is left with its header alone.
    if (r > 0)
        MSFlexGrid2->setRow(r);
    MSFlexGrid2->setVisible(true);
}

// Describes the current row from the texts in the grid, without a query. There is no result when
// the list has just its header, when no item row is current, or when the id cell is not a number.
std::optional<PendingRowRef> frm员工档案::currentPendingItem() const
{
    const int r = MSFlexGrid2->Row();
    if (MSFlexGrid2->Rows() <= 1 || r < 1)
        return std::nullopt;
    PendingRowRef ref;
    bool numeric = false;
    ref.stagedId = MSFlexGrid2->TextMatrix(r, PendingCol::StagedId).toLongLong(&numeric);
    if (!numeric)
        return std::nullopt;
    ref.type = MSFlexGrid2->TextMatrix(r, PendingCol::Type);
    ref.staffNo = MSFlexGrid2->TextMatrix(r, PendingCol::StaffNo);
    ref.name = MSFlexGrid2->TextMatrix(r, PendingCol::Name);
    ref.postCode = MSFlexGrid2->TextMatrix(r, PendingCol::PostCode);
    ref.department = MSFlexGrid2->TextMatrix(r, PendingCol::Department);
    return ref;
}

// Items not submitted, or returned, can be changed and submitted again.
bool frm员工档案::pendingRowReopenable(int row) const
{
    // A submitted item that has not been returned meets neither condition and stays locked. The
    // handlers test this again themselves instead of relying on the buttons' state.
    return MSFlexGrid2->TextMatrix(row, PendingCol::Submission) == kNotSubmitted ||
           MSFlexGrid2->TextMatrix(row, PendingCol::Result) == kReturned;
}

// Sets the buttons and the step list for the current row. Besides the user's click,
// pendingItemSaved and Command17_Click call it after changing the list. The buttons are disabled
// first, so the early return leaves them off.
void frm员工档案::MSFlexGrid2_Click()
{
    setButtons({}, {Command14, Command15, Command17});
    const std::optional<PendingRowRef> item = currentPendingItem();
    if (!item)
        return;
    const int r = MSFlexGrid2->Row();
    // An item not yet submitted may be changed, submitted or deleted. A returned one may be
    // changed and submitted again, but not deleted, which Command17_Click enforces as well.
    if (MSFlexGrid2->TextMatrix(r, PendingCol::Submission) == kNotSubmitted)
        setButtons({Command14, Command15, Command17}, {});
    else if (MSFlexGrid2->TextMatrix(r, PendingCol::Result) == kReturned)
        setButtons({Command14, Command15}, {});
    MSFlexGrid2->setCol(PendingCol::Name);
    MSFlexGrid2->setColSel(MSFlexGrid2->Cols() - 1);
    // The item's type decides which approval flow its steps are read from. If that fails, the
    // error is shown and the buttons keep the state just set.
    try {
        fillStepGrid(MSFlexGrid3, LoadApprovalSteps(MainConnection(), FlowOfStagedType(item->type), item->stagedId));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Shows the panel with the rows it already has; nothing is reloaded. A comparison left open is
// replaced by the list.
void frm员工档案::Command12_Click()
{
    pendingPages_->setCurrentWidget(MSFlexGrid2);
    panels_->setCurrentWidget(Frame2);
}

void frm员工档案::Command14_Click()
{
    const std::optional<PendingRowRef> item = currentPendingItem();
    if (!item)
        return;
    // Only items not submitted or returned can be reopened, whatever row the buttons were set for.
    if (!pendingRowReopenable(MSFlexGrid2->Row()))
        return;
    // In Hr mode the entry screen opens without a department chosen in the tree; in the other
    // modes a node must be selected.
    const bool hr = rights() == BrowserRights::Hr;
    if (!hr && !TreeView1->currentItem()) {
        Dialogs::Message(QStringLiteral("请选择部门"));
        return;
    }
    // The opener is a hook that may be unset, in which case the click does nothing. It receives
    // this screen, whose pendingItemSaved can refresh the row after saving.
    if (BrowserOpeners().hireEntry)
        BrowserOpeners().hireEntry(*this, HireEntryRequest{hr, item->stagedId});
}

// Reads one staged item again and updates its row, or appends a row if the list does not have it.
// An item that is not found in the database changes nothing.
void frm员工档案::pendingItemSaved(qint64 stagedId)
{
    try {
        const std::optional<SqlRow> staged = LoadPendingItem(MainConnection(), stagedId);
        if (!staged)
            return;
        const QString id = QString::number(stagedId);
        int row = -1;
        for (int r = 1; r < MSFlexGrid2->Rows() && row < 0; ++r)
            if (MSFlexGrid2->TextMatrix(r, PendingCol::StagedId) == id)
                row = r;
        // Rows are counted with the header, so the old count is the new row's index: with the
        // header and 4 items, Rows() is 5 and the new item goes to row 5, numbered 5.
        if (row < 0) {
            row = MSFlexGrid2->Rows();
            MSFlexGrid2->setRows(row + 1);
            MSFlexGrid2->setRow(row);
        }
        setPendingRow(row, *staged, row);
        // When the refreshed row is the current one, its buttons and steps may be out of date, so
        // the click handler runs again for it.
        if (MSFlexGrid2->Row() == row)
            MSFlexGrid2_Click();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::Command15_Click()
{
    const std::optional<PendingRowRef> item = currentPendingItem();
    if (!item)
        return;
    if (!pendingRowReopenable(MSFlexGrid2->Row()))
        return;
    // The department and the server's date are read inside the guarded action, so a failure there
    // is reported in the same way as a refusal.
    if (!succeeded([&] { SubmitStagedItem(MainConnection(), item->stagedId, KeptSubmitterDepartment(CurrentClerkUser()), GetServerDate().date()); }))
        return;
    setButtons({}, {Command14, Command15, Command17});
    // Reads the row back from the database to show its new state; if it is still the current row,
    // this also sets the buttons by that state.
    pendingItemSaved(item->stagedId);
}

void frm员工档案::Command17_Click()
{
    const std::optional<PendingRowRef> item = currentPendingItem();
    if (!item)
        return;
    const int r = MSFlexGrid2->Row();
    // Narrower than pendingRowReopenable: a returned item can be changed but not deleted.
    if (MSFlexGrid2->TextMatrix(r, PendingCol::Submission) != kNotSubmitted)
        return;
    const QString what = item->type == kHireType ? QStringLiteral("的录用记录？") : QStringLiteral("的档案信息修改记录？");
    if (Dialogs::Message(QStringLiteral("是否要删除") + item->name + what, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (!succeeded([&] { DeletePendingItem(MainConnection(), item->stagedId, KeptSubmitterDepartment(CurrentClerkUser())); }))
        return;
    // Two rows are the header and the item just deleted, so the list is cut to its header.
    if (MSFlexGrid2->Rows() == 2) {
        MSFlexGrid2->setRows(1);
    } else {
        MSFlexGrid2->RemoveItem(r);
        // The rows below moved up by one and need new numbers. After row 3 of 5 items is removed,
        // the former rows 4 and 5 are now 3 and 4 and are numbered so.
        for (int i = r; i < MSFlexGrid2->Rows(); ++i)
            MSFlexGrid2->setTextMatrix(i, PendingCol::Number, QString::number(i));
    }
    // Another item may now be current, or none; this sets the buttons for it.
    MSFlexGrid2_Click();
}

void frm员工档案::Command21_Click(int index)
{
    locateClicked(Frame4, index);
}

void frm员工档案::Command23_Click()
{
    // Only a record change has existing data to compare with, so a click on a hire does nothing.
    const std::optional<PendingRowRef> item = currentPendingItem();
    if (!item || item->type != kRecordChangeType)
        return;
    try {
        // The lines are loaded before the comparison grid is touched, so if the query fails the
        // list page stays in front.
        const std::vector<ComparisonLine> lines = CompareRecordChange(MainConnection(), item->stagedId);
        MSFlexGrid6->setVisible(false);
        // In a FlexGrid format string, | separates the columns, ^ centres and < aligns left, and
        // the blanks after a heading widen its column. The four headings match columns 0 to 3
        // filled below.
        MSFlexGrid6->setFormatString(QStringLiteral("^序  |数据名称                      |<新数据                          "
                                                    "|<原数据                           "));
        MSFlexGrid6->setRows(1);
        MSFlexGrid6->setRows(static_cast<int>(lines.size()) + 1);
        int r = 0;
        for (const ComparisonLine& l : lines) {
            ++r;
            MSFlexGrid6->setTextMatrix(r, 0, QString::number(r));
            MSFlexGrid6->setTextMatrix(r, 1, l.label);
            MSFlexGrid6->setTextMatrix(r, 2, l.staged);
            MSFlexGrid6->setTextMatrix(r, 3, l.live);
            // The new value is shown in blue to set it apart from the old one beside it.
            MSFlexGrid6->setCellForeColorAt(r, 2, kBlue);
        }
        MSFlexGrid6->setVisible(true);
        pendingPages_->setCurrentWidget(Picture8);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// ---------------------------------------------------------------- probation panel

bool frm员工档案::probationRowsTicked() const
{
    for (int r = 1; r < MSFlexGrid5->Rows(); ++r)
        if (MSFlexGrid5->TextMatrix(r, ProbationCol::Tick) == kTickedBox)
            return true;
    return false;
}

// Reloading discards all ticks, since they exist only in the grid, so the submit button is
// disabled as well. Errors reach the caller, as in 员工审批列表.
void frm员工档案::转正员工列表()
{
    Command19->setEnabled(false);
    const std::vector<ProbationRow> rows = LoadProbationList(MainConnection(), KeptSubmitterDepartment(CurrentClerkUser()), GetServerDate().date());
    MSFlexGrid5->setVisible(false);
    MSFlexGrid5->setRows(1);
    MSFlexGrid5->setRows(static_cast<int>(rows.size()) + 1);
    int r = 0;
    for (const ProbationRow& p : rows) {
        ++r;
        const QStringList cells = p.cells(r);
        for (int c = 0; c < ProbationCol::Count; ++c)
            MSFlexGrid5->setTextMatrix(r, c, cells[c]);
        // Only rows that can be submitted get a box. MSFlexGrid5_Click takes an empty tick cell as
        // a row that cannot be ticked.
        if (p.submittable())
            MSFlexGrid5->setTextMatrix(r, ProbationCol::Tick, kEmptyBox);
        if (r % 2 == 0)
            for (int c = ProbationCol::Name; c < ProbationCol::Count; ++c)
                MSFlexGrid5->setCellBackColorAt(r, c, kStripe);
        widenToRow(MSFlexGrid5, r, 1, ProbationCol::PostCode, fontMetrics(), 90);
    }
    MSFlexGrid5->setVisible(true);
}

// Shows the approval steps of the current employee. These are looked up by the staff record's id,
// unlike those of the pending panel, which go by the staged item's id.
void frm员工档案::转正审批列表()
{
    const int r = MSFlexGrid5->Row();
    if (MSFlexGrid5->Rows() <= 1 || r < 1)
        return;
    fillStepGrid(MSFlexGrid4, LoadApprovalSteps(MainConnection(), ApprovalFlow::Regularisation,
                                                MSFlexGrid5->TextMatrix(r, ProbationCol::RecordId).toLongLong()));
}

// Unlike the pending panel, this one reloads its list each time it is opened. The panel comes to
// the front even if loading failed, after the error is shown.
void frm员工档案::Command13_Click()
{
    try {
        转正员工列表();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    panels_->setCurrentWidget(Frame3);
}

void frm员工档案::MSFlexGrid5_Click()
{
    const int r = MSFlexGrid5->Row();
    if (MSFlexGrid5->Rows() <= 1 || r < 1)
        return;
    try {
        const QString tick = MSFlexGrid5->TextMatrix(r, ProbationCol::Tick);
        // A row without a box just shows its steps; the submit button and the evaluation text keep
        // what they had.
        if (tick.isEmpty()) {
            转正审批列表();
            return;
        }
        // A click anywhere in the row flips its box, not just one on the tick column.
        MSFlexGrid5->setTextMatrix(r, ProbationCol::Tick, tick == kEmptyBox ? kTickedBox : kEmptyBox);
        const QString result = MSFlexGrid5->TextMatrix(r, ProbationCol::Result);
        // The button follows the approval state of the row just clicked, not the number of ticks;
        // Command19_Click itself stops when no row is ticked.
        Command19->setEnabled(MSFlexGrid5->TextMatrix(r, ProbationCol::Submission) == kNotSubmitted ||
                              result == kReturned || result == kRefused);
        MSFlexGrid5->setCol(0);
        MSFlexGrid5->setColSel(MSFlexGrid5->Cols() - 1);
        转正审批列表();
        // The clicked row's stored evaluation replaces whatever was typed in the box, so the text
        // for a submission should be entered after the last tick.
        Text3->setText(MSFlexGrid5->TextMatrix(r, ProbationCol::Evaluation));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frm员工档案::MonthView1_DateClick(const QDate& date)
{
    Text4->setText(ListDateText(date));
    MonthView1->setVisible(false);
    Text4->setFocus();
}

void frm员工档案::Command22_Click(int index)
{
    locateClicked(Frame5, index);
}

void frm员工档案::Command19_Click()
{
    if (Text3->text().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入试用情况"));
        return;
    }
    // Text that cannot be read as a date becomes an invalid QDate, so one check covers both an
    // empty box and a wrong entry.
    const QDate proposed = ParseTypedDate(Text4->text()).value_or(QDate());
    if (!proposed.isValid()) {
        Dialogs::Message(QStringLiteral("请输入转正日期！"));
        return;
    }
    // The row numbers are collected once and used twice: to submit the employees, and afterwards
    // to mark the same rows.
    std::vector<int> ticked;
    for (int r = 1; r < MSFlexGrid5->Rows(); ++r)
        if (MSFlexGrid5->TextMatrix(r, ProbationCol::Tick) == kTickedBox)
            ticked.push_back(r);
    if (ticked.empty())
        return;
    // All ticked employees are submitted, or none: a refusal leaves every row as it was.
    const bool submitted = succeeded([&] {
        Database& db = MainConnection();
        // The date is read once, so all employees in the batch are submitted with the same day.
        const QDate today = GetServerDate().date();
        Transaction t(db);
        for (int r : ticked) {
            RegularisationSubmission item;
            item.recordId = MSFlexGrid5->TextMatrix(r, ProbationCol::RecordId).toLongLong();
            item.evaluation = Text3->text();
            item.proposedDate = proposed;
            SubmitRegularisation(db, item, KeptSubmitterDepartment(CurrentClerkUser()), today);
        }
        // Reached only after the last employee has gone through. If the second of three is
        // refused, the exception leaves the loop before this line and the first one's submission
        // is not committed either.
        t.commit();
    });
    if (!submitted)
        return;
    // The rows are updated in place rather than reloaded, which keeps the list's order and
    // position. Clearing the tick cell removes the box, so a further click on such a row shows its
    // steps and cannot tick it again.
    for (int r : ticked) {
        MSFlexGrid5->setTextMatrix(r, ProbationCol::Submission, kSubmitted);
        MSFlexGrid5->setTextMatrix(r, ProbationCol::Result, kInApproval);
        MSFlexGrid5->setTextMatrix(r, ProbationCol::Tick, QString());
    }
}
