/*
 * Builds the form and keeps its month grid filled for the selected department, year and month. A
 * changed year or month goes through monthChanged, which lays out the day columns and then calls
 * 员工列表; a clicked department or sort option calls 员工列表 directly. That method fills grid_ and
 * records_ in step, so one row number serves both, and gridClick relies on this when it opens the
 * month window or the day panel. monthGridClick needs no database, since 考勤记录信息 has already put
 * the punch texts into the month grid.
 */
#include "scheduling/screens/ViewerScreen.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/ScheduleWriter.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SchedUi;

namespace {

// Columns 0 to 5 describe the employee, so day d stands in column d + 5: day 1 in column 6, day 31
// in column 36. The day offsets written as 5 below have to move together with this constant.
constexpr int kFirstDayCol = 6;
const QString kOrange = QStringLiteral("color: rgb(255, 128, 0);");

// Pads with a zero, so 3 gives "03"; month() reads that text back as 3.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A kind without a legend colour gives kNoColor, and 员工列表 then leaves the cell unpainted.
// gridClick reads the painted colour back to tell a rest day from an unscheduled one, so these
// colours are data as well as decoration.
std::uint32_t colourOf(ViewerDayKind kind)
{
    switch (kind) {
    case ViewerDayKind::DayWork: return kViewerDayWorkColour;
    case ViewerDayKind::NightWork: return kViewerNightWorkColour;
    case ViewerDayKind::Rest: return kViewerRestColour;
    default: return FlexGrid::kNoColor;
    }
}

QPushButton* closeImage(QWidget* parent, const char* name)
{
    QPushButton* b = Make::FlatButton(parent, name, QStringLiteral("×"));
    b->setFixedSize(20, 20);
    return b;
}

// A pop-up panel laid over the form: a title and a close image in its first row.
QFrame* popup(QWidget* parent, const char* name, const char* titleName, const QString& title, const char* closeName,
              QVBoxLayout*& body)
{
    // The panel is put into no layout of its parent, so it floats over the other widgets. The
    // caller receives the inner layout through body and adds its content below the title row.
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    body = new QVBoxLayout(panel);
    body->setContentsMargins(4, 2, 4, 4);
    auto* head = new QHBoxLayout;
    head->addWidget(Make::Label(panel, title, titleName));
    head->addStretch();
    head->addWidget(closeImage(panel, closeName));
    body->addLayout(head);
    panel->hide();
    return panel;
}

} // namespace

