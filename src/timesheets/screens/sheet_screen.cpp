// The sheet side of frm考勤表: the group list, the tree of the year's sheets, creating, opening, saving,
// the cell editor of the sheet grid and its export.
#include "timesheets/screens/MatchingScreen.h"

#include "timesheets/AttendanceSheets.h"
#include "attendance/screens/settings_ui.h"

#include "output/screens/ExcelExport.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/TextChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace SettingsUi;

namespace {

constexpr int kKeyRole = Qt::UserRole;      // "YYYYMMK" or "<考勤表ID>B"
// Set on sheet nodes alone; a month node has no value here, which reads back as 0.
constexpr int kSheetIdRole = Qt::UserRole + 1;

// Gives March 2024 the key "202403K". Sheets are hung under their month by the same form, and
// openNode takes year and month back out of it by position.
QString MonthKey(const QDate& month)
{
    return month.toString(QStringLiteral("yyyyMM")) + u'K';
}

// Looked up in the application palette at each call, so the highlight follows a palette changed
// while the form is open.
std::uint32_t PaletteColor(QPalette::ColorRole role)
{
    return VbColorValue(QApplication::palette().color(role));
}

} // namespace

// Reads year and month by position and ignores the day: "2024-03-15" gives 1 March 2024. Text that
// makes no valid month, such as "2024-13-01", falls back to the first of the server's current
// month, so callers can rely on a valid date.
QDate frm考勤表::monthOfText6() const
{
    const QString t = Text6->text();
    const QDate d(t.left(4).toInt(), t.mid(5, 2).toInt(), 1);
    return d.isValid() ? d : QDate(GetServerDate().date().year(), GetServerDate().date().month(), 1);
}

void frm考勤表::loadKQLX()
{
    Database& db = MainConnection();
    Combo2->clear();
    // HR and super users choose among the live units; anyone else gets just those kept by his own
    // department and post today. The id stored with each item is what 获取考勤信息 reads back.
    const auto units = HrAuditRight() || IsSuperUser()
                           ? LiveAttendanceUnits(db)
                           : UnitsKeptByPost(db, CurrentDeptCode(), CurrentPostCode(), GetServerDate().date());
    for (const AttendanceUnitRow& u : units)
        Combo2->addItem(u.text(), u.id);
}

