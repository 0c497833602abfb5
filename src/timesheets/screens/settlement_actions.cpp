// The day pop-up's settling commands and panels, plugged into the attendance screen.
#include "timesheets/screens/SettlementPanels.h"

#include "attendance/CompSlips.h"
#include "shell/screens/WidgetFactory.h"
#include "timesheets/DayMatcher.h"
#include "timesheets/DayResults.h"
#include "timesheets/screens/MatchingScreen.h"
#include "attendance/Punches.h"
#include "attendance/screens/settings_ui.h"
#include "platform/AttachmentStore.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/TypedText.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include <QSet>

using namespace SettingsUi;

namespace {

// Item list columns of the day pop-up (MSFlexGrid5).
constexpr int kColEntry = 1, kColQuantity = 2, kColRemark = 3, kColUnit = 4, kColIssued = 5, kColSlips = 6, kColId = 7;
// Label8[2] holds this text while a new slip is being prepared. Command8_Click compares against it
// to choose issuing over changing, so the label and the test must share the constant.
const QString kNewSlipNumber = QStringLiteral("<自动生成编号>");
// The tick in column 1 of the slip grid is the selection itself: MSFlexGrid7_Click and
// confirmOffset compare cells with this string, with no separate flag behind it.
const QString kTick = QStringLiteral("√");

// What the settling panels of one screen hold.
struct Settlement : QObject {
    AutoSettingsPanel* settings = nullptr;
    QLabel* Label6_1 = nullptr;   // unit after the quantity box
    QLabel* Label1_34 = nullptr;  // status of 99, DD, GX
    // True while MSFlexGrid5_Click loads a row into the editor. Combo1_Click then skips its
    // duplicate search, which would otherwise find the very row being loaded and ask about it.
    bool loadingItemRow = false;
    // slip panel
    std::array<QLabel*, 15> Label8{};
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command8 = nullptr;
    std::optional<CompSlip> shownSlip;  // the slip as the panel shows it
    // slip offsetting
    FlexGrid* MSFlexGrid7 = nullptr;
    QLabel* Label1_19 = nullptr;
    // Quantity in Text3 at the moment Command1_Click opened the offsetting panel; confirmOffset
    // compares the total of the ticked slips with it.
    double hoursToOffset = 0;
    // public leave
    FlexGrid* MSFlexGrid8 = nullptr;
    std::array<QLabel*, 3> leaveLabels{};
    QPushButton* Command20 = nullptr;
    // attachments
    FlexGrid* MSFlexGrid9 = nullptr;
    QLabel* Label1_48 = nullptr;
    QPushButton* Label7_7 = nullptr;
    // in/out times
    std::array<QRadioButton*, 4> Option2{};
    QComboBox* Combo3 = nullptr;
    QLabel* Label1_50 = nullptr;
    // batch markers: grid cells (row, col) beyond the open day
    std::vector<std::pair<int, int>> marked;
    // Runs parallel to marked: markers[i] is the frame drawn for marked[i]. Adding, removing and
    // clearing must change both vectors together, since placeMarkers walks them with one index.
    std::vector<QLabel*> markers;
};

// Fetches the Settlement that install parented to the screen. The struct has no Q_OBJECT, so it is
// looked up as a plain QObject by name and then cast. install must have run first, because a
// missing child would be dereferenced as null.
Settlement& state(frm考勤表& f)
{
    return *static_cast<Settlement*>(f.findChild<QObject*>(QStringLiteral("settlementState")));
}

// Finds a control by object name and type at each call and gives null when there is none. Only
// Label7_3_Click tests for that; elsewhere the name must exist on the screen, so renaming a
// control means changing the strings here too.
template <class T>
T* ctl(frm考勤表& f, const char* name)
{
    return f.findChild<T*>(QString::fromUtf8(name));
}

// Reads a number in the C locale, so the decimal sign is a point: " 7.5 " gives 7.5, while empty
// text, "2h" or "1,5" gives 0. Command1_Click treats 0 as nothing entered.
double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

// A negative openLine() turns into a huge size_t here, so at() throws out_of_range instead of
// reading outside the vector.
SheetLine& openLine(frm考勤表& f)
{
    return f.sheet().lines.at(static_cast<size_t>(f.openLine()));
}

// Gate for the actions that need a stored day: an open line, an open day and a non-zero result id
// must all be there, otherwise an AppError ends the action before it has changed anything.
qint64 requireOpenResult(frm考勤表& f)
{
    if (f.openLine() < 0 || f.openDay() < 0 || f.openResultId() == 0)
        throw AppError(kNoResultMessage);
    return f.openResultId();
}

// Clamps the grid's current row to 1 .. Rows() - 1. With three rows, row 0 becomes 1 and row 5
// becomes 2. With the header alone the result is still 1, so callers never get the header row.
int selectedItemRow(frm考勤表& f)
{
    FlexGrid* g = ctl<FlexGrid>(f, "MSFlexGrid5");
    return std::max(1, std::min(g->Row(), g->Rows() - 1));
}

// The item being edited, as the editing controls show it.
DayItemEdit currentEdit(frm考勤表& f)
{
    FlexGrid* g = ctl<FlexGrid>(f, "MSFlexGrid5");
    const int row = selectedItemRow(f);
    DayItemEdit e;
    // The id cell of the blank last row is empty, which converts to 0 and means a new item.
    e.itemId = g->TextMatrix(row, kColId).toLongLong();
    // A stored item takes its code from its grid row, a new one from Combo1. The combo box
    // therefore cannot turn a stored item into another kind.
    const QString entry = e.itemId != 0 ? g->TextMatrix(row, kColEntry) : ctl<QComboBox>(f, "Combo1")->currentText();
    e.code = CodeBeforeBlank(entry);
    e.quantity = numberOf(ctl<QLineEdit>(f, "Text3")->text());
    e.unit = state(f).Label6_1->text();
    e.remark = ctl<QLineEdit>(f, "Text4")->text();
    return e;
}

// After a settling action: the sheet's line again, and the pop-up read anew.
void settled(frm考勤表& f, int line)
{
    f.recomputeLine(line);
    f.refreshOpenDay();
}

// The times shown in the pop-up decide first. When either reads 无, or the start reads 尚未匹配, the
// schedule decides instead: a planned start and end on different dates make a night shift. Without
// a record or a schedule the answer is false.
bool nightShiftOfOpenDay(frm考勤表& f)
{
    const QString start = ctl<QLabel>(f, "Label1_38")->text();
    const QString end = ctl<QLabel>(f, "Label1_39")->text();
    if (start != QStringLiteral("无") && end != QStringLiteral("无") && start != QStringLiteral("尚未匹配"))
        return start.left(8) != end.left(8);
    const DayRecord* d = f.openDayRecord();
    return d && d->scheduled() && d->scheduledStart.date() != d->scheduledEnd.date();
}

// ---- Item choice and item rows

void Combo1_Click(frm考勤表& f)
{
    Settlement& s = state(f);
    auto* combo = ctl<QComboBox>(f, "Combo1");
    auto* grid = ctl<FlexGrid>(f, "MSFlexGrid5");
    auto* text3 = ctl<QLineEdit>(f, "Text3");
    auto* command1 = ctl<QPushButton>(f, "Command1");
    const int k = combo->currentIndex();
    if (k < 0)
        return;
    // An item may stand in the list once. Picking one that is already there offers to open its
    // row; declining clears the choice. Either way the handler ends here, so the editor is not
    // prepared for a second copy.
    if (!s.loadingItemRow) {
        for (int r = 1; r < grid->Rows(); ++r) {
            if (grid->TextMatrix(r, kColEntry) != combo->currentText())
                continue;
            if (Dialogs::Message(combo->currentText() + QStringLiteral(" 这个项目已经在列表之中\r\n\r\n是否要查看考勤情况？"),
                                 MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) {
                grid->setRow(r);
                // Goes through the registry by name, so the MSFlexGrid5 key must be registered or
                // at() throws. That action loads the row found and calls this handler again with
                // loadingItemRow set.
                DayProcessing().actions.at(QStringLiteral("MSFlexGrid5"))(f);
            } else {
                combo->setCurrentIndex(-1);
            }
            return;
        }
    }
    const int row = selectedItemRow(f);
    auto* plus = ctl<QPushButton>(f, "Command14");
    // Entries 1 to 3 are stored from their own panels, reached through Command1, so the plain add
    // button stays off for them.
    plus->setEnabled(k != 1 && k != 2 && k != 3);
    QString unit;
    // The first five entries of Combo1 must stand in the same order as FixedDayItems(), because
    // the position picks the unit. Later entries use hours when the open line counts hours,
    // otherwise the unit the sheet lists for their code.
    if (k < 5)
        unit = FixedDayItems().at(static_cast<size_t>(k)).unit;
    else if (openLine(f).countsHours)
        unit = QStringLiteral("小时");
    else
        unit = f.sheet().unitOf(CodeBeforeBlank(combo->currentText()));
    s.Label6_1->setText(unit);
    text3->setReadOnly(false);
    s.Label1_34->show();
    const QString stored = grid->TextMatrix(row, kColQuantity);
    const QString slips = grid->TextMatrix(row, kColSlips);
    // A stored quantity wins. For a new item the default follows the unit: 1 for 次数, 0 for others
    // such as hours, which have to be typed. Entries 3 and 4 replace the default with 1 below.
    text3->setText(!stored.isEmpty() ? stored : unit == QStringLiteral("次数") ? QStringLiteral("1") : QStringLiteral("0"));
    // Sets up Command1 for the chosen item. The caption is more than text: Command1_Click branches
    // on it, so captions must match there letter for letter. The tag carries the slip numbers the
    // panel will look up, empty when there are none yet.
    auto action = [&](const QString& status, const QString& caption, const QString& tag) {
        command1->setEnabled(true);
        s.Label1_34->setText(status);
        command1->setText(caption);
        SetTag(command1, tag);
    };
    switch (k) {
    case 0:
        text3->setReadOnly(true);
        s.Label1_34->hide();
        command1->setEnabled(false);
        break;
    case 1:
        // A non-zero issued column means the slip exists and can only be viewed, with its number
        // in the tag; otherwise the button offers to issue one.
        if (numberOf(grid->TextMatrix(row, kColIssued)) != 0)
            action(QStringLiteral("调休单已签发"), QStringLiteral("查看调休单"), slips);
        else
            action(QStringLiteral("调休单未签发"), QStringLiteral("签发调休单"), {});
        break;
    case 2:
        // The slips column lists the slips already set against this item. When filled, the panel
        // reopens with them; when empty, slips are still to be chosen.
        if (!slips.isEmpty())
            action(QStringLiteral("已核销调休单"), QStringLiteral("核销的调休单"), slips);
        else
            action(QStringLiteral("请选择已签发的调休单"), QStringLiteral("选择调休单"), {});
        break;
    case 3:
        text3->setText(!stored.isEmpty() ? stored : QStringLiteral("1"));
        // Without an id the leave item is not stored yet, so the button starts the processing;
        // with one it only shows the year's leave.
        if (grid->TextMatrix(row, kColId).isEmpty())
            action(QStringLiteral("尚未进行公休处理"), QStringLiteral("公休处理"), {});
        else
            action(QStringLiteral("已公休处理"), QStringLiteral("查看公休处理"), {});
        break;
    case 4:
        command1->setEnabled(false);
        text3->setReadOnly(true);
        text3->setText(!stored.isEmpty() ? stored : QStringLiteral("1"));
        s.Label1_34->hide();
        break;
    default:
        command1->setEnabled(false);
        s.Label1_34->hide();
        break;
    }
    text3->selectAll();
    text3->setFocus();
}

void MSFlexGrid5_Click(frm考勤表& f)
{
    Settlement& s = state(f);
    auto* combo = ctl<QComboBox>(f, "Combo1");
    auto* grid = ctl<FlexGrid>(f, "MSFlexGrid5");
    auto* command1 = ctl<QPushButton>(f, "Command1");
    auto* minus = ctl<QPushButton>(f, "Command15");
    // The editor is reset before the row is loaded, so that a blank row does not keep the choice,
    // status or slip numbers of the row shown before.
    combo->setCurrentIndex(-1);
    minus->setEnabled(false);
    s.Label1_34->hide();
    SetTag(command1, QString());
    s.loadingItemRow = true;
    const int row = selectedItemRow(f);
    ctl<QLineEdit>(f, "Text3")->setText(grid->TextMatrix(row, kColQuantity));
    ctl<QLineEdit>(f, "Text4")->setText(grid->TextMatrix(row, kColRemark));
    SetTag(command1, grid->TextMatrix(row, kColSlips));
    const QString entry = grid->TextMatrix(row, kColEntry);
    if (!entry.isEmpty()) {
        // A stored item keeps its kind, so the combo box is locked; currentEdit would ignore a new
        // choice anyway.
        combo->setEnabled(false);
        combo->setCurrentIndex(combo->findText(entry));
        Combo1_Click(f);
        // Combo1_Click has just derived the unit from the item lists. The unit stored with the row
        // must win, so this line has to come after that call.
        s.Label6_1->setText(grid->TextMatrix(row, kColUnit));
    } else {
        combo->setEnabled(f.sheet().editable());
        command1->setEnabled(false);
    }
    // The last grid row is the blank one for a new item, so there is nothing to delete on it.
    minus->setEnabled(row < grid->Rows() - 1);
    s.loadingItemRow = false;
}

// The marked days of a batch, as the settlement needs them.
std::vector<MarkedDay> markedDays(frm考勤表& f)
{
    std::vector<MarkedDay> out;
    for (const auto& [row, col] : state(f).marked) {
        const SheetLine& l = f.sheet().lines.at(static_cast<size_t>(row - 1));
        const DayRecord& d = l.days.at(static_cast<size_t>(col - 5));
        out.push_back({d.resultId, l.staffNo, d.date, d.overtimeHours});
    }
    return out;
}

void recomputeMarkedLines(frm考勤表& f)
{
    std::set<int> lines;
    for (const auto& cell : state(f).marked)
        lines.insert(cell.first - 1);
    for (int line : lines)
        f.recomputeLine(line);
}

// Stores the item in the editor for the open day and, in a batch, for the marked days. The checks
// come first and throw before anything is written; settled then shows the new state.
void Command14_Click(frm考勤表& f)
{
    const qint64 resultId = requireOpenResult(f);
    const DayItemEdit edit = currentEdit(f);
    CheckDayItemEdit(edit, ctl<QPlainTextEdit>(f, "Text7")->toPlainText());
    // Offsetting and public leave are refused in a batch: confirmOffset and Command20_Click handle
    // them for the open day alone, since they draw on one person's slips or leave balance.
    const bool batch = ctl<QCheckBox>(f, "Check1")->isChecked();
    if (batch && edit.code == kItemOffset)
        throw AppError(QStringLiteral("调休单冲抵不能采用批处理"));
    if (batch && edit.code == kItemPublicLeave)
        throw AppError(QStringLiteral("公休假不能采用批处理"));
    Database& db = MainConnection();
    const int line = f.openLine();
    // The marked days get the item here. batchClick and Command18_Click leave the open day out of
    // the marks, so its own item is saved separately by SaveDayItem below.
    if (batch && !state(f).marked.empty()) {
        WriteBatchItem(db, f.sheet(), CurrentClerkUser(), {edit.code, edit.quantity, edit.unit, edit.remark}, markedDays(f), CurrentStaffName(),
                       GetServerDate());
        recomputeMarkedLines(f);
    }
    // Read from the database, not from the grid, so that the questions below rest on the items
    // stored now.
    const std::vector<DayItemRow> items = LoadDayItems(db, resultId);
    const bool holdsNormal = std::any_of(items.begin(), items.end(), [](const DayItemRow& i) { return i.code == kItemNormal; });
    if (edit.code != kItemNormal && holdsNormal &&
        Dialogs::Message(QStringLiteral("正常情况下，不应该有其他的考勤项目，是否要删除此项目以添加其他考勤项目？"), MsgButtons::YesNo,
                         MsgIcon::Information, QStringLiteral("提醒")) != MsgResult::Yes)
        return;
    // Only a new normal item raises these questions; editing the remark of a stored one does not.
    // A night shift asks first, then any other stored items. With both present, two confirmations
    // are needed before the save.
    if (edit.code == kItemNormal && edit.itemId == 0) {
        if (nightShiftOfOpenDay(f) &&
            !Dialogs::Ask(QStringLiteral("安排是夜班，如果是正常的话，应该选择[YB 是夜班]这个考勤项目，否则就不会计算进夜班天数里。\r\n是否要继续？")))
            return;
        if (!items.empty() && !Dialogs::Ask(QStringLiteral("正常情况下，不应该有其他的考勤项目，是否要删除其他考勤项目?")))
            return;
    }
    SaveDayItem(db, f.sheet(), CurrentClerkUser(), resultId, edit, f.shownDayItems(), GetServerDate().date());
    settled(f, line);
}

// Deletes the selected item after a confirmation. The blank last row is ignored. The id picks the
// matching row from shownDayItems(), so DeleteDayItem receives the item as the pop-up showed it;
// without a match nothing is deleted and the day is only read again.
void Command15_Click(frm考勤表& f)
{
    FlexGrid* grid = ctl<FlexGrid>(f, "MSFlexGrid5");
    const int row = selectedItemRow(f);
    if (row >= grid->Rows() - 1)
        return;
    if (!Dialogs::Ask(QStringLiteral("确认要删除") + grid->TextMatrix(row, kColEntry) + u'?'))
        return;
    const qint64 id = grid->TextMatrix(row, kColId).toLongLong();
    for (const DayItemRow& shown : f.shownDayItems())
        if (id != 0 && shown.id == id)
            DeleteDayItem(MainConnection(), f.sheet(), CurrentClerkUser(), shown, GetServerDate().date());
    settled(f, f.openLine());
}

// ---- The item action and its panels

void showSlip(frm考勤表& f, const QString& number)
{
    Settlement& s = state(f);
    for (int i : {2, 4, 6, 8, 12, 14})
        s.Label8[static_cast<size_t>(i)]->clear();
    s.Text5->clear();
    s.Text2->clear();
    const auto slip = SlipByNumber(MainConnection(), number);
    s.shownSlip = slip;
    if (!slip)
        return;
    s.Label8[2]->setText(slip->number);
    s.Label8[4]->setText(slip->staffNo);
    s.Label8[6]->setText(openLine(f).name);
    s.Label8[8]->setText(slip->day.toString(QStringLiteral("yyyy-MM-dd")));
    s.Text5->setText(QString::number(slip->hours));
    s.Text2->setText(slip->reason);
    s.Label8[12]->setText(slip->issuedAt.date().toString(QStringLiteral("yyyy-MM-dd")));
    s.Label8[14]->setText(slip->issuer);
}

// Lists the slips this person can use, including those named in listed. A slip used on the open
// day starts ticked and counts in the total. AppendRow fills from column 1, so the number lands in
// column 2 and the hours in column 4, where MSFlexGrid7_Click and confirmOffset read them.
void fillOffsetGrid(frm考勤表& f, const QStringList& listed)
{
    Settlement& s = state(f);
    const DayRecord* day = f.openDayRecord();
    ClearGrid(s.MSFlexGrid7);
    double total = 0;
    for (const CompSlip& slip : OffsetCandidates(MainConnection(), openLine(f).staffNo, listed)) {
        const bool ticked = day && slip.usedOn == day->date;
        AppendRow(s.MSFlexGrid7, {ticked ? kTick : QString(), slip.number, slip.issuedAt.date().toString(QStringLiteral("yyyy-MM-dd")),
                                  twoDecimals(slip.hours), QString::number(slip.id)});
        if (ticked)
            total += slip.hours;
    }
    s.Label1_19->setText(twoDecimals(total));
}

// Shows the year's public leave as one grid row for each granted day, with the days taken filled
// in from the top. With processing set it also proposes the open day as the next row and offers
// Command20, provided leave was granted and some is left.
void fillLeave(frm考勤表& f, bool processing)
{
    Settlement& s = state(f);
    const int year = f.sheet().year;
    const PublicLeaveState leave = LoadPublicLeave(MainConnection(), openLine(f).staffNo, year);
    FlexGrid* g = s.MSFlexGrid8;
    ClearGrid(g);
    // Turns the grant into whole rows. In the default rounding mode a half goes to the even
    // neighbour after 1 is added: 5 gives 6 - 1 = 5, 2.5 gives 4 - 1 = 3, and 1.5 gives 2 - 1 = 1.
    // Without a grant there are no rows.
    const int granted = leave.granted ? static_cast<int>(std::nearbyint(leave.grant + 1)) - 1 : 0;
    for (int i = 0; i < granted; ++i)
        AppendRow(g, {QString(), QString(), QString(), QString()});
    int row = 1;
    for (const PublicLeaveDay& d : leave.rows) {
        // More leave entries than granted rows are still shown, by adding rows at the end.
        if (row >= g->Rows())
            AppendRow(g, {QString(), QString(), QString(), QString()});
        g->setTextMatrix(row, 1, kTick);
        g->setTextMatrix(row, 2, d.day.toString(QStringLiteral("yyyy-MM-dd")));
        g->setTextMatrix(row, 3, QString::number(d.days, 'f', 1));
        g->setTextMatrix(row, 4, QString::number(d.id));
        ++row;
    }
    // This figure is the number of grid rows without the header. It must be read before the
    // proposed day may add a row further down, or that row would be counted as well.
    s.leaveLabels[0]->setText(QStringLiteral("年度公休天数：%1 天").arg(g->Rows() - 1));
    s.leaveLabels[1]->setText(QStringLiteral("已休假天数：%1 天").arg(QString::number(leave.taken, 'f', 1)));
    s.leaveLabels[2]->setText(QStringLiteral("剩余天数：%1 天").arg(QString::number(leave.remainder(), 'f', 1)));
    // Hidden first, because an earlier opening may have left the button visible; only a run that
    // passes the checks below shows it again.
    s.Command20->hide();
    if (!processing)
        return;
    if (!leave.granted) {
        Dialogs::Message(QStringLiteral("没有设置当前年度的公休假，请核对"));
        return;
    }
    if (!(leave.remainder() > 0)) {
        Dialogs::Message(QStringLiteral("公休假已经用完，请核对"));
        return;
    }
    // After five granted rows with two days taken, row is 3 and the proposal fills a blank line.
    // When the rows are used up, one is added. The proposal has no tick and no id, since nothing
    // is stored until Command20_Click.
    if (row >= g->Rows())
        AppendRow(g, {QString(), QString(), QString(), QString()});
    g->setTextMatrix(row, 2, f.openDayRecord()->date.toString(QStringLiteral("yyyy-MM-dd")));
    g->setTextMatrix(row, 3, ctl<QLineEdit>(f, "Text3")->text());
    s.Command20->show();
}

// Opens the panel in the middle of the day pop-up. With the pop-up at x 100 and 600 wide, a panel
// 400 wide goes to 100 + 100 = 200. A wider panel gets a negative offset and stands out equally on
// both sides.
void centreOverPopup(frm考勤表& f, DayPanel panel)
{
    f.showPanel(panel);
    QFrame* p = f.panelFrame(panel);
    QFrame* pop = f.dayPopup();
    p->move(pop->x() + (pop->width() - p->width()) / 2, pop->y() + (pop->height() - p->height()) / 2);
}

// Opens the panel that belongs to the caption Combo1_Click gave the button; an unknown caption
// does nothing. The panels only collect input here: writing is left to Command8_Click,
// confirmOffset and Command20_Click.
void Command1_Click(frm考勤表& f)
{
    requireOpenResult(f);
    Settlement& s = state(f);
    auto* command1 = ctl<QPushButton>(f, "Command1");
    const QString caption = command1->text();
    const double quantity = numberOf(ctl<QLineEdit>(f, "Text3")->text());
    if (caption == QStringLiteral("签发调休单")) {
        // A slip needs a ground: either the day's text in Text7 mentions 加班, or the item list
        // holds an offset item whose difference is to be made good. The second case has its own
        // wording when the quantity is missing.
        const bool overtime = ctl<QPlainTextEdit>(f, "Text7")->toPlainText().contains(QStringLiteral("加班"));
        FlexGrid* g = ctl<FlexGrid>(f, "MSFlexGrid5");
        bool offset = false;
        for (int r = 1; r < g->Rows(); ++r)
            offset = offset || CodeBeforeBlank(g->TextMatrix(r, kColEntry)) == kItemOffset;
        if (!overtime && !offset)
            throw AppError(QStringLiteral("当天无加班记录，不能签发调休单"));
        if (quantity == 0)
            throw AppError(overtime ? QStringLiteral("请输入加班时间") : QStringLiteral("请输补差时间数"));
        // This placeholder tells Command8_Click to issue a slip. The hours start as the item
        // quantity and stay editable, so both can differ when slipFromPanel reads them.
        s.Label8[2]->setText(kNewSlipNumber);
        s.Label8[4]->setText(openLine(f).staffNo);
        s.Label8[6]->setText(openLine(f).name);
        s.Label8[8]->setText(f.openDayRecord()->date.toString(QStringLiteral("yyyy-MM-dd")));
        s.Text5->setText(QString::number(quantity));
        s.Text5->setReadOnly(false);
        s.Label8[12]->setText(GetServerDate().date().toString(QStringLiteral("yyyy-MM-dd")));
        s.Label8[14]->setText(CurrentStaffName());
        s.Command8->setText(QStringLiteral("签发确定"));
        s.Command8->setEnabled(true);
        centreOverPopup(f, DayPanel::Slip);
    } else if (caption == QStringLiteral("查看调休单")) {
        showSlip(f, Tag(command1));
        s.Command8->setText(QStringLiteral("修改确定"));
        s.Command8->setEnabled(f.sheet().editable());
        // The hours of an issued slip are locked, while the reason in Text2 stays open for a
        // change. Command8 works only if the sheet is editable.
        s.Text5->setReadOnly(true);
        centreOverPopup(f, DayPanel::Slip);
    } else if (caption == QStringLiteral("选择调休单") || caption == QStringLiteral("核销的调休单")) {
        // A quantity is needed only when choosing slips for a new offset; looking at slips already
        // set against the item works without one.
        if (caption == QStringLiteral("选择调休单") && quantity == 0)
            throw AppError(QStringLiteral("请输入量次数"));
        s.hoursToOffset = quantity;
        fillOffsetGrid(f, SlipList(Tag(command1)));
        centreOverPopup(f, DayPanel::SlipOffset);
    } else if (caption == QStringLiteral("公休处理") || caption == QStringLiteral("查看公休处理")) {
        fillLeave(f, caption == QStringLiteral("公休处理") && f.sheet().editable());
        centreOverPopup(f, DayPanel::PublicLeave);
    } else {
        return;
    }
    // The day cannot be confirmed while one of these panels is being worked on. Command12,
    // confirmOffset and Command20_Click enable the button again, so another way of closing a panel
    // must do the same.
    ctl<QPushButton>(f, "Command7")->setEnabled(false);
}

// Gathers the slip and its day item in one record. The item's quantity comes from Text3 and the
// slip's hours from Text5, so they stay separate values. An itemId of 0 means the item is not
// stored yet.
DaySlipIssue slipFromPanel(frm考勤表& f)
{
    Settlement& s = state(f);
    DaySlipIssue i;
    i.itemId = ctl<FlexGrid>(f, "MSFlexGrid5")->TextMatrix(selectedItemRow(f), kColId).toLongLong();
    i.itemQuantity = numberOf(ctl<QLineEdit>(f, "Text3")->text());
    i.remark = ctl<QLineEdit>(f, "Text4")->text();
    i.hours = numberOf(s.Text5->text());
    i.reason = s.Text2->text();
    i.issuer = CurrentStaffName();
    i.now = GetServerDate();
    return i;
}

void Command8_Click(frm考勤表& f)
{
    Settlement& s = state(f);
    const qint64 resultId = requireOpenResult(f);
    const int line = f.openLine();
    const QString shown = s.Label8[2]->text();
    QString number = shown;
    // The placeholder leads to a new slip. A real number must be that of shownSlip, whose values
    // go along as the state before the change. Anything else, such as the empty number left by a
    // failed lookup, is refused.
    if (shown == kNewSlipNumber)
        number = IssueDaySlip(MainConnection(), f.sheet(), CurrentClerkUser(), resultId, slipFromPanel(f));
    else if (s.shownSlip && s.shownSlip->number == shown)
        ChangeDaySlip(MainConnection(), f.sheet(), CurrentClerkUser(), resultId, *s.shownSlip, slipFromPanel(f));
    else
        throw AppError(QStringLiteral("调休单 %1 不存在").arg(shown));
    // The panel now shows the slip as stored: a further change compares with it.
    s.shownSlip = SlipByNumber(MainConnection(), number);
    s.Label8[2]->setText(number);
    s.Command8->setEnabled(false);
    s.Command8->setText(QStringLiteral("修改确定"));
    settled(f, line);
}

// Toggles the tick of the clicked row, whichever column was hit, and adds the total up again from
// the shown hours: ticking 4.00 and 3.50 shows 7.50, and unticking the first leaves 3.50.
void MSFlexGrid7_Click(frm考勤表& f)
{
    Settlement& s = state(f);
    FlexGrid* g = s.MSFlexGrid7;
    if (g->Rows() <= 1 || g->Row() < 1)
        return;
    const int row = g->Row();
    g->setTextMatrix(row, 1, g->TextMatrix(row, 1) == kTick ? QString() : kTick);
    double total = 0;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1) == kTick)
            total += numberOf(g->TextMatrix(r, 4));
    s.Label1_19->setText(twoDecimals(total));
}