// Creates the widgets, connects the signals and then loads the data; loading_ holds monthChanged
// back until the very end, so the first month is read once.
frm员工排班及出勤情况::frm员工排班及出勤情况(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工排班及出勤情况"));
    setWindowTitle(QStringLiteral("员工排班及出勤情况"));
    QFont titleFont(QStringLiteral("微软雅黑"), 12);

    auto* treeTitle = Make::Label(this, QStringLiteral("部门列表"), "Label1_0");
    treeTitle->setFont(titleFont);
    treeTitle->setStyleSheet(kOrange);
    tree_ = Make::Tree(this, "TreeView1");
    tree_->setMinimumWidth(180);
    tree_->setMaximumWidth(260);
    auto* gridTitle = Make::Label(this, QStringLiteral("排班情况"), "Label1_1");
    gridTitle->setFont(titleFont);
    gridTitle->setStyleSheet(kOrange);
    byStaffNo_ = new QRadioButton(QStringLiteral("按工号排序"), this);
    byStaffNo_->setObjectName(QStringLiteral("Option1_0"));
    byStaffNo_->setChecked(true);
    byCategory_ = new QRadioButton(QStringLiteral("按岗位类别排序"), this);
    byCategory_->setObjectName(QStringLiteral("Option1_1"));
    // The order of the titles fixes the column numbers used below: 3 is 工号, 4 is 姓名 and 5 holds
    // 查看.
    grid_ = Make::Grid(this, "MSFlexGrid1", QStringLiteral("序 |<岗位类别        |<岗位                      |<工号       |<姓名     |^考勤查看"));
    grid_->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    grid_->setFixedCols(1);
    grid_->setMinimumSize(200, 150);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("QWidget#Picture1 { background: rgb(224, 224, 224); }"));
    yearBox_ = Make::Edit(bar, "Text1_0");
    monthBox_ = Make::Edit(bar, "Text1_1");
    for (QLineEdit* e : {yearBox_, monthBox_}) {
        e->setReadOnly(true);
        e->setFixedWidth(48);
    }
    auto* pickYear = Make::Button(bar, "Command2_0", QStringLiteral("…"));
    auto* pickMonth = Make::Button(bar, "Command2_1", QStringLiteral("…"));
    pickYear->setFixedWidth(24);
    pickMonth->setFixedWidth(24);
    auto* exit = Make::Button(bar, "Command1", QStringLiteral("退出"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->addWidget(Make::Label(bar, QStringLiteral("年月"), "Label1_2"));
    barLayout->addWidget(yearBox_);
    barLayout->addWidget(pickYear);
    barLayout->addWidget(monthBox_);
    barLayout->addWidget(pickMonth);
    barLayout->addSpacing(12);
    auto* legend = new QFrame(bar);
    legend->setObjectName(QStringLiteral("Shape2"));
    legend->setFrameShape(QFrame::Box);
    auto* legendLayout = new QHBoxLayout(legend);
    legendLayout->setContentsMargins(4, 1, 4, 1);
    // 未知 shows the window background because such days stay unpainted in the grid; gridClick gives
    // the day panel's band the same colour for them.
    const struct {
        const char* box;
        std::uint32_t colour;
        const char* caption;
        const char16_t* text;
    } entries[] = {{"Label4_0", kViewerDayWorkColour, "Label1_3", u"白班"},
                   {"Label4_1", kViewerNightWorkColour, "Label1_4", u"夜班"},
                   {"Label4_2", kViewerRestColour, "Label1_5", u"休息"},
                   {"Label4_3", kVbWindowBackground, "Label1_6", u"未知"}};
    for (const auto& e : entries) {
        legendLayout->addWidget(ColourBox(legend, e.box, e.colour, QSize(24, 16)));
        legendLayout->addWidget(Make::Label(legend, QString::fromUtf16(e.text), e.caption));
    }
    legendLayout->addWidget(ColourBox(legend, "Label4_4", kVbWindowBackground, QSize(24, 16), kPunchMark));
    legendLayout->addWidget(Make::Label(legend, QStringLiteral("有考勤记录"), "Label1_18"));
    barLayout->addWidget(legend);
    barLayout->addStretch();
    barLayout->addWidget(exit);

    status_ = MakeStatusBar(this, {StatusPanel::Text, StatusPanel::Wide});
    SetStatusPanel(status_, 1, QStringLiteral("员工排班及出勤情况"));
    SetStatusPanel(status_, 2, QStringLiteral("就绪"));

    auto* left = new QVBoxLayout;
    left->addWidget(treeTitle);
    left->addWidget(tree_, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(gridTitle);
    options->addStretch();
    options->addWidget(byStaffNo_);
    options->addWidget(byCategory_);
    auto* right = new QVBoxLayout;
    right->addLayout(options);
    right->addWidget(grid_, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 0);
    main->addLayout(top, 1);
    main->addWidget(bar);
    main->addWidget(status_);

    // The two lists belong to the form but to no layout, so they can open over it. Their fixed
    // size lets openList use height() before a list has been shown.
    years_ = new QListWidget(this);
    years_->setObjectName(QStringLiteral("List1"));
    months_ = new QListWidget(this);
    months_->setObjectName(QStringLiteral("List2"));
    for (QListWidget* l : {years_, months_}) {
        l->setFixedSize(70, 200);
        l->hide();
    }

    // The day panel.
    QVBoxLayout* body = nullptr;
    dayPanel_ = popup(this, "Picture5", "Label1_16", QStringLiteral("考勤处理情况"), "Image1_2", body);
    band_ = new QFrame(dayPanel_);
    band_->setObjectName(QStringLiteral("Shape1"));
    // Needed for the palette colour that gridClick gives the band, taken from the clicked cell.
    band_->setAutoFillBackground(true);
    auto* bandLayout = new QGridLayout(band_);
    dayHeader_ = Make::Label(band_, {}, "Label1_10");
    bandLayout->addWidget(dayHeader_, 0, 0, 1, 4);
    // The order sets the meaning of times_: 0 and 1 are the scheduled start and end, 2 and 3 the
    // actual ones. Each value goes one column to the right of its caption.
    const struct {
        const char* caption;
        const char16_t* text;
        const char* value;
        int row, col;
        const char* style;
    } lines[] = {{"Label1_12", u"排班 上班时间", "Label2_0", 1, 0, "color: rgb(255, 128, 0);"},
                 {"Label1_13", u"下班时间", "Label2_1", 1, 2, "color: rgb(255, 128, 0);"},
                 {"Label1_15", u"实际 上班时间", "Label2_2", 2, 0, "color: rgb(0, 0, 255);"},
                 {"Label1_14", u"下班时间", "Label2_3", 2, 2, "color: rgb(0, 0, 255);"}};
    for (int i = 0; i < 4; ++i) {
        QLabel* caption = Make::Label(band_, QString::fromUtf16(lines[i].text), lines[i].caption);
        caption->setStyleSheet(QString::fromLatin1(lines[i].style));
        bandLayout->addWidget(caption, lines[i].row, lines[i].col);
        times_[static_cast<size_t>(i)] = Make::Label(band_, {}, lines[i].value);
        times_[static_cast<size_t>(i)]->setMinimumWidth(110);
        bandLayout->addWidget(times_[static_cast<size_t>(i)], lines[i].row, lines[i].col + 1);
    }
    body->addWidget(band_);
    // Row 0 takes the titles and row 1 the times; 考勤记录列表 adds a column per punch, so the grid
    // starts with none.
    punchGrid_ = Make::Grid(dayPanel_, "MSFlexGrid4", QString());
    punchGrid_->setRows(2);
    punchGrid_->setFixedCols(0);
    punchGrid_->setCols(0);
    punchGrid_->setFixedHeight(56);
    body->addWidget(punchGrid_);
    itemGrid_ = Make::Grid(dayPanel_, "MSFlexGrid5", QStringLiteral("序 |<考勤项目            |>数量|<说明                                        "));
    itemGrid_->setFixedCols(1);
    itemGrid_->setFixedHeight(110);
    body->addWidget(itemGrid_);
    body->addWidget(Make::Label(dayPanel_, QStringLiteral("考勤数据匹配情况"), "Label1_17"));
    remark_ = Make::MultiLine(dayPanel_, QStringLiteral("Text2"));
    remark_->setReadOnly(true);
    remark_->setFixedHeight(56);
    body->addWidget(remark_);
    // The fixed size makes width() and height() right while the panel is still hidden, which
    // gridClick needs to place it.
    dayPanel_->setFixedSize(460, 380);
    marker_ = new QFrame(this);
    marker_->setObjectName(QStringLiteral("Picture3"));
    marker_->setAutoFillBackground(true);
    {
        QPalette p = marker_->palette();
        p.setColor(QPalette::Window, VbColor(kVbHighlight));
        marker_->setPalette(p);
    }
    marker_->hide();

    // The month window and its punch box.
    monthWindow_ = popup(this, "Picture2", "Label1_7", QStringLiteral("考勤情况"), "Image1_0", body);
    auto* whoRow = new QHBoxLayout;
    who_ = Make::Label(monthWindow_, {}, "Label1_8");
    when_ = Make::Label(monthWindow_, {}, "Label1_9");
    for (QLabel* l : {who_, when_})
        l->setStyleSheet(QStringLiteral("color: rgb(0, 128, 128);"));
    whoRow->addWidget(who_);
    whoRow->addStretch();
    whoRow->addWidget(when_);
    body->addLayout(whoRow);
    monthGrid_ = Make::Grid(monthWindow_, "MSFlexGrid2", QStringLiteral("^日期 |^排班上下班时间                                     |^考勤             |^考勤             "
                                     "|^考勤             |^考勤             |^更多    |"));
    monthGrid_->setFixedCols(1);
    // Column 7 has no title and no width: it carries the full punch text of the day, which
    // monthGridClick splits for the punch box.
    monthGrid_->setColWidth(7, 0);
    for (int c = 0; c < monthGrid_->Cols(); ++c)
        monthGrid_->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    body->addWidget(monthGrid_, 1);
    monthWindow_->setFixedSize(720, 440);
    // The box is a child of the month window, so it vanishes with it. From here body points at the
    // box's layout, so the window's own content has to be added before this call.
    punchBox_ = popup(monthWindow_, "Picture4", "Label1_11", QStringLiteral("更多考勤记录"), "Image1_1", body);
    morePunches_ = Make::Grid(punchBox_, "MSFlexGrid3", QStringLiteral("序  |^考勤                 "));
    morePunches_->setFixedCols(1);
    body->addWidget(morePunches_);
    punchBox_->setFixedSize(220, 200);

    // itemClicked comes from the user's clicks, so the setCurrentItem call in LoadDepartmentTree
    // does not start a list load.
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { Guarded([&] { 员工列表(); }); });
    for (QRadioButton* o : {byStaffNo_, byCategory_})
        connect(o, &QRadioButton::clicked, this, [this] { Guarded([&] { 员工列表(); }); });
    connect(yearBox_, &QLineEdit::textChanged, this, [this] { monthChanged(); });
    connect(monthBox_, &QLineEdit::textChanged, this, [this] { monthChanged(); });
    // Closes both lists first, so that one at most is open. The list opens above its button
    // because the bar lies at the bottom of the form; a button at y = 150 would give 150 - 200,
    // which is raised to 0.
    auto openList = [this](QListWidget* list, QWidget* button) {
        years_->hide();
        months_->hide();
        const QPoint at = button->mapTo(this, QPoint(0, 0));
        list->move(at.x(), std::max(0, at.y() - list->height()));
        list->show();
        list->raise();
    };
    // openList and the button pointer are copied into the handler, since the constructor's locals
    // are gone by the time of a click.
    connect(pickYear, &QPushButton::clicked, this, [=, this] { openList(years_, pickYear); });
    connect(pickMonth, &QPushButton::clicked, this, [=, this] { openList(months_, pickMonth); });
    SetClickKind(years_, ClickKind::Acts);
    // The new text triggers monthChanged through textChanged; picking the year already shown
    // changes nothing and loads nothing.
    connect(years_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        years_->hide();
        yearBox_->setText(item->text());
    });
    SetClickKind(months_, ClickKind::Acts);
    connect(months_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        months_->hide();
        monthBox_->setText(item->text());
    });
    for (QListWidget* l : {years_, months_})
        TakeKeysAsDropDown(l, [l] { l->hide(); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    SetClickKind(grid_, ClickKind::Acts);
    connect(grid_, &FlexGrid::Click, this, [this] { Guarded([&] { gridClick(); }); });
    SetClickKind(monthGrid_, ClickKind::Acts);
    // Not wrapped in Guarded, as the handler works on texts already in the grid.
    connect(monthGrid_, &FlexGrid::Click, this, [this] { monthGridClick(); });
    // The close buttons are looked up by the names given to popup, so a name changed there has to
    // be changed here too.
    connect(findChild<QPushButton*>(QStringLiteral("Image1_0")), &QPushButton::clicked, monthWindow_, &QWidget::hide);
    connect(findChild<QPushButton*>(QStringLiteral("Image1_1")), &QPushButton::clicked, punchBox_, &QWidget::hide);
    connect(findChild<QPushButton*>(QStringLiteral("Image1_2")), &QPushButton::clicked, this, [this] {
        dayPanel_->hide();
        marker_->hide();
    });
    // The marker and the day panel are placed in form coordinates and would not follow a cell that
    // scrolls away.
    auto hideOnScroll = [this] {
        marker_->hide();
        dayPanel_->hide();
        monthWindow_->hide();
    };
    connect(grid_->verticalScrollBar(), &QAbstractSlider::valueChanged, this, hideOnScroll);
    connect(grid_->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, hideOnScroll);

    resize(1000, 640);
    // items_ and hours_ are read once and kept for the life of the form: 考勤情况 needs the first,
    // 员工列表 the second.
    Guarded([&] {
        刷新考勤表考勤项目();
        hours_ = LoadViewerDayShift(MainConnection());
        LoadDepartmentTree();
    });
    // The local date comes first, so that today is valid even when the assignment inside Guarded
    // is not reached.
    QDate today = QDate::currentDate();
    Guarded([&] { today = Today(); });
    yearBox_->setText(QString::number(today.year()));
    monthBox_->setText(twoDigits(today.month()));
    for (int y = today.year() - 10; y <= today.year() + 10; ++y)
        years_->addItem(QString::number(y));
    for (int m = 1; m <= 12; ++m)
        months_->addItem(twoDigits(m));
    // Filling the two boxes above has already called monthChanged twice without effect; the call
    // below does the work with both values in place.
    loading_ = false;
    monthChanged();
}

// Text that is no number gives 0, which monthChanged rejects.
int frm员工排班及出勤情况::year() const
{
    return yearBox_->text().toInt();
}

int frm员工排班及出勤情况::month() const
{
    return monthBox_->text().toInt();
}

void frm员工排班及出勤情况::LoadDepartmentTree()
{
    const DepartmentTree tree = DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition);
    FillDepartmentTree(tree_, tree);
    if (tree_->topLevelItemCount() > 0)
        tree_->topLevelItem(0)->setExpanded(true);
    // 员工列表 reads the tree's current item, so selecting the user's own department here decides
    // which employees appear first.
    if (QTreeWidgetItem* own = FindDepartmentNode(tree_, CurrentDeptCode())) {
        展开节点(own);
        tree_->setCurrentItem(own);
        tree_->scrollToItem(own);
    }
}

