/*
 * Runs the monthly working-hours sheet of one clerk's unit. The months and their sheets stand in a
 * tree; choosing one loads it into sheet_, from which the upper grid is drawn. Typed cells go
 * straight back into sheet_, and a save writes them to the database. Punches have to be read
 * before matching, which yields marks_, a mark per line and day that colours the lower grid; its
 * coloured cells open a panel for settling a day or issuing a slip. A text snapshot in
 * savedFigures_ tells whether closing, reopening or changing the month would lose figures.
 */
#include "timesheets/screens/HoursSheetScreen.h"

#include "shell/screens/WidgetFactory.h"
#include "timesheets/AttendanceSheets.h"
#include "timesheets/SheetApproval.h"
#include "attendance/screens/settings_ui.h"

#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/TextChecks.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

constexpr int kKeyRole = Qt::UserRole;  // "YYYYMMK" or "<考勤表ID>B"
constexpr int kSheetIdRole = Qt::UserRole + 1;
// Column plan of the sheet grid: 0 to 5 are fixed person data, 6 to 13 the hour figures, 14
// onwards one column for each entry of items_, and behind these two zero-width columns for card
// number and line id. The literal column numbers further down (7 to 13) rest on this plan, so
// moving a figure means changing them too.
constexpr int kFirstFigureCol = 6;
constexpr int kFirstItemCol = 14;
constexpr int kFirstDayCol = 5;
const QString kSubmit = QStringLiteral("提交考勤表");
const QString kApprovalView = QStringLiteral("审批情况");
// Both the caption of a slip without a number and the marker for that state: Command8_Click issues
// a slip only while Label1_15 shows exactly this text.
const QString kNewSlip = QStringLiteral("<自动生成编号>");

// A legend entry. markColor picks the colours by position, so the order of kSwatches has to match
// the indexes 0 to 4 given there to the marks.
struct Swatch {
    const char* caption;
    int r, g, b;
};
// The legend: late or early, absent, overtime, irregular, processed.
const Swatch kSwatches[5] = {{"迟到或早退：", 255, 224, 192},
                             {"未进：", 0, 192, 192},
                             {"加班(顶班、调班)：", 128, 255, 128},
                             {"不正常考勤：", 192, 192, 0},
                             {"已处理：", 255, 128, 0}};

// An absent figure leaves its cell empty, the counterpart of storeCell, which turns an empty cell
// back into an absent figure.
QString NumberText(const std::optional<double>& v)
{
    return v ? PlainNumberText(*v) : QString();
}

QString ItemTitle(const SheetItem& i)
{
    return i.code + QStringLiteral(" \r\n") + i.name;
}

// Makes a hidden frame that stands in no layout of the window, so placePanel can put it freely
// over the grids; the filled background keeps them from showing through. The frame's layout has to
// stay a QVBoxLayout, because the day, slip and chooser panels cast it to one when they add their
// contents.
QFrame* Panel(QWidget* parent, const char* name, const QString& title)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(f);
    auto* caption = new QLabel(title, f);
    caption->setStyleSheet(QStringLiteral("font-weight: bold"));
    v->addWidget(caption);
    f->hide();
    return f;
}

} // namespace

void RegisterHoursSheetScreens()
{
    SetMenuCommand(QStringLiteral("月工时考勤表"), [] {
        HourglassCursor wait;
        OpenChildScreen<Frm月工时考勤表>();
    });
}

// The build order matters: buildBar creates DTPicker1 and the swatches, and the panels create
// Combo1 and MSFlexGrid3, all of which must exist before the tree is loaded and the columns are
// laid out. Closing destroys the screen, because WA_DeleteOnClose is set.
Frm月工时考勤表::Frm月工时考勤表(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Frm月工时考勤表"));
    setWindowTitle(QStringLiteral("月工时考勤表"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    auto* body = new QWidget(this);
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    TreeView1 = Make::Tree(body, "TreeView1");
    TreeView1->setFixedWidth(160);
    h->addWidget(TreeView1);
    auto* split = new QSplitter(Qt::Vertical, body);
    split->setObjectName(QStringLiteral("Picture2"));
    MSFlexGrid1 = new FlexGrid(split);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid2 = new FlexGrid(split);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    split->addWidget(MSFlexGrid1);
    split->addWidget(MSFlexGrid2);
    h->addWidget(split, 1);
    root->addWidget(body, 1);

    // The cell editor is a child of the grid's viewport, so the cell rectangle that placeEditor
    // asks for is in the editor's own parent coordinates.
    Text1 = new QLineEdit(MSFlexGrid1->viewport());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->hide();

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    buildBar(bar);
    root->addWidget(bar);
    StatusBar1 = MakeCaptionOnlyStatusBar(this);
    root->addWidget(StatusBar1);

    // The lower grid: five fixed columns, one per day once the period is read.
    MSFlexGrid2->setCols(kFirstDayCol);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(kFirstDayCol);
    const QStringList lower{"序", "部门", "岗位", "工号", "姓名"};
    for (int c = 0; c < kFirstDayCol; ++c)
        MSFlexGrid2->setTextMatrix(0, c, lower[c]);
    MSFlexGrid2->hide();

    buildDayPanel();
    buildSlipPanel();
    buildApprovalPanel();
    buildChooser();

    // An AppError is caught inside the slot and told to the clerk, since an exception must not
    // travel through Qt's event loop. Only itemClicked is connected: setCurrentItem, called from
    // code to move the highlight, does not open a sheet.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) {
        try {
            TreeView1_NodeClick(n);
        } catch (const AppError& e) {
            Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        }
    });
    SetClickKind(MSFlexGrid1, ClickKind::Edits);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { Guarded([this] { MSFlexGrid2_Click(); }); });
    // textEdited follows typing only, not setText, so placing the editor on a cell stores nothing.
    // Each keystroke goes into sheet_ and its mapped partner cell at once; leaving the editor
    // without Enter therefore loses no typing, but the attendance days are recalculated only on
    // Enter.
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& text) {
        storeCell(MSFlexGrid1->Row(), MSFlexGrid1->Col(), text);
        mirrorCell(MSFlexGrid1->Row(), MSFlexGrid1->Col());
    });
    OnKeyPress(Text1, [this](int key) {
        if (key == kKeyEnter) {
            Text1_Enter();
            return 0;
        }
        return FilterNumericKey(key, Text1->text());
    });
    // The editor keeps its place while the cells move under it, so scrolling hides it; otherwise
    // it would stand over another cell than the one it stores to.
    connect(MSFlexGrid1->verticalScrollBar(), &QScrollBar::valueChanged, Text1, &QWidget::hide);
    connect(MSFlexGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, Text1, &QWidget::hide);

    // Opening: the current month, the clerk check, then the year's sheets.
    const QDate today = GetServerDate().date();
    // Set from code, the picker's change handling does not run.
    DTPicker1->blockSignals(true);
    DTPicker1->setDate(QDate(today.year(), today.month(), 1));
    DTPicker1->blockSignals(false);
    // Loaded before a sheet can be opened, because both mirrorCell and the matching use it. With
    // an empty mapping mirrorCell finds no partner column and typing stays in its own cell.
    Guarded([this] { mapping_ = LoadHoursMapping(MainConnection()); });
    if (获取考勤ID())
        Guarded([this] { 考勤表列表(); });
    else
        layoutColumns();
    // No month or sheet looks opened (not even by a focus frame) before the clerk picks one.
    TreeView1->setCurrentIndex({});
}

Frm月工时考勤表::~Frm月工时考勤表() = default;

void Frm月工时考勤表::Form_Activate() {}