void confirmOffset(frm考勤表& f)
{
    Settlement& s = state(f);
    const qint64 resultId = requireOpenResult(f);
    QStringList numbers;
    for (int r = 1; r < s.MSFlexGrid7->Rows(); ++r)
        if (s.MSFlexGrid7->TextMatrix(r, 1) == kTick)
            numbers << s.MSFlexGrid7->TextMatrix(r, 2);
    // With nothing ticked the user may still go on, but that only closes the panel and drops the
    // slip numbers from Command1; nothing is written to the database.
    if (numbers.isEmpty()) {
        if (!Dialogs::Ask(QStringLiteral("您没有选择任何抵充调休单，请核对\r\n是否要继续?")))
            return;
        f.hidePanel(DayPanel::SlipOffset);
        ctl<QPushButton>(f, "Command7")->setEnabled(true);
        SetTag(ctl<QPushButton>(f, "Command1"), QString());
        return;
    }
    // Too few hours are a question, not an error: for 8 hours to offset and slips of 7.50 in total
    // the user is asked, and may continue. Equal or larger totals pass without a question.
    if (s.hoursToOffset > numberOf(s.Label1_19->text()) &&
        !Dialogs::Ask(QStringLiteral("您所选择的抵充调休单的加班时数合计小于实际调休时间，请核对\r\n是否要继续?")))
        return;
    // Quantity and remark come from the editor, but code and unit are fixed, since this panel
    // stores offset items in hours only.
    DayItemEdit edit = currentEdit(f);
    edit.code = kItemOffset;
    edit.unit = QStringLiteral("小时");
    ConfirmOffset(MainConnection(), f.sheet(), CurrentClerkUser(), resultId, edit, numbers, GetServerDate().date());
    f.hidePanel(DayPanel::SlipOffset);
    ctl<QPushButton>(f, "Command7")->setEnabled(true);
    settled(f, f.openLine());
}