// Opens the ancestors of the node but not the node itself; a null node does nothing.
void frm员工排班及出勤情况::展开节点(QTreeWidgetItem* node)
{
    for (QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
}

void frm员工排班及出勤情况::monthChanged()
{
    // Without this the first list would be read while the month box is still empty.
    if (loading_)
        return;
    hidePopups();
    // Rows and day columns go before the check, so a rejected year or month leaves the bare
    // headers.
    grid_->setRows(1);
    grid_->setCols(kFirstDayCol);
    const int y = year(), m = month();
    if (y < 1 || m < 1 || m > 12)
        return;
    const int days = QDate(y, m, 1).daysInMonth();
    grid_->setCols(kFirstDayCol + days);
    for (int d = 1; d <= days; ++d) {
        const int c = d + 5;
        grid_->setTextMatrix(0, c, QString::number(d));
        grid_->setColWidth(c, 360);
        grid_->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
        // The value stays 0 if the holiday load below fails.
        grid_->setColData(c, 0);
    }
    for (int c = 0; c < grid_->Cols(); ++c)
        grid_->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    // Both loads share one guard, so when the holidays fail the employee list is not attempted and
    // the grid keeps its header row.
    Guarded([&] {
        const auto holidays = LoadViewerHolidays(MainConnection(), y, m);
        // holidays is indexed by the day of the month, so element 0 is not read.
        for (int d = 1; d <= days; ++d)
            grid_->setColData(d + 5, holidays[static_cast<size_t>(d)]);
        员工列表();
    });
}

void frm员工排班及出勤情况::hidePopups()
{
    marker_->hide();
    dayPanel_->hide();
    monthWindow_->hide();
}

// Clears the grid and records_ together before the first return, so they agree even when no
// department is selected.
void frm员工排班及出勤情况::员工列表()
{
    hidePopups();
    grid_->setRows(1);
    // Element 0 stands for the header row, which lets a grid row number index records_ without an
    // offset.
    records_.assign(1, ViewerMonthRecord{});
    const QTreeWidgetItem* node = tree_->currentItem();
    // A column count of 6 or less means that monthChanged has laid out no days.
    if (!node || grid_->Cols() <= kFirstDayCol)
        return;
    SetStatusPanel(status_, 2, QStringLiteral("正在刷新列表，稍等... ..."));
    HourglassCursor hourglass;
    grid_->setUpdatesEnabled(false);
    // The grid is shown again and the status reset whatever happens.
    struct Restore {
        frm员工排班及出勤情况* f;
        ~Restore()
        {
            f->grid_->setUpdatesEnabled(true);
            SetStatusPanel(f->status_, 2, QStringLiteral("就绪"));
        }
    } restore{this};
    // If this load throws, the grid and records_ both still hold just their header entry, and
    // restore runs all the same.
    const ViewerMonth vm = LoadViewerMonth(MainConnection(), DepartmentCodeOf(node), year(), month(),
                                           byStaffNo_->isChecked() ? ViewerOrder::StaffNo : ViewerOrder::PostCategory, hours_);
    const int n = static_cast<int>(vm.rows.size());
    grid_->setRows(n + 1);
    records_.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const ViewerMonthRecord& r = vm.rows[static_cast<size_t>(i)];
        const int row = i + 1;
        grid_->setTextMatrix(row, 0, QString::number(row));
        grid_->setTextMatrix(row, 1, r.postCategoryName);
        grid_->setTextMatrix(row, 2, r.postName);
        grid_->setTextMatrix(row, 3, r.staffNo);
        grid_->setTextMatrix(row, 4, r.name);
        grid_->setTextMatrix(row, 5, QStringLiteral("查看"));
        // Colours are written BBGGRR here, so this value is blue, not red.
        grid_->setCellForeColorAt(row, 5, 0x00FF0000);
        grid_->setRowData(row, r.dayShift ? 1 : 0);
        for (int d = 1; d <= vm.days; ++d) {
            const std::uint32_t colour = colourOf(r.kinds[static_cast<size_t>(d)]);
            if (colour != FlexGrid::kNoColor)
                grid_->setCellBackColorAt(row, d + 5, colour);
        }
        // The record has to be stored before 员工考勤记录 is called, because that method looks it up by
        // row and returns when it is missing.
        records_.push_back(r);
        员工考勤记录(row);
    }
}