// Creates the bottom bar and connects its buttons. The commands that need an open sheet start
// disabled; setButtons and the opening methods switch them from then on.
void Frm月工时考勤表::buildBar(QWidget* bar)
{
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(4, 2, 4, 2);
    auto* buttons = new QHBoxLayout;
    Command4 = Make::Button(bar, "Command4", QStringLiteral("新建考勤表"));
    Command11 = Make::Button(bar, "Command11", QStringLiteral("保存"));
    Command9 = Make::Button(bar, "Command9", QStringLiteral("删除考勤表"));
    Command10 = Make::Button(bar, "Command10", kSubmit);
    Command13 = Make::Button(bar, "Command13", QStringLiteral("列隐藏"));
    Command2 = Make::Button(bar, "Command2", QStringLiteral("读取考勤时段"));
    Command17 = Make::Button(bar, "Command17", QStringLiteral("读取考勤机数据"));
    Command3 = Make::Button(bar, "Command3", QStringLiteral("考勤数据匹配"));
    Command6 = Make::Button(bar, "Command6", QStringLiteral("关闭"));
    for (QPushButton* b : {Command4, Command11, Command9, Command10, Command13, Command2, Command17, Command3})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(Command6);
    v->addLayout(buttons);
    for (QPushButton* b : {Command11, Command9, Command10, Command2, Command3})
        b->setEnabled(false);

    auto* month = new QHBoxLayout;
    month->addWidget(Make::Label(bar, QStringLiteral("年月：")));
    DTPicker1 = Make::DateBox(bar, "DTPicker1");
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy/MM"));
    month->addWidget(DTPicker1);
    Command29 = Make::Button(bar, "Command29", QStringLiteral("◀"));
    Command28 = Make::Button(bar, "Command28", QStringLiteral("▶"));
    Command28->hide();
    month->addWidget(Command29);
    month->addWidget(Command28);
    auto* note = Make::Label(bar, QStringLiteral("[注] 如果您可以从考勤机上获取员工进入或离开公司的时间，你可以选择从考勤机读取数据选项来建立考勤表。"));
    note->setStyleSheet(QStringLiteral("color: blue"));
    note->setWordWrap(true);
    month->addWidget(note, 1);
    v->addLayout(month);

    auto* legend = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        legend->addWidget(Make::Label(bar, QString::fromUtf8(kSwatches[i].caption)));
        // The swatches get the names Label1_3, Label1_5, Label1_7, Label1_9 and Label1_11, that is
        // i * 2 + 3.
        swatch[i] = Make::Label(bar, QString(), QStringLiteral("Label1_%1").arg(i * 2 + 3).toLatin1().constData());
        swatch[i]->setFixedSize(30, 14);
        swatch[i]->setAutoFillBackground(true);
        // The colour is kept in the palette's Window role because markColor reads it back from
        // there to paint the day cells, so legend and grid cannot drift apart.
        QPalette p = swatch[i]->palette();
        p.setColor(QPalette::Window, QColor(kSwatches[i].r, kSwatches[i].g, kSwatches[i].b));
        swatch[i]->setPalette(p);
        legend->addWidget(swatch[i]);
    }
    legend->addStretch(1);
    v->addLayout(legend);

    // userDateChanged also follows a setDate from code, and DTPicker1_Change empties the open
    // sheet. Code that merely lets the picker follow the tree therefore blocks its signals around
    // setDate.
    connect(DTPicker1, &QDateEdit::userDateChanged, this, [this] { Guarded([this] { DTPicker1_Change(); }); });
    connect(Command4, &QPushButton::clicked, this, [this] { Guarded([this] { Command4_Click(); }); });
    connect(Command11, &QPushButton::clicked, this, [this] { Guarded([this] { Command11_Click(); }); });
    connect(Command9, &QPushButton::clicked, this, [this] { Guarded([this] { Command9_Click(); }); });
    connect(Command10, &QPushButton::clicked, this, [this] { Guarded([this] { Command10_Click(); }); });
    connect(Command13, &QPushButton::clicked, this, [this] { Guarded([this] { Command13_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { Guarded([this] { Command2_Click(); }); });
    connect(Command17, &QPushButton::clicked, this, [this] { Guarded([this] { Command17_Click(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { Guarded([this] { Command3_Click(); }); });
    connect(Command6, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // The two arrows share one place: this one is shown while the tree is visible, the other while
    // it is hidden. Each click hides the clicked arrow and shows its partner, so the pair has to
    // be switched together.
    connect(Command29, &QPushButton::clicked, this, [this] {
        TreeView1->hide();
        Text1->hide();
        Command29->hide();
        Command28->show();
    });
    connect(Command28, &QPushButton::clicked, this, [this] {
        TreeView1->show();
        Text1->hide();
        Command28->hide();
        Command29->show();
    });
}

// Builds the panel for settling one day. MSFlexGrid2_Click fills it for the clicked cell and
// remembers line and day in panelLine_ and panelDay_, which Command7_Click and Command1_Click then
// work on.
void Frm月工时考勤表::buildDayPanel()
{
    Picture5 = Panel(this, "Picture5", QString());
    auto* g = new QGridLayout;
    Label1_10 = Make::Label(Picture5, QString(), "Label1_10");
    Label1_10->setAutoFillBackground(true);
    Label2 = Make::Label(Picture5, QStringLiteral("上班时间："), "Label2");
    Label3 = Make::Label(Picture5, QStringLiteral("下班时间："), "Label3");
    MSFlexGrid4 = Grid(Picture5, "MSFlexGrid4", {QStringLiteral("序"), QStringLiteral("考勤记录")}, false);
    Combo1 = new QComboBox(Picture5);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Text3 = Make::Edit(Picture5, "Text3");
    Label6_1 = Make::Label(Picture5, QStringLiteral("次"), "Label6_1");
    Text4 = Make::Edit(Picture5, "Text4");
    Check1 = Make::Check(Picture5, "Check1", QStringLiteral("签发调休单"));
    Check1->setEnabled(false);
    Command1 = Make::Button(Picture5, "Command1", QStringLiteral("调休单打印"));
    Command1->setEnabled(false);
    Command7 = Make::Button(Picture5, "Command7", QStringLiteral("确定"));
    Command5 = Make::Button(Picture5, "Command5", QStringLiteral("关闭"));
    g->addWidget(Label1_10, 0, 0, 1, 3);
    g->addWidget(Label2, 1, 0, 1, 2);
    g->addWidget(Label3, 1, 2, 1, 2);
    g->addWidget(MSFlexGrid4, 2, 0, 1, 4);
    g->addWidget(Make::Label(Picture5, QStringLiteral("考勤项目")), 3, 0);
    g->addWidget(Combo1, 3, 1, 1, 3);
    g->addWidget(Make::Label(Picture5, QStringLiteral("考勤数量")), 4, 0);
    g->addWidget(Text3, 4, 1, 1, 2);
    g->addWidget(Label6_1, 4, 3);
    g->addWidget(Make::Label(Picture5, QStringLiteral("情况说明")), 5, 0);
    g->addWidget(Text4, 5, 1, 1, 3);
    g->addWidget(Check1, 6, 0, 1, 2);
    g->addWidget(Command1, 6, 2);
    g->addWidget(Command7, 7, 2);
    g->addWidget(Command5, 7, 3);
    static_cast<QVBoxLayout*>(Picture5->layout())->addLayout(g);
    Picture5->resize(380, 300);

    // currentIndexChanged fires on setCurrentIndex from code as well as on a choice by the clerk.
    // layoutColumns blocks the signals while it refills the list, and MSFlexGrid2_Click sets the
    // index before the quantity for this reason.
    connect(Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Combo1_Click(); });
    // Printing a slip hangs on this tick. Combo1_Click clears it for items without slips, which
    // through this connection disables the button too.
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) { Command1->setEnabled(on); });
    connect(Command1, &QPushButton::clicked, this, [this] { Guarded([this] { Command1_Click(); }); });
    connect(Command7, &QPushButton::clicked, this, [this] { Guarded([this] { Command7_Click(); }); });
    connect(Command5, &QPushButton::clicked, this, [this] { Picture5->hide(); });
}

// Builds the slip view, shared by two uses: Command1_Click fills it either with a stored slip,
// hiding 确定, or with the proposal for a new one, showing it.
void Frm月工时考勤表::buildSlipPanel()
{
    Picture4 = Panel(this, "Picture4", QStringLiteral("调 休 单"));
    auto* g = new QGridLayout;
    const auto value = [this](const char* name) {
        QLabel* l = Make::Label(Picture4, QString(), name);
        l->setStyleSheet(QStringLiteral("color: blue"));
        return l;
    };
    Label1_15 = value("Label1_15");
    Label1_19 = value("Label1_19");
    Label1_18 = value("Label1_18");
    Label1_21 = value("Label1_21");
    Label1_23 = value("Label1_23");
    Label1_31 = value("Label1_31");
    Label1_27 = value("Label1_27");
    Label1_28 = value("Label1_28");
    Label1_29 = value("Label1_29");
    Label1_29->setText(QStringLiteral("双休日加班"));
    Text2 = Make::MultiLine(Picture4, QStringLiteral("Text2"), kSlipReasonPrompt + QStringLiteral("\r\n"));
    Command8 = Make::Button(Picture4, "Command8", QStringLiteral("确定"));
    Command12 = Make::Button(Picture4, "Command12", QStringLiteral("关闭"));
    g->addWidget(Make::Label(Picture4, QStringLiteral("编号")), 0, 0);
    g->addWidget(Label1_15, 0, 1);
    g->addWidget(Make::Label(Picture4, QStringLiteral("姓名")), 0, 2);
    g->addWidget(Label1_19, 0, 3);
    g->addWidget(Make::Label(Picture4, QStringLiteral("加班日期")), 0, 4);
    g->addWidget(Label1_18, 0, 5);
    g->addWidget(Make::Label(Picture4, QStringLiteral("加班时间")), 1, 0);
    g->addWidget(Label1_21, 1, 1);
    g->addWidget(Label1_23, 1, 3);
    g->addWidget(Make::Label(Picture4, QStringLiteral("调休小时数")), 1, 4);
    g->addWidget(Label1_31, 1, 5);
    g->addWidget(Make::Label(Picture4, QStringLiteral("加班原因：")), 2, 0);
    g->addWidget(Text2, 2, 1, 1, 5);
    g->addWidget(Make::Label(Picture4, QStringLiteral("签发日期")), 3, 0);
    g->addWidget(Label1_27, 3, 1);
    g->addWidget(Make::Label(Picture4, QStringLiteral("签发人")), 3, 2);
    g->addWidget(Label1_28, 3, 3);
    g->addWidget(Label1_29, 3, 4, 1, 2);
    g->addWidget(Command8, 4, 4);
    g->addWidget(Command12, 4, 5);
    static_cast<QVBoxLayout*>(Picture4->layout())->addLayout(g);
    Picture4->resize(520, 260);
    connect(Command8, &QPushButton::clicked, this, [this] { Guarded([this] { Command8_Click(); }); });
    connect(Command12, &QPushButton::clicked, this, [this] { Picture4->hide(); });
}

// The list is filled by 审批情况列表 whenever a stored sheet is opened or submitted; Command10 merely
// shows the panel once its caption has changed to 审批情况.
void Frm月工时考勤表::buildApprovalPanel()
{
    Picture7 = Panel(this, "Picture7", QStringLiteral("审批情况"));
    MSFlexGrid3 = Grid(Picture7, "MSFlexGrid3",
                       {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("审批人"), QStringLiteral("审批日期"),
                        QStringLiteral("结果"), QStringLiteral("审批意见")},
                       false);
    Command16 = Make::Button(Picture7, "Command16", QStringLiteral("关闭审批情况"));
    Picture7->layout()->addWidget(MSFlexGrid3);
    Picture7->layout()->addWidget(Command16);
    Picture7->resize(760, 220);
    connect(Command16, &QPushButton::clicked, this, [this] { Picture7->hide(); });
}

// The chooser has no list of its own: Command13_Click copies the headings of the sheet grid into
// it at each opening, and a click or double click acts on the sheet grid at once.
void Frm月工时考勤表::buildChooser()
{
    Picture8 = Panel(this, "Picture8", QStringLiteral("列标题"));
    Grid1 = new FlexGrid(Picture8);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    QStatusBar* hint = MakeStatusBar(Picture8, {StatusPanel::Wide});
    hint->setObjectName(QStringLiteral("StatusBar2"));
    SetStatusPanel(hint, 1, QStringLiteral("提示: 打“√”表示要显示的列，双击可取消选择。"));
    Command15 = Make::Button(Picture8, "Command15", QStringLiteral("确定"));
    Command14 = Make::Button(Picture8, "Command14", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(Command15);
    buttons->addWidget(Command14);
    Picture8->layout()->addWidget(Grid1);
    static_cast<QVBoxLayout*>(Picture8->layout())->addLayout(buttons);
    Picture8->resize(900, 200);
    SetClickKind(Grid1, ClickKind::Acts);
    connect(Grid1, &FlexGrid::Click, this, [this] { Grid1_Click(); });
    connect(Grid1, &FlexGrid::DblClick, this, [this] { Grid1_DblClick(); });
    connect(Command14, &QPushButton::clicked, this, [this] { Picture8->hide(); });
}

// Centres the panel in the window and raises it above the grids and other panels. In a window 1000
// by 700, a panel of 380 by 300 lands at 310, 200. The lower bound of 0 keeps its top left corner
// in view when the window is smaller than the panel.
void Frm月工时考勤表::placePanel(QFrame* panel)
{
    panel->move(std::max(0, (width() - panel->width()) / 2), std::max(0, (height() - panel->height()) / 2));
    panel->show();
    panel->raise();
}

// The picker shows year and month only but holds a full date, so the day is set to 1: 15 March
// gives 1 March.
QDate Frm月工时考勤表::pickedMonth() const
{
    const QDate d = DTPicker1->date();
    return QDate(d.year(), d.month(), 1);
}

// ---- Clerk check, tree and columns

bool Frm月工时考勤表::获取考勤ID()
{
    // Finds the unit the clerk keeps. Only the first unit returned is used, and its id serves all
    // later sheet queries. The result is false both for a user without a unit and after a database
    // error; the constructor then lays out the columns without items and loads no sheets.
    clerk_ = false;
    try {
        const auto units = UnitsKeptByClerk(MainConnection(), CurrentClerkUser(), GetServerDate().date());
        if (units.empty()) {
            Dialogs::Message(QStringLiteral("您不是考勤人员，不能处理考勤事务。"));
            for (QPushButton* b : {Command2, Command3, Command4, Command9, Command10, Command11})
                b->setEnabled(false);
            DTPicker1->setEnabled(false);
            return false;
        }
        unitId_ = units.front().id;
        clerk_ = true;
        return true;
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        return false;
    }
}

// Rebuilds the tree for the picker's year and reloads the item columns. Clearing the tree deletes
// its nodes, so a node pointer fetched earlier must be looked up again by sheetNode. The closing
// layoutColumns cuts the sheet grid to its headings, and lines that are to stay visible have to be
// filled in again.
void Frm月工时考勤表::考勤表列表()
{
    TreeView1->clear();
    const int year = pickedMonth().year();
    for (int m = 1; m <= 12; ++m) {
        const QString ym = QDate(year, m, 1).toString(QStringLiteral("yyyyMM"));
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{ym});
        // The last letter tells the two kinds of node apart: March 2024 gets "202403K", a sheet
        // with id 57 gets "57B". openNode and Command9_Click decide by it.
        node->setData(0, kKeyRole, ym + u'K');
    }
    for (const SheetSummary& s : SheetsOfYear(MainConnection(), unitId_, year, true)) {
        QTreeWidgetItem* parent = monthNode(s.month);
        if (!parent)
            continue;
        auto* node = new QTreeWidgetItem(parent, QStringList{s.nodeText()});
        node->setData(0, kKeyRole, QString::number(s.id) + u'B');
        node->setData(0, kSheetIdRole, s.id);
    }
    // As wide as the sheets' texts need, within a third of the screen.
    TreeView1->setFixedWidth(std::min(std::max(160, TreeTextWidth(TreeView1)), std::max(160, width() / 3)));
    // LoadSheetItems fills an AttendanceSheet, so a temporary one receives the items; only its
    // list is kept.
    AttendanceSheet probe;
    LoadSheetItems(MainConnection(), probe);
    items_ = probe.items;
    layoutColumns();
}

// Finds months of the year now in the tree only. For another year the result is nullptr, which
// callers have to expect: the tree then skips the sheet, and a save adds no node.
QTreeWidgetItem* Frm月工时考勤表::monthNode(const QString& yyyymm) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        if (TreeView1->topLevelItem(i)->data(0, kKeyRole).toString() == yyyymm + u'K')
            return TreeView1->topLevelItem(i);
    return nullptr;
}

// Searches the second level by id. Node texts are no key, since they carry the state and change
// with it.
QTreeWidgetItem* Frm月工时考勤表::sheetNode(qint64 sheetId) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* month = TreeView1->topLevelItem(i);
        for (int j = 0; j < month->childCount(); ++j)
            if (month->child(j)->data(0, kSheetIdRole).toLongLong() == sheetId)
                return month->child(j);
    }
    return nullptr;
}

// Lays out the sheet grid from items_. With 30 items there are 14 + 30 + 2 = 46 columns, without
// items 16. Setting two rows drops every line shown, so the caller fills the grid afterwards.
void Frm月工时考勤表::layoutColumns()
{
    FlexGrid* g = MSFlexGrid1;
    const int cols = kFirstItemCol + static_cast<int>(items_.size()) + 2;
    g->setRows(2);
    g->setFixedRows(2);
    g->setCols(cols);
    g->setFixedCols(6);
    const QStringList fixed{"序", "部门", "岗位", "员工编号", "姓名", "常日班"};
    for (int c = 0; c < 6; ++c) {
        g->setTextMatrix(0, c, fixed[c]);
        g->setTextMatrix(1, c, fixed[c]);
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    }
    for (int f = 0; f < kHoursFigureCount; ++f) {
        g->setTextMatrix(0, kFirstFigureCol + f, HoursFigureTitles()[f]);
        g->setTextMatrix(1, kFirstFigureCol + f, QString());
        g->setColAlignment(kFirstFigureCol + f, FlexGrid::flexAlignRightCenter);
    }
    // Without the block, clearing and filling the list would run Combo1_Click for entries nobody
    // chose. The entries are added in the order of items_, so index i of the list is also
    // items_[i] and grid column 14 + i; the day panel converts between them by that offset.
    Combo1->blockSignals(true);
    Combo1->clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const int c = kFirstItemCol + static_cast<int>(i);
        g->setTextMatrix(0, c, items_[i].category + u' ' + items_[i].categoryName);
        g->setTextMatrix(1, c, ItemTitle(items_[i]));
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        g->setColWidth(c, std::max(g->ColWidth(c), g->textWidthTwips(items_[i].name) + 90));
        Combo1->addItem(items_[i].entry());
    }
    Combo1->setCurrentIndex(-1);
    Combo1->blockSignals(false);
    // The last two columns carry the card number and the line id as cell text. Width 0 keeps them
    // out of sight, and their empty headings make the chooser hide them as well.
    for (int c = cols - 2; c < cols; ++c) {
        g->setTextMatrix(0, c, QString());
        g->setTextMatrix(1, c, QString());
        g->setColWidth(c, 0);
    }
    g->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    g->setMergeRow(0, true);
    // 序 is a number: its header merges, its lines never do.
    g->setMergeHeaderCol(0, true);
    for (int c = 1; c < cols; ++c)
        g->setMergeCol(c, c < 6);
    // The widths are recorded once the layout is finished, for Grid1_Click to restore after a
    // column was hidden. The two trailing columns are recorded as 0 and so stay hidden even when
    // restored.
    columnWidths_.assign(static_cast<size_t>(cols), 0);
    for (int c = 0; c < cols; ++c)
        columnWidths_[static_cast<size_t>(c)] = g->ColWidth(c);
}

