/*
 * Drives the entry form for one staged item, either a new hire or a staged change of an existing
 * record. Open routes a request to startNewHire or loadItem, which reset the shared state (the
 * staged ID, the loaded row, the number, the locked and dirty flags) before filling the page. The
 * first save inserts the item and keeps its ID; later saves update it against the row last loaded
 * or saved. Sub-record lists and photos hang on a saved hire, so they wait for that ID. Submitting
 * needs a saved, unedited item, after which the screen locks and closes.
 */
#include "hiring/screens/HireScreen.h"

#include "hiring/HireRecords.h"
#include "hiring/screens/RecruitmentScreen.h"

#include "staff/ApprovalSubmission.h"
#include "staff/PhotoStore.h"
#include "staff/screens/SubRecordTab.h"
#include "staff/screens/record_tabs.h"
#include "staff/browser_lists.h"
#include "staff/record_lists.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace StaffRecord;
using Hiring::StagedList;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");
// Caption 0 belongs to the record page and captions 1 to 4 to the lists in the order buildTabs
// creates them. Reordering one without the other would put a list under the wrong title.
const QStringList kTabCaptions = {QStringLiteral("基本信息"), QStringLiteral("主要社会关系"),
                                  QStringLiteral("教育、培训经历"), QStringLiteral("工作经历"),
                                  QStringLiteral("操作证信息")};
// The order must match both the five labels of Label1 and the values array in
// fillEarlierEmployment, because the three are joined by index alone.
const QStringList kLookupPrefixes = {QStringLiteral("姓名："), QStringLiteral("入司日期："), QStringLiteral("离职日期："),
                                     QStringLiteral("离职原因："), QStringLiteral("离职类型：")};

void info(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
}

// A box with no title of its own: the executable's name.
void plain(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::None, Dialogs::ExeTitle());
}

// ---------------------------------------------------------------------------------------------------
// The four staged lists

// Nothing of a submitted item changes, whichever workstation shows it.
std::optional<SubRecordRefusal> lockedRefusal(const SubRecordTab& tab)
{
    // The lock is read from the database through the tab's owner, which is the staged ID given by
    // showOwner. The screen's own locked_ would miss a submission made elsewhere since the item
    // was loaded.
    if (Hiring::IsLocked(MainConnection(), tab.owner().toLongLong()))
        return SubRecordRefusal{Hiring::kItemLocked, kSystemTitle, MsgIcon::Information, {}};
    return std::nullopt;
}

// A staged list: its item's rows, written only while the item is not submitted.
SubRecordTabSetup stagedList(RecordList list, const SubRecords::Table& table, const QString& format, int idColumn,
                             StagedList rows)
{
    // The lambda holds its own copy of rows because it outlives this call inside the returned
    // setup; a reference to the parameter would dangle by the time a list is read.
    SubRecordTabSetup s = RecordListSetup(list, table, format, idColumn, [rows](Database& db, const QVariant& owner) {
        return Hiring::StagedListRows(db, rows, owner.toLongLong());
    });
    s.writeGuard = lockedRefusal;
    s.cancelAddCaption = QStringLiteral("取消");
    return s;
}

// The headings take grid columns 0 to 6, so the row's ID goes to column 7, the next one after
// them. The column numbers given to the fields follow the same headings; a heading added in the
// middle shifts those numbers and the ID column together.
SubRecordTabSetup relations()
{
    SubRecordTabSetup s = stagedList(RecordList::Relations, Hiring::StagedRelationsTable(),
                                     QStringLiteral("<序  |<姓名        |<关系         |<职业                     |<工作单位                       |"
                                                    "<家庭地址                         |<联系电话             |"),
                                     7, StagedList::Relations);
    s.fields = {TabField("姓名", "txtJName", "姓名", 1, 0),       TabField("关系", "txtJGX", "关系", 2, 0),
                TabField("职业", "txtJZY", "职业情况", 3, 0),     TabField("工作单位", "txtJWork", "工作单位", 4, 1),
                TabField("家庭地址", "txtJAdderss", "家庭地址", 5, 1), TabField("联系电话", "txtJPhone", "联系电话", 6, 2)};
    return s;
}