// Row 0 and rows past the end are ignored. Days without punches get an empty text, so the method
// can be repeated on a filled row.
void frm员工排班及出勤情况::员工考勤记录(int row)
{
    if (row < 1 || row >= static_cast<int>(records_.size()))
        return;
    const ViewerMonthRecord& r = records_[static_cast<size_t>(row)];
    // The column test ends short months: with 30 days there are 36 columns, so day 30 in column 35
    // is the last one written.
    for (int d = 1; d <= 31 && d + 5 < grid_->Cols(); ++d)
        grid_->setTextMatrix(row, d + 5, r.punched[static_cast<size_t>(d)] ? kPunchMark : QString());
}

void frm员工排班及出勤情况::刷新考勤表考勤项目()
{
    items_ = LoadViewerItems(MainConnection());
}

void frm员工排班及出勤情况::gridClick()
{
    hidePopups();
    if (grid_->Rows() <= 1)
        return;
    // Row and column are saved now, because selectRow moves the grid's current cell.
    const int row = grid_->Row();
    const int col = grid_->Col();
    if (row < 1 || row >= static_cast<int>(records_.size()))
        return;
    auto selectRow = [&] {
        grid_->setRow(row);
        grid_->setCol(0);
        grid_->setColSel(5);
    };
    if (col < kFirstDayCol) {
        // The last argument counts the header too: a 31-day month has 37 columns, and 37 - 5 gives
        // 32 rows.
        考勤记录信息(grid_->TextMatrix(row, 3), grid_->TextMatrix(row, 4), row, grid_->Cols() - 5);
        selectRow();
        return;
    }
    const int d = col - 5;
    const QDate day(year(), month(), d);
    const ViewerMonthRecord& rec = records_[static_cast<size_t>(row)];

    // Place the panel below the cell, or above it when it would reach under the status bar; to the
    // right, or to the left near the form's right edge.
    const QRect cell = grid_->visualRect(grid_->model()->index(row - grid_->FixedRows(), col));
    const QPoint at = grid_->viewport()->mapTo(this, cell.topLeft());
    // On a form 1000 wide, a cell at x = 700 would take the 460-wide panel to 1160, so it moves
    // left to 240. The same flip is made upwards, and negative results become 0.
    int top = at.y() + cell.height();
    if (top + dayPanel_->height() > height() - status_->height())
        top = at.y() - dayPanel_->height();
    int left = at.x();
    if (left + dayPanel_->width() > width())
        left = at.x() - dayPanel_->width();
    dayPanel_->move(std::max(0, left), std::max(0, top));

    // Set afresh before 考勤情况, which may append a note to this text.
    dayHeader_->setText(yearBox_->text() + QStringLiteral("年 ") + monthBox_->text() + QStringLiteral("月 ") + twoDigits(d) +
                        QStringLiteral("日   【") + grid_->TextMatrix(row, 3) + u' ' + grid_->TextMatrix(row, 4) + QStringLiteral("】"));
    const std::uint32_t own = grid_->cellBackColorAt(row, col);
    QPalette p = band_->palette();
    p.setColor(QPalette::Window, VbColor(own == FlexGrid::kNoColor ? kVbWindowBackground : own));
    band_->setPalette(p);
    const QString times = rec.DayTimes[static_cast<size_t>(d)];
    // The text holds start and end separated by a line break; value() gives an empty string if the
    // second part is absent. Without times, an unpainted cell reads 未排版 and a painted one 休息.
    if (!times.isEmpty()) {
        const QStringList parts = times.split(QStringLiteral("\r\n"));
        times_[0]->setText(parts.value(0));
        times_[1]->setText(parts.value(1));
    } else {
        times_[0]->setText(own == FlexGrid::kNoColor ? QStringLiteral("未排版") : QStringLiteral("休息"));
        times_[1]->clear();
    }
    考勤情况(rec.staffNo, day);
    // The labels pass the data on: 考勤情况 has just written the actual times, or "无", into times_[2]
    // and times_[3], so it has to run before the punch dates are worked out.
    ViewerDayResult shown;
    shown.actualStart = times_[2]->text();
    shown.actualEnd = times_[3]->text();
    考勤记录列表(DayPanelPunchDates(times_[0]->text(), times_[1]->text(), shown, day));

    // The popups are shown after the loads, so a failed load leaves them hidden. The panel is
    // raised last and therefore lies above the marker.
    marker_->setGeometry(QRect(at, cell.size()));
    marker_->show();
    marker_->raise();
    dayPanel_->show();
    dayPanel_->raise();
    selectRow();
}

