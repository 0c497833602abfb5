// frm考勤机设置 (the clock's settings and single commands) and frm考勤机数据处理 (punch download and upload).
#include "attendance/screens/CaptureScreens.h"

#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "attendance/screens/capture_parts.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/clock/TimeClockDevice.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace CaptureUi;

namespace {

// Shown by both screens when OpenDeviceDatabases returns false; each then stops loading with its
// first button off.
const QString kNoDeviceFiles = QStringLiteral("未找到本机中的相应考勤机文件，请联系系统管理员");
const QString kNoParameters = QStringLiteral("考勤机参数没有设置，请设置考勤机的参数！");

// For results that need no title or icon of their own; infoBox is the variant that carries the
// program title and shows AppError texts.
void plainBox(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::None);
}

void infoBox(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
}

} // namespace

// ---- frm考勤机设置 ----

frm考勤机设置::frm考勤机设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤机设置"));
    setWindowTitle(QStringLiteral("考勤机设置"));
    auto* main = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("考勤机参数"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    Combo1 = new QComboBox(frame);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // Index 0 is COM1, so the port number is the index plus one: COM3 sits at index 2. Form_Load,
    // Command1_Click and Command6_Click all convert on that basis, so the list must start at 1 and
    // have no gaps.
    for (int i = 1; i <= 25; ++i)
        Combo1->addItem(QStringLiteral("COM%1").arg(i));
    Combo2 = new QComboBox(frame);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo3 = new QComboBox(frame);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Text1 = new QLineEdit(frame);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("计算机串口号"), frame), 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("考勤机号"), frame), 1, 0);
    grid->addWidget(Combo2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("新考勤机号"), frame), 2, 0);
    grid->addWidget(Combo3, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("时间"), frame), 3, 0);
    grid->addWidget(Text1, 3, 1);
    Command1 = Make::Button(frame, QStringLiteral("Command1"), QStringLiteral("链接测试"));
    Command2 = Make::Button(frame, QStringLiteral("Command2"), QStringLiteral("初始化"));
    Command3 = Make::Button(frame, QStringLiteral("Command3"), QStringLiteral("机号修改"));
    Command4 = Make::Button(frame, QStringLiteral("Command4"), QStringLiteral("时间调整"));
    Command5 = Make::Button(frame, QStringLiteral("Command5"), QStringLiteral("时间读取"));
    Command6 = Make::Button(frame, QStringLiteral("Command6"), QStringLiteral("保存参数"));
    Command7 = Make::Button(frame, QStringLiteral("Command7"), QStringLiteral("关闭"));
    grid->addWidget(Command1, 0, 2);
    grid->addWidget(Command2, 1, 2);
    grid->addWidget(Command3, 2, 2);
    grid->addWidget(Command4, 3, 2);
    grid->addWidget(Command5, 4, 2);
    grid->addWidget(Command6, 5, 2);
    grid->addWidget(Command7, 6, 2);
    grid->addWidget(new QLabel(QStringLiteral(" * 警告：初始化将清除考勤机内名单及刷卡记录"), frame), 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" * 提示：将调整为服务器时间"), frame), 5, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("         请在初始化成功后10秒钟后再进行其它操作"), frame), 6, 0, 1, 2);
    main->addWidget(frame);
    main->addStretch(1);
    StatusBar1 = MakeStatusBar(this, {StatusPanel::Text, StatusPanel::Wide});
    main->addWidget(StatusBar1);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Runs last because it fills the boxes and may switch off Command1, all of which must exist by
    // then.
    Form_Load();
}

// Destroying a widget directly sends no close event, so the port is released here as well as in
// closeEvent.
frm考勤机设置::~frm考勤机设置()
{
    TimeClock().close();
}

// A closed Qt widget may be hidden rather than deleted, so the linked state is reset along with
// the port. Otherwise a reopened screen would still offer commands over a port that is no longer
// open.
void frm考勤机设置::closeEvent(QCloseEvent* e)
{
    TimeClock().close();
    setLinked(false);
    e->accept();
}

void frm考勤机设置::Form_Activate()
{
    MaximiseOnActivation(this);
}

