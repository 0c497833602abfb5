/*
 * Lets an approver pick an attendance sheet from a tree, inspect it and agree to or refuse it. A
 * node click resets the screen and then loads the sheet into open_ (the stored record) and sheet_
 * (its lines and items), from which the sheet grid, the drill-down panels and the day-by-day
 * overview are filled. The two grids run in step: line i of sheet_ is row i + 2 of MSFlexGrid1 and
 * row i + 1 of MSFlexGrid2. Captions of some buttons and links double as their open or closed
 * state. The last part hooks sheet submission into the clerk's screen.
 */
#include "timesheets/screens/SheetApprovalScreen.h"

#include "shell/screens/WidgetFactory.h"
#include "timesheets/ApproverViews.h"
#include "timesheets/AttendanceSheets.h"
#include "attendance/CompSlips.h"
#include "timesheets/DayResults.h"
#include "timesheets/DaySettlement.h"
#include "timesheets/HoursSheet.h"
#include "timesheets/screens/MatchingScreen.h"
#include "attendance/screens/settings_ui.h"
#include "output/screens/ExcelExport.h"
#include "platform/AttachmentStore.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/MenuCommands.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace SettingsUi;

namespace {

constexpr std::uint32_t ApproverRgb(int r, int g, int b)
{
    // Red goes in the lowest byte and blue in the third: (0, 0, 255) gives 0xFF0000. Qt's own QRgb
    // has them the other way round, so these values pass through VbColor before they reach a
    // palette or style sheet.
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}
constexpr std::uint32_t kBandColor = ApproverRgb(192, 255, 192);
// More than a decoration: markSheetLine finds the line marked at present by looking for this very
// colour in column 7, so no other code may paint that column with it.
constexpr std::uint32_t kLineSelection = ApproverRgb(204, 228, 255);
constexpr std::uint32_t kDayPanelColor = ApproverRgb(254, 244, 218);
constexpr std::uint32_t kLinkColor = ApproverRgb(0, 192, 192);
constexpr std::uint32_t kBlue = ApproverRgb(0, 0, 255);
constexpr int kFirstItemCol = 10;
constexpr int kFirstDayCol = 5;
// The two captions are the state of Command4. Command4_Click and MSFlexGrid1_Click compare the
// button's text with kOverviewOpen to learn whether the overview is showing.
const QString kOverviewOpen = QStringLiteral("查看考勤数据数据匹配情况");
const QString kOverviewClose = QStringLiteral("关闭数据匹配");
const QString kApproverTick = QStringLiteral("√");

void PaintBack(QWidget* w, std::uint32_t color)
{
    // A plain child widget does not paint the Window colour of its palette by itself; without this
    // flag the colour set below would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, VbColor(color));
    w->setPalette(p);
}

QString TwoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

QString TimeOrNone(const QDateTime& t)
{
    return t.isValid() ? ScheduleTimeDisplay(t) : QStringLiteral("无");
}

} // namespace

void RegisterSheetApprovalScreens()
{
    // One call registers both sides: the clerk's submission action and the approver's menu
    // command.
    RegisterSheetSubmission();
    SetMenuCommand(QStringLiteral("考勤表审批"), [] {
        HourglassCursor wait;
        OpenChildScreen<frm考勤表审批>();
    });
}

// The order of construction matters: the top bar supplies Text5, the body the tree and grids, and
// buildPanels the floating frames. Loading the tree at the end uses them, since it reads the year
// and finishes with layoutBody.
frm考勤表审批::frm考勤表审批(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤表审批"));
    setWindowTitle(QStringLiteral("考勤表审批"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    PaintBack(this, kBandColor);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTopBar();
    root->addWidget(Picture1_0);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    TreeView1 = Make::Tree(body_, "TreeView1");
    MSFlexGrid1 = new FlexGrid(body_);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionFree);
    Picture6 = new QFrame(body_);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    PaintBack(Picture6, kBandColor);
    {
        auto* h = new QHBoxLayout(Picture6);
        h->setContentsMargins(4, 2, 4, 2);
        // The legend is made from sample days, one for each kind, whose colours come from
        // DayCellColor with the same arguments as in buildOverview. A change of colour there
        // reaches the legend without an edit here.
        const struct {
            DayRecord sample;
            const char* text;
        } swatches[] = {
            {[] { DayRecord d; d.status = kDayLateOrEarly; return d; }(), "迟到或早退"},
            {[] { DayRecord d; d.status = kDayAbsent; return d; }(), "未进"},
            {[] { DayRecord d; d.status = kDayOvertime; return d; }(), "加班(顶班、调班)"},
            {[] { DayRecord d; d.status = kDayIrregular; return d; }(), "不正常考勤"},
            {[] { DayRecord d; d.nightShift = true; return d; }(), "上夜班"},
        };
        int i = 0;
        for (const auto& s : swatches) {
            auto* sw = new QLabel(Picture6);
            sw->setObjectName(QStringLiteral("Label2_%1").arg(i++));
            sw->setFixedSize(24, 12);
            PaintBack(sw, DayCellColor(s.sample, true));
            h->addWidget(sw);
            h->addWidget(new QLabel(QString::fromUtf8(s.text), Picture6));
        }
        h->addStretch(1);
    }
    Picture6->hide();
    MSFlexGrid2 = new FlexGrid(body_);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setSelectionMode(FlexGrid::flexSelectionFree);
    MSFlexGrid2->hide();
    root->addWidget(body_, 1);
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("Picture1_1"));
    band->setFixedHeight(3);
    root->addWidget(band);
    StatusBar1 = MakeCaptionOnlyStatusBar(this);
    root->addWidget(StatusBar1);

    buildPanels();

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    SetClickKind(MSFlexGrid1, ClickKind::Acts);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });

    // The sheet grid's ten leading columns under two header rows; the items come with a sheet.
    MSFlexGrid1->setCols(10);
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setFixedRows(2);
    // Seven fixed columns suit a day sheet, and so do these header texts. readSheet writes the
    // headers again and sets the fixed columns to 6 when the sheet opened is an hours sheet.
    MSFlexGrid1->setFixedCols(7);
    const QStringList top{"序", "部门", "岗位", "员工编号", "姓名", "考勤", "考勤", "工作天数", "出勤天数", "夜班数"};
    const QStringList second{"序", "部门", "岗位", "员工编号", "姓名", "常日班", "按工时", "工时标准", "实际工时", "夜班数"};
    // Free merging: 夜班数 stands once over both rows although the columns before it differ.
    MSFlexGrid1->setMergeCells(FlexGrid::flexMergeFree);
    for (int c = 0; c < 10; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, top[c]);
        MSFlexGrid1->setTextMatrix(1, c, second[c]);
        MSFlexGrid1->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        if (c == 0 || c == 9)
            MSFlexGrid1->setMergeHeaderCol(c, true);  // numbers: the header merges, the lines never do
        else
            MSFlexGrid1->setMergeCol(c, c <= 4);
    }
    MSFlexGrid1->setMergeRow(0, true);

    // The year comes from the server's date, not the workstation's clock. Text5 is then the one
    // place the chosen year is kept: the tree and the leave panel both read it from there.
    Text5->setText(QString::number(GetServerDate().date().year()));
    const int year = GetServerDate().date().year();
    // Both ends are included, which gives eleven entries: from 2024 down to 2014 if the server
    // says 2024.
    for (int y = year; y >= year - 10; --y)
        List1->addItem(QString::number(y));
    Guarded([this] { LoadApproverSheetTree(); });
}

frm考勤表审批::~frm考勤表审批() = default;

void frm考勤表审批::Form_Activate() {}

// Runs before the body exists, so its handlers may reach the grids and panels through the members
// at click time but not while this method is building.
void frm考勤表审批::buildTopBar()
{
    Picture1_0 = new QFrame(this);
    Picture1_0->setObjectName(QStringLiteral("Picture1_0"));
    auto* h = new QHBoxLayout(Picture1_0);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(Make::Label(Picture1_0, QStringLiteral("当前年份"), "Label1_14"));
    Text5 = Make::Edit(Picture1_0, "Text5");
    Text5->setReadOnly(true);
    Text5->setMaximumWidth(80);
    h->addWidget(Text5);
    Command3 = Make::Button(Picture1_0, "Command3", QStringLiteral("▼"));
    Command3->setMaximumWidth(24);
    h->addWidget(Command3);
    Command4 = Make::Button(Picture1_0, "Command4", kOverviewOpen);
    Command7 = Make::Button(Picture1_0, "Command7", QStringLiteral("审批"));
    Command5 = Make::Button(Picture1_0, "Command5", QStringLiteral("输出EXCEL"));
    Command8 = Make::Button(Picture1_0, "Command8", QStringLiteral("退出"));
    // There is nothing to match or approve until a sheet is open; TreeView1_NodeClick enables both
    // buttons and resetSheet disables them again.
    Command4->setEnabled(false);
    Command7->setEnabled(false);
    // Room for the longer of its two captions, whole.
    Command4->setMinimumWidth(std::max(Command4->fontMetrics().horizontalAdvance(kOverviewOpen),
                                       Command4->fontMetrics().horizontalAdvance(kOverviewClose)) + 30);
    for (QPushButton* b : {Command4, Command7, Command5, Command8})
        h->addWidget(b);
    h->addStretch(1);
    // A child of the form and not of the top bar, because a child is clipped to its parent and
    // this list has to hang down over the body.
    List1 = Make::List(this, "List1");
    List1->hide();

    connect(Command3, &QPushButton::clicked, this, [this] {
        List1->setVisible(!List1->isVisible());
        if (List1->isVisible()) {
            // The list's geometry is in form coordinates, so the lower left corner of Text5 is
            // mapped to the form first. It is worked out at each opening, after layouts may have
            // moved the edit.
            const QPoint at = Text5->mapTo(this, QPoint(0, Text5->height()));
            List1->setGeometry(at.x(), at.y(), 90, 180);
            List1->raise();
        }
    });
    SetClickKind(List1, ClickKind::Acts);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        List1->hide();
        Guarded([&] { chooseYear(item->text().toInt()); });
    });
    TakeKeysAsDropDown(List1, [this] { List1->hide(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Guarded([this] { Command4_Click(); }); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { CloseScreen(this); });
}

// Makes a label act as a link. QLabel has no click signal, so the form watches it as an event
// filter and eventFilter finds its index through Label7. That index selects the case in
// Label7_Click, so it must be unique and have a case there.
QLabel* frm考勤表审批::link(QWidget* parent, int index, const QString& text)
{
    auto* l = Make::Label(parent, text, QStringLiteral("Label7_%1").arg(index).toUtf8().constData());
    PaintBack(l, kLinkColor);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    Label7[index] = l;
    return l;
}

// Makes a hidden frame with a title row and a close button, as a child of the form so that it can
// float over the body. Callers rely on its layout being a QVBoxLayout and cast to that. closeIndex
// names the button and keys closeTargets_, so two panels must not share one.
QFrame* frm考勤表审批::makePanel(const char* name, const QString& title, int closeIndex, int w, int h)
{
    auto* p = new QFrame(this);
    p->setObjectName(QString::fromUtf8(name));
    p->setFrameShape(QFrame::Box);
    PaintBack(p, kDayPanelColor);
    p->resize(w, h);
    p->hide();
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(4, 4, 4, 4);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(title, p), 1);
    auto* close = new QToolButton(p);
    close->setObjectName(QStringLiteral("Image1_%1").arg(closeIndex));
    close->setText(QStringLiteral("X"));
    close->setAutoRaise(true);
    head->addWidget(close);
    v->addLayout(head);
    closeTargets_[closeIndex] = p;
    // Panels 0 and 1 have something to tidy up: the drill-down gives up its rows, and the day
    // panel takes the mark on its cell with it. Both members are read at click time, so they may
    // be created after the panel.
    connect(close, &QToolButton::clicked, this, [this, p, closeIndex] {
        p->hide();
        if (closeIndex == 0)
            ClearGrid(MSFlexGrid5);
        if (closeIndex == 1)
            Picture3->hide();
    });
    return p;
}