bool frm考勤表::获取考勤信息()
{
    // Zeroed before the read, so a failed query shows 0 and not the cut-off day of the group
    // selected before.
    cutOffDay_ = 0;
    selectedGroupId_ = Combo2->currentIndex() < 0 ? 0 : Combo2->currentData().toLongLong();
    try {
        const auto r = MainConnection().row(
            QStringLiteral("SELECT 考勤部门编号, 考勤ID, 部门主管审批, 考勤截止日期 FROM 考勤部门设置 WHERE 考勤ID = ?"), {selectedGroupId_});
        if (!r) {
            Dialogs::Message(QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
            for (QPushButton* b : {Command2, Command3, Command4, Command9, Command10, Command11})
                b->setEnabled(false);
            Label9->setText(QStringLiteral("考勤截止日期： 0"));
            return false;
        }
        deptHeadApproval_ = r->integer(u"部门主管审批") != 0;
        cutOffDay_ = static_cast<int>(r->integer(u"考勤截止日期"));
        // A sheet with lines keeps the unit and department it was built or opened with, even when
        // another group is picked in the list.
        if (sheet_.lines.empty()) {
            sheet_.unitId = selectedGroupId_;
            sheet_.unitDeptCode = r->text(u"考勤部门编号");
        }
        Label9->setText(QStringLiteral("考勤截止日期： ") + QString::number(cutOffDay_));
        return true;
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        Label9->setText(QStringLiteral("考勤截止日期： ") + QString::number(cutOffDay_));
        return false;
    }
}

void frm考勤表::读取节假日设置()
{
    // An open sheet keeps the period it was built or opened with.
    if (!sheet_.lines.empty())
        return;
    const QDate month = monthOfText6();
    // Unit, year and month have to be in sheet_ before LoadSheetCalendar, which receives nothing
    // else to tell it the period.
    sheet_.unitId = selectedGroupId_;
    sheet_.year = month.year();
    sheet_.month = month.month();
    LoadSheetCalendar(MainConnection(), sheet_);
}

void frm考勤表::考勤表列表()
{
    // Deletes the nodes, so item pointers taken before this call are dead afterwards;
    // showSavedSheet looks its node up again by sheet id for that reason.
    TreeView1->clear();
    const int year = monthOfText6().year();
    const QDate today = GetServerDate().date();
    std::map<QString, QTreeWidgetItem*> months;
    for (int m = 1; m <= 12; ++m) {
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{QDate(year, m, 1).toString(QStringLiteral("yyyyMM"))});
        node->setData(0, kKeyRole, MonthKey(QDate(year, m, 1)));
        // The year comes from Text6 but the expanded month from the server's date, so in March the
        // third node opens whichever year is listed.
        node->setExpanded(m == today.month());
        months[MonthKey(QDate(year, m, 1))] = node;
    }
    // Without a group the tree still offers its twelve months.
    if (selectedGroupId_ == 0)
        return;
    for (const SheetSummary& s : SheetsOfYear(MainConnection(), selectedGroupId_, year)) {
        const auto parent = months.find(s.month + u'K');
        if (parent == months.end())
            continue;
        auto* node = new QTreeWidgetItem(parent->second, QStringList{s.nodeText()});
        node->setData(0, kKeyRole, QString::number(s.id) + u'B');
        node->setData(0, kSheetIdRole, s.id);
    }
    layoutLower();  // the tree's width follows its texts
}

// Closes the editor, overlays and panels that belong to the sheet shown so far. sheet_ itself is
// untouched, so a caller that stops afterwards still has its figures.
void frm考勤表::resetForSheet()
{
    hideEditor();
    hideDayOverlays();
    Picture10->hide();
    Picture2->hide();
    Picture17->hide();
    Picture7->hide();
    panelFrame(DayPanel::AutoSettings)->hide();
    for (QPushButton* b : {Command9, Command17, Command18})
        b->hide();
    Check1->setChecked(false);
    Command3->setEnabled(false);
    layoutLower();
}

bool frm考勤表::mayDropFigures()
{
    // Typed figures are lost only when the clerk says so (also after a save refused as stale).
    return !hasUnsavedFigures() || Dialogs::Ask(kReopenSheetQuestion);
}

void frm考勤表::showOpenSheetNode()
{
    // The tree shows again the sheet the grid still holds.
    if (sheet_.sheetId != 0) {
        selectSheetNode(sheet_.sheetId);
        return;
    }
    // A month of 0 would make an invalid date with an empty text, leaving the key as a bare "K"
    // that matches no node; it is read as January instead.
    const QString key = QDate(sheet_.year, std::max(1, sheet_.month), 1).toString(QStringLiteral("yyyyMM")) + u'K';
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        if (TreeView1->topLevelItem(i)->data(0, kKeyRole).toString() == key)
            TreeView1->setCurrentItem(TreeView1->topLevelItem(i));
}

void frm考勤表::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The click has already moved the tree's selection, so a clerk who keeps his figures needs it
    // put back on the sheet in the grid.
    if (!mayDropFigures()) {
        showOpenSheetNode();
        return;
    }
    openNode(node);
}

