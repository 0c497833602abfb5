// frm考勤卡发放 (card issue) and Frm考勤机考勤卡数据导入 (the card list sent into a clock).
#include "attendance/screens/CaptureScreens.h"

#include "attendance/screens/capture_parts.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/clock/TimeClockDevice.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace CaptureUi;

namespace {

constexpr std::uint32_t kBandColour = 0xFADAD0;  // RGB(208, 218, 250) as &H00BBGGRR

// Gives messages the same box and title as CaptureUi::ShowFailure, but takes plain text, so it
// also serves input checks that have no AppError.
void infoBox(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
}

// Sets the layout that appendCardRow relies on: row 0 is the heading, columns 1 to 5 hold the
// visible values and column 6 the staff ID.
void prepareCardGrid(FlexGrid* g)
{
    g->setCols(7);
    g->setRows(1);
    // The closing | leaves an empty seventh heading, which belongs to the ID column.
    g->setFormatString(QStringLiteral("^序   |^部门              |^岗位              |^工号      |^姓名      |^考勤卡号      |"));
    // Zero width hides the ID from the user while the code can still read it, as Command2_Click
    // does when issuing a card.
    g->setColWidth(6, 0);
    g->setSelectionMode(FlexGrid::flexSelectionByRow);
}

// One listed row: columns 1 to 5, the ID hidden in column 6, bands on even rows.
void appendCardRow(FlexGrid* g, const QStringList& cells, qint64 id)
{
    // The row count before growing is the index of the new row: with the heading alone it is 1, so
    // the first employee gets row 1 and the number 1.
    const int r = g->Rows();
    g->setRows(r + 1);
    g->setTextMatrix(r, 0, QString::number(r));
    // value() gives an empty text for a missing position, so a short list leaves blank cells
    // instead of reading past its end.
    for (int c = 0; c < 5; ++c)
        g->setTextMatrix(r, c + 1, cells.value(c));
    g->setTextMatrix(r, 6, QString::number(id));
    if (r % 2 == 0)
        for (int c = 1; c <= 5; ++c)
            g->setCellBackColorAt(r, c, kBandColour);
}

// Loading the departments may throw AppError; departmentPane catches it, so a failed read does not
// stop the screen from opening.
QTreeWidget* departmentTree(QWidget* parent, bool checkable)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    DepartmentTreeStyle style;
    style.checkable = checkable;
    FillDepartmentTree(tree, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition), style);
    return tree;
}

// One side of the screens' splitter: its caption over what the caller adds, without margins.
struct Pane {
    // Both pointers refer to objects owned by their Qt parents, so a Pane can be copied and
    // dropped freely.
    QWidget* widget;
    QVBoxLayout* layout;
};

Pane captionedPane(QSplitter* split, const QString& caption)
{
    // A QSplitter takes a new child widget as its next pane, so the order of the calls decides the
    // sides: the department pane has to be built before the result pane to stand on the left.
    auto* widget = new QWidget(split);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, widget));
    return {widget, layout};
}

// The left pane: the department tree, an empty one (the failure shown) when it cannot be read.
Pane departmentPane(QSplitter* split, bool checkable, QTreeWidget*& tree)
{
    const Pane pane = captionedPane(split, QStringLiteral("部门选择"));
    try {
        tree = departmentTree(pane.widget, checkable);
    } catch (const AppError& e) {
        // The constructors use the tree straight after this call, to connect its signal or clear
        // its current item, so the pointer must be set on this path too.
        tree = new QTreeWidget(pane.widget);
        tree->setObjectName(QStringLiteral("TreeView1"));
        infoBox(e.message());
    }
    pane.layout->addWidget(tree, 1);
    return pane;
}

// The right pane: the card grid under "查询结果".
Pane resultPane(QSplitter* split, FlexGrid*& grid)
{
    const Pane pane = captionedPane(split, QStringLiteral("查询结果"));
    grid = Make::Grid(pane.widget, QStringLiteral("MSFlexGrid1"));
    prepareCardGrid(grid);
    pane.layout->addWidget(grid, 1);
    return pane;
}

} // namespace

// ---- frm考勤卡发放 ----