void frm考勤表审批::buildPanels()
{
    // Approval: opinion, agree and refuse, the steps.
    Picture9 = makePanel("Picture9", QStringLiteral("审批情况"), 5, 620, 360);
    {
        auto* v = static_cast<QVBoxLayout*>(Picture9->layout());
        Label1_0 = Make::Label(Picture9, QStringLiteral("请输入审批意见"), "Label1_0");
        v->addWidget(Label1_0);
        auto* row = new QHBoxLayout;
        Text1 = Make::MultiLine(Picture9, QStringLiteral("Text1"));
        Text1->setMaximumHeight(70);
        row->addWidget(Text1, 1);
        Command1 = Make::Button(Picture9, "Command1", QStringLiteral("同意"));
        Command2 = Make::Button(Picture9, "Command2", QStringLiteral("不同意"));
        Command1->setEnabled(false);
        Command2->setEnabled(false);
        row->addWidget(Command1);
        row->addWidget(Command2);
        v->addLayout(row);
        Label1_1 = Make::Label(Picture9, QStringLiteral("审批情况"), "Label1_1");
        v->addWidget(Label1_1);
        // The untitled last column carries the ID of the step. decide() reads it from there, so a
        // column added after it would break the decision.
        MSFlexGrid3 = Grid(Picture9, "MSFlexGrid3", {"序", "部门", "审批人", "审批日期", "结果", "审批意见", ""}, true);
        v->addWidget(MSFlexGrid3, 1);
        connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
        connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
        // Shows the opinion of the clicked step in full. Text1 is also the field decide() takes
        // the new opinion from, so the text copied here replaces what stood in it.
        connect(MSFlexGrid3, &FlexGrid::Click, this, [this] {
            if (MSFlexGrid3->Row() >= 1)
                Text1->setPlainText(MSFlexGrid3->TextMatrix(MSFlexGrid3->Row(), 5));
        });
    }

    // The cell marker and the drill-down of an item cell.
    Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAlignment(Qt::AlignCenter);
    Picture2->setStyleSheet(QStringLiteral("background: #3060d0; color: white;"));
    // The mark lies on top of the grid; passing mouse events through lets a click on the marked
    // cell still reach the grid below.
    Picture2->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture2->hide();
    Picture4 = makePanel("Picture4", QStringLiteral("考勤明细"), 0, 520, 260);
    {
        auto* v = static_cast<QVBoxLayout*>(Picture4->layout());
        MSFlexGrid5 = Grid(Picture4, "MSFlexGrid5", {"序", "考勤日期", "考勤项目编号", "考勤项目名称", "数量", "情况说明"}, false);
        MSFlexGrid5->setColAlignment(4, FlexGrid::flexAlignRightCenter);
        v->addWidget(MSFlexGrid5, 1);
        auto* links = new QHBoxLayout;
        // The link numbers are the case numbers of Label7_Click, not their order on the panel.
        links->addWidget(link(Picture4, 6, QStringLiteral("查看附件")));
        links->addWidget(link(Picture4, 1, QStringLiteral("查看公休记录")));
        links->addWidget(link(Picture4, 4, QStringLiteral("查看调休单冲抵情况")));
        links->addWidget(link(Picture4, 3, QStringLiteral("调休单签发情况")));
        v->addLayout(links);
    }

    // The day panel.
    Picture3 = new QLabel(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFrameShape(QFrame::Box);
    Picture3->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture3->hide();
    // The title is left empty because it changes with the day; Label1_10 is inserted above the
    // title row, and MSFlexGrid2_Click writes the date, staff number and name into it.
    Picture5 = makePanel("Picture5", QString(), 1, 420, 330);
    {
        auto* v = static_cast<QVBoxLayout*>(Picture5->layout());
        Label1_10 = Make::Label(Picture5, QString(), "Label1_10");
        v->insertWidget(0, Label1_10);
        auto* times = new QGridLayout;
        // Puts a caption in column c and its value label in column c + 1, then returns the value
        // label. Two pairs in a row therefore start at columns 0 and 2.
        const auto pair = [&](int r, int c, const QString& caption, const char* name, std::uint32_t color) {
            times->addWidget(new QLabel(caption, Picture5), r, c);
            QLabel* value = Make::Label(Picture5, QString(), name);
            value->setStyleSheet(QStringLiteral("color: %1;").arg(VbColor(color).name()));
            times->addWidget(value, r, c + 1);
            return value;
        };
        Label1_19 = pair(0, 0, QStringLiteral("上班时间："), "Label1_19", ApproverRgb(255, 128, 0));
        Label1_20 = pair(0, 2, QStringLiteral("下班时间："), "Label1_20", ApproverRgb(255, 128, 0));
        Label1_21 = pair(1, 0, QStringLiteral("实际上班："), "Label1_21", kBlue);
        Label1_22 = pair(1, 2, QStringLiteral("实际下班："), "Label1_22", kBlue);
        v->addLayout(times);
        // Columns 4 to 6 have no width but hold data: the unit, the issued flag and the slip
        // numbers of the item. Label7_Click reads column 6 to know which slips to show.
        MSFlexGrid6 = Grid(Picture5, "MSFlexGrid6", {"序", "考勤项目", "数量", "说明", "", "", ""}, false);
        for (int c = 4; c < 7; ++c)
            MSFlexGrid6->setColWidth(c, 0);
        MSFlexGrid6->setColAlignment(2, FlexGrid::flexAlignRightCenter);
        v->addWidget(MSFlexGrid6, 1);
        // Stays hidden until link 0 asks for the punches; MSFlexGrid2_Click hides it again when
        // another day is chosen.
        MSFlexGrid4 = Grid(Picture5, "MSFlexGrid4", {"序", "考勤时间"}, false);
        MSFlexGrid4->setColWidth(1, 2400);
        MSFlexGrid4->hide();
        v->addWidget(MSFlexGrid4, 1);
        v->addWidget(new QLabel(QStringLiteral("考勤数据匹配情况："), Picture5));
        Text2 = Make::MultiLine(Picture5, QStringLiteral("Text2"));
        Text2->setReadOnly(true);
        Text2->setMaximumHeight(60);
        v->addWidget(Text2);
        // Here the name is in column 0, the view link in column 1 and the attachment's ID in the
        // last column, which openAttachment depends on. No column is fixed, since the first one is
        // data and not a line number.
        MSFlexGrid9 = Grid(Picture5, "MSFlexGrid9", {"附件", "查看", ""}, true);
        MSFlexGrid9->setFixedCols(0);
        MSFlexGrid9->hide();
        v->addWidget(MSFlexGrid9);
        auto* links = new QHBoxLayout;
        links->addWidget(link(Picture5, 5, QStringLiteral("查看附件")));
        links->addWidget(link(Picture5, 0, QStringLiteral("查看考勤记录")));
        links->addWidget(link(Picture5, 2, QStringLiteral("查看调休单")));
        // Enabled by MSFlexGrid6_Click once the chosen item is one that has slips or leave to
        // show.
        Label7[2]->setEnabled(false);
        // The order must agree with the cases of Image3_Click: 0 right, 1 left, 2 up, 3 down.
        const char* arrows[] = {"→", "←", "↑", "↓"};
        for (int i = 0; i < 4; ++i) {
            auto* a = new QToolButton(Picture5);
            a->setObjectName(QStringLiteral("Image3_%1").arg(i));
            a->setText(QString::fromUtf8(arrows[i]));
            a->setAutoRaise(true);
            links->addWidget(a);
            connect(a, &QToolButton::clicked, this, [this, i] { Guarded([&] { Image3_Click(i); }); });
        }
        v->addLayout(links);
        connect(MSFlexGrid6, &FlexGrid::Click, this, [this] { MSFlexGrid6_Click(); });
        SetClickKind(MSFlexGrid9, ClickKind::Acts);
        connect(MSFlexGrid9, &FlexGrid::Click, this, [this] {
            if (MSFlexGrid9->Col() == 1)
                openAttachment(MSFlexGrid9, 0);
        });
    }

    Picture7 = makePanel("Picture7", QStringLiteral("查看附件"), 6, 460, 260);
    // The name is in column 2 and the view link in column 3, unlike MSFlexGrid9, hence the
    // different column passed to openAttachment.
    MSFlexGrid10 = Grid(Picture7, "MSFlexGrid10", {"序", "日期", "附件", "查看", ""}, true);
    Picture7->layout()->addWidget(MSFlexGrid10);
    SetClickKind(MSFlexGrid10, ClickKind::Acts);
    connect(MSFlexGrid10, &FlexGrid::Click, this, [this] {
        if (MSFlexGrid10->Col() == 3)
            openAttachment(MSFlexGrid10, 2);
    });

    Picture10 = makePanel("Picture10", QStringLiteral("调休单签发情况"), 7, 560, 260);
    MSFlexGrid11 = Grid(Picture10, "MSFlexGrid11", {"序", "编号", "日期", "数量", "加班原因", "签发人"}, false);
    Picture10->layout()->addWidget(MSFlexGrid11);

    Picture11 = makePanel("Picture11", QStringLiteral("查看调休单抵充情况"), 8, 560, 290);
    MSFlexGrid12 = Grid(Picture11, "MSFlexGrid12", {"序", "抵充日期", "抵充时数", "编号", "签发日期", "加班时数"}, false);
    MSFlexGrid12->setColAlignment(2, FlexGrid::flexAlignRightCenter);
    Picture11->layout()->addWidget(MSFlexGrid12);
    {
        auto* totals = new QHBoxLayout;
        totals->addWidget(new QLabel(QStringLiteral("应抵充时数"), Picture11));
        Label1_9 = Make::Label(Picture11, QStringLiteral("0.00"), "Label1_9");
        totals->addWidget(Label1_9);
        totals->addWidget(new QLabel(QStringLiteral("核销时数合计"), Picture11));
        Label1_27 = Make::Label(Picture11, QStringLiteral("0.00"), "Label1_27");
        totals->addWidget(Label1_27);
        static_cast<QVBoxLayout*>(Picture11->layout())->addLayout(totals);
    }

    // Has the same title as Picture11 but another source: this one lists the slips named by a
    // single day item, Picture11 those set off over the sheet's whole period.
    Picture12 = makePanel("Picture12", QStringLiteral("查看调休单抵充情况"), 2, 460, 240);
    MSFlexGrid7 = Grid(Picture12, "MSFlexGrid7", {"序", "", "编号", "签发日期", "加班时数", ""}, true);
    Picture12->layout()->addWidget(MSFlexGrid7);
    {
        auto* totals = new QHBoxLayout;
        totals->addWidget(new QLabel(QStringLiteral("核销时数合计"), Picture12));
        Label1_23 = Make::Label(Picture12, QStringLiteral("0.00"), "Label1_23");
        totals->addWidget(Label1_23);
        static_cast<QVBoxLayout*>(Picture12->layout())->addLayout(totals);
    }

    Picture8 = makePanel("Picture8", QStringLiteral("查看调休单"), 4, 380, 280);
    {
        auto* v = static_cast<QVBoxLayout*>(Picture8->layout());
        auto* heading = new QLabel(QStringLiteral("调 休 单"), Picture8);
        heading->setAlignment(Qt::AlignCenter);
        v->addWidget(heading);
        auto* form = new QGridLayout;
        // The first number names the caption label and the second the value label. fillSlipForm
        // addresses the values by these numbers, so the one for the hours, 15, is out of sequence
        // but must stay.
        const struct {
            int caption;
            const char* text;
            int value;
        } rows[] = {{1, "编号", 2}, {3, "工号", 4}, {5, "姓名", 6}, {7, "加班时间", 8}, {9, "调休小时数", 15},
                    {11, "签发日期", 12}, {13, "签发人", 14}};
        int r = 0;
        for (const auto& row : rows) {
            form->addWidget(Make::Label(Picture8, QString::fromUtf8(row.text), QStringLiteral("Label8_%1").arg(row.caption).toUtf8().constData()), r, 0);
            Label8[row.value] = Make::Label(Picture8, QString(), QStringLiteral("Label8_%1").arg(row.value).toUtf8().constData());
            form->addWidget(Label8[row.value], r++, 1);
        }
        // r has moved past the rows placed by the loop, so the reason takes the next free one.
        form->addWidget(new QLabel(QStringLiteral("加班原因："), Picture8), r, 0);
        Text7 = Make::MultiLine(Picture8, QStringLiteral("Text7"));
        Text7->setReadOnly(true);
        Text7->setMaximumHeight(50);
        form->addWidget(Text7, r, 1);
        v->addLayout(form);
    }

    Picture14 = makePanel("Picture14", QStringLiteral("查看公休情况"), 3, 360, 260);
    MSFlexGrid8 = Grid(Picture14, "MSFlexGrid8", {"序", "", "休假日期", ""}, true);
    Picture14->layout()->addWidget(MSFlexGrid8);
    Label1_45 = Make::Label(Picture14, QString(), "Label1_45");
    Label1_46 = Make::Label(Picture14, QString(), "Label1_46");
    Label1_47 = Make::Label(Picture14, QString(), "Label1_47");
    for (QLabel* l : {Label1_45, Label1_46, Label1_47}) {
        l->setStyleSheet(QStringLiteral("color: blue;"));
        Picture14->layout()->addWidget(l);
    }
}

// Turns a mouse release on an enabled Label7 link into Label7_Click and consumes the event.
// Anything else goes on to the base class. The enabled test is needed because a filter also sees
// the events of a disabled label.
bool frm考勤表审批::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (const auto& [index, label] : Label7)
            if (label == watched && label->isEnabled()) {
                // Copied to a plain variable because before C++20 a lambda cannot capture a
                // structured binding.
                const int i = index;
                Guarded([&] { Label7_Click(i); });
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

void frm考勤表审批::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutBody();
}

// Places the children of body_ by hand, since body_ has no layout of its own. It must run again
// after whatever changes the sizes: a resize, new tree texts, or the overview being shown or
// hidden.
void frm考勤表审批::layoutBody()
{
    const int w = body_->width();
    const int h = body_->height();
    // The tree is as wide as its sheets' texts need, within a third of the body.
    const int treeW = std::min(std::max(std::min(240, w / 4), TreeTextWidth(TreeView1)), w / 3);
    // With a body 900 wide the tree starts from 225 (a quarter, below the limit of 240). Texts
    // needing 280 widen it to 280, and texts needing 500 stop at 300, a third.
    TreeView1->setGeometry(0, 0, treeW, h);
    const int left = treeW + 4;
    const int gridW = std::max(0, w - left - 4);
    // With the overview open the height is split: of 600, the sheet grid takes 300, the legend 24
    // and the overview the remaining 276. Otherwise the sheet grid has it to itself.
    if (MSFlexGrid2->isVisible()) {
        const int upper = h / 2;
        MSFlexGrid1->setGeometry(left, 0, gridW, upper);
        Picture6->setGeometry(left, upper, gridW, 24);
        MSFlexGrid2->setGeometry(left, upper + 24, gridW, std::max(0, h - upper - 24));
    } else {
        MSFlexGrid1->setGeometry(left, 0, gridW, h);
    }
    // These four are centred on the sheet grid, so they move with it. The panels opened beside a
    // cell or over the day panel stay where they were put.
    for (QFrame* p : {Picture9, Picture10, Picture11, Picture7})
        placeCentred(p);
}

// Centres the panel across the sheet grid and, in height, between the top bar and the bottom of
// the body. A bar 40 high, a body bottom at 640 and a panel of 360 give a top of 160. A panel too
// tall for the space starts no higher than 0.
void frm考勤表审批::placeCentred(QFrame* panel)
{
    const QRect g(MSFlexGrid1->mapTo(this, QPoint(0, 0)), MSFlexGrid1->size());
    const int top = Picture1_0->height();
    const int bottom = body_->geometry().bottom();
    panel->move(g.left() + (g.width() - panel->width()) / 2, std::max(0, top + (bottom - top - panel->height()) / 2));
}

// Centres a panel across the day panel, at its middle or with the lower edges together. It uses
// the geometry of Picture5, so the day panel must have been placed first. Negative positions
// become 0.
void frm考勤表审批::placeOnDayPanel(QFrame* panel, bool bottomAligned)
{
    const QRect d = Picture5->geometry();
    const int x = d.left() + (d.width() - panel->width()) / 2;
    const int y = bottomAligned ? d.bottom() - panel->height() : d.top() + (d.height() - panel->height()) / 2;
    panel->move(std::max(0, x), std::max(0, y));
}

// ---- The tree

void frm考勤表审批::LoadApproverSheetTree()
{
    TreeView1->clear();
    const ApproverSheets sheets =
        SheetsForApprover(MainConnection(), CurrentDeptCode(), CurrentPostCode(), Text5->text().toInt());
    // Adds a root even when its list is empty. The key on the root tells the two lists apart later
    // without relying on the visible text.
    const auto addRoot = [&](const QString& key, const QString& text, const std::vector<ApproverSheet>& list) {
        auto* root = new QTreeWidgetItem(TreeView1, {text});
        root->setData(0, Qt::UserRole, key);
        for (const ApproverSheet& s : list) {
            auto* n = new QTreeWidgetItem(root, {s.text()});
            n->setData(0, Qt::UserRole, QStringLiteral("B%1").arg(s.sheetId));
            // The numeric ID is what the code looks sheets up by, in TreeView1_NodeClick and
            // sheetNode.
            n->setData(0, Qt::UserRole + 1, s.sheetId);
        }
        return root;
    };
    addRoot(QStringLiteral("DSP"), QStringLiteral("待审批考勤表"), sheets.waiting)->setExpanded(true);
    addRoot(QStringLiteral("YSP"), QStringLiteral("已审批考勤表"), sheets.decided);
    layoutBody();  // the tree's width follows its texts
}

QTreeWidgetItem* frm考勤表审批::sheetNode(const QString& root, qint64 sheetId) const
{
    // Looks under the root with the given key alone, so a sheet listed under both is found in the
    // one asked for. The result is null if the root or the sheet is not there.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = TreeView1->topLevelItem(i);
        if (r->data(0, Qt::UserRole).toString() != root)
            continue;
        for (int k = 0; k < r->childCount(); ++k)
            if (r->child(k)->data(0, Qt::UserRole + 1).toLongLong() == sheetId)
                return r->child(k);
    }
    return nullptr;
}