// Case is ignored, so the mapping or a day entry may write "a1" for an item "A1". The result is -1
// for a code without a column, which callers test before using it.
int Frm月工时考勤表::itemColumn(const QString& code) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].code.compare(code, Qt::CaseInsensitive) == 0)
            return kFirstItemCol + static_cast<int>(i);
    return -1;
}

int Frm月工时考勤表::figureColumnOf(const QString& title) const
{
    // indexOf gives -1 for an unknown title, and index 0 is refused as well, so column 6 is never
    // a target. Index 1 gives column 7.
    const int f = static_cast<int>(HoursFigureTitles().indexOf(title));
    return f < 1 ? -1 : kFirstFigureCol + f;  // 出勤天数 to 午餐补贴天数
}

// ---- The grid from the open sheet

void Frm月工时考勤表::clearLines()
{
    // Clears what is drawn but leaves sheet_ alone. marks_ and dayGridLines_ describe the rows of
    // the day grid and have to go with them, and the day panel closes because its line and day
    // would refer to lines no longer shown.
    Text1->hide();
    MSFlexGrid1->setRows(2);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->hide();
    marks_.clear();
    dayGridLines_.clear();
    Picture5->hide();
}

// Draws all lines of sheet_ anew. The editor is hidden first, as it could otherwise stand over a
// cell whose content has changed beneath it.
void Frm月工时考勤表::fillGrid()
{
    filling_ = true;
    Text1->hide();
    MSFlexGrid1->setRows(2 + static_cast<int>(sheet_.lines.size()));
    for (size_t i = 0; i < sheet_.lines.size(); ++i)
        fillRow(static_cast<int>(i));
    filling_ = false;
}

