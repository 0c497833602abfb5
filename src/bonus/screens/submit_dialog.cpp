/*
 * Lets the user put together the ordered list of posts that a bonus form goes through, then
 * submits the form along it. Clicking a department in the tree loads its post holders into the
 * upper grid; choosing one appends a step to route_, which the lower grid displays. The buttons
 * edit route_ first and then redraw the grid from it, so the grid is only a view. Route row r
 * stands for route_[r - 1], because row 0 holds the headings. Submitting passes the steps to
 * SubmitForm and tells the host who comes first before the dialog closes.
 */
#include "bonus/screens/BonusScreens.h"
#include "bonus/screens/screen_parts.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/WidgetFactory.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Bonus;
using namespace BonusUi;

namespace {

// Red sits in the low byte and blue in the high one, the reverse of the usual RRGGBB reading.
constexpr std::uint32_t kHolderColor = 0xFFC0C0;  // RGB(192, 192, 255)

// The text from the first blank on, blank included.
QString FromBlank(const QString& text)
{
    // "007 Li" gives " Li", so the code in front is dropped and the blank remains as separator.
    // Text without a blank gives an empty string.
    const qsizetype i = text.indexOf(u' ');
    return i < 0 ? QString() : text.mid(i);
}

} // namespace

frm奖金及补贴单提交处理::frm奖金及补贴单提交处理(BonusFormHost& host, QWidget* parent) : Form(parent), host_(host)
{
    setObjectName(QStringLiteral("frm奖金及补贴单提交处理"));
    setWindowTitle(QString());
    setModal(true);
    resize(900, 520);
    auto* g = new QGridLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    g->addWidget(TreeView1, 0, 0, 2, 1);
    MSFlexGrid2 = new FlexGrid(this);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setCols(2);
    MSFlexGrid2->setFixedRows(0);
    MSFlexGrid2->setFixedCols(0);
    MSFlexGrid2->setRows(0);
    MSFlexGrid2->setColWidth(0, 2500);
    MSFlexGrid2->setColWidth(1, 2200);
    MSFlexGrid2->setSelectionMode(FlexGrid::flexSelectionByRow);
    for (int c = 0; c < 2; ++c)
        MSFlexGrid2->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
    g->addWidget(MSFlexGrid2, 0, 1);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setCols(4);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);
    // The trailing blanks set the column widths, since each column is made as wide as its padded
    // heading measures.
    const QStringList heads = {QStringLiteral("序") + QString(1, u' '), QStringLiteral("部门") + QString(36, u' '),
                               QStringLiteral("岗位") + QString(32, u' '), QStringLiteral("审批人") + QString(12, u' ')};
    for (int c = 0; c < 4; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, heads[c]);
        MSFlexGrid1->setColWidth(c, MSFlexGrid1->textWidthTwips(heads[c]));
        MSFlexGrid1->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
        MSFlexGrid1->setFixedAlignment(c, FlexGrid::flexAlignLeftCenter);
    }
    g->addWidget(MSFlexGrid1, 1, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = Make::Button(this, QString::fromUtf8(name), caption);
        buttons->addWidget(b);
        return b;
    };
    Command6 = button("Command6", QStringLiteral("选择"));
    Command2 = button("Command2", QStringLiteral("移除"));
    Command8[0] = button("Command8(0)", QStringLiteral("▼"));
    Command8[1] = button("Command8(1)", QStringLiteral("▲"));
    buttons->addStretch();
    Command3 = button("Command3", QStringLiteral("提交"));
    Command1 = button("Command1", QStringLiteral("关闭"));
    g->addLayout(buttons, 0, 2, 2, 1);
    // Both buttons depend on the route, which starts empty. submit() reads the first step without
    // checking, so Command3 must stay disabled while route_ is empty.
    Command3->setEnabled(false);
    Command2->setEnabled(false);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) {
        // Kept together with the code that 员工列表 stores, because choose() copies both into the new
        // step.
        holderDeptText_ = n ? n->text(0) : QString();
        员工列表(DepartmentCodeOf(n));
    });
    connect(Command6, &QPushButton::clicked, this, [this] { choose(); });
    connect(Command2, &QPushButton::clicked, this, [this] { remove(); });
    connect(Command8[0], &QPushButton::clicked, this, [this] { move(1); });
    connect(Command8[1], &QPushButton::clicked, this, [this] { move(-1); });
    connect(Command3, &QPushButton::clicked, this, [this] { submit(); });
    connect(Command1, &QPushButton::clicked, this, [this] { reject(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] {
        if (!route_.empty())
            showRoute(MSFlexGrid1->Row());
    });

    try {
        FillDepartmentTree(TreeView1, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition));
    } catch (const std::exception& e) {
        // A failed load is reported and the dialog still opens, with no departments to pick from.
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
}