void Command20_Click(frm考勤表& f)
{
    const qint64 resultId = requireOpenResult(f);
    // The panel closes before the leave is written, so it is already gone when TakePublicLeave
    // throws. The quantity is read from Text3, not from the proposed grid row.
    f.hidePanel(DayPanel::PublicLeave);
    ctl<QPushButton>(f, "Command7")->setEnabled(true);
    TakePublicLeave(MainConnection(), f.sheet(), CurrentClerkUser(), resultId, f.sheet().year, numberOf(ctl<QLineEdit>(f, "Text3")->text()),
                    ctl<QLineEdit>(f, "Text4")->text(), GetServerDate().date());
    settled(f, f.openLine());
}

// ---- Confirmation

void Command7_Click(frm考勤表& f)
{
    const qint64 resultId = requireOpenResult(f);
    const DayCheck check = CheckDayForConfirmation(LoadDayItems(MainConnection(), resultId),
                                                   ctl<QPlainTextEdit>(f, "Text7")->toPlainText(), nightShiftOfOpenDay(f));
    // The night-shift question is left out when the check already asks for an item to be chosen,
    // because that message comes first for the user.
    if (check.askNightShift && !check.messages.contains(QStringLiteral("请确定考勤项目")) &&
        !Dialogs::Ask(QStringLiteral("安排是夜班，但您没有夜班确认标志，是否继续保存？")))
        return;
    // Messages are shown even when the check did not fail; only failed stops the confirmation.
    for (const QString& m : check.messages)
        Dialogs::Message(m);
    if (check.failed)
        return;
    std::vector<qint64> marked;
    if (ctl<QCheckBox>(f, "Check1")->isChecked())
        for (const MarkedDay& d : markedDays(f))
            marked.push_back(d.resultId);
    const std::vector<qint64> done = ConfirmDays(MainConnection(), f.sheet(), CurrentClerkUser(), resultId, marked, GetServerDate().date());
    // ConfirmDays returns the ids it has dealt with, and just those cells are marked as processed
    // and repainted. The set keeps the lookup cheap while the whole sheet is walked.
    const QSet<qint64> doneSet(done.begin(), done.end());
    AttendanceSheet& sheet = f.sheet();
    for (size_t l = 0; l < sheet.lines.size(); ++l)
        for (size_t d = 0; d < sheet.lines[l].days.size(); ++d)
            if (doneSet.contains(sheet.lines[l].days[d].resultId)) {
                sheet.lines[l].days[d].processed = true;
                f.paintCell(frm考勤表::rowOfLine(static_cast<int>(l)), frm考勤表::colOfDay(static_cast<int>(d)));
            }
    if (DayRecord* d = f.openDayRecord())
        d->processed = true;
    f.matchingGrid()->setEnabled(true);
}