void Frm月工时考勤表::fillRow(int line)
{
    const HoursLine& l = sheet_.lines[static_cast<size_t>(line)];
    FlexGrid* g = MSFlexGrid1;
    const int r = line + 2;
    g->setTextMatrix(r, 0, QString::number(r - 1));
    g->setTextMatrix(r, 1, l.deptCode + u' ' + l.deptName);
    g->setTextMatrix(r, 2, l.postCode + QStringLiteral(" \r\n") + l.postName);
    g->setTextMatrix(r, 3, l.staffNo);
    g->setTextMatrix(r, 4, l.name);
    g->setTextMatrix(r, 5, l.dayShift ? QStringLiteral("是") : QStringLiteral("否"));
    for (int f = 0; f < kHoursFigureCount; ++f)
        g->setTextMatrix(r, kFirstFigureCol + f, NumberText(l.figures[static_cast<size_t>(f)]));
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto q = l.items.find(items_[i].code);
        g->setTextMatrix(r, kFirstItemCol + static_cast<int>(i),
                         q == l.items.end() ? QString() : PlainNumberText(q->second));
    }
    g->setTextMatrix(r, g->Cols() - 2, l.cardNo);
    g->setTextMatrix(r, g->Cols() - 1, l.lineId ? QString::number(l.lineId) : QString());
    FitRowToLines(g, r);  // the post's code and name on two lines
}

// Sets the buttons for a sheet by two facts: whether it is stored and whether it may be changed.
// The caption of Command10 is more than a label, as Command10_Click decides by it between
// submitting and showing the approval steps. Matching also needs punches read into sheet_.
void Frm月工时考勤表::setButtons(bool stored, bool editable)
{
    Command9->setEnabled(stored && editable);
    Command10->setText(editable ? kSubmit : kApprovalView);
    Command10->setEnabled(stored);
    Command11->setEnabled(editable && !sheet_.lines.empty());
    Command2->setEnabled(editable);
    Command17->setEnabled(editable);
    Command3->setEnabled(editable && sheet_.punchesRead);
}

namespace {

// What a save would store of the lines, to tell whether the grid differs from the stored sheet.
QString HoursFiguresOf(const HoursSheet& sheet)
{
    // Writes each line as one text, to be compared as a whole. Numbers get four decimals, so 7.5
    // becomes "7.5000" and a difference beyond the fourth decimal does not count as a change. An
    // absent figure stays empty and so differs from a zero, "0.0000". Names, departments and day
    // records are not part of it.
    QString out;
    const auto number = [](double v) { return QString::number(v, 'f', 4); };
    for (const HoursLine& l : sheet.lines) {
        out += l.staffNo + u'|' + l.postCode;
        for (const std::optional<double>& f : l.figures)
            out += u'|' + (f ? number(*f) : QString());
        for (const auto& [code, quantity] : l.items)
            out += u'|' + code + u'=' + number(quantity);
        out += u'\n';
    }
    return out;
}

} // namespace

// Used when closing. A new sheet with lines counts as unsaved even if nobody typed in it, because
// the database does not hold it yet.
bool Frm月工时考勤表::hasUnsavedChanges() const
{
    if (!sheet_.editable() || sheet_.lines.empty())
        return false;
    return newSheet_ || HoursFiguresOf(sheet_) != savedFigures_;
}

// Used before another sheet replaces the open one. A new sheet left as built does not count here,
// since building it again brings it back; only changed figures are worth a question.
bool Frm月工时考勤表::hasUnsavedFigures() const
{
    return sheet_.editable() && !sheet_.lines.empty() && HoursFiguresOf(sheet_) != savedFigures_;
}

// Returns true when the open figures may be replaced. Callers have to ask before they clear or
// load anything, since a refusal must find sheet_ and the grid untouched.
bool Frm月工时考勤表::mayDropFigures()
{
    // Typed figures are lost only when the clerk says so (also after a save refused as stale).
    return !hasUnsavedFigures() || Dialogs::Ask(kReopenHoursSheetQuestion);
}

// Undoes a move in the tree or the picker after the clerk chose to keep his figures. It relies on
// sheet_ holding a real year and month, which is so because mayDropFigures refuses only with lines
// present. A sheet without an id is shown by its month node.
void Frm月工时考勤表::showOpenSheetNode()
{
    // The tree and the month show again the sheet the grid still holds.
    if (QTreeWidgetItem* node = sheet_.sheetId != 0 ? sheetNode(sheet_.sheetId) : monthNode(sheet_.monthText()))
        TreeView1->setCurrentItem(node);
    DTPicker1->blockSignals(true);
    DTPicker1->setDate(QDate(sheet_.year, sheet_.month, 1));
    DTPicker1->blockSignals(false);
}