void frm奖金及补贴单提交处理::员工列表(const QString& dept)
{
    holderDept_ = dept;
    try {
        holders_ = HoldersOfDepartment(MainConnection(), dept, false);
    } catch (const std::exception& e) {
        // Holders of the previously clicked department must not stay, or choose() would pair them
        // with the new department code.
        holders_.clear();
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
    // This grid has no heading row, so row i is holders_[i].
    MSFlexGrid2->setRows(static_cast<int>(holders_.size()));
    for (size_t i = 0; i < holders_.size(); ++i) {
        const int row = static_cast<int>(i);
        MSFlexGrid2->setTextMatrix(row, 0, holders_[i].post + u' ' + holders_[i].postName);
        MSFlexGrid2->setTextMatrix(row, 1, holders_[i].staffNo + u' ' + holders_[i].name);
        MSFlexGrid2->setCellBackColorAt(row, 1, kHolderColor);
    }
    if (!holders_.empty())
        MSFlexGrid2->setRow(static_cast<int>(holders_.size()) - 1);
}

void frm奖金及补贴单提交处理::choose()
{
    // Also protects the clamp below, whose upper bound would be -1 for an empty list.
    if (holders_.empty())
        return;
    const int row = std::clamp(MSFlexGrid2->Row(), 0, static_cast<int>(holders_.size()) - 1);
    // The step holds its own copies of the texts, so clicking another department later leaves it
    // unchanged.
    route_.push_back({holderDept_, holderDeptText_, holders_[static_cast<size_t>(row)].post,
                      MSFlexGrid2->TextMatrix(row, 0), MSFlexGrid2->TextMatrix(row, 1)});
    showRoute(static_cast<int>(route_.size()));
    Command3->setEnabled(true);
    // Undoes the enabling done by showRoute(): after adding a step, removal waits until a route
    // row is clicked or a move button is pressed.
    Command2->setEnabled(false);
}

void frm奖金及补贴单提交处理::showRoute(int current)
{
    MSFlexGrid1->setRows(static_cast<int>(route_.size()) + 1);
    for (size_t i = 0; i < route_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        MSFlexGrid1->setTextMatrix(row, 0, QString::number(row));
        MSFlexGrid1->setTextMatrix(row, 1, route_[i].deptText);
        MSFlexGrid1->setTextMatrix(row, 2, route_[i].postText);
        MSFlexGrid1->setTextMatrix(row, 3, route_[i].holderText);
    }
    // Row 0 or a row past the end changes neither the selection nor Command2.
    if (current >= 1 && current <= static_cast<int>(route_.size())) {
        MSFlexGrid1->setRow(current);
        // Columns 0 to 3 are selected so that the whole step is highlighted.
        MSFlexGrid1->setCol(0);
        MSFlexGrid1->setColSel(3);
        Command2->setEnabled(true);
    }
}

void frm奖金及补贴单提交处理::move(int step)
{
    const int row = MSFlexGrid1->Row();
    const int target = row + step;
    // The first step cannot go up nor the last one down; the route is then just redrawn with the
    // same row current.
    if (route_.empty() || row < 1 || target < 1 || target > static_cast<int>(route_.size())) {
        showRoute(row);
        return;
    }
    // With row 2 and step 1, route_[1] and route_[2] change places and row 3 becomes current, so
    // repeated clicks carry the same step along.
    std::swap(route_[static_cast<size_t>(row - 1)], route_[static_cast<size_t>(target - 1)]);
    showRoute(target);
}

void frm奖金及补贴单提交处理::remove()
{
    const int row = MSFlexGrid1->Row();
    if (route_.empty() || row < 1)
        return;
    if (!Dialogs::Ask(route_[static_cast<size_t>(row - 1)].holderText + u'?'))
        return;
    route_.erase(route_.begin() + (row - 1));
    if (route_.empty()) {
        // Keeps the heading row only.
        MSFlexGrid1->setRows(1);
        Command2->setEnabled(false);
        Command3->setEnabled(false);
        return;
    }
    // The following step moves into the freed row and becomes current. Removing row 3 of 3 leaves
    // two steps, so row 2 is taken.
    showRoute(std::min(row, static_cast<int>(route_.size())));
}

void frm奖金及补贴单提交处理::submit()
{
    // Only the department and post codes are submitted; the holder's name is for display.
    std::vector<RouteStep> route;
    for (const Step& s : route_)
        route.push_back({s.dept, s.post});
    try {
        // The date comes from GetServerDate(), inside the try so that its failure is reported as
        // well.
        SubmitForm(MainConnection(), host_.formNumber(), route, GetServerDate().date());
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
        // The dialog stays open with route_ intact, so the user can try again.
        return;
    }
    const Step& first = route_.front();
    // A post text "03 Clerk" and holder text "007 Li" contribute " Clerk [ Li]"; the codes are
    // left out.
    host_.formSubmitted(FromBlank(first.deptText) + FromBlank(first.postText) + QStringLiteral(" [") +
                        FromBlank(first.holderText) + u']');
    accept();
}