// ---- Batch markers

void placeMarkers(frm考勤表& f)
{
    Settlement& s = state(f);
    FlexGrid* g = f.matchingGrid();
    for (size_t i = 0; i < s.markers.size(); ++i) {
        const auto [row, col] = s.marked[i];
        // Grid rows count the header, model rows do not: with one fixed row, grid row 3 is model
        // row 2.
        const QRect cell = g->visualRect(g->model()->index(row - g->FixedRows(), col));
        QLabel* m = s.markers[i];
        // A cell scrolled out of view keeps its mark and only hides its frame, which returns when
        // the cell does.
        if (!cell.isValid() || !g->viewport()->rect().intersects(cell)) {
            m->hide();
            continue;
        }
        m->setGeometry(cell);
        m->show();
        m->raise();
    }
}

void clearMarkers(frm考勤表& f)
{
    Settlement& s = state(f);
    for (QLabel* m : s.markers)
        m->deleteLater();
    s.markers.clear();
    s.marked.clear();
}

void addMarker(frm考勤表& f, int row, int col)
{
    Settlement& s = state(f);
    if (std::find(s.marked.begin(), s.marked.end(), std::make_pair(row, col)) != s.marked.end())
        return;  // a day is marked once
    auto* m = new QLabel(f.matchingGrid()->viewport());
    m->setObjectName(QStringLiteral("Picture9_%1").arg(s.markers.size() + 1));
    m->setStyleSheet(QStringLiteral("border: 2px solid blue; background: transparent"));
    // Clicks must pass through the frame to the cell below, or batchClick could not take the
    // marker away again.
    m->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetTag(m, QString::number(row) + u',' + QString::number(col));
    s.marked.emplace_back(row, col);
    s.markers.push_back(m);
    placeMarkers(f);
}

