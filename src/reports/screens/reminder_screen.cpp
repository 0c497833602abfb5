/*
 * Shows staff reminder lists for chosen departments: the user ticks departments in one tree and
 * clicks a reminder kind in the other, which fills the grid. The constructor builds the widgets
 * and then calls load, which sets scope_ and fills both trees; a click on a kind goes through
 * TreeView2_NodeClick to runList. runList queries the ticked departments as narrowed by scope_,
 * fills the grid and sets contractList_ and keys_. A double click sorts the grid and, in the
 * contract list, uses those two to hand the row's contract to ReminderContractOpener. Export takes
 * its title from the heading that runList sets.
 */
#include "reports/screens/ReminderScreen.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/Departments.h"
#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"
#include "staff/StaffBrowserLink.h"

#include <QApplication>
#include <QGridLayout>
#include <QTreeWidgetItemIterator>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ReportUi;

namespace {

// Header of the grid until the first list is run; runList then replaces it with the ReminderFormat
// of the chosen kind.
const QString kDesignFormat = QStringLiteral("<序|<部门|<岗位|<工号|<姓名|<性别|<年龄|<员工类别|<工种|<入职日期");
constexpr ReminderKind kKinds[] = {ReminderKind::Retirement, ReminderKind::ContractExpiry,
                                   ReminderKind::CertificateReview, ReminderKind::ProbationEnd};
// Pairs with kKinds by position, so Retirement goes with "T" and ProbationEnd with "Z". A new kind
// needs an entry in both arrays and a higher bound in the loop of load.
const char* const kKeys[] = {"T", "H", "C", "Z"};

QLabel* progressPanel(QStatusBar* bar)
{
    return bar->findChild<QLabel*>(QStringLiteral("Panel5"));
}

} // namespace

// Hook through which a contract screen can be plugged in without this screen knowing it. The
// function-local static is built on the first call, so it can be assigned during start-up in any
// order. It is empty until assigned, which MSFlexGrid1_DblClick tests before calling it.
std::function<void(const ContractRequest&)>& ReminderContractOpener()
{
    static std::function<void(const ContractRequest&)> opener;
    return opener;
}

frm人事信息提醒::frm人事信息提醒(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事信息提醒"));
    setWindowTitle(QStringLiteral("人事信息提醒"));
    MaximiseOnActivation(this);

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("Picture3"));
    left->setMaximumWidth(260);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(Make::Label(left, QStringLiteral("选择部门"), "Label1"));
    head->addStretch();
    Check1 = Make::Check(left, "Check1", QStringLiteral("全选"));
    head->addWidget(Check1);
    l->addLayout(head);
    TreeView1 = Make::Tree(left, "TreeView1");
    l->addWidget(TreeView1, 2);
    l->addWidget(Make::Label(left, QStringLiteral("选择类别"), "Label2"));
    TreeView2 = Make::Tree(left, "TreeView2");
    l->addWidget(TreeView2, 1);
    auto* picture1 = new QWidget(left);
    picture1->setObjectName(QStringLiteral("Picture1"));
    auto* p1 = new QGridLayout(picture1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(Make::Label(picture1, QStringLiteral("距现在"), "Label3"), 0, 0);
    Text1 = new QLineEdit(picture1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaximumWidth(60);
    p1->addWidget(Text1, 0, 1);
    Label4 = Make::Label(picture1, QStringLiteral("天内到期"), "Label4");
    p1->addWidget(Label4, 0, 2);
    // MakeLinkLabel returns a flat push button, not a QLabel, which is why QPushButton::clicked is
    // connected for it below.
    auto* label6 = MakeLinkLabel(picture1, "Label6", QStringLiteral("输出EXCEL"));
    auto* label7 = MakeLinkLabel(picture1, "Label7", QStringLiteral("退出"));
    p1->addWidget(label6, 1, 0, 1, 2);
    p1->addWidget(label7, 1, 2);
    l->addWidget(picture1);

    Label5 = Make::Label(this, QStringLiteral("提醒"), "Label5");
    Label5->setAlignment(Qt::AlignCenter);
    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", kDesignFormat);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);
    auto* right = new QVBoxLayout;
    right->addWidget(Label5);
    right->addWidget(MSFlexGrid1, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(left);
    top->addLayout(right, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    StatusBar1 = MakeUserStatusBar(this);
    main->addWidget(StatusBar1);

    // clicked fires for the user's own clicks and not for setChecked. The tree's signals are held
    // back while the nodes are set, so no itemChanged handler runs for each of them; the model's
    // signals are separate, so the view still repaints.
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        const QSignalBlocker quiet(TreeView1);
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView2_NodeClick(node); });
    connect(label6, &QPushButton::clicked, this, [this] { exportList(); });
    connect(label7, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] { MSFlexGrid1_DblClick(); });
    CascadeTicks(TreeView1);

    // Comes last because load fills the two trees created above.
    load();
}

// Defined here because GridSorter's unique_ptr needs the complete sorter type to delete it, and
// GridSort.h supplies that type.
frm人事信息提醒::~frm人事信息提醒() = default;