void frm员工排班及出勤情况::考勤情况(const QString& staffNo, const QDate& day)
{
    // The defaults go in before the load, so values of the day shown earlier cannot remain when
    // there is no result or the load fails.
    remark_->clear();
    times_[2]->setText(QStringLiteral("无"));
    times_[3]->setText(QStringLiteral("无"));
    itemGrid_->setRows(1);
    const ViewerDayResult result = LoadViewerDayResult(MainConnection(), staffNo, day, items_);
    if (!result.found) {
        dayHeader_->setText(dayHeader_->text() + QStringLiteral("  尚未进行匹配处理"));
        return;
    }
    times_[2]->setText(result.actualStart);
    times_[3]->setText(result.actualEnd);
    remark_->setPlainText(result.remark);
    itemGrid_->setRows(static_cast<int>(result.lines.size()) + 1);
    for (int i = 0; i < static_cast<int>(result.lines.size()); ++i) {
        const auto& l = result.lines[static_cast<size_t>(i)];
        itemGrid_->setTextMatrix(i + 1, 0, QString::number(i + 1));
        itemGrid_->setTextMatrix(i + 1, 1, l.item);
        itemGrid_->setTextMatrix(i + 1, 2, l.quantity);
        itemGrid_->setTextMatrix(i + 1, 3, l.note);
    }
}