// The start and end of the period are two input fields that share grid column 1, so the nine
// fields fill only columns 1 to 8 and the ID sits in column 9.
SubRecordTabSetup education()
{
    SubRecordTabSetup s = stagedList(RecordList::Education, Hiring::StagedEducationTable(),
                                     QStringLiteral("<序   |<学习、培训时间        |<就读学校、培训单位 |<所学专业、培训课程|<学历        |"
                                                    "<学位      |<证书名称及编号|<证书发放单位          |脱产培训|"),
                                     9, StagedList::Education);
    SubRecordField fullTime = KeptBy(OfKind(TabField("脱产", "Check6", "脱产培训", 8, 3), SubRecordField::Kind::Flag), true, true);
    fullTime.gridTexts = {QStringLiteral("是"), QString()};
    // 新增 and 删除 empty the period, school, subject and level; the degree and certificate stay.
    s.fields = {PeriodPart(TabField("开始时间", "txtYTime_0", "学习、培训时间 从", 1, 0), SubRecordField::Period::Start),
                PeriodPart(TabField("结束时间", "txtYTime_1", "到", 1, 0), SubRecordField::Period::End),
                TabField("毕业学校", "txtYShoocl", "就读学校、培训单位", 2, 0),
                TabField("专业", "txtYZY", "所学专业、培训课程", 3, 1),
                TabField("学历", "txtYXL", "学历", 4, 1),
                KeptBy(TabField("学位", "Text23", "学位", 5, 1), true, true),
                KeptBy(TabField("证书名", "Text24", "证书名称及编号", 6, 2), true, true),
                KeptBy(TabField("发证单位", "Text25", "证书发放单位", 7, 2), true, true),
                fullTime};
    s.keepFieldsAfterInsert = true;
    return s;
}

// Six headings occupy columns 0 to 5, which leaves 6 for the ID. The fields come from the shared
// WorkHistoryFields, so a change there reaches this list too, and its columns must keep agreeing
// with the headings here.
SubRecordTabSetup workHistory()
{
    SubRecordTabSetup s = stagedList(RecordList::WorkHistory, Hiring::StagedWorkHistoryTable(),
                                     QStringLiteral("<序   |<起止时间             |<单位名称                     |<职位描述               |"
                                                    "<离职原因                      |<证明人      |"),
                                     6, StagedList::WorkHistory);
    s.fields = WorkHistoryFields(false);
    s.keepFieldsAfterInsert = true;
    return s;
}

// Fields and name check are taken from the shared certificate helpers; only the prompt is worded
// here for a licence. The five headings end at column 4 and the ID follows in column 5.
SubRecordTabSetup licences()
{
    SubRecordTabSetup s = stagedList(RecordList::Certificates, Hiring::StagedLicencesTable(),
                                     QStringLiteral("<序  |<操作证                           |<审证日期      |<有效期限      |"
                                                    "<审证单位                             |"),
                                     5, StagedList::Licences);
    s.fields = CertificateFields();
    s.check = CertificateNameCheck(QStringLiteral("请选择操作证！"));
    s.keepFieldsAfterInsert = true;
    return s;
}

}  // namespace

// The order matters: connectHandlers and updateButtons dereference the widgets that buildUi
// creates. No item is loaded here; the date, document types, lists and posts come with Open, so a
// screen that has only been constructed is not ready for entry.
frm员工录用信息::frm员工录用信息(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工录用信息"));
    setWindowTitle(QStringLiteral("员工录用信息"));
    buildUi();
    connectHandlers();
    updateButtons();
}

// ---------------------------------------------------------------------------------------------------
// Building the screen