// Opens a month or a sheet, told apart by the last letter of the key. It doesn't ask about unsaved
// figures: callers do that first.
void frm考勤表::openNode(QTreeWidgetItem* node)
{
    resetForSheet();
    AttendanceSheet empty;
    empty.state = sheet_.state;
    const QString key = node->data(0, kKeyRole).toString();
    if (key.endsWith(u'K')) {
        // The emptied sheet must be in place before 读取节假日设置, which returns at once while sheet_
        // has lines and would leave the old month's calendar.
        setSheet(std::move(empty));
        for (QPushButton* b : {Command10, Command11, Command3, Command2})
            b->setEnabled(false);
        // "202403K" becomes "2024-03-01". Set before the calendar is read, because monthOfText6
        // takes the period from this box.
        Text6->setText(key.left(4) + u'-' + key.mid(4, 2) + QStringLiteral("-01"));
        读取节假日设置();
        return;
    }
    // A sheet's own key holds its id and no month, so the month comes from the parent node.
    const QString parentKey = node->parent() ? node->parent()->data(0, kKeyRole).toString() : QString();
    Text6->setText(parentKey.left(4) + u'-' + parentKey.mid(4, 2) + QStringLiteral("-01"));
    setSheet(std::move(empty));
    读取节假日设置();
    读取考勤表(node->data(0, kSheetIdRole).toLongLong());
    newSheet_ = false;
    // The state may have changed since the tree was filled, so the node takes its text from the
    // sheet just read.
    node->setText(0, sheet_.sheetNumber + u' ' + sheet_.state);
    setSheetButtons();
}

void frm考勤表::setSheetButtons()
{
    // True for a stored sheet in any state but unsubmitted, a refused one included. Command10 then
    // shows the approvals instead of submitting, and saving is shut off. An unsaved sheet has id
    // 0: it counts as not open, and Command10 stays disabled.
    const bool open = sheet_.sheetId != 0 && sheet_.state != kSheetUnsubmitted;
    QFont bold = Command10->font();
    bold.setBold(!open);
    Command10->setFont(bold);
    Command10->setText(open ? QStringLiteral("审批情况") : QStringLiteral("提交考勤表"));
    Command10->setEnabled(sheet_.sheetId != 0);
    Command11->setEnabled(!open);
    Command2->setEnabled(true);
    // Switches Command3 off only; a sheet that isn't open leaves the button as it was.
    if (open)
        Command3->setEnabled(false);
    for (const char* link : {"Label7_2", "Label7_3"})
        if (auto* w = findChild<QWidget*>(QString::fromUtf8(link)))
            w->setVisible(!open);
}

void frm考勤表::读取考勤表(qint64 sheetId)
{
    HourglassCursor wait;
    AttendanceSheet s = OpenAttendanceSheet(MainConnection(), sheetId, Check5->isChecked());
    setSheet(std::move(s));
    // Has to follow setSheet: the figures just loaded become the state that later typing is
    // compared with.
    markSheetSaved();
    Command11->setEnabled(true);
}

// Searches the sheet nodes under each month. When the id isn't listed the selection stays where it
// was, so callers that go on to open the node must check it.
void frm考勤表::selectSheetNode(qint64 sheetId)
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* month = TreeView1->topLevelItem(i);
        for (int j = 0; j < month->childCount(); ++j)
            if (month->child(j)->data(0, kSheetIdRole).toLongLong() == sheetId) {
                month->setExpanded(true);
                TreeView1->setCurrentItem(month->child(j));
                return;
            }
    }
}

void frm考勤表::showSavedSheet(qint64 sheetId)
{
    // The sheet may have been stored by another workstation since the tree was filled, so the list
    // is read again before the node is sought.
    考勤表列表();
    selectSheetNode(sheetId);
    // Guards against opening whatever else is selected when the sheet is not in the list.
    if (QTreeWidgetItem* node = TreeView1->currentItem(); node && node->data(0, kSheetIdRole).toLongLong() == sheetId)
        openNode(node);
}