// When the device databases cannot be opened, Combo2 stays empty and Command1 is off, so no link
// can be made here and Command6_Click stops at its selection check.
void frm考勤机设置::Form_Load()
{
    if (!OpenDeviceDatabases()) {
        Command1->setEnabled(false);
        plainBox(kNoDeviceFiles);
        return;
    }
    // Both number boxes hold 1 to 255 in order, so machine 7 is index 6. Command3_Click relies on
    // this when it selects the new number by position.
    for (QComboBox* box : {Combo2, Combo3}) {
        box->clear();
        for (int i = 1; i <= 255; ++i)
            box->addItem(QString::number(i));
    }
    // Qt selects the first item added to an empty box. Clearing that here means a failed read
    // below leaves nothing chosen, and the user has to pick a port and number instead of linking
    // with a chance default.
    Combo1->setCurrentIndex(-1);
    Combo2->setCurrentIndex(-1);
    Combo3->setCurrentIndex(-1);
    try {
        const auto p = ReadClockParameters(DeviceSettingsConnection());
        // Stored numbers count from 1 and indexes from 0: port 3 and machine 7 select indexes 2
        // and 6. With no stored parameters both boxes fall back to their first entry, COM1 and
        // machine 1.
        Combo1->setCurrentIndex(p ? p->port - 1 : 0);
        Combo2->setCurrentIndex(p ? p->machine - 1 : 0);
    } catch (const AppError& e) {
        infoBox(e.message());
    }
}

void frm考勤机设置::status(const QString& text)
{
    SetStatusPanel(StatusBar1, 2, text);
}

// Gives 0 when nothing is selected. Command1_Click and Command6_Click check the selection first,
// so the number they pass on lies between 1 and 255.
int frm考勤机设置::machine() const
{
    return Combo2->currentText().trimmed().toInt();
}

// Port and number are locked while linked because the commands read machine() afresh at each
// click; a changed box would send them to a different number than the one linked. Code can still
// move a disabled box, as Command2_Click and Command3_Click do.
void frm考勤机设置::setLinked(bool on)
{
    linked_ = on;
    Command1->setText(on ? QStringLiteral("关闭链接") : QStringLiteral("链接测试"));
    Combo1->setEnabled(!on);
    Combo2->setEnabled(!on);
}

// Works as a toggle: a linked screen closes the port, an unlinked one opens it and then addresses
// the chosen machine. Device calls return 0 for success and an error code otherwise, which is why
// each result is tested directly in the if.
void frm考勤机设置::Command1_Click()
{
    if (Combo1->currentIndex() < 0) {
        infoBox(QStringLiteral("请选择计算机端口！"));
        return;
    }
    if (Combo2->currentIndex() < 0) {
        infoBox(QStringLiteral("请选择考勤机号！"));
        return;
    }
    TimeClockDevice& clock = TimeClock();
    if (linked_) {
        clock.close();
        setLinked(false);
        status(QStringLiteral("机号：") + Combo2->currentText().trimmed() + QStringLiteral(" 链接关闭！"));
        return;
    }
    if (const int r = clock.open(Combo1->currentIndex() + 1)) {
        plainBox(QStringLiteral("测试错误，请检查考勤机是否连接好或串口号是否正确"));
        status(QStringLiteral("打开端口失败，错误号为：") + QString::number(r));
        return;
    }
    setLinked(true);
    // An open port does not prove that the machine answers. If the link fails, the port is closed
    // again and the boxes are unlocked, so the next click starts from the beginning with another
    // port or number.
    if (const int r = clock.link(machine())) {
        status(QStringLiteral("通讯连接失败，错误号为： ") + QString::number(r));
        clock.close();
        setLinked(false);
        return;
    }
    status(QStringLiteral("机号：") + Combo2->currentText().trimmed() + QStringLiteral(" 链接成功！"));
}

// Guards the commands that talk to the clock, and tells the user why nothing happened. Saving the
// parameters needs no link and does not call it.
bool frm考勤机设置::requireLink()
{
    if (linked_)
        return true;
    status(QStringLiteral("请先链接考勤机！"));
    return false;
}