void frm员工录用信息::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("员工录用信息"), this);
    title->setObjectName(QStringLiteral("Label30"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    Picture8 = new QScrollArea;
    Picture8->setObjectName(QStringLiteral("Picture8"));
    Picture8->setWidgetResizable(true);
    Picture8->verticalScrollBar()->setObjectName(QStringLiteral("VScroll1"));
    // buildPage also creates the save, look-up and photo buttons through the side callback, so
    // those pointers are null until it has run.
    Picture8->setWidget(buildPage());
    SSTab1->addTab(Picture8, kTabCaptions[0]);
    // The record page must already be added as page 0, because buildTabs appends its lists and
    // addresses them as pages 1 to 4.
    buildTabs();
    layout->addWidget(SSTab1, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture10_0"));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    Command20 = Make::Button(bar, QStringLiteral("Command20"), QStringLiteral("新增"));
    Command21 = Make::Button(bar, QStringLiteral("Command21"), QStringLiteral("提交审批"));
    Picture1 = new QToolButton(bar);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setArrowType(Qt::UpArrow);
    Command5 = Make::Button(bar, QStringLiteral("Command5"), QStringLiteral("关闭"));
    buttons->addStretch(1);
    buttons->addWidget(Command20);
    buttons->addWidget(Command21);
    buttons->addWidget(Picture1);
    buttons->addStretch(1);
    buttons->addWidget(Command5);
    layout->addWidget(bar);
    StatusBar1 = MakeStatusBar(this, {});
    layout->addWidget(StatusBar1);
    resize(1000, 700);
}

QWidget* frm员工录用信息::buildPage()
{
    RecordForm::Options options;
    options.pageName = QStringLiteral("Picture9");
    options.hireColumns = true;
    options.typedLists = false;  // pick only: every list of the page
    options.dischargeKinds = false;
    options.keepsUnoffered = false;
    options.unlistedTypeRefused = false;
    // Handed to form_.build to fill the area beside the record fields. It uses form_.page and
    // form_.photo.frame as parents, so both must exist when it is called, and connectHandlers
    // relies on it having run, since the buttons it makes are connected there.
    options.side = [this](QHBoxLayout* top) {
        // The photo with its buttons, the save button and the look-up of an earlier employment.
        auto* side = new QVBoxLayout;
        auto* photoButtons = new QHBoxLayout;
        const QStringList captions = {QStringLiteral("搜索"), QStringLiteral("保存"), QStringLiteral("删除")};
        for (int i = 0; i < 3; ++i) {
            comImage[i] = Make::Button(form_.photo.frame, QStringLiteral("comImage_%1").arg(i), captions[i]);
            photoButtons->addWidget(comImage[i]);
        }
        if (auto* column = qobject_cast<QVBoxLayout*>(form_.photo.frame->layout()))
            column->addLayout(photoButtons);
        side->addWidget(form_.photo.frame);
        Command1 = Make::Button(form_.page, QStringLiteral("Command1"), QStringLiteral("确定"));
        Command22 = Make::Button(form_.page, QStringLiteral("Command22"), QStringLiteral("查询是否录用过"));
        auto* note = new QLabel(QStringLiteral("查询是否录用过的唯一条件是身份证号"), form_.page);
        note->setWordWrap(true);
        side->addWidget(Command1);
        side->addWidget(Command22);
        side->addWidget(note);
        Picture7 = new QFrame(form_.page);
        Picture7->setObjectName(QStringLiteral("Picture7"));
        Picture7->setFrameShape(QFrame::Box);
        auto* panel = new QVBoxLayout(Picture7);
        for (int i = 0; i < 5; ++i) {
            Label1[i] = new QLabel(kLookupPrefixes[i], Picture7);
            Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(27 + i));
            panel->addWidget(Label1[i]);
        }
        Command23 = Make::Button(Picture7, QStringLiteral("Command23"), QStringLiteral("关闭"));
        panel->addWidget(Command23);
        // The panel stays hidden until a look-up finds a former employee; its own close button and
        // ClearControl hide it again.
        Picture7->hide();
        side->addWidget(Picture7);
        side->addStretch(1);
        top->addLayout(side);
    };
    QWidget* page = form_.build(options);
    // The provisional number is given by the first save.
    form_.txtNumber->setReadOnly(true);
    // Until the save the box holds the note that the number comes then: shown whole.
    form_.txtNumber->setMinimumWidth(
        std::max(form_.txtNumber->minimumWidth(),
                 form_.txtNumber->fontMetrics().horizontalAdvance(Hiring::kNumberPlaceholder) + 16));
    return page;
}

// Creates the four staged lists and records each with its page number, so that later code can
// enable the page and set the list's owner together. For example, i = 0 gives the relations list
// page 1. The pages start disabled because there is no staged ID to own rows yet.
void frm员工录用信息::buildTabs()
{
    const std::vector<SubRecordTabSetup> setups = {relations(), education(), workHistory(), licences()};
    for (int i = 0; i < 4; ++i) {
        auto* tab = new SubRecordTab(setups[static_cast<size_t>(i)]);
        tab->setObjectName(QStringLiteral("SSTab1Page%1").arg(i + 1));
        SSTab1->addTab(tab, kTabCaptions[i + 1]);
        lists_.push_back({i + 1, tab});
        SSTab1->setTabEnabled(i + 1, false);
    }
}

// Edits on the record page are reported through setDirty(true). Filling the page from code may
// report edits as well, which is why startNewHire and loadItem finish with setDirty(false).
void frm员工录用信息::connectHandlers()
{
    const auto edited = [this] { setDirty(true); };
    form_.connectHandlers(this, edited, [] { return true; });

    connect(Command1, &QPushButton::clicked, this, [this] { save(); });
    connect(Command21, &QPushButton::clicked, this, [this] { submit(); });
    // The question comes first because startNewHire discards the page without asking. The new hire
    // is entered under the browser node given to the last Open.
    connect(Command20, &QPushButton::clicked, this, [this] {
        if (confirmDiscard())
            startNewHire();
    });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command22, &QPushButton::clicked, this, [this] { lookUpEarlierEmployment(); });
    connect(Command23, &QPushButton::clicked, this, [this] { Picture7->hide(); });
    connect(Picture1, &QToolButton::clicked, this, [this] { Picture8->verticalScrollBar()->setValue(0); });
    connect(comImage[0], &QPushButton::clicked, this, [this] { choosePhoto(); });
    connect(comImage[1], &QPushButton::clicked, this, [this] { storePhoto(); });
    connect(comImage[2], &QPushButton::clicked, this, [this] { deletePhoto(); });
}