// Ignoring the event keeps the window open with its figures; accepting it destroys the screen
// together with sheet_.
void Frm月工时考勤表::closeEvent(QCloseEvent* e)
{
    // Matched hours and day entries reach the stored sheet only by a save.
    if (hasUnsavedChanges() &&
        !Dialogs::Ask(QStringLiteral("考勤表已修改但尚未保存，是否放弃修改？"), Dialogs::AppTitle(), MsgIcon::Exclamation)) {
        e->ignore();
        return;
    }
    e->accept();
}

// Loads a stored sheet and takes the snapshot at once, before anything can be typed, so later
// comparisons are against the stored figures. If the loading throws, sheet_ and the snapshot stay
// as they were. The callers here follow with setButtons, which has the last word on the save
// button.
void Frm月工时考勤表::读取考勤表(qint64 sheetId)
{
    HourglassCursor wait;
    sheet_ = OpenHoursSheet(MainConnection(), sheetId);
    savedFigures_ = HoursFiguresOf(sheet_);
    newSheet_ = false;
    clearLines();
    fillGrid();
    Command11->setEnabled(true);
}

// A new month closes the open sheet. The question comes first: the tree still shows the old year
// then, so showOpenSheetNode can find the node to go back to.
void Frm月工时考勤表::DTPicker1_Change()
{
    if (!mayDropFigures()) {
        showOpenSheetNode();
        return;
    }
    HourglassCursor wait;
    考勤表列表();
    clearLines();
    sheet_ = HoursSheet{};
    newSheet_ = false;
    for (QPushButton* b : {Command11, Command9, Command10})
        b->setEnabled(false);
}

void Frm月工时考勤表::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (!mayDropFigures()) {
        showOpenSheetNode();
        return;
    }
    openNode(node);
}

// Opens a node without asking, so the caller must have settled unsaved figures. A month node
// merely empties the screen and moves the picker: the key "202403K" gives 2024 and 03. A sheet
// node takes its month from its parent.
void Frm月工时考勤表::openNode(QTreeWidgetItem* node)
{
    clearLines();
    const QString key = node->data(0, kKeyRole).toString();
    if (key.endsWith(u'K')) {
        sheet_ = HoursSheet{};
        newSheet_ = false;
        for (QPushButton* b : {Command9, Command10, Command11, Command3, Command2, Command17})
            b->setEnabled(false);
        DTPicker1->blockSignals(true);
        DTPicker1->setDate(QDate(key.left(4).toInt(), key.mid(4, 2).toInt(), 1));
        DTPicker1->blockSignals(false);
        return;
    }
    const QString month = node->parent() ? node->parent()->text(0) : QString();
    // Were the signals not blocked, a changed date would run DTPicker1_Change, which rebuilds the
    // tree and deletes the very node still used below.
    DTPicker1->blockSignals(true);
    DTPicker1->setDate(QDate(month.left(4).toInt(), month.mid(4, 2).toInt(), 1));
    DTPicker1->blockSignals(false);
    读取考勤表(node->data(0, kSheetIdRole).toLongLong());
    审批情况列表(sheet_.number);
    // The state may have changed since the tree was built, so the node's text is renewed from the
    // sheet just read.
    node->setText(0, sheet_.number + u' ' + sheet_.state);
    setButtons(true, sheet_.editable());
}

void Frm月工时考勤表::审批情况列表(const QString& sheetNumber)
{
    ClearGrid(MSFlexGrid3);
    for (const SheetStepRow& s : SheetApprovalSteps(MainConnection(), sheetNumber)) {
        const int r = AppendRow(MSFlexGrid3, {s.deptCode + u' ' + s.deptName, s.approver,
                                              s.decided() ? s.decidedOn.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                              s.resultText(), s.opinion});
        // The values given to AppendRow are those of the columns after the first; column 0 takes
        // the number of the approval step itself. A step not yet decided shows no date.
        MSFlexGrid3->setTextMatrix(r, 0, QString::number(s.stepNo));
    }
}

// ---- Building, saving, deleting, submitting

void Frm月工时考勤表::showStoredSheet(QTreeWidgetItem* node)
{
    TreeView1->setCurrentItem(node);
    读取考勤表(node->data(0, kSheetIdRole).toLongLong());
    审批情况列表(sheet_.number);
    setButtons(true, sheet_.editable());
}

// Replaces the selected sheet's content by a fresh build and takes this as the new snapshot.
// Called only for an unsubmitted sheet, which is why the buttons are set as stored and editable
// without looking at the state.
void Frm月工时考勤表::rebuildSelected(QTreeWidgetItem* node)
{
    TreeView1->setCurrentItem(node);
    newSheet_ = false;
    HourglassCursor wait;
    sheet_ = RebuildHoursSheet(MainConnection(), node->data(0, kSheetIdRole).toLongLong(), CurrentClerkUser(), GetServerDate().date());
    savedFigures_ = HoursFiguresOf(sheet_);
    clearLines();
    fillGrid();
    setButtons(true, true);
}

void Frm月工时考勤表::Command4_Click()
{
    // Asked before any button or grid is touched, so a refusal leaves the screen exactly as it
    // was.
    if (!mayDropFigures())
        return;
    MSFlexGrid2->hide();
    Command3->setEnabled(false);
    const QDate month = pickedMonth();
    // The month's sheets as stored now, not as the tree last showed them.
    for (const SheetSummary& s : SheetsOfMonth(MainConnection(), unitId_, month.year(), month.month(), true)) {
        // A sheet stored since the tree was last built has no node yet, so the tree is rebuilt
        // once and searched again. The node found before a rebuild would be gone, hence the new
        // lookup.
        QTreeWidgetItem* node = sheetNode(s.id);
        if (!node) {
            考勤表列表();
            node = sheetNode(s.id);
        }
        if (!node)
            continue;
        const QString state = s.state();
        // An unsubmitted sheet can be rebuilt, viewed or left alone; each answer ends the method,
        // so no second sheet is built beside it. One in approval or approved can only be viewed.
        if (state == kSheetUnsubmitted) {
            if (Dialogs::Message(QStringLiteral("考勤表已经建立，是否要重建考勤表？"), MsgButtons::YesNo) == MsgResult::Yes) {
                rebuildSelected(node);
                return;
            }
            if (Dialogs::Message(QStringLiteral("是否要查看考勤表？"), MsgButtons::YesNo) == MsgResult::Yes)
                showStoredSheet(node);
            return;
        }
        if (state == kSheetInApproval || state == kSheetApproved) {
            if (Dialogs::Message(QStringLiteral("考勤表已经建立，不能新建！，是否要查看考勤表？"), MsgButtons::YesNo) ==
                MsgResult::Yes)
                showStoredSheet(node);
            return;
        }
        // A refused sheet does not stand in the way of a new one.
    }
    HourglassCursor wait;
    sheet_ = BuildHoursSheet(MainConnection(), unitId_, month.year(), month.month());
    savedFigures_ = HoursFiguresOf(sheet_);  // the figures as built: typing changes them
    newSheet_ = true;
    clearLines();
    fillGrid();
    Command9->setEnabled(false);
    Command10->setText(kSubmit);
    // A new sheet cannot be submitted or deleted before its first save gives it an id. Matching
    // stays off as well, from the start of this method, until punches are read.
    Command10->setEnabled(false);
    Command11->setEnabled(!sheet_.lines.empty());
    Command2->setEnabled(true);
    Command17->setEnabled(true);
}