// Builds a new sheet for the month in Text6 unless one already stored stands in the way.
// Unsubmitted sheets may be replaced, those in approval or approved can just be viewed, and
// refused ones are passed over.
void frm考勤表::Command4_Click()
{
    if (!mayDropFigures())
        return;
    resetForSheet();
    if (Combo2->currentIndex() < 0 || selectedGroupId_ == 0) {
        Dialogs::Message(QStringLiteral("请选择考勤类型!"));
        return;
    }
    const QDate month = monthOfText6();
    qint64 replaces = 0;
    for (const SheetSummary& s : SheetsOfMonth(MainConnection(), selectedGroupId_, month.year(), month.month())) {
        const QString state = s.state();
        QString question;
        if (state == kSheetUnsubmitted) {
            if (Dialogs::Message(QStringLiteral("考勤表已经建立，是否要删除已有考勤表？"), MsgButtons::YesNo) == MsgResult::Yes) {
                // Replaced when the new sheet is saved, in the same transaction.
                replaces = s.id;
                // Goes on through the month's other sheets: one in approval or approved still ends
                // the click with nothing built.
                continue;
            }
            showSavedSheet(s.id);
            return;
        }
        if (state == kSheetInApproval)
            question = QStringLiteral("考勤表审批中，不能新建！，是否要查看考勤表？");
        else if (state == kSheetApproved)
            question = QStringLiteral("考勤表已经审批结束（审批通过），不能新建！，是否要查看考勤表？");
        else
            continue;  // a refused sheet stays beside the new one
        if (Dialogs::Message(question, MsgButtons::YesNo) == MsgResult::Yes)
            showSavedSheet(s.id);
        else
            考勤表列表();  // another workstation's sheet may be missing from the tree
        return;
    }
    {
        HourglassCursor wait;
        // A month that cannot be built leaves the grid and its sheet as they were.
        新增考勤表();
    }
    // Set after the build, which puts a whole new sheet into sheet_; an id written earlier would
    // go with the old one.
    sheet_.replacesSheetId = replaces;
    // Makes Command11_Click store the sheet as a new one instead of updating an open one.
    newSheet_ = true;
    Command2->setEnabled(true);
    for (const char* link : {"Label7_2", "Label7_3"})
        if (auto* w = findChild<QWidget*>(QString::fromUtf8(link)))
            w->show();
}

void frm考勤表::新增考勤表()
{
    const QDate month = monthOfText6();
    AttendanceSheet s = BuildMonthSheet(MainConnection(), selectedGroupId_, month.year(), month.month(), Check5->isChecked());
    setSheet(std::move(s));
    markSheetSaved();  // the figures as built: typing changes them
    // A month without lines can't be saved. Submitting waits for the save, as setSheetButtons
    // enables Command10 once the sheet has an id.
    Command11->setEnabled(!sheet_.lines.empty());
    Command10->setEnabled(false);
}

// Saves the sheet as new or as a change to the open one, depending on newSheet_. Both ways share
// the closing steps; each failure returns before them, so the figures still count as unsaved.
void frm考勤表::Command11_Click()
{
    const QDate month = monthOfText6();
    if (Dialogs::Message(QStringLiteral("是否要保存") + month.toString(QStringLiteral("yyyyMM")) + QStringLiteral("月的考勤表？"),
                         MsgButtons::YesNo, MsgIcon::Information, QString()) != MsgResult::Yes)
        return;
    HourglassCursor wait;
    for (QPushButton* b : {Command9, Command17, Command18})
        b->hide();
    Check1->setChecked(false);
    hideDayOverlays();
    try {
        Database& db = MainConnection();
        if (newSheet_) {
            SaveNewAttendanceSheet(db, sheet_, CurrentClerkUser(), GetServerDate().date());
            fillSheetGrid();
            // A new sheet has no node yet, so the tree is rebuilt and the node selected by the id
            // that sheet_ holds after saving. Changing an open sheet needs neither.
            考勤表列表();
            selectSheetNode(sheet_.sheetId);
            Dialogs::Message(QStringLiteral("保存成功！"), MsgButtons::Ok, MsgIcon::None, QString());
        } else {
            SaveOpenAttendanceSheet(db, sheet_, CurrentClerkUser(), GetServerDate().date());
            Dialogs::Message(QStringLiteral("修改成功！"), MsgButtons::Ok, MsgIcon::None, QString());
        }
    } catch (const SheetBuiltElsewhere& e) {
        // The month's sheet another workstation stored is the one to go on with, once the clerk lets
        // his typing go.
        InformExe(e.message());
        // On a no, newSheet_ stays true and the typed figures remain in the grid.
        if (!mayDropFigures())
            return;
        newSheet_ = false;
        showSavedSheet(e.sheetId());
        return;
    } catch (const AppError& e) {
        // Nothing was stored: the sheet stays as it was, new or open, and cannot be submitted.
        InformExe(e.message());
        return;
    }
    hideEditor();
    newSheet_ = false;
    markSheetSaved();
    // setSheetButtons reads the state, so this comes first; Command10 then offers to submit the
    // sheet.
    sheet_.state = kSheetUnsubmitted;
    setSheetButtons();
}