frm考勤卡发放::frm考勤卡发放(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤卡发放"));
    setWindowTitle(QStringLiteral("考勤卡发放"));
    auto* main = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    const Pane leftPane = departmentPane(split, false, TreeView1);
    QWidget* left = leftPane.widget;
    QVBoxLayout* leftLayout = leftPane.layout;
    auto* search = new QGridLayout;
    Combo6 = new QComboBox(left);
    Combo6->setObjectName(QStringLiteral("Combo6"));
    // The order has to match the values of CardSearch, because Command4_Click casts the index to
    // that type. Inserting or moving an entry changes which search runs.
    Combo6->addItems({QStringLiteral("按姓名"), QStringLiteral("按身份证"), QStringLiteral("按工号"), QStringLiteral("按正式工号")});
    // Starts with nothing chosen, which Command4_Click recognises by the index -1 and answers with
    // a request to choose.
    Combo6->setCurrentIndex(-1);
    Text1 = new QLineEdit(left);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command4 = Make::Button(left, QStringLiteral("Command4"), QStringLiteral("查询"));
    search->addWidget(new QLabel(QStringLiteral("查询方式"), left), 0, 0);
    search->addWidget(Combo6, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("值"), left), 1, 0);
    search->addWidget(Text1, 1, 1);
    search->addWidget(Command4, 0, 2, 2, 1);
    leftLayout->addLayout(search);
    const Pane rightPane = resultPane(split, MSFlexGrid1);
    QWidget* right = rightPane.widget;
    QVBoxLayout* rightLayout = rightPane.layout;
    Frame2 = new QGroupBox(QStringLiteral("发卡机参数设置"), right);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* portLayout = new QHBoxLayout(Frame2);
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // Entry i stands at index i - 1, so COM1 is index 0. Form_Load and Command6_Click both convert
    // on that basis.
    for (int i = 1; i <= 32; ++i)
        Combo1->addItem(QStringLiteral("COM%1").arg(i));
    Combo1->setCurrentIndex(-1);
    Command6 = Make::Button(Frame2, QStringLiteral("Command6"), QStringLiteral("确定"));
    Command7 = Make::Button(Frame2, QStringLiteral("Command7"), QStringLiteral("取消"));
    portLayout->addWidget(new QLabel(QStringLiteral("串口号："), Frame2));
    portLayout->addWidget(Combo1);
    portLayout->addWidget(Command6);
    portLayout->addWidget(Command7);
    rightLayout->addWidget(Frame2);
    Frame1 = new QGroupBox(QStringLiteral("工号："), right);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* issue = new QHBoxLayout(Frame1);
    Text2 = new QLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Command1 = Make::Button(Frame1, QStringLiteral("Command1"), QStringLiteral("读取卡号"));
    Command5 = Make::Button(Frame1, QStringLiteral("Command5"), QStringLiteral("发卡机参数设置"));
    Command2 = Make::Button(Frame1, QStringLiteral("Command2"), QStringLiteral("确定"));
    Command3 = Make::Button(Frame1, QStringLiteral("Command3"), QStringLiteral("关闭"));
    DTPicker1 = new QDateEdit(Frame1);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPicker1->setCalendarPopup(true);
    issue->addWidget(new QLabel(QStringLiteral("考勤卡号"), Frame1));
    issue->addWidget(Text2, 1);
    issue->addWidget(new QLabel(QStringLiteral("开始日期"), Frame1));
    issue->addWidget(DTPicker1);
    issue->addWidget(Command1);
    issue->addWidget(Command5);
    issue->addStretch(1);
    issue->addWidget(Command2);
    issue->addWidget(Command3);
    rightLayout->addWidget(Frame1);
    // Index 1 is the right pane, the second one built; the factor lets it take the room gained
    // when the window widens.
    split->setStretchFactor(1, 3);
    main->addWidget(split, 1);
    StatusBar1 = MakeCaptionStatusBar(this);
    main->addWidget(StatusBar1);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView1_NodeClick(node); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command5, &QPushButton::clicked, this, [this] { Frame2->show(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    // Hides the frame without touching port_, which only Form_Load and Command6_Click set.
    connect(Command7, &QPushButton::clicked, this, [this] { Frame2->hide(); });
    // Has to come last: it sets the status bar, buttons, date, port list and Frame2, which must
    // all exist by then.
    Form_Load();
}

frm考勤卡发放::~frm考勤卡发放()
{
    // Covers a screen destroyed without a close event, for example along with its parent. After an
    // ordinary close the device is closed here a second time, so close() has to bear being
    // repeated.
    TimeClock().close();
}

void frm考勤卡发放::closeEvent(QCloseEvent* e)
{
    TimeClock().close();
    e->accept();
}

void frm考勤卡发放::Form_Activate()
{
    MaximiseOnActivation(this);
}

void frm考勤卡发放::Form_Load()
{
    ShowUserPanels(StatusBar1);
    // Stays disabled until MSFlexGrid1_Click has an employee to issue to.
    Command2->setEnabled(false);
    // The first day offered comes from the server's date, so it does not depend on this computer's
    // clock.
    DTPicker1->setDate(GetServerDate().date());
    try {
        port_ = ReadCardReaderPort(MainConnection());
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    // With no port set there is nothing to read from, so reading is disabled and the port frame
    // opened; Command6_Click enables reading once a port is saved. A number can still be typed
    // into Text2 meanwhile.
    if (port_ < 1) {
        Dialogs::Message(QStringLiteral("发卡机串口参数未设置"), MsgButtons::Ok);
        Command1->setEnabled(false);
        Frame2->show();
        return;
    }
    // Port 3 selects index 2. A stored port above 32 has no entry and leaves the list unselected,
    // but port_ keeps it and reading uses it.
    if (port_ <= Combo1->count())
        Combo1->setCurrentIndex(port_ - 1);
    Frame2->hide();
}

void frm考勤卡发放::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    const QString code = DepartmentCodeOf(node);
    // A node without a department code leaves the present listing and choice as they are.
    if (code.isEmpty())
        return;
    const QString text = node->text(0);
    // Takes what follows the first blank of the node's text: "0102 Sales North" gives "Sales
    // North", and a text without a blank gives an empty name.
    const QString name = text.section(u' ', 1);
    try {
        fillList(DepartmentCardRows(MainConnection(), code, name));
    } catch (const AppError& e) {
        infoBox(e.message());
    }
}

void frm考勤卡发放::Command4_Click()
{
    // This test has to precede the cast below, since -1 stands for no choice and not for a kind of
    // search.
    if (Combo6->currentIndex() < 0) {
        infoBox(QStringLiteral("请选择查询方式！"));
        Combo6->setFocus();
        return;
    }
    if (Text1->text().trimmed().isEmpty()) {
        infoBox(QStringLiteral("请输入值！"));
        Text1->setFocus();
        return;
    }
    try {
        fillList(SearchCardRows(MainConnection(), static_cast<CardSearch>(Combo6->currentIndex()), Text1->text()));
    } catch (const AppError& e) {
        infoBox(e.message());
    }
}

void frm考勤卡发放::fillList(const std::vector<CardIssueRow>& rows)
{
    HourglassCursor wait;
    // Cuts the grid back to its heading, so the rows appended next are numbered from 1 again.
    MSFlexGrid1->setRows(1);
    for (const CardIssueRow& r : rows)
        appendCardRow(MSFlexGrid1, {r.deptText, r.postText, r.shownStaffNo, r.name, r.cardCode}, r.staffId);
    // An issue waits for the user to click the employee.
    chosenRow_ = 0;
    // Goes together with resetting chosenRow_: the old row number might now belong to someone
    // else, and a card must not be issued on it.
    Command2->setEnabled(false);
    Frame1->setTitle(QStringLiteral("工号："));
}

void frm考勤卡发放::MSFlexGrid1_Click()
{
    const int r = MSFlexGrid1->Row();
    // Row 0 is the heading, and a grid with one row has no employees, so such clicks change
    // nothing.
    if (MSFlexGrid1->Rows() <= 1 || r < 1)
        return;
    // A card number typed or read for the chosen employee and not issued yet is asked about first.
    if (chosenRow_ >= 1 && chosenRow_ < MSFlexGrid1->Rows() && Text2->text() != MSFlexGrid1->TextMatrix(chosenRow_, 5)
        && !Dialogs::Ask(kReopenCardQuestion)) {
        // On refusal the grid's current row goes back to the employee whose number is in Text2, so
        // the highlight and chosenRow_ agree. Clicking the chosen row again asks as well, because
        // going on would refill Text2 from column 5.
        MSFlexGrid1->setRow(chosenRow_);
        return;
    }
    // Issuing goes by this row and not by the grid's current row, so the caption, Text2 and the
    // employee issued to stay together.
    chosenRow_ = r;
    Frame1->setTitle(QStringLiteral("工号：") + MSFlexGrid1->TextMatrix(r, 3) + QStringLiteral(" 姓名：") + MSFlexGrid1->TextMatrix(r, 4));
    // Starts Text2 equal to column 5; from here on, a difference between them means a number typed
    // or read but not issued.
    Text2->setText(MSFlexGrid1->TextMatrix(r, 5));
    // Set anew for each choice, so a date picked for one employee does not carry over to the next.
    DTPicker1->setDate(GetServerDate().date());
    Command2->setEnabled(true);
}

void frm考勤卡发放::Command1_Click()
{
    SetStatusPanel(StatusBar1, 5, QStringLiteral("请在4秒内读卡..."));
    QString code = QStringLiteral("        ");
    TimeClockDevice& clock = TimeClock();
    const int r = clock.readCard(port_, code);
    // A result of 0 means the card was read. Otherwise Text2 keeps its content, so the blanks
    // passed in do not replace a number already there.
    if (r != 0)
        SetStatusPanel(StatusBar1, 5, QStringLiteral("读唯一号出错,错误号为： ") + QString::number(r));
    else {
        Text2->setText(code);
        SetStatusPanel(StatusBar1, 5, QStringLiteral("读卡完成！"));
    }
    // Reached after success and failure alike, so the shared device does not stay open between
    // readings.
    clock.close();
}

void frm考勤卡发放::Command2_Click()
{
    // Checks both ends: 0 is no choice, and a row at or past the count is not in the grid.
    if (chosenRow_ < 1 || chosenRow_ >= MSFlexGrid1->Rows())
        return infoBox(QStringLiteral("请选择员工！"));
    bool ok = false;
    const qint64 id = MSFlexGrid1->TextMatrix(chosenRow_, 6).toLongLong(&ok);
    // Without a numeric ID in the hidden column there is no employee to issue to, so nothing is
    // written.
    if (!ok)
        return;
    // Trimming first makes an entry of blanks count as empty and keeps blanks around a number out
    // of what is checked and issued.
    const QString code = Text2->text().trimmed();
    if (code.isEmpty()) {
        infoBox(QStringLiteral("请输入考勤卡号！"));
        Text2->setFocus();
        return;
    }
    const QString name = MSFlexGrid1->TextMatrix(chosenRow_, 4);
    try {
        // Checked before the question, so the user is not asked to confirm a card that someone
        // else holds. An empty result lets the issue go on.
        if (const auto holder = CurrentHolderOfCode(MainConnection(), code, id)) {
            Dialogs::Message(QStringLiteral("该卡目前由") + *holder + QStringLiteral("使用，不能发给") + name + QStringLiteral("使用"));
            return;
        }
        // An empty column 5 means a first card and names the new number in the question; otherwise
        // the question is whether to replace the present one.
        const QString question = MSFlexGrid1->TextMatrix(chosenRow_, 5).isEmpty()
                                     ? QStringLiteral("确定将卡号[") + code + QStringLiteral("]发给员工[") + name + QStringLiteral("]吗？")
                                     : QStringLiteral("员工[") + name + QStringLiteral("]已有卡号，是否替换？");
        if (!Dialogs::Ask(question, Dialogs::AppTitle(), MsgIcon::Exclamation))
            return;
        // Column 5 still holds the number as listed and is passed as the old one, so the cell may
        // be updated only afterwards. If the call throws, the cell keeps the old number and Text2
        // still counts as not issued.
        IssueCard(MainConnection(), id, MSFlexGrid1->TextMatrix(chosenRow_, 5), code, DTPicker1->date(), GetServerDate().date());
        MSFlexGrid1->setTextMatrix(chosenRow_, 5, code);
    } catch (const AppError& e) {
        infoBox(e.message());
    }
}

void frm考勤卡发放::Command6_Click()
{
    // COM5 at index 4 gives port 5, and no selection gives -1 + 1 = 0, which is saved as no port
    // and disables reading below.
    const int port = Combo1->currentIndex() + 1;
    try {
        SaveCardReaderPort(MainConnection(), port);
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    // Taken over only after the save succeeded; on failure the former port stays in use and the
    // frame stays open for another try.
    port_ = port;
    Frame2->hide();
    Command1->setEnabled(port_ >= 1);
}

// ---- Frm考勤机考勤卡数据导入 ----

Frm考勤机考勤卡数据导入::Frm考勤机考勤卡数据导入(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Frm考勤机考勤卡数据导入"));
    setWindowTitle(QStringLiteral("考勤机考勤卡数据导入"));
    auto* main = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    // The returned pane is not needed, because nothing is added under the tree; the tree itself
    // comes back through TreeView1, with boxes to tick.
    departmentPane(split, true, TreeView1);
    const Pane rightPane = resultPane(split, MSFlexGrid1);
    QWidget* right = rightPane.widget;
    QVBoxLayout* rightLayout = rightPane.layout;
    auto* frame = new QFrame(right);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* bottom = new QHBoxLayout(frame);
    Command1 = Make::Button(frame, QStringLiteral("Command1"), QStringLiteral("读取考勤卡数据"));
    Text1 = new QLineEdit(frame);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Command2 = Make::Button(frame, QStringLiteral("Command2"), QStringLiteral("确定"));
    Command3 = Make::Button(frame, QStringLiteral("Command3"), QStringLiteral("关闭"));
    bottom->addWidget(Command1);
    bottom->addWidget(new QLabel(QStringLiteral("考勤卡记录数"), frame));
    bottom->addWidget(Text1);
    bottom->addStretch(1);
    bottom->addWidget(Command2);
    bottom->addWidget(Command3);
    rightLayout->addWidget(frame);
    split->setStretchFactor(1, 3);
    main->addWidget(split, 1);
    StatusBar1 = MakeCaptionStatusBar(this);
    main->addWidget(StatusBar1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // The ticks choose the departments: no department looks chosen (not even by a focus frame) before
    // the list is read.
    TreeView1->setCurrentIndex({});
    Form_Load();
}

void Frm考勤机考勤卡数据导入::Form_Activate()
{
    MaximiseOnActivation(this);
}

void Frm考勤机考勤卡数据导入::Form_Load()
{
    ShowUserPanels(StatusBar1);
    Command2->setEnabled(false);
    // Has to succeed before the settings connection is used below. When it fails, listing is
    // disabled, and with it sending, since Command2 is enabled only by a listing.
    if (!OpenDeviceDatabases()) {
        Command1->setEnabled(false);
        Dialogs::Message(QStringLiteral("未找到本机中的相应考勤机文件，请联系系统管理员"));
        return;
    }
    try {
        params_ = ReadClockParameters(DeviceSettingsConnection());
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    // Having no stored settings is a different case from a failed read: it raises no error but
    // leaves params_ empty, so listing is disabled here.
    if (!params_) {
        Dialogs::Message(QStringLiteral("考勤机参数没有设置，请设置考勤机的参数！"));
        Command1->setEnabled(false);
    }
}

void Frm考勤机考勤卡数据导入::Command1_Click()
{
    const QStringList codes = TickedDepartmentCodes(TreeView1);
    if (codes.isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择部门！"));
        return;
    }
    try {
        // Belongs to the try block, so it is gone before the handler shows its message.
        HourglassCursor wait;
        rows_ = CardHoldersOf(MainConnection(), codes);
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    // Runs only after a successful query, so the grid and rows_ change together.
    MSFlexGrid1->setRows(1);
    for (const CardHolderRow& r : rows_)
        appendCardRow(MSFlexGrid1, {r.deptText, r.postText, r.staffNo, r.name, r.cardCode}, r.staffId);
    Text1->setText(QString::number(rows_.size()));
    // An empty listing keeps sending disabled, so the clock's list is not cleared with nothing to
    // put in its place.
    Command2->setEnabled(!rows_.empty());
}

void Frm考勤机考勤卡数据导入::Command2_Click()
{
    // A failed settings read leaves Command1 enabled, so rows can be listed without settings; this
    // test keeps *params_ below from being used empty.
    if (!params_)
        return;
    std::vector<CardListEntry> list;
    try {
        // Builds the complete list before the clock is contacted, so an entry refused here leaves
        // the clock's present list untouched.
        list = CardListToSend(rows_);
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    CardListResult r;
    {
        // The inner block ends the wait cursor before the switch below may open a message box.
        HourglassCursor wait;
        r = SendCardList(TimeClock(), *params_, list);
    }
    // failedAt names the step at which sending stopped, with Done for a complete run. Only a
    // failed opening also raises a box, since the user can act on it by checking the cable and the
    // clock; Write and End share one text without the error number.
    switch (r.failedAt) {
    case CardListStep::Open:
        Dialogs::Message(QStringLiteral("串口打开失败，请检查连线是否正常和考勤机是否打开"));
        SetStatusPanel(StatusBar1, 2, QStringLiteral("打开端口失败，错误号为：") + QString::number(r.code));
        break;
    case CardListStep::Clear:
        SetStatusPanel(StatusBar1, 2, QStringLiteral("清用户名单失败，错误号为： ") + QString::number(r.code));
        break;
    case CardListStep::Write:
    case CardListStep::End:
        SetStatusPanel(StatusBar1, 2, QStringLiteral("发名单失败！"));
        break;
    case CardListStep::Done:
        SetStatusPanel(StatusBar1, 2, QStringLiteral("名单已发送！"));
        break;
    }
}