// ---------------------------------------------------------------------------------------------------
// Opening

QString frm员工录用信息::mode() const
{
    // No mode is stored: it is worked out from the two fields each time, so the ID received at the
    // first save counts in the next answer.
    return HireEntryRequest{byHr_, stagedId_}.mode();
}

// Returns true when nothing would be lost or the user agrees to lose it. It leaves dirty_ as it
// is; the load that follows resets the flag.
bool frm员工录用信息::confirmDiscard()
{
    if (!dirty_)
        return true;
    return Dialogs::Ask(QStringLiteral("员工录用信息已修改但尚未保存，是否放弃修改？"), kSystemTitle, MsgIcon::Exclamation);
}

// An item that is already shown but has no unsaved input is read again, so changes stored
// meanwhile appear. With item 57 half edited, a request for 57 in the same mode returns at once,
// while a request for 58 asks before replacing it.
void frm员工录用信息::Open(const HireEntryRequest& request, const BrowserNode& node)
{
    // The record being edited opened again keeps what is typed.
    if (opened_ && request.stagedId != 0 && request.stagedId == stagedId_ && request.byHr == byHr_ && dirty_)
        return;
    if (!confirmDiscard())
        return;
    HourglassCursor wait;
    try {
        opened_ = true;
        byHr_ = request.byHr;
        node_ = node;
        // The date and document types are set before either branch runs: showFields passes the
        // date to the photo captions, and the number check depends on the document type.
        form_.today = GetServerDate().date();
        form_.loadIdTypes(MainConnection());
        if (request.stagedId == 0)
            startNewHire();
        else
            loadItem(request.stagedId);
    } catch (const AppError& e) {
        info(e.message());
    }
}

// Handles its own errors because the 新增 button calls it directly as well as Open. The state of the
// previous item is dropped first, above all stagedId_: with an old ID left in place the next save
// would overwrite that item instead of inserting a hire.
void frm员工录用信息::startNewHire()
{
    try {
        stagedId_ = 0;
        loaded_ = SqlRow();
        number_.clear();
        isHire_ = true;
        locked_ = false;
        returnedForRevision_ = false;
        chosenPhoto_.clear();
        storedPhoto_.clear();
        form_.photo.image->clear();
        deptName_ = node_.isDepartment() ? node_.deptName : QString();
        form_.fillLists();
        ClearControl();
        // Must follow ClearControl, which empties this box along with the others.
        form_.txtNumber->setText(Hiring::kNumberPlaceholder);
        // Outside a department node there are no posts to offer. Personnel can still save such a
        // hire, but in the department mode checkPage insists on a chosen post.
        form_.fillPosts(node_.isDepartment() ? Hiring::HirePostsOf(MainConnection(), node_.deptCode, QString())
                                       : std::vector<PostItem>{});
        Command20->setEnabled(true);
        setDirty(false);
    } catch (const AppError& e) {
        info(e.message());
    }
}