void frm考勤表::Command19_Click()
{
    const QString month = monthOfText6().toString(QStringLiteral("yyyy年MM月"));
    const QString title = month + QStringLiteral("考勤汇总表");
    auto* excel = new frmToExcel(this);
    // The export window isn't modal and no pointer to it is kept, so it frees itself when closed.
    excel->setAttribute(Qt::WA_DeleteOnClose);
    excel->setTag(QStringLiteral("考勤年月：") + month);
    excel->Text1(1)->setText(QStringLiteral("考勤汇总表"));
    // For March 2024 the title reads "2024年03月考勤汇总表".
    excel->Text1(2)->setText(title);
    excel->Config(*MSFlexGrid1, title, title);
    excel->show();
}

// Moves the row highlight to the current cell and opens the editor where typing is allowed. The
// editor's Enter and arrow keys call it too, after moving the cell. Rows 0 and 1 are headings, so
// grid row r shows sheet line r - 2.
void frm考勤表::MSFlexGrid1_Click()
{
    hideEditor();
    FlexGrid* g = MSFlexGrid1;
    if (g->Rows() < 3)
        return;
    const int row = g->Row();
    const int col = g->Col();
    // The grid may have been refilled with fewer rows since the highlight was set, so the
    // remembered row is checked before its colours are cleared.
    if (highlightRow_ >= 2 && highlightRow_ < g->Rows())
        for (int c = 7; c < g->Cols(); ++c) {
            g->setCellBackColorAt(highlightRow_, c, FlexGrid::kNoColor);
            g->setCellForeColorAt(highlightRow_, c, FlexGrid::kNoColor);
        }
    // 0 is a heading row and stands for no highlight.
    highlightRow_ = 0;
    const int lines = static_cast<int>(sheet_.lines.size());
    if (row < 2 || row >= 2 + lines)
        return;
    for (int c = 7; c < g->Cols(); ++c) {
        g->setCellBackColorAt(row, c, PaletteColor(QPalette::Highlight));
        g->setCellForeColorAt(row, c, PaletteColor(QPalette::HighlightedText));
    }
    highlightRow_ = row;
    // The editor opens on the cells a clerk may type: standard figure, night shifts and the items.
    const bool editable = col == 7 || col == 9 || (col >= 10 && col < g->Cols() - 2);
    // With 14 columns the typed ones are 7, 9, 10 and 11; column 8 and the last two stay closed.
    if (editable && sheet_.editable())
        placeEditor();
}

void frm考勤表::placeEditor()
{
    // A fixed place in the top bar, beside the group list.
    const int h = Text6->height();
    // Picture8 is placed in the form's coordinates, hence the mapping. Starting 130 from the bar's
    // right edge with a width of 120 leaves a gap of 10.
    const QPoint at = Picture11->mapTo(this, QPoint(Picture11->width() - 130, (Picture11->height() - h) / 2));
    Picture8->setGeometry(at.x(), at.y(), 120, h);
    Text1->setText(MSFlexGrid1->Text());
    Picture8->show();
    Picture8->raise();
    // With the old figure selected, the first key typed replaces it.
    Text1->selectAll();
    Text1->setFocus();
}