// Decides what the user may report on and fills both trees to match. scope_ is set before the tree
// is filled in either branch, and runList applies it again to the ticks, so the tree alone does
// not decide what is queried.
void frm人事信息提醒::load()
{
    try {
        Database& db = MainConnection();
        DepartmentTreeStyle style;
        style.checkable = true;
        style.icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        if (ReportScope::ClerkHasCompanyScope(db, CurrentClerkUser(), ScopeRule::DepartmentOrPostHr)) {
            scope_ = ReportScope::Company();
            FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::Code), style);
        } else {
            // Anyone else sees his own department alone.
            scope_ = ReportScope::OwnDepartment(CurrentDeptCode());
            // The tree stays empty when the user has no department code or when LoadDepartment
            // finds no such department.
            TreeView1->clear();
            if (!CurrentDeptCode().isEmpty())
                if (const auto dept = LoadDepartment(db, CurrentDeptCode()))
                    TreeView1->addTopLevelItem(MakeDepartmentNode(dept->code, dept->name, style));
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    // Stands outside the try block, so the reminder kinds are listed even when reading the
    // departments has failed.
    TreeView2->clear();
    for (int i = 0; i < 4; ++i) {
        // Passing TreeView2 to the constructor appends the node and gives the tree ownership of
        // it.
        auto* node = new QTreeWidgetItem(TreeView2, {ReminderName(kKinds[i])});
        node->setData(0, Qt::UserRole, QString::fromLatin1(kKeys[i]));
        node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    }
}

// Finds the kind by the node's text, not by the key in its UserRole. This works because load took
// the texts from the same ReminderName; a text that matches no kind does nothing.
void frm人事信息提醒::TreeView2_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    for (ReminderKind kind : kKinds)
        if (node->text(0) == ReminderName(kind)) {
            runList(kind);
            return;
        }
}

void frm人事信息提醒::runList(ReminderKind kind)
{
    HourglassCursor wait;
    QLabel* progress = progressPanel(StatusBar1);
    progress->setText(QStringLiteral("正在统计,请稍后…"));
    Label5->setText(ReminderName(kind));
    try {
        Database& db = MainConnection();
        // The ticks are read afresh on each run and passed through scope_ before they reach the
        // query.
        const QStringList codes = scope_.restrict(TickedDepartmentCodes(TreeView1));
        const ReminderList list = ListReminders(db, kind, codes, GetServerDate().date());
        Text1->setText(QString::number(list.threshold));
        Label4->setText(ReminderUnit(kind));
        // Drops the previous list's columns first, so a list with fewer columns does not keep
        // leftovers from a wider one.
        MSFlexGrid1->setCols(1);
        MSFlexGrid1->setFormatString(ReminderFormat(kind));
        MSFlexGrid1->setRowHeightTwips(0, 360);
        // The columns differ from list to list, so each run gets a new sorter. Adding starts at
        // column 1, which leaves the running number in column 0 out of the sort keys.
        GridSorter = std::make_unique<cColFlexGridSortColumn>();
        GridSorter->Clear();
        GridSorter->setGrid(MSFlexGrid1);
        for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
            GridSorter->Add(c, true, FlexGrid::flexSortStringAscending, FlexGrid::flexSortStringDescending);
        std::vector<QStringList> rows;
        rows.reserve(list.rows.size());
        // Puts a running number before the texts of each row. rows.size() is still the count
        // before the push, so the first row gets 1.
        for (const QStringList& r : list.rows)
            rows.push_back(QStringList{QString::number(rows.size() + 1)} + r);
        ReportGridStyle style;
        // Switches striping off: fillRows stripes from this column up to Cols() - 1 at most, so
        // with 10 columns the loop would start at 10 and end at 9. The -1 below makes it return
        // before it sizes columns.
        style.stripeFirstCol = MSFlexGrid1->Cols();
        style.sizeFirstCol = -1;
        FillReportGrid(*MSFlexGrid1, rows, style, this);
        // Each contract row keeps its key, so a sorted row still opens its own contract.
        contractList_ = kind == ReminderKind::ContractExpiry;
        keys_ = list.keys;
        // Row data holds the index into keys_ plus one, so an unset 0 can't pass for the first
        // key. The third contract, keys_[2], gets the value 3 in grid row 3; row 0 is the header.
        if (contractList_)
            for (size_t i = 0; i < keys_.size(); ++i)
                MSFlexGrid1->setRowData(static_cast<int>(i) + 1, static_cast<qint64>(i) + 1);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    progress->setText(QStringLiteral("统计完成!"));
}

void frm人事信息提醒::MSFlexGrid1_DblClick()
{
    if (GridSorter)
        GridSorter->Sort();
    // Numbers the rows again after the sort, so column 0 counts 1, 2, 3 in the order now shown.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    // Lists other than contracts end here, as do double clicks on the header or outside the rows.
    const int row = MSFlexGrid1->MouseRow();
    if (!contractList_ || row < 1 || row >= MSFlexGrid1->Rows())
        return;
    const qint64 index = MSFlexGrid1->RowData(row);
    // Checked before the cast to size_t, where a negative value would turn into a huge index. A
    // value of 3 leads to keys_[2].
    if (index < 1 || index > static_cast<qint64>(keys_.size()))
        return;
    const ReminderContractKey& key = keys_[static_cast<size_t>(index - 1)];
    if (!ReminderContractOpener()) {
        ShowNotYetAvailable();
        return;
    }
    ContractRequest request;
    request.recordId = key.recordId;
    request.contractNo = key.contractNo;
    request.status = key.contractNo;
    request.staffNo = key.staffNo;
    request.name = key.name;
    request.category = key.category;
    ReminderContractOpener()(request);
}

void frm人事信息提醒::exportList()
{
    // Follows the heading, so the export is named after the last list chosen. Before any run the
    // heading is 提醒 and the title becomes 提醒列表.
    const QString title = Label5->text() + QStringLiteral("列表");
    try {
        // GetServerDate is called inside the try block, so a failure to get the date is reported
        // like a failed export.
        ShowExport(this, *MSFlexGrid1, title, title,
                   QStringLiteral("统计日期：") + GetServerDate().date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}