void frm考勤表审批::chooseYear(int year)
{
    // Must precede the reload, which takes the year from this field.
    Text5->setText(QString::number(year));
    // The opened sheet goes with the old tree: a decision always names the sheet shown.
    resetSheet();
    LoadApproverSheetTree();
}

// Returns the screen to its state with no sheet open. Clearing openNodeRoot_ together with open_
// makes decide() refuse to act, and restoring the captions keeps the overview button in step with
// its hidden grid.
void frm考勤表审批::resetSheet()
{
    open_.reset();
    sheet_ = AttendanceSheet{};
    openNodeRoot_.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{Picture2, Picture9, Picture4, Picture5, Picture3, Picture6, MSFlexGrid2,
                                                     Picture7, Picture8, Picture10, Picture11, Picture12, Picture14})
        w->hide();
    Command4->setText(kOverviewOpen);
    Command4->setEnabled(false);
    Command7->setEnabled(false);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    // Two rows keep the header and drop the lines; ten columns drop the items of the sheet shown
    // before.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setCols(10);
    ClearGrid(MSFlexGrid3);
    Text1->clear();
    // After the hiding above, so that the sheet grid gets back the height the overview had.
    layoutBody();
}

void frm考勤表审批::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    HourglassCursor wait;
    // Done before the new sheet is read: should the reading fail, the screen is left empty and not
    // with the former sheet under a new selection.
    resetSheet();
    if (!node || !node->parent())
        return;
    Guarded([&] {
        Database& db = MainConnection();
        const qint64 id = node->data(0, Qt::UserRole + 1).toLongLong();
        // open_ has to be set before readSheet, which takes the sheet's ID and its kind from it.
        // An empty result means the sheet listed in the tree can no longer be loaded.
        open_ = LoadStoredSheet(db, id);
        if (!open_)
            throw AppError(kSheetGoneMessage);
        openNodeRoot_ = node->parent()->data(0, Qt::UserRole).toString();
        readSheet();
        审批情况列表(open_->number);
        // The root the node hangs under decides whether the sheet may be acted on. For a decided
        // sheet the same panel serves for reading, with other captions and both decision buttons
        // off.
        const bool waiting = openNodeRoot_ == QStringLiteral("DSP");
        Label1_0->setText(waiting ? QStringLiteral("请输入审批意见") : QStringLiteral("审批意见"));
        Label1_1->setText(waiting ? QStringLiteral("审批处理") : QStringLiteral("审批情况"));
        Command1->setEnabled(waiting);
        Command2->setEnabled(waiting);
        // Reached when the sheet and its steps have loaded without an exception, so the overview
        // and the approval panel cannot be opened on a half-read sheet.
        Command4->setEnabled(true);
        Command7->setEnabled(true);
    });
}