// Fills the page from a staged row. Errors are left to the caller, Open, which reports them. If
// the row is gone, the method returns before touching stagedId_ or loaded_, so these still
// describe the item shown earlier.
void frm员工录用信息::loadItem(qint64 id)
{
    Database& db = MainConnection();
    const std::optional<SqlRow> item = Hiring::LoadStagedItem(db, id);
    if (!item) {
        info(Hiring::kItemLost);
        return;
    }
    stagedId_ = id;
    loaded_ = *item;
    number_ = item->text(u"工号");
    isHire_ = Hiring::IsHire(*item);
    locked_ = Hiring::IsLocked(*item);
    // An item counts as returned only while it has no approval date and its return flag is 1; once
    // a date is set, an old flag no longer matters.
    returnedForRevision_ = item->isNull(u"审批日期") && item->integer(u"退回管理处") == 1;
    chosenPhoto_.clear();
    form_.fillLists();
    ClearControl();
    const QString dept = Hiring::DepartmentCodeOf(db, *item);
    // A hire is offered the hire posts of its department, looked up with its own number, whereas a
    // record change gets the department's ordinary post list. The list is filled before showFields
    // puts the stored post on the page.
    form_.fillPosts(isHire_ ? Hiring::HirePostsOf(db, dept, number_) : PostsOf(db, dept));
    showFields(FieldsOfRow(*item));
    form_.txtNumber->setText(number_);
    // Photos here belong to hires and are keyed by the number, not by the staged ID. A record
    // change gets an empty picture, and its photo buttons are disabled by updateButtons.
    storedPhoto_ = isHire_ ? cmdlYGDA(cmdlYGDA::HirePhotos()).GetGYZPInfo(db, number_) : QByteArray();
    form_.photo.showPhoto(storedPhoto_);
    Command20->setEnabled(false);
    // Needs stagedId_, isHire_ and locked_ set above: they decide whether the lists open at all
    // and whether they can be edited.
    showSubRecords();
    setDirty(false);
}

// Resets only what is on display. The staged ID, loaded row, number and photo bytes are left
// alone, so a caller that switches items must reset those itself. The document type is put back to
// 身份证 after the clearing, as form_.clear would otherwise wipe it.
void frm员工录用信息::ClearControl()
{
    form_.clear();
    form_.Text36->setText(QStringLiteral("身份证"));
    form_.photo.age->setText(kAgeCaption);
    Picture7->hide();
    form_.List1->hide();
    SSTab1->setCurrentIndex(0);
    for (const auto& [page, tab] : lists_) {
        tab->clearOwner();
        SSTab1->setTabEnabled(page, false);
    }
}

// Takes the fields by value because it adjusts them before display: a check value of 2 becomes 1,
// and an empty sex becomes 女. The photo captions come last since they are worked out from the
// dates now on the page.
void frm员工录用信息::showFields(RecordFields fields)
{
    // The hire page knows two check states and two sexes: anything but "男" shows 女.
    for (const Column& c : Columns()) {
        if (c.widget == Widget::CheckBox)
            fields.insert(c.name, fields.value(c.name).toInt() != 0 ? 1 : 0);
        else if (c.widget == Widget::SexOptions)
            fields.insert(c.name, fields.value(c.name).toString() == u"男" ? QStringLiteral("男") : QStringLiteral("女"));
    }
    // A record change shows its post whatever the department offers now.
    form_.show(fields, !isHire_);
    form_.photo.showCaptions(form_.typed(u"出生日期"), form_.typed(u"参加工作日期"), form_.typed(u"入职日期"), form_.today);
}

void frm员工录用信息::showSubRecords()
{
    // A record change's staged lists would never reach the employee: only hires have them.
    for (const auto& [page, tab] : lists_) {
        SSTab1->setTabEnabled(page, isHire_ && stagedId_ != 0);
        if (!isHire_ || stagedId_ == 0) {
            tab->clearOwner();
            continue;
        }
        // Each list has its own try block, so a failure to read one is reported and the remaining
        // lists are still shown.
        try {
            tab->showOwner(QVariant(stagedId_), !locked_);
        } catch (const AppError& e) {
            info(e.message());
        }
    }
}

