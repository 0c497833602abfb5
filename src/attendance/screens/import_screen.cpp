// Frm考勤数据读取: a clock-record file read into the punch list, checked and imported.
#include "attendance/screens/CaptureScreens.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "attendance/screens/capture_parts.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/TextLines.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace CaptureUi;

// The punch list over the records read: nothing is copied into the view, so millions fit.
class ClockRecordModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The model holds a bare pointer and owns nothing: the records must outlive it or be detached
    // with null first. The reset calls make the view drop its old rows and ask for the new count.
    // Call this again whenever the punches change in number, since the model has no other way to
    // notice.
    void setRecords(const ClockRecords* records)
    {
        beginResetModel();
        records_ = records;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no child rows, so a valid parent gives 0, as does a model without records.
        return parent.isValid() || !records_ ? 0 : static_cast<int>(records_->punches.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !records_ || !index.isValid())
            return {};
        // The row is used as an index without a range check, which holds as long as the punches do
        // not shrink behind the model's back. Each punch refers to its person by position in
        // codes, so codes must not be reordered or shortened while punches point into it.
        const ReadPunch& p = records_->punches[static_cast<size_t>(index.row())];
        const ReadCode& c = records_->codes[static_cast<size_t>(p.code)];
        switch (index.column()) {
        case 0:
            return index.row() + 1;
        case 1:
            // Hidden characters written out: "1002" and a zero-width space must not look like "1002".
            return EscapeHiddenCharacters(c.Code);
        case 2:
            return c.Name;
        case 3:
            return p.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const char16_t* const heads[] = {u"序号", u"员工工号", u"员工姓名", u"考勤时间", u""};
        // Row headings, other roles and columns outside 0 to 4 go to the base class. The range
        // check also keeps heads from being read past its five entries.
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 4)
            return QAbstractTableModel::headerData(section, o, role);
        return QString::fromUtf16(heads[section]);
    }

private:
    // Not owned; null stands for an empty list. The form keeps the records in its own records_.
    const ClockRecords* records_ = nullptr;
};

namespace {

void numberedError(const AppError& e)
{
    Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::None, Dialogs::ExeTitle());
}

} // namespace