// ---- The sheet view

void frm考勤表审批::readSheet()
{
    // Fills MSFlexGrid1 from the open sheet in the order columns, headers, lines, totals. Day and
    // hours sheets share the grid, and firstItemCol_ records where the items begin; the click
    // handler needs it to turn a column back into an item.
    Database& db = MainConnection();
    // The clerk's reader of a stored sheet: lines by 详细ID, by department and staff number.
    sheet_ = OpenAttendanceSheet(db, open_->id, false);
    FlexGrid* g = MSFlexGrid1;
    // An hours sheet shows its eight hour figures where a day sheet shows its day figures.
    const bool hours = open_->hoursSheet;
    // The hour figures come from a second reader, so they are keyed by line ID and matched to the
    // lines of sheet_ further down, whatever order the two readers return.
    std::map<qint64, HoursFigures> figures;
    if (hours)
        for (const HoursLine& l : OpenHoursSheet(db, open_->id).lines)
            figures[l.lineId] = l.figures;
    firstItemCol_ = hours ? 6 + kHoursFigureCount : kFirstItemCol;
    const int items = static_cast<int>(sheet_.items.size());
    // Two columns without width follow the items, for the card number and the line ID. A day sheet
    // with 4 items has 10 + 4 + 2 = 16 columns: items in 10 to 13, the hidden ones in 14 and 15.
    const int cols = firstItemCol_ + items + 2;
    g->setCols(cols);
    const QStringList top{"序", "部门", "岗位", "员工编号", "姓名", "考勤", "考勤", "工作天数", "出勤天数", "夜班数"};
    const QStringList second{"序", "部门", "岗位", "员工编号", "姓名", "常日班", "按工时", "工时标准", "实际工时", "夜班数"};
    for (int c = 0; c < firstItemCol_; ++c) {
        const bool hourFigure = hours && c >= 6;
        g->setTextMatrix(0, c, hourFigure ? HoursFigureTitles()[c - 6] : hours && c == 5 ? QStringLiteral("常日班") : top[c]);
        g->setTextMatrix(1, c, hourFigure ? HoursFigureTitles()[c - 6] : hours && c == 5 ? QStringLiteral("常日班") : second[c]);
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        // Texts merge down the lines; 序, 夜班数 and an hours sheet's figures are numbers: only their
        // headers merge.
        if (c == 0 || c == 9 || (hours && c >= 6))
            g->setMergeHeaderCol(c, true);
        else
            g->setMergeCol(c, c <= 4 || (hours && c == 5));
    }
    g->setFixedCols(hours ? 6 : 7);
    for (int k = 0; k < items; ++k) {
        const SheetItem& it = sheet_.items[static_cast<size_t>(k)];
        g->setTextMatrix(0, firstItemCol_ + k, it.unit);
        g->setTextMatrix(1, firstItemCol_ + k, it.code + QStringLiteral(" \n") + it.name);
        g->setFixedAlignment(firstItemCol_ + k, FlexGrid::flexAlignCenterCenter);
        // Free merging joins equal neighbours, and two employees with the same quantity would run
        // together into one cell; switched off for the items for that reason.
        g->setMergeCol(firstItemCol_ + k, false);
        g->setColWidth(firstItemCol_ + k, 900);
    }
    g->setTextMatrix(0, cols - 2, QString());
    g->setTextMatrix(1, cols - 2, QString());
    g->setTextMatrix(0, cols - 1, QString());
    g->setTextMatrix(1, cols - 1, QString());
    g->setColWidth(cols - 2, 0);
    g->setColWidth(cols - 1, 0);
    // An empty sheet keeps its two header rows and gets no totals line.
    if (sheet_.lines.empty())
        return;
    // Two header rows, the lines and one totals line: 3 lines make 6 rows, with the lines in 2 to
    // 4 and the totals in 5.
    g->setRows(2 + static_cast<int>(sheet_.lines.size()) + 1);
    std::vector<double> totals(static_cast<size_t>(items), 0.0);
    // The figures between the names and the items (day counts, or an hours sheet's hour figures).
    const int firstFigureCol = hours ? 6 : 7;
    // One total for each figure column: a day sheet has 10 - 7 = 3, an hours sheet
    // kHoursFigureCount.
    std::vector<double> figureTotals(static_cast<size_t>(firstItemCol_ - firstFigureCol), 0.0);
    // Zero is shown as a blank cell, so the figures that count stand out.
    const auto num = [](double v) { return v == 0 ? QString() : PlainNumberText(v); };
    int row = 2;
    for (const SheetLine& l : sheet_.lines) {
        g->setTextMatrix(row, 0, QString::number(row - 1));
        g->setTextMatrix(row, 1, l.deptCode + u' ' + l.deptName);
        g->setTextMatrix(row, 2, l.postCode + QStringLiteral(" \r\n") + l.postName);
        g->setTextMatrix(row, 3, l.staffNo);
        g->setTextMatrix(row, 4, l.name);
        g->setTextMatrix(row, 5, l.fixedHours ? QStringLiteral("是") : QString());
        if (hours) {
            const auto f = figures.find(l.lineId);
            for (int k = 0; k < kHoursFigureCount; ++k) {
                // A line without hour figures, or with a null one, adds 0 to the total. In the
                // first case its cells stay blank.
                const double v = f == figures.end() ? 0 : f->second[static_cast<size_t>(k)].value_or(0);
                g->setTextMatrix(row, 6 + k, f == figures.end() ? QString() : num(v));
                figureTotals[static_cast<size_t>(k)] += v;
            }
        } else {
            g->setTextMatrix(row, 6, l.countsHours ? QStringLiteral("是") : QString());
            const double dayFigures[] = {l.standardColumn(), l.attendance(), l.nightColumn()};
            // The standard and the attendance are written even when they are 0, while the night
            // count goes through num and turns blank.
            g->setTextMatrix(row, 7, PlainNumberText(dayFigures[0]));
            g->setTextMatrix(row, 8, PlainNumberText(dayFigures[1]));
            g->setTextMatrix(row, 9, num(dayFigures[2]));
            for (size_t k = 0; k < std::size(dayFigures); ++k)
                figureTotals[k] += dayFigures[k];
        }
        for (int k = 0; k < items; ++k) {
            // Items the line has no entry for are left blank and add nothing to the column's
            // total.
            const auto it = l.quantities.items.find(sheet_.items[static_cast<size_t>(k)].code);
            if (it == l.quantities.items.end())
                continue;
            g->setTextMatrix(row, firstItemCol_ + k, num(it->second));
            totals[static_cast<size_t>(k)] += it->second;
        }
        g->setTextMatrix(row, cols - 2, l.cardNo);
        g->setTextMatrix(row, cols - 1, QString::number(l.lineId));
        g->setRowData(row, l.scheduled ? 1 : 0);
        FitRowToLines(g, row);  // the post's code and name on two lines
        ++row;
    }
    // Column 0 of this row is left empty on purpose of recognition: MSFlexGrid1_Click and
    // sheetLineOfStaff tell the totals line by its missing number.
    g->setTextMatrix(row, 1, QStringLiteral("合计"));
    for (size_t k = 0; k < figureTotals.size(); ++k)
        g->setTextMatrix(row, firstFigureCol + static_cast<int>(k), TwoDecimals(figureTotals[k]));
    for (int k = 0; k < items; ++k)
        g->setTextMatrix(row, firstItemCol_ + k, TwoDecimals(totals[static_cast<size_t>(k)]));
}