// The flag is changed through here so that the submit button follows at once: the first edit
// disables it and a successful save enables it again.
void frm员工录用信息::setDirty(bool dirty)
{
    dirty_ = dirty;
    updateButtons();
}

// A new hire can be saved but not submitted. Once stored and unedited it can be both; after one
// edit only saving remains, and when locked neither is possible. Call this after any change to
// stagedId_, isHire_ or locked_ that does not go through setDirty.
void frm员工录用信息::updateButtons()
{
    const bool saved = stagedId_ != 0;
    Command1->setEnabled(!locked_);
    // What is submitted is what is stored: never with edits on the screen.
    Command21->setEnabled(saved && !locked_ && !dirty_);
    form_.Combo1->setEnabled(isHire_ && !locked_);
    // The photo buttons are enabled even before a hire's first save; choosePhoto then explains
    // that the record must be saved, and the other two handlers simply return.
    for (QPushButton* b : comImage)
        b->setEnabled(isHire_ && !locked_);
    StatusBar1->showMessage(locked_ ? QStringLiteral("已提交审批，不能修改") : QString());
}

// ---------------------------------------------------------------------------------------------------
// Typing

bool frm员工录用信息::证件号码非法(const QString& number) const
{
    return form_.idNumberInvalid(number);
}

StaffRecord::RecordFields frm员工录用信息::pageFields() const
{
    RecordFields fields = form_.fields();
    // Neither option checked reads as 女, as it shows once stored.
    for (const Column& c : Columns())
        if (c.widget == Widget::SexOptions)
            fields.insert(c.name, form_.optMan->isChecked() ? QStringLiteral("男") : QStringLiteral("女"));
    return fields;
}

// ---------------------------------------------------------------------------------------------------
// 确定 and 提交审批

bool frm员工录用信息::checkPage()
{
    // Blank passes here, which makes the dates checked this way optional; only text that cannot be
    // read as a date is refused.
    const auto badDate = [this](const char16_t* column) {
        const QString t = form_.typed(column);
        return !t.isEmpty() && !ParseTypedDate(t);
    };
    if (TrimBlanks(form_.typed(u"姓名")).isEmpty())
        return info(QStringLiteral("请输入员工姓名！")), false;
    const QString idNumber = TrimBlanks(form_.typed(u"身份证号码"));
    if (idNumber.isEmpty())
        return info(QStringLiteral("请输入身份证号码！")), false;
    if (证件号码非法(idNumber))
        return info(QStringLiteral("请输入证件号码正确格式！")), false;
    if (badDate(u"出生日期"))
        return info(QStringLiteral("出生日期非法")), false;
    if (badDate(u"入党日期"))
        return info(QStringLiteral("入党日期非法")), false;
    if (badDate(u"参加工作日期"))
        return info(QStringLiteral("参加工作日期非法")), false;
    // The entry date has no exemption for a blank, unlike the dates that go through badDate.
    if (!ParseTypedDate(form_.typed(u"入职日期")))
        return info(QStringLiteral("入司日期非法")), false;
    if (qobject_cast<QComboBox*>(form_.control(QStringLiteral("员工类别")))->currentIndex() < 0)
        return plain(QStringLiteral("请确定员工类别")), false;
    if (badDate(u"试用期截止日期"))
        return info(QStringLiteral("试用期截止日期非法")), false;
    // Only a missing amount is caught here; whether the text is a usable number is left to
    // FirstProblem at the end.
    if (form_.typed(u"岗位薪金").isEmpty())
        return plain(QStringLiteral("请输入基本工资")), false;
    if (badDate(u"转正日期"))
        return info(QStringLiteral("转正日期非法")), false;
    // A department must name the post it is hiring for. Personnel may leave it open, and a record
    // change is not asked because its post cannot be edited here.
    if (!byHr_ && isHire_ && form_.chosenPost().isEmpty())
        return plain(QStringLiteral("请选择拟入岗岗位")), false;
    // What the save could not store (another date, a number that is none).
    if (const std::optional<FieldProblem> p = FirstProblem(pageFields(), SaveKind::Hire))
        return info(p->message), false;
    return true;
}

void frm员工录用信息::fillEarlierEmployment(const QString& name, const QString& entry, const QString& left,
                                       const QString& reason, const QString& category)
{
    const QString values[] = {name, entry, left, reason, category};
    for (int i = 0; i < 5; ++i)
        Label1[i]->setText(kLookupPrefixes[i] + values[i]);
}