// Puts a typed figure into both the grid and the sheet line behind it, and ignores cells outside
// the typed columns. It recalculates nothing; editorEnter does that next.
void frm考勤表::storeCell(int row, int col, const QString& text)
{
    const int line = row - 2;
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()) || col < 7 || col >= MSFlexGrid1->Cols() - 2 || col == 8)
        return;
    MSFlexGrid1->setTextMatrix(row, col, text);
    SheetLine& l = sheet_.lines[static_cast<size_t>(line)];
    const double v = CellNumber(text);
    // Column 7 shows one of two fields, so the figure goes to the standard hours of a line counted
    // in hours and to the base attendance of any other.
    if (col == 7) {
        (l.countsHours ? l.standardHours : l.baseAttendance) = v;
    } else if (col == 9) {
        l.nights = v;
        l.quantities.hasNightItems = false;
    } else {
        // Column 10 is items[0] and column 12 items[2], so the grid's item columns must keep the
        // order of sheet_.items.
        l.quantities.items[sheet_.items[static_cast<size_t>(col - 10)].code] = v;
    }
}

// Stores the figure, recalculates its line, then moves on as a clerk types: with 14 columns from 7
// to 9, 10, 11 and then column 7 of the next row. After the last line's last item the editor
// closes.
void frm考勤表::editorEnter()
{
    FlexGrid* g = MSFlexGrid1;
    const int row = g->Row();
    const int col = g->Col();
    storeCell(row, col, Text1->text());
    const int line = row - 2;
    if (line >= 0 && line < static_cast<int>(sheet_.lines.size())) {
        // Recalculated before the row is filled again, so the figures that depend on the typed one
        // show at once.
        RecalculateAttendance(sheet_, sheet_.lines[static_cast<size_t>(line)]);
        fillSheetRow(line);
    }
    if (col < g->Cols() - 3) {
        g->setCol(col == 7 ? 9 : col + 1);
        MSFlexGrid1_Click();
    } else if (row < 1 + static_cast<int>(sheet_.lines.size())) {
        g->setRow(row + 1);
        g->setCol(7);
        MSFlexGrid1_Click();
    } else {
        hideEditor();
    }
}

void frm考勤表::hideEditor()
{
    // Focus goes to the grid first; hiding a focused widget would let Qt pass it to some other
    // control.
    if (Picture8->isAncestorOf(QApplication::focusWidget()))
        MSFlexGrid1->setFocus();
    Picture8->hide();
}

// Moves the cell without calling storeCell, unlike editorEnter, so the box is filled afresh from
// the cell it reaches. With three lines the rows run from 2 to 4, and a move past either end stays
// put.
void frm考勤表::editorArrow(int key)
{
    FlexGrid* g = MSFlexGrid1;
    const int lastRow = 1 + static_cast<int>(sheet_.lines.size());
    switch (key) {
    case Qt::Key_Up:
        if (g->Row() > 2)
            g->setRow(g->Row() - 1);
        break;
    case Qt::Key_Down:
        if (g->Row() < lastRow)
            g->setRow(g->Row() + 1);
        break;
    case Qt::Key_Left:
        // Left can reach columns 8 and 6, which aren't typed in: the row stays highlighted there
        // but the editor closes.
        if (g->Col() > 6)
            g->setCol(g->Col() - 1);
        break;
    case Qt::Key_Right:
        if (g->Col() < g->Cols() - 3)
            g->setCol(g->Col() + 1);
        break;
    default:
        return;
    }
    MSFlexGrid1_Click();
}

// True means the key is used up here and must not reach the text box; false lets the box handle
// it.
bool frm考勤表::editorKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        editorEnter();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        editorArrow(e->key());
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    const QString typed = e->text();
    // Keys without printable text, such as Tab or a lone Shift, are left to the box.
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // A filter result of 0 rejects the character, so the key is swallowed. The text already typed
    // goes along, since whether a character fits can depend on it.
    return FilterNumericKey(typed.at(0).unicode(), Text1->text()) == 0;
}
