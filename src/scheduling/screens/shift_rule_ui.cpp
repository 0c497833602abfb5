/*
 * Helpers for screens that plan shifts: they fill the department chooser, list the shift codes,
 * explain a code in a tooltip and save a schedule after a question. The scope returned by
 * LoadDepartmentChoice is the kind SaveScheduleAfterAsking needs later, so a screen has to keep
 * it. The legend likewise stays with the caller and feeds the list, the tooltips and the save.
 */
#include "scheduling/screens/shift_rule_ui.h"

#include "attendance/screens/ClosedDaysPrompt.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/ClosedScheduleDays.h"
#include "scheduling/SchedulingScope.h"
#include "scheduling/ShiftRules.h"
#include "scheduling/TimeSlots.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolTip>
#include <QTreeWidget>

namespace RuleUi {

void FillDepartmentChoice(QTreeWidget* tree, Database& db, const SchedulingScope& scope)
{
    tree->clear();
    switch (scope.kind) {
    case SchedulingScope::Kind::AllDepartments:
        FillDepartmentTree(tree, DepartmentTree::Load(db, SiblingOrder::Code));
        break;
    case SchedulingScope::Kind::Unit:
        for (const CodeName& d : scope.departments)
            tree->addTopLevelItem(MakeDepartmentNode(d.code, d.name));
        break;
    case SchedulingScope::Kind::None:
        break;
    }
}

SchedulingScope LoadDepartmentChoice(Database& db, QTreeWidget* tree, QLineEdit* dept, QWidget* chooserButton,
                                     std::initializer_list<QWidget*> locked)
{
    SchedulingScope scope = ClerkSchedulingScope(db, CurrentClerkUser(), SchedUi::Today());
    FillDepartmentChoice(tree, db, scope);
    // With no department allowed, the tree is empty and its button is hidden. The box then shows
    // the user's own department, while the caller's locked widgets are disabled.
    if (!scope.allowsAny()) {
        Dialogs::Message(QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
        for (QWidget* w : locked)
            w->setEnabled(false);
        dept->setText(CurrentDeptName());
        // The text is only the name; the code travels in the tag, as in TakeDepartment.
        SetTag(dept, CurrentDeptCode());
        chooserButton->hide();
    }
    return scope;
}

void TakeDepartment(const QTreeWidgetItem* node, QLineEdit* dept, QTreeWidget* tree)
{
    dept->setText(node->text(0));
    SetTag(dept, DepartmentCodeOf(node));
    tree->hide();
}

void ShowUserInStatusBar(QStatusBar* bar)
{
    SetStatusPanel(bar, 2, u' ' + CurrentDeptName());
    SetStatusPanel(bar, 4, u' ' + CurrentPostName());
}

void FillLegendGrid(FlexGrid* grid, const ShiftLegend& legend, bool colourColumn)
{
    // The slot id goes in the last column, 11 when column 10 shows the colour and 10 otherwise.
    const int last = colourColumn ? 11 : 10;
    grid->setRows(1);
    // One header, one fixed line for rest, then the legend: five entries make seven rows, starting
    // at row 2.
    grid->setRows(2 + static_cast<int>(legend.rows.size()));
    const QString none = QStringLiteral("--");
    const QStringList rest = {QStringLiteral("1"), legend.categoryName, kRestShiftCode, QStringLiteral("休息"),
                              none, none, none, none, none, none};
    for (int c = 0; c < rest.size(); ++c)
        grid->setTextMatrix(1, c, rest[c]);
    if (colourColumn)
        grid->setTextMatrix(1, 10, none);
    // Rest has no slot, so its id text is empty and its row data is 0.
    grid->setTextMatrix(1, last, QString());
    grid->setRowData(1, 0);
    int row = 2;
    for (const LegendRow& r : legend.rows) {
        const QStringList cells = {QString::number(row), legend.categoryName, r.code, r.name, r.start, r.end,
                                   QString::number(r.dayOffset), r.capacity ? QString::number(*r.capacity) : QString(),
                                   r.from.toString(QStringLiteral("yyyy-MM-dd")),
                                   r.to.isValid() ? r.to.toString(QStringLiteral("yyyy-MM-dd")) : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            grid->setTextMatrix(row, c, cells[c]);
            const int need = grid->textWidthTwips(cells[c]) + 90;
            if (need > grid->ColWidth(c))
                grid->setColWidth(c, need);
        }
        if (colourColumn)
            grid->setCellBackColorAt(row, 10, r.colour);
        grid->setTextMatrix(row, last, QString::number(r.slotId));
        grid->setRowData(row, r.slotId);
        ++row;
    }
    grid->setColWidth(last, 0);
    grid->setRow(grid->Rows() - 1);
}

namespace {

// Being a child of the grid, the filter is deleted with it. The legend is only pointed to and read
// on each hover, so it must live as long as the grid.
class CodeTips : public QObject {
public:
    CodeTips(FlexGrid* grid, int firstRow, int firstCol, const ShiftLegend* legend)
        : QObject(grid), grid_(grid), firstRow_(firstRow), firstCol_(firstCol), legend_(legend)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex at = grid_->indexAt(help->pos());
        // The model does not count fixed rows but TextMatrix does: with two fixed rows, model row
        // 0 is grid row 2.
        const int row = at.row() + grid_->FixedRows();
        const std::optional<QString> tip = at.isValid() && row >= firstRow_ && at.column() >= firstCol_
                                               ? legend_->tooltip(grid_->TextMatrix(row, at.column()))
                                               : std::nullopt;
        if (tip)
            QToolTip::showText(help->globalPos(), *tip, grid_->viewport());
        else
            QToolTip::hideText();
        // The event ends here even without a tip, so no default tooltip follows.
        return true;
    }

private:
    FlexGrid* grid_;
    int firstRow_;
    int firstCol_;
    const ShiftLegend* legend_;
};

} // namespace

void InstallCodeTips(FlexGrid* grid, int firstRow, int firstCol, const ShiftLegend* legend)
{
    // In a scroll area the viewport receives the tooltip events, and indexAt expects positions
    // relative to it.
    grid->viewport()->installEventFilter(new CodeTips(grid, firstRow, firstCol, legend));
}

// Needs a valid date: dayOfWeek() is then 1 to 7, but 0 for an invalid one, which falls outside
// the array.
QString WeekdayName(const QDate& day)
{
    static const char16_t* const names[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    return QString::fromUtf16(names[day.dayOfWeek() - 1]);
}

void Remind(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提醒！"));
}

// Returns true only after a completed save; a refusal, a No, a save that SaveWithClosedDays
// reports as not done and an error all give false.
bool SaveScheduleAfterAsking(const SchedulingScope& scope, const ShiftLegend& legend, const ScheduleSave& plan,
                             const QString& question)
{
    try {
        Database& db = MainConnection();
        // Approved days are checked before the question, so the user is not asked about a save
        // that would be refused.
        const QString locked = ApprovedDayRefusal(db, plan);
        if (!locked.isEmpty()) {
            SchedUi::Plain(locked);
            return false;
        }
        if (Dialogs::Message(question, MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("提醒")) != MsgResult::Yes)
            return false;
        if (!SaveWithClosedDays([&](const ClosedDaysConsent& consent) { SaveScheduleRange(db, scope, legend, plan, consent); }))
            return false;
    } catch (const AppError& e) {
        Remind(e.message());
        return false;
    }
    return true;
}

} // namespace RuleUi