// Lists the steps as SheetApprovalSteps returns them, with an empty date for an undecided one. The
// running number in column 0 is replaced by the step's own number, and the ID goes last. decide()
// works on the last row, so the order matters.
void frm考勤表审批::审批情况列表(const QString& sheetNumber)
{
    ClearGrid(MSFlexGrid3);
    for (const SheetStepRow& s : SheetApprovalSteps(MainConnection(), sheetNumber)) {
        const int r = AppendRow(MSFlexGrid3, {s.deptCode + u' ' + s.deptName, s.approver,
                                              s.decided() ? s.decidedOn.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                              s.resultText(), s.opinion, QString::number(s.id)});
        MSFlexGrid3->setTextMatrix(r, 0, QString::number(s.stepNo));
    }
}

void frm考勤表审批::Command7_Click()
{
    // The steps were read when the sheet was opened; this button just brings the panel up, placed
    // anew for the present size.
    placeCentred(Picture9);
    Picture9->show();
    Picture9->raise();
}

void frm考勤表审批::Command5_Click()
{
    if (!open_) {  // no sheet node: nothing to name the workbook after
        Dialogs::Message(QStringLiteral("请选择考勤表！"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    QTreeWidgetItem* node = TreeView1->currentItem();
    const QString text = node && node->parent() ? node->text(0) : QString();
    const QString month = open_->month;
    // The name passed on is cut from the node's text: for "A B[C]" afterMonth is "B[C]" and
    // deptName is "B". A text without a space or bracket is kept whole, since indexOf then gives
    // -1, and both mid(0) and left(-1) return the full string.
    const QString afterMonth = text.mid(text.indexOf(u' ') + 1);
    const QString deptName = afterMonth.left(afterMonth.indexOf(QStringLiteral("[")));
    // The export window frees itself when closed, so no pointer to it is kept.
    auto* excel = new frmToExcel(this);
    excel->setAttribute(Qt::WA_DeleteOnClose);
    excel->setTag(QStringLiteral("年月范围：") + month);
    excel->Config(*MSFlexGrid1, deptName, afterMonth);
    excel->show();
}

// ---- Decisions

void frm考勤表审批::decide(bool agreed)
{
    // Takes the decision on the open sheet and returns at each point where the user backs out. A
    // decision needs an open sheet, chosen from the waiting list, with at least one step; the
    // header is row 0, so fewer than 2 rows means no step.
    if (!open_ || openNodeRoot_ != QStringLiteral("DSP") || MSFlexGrid3->Rows() < 2)
        return;
    // The last row is the step being decided, and its ID stands in the last column.
    const int last = MSFlexGrid3->Rows() - 1;
    const qint64 stepId = MSFlexGrid3->TextMatrix(last, MSFlexGrid3->Cols() - 1).toLongLong();
    Database& db = MainConnection();
    // The list may be older than the database. Asking again shows whether someone has decided this
    // step since the sheet was opened, before the user is questioned.
    const auto step = db.row(QStringLiteral("SELECT 审批日期 FROM 考勤表审批 WHERE ID = ?"), {stepId});
    if (step && !step->isNull(u"审批日期")) {
        Dialogs::Message(kSheetStepDecidedMessage);
        return;
    }
    const QString opinion = Text1->toPlainText();
    // Agreeing takes one confirmation and may go without an opinion. Refusing takes a
    // confirmation, an opinion that is not blank, and a second confirmation.
    if (agreed) {
        if (Dialogs::Message(QStringLiteral("确认同意本考勤表？"), MsgButtons::YesNo, MsgIcon::Information) != MsgResult::Yes)
            return;
    } else {
        if (Dialogs::Message(QStringLiteral("确认不通过本考勤表？"), MsgButtons::YesNo, MsgIcon::Information) != MsgResult::Yes)
            return;
        if (opinion.trimmed().isEmpty()) {
            Dialogs::Message(kSheetOpinionMessage, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("审批意见"));
            Text1->setFocus();
            return;
        }
        if (Dialogs::Message(QStringLiteral("确认不同意本考勤表"), MsgButtons::YesNo) != MsgResult::Yes)
            return;
    }
    // Starts after the questions, so the wait cursor covers the storing and not the time the user
    // spends answering.
    HourglassCursor wait;
    SheetStepDecision d;
    d.sheetId = open_->id;
    d.stepRowId = stepId;
    d.deptCode = CurrentDeptCode();
    d.postCode = CurrentPostCode();
    d.approverName = CurrentStaffName();
    // Stored as typed; the trimmed copy above served the blank test alone.
    d.opinion = opinion;
    d.on = GetServerDate().date();
    d.agreed = agreed;
    // If the step is refused by an AppError, the sheet and the typed opinion stay on screen and
    // the user can try again.
    try {
        DecideAttendanceSheetStep(db, d);
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        return;
    }
    // Deleting a tree item also takes it out of its parent. It has to happen before resetSheet,
    // which empties open_ and with it the ID. The tree is not read again here, so the decided list
    // stays as it was loaded.
    if (QTreeWidgetItem* n = sheetNode(QStringLiteral("DSP"), open_->id))
        delete n;
    resetSheet();
}

void frm考勤表审批::Command1_Click()
{
    Guarded([this] { decide(true); });
}

void frm考勤表审批::Command2_Click()
{
    Guarded([this] { decide(false); });
}

// ---- Drill-down of an item cell

int frm考勤表审批::sheetLineOfStaff(const QString& staffNo) const
{
    // Returns a row of the grid, not an index into sheet_.lines, which is 2 less. The first line
    // with the number wins; the totals line is passed over by its empty column 0, and -1 means not
    // found.
    for (int r = 2; r < MSFlexGrid1->Rows(); ++r)
        if (!MSFlexGrid1->TextMatrix(r, 0).isEmpty() && MSFlexGrid1->TextMatrix(r, 3) == staffNo)
            return r;
    return -1;
}

// Moves the colour mark to the given row; -1 just removes it. At most one line is meant to be
// marked, so the old one is cleared in the same pass over the columns.
void frm考勤表审批::markSheetLine(int row)
{
    FlexGrid* g = MSFlexGrid1;
    int marked = -1;
    // The grid's own colours are the record of the mark: no member remembers the row. Column 7
    // serves as the probe because colouring starts there.
    for (int r = 0; r < g->Rows() && marked < 0; ++r)
        if (g->cellBackColorAt(r, 7) == kLineSelection)
            marked = r;
    if (marked == row)
        return;
    for (int c = 7; c < g->Cols(); ++c) {
        if (marked >= 0) {
            g->setCellBackColorAt(marked, c, FlexGrid::kNoColor);
            g->setCellForeColorAt(marked, c, FlexGrid::kNoColor);
        }
        if (row >= 2)
            g->setCellBackColorAt(row, c, kLineSelection);
    }
}

// The staff number on the current line of the sheet grid, used by the slip, leave and attachment
// panels. Header rows give an empty string, and so does the totals line, whose number cell is not
// filled.
QString frm考勤表审批::sheetGridStaff() const
{
    const int r = MSFlexGrid1->Row();
    return r >= 2 ? MSFlexGrid1->TextMatrix(r, 3).trimmed() : QString();
}

// Opens the day-by-day detail behind one item quantity. The lookup uses the line's staff number,
// the item's code and the sheet's period; it marks the line and the cell and lines up the overview
// if that is open.
void frm考勤表审批::MSFlexGrid1_Click()
{
    Picture2->hide();
    FlexGrid* g = MSFlexGrid1;
    const int row = g->Row();
    const int col = g->Col();
    // Only the item columns have a drill-down. With items from column 10 and 4 of them, columns 10
    // to 13 pass; the two hidden columns behind them do not.
    if (!open_ || col < firstItemCol_ || col >= firstItemCol_ + static_cast<int>(sheet_.items.size()) || row < 2)
        return;
    const QString lineNo = g->TextMatrix(row, 0);
    if (lineNo.isEmpty()) {
        markSheetLine(-1);  // the totals line
        return;
    }
    markSheetLine(row);
    // The mark lies on the cell, the drill-down beside it (both children of the form).
    const QRect cell = g->cellRect(row, col, this);
    const QPoint at = cell.topLeft();
    Picture2->setGeometry(cell);
    Picture2->setText(g->TextMatrix(row, col));

    const SheetItem& item = sheet_.items[static_cast<size_t>(col - firstItemCol_)];
    ClearGrid(MSFlexGrid5);
    double sum = 0;
    for (const ItemDayRow& d : ItemDaysOfEmployee(MainConnection(), g->TextMatrix(row, 3), item.code, sheet_.period)) {
        // The name is copied first because remove() changes the string it is called on, and sheet_
        // must keep the line break used in the header.
        AppendRow(MSFlexGrid5, {d.day.toString(QStringLiteral("yyyy-MM-dd")), item.code, QString(item.name).remove(u'\n'),
                                d.quantity, d.remark});
        sum += d.amount;
    }
    // The subtotal adds the numeric amounts, while the rows show the quantity as text. With a sum
    // of 0 no such line appears. Its running number is blanked, since it is not a day.
    if (sum > 0) {
        const int r = AppendRow(MSFlexGrid5, {QStringLiteral("小计"), QString(), QString(), QString::number(sum)});
        MSFlexGrid5->setTextMatrix(r, 0, QString());
    }
    Picture2->show();
    Picture2->raise();
    // The sheet grid has two header rows and the overview one, so sheet row 5 is overview row 4.
    // The row test covers an overview with fewer rows.
    if (Command4->text() != kOverviewOpen && row - 1 < MSFlexGrid2->Rows()) {
        MSFlexGrid2->setRow(row - 1);
        MSFlexGrid2->setTopRow(std::max(1, row - 1));
    }
    // Below the cell with left edges aligned, unless the form is too small. In a form 1000 wide, a
    // cell at 700 of width 60 and a panel of 520 would end at 1220, so the right edges are aligned
    // instead: 700 + 60 - 520 = 240. In height the panel likewise moves above the cell.
    const int x = at.x() + Picture4->width() > width() ? at.x() + cell.width() - Picture4->width() : at.x();
    const int y = at.y() + cell.height() + Picture4->height() > height() ? at.y() - Picture4->height() : at.y() + cell.height();
    Picture4->move(std::max(0, x), std::max(0, y));
    Picture4->show();
    Picture4->raise();
}

// ---- The matching overview and the day panel

void frm考勤表审批::Command4_Click()
{
    HourglassCursor wait;
    Picture2->hide();
    // The caption decides the direction of the switch. It changes after buildOverview has
    // returned, so an exception while loading leaves the button offering to open.
    if (Command4->text() == kOverviewOpen && open_) {
        buildOverview();
        Command4->setText(kOverviewClose);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{MSFlexGrid2, Picture3, Picture5, Picture6})
            w->hide();
        Command4->setText(kOverviewOpen);
    }
    // Needed in both directions, because the share of the sheet grid depends on whether the
    // overview is visible.
    layoutBody();
}

// Fills the overview with a column for each day and the rows of the sheet grid. The names are
// copied from MSFlexGrid1, so readSheet must have filled that grid from the same sheet_.
void frm考勤表审批::buildOverview()
{
    // Comes first: the day count and the day records of the lines are read from sheet_ further
    // down. It runs at each opening, so the overview shows the day results as they are then.
    LoadDayResults(MainConnection(), sheet_);
    FlexGrid* g = MSFlexGrid2;
    // The fixed rows and columns are set to 0 before the size changes and restored after it, so
    // they cannot exceed the grid's size in between.
    g->setFixedCols(0);
    g->setFixedRows(0);
    const int days = sheet_.dayCount();
    g->setCols(kFirstDayCol + days);
    // One row per sheet line and one for the totals line, as the sheet grid has them.
    const int lines = static_cast<int>(sheet_.lines.size());
    g->setRows(1 + lines + (lines > 0 ? 1 : 0));
    g->setFixedRows(1);
    g->setFixedCols(kFirstDayCol);
    const QStringList heads{"序", "部门", "岗位", "工号", "姓名"};
    for (int c = 0; c < kFirstDayCol; ++c)
        g->setTextMatrix(0, c, heads[c]);
    for (int k = 0; k < days; ++k) {
        const QDate d = sheet_.dayDate(k);
        g->setTextMatrix(0, kFirstDayCol + k, d.toString(QStringLiteral("dd")));
        // The full date is kept as a number on the column, 5 March 2024 as 20240305, because the
        // heading shows just the day. MSFlexGrid2_Click turns it back into a date.
        g->setColData(kFirstDayCol + k, d.toString(QStringLiteral("yyyyMMdd")).toLongLong());
        g->setColWidth(kFirstDayCol + k, 450);
        g->setColAlignment(kFirstDayCol + k, FlexGrid::flexAlignCenterCenter);
    }
    for (int r = 1; r < g->Rows(); ++r) {
        g->setTextMatrix(r, 0, QString::number(r));
        for (int c = 1; c < kFirstDayCol; ++c)
            g->setTextMatrix(r, c, MSFlexGrid1->TextMatrix(r + 1, c));
        if (r - 1 >= lines)
            continue;
        const SheetLine& l = sheet_.lines[static_cast<size_t>(r - 1)];
        // A line may hold fewer day records than the period has days; the missing ones keep empty
        // cells.
        for (int k = 0; k < days && k < static_cast<int>(l.days.size()); ++k) {
            const DayRecord& d = l.days[static_cast<size_t>(k)];
            const std::uint32_t color = DayCellColor(d, true);
            // A normal day is stored as having no colour. MSFlexGrid2_Click relies on that to
            // choose its own panel and marker colours for such a day.
            g->setCellBackColorAt(r, kFirstDayCol + k, color == kNormalCell ? FlexGrid::kNoColor : color);
            g->setTextMatrix(r, kFirstDayCol + k, DayCellText(d));
        }
    }
    // Department and post take no room but keep their places, so columns 1 to 4 mean the same in
    // both grids and the staff number is found in column 3 of either.
    g->setColWidth(1, 0);
    g->setColWidth(2, 0);
    Picture6->show();
    g->show();
    g->raise();
}

QString frm考勤表审批::matchingStaff() const
{
    const int r = MSFlexGrid2->Row();
    return r >= 1 ? MSFlexGrid2->TextMatrix(r, 3) : QString();
}

// Opens the day panel for the current cell. Image3_Click calls it too after moving the cell, so it
// works from the grid's current row and column and not from a mouse position.
void frm考勤表审批::MSFlexGrid2_Click()
{
    // The panel is reset before the cell is tested. The captions go back as well, since
    // Label7_Click reads them to tell open from closed; a stale one would make the next click
    // close a grid that is already hidden.
    Picture5->hide();
    Picture3->hide();
    MSFlexGrid4->hide();
    MSFlexGrid9->hide();
    Label7[0]->setText(QStringLiteral("查看考勤记录"));
    Label7[5]->setText(QStringLiteral("查看附件"));
    Label7[2]->setEnabled(false);
    FlexGrid* g = MSFlexGrid2;
    if (g->Rows() < 2 || g->Row() < 1 || g->Col() < kFirstDayCol)
        return;
    const int row = g->Row();
    const int col = g->Col();
    const QRect cell = g->cellRect(row, col, this);
    const QPoint at = cell.topLeft();
    // Below the cell if the panel fits above the status bar, otherwise above the cell. With 700 -
    // 20 usable, a cell ending at 400 and a panel of 330 would need 730, so it goes up. Sideways
    // it moves to the left of the cell when the right edge would be passed.
    const int y = height() - StatusBar1->height() >= at.y() + cell.height() + Picture5->height() ? at.y() + cell.height()
                                                                                                : at.y() - Picture5->height();
    const int x = at.x() + Picture5->width() > width() ? at.x() - Picture5->width() : at.x();
    Picture5->move(std::max(0, x), std::max(0, y));
    const std::uint32_t color = g->cellBackColorAt(row, col);
    PaintBack(Picture5, color == FlexGrid::kNoColor ? kDayPanelColor : color);
    // openDay_ is also what showPunches uses later to find the day within the line.
    openDay_ = QDate::fromString(QString::number(g->ColData(col)), QStringLiteral("yyyyMMdd"));
    Label1_10->setText(openDay_.toString(QStringLiteral("yyyy年MM月dd日")) + u' ' + g->TextMatrix(row, 3) + u' ' +
                       g->TextMatrix(row, 4));
    考勤情况(g->TextMatrix(row, 3), openDay_);
    // The marker covers the cell exactly and takes its colour, or yellow where the day has none.
    Picture3->setGeometry(QRect(at, cell.size()));
    Picture3->setStyleSheet(QStringLiteral("background: %1;")
                                .arg(VbColor(color == FlexGrid::kNoColor ? ApproverRgb(255, 255, 0) : color).name()));
    Picture3->show();
    Picture3->raise();
    Picture5->show();
    Picture5->raise();
    // Carries the selection back to the sheet grid. That matters beyond the display: the panels
    // filled through sheetGridStaff then refer to the same employee.
    const int line = sheetLineOfStaff(g->TextMatrix(row, 3));
    if (line >= 0) {
        MSFlexGrid1->setRow(line);
        MSFlexGrid1->setTopRow(std::max(2, line));
        markSheetLine(line);
    }
}

// Fills the day panel for one employee and day. Everything is cleared first, so a day without a
// result shows empty fields; dayResultId_ then stays 0, which fillDayAttachments takes as nothing
// to load.
void frm考勤表审批::考勤情况(const QString& staffNo, const QDate& day)
{
    ClearGrid(MSFlexGrid6);
    for (QLabel* l : {Label1_19, Label1_20, Label1_21, Label1_22})
        l->clear();
    Text2->clear();
    dayResultId_ = 0;
    Database& db = MainConnection();
    // The day as the line holding it was matched; a result matched for another line is none of its own.
    const int line = LineOfDay(sheet_, staffNo, day);
    // A day that belongs to no line of the sheet is looked up with member ID 0.
    const std::optional<DayResultRow> r =
        LoadDayResult(db, staffNo, day, line < 0 ? 0 : sheet_.lines[static_cast<size_t>(line)].memberId);
    if (!r)
        return;
    // A day off is one with neither a scheduled start nor a scheduled end. If just one of them is
    // missing, the day counts as scheduled and that one reads 无.
    if (!r->scheduledStart.isValid() && !r->scheduledEnd.isValid()) {
        Label1_19->setText(QStringLiteral("休息"));
    } else {
        Label1_19->setText(TimeOrNone(r->scheduledStart));
        Label1_20->setText(TimeOrNone(r->scheduledEnd));
    }
    Label1_21->setText(TimeOrNone(r->actualStart));
    Label1_22->setText(TimeOrNone(r->actualEnd));
    Text2->setPlainText(r->matchText);
    dayResultId_ = r->resultId;
    for (const DayItemRow& i : LoadDayItems(db, r->resultId)) {
        const QString unit = sheet_.unitOf(i.code);
        // The fixed items are tried first, and the sheet's own items are used when none of them
        // has the code. A code known to neither leaves the label empty.
        QString label;
        for (const FixedDayItem& f : FixedDayItems())
            if (f.code == i.code)
                label = f.entry();
        for (const SheetItem& s : sheet_.items)
            if (label.isEmpty() && s.code == i.code)
                label = s.entry();
        // A null quantity is shown blank, to differ from 0. The item's own unit goes before the
        // sheet's, and a single slip number before the list of offset slips; the last value ends
        // up in column 6.
        AppendRow(MSFlexGrid6, {label, i.quantityNull ? QString() : QString::number(i.quantity), i.remark,
                                i.unit.isEmpty() ? unit : i.unit, i.slipIssued ? QStringLiteral("1") : QStringLiteral("0"),
                                i.slipNumber.isEmpty() ? i.offsetSlips : i.slipNumber});
    }
}

void frm考勤表审批::showPunches()
{
    ClearGrid(MSFlexGrid4);
    const int line = sheetLineOfStaff(matchingStaff()) - 2;
    const int day = sheet_.dayIndexOf(openDay_);
    if (line >= 0 && line < static_cast<int>(sheet_.lines.size()) && day >= 0 &&
        day < static_cast<int>(sheet_.lines[static_cast<size_t>(line)].days.size())) {
        const SheetLine& l = sheet_.lines[static_cast<size_t>(line)];
        for (const QDateTime& t : DayViewPunches(MainConnection(), l.staffNo, l.days[static_cast<size_t>(day)]))
            AppendRow(MSFlexGrid4, {t.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    }
    // Shown even without punches, so the link gives a visible answer and its caption stays true.
    MSFlexGrid4->show();
    MSFlexGrid4->raise();
}

// Sets up link 2 for the chosen item. It is disabled first, so an item of another kind leaves it
// off. The caption chosen here is what Label7_Click later uses to pick the panel.
void frm考勤表审批::MSFlexGrid6_Click()
{
    Label7[2]->setEnabled(false);
    const int r = MSFlexGrid6->Row();
    if (r < 1)
        return;
    // The cell holds the item's entry text, and the code is taken back out of it for the
    // comparison.
    const QString code = CodePart(MSFlexGrid6->TextMatrix(r, 1));
    if (code == kItemSlip)
        Label7[2]->setText(QStringLiteral("查看调休单"));
    else if (code == kItemOffset)
        Label7[2]->setText(QStringLiteral("查看调休单冲抵情况"));
    else if (code == kItemPublicLeave)
        Label7[2]->setText(QStringLiteral("查看公休假情况"));
    else
        return;
    Label7[2]->setEnabled(true);
}

void frm考勤表审批::Image3_Click(int index)
{
    FlexGrid* g = MSFlexGrid2;
    if (g->Rows() < 2)
        return;
    // The moves stop at the edges of the data: the column stays at kFirstDayCol or beyond and the
    // row at 1 or beyond, so the headings and names cannot become the current cell.
    switch (index) {
    case 0:
        if (g->Col() < g->Cols() - 1)
            g->setCol(g->Col() + 1);
        break;
    case 1:
        if (g->Col() > kFirstDayCol)
            g->setCol(g->Col() - 1);
        break;
    case 2:
        if (g->Row() >= 2)
            g->setRow(g->Row() - 1);
        break;
    case 3:
        if (g->Row() < g->Rows() - 1)
            g->setRow(g->Row() + 1);
        break;
    default:
        break;
    }
    // Setting the row and column in code stands in for the click, so the day panel is refilled and
    // placed beside the new cell by hand.
    MSFlexGrid2_Click();
}

// Carries out the link with the given number. Links 0 and 5 are switches whose caption tells the
// state, link 2 chooses among three panels by its caption, and the others fill one panel and show
// it. Panels are filled before they are shown.
void frm考勤表审批::Label7_Click(int index)
{
    QLabel* l = Label7[index];
    switch (index) {
    case 0:
        if (l->text() == QStringLiteral("查看考勤记录")) {
            l->setText(QStringLiteral("关闭考勤记录"));
            showPunches();
        } else {
            MSFlexGrid4->hide();
            l->setText(QStringLiteral("查看考勤记录"));
        }
        break;
    case 2: {
        const int r = MSFlexGrid6->Row();
        // Column 6 holds one slip number or several, depending on the item; with no row chosen the
        // text is empty.
        const QString slips = r >= 1 ? MSFlexGrid6->TextMatrix(r, 6) : QString();
        if (l->text() == QStringLiteral("查看调休单")) {
            fillSlipForm(slips);
            placeOnDayPanel(Picture8, false);
            Picture8->show();
            Picture8->raise();
        } else if (l->text() == QStringLiteral("查看调休单冲抵情况")) {
            fillSlipsOfNumbers(slips);
            placeOnDayPanel(Picture12, false);
            Picture12->show();
            Picture12->raise();
        } else if (l->text() == QStringLiteral("查看公休假情况")) {
            fillPublicLeave();
            placeOnDayPanel(Picture14, true);
            Picture14->show();
            Picture14->raise();
        }
        break;
    }
    case 1:  // the cell panel's leave link: the sheet line's employee
        fillPublicLeave();
        placeCentred(Picture14);
        Picture14->show();
        Picture14->raise();
        break;
    case 3:
        fillIssuedSlips();
        placeCentred(Picture10);
        Picture10->show();
        Picture10->raise();
        break;
    case 4:
        fillOffsets();
        placeCentred(Picture11);
        Picture11->show();
        Picture11->raise();
        break;
    case 5:
        if (l->text() == QStringLiteral("查看附件")) {
            fillDayAttachments();
            // Shown even when the day has no attachments, so that the caption set next matches
            // what is on screen.
            MSFlexGrid9->show();
            MSFlexGrid9->raise();
            l->setText(QStringLiteral("关闭附件"));
        } else {
            MSFlexGrid9->hide();
            l->setText(QStringLiteral("查看附件"));
        }
        break;
    case 6:
        fillPeriodAttachments();
        placeCentred(Picture7);
        Picture7->show();
        Picture7->raise();
        break;
    default:
        break;
    }
}

// ---- Slips, leave and attachments

void frm考勤表审批::fillIssuedSlips()
{
    // The employee comes from the current line of the sheet grid and the dates from the sheet's
    // period, as in fillOffsets and fillPeriodAttachments.
    ClearGrid(MSFlexGrid11);
    for (const IssuedSlipRow& s : SlipsIssuedInPeriod(MainConnection(), sheetGridStaff(), sheet_.period))
        AppendRow(MSFlexGrid11, {s.number, s.day.toString(QStringLiteral("yyyy-MM-dd")), TwoDecimals(s.hours), s.reason, s.issuer});
}

void frm考勤表审批::fillOffsets()
{
    ClearGrid(MSFlexGrid12);
    const OffsetsInPeriod o = SlipsOffsetInPeriod(MainConnection(), sheetGridStaff(), sheet_.period);
    int dayNo = 0;
    QDate previous;
    for (const OffsetSlipRow& r : o.rows) {
        // Numbers the days and not the rows: rows dated the 3rd, the 3rd and the 5th get 1, 1 and
        // 2. It compares with the row before, so rows of one day must come together. The first row
        // differs from the null date and starts at 1.
        if (r.day != previous)
            ++dayNo;
        previous = r.day;
        const int row = AppendRow(MSFlexGrid12, {r.day.toString(QStringLiteral("yyyy-MM-dd")), TwoDecimals(r.offsetHours), r.number,
                                                 r.issuedOn.toString(QStringLiteral("yyyy-MM-dd")), TwoDecimals(r.hours)});
        MSFlexGrid12->setTextMatrix(row, 0, QString::number(dayNo));
    }
    // Restricted merging joins cells in a column only where the columns before it are joined as
    // well, so the date merges within one day number.
    MSFlexGrid12->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    MSFlexGrid12->setMergeCol(0, true);
    MSFlexGrid12->setMergeCol(1, true);
    // The two totals are taken as delivered with the rows and not added up from the grid.
    Label1_9->setText(TwoDecimals(o.offsetTotal));
    Label1_27->setText(TwoDecimals(o.slipTotal));
}

// Lists the slips of a text with several numbers, leaving out those that cannot be found. A slip
// with a date of use is ticked and counted: 8 hours used and 4 not yet used give 8.00.
void frm考勤表审批::fillSlipsOfNumbers(const QString& numbers)
{
    ClearGrid(MSFlexGrid7);
    double used = 0;
    Database& db = MainConnection();
    for (const QString& number : SlipList(numbers)) {
        const std::optional<CompSlip> s = SlipByNumber(db, number);
        if (!s)
            continue;
        const int r = AppendRow(MSFlexGrid7, {QString(), s->number, s->issuedAt.toString(QStringLiteral("yyyy-MM-dd")),
                                              TwoDecimals(s->hours), QString::number(s->id)});
        if (s->usedOn.isValid()) {
            MSFlexGrid7->setTextMatrix(r, 1, kApproverTick);
            used += s->hours;
        }
    }
    Label1_23->setText(TwoDecimals(used));
}

void frm考勤表审批::fillSlipForm(const QString& number)
{
    // Emptied before the lookup, so an unknown number leaves a blank form and not the slip shown
    // before.
    for (auto& [index, label] : Label8)
        label->clear();
    Text7->clear();
    const std::optional<CompSlip> s = SlipByNumber(MainConnection(), number);
    if (!s)
        return;
    Label8[2]->setText(s->number);
    Label8[4]->setText(s->staffNo);
    // The slip's own employee, whatever line the panel was opened from.
    Label8[6]->setText(TextOf(MainConnection().scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {s->staffNo})));
    Label8[8]->setText(s->day.toString(QStringLiteral("yyyy-MM-dd")));
    Label8[15]->setText(QString::number(s->hours));
    Text7->setPlainText(s->reason);
    Label8[12]->setText(s->issuedAt.toString(QStringLiteral("yyyy-MM-dd")));
    Label8[14]->setText(s->issuer);
}

void frm考勤表审批::fillPublicLeave()
{
    ClearGrid(MSFlexGrid8);
    // Serves two links. While the day panel is visible and its row names an employee, that one is
    // taken; otherwise the current line of the sheet grid. The year is the one in Text5, not the
    // sheet's own.
    const QString staffNo = Picture5->isVisible() && !matchingStaff().isEmpty() ? matchingStaff() : sheetGridStaff();
    const PublicLeaveState s = LoadPublicLeave(MainConnection(), staffNo, Text5->text().toInt());
    // Every leave day is listed and the days are summed, also past the entitlement.
    for (const PublicLeaveDay& d : s.rows) {
        AppendRow(MSFlexGrid8, {kApproverTick, d.day.toString(QStringLiteral("yyyy-MM-dd")), QString::number(d.id)});
    }
    // The default number format drops trailing zeros, so half days show as 2.5 and full ones as 5.
    const auto days = [](double v) { return QString::number(v); };
    Label1_45->setText(QStringLiteral("年度公休天数：") + days(s.grant) + QStringLiteral(" 天"));
    Label1_46->setText(QStringLiteral("已休假天数：") + days(s.taken) + QStringLiteral(" 天"));
    Label1_47->setText(QStringLiteral("剩余天数：") + days(s.remainder()) + QStringLiteral(" 天"));
}

void frm考勤表审批::fillPeriodAttachments()
{
    ClearGrid(MSFlexGrid10);
    for (const PeriodAttachment& a : AttachmentsInPeriod(MainConnection(), sheetGridStaff(), sheet_.period)) {
        // The ID goes in the last column for openAttachment; the word in column 3 is the link and
        // is coloured as one.
        const int r = AppendRow(MSFlexGrid10, {a.day.toString(QStringLiteral("yyyy-MM-dd")), a.name, QStringLiteral("查看"),
                                               QString::number(a.id)});
        MSFlexGrid10->setCellForeColorAt(r, 3, kBlue);
    }
}

// Needs 考勤情况 to have run for the day, since that sets dayResultId_.
void frm考勤表审批::fillDayAttachments()
{
    ClearGrid(MSFlexGrid9);
    if (dayResultId_ == 0)
        return;
    for (const DayAttachment& a : LoadDayAttachments(MainConnection(), dayResultId_)) {
        // The rows are added by hand because AppendRow puts its values from column 1 on, after the
        // running number, and this grid has its name in column 0.
        const int r = MSFlexGrid9->Rows();
        MSFlexGrid9->setRows(r + 1);
        MSFlexGrid9->setTextMatrix(r, 0, a.name);
        MSFlexGrid9->setTextMatrix(r, 1, QStringLiteral("查看"));
        MSFlexGrid9->setTextMatrix(r, 2, QString::number(a.id));
        MSFlexGrid9->setCellForeColorAt(r, 1, kBlue);
    }
}

// Shared by the day's and the period's attachment grids. They differ in the column of the name but
// agree on the ID being last. The header row is ignored, and an ID without content opens nothing.
void frm考勤表审批::openAttachment(FlexGrid* grid, int nameCol)
{
    const int r = grid->Row();
    if (r < 1 || r >= grid->Rows())
        return;
    Guarded([&] {
        const qint64 id = grid->TextMatrix(r, grid->Cols() - 1).toLongLong();
        const std::optional<QVariant> content = DayAttachmentContent(MainConnection(), id);
        if (!content)
            return;
        OpenAttachment(grid->TextMatrix(r, nameCol), *content);
    });
}

// ---- The clerk's submission button (Command10 of frm考勤表)

namespace {

// The clerk's step list on the approval panel Picture7, made on first use.
FlexGrid* ClerkStepGrid(frm考勤表& f)
{
    // This Picture7 is a panel of the clerk's form, found by its object name, and not the
    // attachment panel of the screen above. If the form has none, the result is null and the
    // callers stop.
    auto* panel = f.findChild<QFrame*>(QStringLiteral("Picture7"));
    if (!panel)
        return nullptr;
    // On later calls the grid made the first time is returned. Without this test a second layout
    // would be put on a panel that already has one.
    if (auto* g = panel->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid3")))
        return g;
    PaintBack(panel, kDayPanelColor);
    panel->setFrameShape(QFrame::Box);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(new QLabel(QStringLiteral("审批情况"), panel));
    FlexGrid* g = Grid(panel, "MSFlexGrid3", {"序", "部门", "审批人", "审批日期", "结果", "审批意见", ""}, true);
    v->addWidget(g, 1);
    QPushButton* close = Make::Button(panel, "Command16", QStringLiteral("关闭"));
    v->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, panel, [panel] { panel->hide(); });
    return g;
}

void FillClerkSteps(frm考勤表& f)
{
    // Getting the grid may also build it, so this can run while the panel is still hidden. The
    // rows leave the last column empty: the clerk's list is for reading and needs no step ID.
    FlexGrid* g = ClerkStepGrid(f);
    if (!g)
        return;
    ClearGrid(g);
    for (const SheetStepRow& s : SheetApprovalSteps(MainConnection(), f.sheet().sheetNumber)) {
        const int r = AppendRow(g, {s.deptCode + u' ' + s.deptName, s.approver,
                                    s.decided() ? s.decidedOn.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                    s.resultText(), s.opinion});
        g->setTextMatrix(r, 0, QString::number(s.stepNo));
    }
}

void ShowClerkSteps(frm考勤表& f)
{
    // Goes first because it builds the contents of the panel on first use.
    FillClerkSteps(f);
    auto* panel = f.findChild<QFrame*>(QStringLiteral("Picture7"));
    if (!panel)
        return;
    const QRect grid(f.sheetGrid()->mapTo(&f, QPoint(0, 0)), f.sheetGrid()->size());
    // In a form 700 high the panel starts at 380 and ends at 640, over the lower part of the grid.
    // It is at least 300 wide, even beside a narrow grid.
    panel->setGeometry(grid.left(), std::max(0, f.height() - 320), std::max(300, grid.width() - 10), 260);
    panel->show();
    panel->raise();
}

// Submits the sheet open on the clerk's form, or shows its steps if that has been done. The order
// is check, confirm, save if wanted, submit, and then update the form; an exception on the way
// leaves the later steps undone.
void SubmitOpenSheet(frm考勤表& f)
{
    auto* button = f.findChild<QPushButton*>(QStringLiteral("Command10"));
    if (!button || f.openSheetId() == 0)
        return;
    // The caption holds the state: it changes after a submission, and from then on the same button
    // opens the step list.
    if (button->text() != QStringLiteral("提交考勤表")) {
        ShowClerkSteps(f);
        return;
    }
    // The check reads the stored sheet, not the one on screen, and is skipped for an hours sheet.
    Database& db = MainConnection();
    // Unsettled abnormal days refuse the submission before any question is asked.
    if (const std::optional<StoredSheet> stored = LoadStoredSheet(db, f.openSheetId()); stored && !stored->hoursSheet)
        if (const std::optional<UnsettledDay> first = FirstUnsettledIrregularDay(db, *stored))
            throw AppError(IrregularDaysRefusal(*first));
    if (Dialogs::Message(QStringLiteral("确认要考勤表提交审批吗？"), MsgButtons::YesNo, MsgIcon::Information,
                         QStringLiteral("提交审批")) != MsgResult::Yes)
        return;
    AttendanceSheet& sheet = f.sheet();
    // The month is padded to two digits: year 2024 and month 3 give 202403.
    const QString month = QStringLiteral("%1%2").arg(sheet.year, 4, 10, QLatin1Char('0')).arg(sheet.month, 2, 10, QLatin1Char('0'));
    // Answering no does not stop the submission; the sheet then goes in as it was last stored.
    const bool save = Dialogs::Message(QStringLiteral("是否要保存") + month + QStringLiteral("月的考勤表？"), MsgButtons::YesNo,
                                       MsgIcon::Question) == MsgResult::Yes;
    HourglassCursor wait;
    // A save the clerk confirmed stays saved, whatever the submission then says.
    bool recounted = false;
    if (save) {
        // The figures saved with the submission are those of the days each line holds now.
        recounted = RecountSheetLines(db, sheet);
        // After the recount, so the new figures are the ones written. The form is told next that
        // nothing is left unsaved.
        SaveOpenAttendanceSheet(db, sheet, CurrentClerkUser(), GetServerDate().date());
        f.markSheetSaved();
    }
    // If this throws, the caption, the state and the tree below stay as they were, and the clerk
    // can submit again.
    SubmitAttendanceSheet(db, f.openSheetId(), CurrentClerkUser(), GetServerDate());
    // Lines computed again: the grid shows the figures as they went in.
    if (recounted)
        f.showSavedSheet(sheet.sheetId);
    sheet.state = kSheetInApproval;
    QFont font = button->font();
    font.setBold(false);
    button->setFont(font);
    button->setText(QStringLiteral("审批情况"));
    // Renames the sheet's node in place with its new state, which spares reloading the tree and
    // keeps the selection.
    if (auto* tree = f.findChild<QTreeWidget*>(QStringLiteral("TreeView1")))
        for (QTreeWidgetItem* n : tree->findItems(sheet.sheetNumber, Qt::MatchStartsWith | Qt::MatchRecursive))
            n->setText(0, sheet.sheetNumber + u' ' + kSheetInApproval);
    // Refreshes the step list so that it is ready with the new step when the panel is opened; the
    // panel is not shown here.
    FillClerkSteps(f);
    Dialogs::Message(kSheetSubmittedOkMessage, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
}

} // namespace

void RegisterSheetSubmission()
{
    // The key is the object name of the button that SubmitOpenSheet looks for. Registering the
    // action this way keeps the clerk's form free of a call to the approval code.
    DayProcessing().actions[QStringLiteral("Command10")] = [](frm考勤表& f) { SubmitOpenSheet(f); };
}