void Frm月工时考勤表::Command11_Click()
{
    // Without a new sheet or a stored id there is nothing to save, for example after a click on a
    // month node.
    if (!newSheet_ && sheet_.sheetId == 0)
        return;
    if (Dialogs::Message(QStringLiteral("是否要保存") + sheet_.monthText() + QStringLiteral("月的考勤表"), MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    HourglassCursor wait;
    Text1->hide();
    // The first save of a sheet and later ones take different ways. newSheet_ is cleared only
    // after the first save has succeeded; when it throws, the sheet stays new and the next attempt
    // goes this way again.
    if (newSheet_) {
        try {
            SaveNewHoursSheet(MainConnection(), sheet_, CurrentClerkUser(), GetServerDate().date());
        } catch (const SheetBuiltElsewhere& e) {
            // The month's sheet another workstation stored is the one to go on with, once the clerk lets
            // his typing go.
            InformExe(e.message());
            // If the clerk keeps his figures, newSheet_ stays set and the grid unchanged.
            // Otherwise the tree is rebuilt, because the sheet stored elsewhere has no node in it
            // yet, and that sheet is opened.
            if (!mayDropFigures())
                return;
            newSheet_ = false;
            考勤表列表();
            if (QTreeWidgetItem* node = sheetNode(e.sheetId()))
                showStoredSheet(node);
            return;
        }
        newSheet_ = false;
        // The node is built from the number, state and id in sheet_, so it can only be added after
        // the save. It carries the same two keys as those made by 考勤表列表, or opening and deleting
        // would not recognise it.
        if (QTreeWidgetItem* parent = monthNode(sheet_.monthText())) {
            auto* node = new QTreeWidgetItem(parent, QStringList{sheet_.number + u' ' + sheet_.state});
            node->setData(0, kKeyRole, QString::number(sheet_.sheetId) + u'B');
            node->setData(0, kSheetIdRole, sheet_.sheetId);
            TreeView1->setCurrentItem(node);
        }
    } else {
        SaveHoursSheet(MainConnection(), sheet_, CurrentClerkUser(), GetServerDate().date());
    }
    // The snapshot moves only once the save has returned. After an exception the old one remains,
    // and the figures still count as unsaved.
    savedFigures_ = HoursFiguresOf(sheet_);
    fillGrid();
    setButtons(true, true);
}

void Frm月工时考勤表::Command9_Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    // A month node or an empty screen has no sheet to delete.
    if (!node || node->data(0, kKeyRole).toString().endsWith(u'K') || sheet_.sheetId == 0)
        return;
    // Deleting asks more than editing does: besides being editable, the sheet must show the
    // unsubmitted state in its node.
    if (!sheet_.editable() || !node->text(0).contains(kSheetUnsubmitted)) {
        InformExe(QStringLiteral("已提交,不能进行删除操作!"));
        return;
    }
    if (Dialogs::Message(QStringLiteral("您确定要删除该考勤表吗？"), MsgButtons::YesNo, MsgIcon::Information,
                         QStringLiteral("提示")) != MsgResult::Yes)
        return;
    DeleteHoursSheet(MainConnection(), sheet_.sheetId, CurrentClerkUser(), GetServerDate().date());
    // sheet_ is emptied after the deletion so that no later save or question about unsaved figures
    // can refer to the deleted id.
    sheet_ = HoursSheet{};
    clearLines();
    考勤表列表();
    for (QPushButton* b : {Command9, Command10, Command11, Command3})
        b->setEnabled(false);
}

void Frm月工时考勤表::Command10_Click()
{
    // After submission, or for a sheet that cannot be changed, the caption is 审批情况 and the same
    // button only opens the panel.
    if (Command10->text() != kSubmit) {
        placePanel(Picture7);
        return;
    }
    if (newSheet_ || sheet_.sheetId == 0)
        return;
    if (Dialogs::Message(QStringLiteral("确认要提交审批？"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    const SheetSubmission sub = SubmitAttendanceSheet(MainConnection(), sheet_.sheetId, CurrentClerkUser(), GetServerDate());
    sheet_.state = kSheetInApproval;
    // Step number 0 puts two spaces between sheet number and state, any other step one.
    if (QTreeWidgetItem* node = sheetNode(sheet_.sheetId))
        node->setText(0, sheet_.number + (sub.step.stepNo == 0 ? QStringLiteral("  ") : QStringLiteral(" ")) + kSheetInApproval);
    审批情况列表(sheet_.number);
    Text1->hide();
    // Makes the sheet read-only for the buttons and turns the caption of Command10, so the next
    // click shows the steps instead of submitting again.
    setButtons(true, false);
}

// ---- Column chooser

void Frm月工时考勤表::Command13_Click()
{
    if (Picture8->isVisible()) {
        Picture8->hide();
        return;
    }
    // Copies the two heading rows of the sheet grid and adds a third row of ticks. The chooser's
    // column c stands for the sheet grid's column c, which the click handlers rely on.
    FlexGrid* g = MSFlexGrid1;
    Grid1->setRows(3);
    Grid1->setFixedRows(2);
    Grid1->setCols(g->Cols());
    Grid1->setFixedCols(0);
    for (int c = 0; c < g->Cols(); ++c) {
        Grid1->setTextMatrix(0, c, g->TextMatrix(0, c));
        Grid1->setTextMatrix(1, c, g->TextMatrix(1, c));
        Grid1->setFixedAlignment(c, g->FixedAlignment(c));
        Grid1->setTextMatrix(2, c, QStringLiteral("√"));
    }
    Grid1->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    Grid1->setMergeRow(0, true);
    Grid1->setMergeHeaderCol(0, true);
    for (int c = 1; c < g->Cols(); ++c)
        Grid1->setMergeCol(c, c < 6);
    AutoFitGridColumns(Grid1, this);
    // An empty first heading marks the two carrier columns of card number and line id; they are
    // hidden here so that they cannot be chosen.
    for (int c = 0; c < g->Cols(); ++c)
        if (Grid1->TextMatrix(0, c).isEmpty()) {
            Grid1->setColWidth(c, 0);
            Grid1->setTextMatrix(1, c, QString());
        }
    Picture8->resize(std::max(300, width() - 20), Picture8->height());
    placePanel(Picture8);
}

void Frm月工时考勤表::Grid1_Click()
{
    // Ticks the column and gives it back the width recorded by layoutColumns. The index is checked
    // against columnWidths_ too, as that list is only as long as the last layout made it.
    const int c = Grid1->Col();
    if (c < 0 || c >= MSFlexGrid1->Cols() || c >= static_cast<int>(columnWidths_.size()))
        return;
    Grid1->setTextMatrix(2, c, QStringLiteral("√"));
    MSFlexGrid1->setColWidth(c, columnWidths_[static_cast<size_t>(c)]);
}

void Frm月工时考勤表::Grid1_DblClick()
{
    const int c = Grid1->Col();
    if (c < 0 || c >= MSFlexGrid1->Cols())
        return;
    // Width 0 hides a column without removing it: its texts stay in the grid, and column numbers
    // do not shift.
    Grid1->setTextMatrix(2, c, QString());
    MSFlexGrid1->setColWidth(c, 0);
}

// ---- Period, punches, matching

void Frm月工时考勤表::layoutDayColumns()
{
    // Gives the day grid one column for each day of the period after the five fixed ones: 31 days
    // make 36 columns, and day index k stands in column 5 + k. The rows are cut to the heading, so
    // coloured lines have to be filled in again.
    FlexGrid* g = MSFlexGrid2;
    g->setRows(1);
    const int days = sheet_.period.days();
    g->setCols(kFirstDayCol + days);
    for (int k = 0; k < days; ++k) {
        const int c = kFirstDayCol + k;
        // The day of the month fits the narrow column; the column keeps its date.
        const QDate day = sheet_.period.first.addDays(k);
        g->setTextMatrix(0, c, day.toString(QStringLiteral("dd")));
        g->setColData(c, day.toString(QStringLiteral("yyyyMMdd")).toLongLong());
        g->setColWidth(c, 450);
        g->setColAlignment(c, FlexGrid::flexAlignRightCenter);
    }
}

void Frm月工时考勤表::Command2_Click()
{
    // Needs a sheet, new or stored; without one sheet_ has no period to lay out.
    if (sheet_.lines.empty() && !newSheet_ && sheet_.sheetId == 0)
        return;
    layoutDayColumns();
    MSFlexGrid2->show();
    Command17->setEnabled(true);
    Command3->setEnabled(sheet_.punchesRead);
}

void Frm月工时考勤表::Command17_Click()
{
    if (sheet_.lines.empty())
        return;
    {
        // The inner block ends the life of this object before the message box opens and waits for
        // the clerk.
        HourglassCursor wait;
        ReadHoursPunches(MainConnection(), sheet_);
        if (MSFlexGrid2->Cols() != kFirstDayCol + sheet_.period.days())
            layoutDayColumns();
        MSFlexGrid2->show();
    }
    Dialogs::Message(QStringLiteral("考勤机数据读取完成！"));
    // The punches are in sheet_ at this point, so only the right to change the sheet still decides
    // about matching.
    Command3->setEnabled(sheet_.editable());
}

std::uint32_t Frm月工时考勤表::markColor(HoursDayMark mark) const
{
    int i = -1;
    switch (mark) {
    case HoursDayMark::LateOrEarly: i = 0; break;
    case HoursDayMark::Absent: i = 1; break;
    case HoursDayMark::Overtime: i = 2; break;
    case HoursDayMark::Irregular: i = 3; break;
    case HoursDayMark::Processed: i = 4; break;
    case HoursDayMark::None: break;
    }
    // The colour comes from the legend's swatch. A day without a mark gives 0, which
    // MSFlexGrid2_Click treats as a cell that cannot be opened.
    return i < 0 ? 0 : VbColorValue(swatch[i]->palette().color(QPalette::Window));
}

void Frm月工时考勤表::fillDayGrid()
{
    FlexGrid* g = MSFlexGrid2;
    g->setRows(1);
    dayGridLines_.clear();
    for (size_t li = 0; li < marks_.size(); ++li) {
        const auto& m = marks_[li];
        if (std::all_of(m.begin(), m.end(), [](HoursDayMark x) { return x == HoursDayMark::None; }))
            continue;
        const int r = g->Rows();
        g->setRows(r + 1);
        g->setTextMatrix(r, 0, QString::number(r));
        for (int c = 1; c <= 4; ++c)
            g->setTextMatrix(r, c, MSFlexGrid1->TextMatrix(static_cast<int>(li) + 2, c));
        // The second condition stops at the last laid-out column when a line has more marks than
        // the grid has days.
        for (size_t k = 0; k < m.size() && kFirstDayCol + static_cast<int>(k) < g->Cols(); ++k)
            if (m[k] != HoursDayMark::None)
                g->setCellBackColorAt(r, kFirstDayCol + static_cast<int>(k), markColor(m[k]));
        dayGridLines_.push_back(static_cast<int>(li));
    }
    g->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    g->setMergeCol(1, true);
}

void Frm月工时考勤表::Command3_Click()
{
    if (!sheet_.punchesRead) {
        Dialogs::Message(QStringLiteral("请先读取考勤机数据"));
        return;
    }
    HourglassCursor wait;
    MSFlexGrid2->hide();
    if (MSFlexGrid2->Cols() != kFirstDayCol + sheet_.period.days())
        layoutDayColumns();
    // Matching works on sheet_ itself, so the sheet grid is redrawn next; fillDayGrid comes last
    // because it copies names from that grid and reads marks_.
    marks_ = MatchHours(sheet_, mapping_);
    fillGrid();
    fillDayGrid();
    MSFlexGrid2->show();
}

// ---- Cell editing

void Frm月工时考勤表::storeCell(int row, int col, const QString& text)
{
    // Keeps cell and sheet_ in step. Columns 6 to 13 go to the figures and those from 14 to the
    // items: column 16 is items_[2]. An empty text removes the value instead of storing zero,
    // which the snapshot tells apart. In other columns only the cell's text changes.
    const int line = row - 2;
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()))
        return;
    MSFlexGrid1->setTextMatrix(row, col, text);
    HoursLine& l = sheet_.lines[static_cast<size_t>(line)];
    if (col >= kFirstFigureCol && col < kFirstItemCol) {
        auto& f = l.figures[static_cast<size_t>(col - kFirstFigureCol)];
        f = text.trimmed().isEmpty() ? std::optional<double>() : std::optional<double>(CellNumber(text));
    } else if (col >= kFirstItemCol && col - kFirstItemCol < static_cast<int>(items_.size())) {
        const QString& code = items_[static_cast<size_t>(col - kFirstItemCol)].code;
        if (text.trimmed().isEmpty())
            l.items.erase(code);
        else
            l.items[code] = CellNumber(text);
    }
}

// Copies a typed value to its partner: a figure column from 8 on to the item mapped to its
// heading, or an item column to the first figure name mapped to its code. Column 7 is left out as
// a source, being calculated. It writes through storeCell, which does not mirror, so the two
// columns cannot set each other off endlessly.
void Frm月工时考勤表::mirrorCell(int row, int col)
{
    const QString text = MSFlexGrid1->TextMatrix(row, col);
    if (col >= 8 && col < kFirstItemCol) {
        const auto m = mapping_.find(MSFlexGrid1->TextMatrix(0, col));
        if (m == mapping_.end())
            return;
        const int target = itemColumn(m->second);
        if (target >= 0)
            storeCell(row, target, text);
    } else if (col >= kFirstItemCol && col - kFirstItemCol < static_cast<int>(items_.size())) {
        const QString& code = items_[static_cast<size_t>(col - kFirstItemCol)].code;
        for (const auto& [name, mapped] : mapping_)
            if (mapped.compare(code, Qt::CaseInsensitive) == 0) {
                const int target = figureColumnOf(name);
                if (target >= 0)
                    storeCell(row, target, text);
                return;
            }
    }
}

// Puts the editor over the grid's current cell, so row and column must be set before. The whole
// text is selected, and the first key typed replaces it.
void Frm月工时考勤表::placeEditor()
{
    FlexGrid* g = MSFlexGrid1;
    Text1->setGeometry(g->cellRect(g->Row(), g->Col(), Text1->parentWidget()));
    Text1->setText(g->Text());
    Text1->show();
    Text1->raise();
    Text1->setFocus();
    Text1->selectAll();
}

// Moves the highlight to the current row and opens the editor where typing is allowed. Text1_Enter
// calls it as well after setting row and column, so keyboard and mouse take the same way.
void Frm月工时考勤表::MSFlexGrid1_Click()
{
    FlexGrid* g = MSFlexGrid1;
    const int row = g->Row();
    const int col = g->Col();
    if (row < 2 || row >= g->Rows()) {
        Text1->hide();
        return;
    }
    const std::uint32_t normalBack = VbColorValue(palette().color(QPalette::Base));
    const std::uint32_t normalFore = VbColorValue(palette().color(QPalette::Text));
    const std::uint32_t selBack = VbColorValue(palette().color(QPalette::Highlight));
    const std::uint32_t selFore = VbColorValue(palette().color(QPalette::HighlightedText));
    // The row highlighted before is not remembered but found by the colour of its column 7.
    // Highlighting must therefore always include that column, or the old row would stay coloured.
    for (int r = 2; r < g->Rows(); ++r)
        if (g->cellBackColorAt(r, 7) == selBack)
            for (int c = kFirstFigureCol; c < g->Cols(); ++c) {
                g->setCellBackColorAt(r, c, normalBack);
                g->setCellForeColorAt(r, c, normalFore);
            }
    for (int c = kFirstFigureCol; c < g->Cols(); ++c) {
        g->setCellBackColorAt(row, c, selBack);
        g->setCellForeColorAt(row, c, selFore);
    }
    g->setRow(row);
    g->setCol(col);
    // The person columns are never edited, and neither is a sheet that may not be changed or an
    // empty screen with no sheet.
    if (col >= kFirstFigureCol && col <= g->Cols() - 2 && sheet_.editable() && (newSheet_ || sheet_.sheetId != 0))
        placeEditor();
    else
        Text1->hide();
}

void Frm月工时考勤表::Text1_Enter()
{
    FlexGrid* g = MSFlexGrid1;
    const int r = g->Row();
    const int c = g->Col();
    const int line = r - 2;
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()))
        return;
    // Enter finishes a cell in fixed order: store the text, recalculate the attendance days from
    // the line, show them in column 7, then derive further figures and move on. The later steps
    // read the figures of the earlier ones.
    storeCell(r, c, Text1->text());
    HoursLine& l = sheet_.lines[static_cast<size_t>(line)];
    RecalculateHoursAttendance(sheet_, l);
    g->setTextMatrix(r, 7, NumberText(l.figures[kHoursAttendDays]));
    // Cols() - 3 is the last item column, the two carrier columns lying behind it. Up to there
    // Enter moves right; on it, Enter goes to column 6 of the next row, and in the last row it
    // closes the editor.
    if (c < g->Cols() - 3) {
        int next = c + 1;
        // From column 6 the editor jumps to 8, because column 7 is calculated and not typed.
        if (c == 6) {
            next = 8;
        } else if (c == 10) {
            // On leaving column 10, column 13 gets attendance days less nights: 22 days and 5
            // nights give 17. When the nights reach or exceed the days, or no days are known, the
            // cell keeps what it had.
            if (l.figures[kHoursAttendDays] && l.figure(kHoursNights) < l.figure(kHoursAttendDays))
                storeCell(r, 13, PlainNumberText(l.figure(kHoursAttendDays) - l.figure(kHoursNights)));
        } else if (c == 9) {
            // On leaving column 9, column 11 gets the actual hours beyond the legal ones: 180
            // actual and 168 legal give 12. Nothing is written without legal hours or without an
            // excess.
            if (l.figures[kHoursLegal] && l.figure(kHoursLegal) < l.figure(kHoursActual))
                storeCell(r, 11, PlainNumberText(l.figure(kHoursActual) - l.figure(kHoursLegal)));
        }
        g->setCol(next);
        MSFlexGrid1_Click();
        return;
    }
    if (r < g->Rows() - 1) {
        g->setRow(r + 1);
        g->setCol(6);
        MSFlexGrid1_Click();
    } else {
        Text1->hide();
    }
}