void frm考勤机设置::Command2_Click()
{
    if (!requireLink())
        return;
    TimeClockDevice& clock = TimeClock();
    // The user hears what the clock still holds before it is wiped.
    int pending = 0;
    // A failed count does not block the command; the question is then asked without the sentence
    // about unread punches. With 12 pending, that sentence names 12 and precedes the warning.
    const int counted = clock.punchCount(machine(), pending);
    const QString held = counted == 0 ? QStringLiteral("考勤机内还有%1条未读取的刷卡记录，").arg(pending) : QString();
    if (!Dialogs::Ask(held + QStringLiteral("初始化将清除考勤机内名单及刷卡记录，确定要初始化吗？"), Dialogs::AppTitle(),
                      MsgIcon::Exclamation))
        return;
    if (const int r = clock.initialise(machine())) {
        status(QStringLiteral("系统初始化失败,错误号为： ") + QString::number(r));
        return;
    }
    status(QStringLiteral("系统初始化成功！"));
    // Index 0 is machine 1, so commands that follow on the same link address number 1.
    Combo2->setCurrentIndex(0);
}

void frm考勤机设置::Command3_Click()
{
    if (!requireLink())
        return;
    if (Combo3->currentIndex() < 0) {
        infoBox(QStringLiteral("请选择新考勤机号！"));
        return;
    }
    const int newMachine = Combo3->currentText().toInt();
    // The request goes to the old number, still selected in Combo2. Only after success does Combo2
    // move on, so that later commands use the new one: 5 selects index 4. The stored parameters
    // keep the old number until Command6 is pressed.
    if (const int r = TimeClock().renumber(machine(), newMachine)) {
        status(QStringLiteral("通讯连接失败，错误号为： ") + QString::number(r));
        return;
    }
    Combo2->setCurrentIndex(newMachine - 1);
    status(QStringLiteral("修改机号成功！"));
}