// Fills the labels without showing the panel, because save quotes their text in its question.
// Database errors pass to the caller.
int frm员工录用信息::身份证核对()
{
    const Hiring::EarlierEmployment e = Hiring::FindEarlierEmployment(MainConnection(), form_.typed(u"身份证号码"));
    switch (e.kind) {
    case Hiring::EarlierEmployment::Kind::None:
        return 0;
    case Hiring::EarlierEmployment::Kind::Employed:
        plain(Hiring::kStillEmployed);
        return 2;
    case Hiring::EarlierEmployment::Kind::Former:
        break;
    }
    fillEarlierEmployment(e.name, e.entryDate, e.leftDate, e.reason, e.category);
    return 1;
}

// Handles both the first save and later ones, told apart by stagedId_. An error or a refusal
// leaves dirty_ set, so the typed input still counts as unsaved and submitting stays blocked.
void frm员工录用信息::save()
{
    if (locked_)
        return;
    try {
        if (!checkPage())
            return;
        Database& db = MainConnection();
        // A record change passes an empty post code, since the post list is disabled for it.
        Hiring::HireValues values{pageFields(), isHire_ ? form_.chosenPost() : QString()};
        if (stagedId_ == 0) {
            // The search for an earlier employment runs only before the insert; saving the item
            // again does not repeat it. A result of 2 has already been reported to the user, so
            // the save just stops.
            const int earlier = 身份证核对();
            if (earlier == 2)
                return;
            if (earlier == 1) {
                QString question = QStringLiteral("系统中已经存在相同身份证号的员工信息\n\n");
                for (QLabel* l : Label1)
                    question += l->text() + u'\n';
                question += QStringLiteral("\n是否要继续保存信息?");
                if (Dialogs::Message(question, MsgButtons::YesNo, MsgIcon::None, Dialogs::ExeTitle()) != MsgResult::Yes)
                    return;
            }
            // The hire's department: its post's, else the one it is entered under.
            const QString postDept = values.postCode.isEmpty() ? QString() : DepartmentOfPost(db, values.postCode);
            // The chosen post outranks the browser node: with the node at department A and a post
            // in department B, the hire goes under B. Without a post it goes under A, and without
            // either the code stays empty.
            const QString hireDept = postDept.isEmpty() && node_.isDepartment() ? node_.deptCode : postDept;
            const Hiring::SavedHire saved =
                Hiring::InsertStagedHire(db, CurrentClerkUser(), values, deptName_, SubmittingDepartment(CurrentClerkUser(), hireDept),
                                         GetServerDate());
            // The ID is taken over straight after the insert. Were a later step to throw first,
            // stagedId_ would still be 0 and the next 确定 would insert the same hire again.
            stagedId_ = saved.id;
            loaded_ = saved.stored;
            number_ = saved.number;
            form_.txtNumber->setText(saved.number);
            // StaffBrowser may return null, so the pointer is tested before the browser is told
            // about the saved item.
            if (StaffBrowserLink* browser = StaffBrowser())
                browser->pendingItemSaved(saved.id);
            plain(QStringLiteral("新增成功！"));
            // The item now has an ID to own rows, so its list pages can be opened without
            // reloading the record.
            showSubRecords();
        } else {
            // Passes the row this screen last saw and keeps the returned one, so a second save is
            // compared with the first save's result rather than with the row originally loaded. If
            // the update throws, loaded_ stays as it was.
            loaded_ = Hiring::UpdateStagedItem(db, CurrentClerkUser(), loaded_, values, GetServerDate());
            if (StaffBrowserLink* browser = StaffBrowser())
                browser->pendingItemSaved(stagedId_);
            plain(QStringLiteral("修改成功！"));
        }
        setDirty(false);
    } catch (const AppError& e) {
        info(e.message());
    }
}