// ---- Day panel

void Frm月工时考勤表::MSFlexGrid2_Click()
{
    Picture5->hide();
    // The choice is cleared before a day is shown: setting the index it already has raises no
    // signal, and without this Combo1_Click would not run for two days in a row with the same
    // item.
    Combo1->setCurrentIndex(-1);
    FlexGrid* g = MSFlexGrid2;
    const int row = g->Row();
    const int col = g->Col();
    if (g->Rows() < 2 || row < 1 || col < kFirstDayCol)
        return;
    // Only coloured cells open the panel. Both the grid's "no colour" and 0, the value for no
    // mark, count as uncoloured.
    const std::uint32_t color = g->cellBackColorAt(row, col);
    if (color == FlexGrid::kNoColor || color == 0)
        return;
    const int listed = row - 1;
    if (listed >= static_cast<int>(dayGridLines_.size()))
        return;
    // Rows of this grid skip unmarked lines, so the line comes from dayGridLines_ and not from the
    // row number. Line and day are kept for the panel's buttons.
    panelLine_ = dayGridLines_[static_cast<size_t>(listed)];
    panelDay_ = col - kFirstDayCol;
    const HoursLine& l = sheet_.lines[static_cast<size_t>(panelLine_)];
    if (panelDay_ >= static_cast<int>(l.days.size()))
        return;
    const HoursDay& d = l.days[static_cast<size_t>(panelDay_)];

    Label1_10->setText(d.date.toString(QStringLiteral("yyyy-MM-dd")));
    QPalette p = Label1_10->palette();
    p.setColor(QPalette::Window, VbColor(color));
    Label1_10->setPalette(p);
    Label2->setText(QStringLiteral("上班时间：") +
                    (d.scheduled() ? d.start.toString(QStringLiteral("HH:mm")) : QStringLiteral("无考勤记录")));
    Label3->setText(QStringLiteral("下班时间：") +
                    (d.scheduled() ? d.end.toString(QStringLiteral("HH:mm")) : QStringLiteral("无考勤记录")));
    ClearGrid(MSFlexGrid4);
    for (const QDateTime& t : d.punches)
        AppendRow(MSFlexGrid4, {t.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    // The stored entry is shown as it is; nothing changes until it is confirmed.
    const int item = d.itemCode.isEmpty() ? -1 : itemColumn(d.itemCode);
    // Setting the index runs Combo1_Click, which writes the item's default quantity and unit; the
    // stored quantity and unit have to follow it, or the defaults would replace them. Item column
    // 16 is list index 2. A day without an entry proposes a quantity of 1.
    Combo1->setCurrentIndex(item < 0 ? -1 : item - kFirstItemCol);
    Text3->setText(item < 0 ? QStringLiteral("1") : PlainNumberText(d.quantity));
    if (item >= 0) {
        Text4->setText(d.remark);
        if (!d.unit.isEmpty())
            Label6_1->setText(d.unit);
    }
    placePanel(Picture5);
}

// Prepares the panel for the chosen item. An item counted by 次 starts with 1; for other units the
// quantity is left empty for the clerk to type. The slip tick is open only to items that allow
// slips and is cleared for the others, so a tick from an earlier item does not carry over.
void Frm月工时考勤表::Combo1_Click()
{
    const int i = Combo1->currentIndex();
    if (i < 0 || i >= static_cast<int>(items_.size()))
        return;
    const SheetItem& item = items_[static_cast<size_t>(i)];
    Label6_1->setText(item.unit);
    Text3->setText(item.unit == QStringLiteral("次") ? QStringLiteral("1") : QString());
    if (item.slips) {
        Check1->setEnabled(true);
    } else {
        Check1->setChecked(false);
        Check1->setEnabled(false);
    }
    Command1->setEnabled(Check1->isChecked());
}

void Frm月工时考勤表::Command7_Click()
{
    const int i = Combo1->currentIndex();
    if (i < 0 || i >= static_cast<int>(items_.size())) {
        Dialogs::Message(QStringLiteral("请确定考情项目"));
        return;
    }
    if (panelLine_ < 0)
        return;
    // The entry is saved first; if that throws, the steps below do not run and the panel stays
    // open with its input, the cell keeping its colour.
    SaveHoursDayEntry(MainConnection(), sheet_, CurrentClerkUser(), panelLine_, panelDay_, items_[static_cast<size_t>(i)].code,
                      CellNumber(Text3->text()), Text4->text(), GetServerDate().date());
    fillRow(panelLine_);
    // marks_ follows the cell's new colour. The sizes are checked because marks_ is empty until a
    // matching has run and is emptied with the lines.
    if (panelLine_ < static_cast<int>(marks_.size()) && panelDay_ < static_cast<int>(marks_[static_cast<size_t>(panelLine_)].size()))
        marks_[static_cast<size_t>(panelLine_)][static_cast<size_t>(panelDay_)] = HoursDayMark::Processed;
    MSFlexGrid2->setCellBackColorAt(MSFlexGrid2->Row(), MSFlexGrid2->Col(), markColor(HoursDayMark::Processed));
    Picture5->hide();
}

// ---- Slips

void Frm月工时考勤表::Command1_Click()
{
    if (panelLine_ < 0)
        return;
    const HoursLine& l = sheet_.lines[static_cast<size_t>(panelLine_)];
    const HoursDay& d = l.days[static_cast<size_t>(panelDay_)];
    // The slip takes its start, end and hours from the first and last punch, so a day lacking
    // either cannot have one.
    if (!d.firstPunch().isValid() || !d.lastPunch().isValid()) {
        Dialogs::Message(QStringLiteral("未有考勤记录，不能生成调休单"));
        return;
    }
    Database& db = MainConnection();
    // At most a look at the existing slip is offered when the employee already has one for this
    // day. 确定 is hidden then, so it cannot be issued a second time.
    if (const auto slip = HoursDaySlip(db, l.staffNo, d.date)) {
        if (Dialogs::Message(QStringLiteral("已经生成了调休单，是否要查看？"), MsgButtons::YesNo) != MsgResult::Yes)
            return;
        Label1_15->setText(slip->number);
        Label1_19->setText(l.name);
        Label1_18->setText(slip->day.toString(QStringLiteral("yyyyMMdd")));
        Label1_21->setText(slip->start.isValid() ? slip->start.toString(QStringLiteral("HH:mm")) : QString());
        Label1_23->setText(slip->end.isValid() ? slip->end.toString(QStringLiteral("HH:mm")) : QString());
        Label1_29->setText(slip->doubled ? QStringLiteral("国定假日加班") : QString());
        Text2->setPlainText(slip->reason);
        Label1_27->setText(slip->issuedAt.date().toString(QStringLiteral("yyyy-MM-dd")));
        Label1_28->setText(slip->issuer);
        Label1_31->setText(PlainNumberText(slip->hours));
        Command8->hide();
    } else {
        // Nothing is stored yet: the panel shows a proposal, and a slip gets its number only when
        // 确定 is clicked. The holiday check chooses between the two overtime captions.
        Label1_15->setText(kNewSlip);
        Label1_19->setText(l.name);
        Label1_18->setText(d.date.toString(QStringLiteral("yyyyMMdd")));
        Label1_21->setText(d.firstPunch().toString(QStringLiteral("HH:mm")));
        Label1_23->setText(d.lastPunch().toString(QStringLiteral("HH:mm")));
        Label1_27->setText(GetServerDate().date().toString(QStringLiteral("yyyy-MM-dd")));
        Label1_28->setText(CurrentStaffName());
        Label1_29->setText(IsNationalHoliday(db, d.date) ? QStringLiteral("国定假日加班") : QStringLiteral("双休日加班"));
        Label1_31->setText(QString::number(WholeHours(d.firstPunch(), d.lastPunch())));
        Command8->show();
        Command8->setEnabled(true);
    }
    placePanel(Picture4);
}

void Frm月工时考勤表::Command8_Click()
{
    // Disabled before anything else, so a second click cannot issue the same slip again. After
    // success it stays disabled, and the number now standing in Label1_15 makes the check below
    // refuse as well.
    Command8->setEnabled(false);
    if (Label1_15->text() != kNewSlip || panelLine_ < 0)
        return;
    try {
        const IssuedSlip slip = IssueHoursSlip(MainConnection(), sheet_, CurrentClerkUser(), panelLine_, panelDay_, Text2->toPlainText(),
                                               CurrentStaffName(), GetServerDate());
        Label1_15->setText(slip.number);
    } catch (const AppError&) {
        Command8->setEnabled(true);  // nothing was stored: it may be tried again
        // Passed on so that the wrapper around the button's slot deals with the message; here only
        // the button is restored.
        throw;
    }
}