void removeMarker(frm考勤表& f, size_t index)
{
    Settlement& s = state(f);
    s.markers[index]->deleteLater();
    s.markers.erase(s.markers.begin() + static_cast<std::ptrdiff_t>(index));
    s.marked.erase(s.marked.begin() + static_cast<std::ptrdiff_t>(index));
    placeMarkers(f);
}

// Switching batch mode on hides the pop-up, so that cells in the grid can be clicked, and shows
// the batch buttons. Switching it off runs the registered Command17 action, which clears the marks
// and brings the pop-up back.
void Check1_Click(frm考勤表& f)
{
    const bool on = ctl<QCheckBox>(f, "Check1")->isChecked();
    for (const char* b : {"Command9", "Command17", "Command18"})
        ctl<QPushButton>(f, b)->setVisible(on);
    if (!on) {
        DayProcessing().actions.at(QStringLiteral("Command17"))(f);
        return;
    }
    f.dayPopup()->hide();
}

// A click on a day cell in batch mode adds or removes its marker. Header rows, the columns before
// the first day and the open day itself are ignored.
void batchClick(frm考勤表& f)
{
    FlexGrid* g = f.matchingGrid();
    const int row = g->Row();
    const int col = g->Col();
    if (row < 1 || col < 5 || (row == frm考勤表::rowOfLine(f.openLine()) && col == frm考勤表::colOfDay(f.openDay())))
        return;
    Settlement& s = state(f);
    for (size_t i = 0; i < s.marked.size(); ++i)
        if (s.marked[i] == std::make_pair(row, col)) {
            // Returning at once matters: removeMarker erases from the vector this loop is walking.
            removeMarker(f, i);  // a click on a marked cell takes its marker away
            return;
        }
    const DayRecord* open = f.openDayRecord();
    const DayRecord& d = f.sheet().lines.at(static_cast<size_t>(row - 1)).days.at(static_cast<size_t>(col - 5));
    // A day can join only if it has a stored result and would be painted in the same colour as the
    // open day. The test for a missing open day must come first, because the last comparison
    // dereferences it.
    if (!open || d.resultId == 0 || DayCellColor(d, false) != DayCellColor(*open, false)) {
        Dialogs::Message(QStringLiteral("只能选择考勤匹配情况一致的格子"));
        return;
    }
    addMarker(f, row, col);
}