// Repeats the conditions of the button, so a call by any other route cannot submit unsaved input.
// On failure the item stays unlocked and the screen open for another attempt.
void frm员工录用信息::submit()
{
    if (stagedId_ == 0 || locked_ || dirty_)
        return;
    try {
        // Lives only inside the try block, so the wait cursor is gone before either message box
        // appears.
        HourglassCursor wait;
        SubmitStagedItem(MainConnection(), stagedId_, KeptSubmitterDepartment(CurrentClerkUser()), GetServerDate().date());
    } catch (const AppError& e) {
        plain(e.message());
        return;
    }
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->pendingItemSaved(stagedId_);
    plain(QStringLiteral("提交完成"));
    // Set before closing so that a screen object that lives on refuses further saves of this item.
    // CloseScreen comes last, and no member is used after it.
    locked_ = true;
    updateButtons();
    CloseScreen(this);
}

// The look-up on request, which stores nothing and leaves dirty_ alone. Unlike 身份证核对 it also
// reports when nobody matches, and it shows the panel for a former employee.
void frm员工录用信息::lookUpEarlierEmployment()
{
    if (TrimBlanks(form_.typed(u"身份证号码")).isEmpty()) {
        plain(QStringLiteral("请输入身份证号码"));
        return;
    }
    try {
        const Hiring::EarlierEmployment e = Hiring::FindEarlierEmployment(MainConnection(), form_.typed(u"身份证号码"));
        switch (e.kind) {
        case Hiring::EarlierEmployment::Kind::None:
            plain(QStringLiteral("没有匹配的数据"));
            return;
        case Hiring::EarlierEmployment::Kind::Employed:
            plain(Hiring::kStillEmployed);
            return;
        case Hiring::EarlierEmployment::Kind::Former:
            break;
        }
        fillEarlierEmployment(e.name, e.entryDate, e.leftDate, e.reason, e.category);
        Picture7->show();
        Picture7->raise();
    } catch (const AppError& e) {
        info(e.message());
    }
}

// ---------------------------------------------------------------------------------------------------
// Photo: kept under the provisional number, chosen for the record shown only

void frm员工录用信息::choosePhoto()
{
    if (stagedId_ == 0) {
        plain(QStringLiteral("请先保存员工档案信息,保存成功后添加照片!"));
        return;
    }
    // The picked picture goes into chosenPhoto_ only; it reaches the database when storePhoto
    // runs.
    form_.photo.choosePhoto(QStringLiteral("(*.bmp) (*.bmp);;(*.jpg) (*.jpg *.jpeg);;(*.gif) (*.gif)"), chosenPhoto_);
}

void frm员工录用信息::storePhoto()
{
    if (chosenPhoto_.isEmpty() || stagedId_ == 0)
        return;
    try {
        Database& db = MainConnection();
        // The lock is read afresh because locked_ dates from the load and the item may have been
        // submitted elsewhere since. Throwing sends the refusal through the same message path as a
        // database error.
        if (Hiring::IsLocked(db, stagedId_))
            throw AppError(Hiring::kItemLocked);
        // storedPhoto_ goes along as the picture expected to be in place. It is replaced by the
        // new one only after the call succeeds, so a failed store leaves the expectation
        // unchanged.
        cmdlYGDA(cmdlYGDA::HirePhotos()).InsertYGZP(db, number_, chosenPhoto_, {}, storedPhoto_);
        storedPhoto_ = chosenPhoto_;
    } catch (const AppError& e) {
        info(e.message());
    }
}

// Both copies are cleared after the delete succeeds. Had chosenPhoto_ been kept, a click on 保存
// would put the removed picture back.
void frm员工录用信息::deletePhoto()
{
    if (stagedId_ == 0)
        return;
    try {
        Database& db = MainConnection();
        if (Hiring::IsLocked(db, stagedId_))
            throw AppError(Hiring::kItemLocked);
        cmdlYGDA(cmdlYGDA::HirePhotos()).DeleteYGZP(db, number_, storedPhoto_);
        storedPhoto_.clear();
        chosenPhoto_.clear();
        form_.photo.image->clear();
    } catch (const AppError& e) {
        info(e.message());
    }
}

// ---------------------------------------------------------------------------------------------------

void RegisterHiringScreens()
{
    RegisterRecruitmentScreens();
    // Requests share one default instance, which is why Open has to guard unsaved input. The
    // window is shown whatever Open decided, so a user who declines to discard finds the earlier
    // item still there.
    BrowserOpeners().hireEntry = [](StaffBrowserLink& browser, const HireEntryRequest& request) {
        frm员工录用信息* form = DefaultInstance<frm员工录用信息>();
        form->Open(request, browser.selectedNode());
        ShowAsChildWindow(form);
    };
}