// Sets the clock from the server's time. If that cannot be read, nothing is written; the PC's own
// time is not used as a substitute here, unlike the date in the download.
void frm考勤机设置::Command4_Click()
{
    if (!requireLink())
        return;
    QDateTime now;
    try {
        now = GetServerDate();
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    if (const int r = TimeClock().writeTime(machine(), EncodeClockTimeWritten(now))) {
        status(QStringLiteral("通讯连接失败，错误号为： ") + QString::number(r));
        return;
    }
    status(QStringLiteral("写时钟成功！"));
}

void frm考勤机设置::Command5_Click()
{
    if (!requireLink())
        return;
    // The buffer is handed over already sized to the length of a time record. Text1 changes only
    // after a successful read, so a failure leaves the earlier time on display.
    QByteArray record(kClockTimeReadSize, '\0');
    if (const int r = TimeClock().readTime(machine(), record)) {
        status(QStringLiteral("通讯连接失败，错误号为： ") + QString::number(r));
        return;
    }
    Text1->setText(ClockTimeText(record));
    status(QStringLiteral("读取时钟成功！"));
}

void frm考勤机设置::Command6_Click()
{
    if (Combo1->currentIndex() < 0 || Combo2->currentIndex() < 0) {
        infoBox(QStringLiteral("请选择计算机端口和考勤机号！"));
        return;
    }
    try {
        // Stores the port as a number, not an index: COM3 with machine 7 is saved as 3 and 7, the
        // form Form_Load expects.
        SaveClockParameters(DeviceSettingsConnection(), {Combo1->currentIndex() + 1, machine()});
    } catch (const AppError& e) {
        infoBox(e.message());
    }
}

// ---- frm考勤机数据处理 ----

frm考勤机数据处理::frm考勤机数据处理(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤机数据处理"));
    setWindowTitle(QStringLiteral("考勤机数据处理"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Make::Label(this, QStringLiteral("考勤机考勤数据"), QStringLiteral("Label1_0")));
    top->addStretch(1);
    Label1_1 = Make::Label(this, QStringLiteral("待上传数据：0 条"), QStringLiteral("Label1_1"));
    top->addWidget(Label1_1);
    main->addLayout(top);
    MSFlexGrid1 = Make::Grid(this, QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setCols(4);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFormatString(QStringLiteral("^序      |^考勤卡号          |^打卡时间                      |"));
    // The hidden fourth column carries the buffer id of each punch. Command2_Click reads it back
    // from there, so the column must stay even though nobody sees it.
    MSFlexGrid1->setColWidth(3, 0);
    main->addWidget(MSFlexGrid1, 1);
    auto* buttons = new QHBoxLayout;
    Command1 = Make::Button(this, QStringLiteral("Command1"), QStringLiteral("读取考勤机内数据"));
    Command2 = Make::Button(this, QStringLiteral("Command2"), QStringLiteral("上传考勤数据"));
    Command3 = Make::Button(this, QStringLiteral("Command3"), QStringLiteral("关闭"));
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    main->addLayout(buttons);
    StatusBar1 = MakeStatusBar(this, {StatusPanel::Text, StatusPanel::Wide});
    main->addWidget(StatusBar1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    Form_Load();
}

frm考勤机数据处理::~frm考勤机数据处理()
{
    TimeClock().close();
}

void frm考勤机数据处理::closeEvent(QCloseEvent* e)
{
    TimeClock().close();
    e->accept();
}

void frm考勤机数据处理::Form_Activate()
{
    MaximiseOnActivation(this);
}

void frm考勤机数据处理::status(const QString& text)
{
    SetStatusPanel(StatusBar1, 2, text);
}

// Both buttons start off so that every early return leaves them off. Parameters are read before
// the list, and Command1 is enabled only when both steps have succeeded; Command2 is left to
// showCount.
void frm考勤机数据处理::Form_Load()
{
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    if (!OpenDeviceDatabases()) {
        plainBox(kNoDeviceFiles);
        return;
    }
    HourglassCursor wait;
    try {
        params_ = ReadClockParameters(DeviceSettingsConnection());
        if (!params_) {
            plainBox(kNoParameters);
            return;
        }
        listPending();
    } catch (const AppError& e) {
        infoBox(e.message());
        return;
    }
    Command1->setEnabled(true);
}

// Rebuilds the grid from the local buffer, keeping only the heading row first so that repeated
// calls do not duplicate punches.
void frm考勤机数据处理::listPending()
{
    MSFlexGrid1->setRows(1);
    for (const BufferedPunch& p : PendingBufferedPunches(DeviceDataConnection()))
        addRow(p);
    showCount();
}

// Row 0 is the heading, so the old row count is both the index of the new row and its visible
// number: the first punch gets 1. Callers run showCount after adding.
void frm考勤机数据处理::addRow(const BufferedPunch& p)
{
    const int r = MSFlexGrid1->Rows();
    MSFlexGrid1->setRows(r + 1);
    MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    MSFlexGrid1->setTextMatrix(r, 1, p.cardCode);
    MSFlexGrid1->setTextMatrix(r, 2, p.timeText);
    MSFlexGrid1->setTextMatrix(r, 3, QString::number(p.id));
}

void frm考勤机数据处理::showCount()
{
    const int n = MSFlexGrid1->Rows() - 1;
    Label1_1->setText(QStringLiteral("待上传数据：%1 条").arg(n));
    Command2->setEnabled(n > 0);
}

void frm考勤机数据处理::Command1_Click()
{
    if (!params_)
        return;
    DownloadResult r;
    {
        // This block ends the wait cursor before any message box below appears.
        HourglassCursor wait;
        status(QStringLiteral("正在读取数据..."));
        QDate today;
        try {
            // Without the server the PC's date serves, so the download into the local buffer can
            // still go ahead.
            today = GetServerDate().date();
        } catch (const AppError&) {
            today = QDate::currentDate();
        }
        r = DownloadPunches(TimeClock(), DeviceDataConnection(), *params_, today, [this](int done, int count) {
            // Limits status updates to every 200th punch and the last: a run of 450 reports at
            // 200, 400 and 450.
            if (done % 200 == 0 || done == count)
                status(QStringLiteral("正在读取数据... %1/%2").arg(done).arg(count));
        });
    }
    // Added before the outcome is examined, so punches returned by a run that failed at a later
    // step are listed too.
    for (const BufferedPunch& p : r.read)
        addRow(p);
    switch (r.failedAt) {
    case DownloadStep::Done:
        status(QStringLiteral("读数据成功！ 记录数：") + QString::number(r.count));
        break;
    case DownloadStep::Open:
        plainBox(QStringLiteral("串口打开失败，请检查连线是否正常和考勤机是否打开"));
        status(QStringLiteral("打开端口失败，错误号为：") + QString::number(r.code));
        break;
    case DownloadStep::Count: {
        static const QStringList boxes = {QStringLiteral("端口打开失败，请检查连线是否正常和考勤机是否打开"),
                                          QStringLiteral("超时，请检查连线是否正常和考勤机是否打开"),
                                          QStringLiteral("接受数据错误，请检查连线是否正常和考勤机是否打开"),
                                          QStringLiteral("考勤机号错误，请设置正确的考勤机参数！")};
        // Codes 1 to 4 pick the box at code minus one, so 2 shows the timeout text. Other codes
        // appear in the status bar alone.
        if (r.code >= 1 && r.code <= 4)
            plainBox(boxes[r.code - 1]);
        status(QStringLiteral("出现错误，错误号为： ") + QString::number(r.code));
        break;
    }
    case DownloadStep::Read:
    case DownloadStep::Store:
    case DownloadStep::Clear:
        status(QStringLiteral("读数据失败！"));
        break;
    }
    showCount();
}

void frm考勤机数据处理::Command2_Click()
{
    // Covers a list emptied without showCount, as when listPending throws after cutting the grid
    // down.
    if (MSFlexGrid1->Rows() <= 1)
        return;
    if (Dialogs::Message(QStringLiteral("确定要上传列表中的打卡数据"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    std::vector<BufferedPunch> punches;
    // Starts at 1 to skip the heading. The upload takes what the grid shows, not a fresh read of
    // the buffer.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        punches.push_back({MSFlexGrid1->TextMatrix(r, 3).toLongLong(), MSFlexGrid1->TextMatrix(r, 1), MSFlexGrid1->TextMatrix(r, 2)});
    UploadResult result;
    try {
        // This function can run twice, first without consent and again once the user agrees, so
        // result is assigned rather than added to. The cursor lives inside it and is gone while
        // the question is open.
        const bool uploaded = SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
            HourglassCursor wait;
            result = UploadPunches(MainConnection(), DeviceDataConnection(), params_ ? params_->machine : 0, punches, GetServerDate(),
                                   consent);
        });
        if (!uploaded)
            return;  // 否: every punch stays in the list
    } catch (const AppError& e) {
        plainBox(QStringLiteral("出现错误，上传无效"));
        try {
            // Shows what is still pending after the failure. A second error is dropped because the
            // user has already been told.
            listPending();
        } catch (const AppError&) {
        }
        return;
    }
    // The upload is complete by now, so a failed reload is reported but does not suppress the
    // success line.
    try {
        listPending();
    } catch (const AppError& e) {
        infoBox(e.message());
    }
    // Punches the database already had count as uploaded: 40 stored and 3 already there show 43.
    // Held ones are listed separately.
    status(QStringLiteral("上传成功：%1 条").arg(result.stored + result.alreadyStored));
    if (!result.held.empty()) {
        QStringList lines;
        // At most ten are spelled out. With 12 held, the box names 12, lists ten and ends with an
        // ellipsis line.
        for (size_t i = 0; i < result.held.size() && i < 10; ++i)
            lines << result.held[i].punch.cardCode + u' ' + result.held[i].punch.timeText + QStringLiteral("：") + result.held[i].reason;
        if (result.held.size() > 10)
            lines << QStringLiteral("……");
        plainBox(QStringLiteral("以下%1条打卡数据未能上传，仍保留在列表中：\n").arg(result.held.size()) + lines.join(u'\n'));
    }
}