void Command18_Click(frm考勤表& f)
{
    const DayRecord* open = f.openDayRecord();
    if (!open)
        return;
    // Marks set by hand are dropped first, so the result is exactly the days chosen below.
    clearMarkers(f);
    const QDate today = GetServerDate().date();
    const AttendanceSheet& sheet = f.sheet();
    for (size_t l = 0; l < sheet.lines.size(); ++l)
        for (size_t j = 0; j < sheet.lines[l].days.size(); ++j) {
            const DayRecord& d = sheet.lines[l].days[j];
            const int row = frm考勤表::rowOfLine(static_cast<int>(l));
            const int col = frm考勤表::colOfDay(static_cast<int>(j));
            // Takes the unprocessed days before today that have a result and the same status as
            // the open day. Today is left out by the >= test. Unlike batchClick, this compares the
            // status and not the cell colour.
            if (&d == open || d.processed || d.resultId == 0 || d.date >= today || d.status != open->status)
                continue;
            addMarker(f, row, col);
        }
}

// Leads back from the grid to the open day: its cell becomes current, scrolls to the top, and the
// pop-up returns. The marks stay, so the batch can now be settled; Command17_Click is the one that
// ends it.
void Command9_Click(frm考勤表& f)
{
    FlexGrid* g = f.matchingGrid();
    g->setRow(frm考勤表::rowOfLine(f.openLine()));
    g->setCol(frm考勤表::colOfDay(f.openDay()));
    g->scrollTo(g->model()->index(g->Row() - g->FixedRows(), g->Col()), QAbstractItemView::PositionAtTop);
    f.dayPopup()->show();
    f.dayPopup()->raise();
}

void Command17_Click(frm考勤表& f)
{
    ctl<QCheckBox>(f, "Check1")->setChecked(false);
    for (const char* b : {"Command9", "Command17", "Command18"})
        ctl<QPushButton>(f, b)->hide();
    clearMarkers(f);
    // Without an open line the pop-up has no day to show, so it stays hidden.
    if (f.openLine() >= 0) {
        f.dayPopup()->show();
        f.dayPopup()->raise();
    }
}

// ---- Automatic processing

void Label7_3_Click(frm考勤表& f)
{
    if (!Dialogs::Ask(QStringLiteral("【提醒】请慎用未处理全部作正常处理这个功能\r\n\r\n\r\n确认要继续使用这个功能？")))
        return;
    // click() is used and not setChecked, so that the handlers tied to a click on Check2 run as
    // well. processEvents then lets their pending work finish before the sheet is read for
    // processing.
    if (auto* check2 = ctl<QCheckBox>(f, "Check2"); check2 && check2->isChecked())
        check2->click();
    QApplication::processEvents();
    AttendanceSheet& sheet = f.sheet();
    const std::vector<AutoDay> days = AutoDaysOf(sheet);
    // Gives the automatic run the unit for each item code on the sheet.
    ItemUnitMap units;
    for (const SheetItem& i : sheet.items)
        units.insert(i.code, i.unit);
    const std::vector<qint64> done = RunAutomaticProcessing(MainConnection(), f.sheet(), CurrentClerkUser(), state(f).settings->settings(), units,
                                                            days, GetServerDate().date(), CurrentStaffName(), GetServerDate());
    const QSet<qint64> doneSet(done.begin(), done.end());
    // Only the days returned as done are marked, and each line they touch is recomputed once after
    // its days are set, so the new totals see the final state.
    std::set<int> lines;
    for (size_t l = 0; l < sheet.lines.size(); ++l)
        for (DayRecord& d : sheet.lines[l].days)
            if (doneSet.contains(d.resultId)) {
                d.processed = true;
                lines.insert(static_cast<int>(l));
            }
    for (int l : lines)
        f.recomputeLine(l);
    Dialogs::Info(QStringLiteral("自动处理完成，共处理 %1 天。").arg(done.size()));
    if (const QString fault = AttendanceRangeFault(sheet); !fault.isEmpty())
        Dialogs::Warning(fault);
}

// ---- Attachments

void fillAttachments(frm考勤表& f)
{
    Settlement& s = state(f);
    ClearGrid(s.MSFlexGrid9);
    // AppendRow fills from column 1, so 查看 stands in column 1 and the id in column 2.
    // MSFlexGrid9_Click and deleteAttachment rely on these positions.
    for (const DayAttachment& a : LoadDayAttachments(MainConnection(), f.openResultId())) {
        const int row = AppendRow(s.MSFlexGrid9, {QStringLiteral("查看"), QString::number(a.id)});
        s.MSFlexGrid9->setTextMatrix(row, 0, a.name);  // no fixed column: the name takes the first
    }
    s.Label1_48->setText(QStringLiteral("共有 %1 件").arg(s.MSFlexGrid9->Rows() - 1));
    // Filling the list drops the selection, so deleting is off until MSFlexGrid9_Click sees a row
    // clicked.
    s.Label7_7->setEnabled(false);
}

void Label7_5_Click(frm考勤表& f)
{
    requireOpenResult(f);
    fillAttachments(f);
    f.showPanel(DayPanel::Attachments);
}