Frm考勤数据读取::Frm考勤数据读取(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Frm考勤数据读取"));
    setWindowTitle(QStringLiteral("考勤数据读取"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Make::Label(this, QStringLiteral("选择考勤类型"), QStringLiteral("Label3")));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumContentsLength(20);
    top->addWidget(Combo1);
    top->addStretch(1);
    main->addLayout(top);
    auto* lists = new QHBoxLayout;
    auto* frame1 = new QGroupBox(QStringLiteral("本次读取考勤数据清单"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(frame1);
    MSFlexGrid1 = new QTableView(frame1);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    // The view is the model's parent, so Qt deletes both together with the form.
    model_ = new ClockRecordModel(MSFlexGrid1);
    MSFlexGrid1->setModel(model_);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(20);
    MSFlexGrid1->setColumnHidden(4, true);
    // Wide enough for a whole punch time; measured once, not over the rows (a read may hold many).
    MSFlexGrid1->horizontalHeader()->resizeSection(
        3, MSFlexGrid1->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    f1->addWidget(MSFlexGrid1);
    lists->addWidget(frame1, 3);
    auto* frame2 = new QGroupBox(QStringLiteral("未匹配到的员工工号列表"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(frame2);
    MSFlexGrid2 = Make::Grid(frame2, QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setCols(3);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFormatString(QStringLiteral("^序   |^员工工号    |^员工姓名    "));
    f2->addWidget(MSFlexGrid2);
    lists->addWidget(frame2, 1);
    main->addLayout(lists, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    auto* barRows = new QVBoxLayout(bar);
    auto* frames = new QHBoxLayout;
    auto* b = new QHBoxLayout;
    barRows->addLayout(frames);
    barRows->addLayout(b);
    Frame3 = new QGroupBox(QStringLiteral("时段"), bar);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QHBoxLayout(Frame3);
    DTPicker1 = new QDateTimeEdit(Frame3);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker2 = new QDateTimeEdit(Frame3);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    for (QDateTimeEdit* p : {DTPicker1, DTPicker2}) {
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        p->setCalendarPopup(true);
    }
    f3->addWidget(Make::Label(Frame3, QStringLiteral("从"), QStringLiteral("Label1")));
    f3->addWidget(DTPicker1);
    f3->addWidget(Make::Label(Frame3, QStringLiteral("至"), QStringLiteral("Label2")));
    f3->addWidget(DTPicker2);
    frames->addWidget(Frame3);
    Frame4 = new QGroupBox(QStringLiteral("排序"), bar);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto* f4 = new QHBoxLayout(Frame4);
    Option1 = new QRadioButton(QStringLiteral("按工号"), Frame4);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("按时间"), Frame4);
    Option2->setObjectName(QStringLiteral("Option2"));
    f4->addWidget(Option1);
    f4->addWidget(Option2);
    frames->addWidget(Frame4);
    frames->addStretch(1);
    Command1 = Make::Button(bar, QStringLiteral("Command1"), QStringLiteral("连接考勤服务器"));
    Command2 = Make::Button(bar, QStringLiteral("Command2"), QStringLiteral("读取"));
    Command5 = Make::Button(bar, QStringLiteral("Command5"), QStringLiteral("数据核对"));
    Command3 = Make::Button(bar, QStringLiteral("Command3"), QStringLiteral("导入考勤数据"));
    Command4 = Make::Button(bar, QStringLiteral("Command4"), QStringLiteral("退出"));
    b->addWidget(Command1);
    b->addWidget(Command2);
    b->addStretch(1);
    b->addWidget(Command5);
    b->addWidget(Command3);
    b->addWidget(Command4);
    main->addWidget(bar);
    StatusBar1 = MakeCaptionStatusBar(this, {StatusPanel::Text, StatusPanel::Wide});
    main->addWidget(StatusBar1);

    // The activated signal reports a choice by the user, not one made by code. loadKQLX selects
    // the first unit itself and so has to call Combo1_Click directly.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Runs last because it sets buttons, date boxes and the status bar that are created above.
    Form_Load();
}

Frm考勤数据读取::~Frm考勤数据读取()
{
    // The records are freed with the form's own members, before the base class deletes the child
    // widgets. Detaching the model first keeps the view from reaching freed records in between.
    model_->setRecords(nullptr);
}

void Frm考勤数据读取::Form_Activate()
{
    MaximiseOnActivation(this);
}

const std::vector<ReadCode>& Frm考勤数据读取::ReadCodes() const
{
    // The method returns a reference, so the case without records needs an object that lives on; a
    // static empty list provides it. With records, the reference points into records_ and is no
    // longer valid once Command2_Click reads another file.
    static const std::vector<ReadCode> none;
    return records_ ? records_->codes : none;
}

void Frm考勤数据读取::status(const QString& text)
{
    SetStatusPanel(StatusBar1, 6, text);
}

void Frm考勤数据读取::Form_Load()
{
    ShowUserPanels(StatusBar1);
    SetStatusPanel(StatusBar1, 5, QStringLiteral("状态"));
    // The buttons open one after another: choosing a file enables reading, a read with punches
    // enables the check, and a finished check enables the import.
    Command2->setEnabled(false);
    Command5->setEnabled(false);
    Command3->setEnabled(false);
    try {
        const QDateTime now = GetServerDate();
        // Starts with the current month. On 10 February 2024 at 14:30, first is 1 February; one
        // month on is 1 March, and a day back gives 29 February, which keeps the time 14:30. Going
        // through the next month spares a table of month lengths.
        const QDate first(now.date().year(), now.date().month(), 1);
        DTPicker1->setDateTime(QDateTime(first, QTime(0, 0)));
        DTPicker2->setDateTime(QDateTime(first.addMonths(1).addDays(-1), now.time()));
        Option1->setChecked(true);
        // Comes after the dates are set, because loading the units calls Combo1_Click, which takes
        // the month from the end date.
        loadKQLX();
    } catch (const AppError& e) {
        numberedError(e);
    }
}

void Frm考勤数据读取::loadKQLX()
{
    Database& db = MainConnection();
    // The right is remembered because Command3_Click uses it again to decide whose punches may be
    // imported. With it the box lists all live units, without it the units kept by the user's post
    // on the server's current date.
    hrRight_ = CurrentPostHasRight(db, kRightHr);
    const std::vector<AttendanceUnitRow> units =
        hrRight_ ? LiveAttendanceUnits(db) : UnitsKeptByPost(db, CurrentDeptCode(), CurrentPostCode(), GetServerDate().date());
    Combo1->clear();
    for (const AttendanceUnitRow& u : units)
        Combo1->addItem(u.text(), u.id);
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        Combo1_Click();
    }
}

void Frm考勤数据读取::Combo1_Click()
{
    if (Combo1->currentIndex() < 0)
        return;
    try {
        // The unit's attendance month that ends in the end date's month: choosing again changes nothing.
        const QDate end = DTPicker2->date();
        // Year and month come from the end date, and that date is then replaced by the unit's last
        // day. If a unit's month runs from 26 January to 25 February, the end date becomes 25
        // February, so a second choice asks for February again and gets the same period.
        const AttendancePeriod p = UnitAttendancePeriod(MainConnection(), Combo1->currentData().toLongLong(), end.year(), end.month());
        DTPicker1->setDateTime(QDateTime(p.first, QTime(0, 0)));
        DTPicker2->setDateTime(QDateTime(p.last, QTime(0, 0)));
    } catch (const AppError& e) {
        numberedError(e);
    }
}

void Frm考勤数据读取::Command1_Click()
{
    // Cancelling the dialog returns an empty path, and the file chosen earlier stays in force with
    // its buttons unchanged.
    const QString path = Dialogs::OpenFile(QStringLiteral("选择考勤记录文件"), QStringLiteral("考勤记录文件 (*.txt *.csv);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    file_ = path;
    // Every file is read over the period and in the order chosen for it.
    Frame3->setEnabled(true);
    Frame4->setEnabled(true);
    // Records of an earlier file may still be in memory and in the list. Blocking check and import
    // until the next read keeps them from being imported under the name of the new file.
    Command5->setEnabled(false);
    Command3->setEnabled(false);
    Command2->setEnabled(true);
    status(QStringLiteral("已连接：") + path);
}

void Frm考勤数据读取::Command2_Click()
{
    if (file_.isEmpty())
        return;
    // The file is read into a local object first, so the list on screen stays attached to complete
    // records while the reading runs.
    std::unique_ptr<ClockRecords> read;
    try {
        // The cursor object lives inside the try block and is gone before the catch block opens
        // its message box.
        HourglassCursor wait;
        status(QStringLiteral("正在读取数据，请稍等…"));
        // The reader receives the dates of the two boxes, without their times of day. A period
        // from 1 to 31 March is therefore passed as these two days, whatever times the boxes show.
        read = std::make_unique<ClockRecords>(ReadClockRecordFile(file_, DTPicker1->date(), DTPicker2->date(),
                                                                  Option2->isChecked() ? ReadOrder::ByTime : ReadOrder::ByStaffNo));
    } catch (const AppError& e) {
        // The model lets go before the records are freed. A failed read leaves no records at all,
        // so the check is blocked too.
        model_->setRecords(nullptr);
        records_.reset();
        Command5->setEnabled(false);
        status(QString());
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
        return;
    }
    // Detach, replace, attach: the assignment destroys the old records, which the model must no
    // longer point to. Attaching afterwards makes the view count the new rows.
    model_->setRecords(nullptr);
    records_ = std::move(read);
    model_->setRecords(records_.get());
    // One row is the heading, so this empties the list of unmatched numbers left by an earlier
    // check.
    MSFlexGrid2->setRows(1);
    // A file without a punch in the period has nothing to check. The import stays blocked in any
    // case until this new read has been checked.
    Command5->setEnabled(!records_->punches.empty());
    Command3->setEnabled(false);
    status(QStringLiteral("读取完毕：时段内%1条，时段外%2条未列出。").arg(records_->punches.size()).arg(records_->outside));
}

void Frm考勤数据读取::Command5_Click()
{
    if (!records_)
        return;
    // Declared outside the block because the summary below needs it. The block itself ends the
    // hourglass cursor before the closing message waits for the user.
    CheckCounts counts;
    {
        HourglassCursor wait;
        // Reading, period and order are locked during the check and stay locked after it succeeds,
        // so the boxes go on showing what the checked records were read with. Choosing a file
        // again in Command1_Click unlocks them.
        Command2->setEnabled(false);
        Command3->setEnabled(true);
        Frame3->setEnabled(false);
        Frame4->setEnabled(false);
        status(QStringLiteral("正在核对数据，请稍等…"));
        try {
            counts = CheckReadCodes(MainConnection(), records_->codes);
        } catch (const AppError& e) {
            // Back to the read file, as before the check: it may be checked again, not imported unchecked.
            Command2->setEnabled(true);
            Command3->setEnabled(false);
            Frame3->setEnabled(true);
            Frame4->setEnabled(true);
            status(QStringLiteral("数据核对失败。"));
            numberedError(e);
            return;
        }
        MSFlexGrid2->setRows(1);
        // The check has set Matched on each code, and the codes without a match are listed here.
        // It goes by person and not by punch, so someone with fifty punches takes one line.
        for (const ReadCode& c : records_->codes) {
            if (c.Matched)
                continue;
            // The current row count is the index of the row about to be added. With just the
            // heading r is 1: the grid grows to two rows, and row 1 gets number 1.
            const int r = MSFlexGrid2->Rows();
            MSFlexGrid2->setRows(r + 1);
            MSFlexGrid2->setTextMatrix(r, 0, QString::number(r));
            MSFlexGrid2->setTextMatrix(r, 1, EscapeHiddenCharacters(c.Code));
            MSFlexGrid2->setTextMatrix(r, 2, c.Name);
        }
    }
    Command5->setEnabled(false);
    status(QStringLiteral("数据核对结束！匹配成功数：%1，不成功数：%2。").arg(counts.matched).arg(counts.unmatched));
    Dialogs::Message(QStringLiteral("数据核对结束！"));
}

void Frm考勤数据读取::Command3_Click()
{
    if (!records_ || records_->punches.empty())
        return;
    // The file replaces earlier imports of its own staff over its own days only, so a second file of the
    // period keeps what the first one brought.
    const auto days = ClockRecordDays(*records_);
    // No days means there is no range to replace, so the import ends here.
    if (!days)
        return;
    const auto [first, last] = *days;
    const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // A post with the HR right passes no set. Other posts pass the staff numbers of the chosen
    // unit, or an empty set when no unit is chosen. The two states differ, so do not replace the
    // missing set with an empty one.
    std::optional<QSet<QString>> allowed;
    int replaced = 0;
    try {
        Database& db = MainConnection();
        if (!hrRight_) {
            allowed = QSet<QString>();
            // Membership is taken for the month of the file's last day: a file from 26 January to
            // 25 February uses the members of February.
            if (Combo1->currentIndex() >= 0)
                allowed = UnitMemberStaffNos(db, Combo1->currentData().toLongLong(), last.year(), last.month());
        }
        // Counts the punches that would be replaced, for the question below. It gets the same
        // records, days and staff set as the import itself, so keep the two calls alike or the
        // number shown will not fit what happens.
        replaced = ImportedPunchesToReplace(db, *records_, first, last, allowed);
    } catch (const AppError& e) {
        numberedError(e);
        return;
    }
    // The day range is shown from 00:00:00 of the first day to 23:59:59 of the last. The arg call
    // binds to the last literal alone, so the dates joined in front are not searched for
    // placeholders. Any answer but Yes leaves the checked records ready for another try.
    if (Dialogs::Message(QStringLiteral("如果原先已导入") + QDateTime(first, QTime(0, 0)).toString(fmt) + QStringLiteral(" 至 ") +
                             QDateTime(last, QTime(23, 59, 59)).toString(fmt) +
                             QStringLiteral(" 的时段考勤记录，则这些记录将被清除！\n本文件的员工在这些日期已导入的考勤记录共%1条，将被替换。"
                                            "\n确定要导入考勤数据吗？")
                                 .arg(replaced),
                         MsgButtons::YesNo, MsgIcon::Information, QStringLiteral("提醒")) != MsgResult::Yes)
        return;
    ImportCounts counts;
    try {
        Command5->setEnabled(false);
        // Punches of days a submitted or approved sheet holds change only after the clerk's 是 to them.
        // clang 14 cannot capture a structured binding
        const QDate from = first, to = last;
        // The work is handed over as a function that receives the consent given for closed days.
        // It assigns counts instead of adding to it, so if it runs again the last run's figures
        // stand alone.
        const bool imported = SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
            HourglassCursor wait;
            status(QStringLiteral("正在导入数据，需要花费一些时间，请耐心等待…"));
            counts = ImportClockRecords(MainConnection(), *records_, from, to, allowed, consent);
        });
        // A declined import leaves records and buttons as they are, and the user can start it
        // again without reading the file anew.
        if (!imported) {
            status(QString());
            return;
        }
    } catch (const AppError& e) {
        status(QString());
        Dialogs::Message(QStringLiteral("出现错误，上传无效") + u'\n' + e.message());
        return;
    }
    const QString notImported = NotImportedNotice(counts, records_->outside);
    // With no punch stored the notice explains why, if there is a reason to give. The records stay
    // loaded, unlike after a successful import.
    if (counts.inserted == 0) {
        status(QStringLiteral("没有可导入的考勤数据。"));
        Dialogs::Message(QStringLiteral("没有可导入的考勤数据！") + (notImported.isEmpty() ? QString() : u'\n' + notImported));
        return;
    }
    // Empties the punches after success so that the same read cannot be imported twice; the test
    // at the top of this method then returns. The model is detached first because its row count
    // would otherwise no longer fit. The codes are kept, so ReadCodes still returns them.
    model_->setRecords(nullptr);
    records_->punches.clear();
    model_->setRecords(records_.get());
    Command3->setEnabled(false);
    QString text = QStringLiteral("数据导入成功！");
    if (!notImported.isEmpty())
        text += u'\n' + notImported;
    // The status bar gets the text on one line. The replacement works on a copy because replace
    // changes the string it is called on, and the message box still needs the line breaks. The
    // notice about closed sheets is added afterwards and so appears in the message box alone.
    status(QString(text).replace(u'\n', u' '));
    if (const QString closed = ClosedSheetsNotice(counts); !closed.isEmpty())
        text += u'\n' + closed;
    Dialogs::Message(text);
}