// Takes the employee from the grid's current row, not from an argument, so the clicked row must
// still be current. With no punches the grid keeps zero columns.
void frm员工排班及出勤情况::考勤记录列表(const PunchDates& dates)
{
    punchGrid_->setCols(0);
    const int row = grid_->Row();
    if (row < 1 || row >= static_cast<int>(records_.size()))
        return;
    const PunchTimes punches = PunchesOnDates(MainConnection(), records_[static_cast<size_t>(row)].staffNo, dates);
    punchGrid_->setCols(static_cast<int>(punches.size()));
    for (int i = 0; i < static_cast<int>(punches.size()); ++i) {
        punchGrid_->setTextMatrix(0, i, QStringLiteral("考勤%1").arg(i + 1));
        punchGrid_->setTextMatrix(1, i, punches[static_cast<size_t>(i)].toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        punchGrid_->setColWidth(i, 1650);
        punchGrid_->setColAlignment(i, FlexGrid::flexAlignCenterCenter);
        punchGrid_->setFixedAlignment(i, FlexGrid::flexAlignCenterCenter);
    }
}

// staffNo and name serve the caption alone; the lines come from records_[row], so the caller has
// to pass values of that same row.
void frm员工排班及出勤情况::考勤记录信息(const QString& staffNo, const QString& name, int row, int rowCount)
{
    who_->setText(QStringLiteral("工号 ") + staffNo + QStringLiteral("  姓名 ") + name);
    when_->setText(QStringLiteral("日期范围 ") + yearBox_->text() + QStringLiteral("年 ") + monthBox_->text() + QStringLiteral("月"));
    // Going down to the header row first drops the lines of the employee shown before.
    monthGrid_->setRows(1);
    monthGrid_->setRows(std::max(1, rowCount));
    if (row >= 1 && row < static_cast<int>(records_.size())) {
        const auto lines = MonthWindowLines(MainConnection(), records_[static_cast<size_t>(row)], year(), month());
        // Row d takes lines[d - 1], as the lines count from 0; the loop stops at whichever ends
        // first, the rows or the lines.
        for (int d = 1; d < monthGrid_->Rows() && d <= static_cast<int>(lines.size()); ++d) {
            const MonthWindowLine& l = lines[static_cast<size_t>(d - 1)];
            monthGrid_->setTextMatrix(d, 0, l.day);
            monthGrid_->setTextMatrix(d, 1, l.schedule);
            for (int i = 0; i < 4; ++i)
                monthGrid_->setTextMatrix(d, 2 + i, l.first[static_cast<size_t>(i)]);
            monthGrid_->setTextMatrix(d, 6, l.more);
            monthGrid_->setTextMatrix(d, 7, l.all);
        }
    }
    // A box left open when the window was hidden would otherwise come back with it, showing the
    // earlier punches.
    punchBox_->hide();
    monthWindow_->move(std::max(0, grid_->x() + (grid_->width() - monthWindow_->width()) / 2),
                       std::max(0, grid_->y() + (grid_->height() - monthWindow_->height()) / 2));
    monthWindow_->show();
    monthWindow_->raise();
}

void frm员工排班及出勤情况::monthGridClick()
{
    if (monthGrid_->Rows() <= 1)
        return;
    // Closes the box before the column is checked, so a click elsewhere in the grid dismisses it.
    punchBox_->hide();
    const int row = monthGrid_->Row();
    if (monthGrid_->Col() != 6 || row < 1)
        return;
    // Highlights columns 0 to 6 and leaves out the hidden column 7.
    auto selectRow = [&] {
        monthGrid_->setCol(0);
        monthGrid_->setColSel(6);
    };
    if (monthGrid_->TextMatrix(row, 6).isEmpty()) {
        selectRow();
        return;
    }
    // Each punch follows a "[]" mark, so "[]a[]b" splits into "", "a" and "b", and mid(1) drops
    // the empty first piece.
    const QStringList times = monthGrid_->TextMatrix(row, 7).split(QStringLiteral("[]")).mid(1);
    // The model does not count the fixed rows, so they are subtracted from the grid's row number;
    // the column number is used as it is.
    const QRect cell = monthGrid_->visualRect(monthGrid_->model()->index(row - monthGrid_->FixedRows(), 6));
    const QPoint at = monthGrid_->viewport()->mapTo(monthWindow_, cell.topLeft());
    int top = at.y() + cell.height() + 1;
    // The window is 440 high and the box 200: below a 20-high cell at y = 300 it would reach 521,
    // so it goes above, to y = 99.
    if (top + punchBox_->height() > monthWindow_->height())
        top = at.y() - punchBox_->height() - 1;
    // The horizontal place does not depend on the cell: 720 - 220 - 8 puts the box at x = 492.
    punchBox_->move(std::max(0, monthWindow_->width() - punchBox_->width() - 8), std::max(0, top));
    morePunches_->setRows(static_cast<int>(times.size()) + 1);
    for (int i = 0; i < static_cast<int>(times.size()); ++i) {
        morePunches_->setTextMatrix(i + 1, 0, QString::number(i + 1));
        morePunches_->setTextMatrix(i + 1, 1, times[i]);
    }
    punchBox_->show();
    punchBox_->raise();
    selectRow();
}