void addAttachment(frm考勤表& f)
{
    // The result id is taken before the file dialog opens, so the attachment goes to the day that
    // was open at the start. A cancelled dialog or a file that yields no content ends the action
    // without a write.
    const qint64 resultId = requireOpenResult(f);
    const QString path = Dialogs::OpenFile(QString(), QStringLiteral("图片文件 (*.jpg *.bmp *.jpeg);;PDF文件 (*.pdf);;"
                                                                     "Office文件 (*.doc *.docx *.xls *.xlsx);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    const std::optional<AttachmentFile> file = ReadAttachmentFile(path);
    if (!file)
        return;
    AddDayAttachment(MainConnection(), f.sheet(), CurrentClerkUser(), resultId, file->name, file->content, GetServerDate().date());
    fillAttachments(f);
}

void deleteAttachment(frm考勤表& f)
{
    Settlement& s = state(f);
    const int row = s.MSFlexGrid9->Row();
    // Row 0 is the header and the row may lie past the end after a deletion, so both limits are
    // tested before name and id are read.
    if (row < 1 || row >= s.MSFlexGrid9->Rows())
        return;
    if (!Dialogs::Ask(QStringLiteral("确认要删除 ") + s.MSFlexGrid9->TextMatrix(row, 0) + QStringLiteral(" 这个附件？")))
        return;
    DeleteDayAttachment(MainConnection(), f.sheet(), CurrentClerkUser(), f.openResultId(), s.MSFlexGrid9->TextMatrix(row, 2).toLongLong(), GetServerDate().date());
    fillAttachments(f);
}

void MSFlexGrid9_Click(frm考勤表& f)
{
    Settlement& s = state(f);
    FlexGrid* g = s.MSFlexGrid9;
    if (g->Rows() <= 1 || g->Row() < 1)
        return;
    // A click anywhere on a row allows deleting it, but only column 1, the 查看 cell, opens the
    // file. If no content is found, nothing opens.
    s.Label7_7->setEnabled(true);
    if (g->Col() != 1)
        return;
    if (const auto content = DayAttachmentContent(MainConnection(), g->TextMatrix(g->Row(), 2).toLongLong()))
        OpenAttachment(g->TextMatrix(g->Row(), 0), *content);
}

// ---- In and out times

void MSFlexGrid4_Click(frm考勤表& f)
{
    FlexGrid* g = ctl<FlexGrid>(f, "MSFlexGrid4");
    if (g->Rows() <= 1)
        return;
    Settlement& s = state(f);
    for (QRadioButton* o : s.Option2) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked, so
        // exclusivity is lifted for a moment. Without this the choice made for an earlier punch
        // would still be set.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    // The end times listed belonged to the punch chosen before; Option2_Click fills the list again
    // when the night option is picked.
    s.Combo3->clear();
    s.Combo3->setEnabled(false);
    s.Label1_50->setEnabled(false);
    f.showPanel(DayPanel::Times);
}

QDateTime selectedPunch(frm考勤表& f)
{
    FlexGrid* g = ctl<FlexGrid>(f, "MSFlexGrid4");
    // Text that does not fit this pattern gives an invalid QDateTime, so the pattern must stay in
    // step with what column 1 shows.
    return QDateTime::fromString(g->TextMatrix(std::max(1, g->Row()), 1), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Only option 1, the night start, needs an end time: it offers the person's punches of the
// following day. For a punch on the 5th at 22:00 these are the punches of the 6th. The other
// options leave the list empty and disabled.
void Option2_Click(frm考勤表& f, int index)
{
    Settlement& s = state(f);
    s.Combo3->clear();
    const bool night = index == 1;
    s.Combo3->setEnabled(night);
    s.Label1_50->setEnabled(night);
    if (!night || f.openLine() < 0)
        return;
    const QDateTime punch = selectedPunch(f);
    const QDate next = punch.date().addDays(1);
    for (const QDateTime& t : ReadPunchesOf(MainConnection(), openLine(f).staffNo, next, next))
        s.Combo3->addItem(ActualTimeText(t));
    // Adding to an empty combo box selects its first entry. The selection is taken back so that
    // changeTimes does not use an end time nobody chose.
    s.Combo3->setCurrentIndex(-1);
}

// 修改上下班时间
void changeTimes(frm考勤表& f)
{
    requireOpenResult(f);
    Settlement& s = state(f);
    const int line = f.openLine();
    // The order must match the captions of Option2 in install, because the button's index picks
    // the change: 0 sets the end at the punch, 1 a night start, 2 removes the start, 3 the end.
    const TimeChange changes[] = {TimeChange::EndAtPunch, TimeChange::NightStartAtPunch, TimeChange::NoStart, TimeChange::NoEnd};
    const QDate today = GetServerDate().date();  // one reading for the action's changes
    for (int i = 0; i < 4; ++i) {
        if (!s.Option2[static_cast<size_t>(i)]->isChecked())
            continue;
        // Without a chosen end time an invalid QDateTime is passed on. The entries come from
        // ActualTimeText, so its format has to match this pattern.
        const QDateTime nightEnd = s.Combo3->currentIndex() >= 0
                                       ? QDateTime::fromString(s.Combo3->currentText(), QStringLiteral("yyyy-MM-dd HH:mm"))
                                       : QDateTime();
        // A negative result leaves the line as it is; otherwise it is repainted. With no option
        // checked the loop changes nothing and the panel just closes.
        if (ChangeDayTimes(MainConnection(), f.sheet(), CurrentClerkUser(), line, f.openDay(), changes[i], selectedPunch(f), today, nightEnd) >= 0)
            f.repaintLine(line);
    }
    f.hidePanel(DayPanel::Times);
    f.refreshOpenDay();
}

// ---- Building the panels into a new screen

void install(frm考勤表& f)
{
    // Created first and owned by the screen, so it is destroyed with it. The name is the one
    // state() searches for, and the handlers connected below depend on finding it.
    auto* s = new Settlement;
    s->setParent(&f);
    s->setObjectName(QStringLiteral("settlementState"));

    // The unit after the quantity box and the status line of 99, DD and GX, beside the frame's editor.
    auto* text3 = ctl<QLineEdit>(f, "Text3");
    s->Label6_1 = Make::Label(f.dayPopup(), QString(), "Label6_1");
    s->Label1_34 = Make::Label(f.dayPopup(), QString(), "Label1_34");
    s->Label1_34->setStyleSheet(QStringLiteral("color: blue"));
    s->Label1_34->hide();
    // The layout that holds Text3 is found by search: the unit goes directly behind the box, the
    // status at the end of that row.
    for (QBoxLayout* row : f.dayPopup()->findChildren<QBoxLayout*>())
        if (const int at = row->indexOf(text3); at >= 0) {
            row->insertWidget(at + 1, s->Label6_1);
            row->addWidget(s->Label1_34);
        }

    // Slip panel.
    {
        QWidget* body = f.panelBody(DayPanel::Slip);
        auto* g = new QGridLayout(body);
        const std::pair<int, QString> captions[] = {{1, QStringLiteral("编号")},   {3, QStringLiteral("工号")},
                                                    {5, QStringLiteral("姓名")},   {7, QStringLiteral("加班时间")},
                                                    {11, QStringLiteral("签发日期")}, {13, QStringLiteral("签发人")}};
        int row = 0;
        // Each pair gives the caption's index, and its value label takes the next one: 7 is the
        // caption 加班时间 and 8 its date. Numbers 9 and 10 are made separately because their values
        // are edit boxes.
        for (const auto& [index, caption] : captions) {
            s->Label8[static_cast<size_t>(index)] = Make::Label(body, caption, QStringLiteral("Label8_%1").arg(index).toUtf8().constData());
            s->Label8[static_cast<size_t>(index + 1)] = Make::Label(body, QString(), QStringLiteral("Label8_%1").arg(index + 1).toUtf8().constData());
            g->addWidget(s->Label8[static_cast<size_t>(index)], row, 0);
            g->addWidget(s->Label8[static_cast<size_t>(index + 1)], row, 1);
            ++row;
        }
        s->Label8[9] = Make::Label(body, QStringLiteral("调休小时数"), "Label8_9");
        s->Text5 = Make::Edit(body, "Text5");
        g->addWidget(s->Label8[9], row, 0);
        g->addWidget(s->Text5, row++, 1);
        s->Label8[10] = Make::Label(body, QStringLiteral("加班原因："), "Label8_10");
        s->Text2 = Make::Edit(body, "Text2");
        s->Text2->setPlaceholderText(QStringLiteral("[请输入加班原因]"));
        g->addWidget(s->Label8[10], row, 0);
        g->addWidget(s->Text2, row++, 1);
        s->Command8 = Make::Button(body, "Command8", QStringLiteral("签发确定"));
        auto* close = Make::Button(body, "Command12", QStringLiteral("关闭"));
        g->addWidget(s->Command8, row, 0);
        g->addWidget(close, row, 1);
        // The screen is the connection's context object, so the lambda, which holds a reference to
        // it, is disconnected when the screen is destroyed. The same pattern is used for the other
        // panels.
        QObject::connect(s->Command8, &QPushButton::clicked, &f, [&f] { Guarded([&] { Command8_Click(f); }); });
        QObject::connect(close, &QPushButton::clicked, &f, [&f] {
            f.hidePanel(DayPanel::Slip);
            ctl<QPushButton>(f, "Command7")->setEnabled(true);
        });
    }
    // Slip offsetting.
    {
        QWidget* body = f.panelBody(DayPanel::SlipOffset);
        auto* v = new QVBoxLayout(body);
        // The columns without a heading are the tick in column 1 and the slip id in column 5.
        s->MSFlexGrid7 = Grid(body, "MSFlexGrid7",
                              {QStringLiteral("序"), QString(), QStringLiteral("编号"), QStringLiteral("签发日期"),
                               QStringLiteral("加班时数"), QString()},
                              true);
        v->addWidget(s->MSFlexGrid7, 1);
        auto* foot = new QHBoxLayout;
        foot->addWidget(Make::Label(body, QStringLiteral("核销时数合计"), "Label1_18"));
        s->Label1_19 = Make::Label(body, QStringLiteral("0.00"), "Label1_19");
        foot->addWidget(s->Label1_19, 1);
        auto* ok = Make::FlatButton(body, "Label7_2", QStringLiteral("确定"));
        foot->addWidget(ok);
        v->addLayout(foot);
        SetClickKind(s->MSFlexGrid7, ClickKind::Acts);
        QObject::connect(s->MSFlexGrid7, &FlexGrid::Click, &f, [&f] { Guarded([&] { MSFlexGrid7_Click(f); }); });
        QObject::connect(ok, &QPushButton::clicked, &f, [&f] { Guarded([&] { confirmOffset(f); }); });
    }
    // Public leave.
    {
        QWidget* body = f.panelBody(DayPanel::PublicLeave);
        auto* v = new QVBoxLayout(body);
        s->MSFlexGrid8 = Grid(body, "MSFlexGrid8",
                              {QStringLiteral("序"), QString(), QStringLiteral("休假日期"), QStringLiteral("天数"), QString()}, true);
        v->addWidget(s->MSFlexGrid8, 1);
        const char* names[] = {"Label1_45", "Label1_46", "Label1_47"};
        const QString texts[] = {QStringLiteral("年度公休天数："), QStringLiteral("已休假天数："), QStringLiteral("剩余天数：")};
        auto* foot = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) {
            s->leaveLabels[static_cast<size_t>(i)] = Make::Label(body, texts[i], names[i]);
            foot->addWidget(s->leaveLabels[static_cast<size_t>(i)]);
        }
        s->Command20 = Make::Button(body, "Command20", QStringLiteral("确定"));
        s->Command20->hide();
        foot->addWidget(s->Command20);
        v->addLayout(foot);
        QObject::connect(s->Command20, &QPushButton::clicked, &f, [&f] { Guarded([&] { Command20_Click(f); }); });
    }
    // Attachments.
    {
        QWidget* body = f.panelBody(DayPanel::Attachments);
        auto* v = new QVBoxLayout(body);
        s->MSFlexGrid9 = Grid(body, "MSFlexGrid9", {QStringLiteral("附件文件名"), QStringLiteral("浏览"), QString()}, true);
        // With no fixed column, column 0 can hold the file name like ordinary data;
        // fillAttachments and deleteAttachment use it that way.
        s->MSFlexGrid9->setFixedCols(0);
        s->MSFlexGrid9->setColWidth(0, 3600);
        v->addWidget(s->MSFlexGrid9, 1);
        auto* foot = new QHBoxLayout;
        s->Label1_48 = Make::Label(body, QStringLiteral("共有 0 件"), "Label1_48");
        foot->addWidget(s->Label1_48, 1);
        auto* add = Make::FlatButton(body, "Label7_6", QStringLiteral("添加"));
        s->Label7_7 = Make::FlatButton(body, "Label7_7", QStringLiteral("删除"));
        s->Label7_7->setEnabled(false);
        foot->addWidget(add);
        foot->addWidget(s->Label7_7);
        v->addLayout(foot);
        QObject::connect(add, &QPushButton::clicked, &f, [&f] { Guarded([&] { addAttachment(f); }); });
        QObject::connect(s->Label7_7, &QPushButton::clicked, &f, [&f] { Guarded([&] { deleteAttachment(f); }); });
        SetClickKind(s->MSFlexGrid9, ClickKind::Acts);
        QObject::connect(s->MSFlexGrid9, &FlexGrid::Click, &f, [&f] { Guarded([&] { MSFlexGrid9_Click(f); }); });
    }
    // In and out times.
    {
        QWidget* body = f.panelBody(DayPanel::Times);
        auto* v = new QVBoxLayout(body);
        const QString captions[] = {QStringLiteral("指定下班时间"), QStringLiteral("夜班上班"), QStringLiteral("当天无上班考勤"),
                                    QStringLiteral("当天无下班考勤")};
        for (int i = 0; i < 4; ++i) {
            auto* o = new QRadioButton(captions[i], body);
            o->setObjectName(QStringLiteral("Option2_%1").arg(i));
            s->Option2[static_cast<size_t>(i)] = o;
            v->addWidget(o);
            QObject::connect(o, &QRadioButton::clicked, &f, [&f, i] { Guarded([&] { Option2_Click(f, i); }); });
        }
        auto* row = new QHBoxLayout;
        s->Label1_50 = Make::Label(body, QStringLiteral("指定下班"), "Label1_50");
        s->Combo3 = new QComboBox(body);
        s->Combo3->setObjectName(QStringLiteral("Combo3"));
        row->addWidget(s->Label1_50);
        row->addWidget(s->Combo3, 1);
        v->addLayout(row);
        auto* ok = Make::FlatButton(body, "Label7_0", QStringLiteral("确定"));
        v->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &f, [&f] { Guarded([&] { changeTimes(f); }); });
    }
    // Automatic-processing settings, loaded once with the screen.
    {
        QWidget* body = f.panelBody(DayPanel::AutoSettings);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        s->settings = new AutoSettingsPanel(body);
        s->settings->setObjectName(QStringLiteral("AutoSettingsPanel"));
        v->addWidget(s->settings);
        s->settings->load();
        auto* save = Make::FlatButton(body, "Label7_4", QStringLiteral("确定"));
        v->addWidget(save, 0, Qt::AlignRight);
        QObject::connect(save, &QPushButton::clicked, &f, [&f] {
            Guarded([&] {
                // The panel closes only when save() reports success; otherwise it stays open with
                // the entries as they are.
                if (state(f).settings->save())
                    f.hidePanel(DayPanel::AutoSettings);
            });
        });
    }
    // Markers follow the grid when it scrolls.
    for (QScrollBar* bar : {f.matchingGrid()->horizontalScrollBar(), f.matchingGrid()->verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, &f, [&f] { placeMarkers(f); });
}

// The item lists of the settings follow the open sheet's items.
void Image2_Click(frm考勤表& f)
{
    QStringList entries;
    for (const SheetItem& i : f.sheet().items)
        entries << i.entry();
    AutoSettingsPanel* panel = state(f).settings;
    // The current settings are read before the item lists are replaced and set again afterwards,
    // so the choices survive the refill. The order of these three steps must stay.
    const AutoSettings keep = panel->settings();
    panel->setItemEntries(entries);
    panel->setSettings(keep);
    panel->tellUnreadableFile();
    f.showPanel(DayPanel::AutoSettings);
}

} // namespace

// Puts this file's handlers into the shared registry, under the control names the attendance
// screen looks up. Running it again is harmless to the actions, as assigning by key replaces the
// entry, but the installers form a list and need the check below.
void RegisterDaySettlement()
{
    DayProcessingHooks& h = DayProcessing();
    // The panels once per screen however often this runs (the registry may also have been emptied since).
    using Installer = void (*)(frm考勤表&);
    const bool installed = std::any_of(h.installers.begin(), h.installers.end(), [](const auto& i) {
        // target() gives null when the entry holds something other than a plain function pointer,
        // so foreign installers are skipped. A second entry for install would build the panels
        // twice in each new screen.
        const Installer* p = i.template target<Installer>();
        return p && *p == &install;
    });
    if (!installed)
        h.installers.push_back(install);
    h.actions[QStringLiteral("Combo1")] = Combo1_Click;
    // Combo1_Click also calls this key by name, as Check1_Click does with Command17, so these two
    // must stay registered for the handlers here as well.
    h.actions[QStringLiteral("MSFlexGrid5")] = MSFlexGrid5_Click;
    h.actions[QStringLiteral("Command14")] = Command14_Click;
    h.actions[QStringLiteral("Command15")] = Command15_Click;
    h.actions[QStringLiteral("Command1")] = Command1_Click;
    h.actions[QStringLiteral("Command7")] = Command7_Click;
    h.actions[QStringLiteral("MSFlexGrid4")] = MSFlexGrid4_Click;
    h.actions[QStringLiteral("Check1")] = Check1_Click;
    h.actions[QStringLiteral("MSFlexGrid2.batch")] = batchClick;
    h.actions[QStringLiteral("Command9")] = Command9_Click;
    h.actions[QStringLiteral("Command17")] = Command17_Click;
    h.actions[QStringLiteral("Command18")] = Command18_Click;
    h.actions[QStringLiteral("Label7_3")] = Label7_3_Click;
    h.actions[QStringLiteral("Label7_5")] = Label7_5_Click;
    h.actions[QStringLiteral("Image2")] = Image2_Click;
}
