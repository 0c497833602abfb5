#include "hiring/screens/HireScreen.h"

#include "hiring/HireRecords.h"
#include "hiring/screens/RecruitmentScreen.h"

#include "staff/ApprovalSubmission.h"
#include "staff/PhotoStore.h"
#include "staff/screens/SubRecordTab.h"
#include "staff/browser_lists.h"
#include "staff/record_lists.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/DefaultInstance.h"
#include "shell/FormHelpers.h"
#include "shell/ListHelpers.h"
#include "shell/TextChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace StaffRecord;
using Hiring::StagedList;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");
const QString kLookupTable = QStringLiteral("编辑列表信息");
const QString kLookupColumn = QStringLiteral("NewAdd_Text");
const QStringList kMaritalStates = {QStringLiteral("未婚"), QStringLiteral("已婚"), QStringLiteral("离异"),
                                    QStringLiteral("丧偶"), QStringLiteral("未知")};
const QStringList kTabCaptions = {QStringLiteral("基本信息"), QStringLiteral("主要社会关系"),
                                  QStringLiteral("教育、培训经历"), QStringLiteral("工作经历"),
                                  QStringLiteral("操作证信息")};
const QStringList kLookupPrefixes = {QStringLiteral("姓名："), QStringLiteral("入司日期："), QStringLiteral("离职日期："),
                                     QStringLiteral("离职原因："), QStringLiteral("离职类型：")};
constexpr int kItemsPerRow = 3;

bool inPanel(const Column& c)
{
    return c.frame == u"Picture3" || c.frame == u"Picture4";
}

QString captionText(const Column& c)
{
    return c.required ? c.caption + QStringLiteral("<font color=\"red\">*</font>") : c.caption;
}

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

SubRecordField field(const char* column, const char* control, const char* caption, int gridColumn, int line)
{
    SubRecordField f;
    f.column = QString::fromUtf8(column);
    f.control = QString::fromUtf8(control);
    f.caption = QString::fromUtf8(caption);
    f.gridColumn = gridColumn;
    f.line = line;
    return f;
}

SubRecordField keptByAdd(SubRecordField f)
{
    f.clearedByAdd = false;
    f.clearedByDelete = false;
    return f;
}

SubRecordField periodPart(SubRecordField f, SubRecordField::Period part)
{
    f.period = part;
    return f;
}

// Nothing of a submitted item changes, whichever workstation shows it.
std::optional<SubRecordRefusal> lockedRefusal(const SubRecordTab& tab)
{
    if (Hiring::IsLocked(MainConnection(), tab.owner().toLongLong()))
        return SubRecordRefusal{Hiring::kItemLocked, kSystemTitle, MsgIcon::Information, {}};
    return std::nullopt;
}

std::function<std::vector<QStringList>(Database&, const QVariant&)> stagedRows(StagedList list)
{
    return [list](Database& db, const QVariant& owner) { return Hiring::StagedListRows(db, list, owner.toLongLong()); };
}

SubRecordTabSetup relations()
{
    SubRecordTabSetup s;
    s.table = Hiring::StagedRelationsTable();
    s.grid = QStringLiteral("MSFlexGrid2");
    s.format = QStringLiteral("<序  |<姓名        |<关系         |<职业                     |<工作单位                       |"
                              "<家庭地址                         |<联系电话             |");
    s.idColumn = 7;
    s.addButton = QStringLiteral("comJAdd");
    s.saveButton = QStringLiteral("comJSave");
    s.deleteButton = QStringLiteral("comJDel");
    s.fields = {field("姓名", "txtJName", "姓名", 1, 0),       field("关系", "txtJGX", "关系", 2, 0),
                field("职业", "txtJZY", "职业情况", 3, 0),     field("工作单位", "txtJWork", "工作单位", 4, 1),
                field("家庭地址", "txtJAdderss", "家庭地址", 5, 1), field("联系电话", "txtJPhone", "联系电话", 6, 2)};
    s.rows = stagedRows(StagedList::Relations);
    s.writeGuard = lockedRefusal;
    s.cancelAddCaption = QStringLiteral("取消");
    return s;
}

SubRecordTabSetup education()
{
    SubRecordTabSetup s;
    s.table = Hiring::StagedEducationTable();
    s.grid = QStringLiteral("MSFlexGrid3");
    s.format = QStringLiteral("<序   |<学习、培训时间        |<就读学校、培训单位 |<所学专业、培训课程|<学历        |"
                              "<学位      |<证书名称及编号|<证书发放单位          |脱产培训|");
    s.idColumn = 9;
    s.addButton = QStringLiteral("comYAdd");
    s.saveButton = QStringLiteral("comYSave");
    s.deleteButton = QStringLiteral("comYDel");
    SubRecordField fullTime = keptByAdd(field("脱产", "Check6", "脱产培训", 8, 3));
    fullTime.kind = SubRecordField::Kind::Flag;
    fullTime.gridTexts = {QStringLiteral("是"), QString()};
    // 新增 and 删除 empty the period, school, subject and level; the degree and certificate stay.
    s.fields = {periodPart(field("开始时间", "txtYTime_0", "学习、培训时间 从", 1, 0), SubRecordField::Period::Start),
                periodPart(field("结束时间", "txtYTime_1", "到", 1, 0), SubRecordField::Period::End),
                field("毕业学校", "txtYShoocl", "就读学校、培训单位", 2, 0),
                field("专业", "txtYZY", "所学专业、培训课程", 3, 1),
                field("学历", "txtYXL", "学历", 4, 1),
                keptByAdd(field("学位", "Text23", "学位", 5, 1)),
                keptByAdd(field("证书名", "Text24", "证书名称及编号", 6, 2)),
                keptByAdd(field("发证单位", "Text25", "证书发放单位", 7, 2)),
                fullTime};
    s.rows = stagedRows(StagedList::Education);
    s.writeGuard = lockedRefusal;
    s.keepFieldsAfterInsert = true;
    s.cancelAddCaption = QStringLiteral("取消");
    return s;
}

SubRecordTabSetup workHistory()
{
    SubRecordTabSetup s;
    s.table = Hiring::StagedWorkHistoryTable();
    s.grid = QStringLiteral("MSFlexGrid4");
    s.format = QStringLiteral("<序   |<起止时间             |<单位名称                     |<职位描述               |"
                              "<离职原因                      |<证明人      |");
    s.idColumn = 6;
    s.addButton = QStringLiteral("comGAdd");
    s.saveButton = QStringLiteral("comGSave");
    s.deleteButton = QStringLiteral("comGDel");
    s.fields = {periodPart(field("起始日期", "txtGTime_0", "工作起止时间 从", 1, 0), SubRecordField::Period::Start),
                periodPart(field("终止日期", "txtGTime_1", "到", 1, 0), SubRecordField::Period::End),
                field("公司名称", "txtGName", "单位名称", 2, 0),
                field("职位描述", "txtGZW", "职位描述", 3, 1),
                field("离职原因", "txtGLZ", "离职原因", 4, 2),
                field("证明人", "txtZMR", "证明人", 5, 2)};
    s.rows = stagedRows(StagedList::WorkHistory);
    s.writeGuard = lockedRefusal;
    s.keepFieldsAfterInsert = true;
    s.cancelAddCaption = QStringLiteral("取消");
    return s;
}

SubRecordTabSetup licences()
{
    SubRecordTabSetup s;
    s.table = Hiring::StagedLicencesTable();
    s.grid = QStringLiteral("MSFlexGrid1");
    s.format = QStringLiteral("<序  |<操作证                           |<审证日期      |<有效期限      |"
                              "<审证单位                             |");
    s.idColumn = 5;
    s.addButton = QStringLiteral("Command2");
    s.saveButton = QStringLiteral("Command3");
    s.deleteButton = QStringLiteral("Command4");
    SubRecordField name = field("操作证", "Combo2", "操作证", 1, 0);
    name.kind = SubRecordField::Kind::Lookup;
    name.lookupKind = QStringLiteral("操作证");
    SubRecordField inspected = keptByAdd(field("审证日期", "DTPicker1", "审证日期", 2, 0));
    inspected.kind = SubRecordField::Kind::PickedDate;
    SubRecordField validTo = keptByAdd(field("有效期限", "DTPicker2", "有效期限", 3, 0));
    validTo.kind = SubRecordField::Kind::PickedDate;
    s.fields = {name, inspected, validTo, field("审证单位", "Text3", "审证单位", 4, 1)};
    s.rows = stagedRows(StagedList::Licences);
    s.check = [](const SubRecordTab& tab) -> std::optional<SubRecordRefusal> {
        if (tab.text(QStringLiteral("操作证")).trimmed().isEmpty())
            return SubRecordRefusal{QStringLiteral("请选择操作证！"), Dialogs::ExeTitle(), MsgIcon::Information,
                                    QStringLiteral("Combo2")};
        return std::nullopt;
    };
    s.writeGuard = lockedRefusal;
    s.keepFieldsAfterInsert = true;
    s.cancelAddCaption = QStringLiteral("取消");
    return s;
}

}  // namespace

frm员工录用信息::frm员工录用信息(QWidget* parent) : QWidget(parent)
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
    Picture8->setWidget(buildPage());
    SSTab1->addTab(Picture8, kTabCaptions[0]);
    buildTabs();
    layout->addWidget(SSTab1, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture10_0"));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    Command20 = StaffUi::MakeButton(QStringLiteral("Command20"), QStringLiteral("新增"), bar);
    Command21 = StaffUi::MakeButton(QStringLiteral("Command21"), QStringLiteral("提交审批"), bar);
    Picture1 = new QToolButton(bar);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setArrowType(Qt::UpArrow);
    Command5 = StaffUi::MakeButton(QStringLiteral("Command5"), QStringLiteral("关闭"), bar);
    buttons->addStretch(1);
    buttons->addWidget(Command20);
    buttons->addWidget(Command21);
    buttons->addWidget(Picture1);
    buttons->addStretch(1);
    buttons->addWidget(Command5);
    layout->addWidget(bar);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    resize(1000, 700);
}

QWidget* frm员工录用信息::makeControl(const Column& c)
{
    QWidget* w = nullptr;
    switch (c.widget) {
    case Widget::TextBox:
    case Widget::DocumentType: {
        auto* edit = new QLineEdit;
        if (c.type == ValueType::Date)
            edit->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        edit->setReadOnly(c.widget == Widget::DocumentType || c.name == u"工号");
        w = edit;
        break;
    }
    case Widget::LookupList:
    case Widget::TypedList:
    case Widget::FixedList:
    case Widget::PostList: {
        // Pick only: every list of the page.
        auto* box = new QComboBox;
        box->setMinimumContentsLength(8);
        w = box;
        break;
    }
    case Widget::CheckBox:
        w = new QCheckBox(c.caption);
        break;
    case Widget::SexOptions:
        w = new QWidget;
        StaffUi::MakeSexOptions(w, optMan, optWomen)->addStretch(1);
        controls_.insert(c.name, w);
        return w;
    }
    w->setObjectName(c.control);
    controls_.insert(c.name, w);
    return w;
}

QWidget* frm员工录用信息::buildPage()
{
    Picture9 = new QWidget;
    Picture9->setObjectName(QStringLiteral("Picture9"));
    auto* outer = new QVBoxLayout(Picture9);
    auto* top = new QHBoxLayout;
    auto* mainGrid = new QGridLayout;
    top->addLayout(mainGrid, 1);

    // The photo with its buttons, the save button and the look-up of an earlier employment.
    auto* side = new QVBoxLayout;
    photo_ = StaffUi::MakePhotoFrame(Picture9);
    auto* photoButtons = new QHBoxLayout;
    const QStringList captions = {QStringLiteral("搜索"), QStringLiteral("保存"), QStringLiteral("删除")};
    for (int i = 0; i < 3; ++i) {
        comImage[i] = StaffUi::MakeButton(QStringLiteral("comImage_%1").arg(i), captions[i], photo_.frame);
        photoButtons->addWidget(comImage[i]);
    }
    if (auto* column = qobject_cast<QVBoxLayout*>(photo_.frame->layout()))
        column->addLayout(photoButtons);
    side->addWidget(photo_.frame);
    Command1 = StaffUi::MakeButton(QStringLiteral("Command1"), QStringLiteral("确定"), Picture9);
    Command22 = StaffUi::MakeButton(QStringLiteral("Command22"), QStringLiteral("查询是否录用过"), Picture9);
    auto* note = new QLabel(QStringLiteral("查询是否录用过的唯一条件是身份证号"), Picture9);
    note->setWordWrap(true);
    side->addWidget(Command1);
    side->addWidget(Command22);
    side->addWidget(note);
    Picture7 = new QFrame(Picture9);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    Picture7->setFrameShape(QFrame::Box);
    auto* panel = new QVBoxLayout(Picture7);
    for (int i = 0; i < 5; ++i) {
        Label1[i] = new QLabel(kLookupPrefixes[i], Picture7);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(27 + i));
        panel->addWidget(Label1[i]);
    }
    Command23 = StaffUi::MakeButton(QStringLiteral("Command23"), QStringLiteral("关闭"), Picture7);
    panel->addWidget(Command23);
    Picture7->hide();
    side->addWidget(Picture7);
    side->addStretch(1);
    top->addLayout(side);
    outer->addLayout(top);

    QHash<QString, QGridLayout*> grids;
    grids.insert(QString(), mainGrid);
    for (const Frame& f : Frames()) {
        bool used = false;
        for (const Column& c : Columns())
            used = used || (c.frame == f.name && OnHireForm(c));
        if (!used)
            continue;
        auto* box = new QGroupBox(f.caption, Picture9);
        box->setObjectName(f.name);
        grids.insert(f.name, new QGridLayout(box));
        outer->addWidget(box);
    }
    Picture3 = new QWidget;
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture4 = new QWidget;
    Picture4->setObjectName(QStringLiteral("Picture4"));
    auto* panel3 = new QHBoxLayout(Picture3);
    auto* panel4 = new QHBoxLayout(Picture4);
    panel3->setContentsMargins(0, 0, 0, 0);
    panel4->setContentsMargins(0, 0, 0, 0);

    QHash<QGridLayout*, int> used;
    for (const Column& c : Columns()) {
        if (!OnHireForm(c))
            continue;
        QWidget* base = makeControl(c);
        if (inPanel(c)) {
            QHBoxLayout* p = c.frame == u"Picture3" ? panel3 : panel4;
            p->addWidget(new QLabel(c.caption));
            p->addWidget(base);
            continue;
        }
        QWidget* item = base;
        const auto beside = [&](std::initializer_list<QWidget*> others) {
            item = new QWidget;
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(base, 1);
            for (QWidget* o : others)
                row->addWidget(o);
        };
        if (c.name == u"证件名") {
            Command10 = new QPushButton(QStringLiteral("▼"));
            Command10->setObjectName(QStringLiteral("Command10"));
            Command10->setFixedWidth(28);
            beside({Command10});
        } else if (c.name == u"兵役") {
            beside({Picture3});
        } else if (c.name == u"残疾人") {
            beside({Picture4});
        } else if (!c.unit.isEmpty()) {
            beside({new QLabel(c.unit)});
        }
        QGridLayout* grid = grids.value(c.frame, mainGrid);
        const int at = used[grid]++;
        const int row = at / kItemsPerRow;
        const int col = (at % kItemsPerRow) * 2;
        if (c.widget == Widget::CheckBox) {
            grid->addWidget(item, row, col, 1, 2);
            continue;
        }
        grid->addWidget(new QLabel(captionText(c)), row, col);
        grid->addWidget(item, row, col + 1);
    }
    txtNumber = qobject_cast<QLineEdit*>(control(QStringLiteral("工号")));
    Text36 = qobject_cast<QLineEdit*>(control(QStringLiteral("证件名")));
    Combo1 = qobject_cast<QComboBox*>(control(QStringLiteral("岗位编号")));
    outer->addStretch(1);

    List1 = new QListWidget(Picture9);
    List1->setObjectName(QStringLiteral("List1"));
    List1->hide();
    return Picture9;
}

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

QWidget* frm员工录用信息::control(const QString& column) const
{
    return controls_.value(column);
}

QString frm员工录用信息::typed(const char16_t* column) const
{
    return qobject_cast<QLineEdit*>(control(QString::fromUtf16(column)))->text();
}

void frm员工录用信息::connectHandlers()
{
    const auto edited = [this] { setDirty(true); };
    for (QLineEdit* e : Picture9->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, edited);
    for (QComboBox* b : Picture9->findChildren<QComboBox*>())
        connect(b, &QComboBox::activated, this, edited);
    for (QCheckBox* b : Picture9->findChildren<QCheckBox*>())
        connect(b, &QCheckBox::clicked, this, edited);
    connect(optMan, &QRadioButton::clicked, this, edited);
    connect(optWomen, &QRadioButton::clicked, this, edited);

    connect(Command1, &QPushButton::clicked, this, [this] { save(); });
    connect(Command21, &QPushButton::clicked, this, [this] { submit(); });
    connect(Command20, &QPushButton::clicked, this, [this] {
        if (confirmDiscard())
            startNewHire();
    });
    connect(Command5, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command22, &QPushButton::clicked, this, [this] { lookUpEarlierEmployment(); });
    connect(Command23, &QPushButton::clicked, this, [this] { Picture7->hide(); });
    connect(Picture1, &QToolButton::clicked, this, [this] { Picture8->verticalScrollBar()->setValue(0); });
    connect(Command10, &QPushButton::clicked, this, [this] {
        if (List1->isVisible()) {
            List1->hide();
            return;
        }
        const QPoint at = Text36->mapTo(Picture9, QPoint(0, Text36->height()));
        List1->setGeometry(at.x(), at.y(), Text36->width() + Command10->width(), 120);
        List1->show();
        List1->raise();
    });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chooseDocumentType(List1->row(item));
        setDirty(true);
    });
    connect(comImage[0], &QPushButton::clicked, this, [this] { choosePhoto(); });
    connect(comImage[1], &QPushButton::clicked, this, [this] { storePhoto(); });
    connect(comImage[2], &QPushButton::clicked, this, [this] { deletePhoto(); });

    auto* txtName = qobject_cast<QLineEdit*>(control(QStringLiteral("姓名")));
    connect(txtName, &QLineEdit::textEdited, this, [txtName](const QString& text) {
        if (!text.contains(u' '))
            return;
        const int pos = txtName->cursorPosition();
        const auto before = static_cast<int>(text.left(pos).count(u' '));
        QString joined = text;
        joined.remove(u' ');
        txtName->setText(joined);
        txtName->setCursorPosition(pos - before);
    });
    connect(qobject_cast<QLineEdit*>(control(QStringLiteral("身份证号码"))), &QLineEdit::textEdited, this,
            [this](const QString& text) { idNumberEdited(text); });
    // The panels beside 兵役 and 残疾 follow their boxes.
    connect(qobject_cast<QCheckBox*>(control(QStringLiteral("兵役"))), &QCheckBox::toggled, Picture3,
            &QWidget::setEnabled);
    connect(qobject_cast<QCheckBox*>(control(QStringLiteral("残疾人"))), &QCheckBox::toggled, Picture4,
            &QWidget::setEnabled);
    Picture3->setEnabled(false);
    Picture4->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------------
// Opening

QString frm员工录用信息::mode() const
{
    return HireEntryRequest{byHr_, stagedId_}.mode();
}

bool frm员工录用信息::confirmDiscard()
{
    if (!dirty_)
        return true;
    return Dialogs::Ask(QStringLiteral("员工录用信息已修改但尚未保存，是否放弃修改？"), kSystemTitle, MsgIcon::Exclamation);
}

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
        today_ = GetServerDate().date();
        idTypes_ = LoadIdTypes(MainConnection());
        List1->clear();
        for (const IdType& t : idTypes_)
            List1->addItem(t.name);
        if (request.stagedId == 0)
            startNewHire();
        else
            loadItem(request.stagedId);
    } catch (const AppError& e) {
        info(e.message());
    }
}

void frm员工录用信息::startNewHire()
{
    try {
        stagedId_ = 0;
        number_.clear();
        isHire_ = true;
        locked_ = false;
        returnedForRevision_ = false;
        chosenPhoto_.clear();
        photo_.image->clear();
        deptName_ = node_.isDepartment() ? node_.deptName : QString();
        fillLookups();
        ClearControl();
        txtNumber->setText(Hiring::kNumberPlaceholder);
        fillPosts(node_.isDepartment() ? Hiring::HirePostsOf(MainConnection(), node_.deptCode, QString())
                                       : std::vector<PostItem>{});
        Command20->setEnabled(true);
        setDirty(false);
    } catch (const AppError& e) {
        info(e.message());
    }
}

void frm员工录用信息::loadItem(qint64 id)
{
    Database& db = MainConnection();
    const std::optional<SqlRow> item = Hiring::LoadStagedItem(db, id);
    if (!item) {
        info(Hiring::kItemLost);
        return;
    }
    stagedId_ = id;
    number_ = item->text(u"工号");
    isHire_ = Hiring::IsHire(*item);
    locked_ = Hiring::IsLocked(*item);
    returnedForRevision_ = item->isNull(u"审批日期") && item->integer(u"退回管理处") == 1;
    chosenPhoto_.clear();
    fillLookups();
    ClearControl();
    const QString dept = Hiring::DepartmentCodeOf(db, *item);
    fillPosts(isHire_ ? Hiring::HirePostsOf(db, dept, number_) : PostsOf(db, dept));
    showFields(FieldsOfRow(*item));
    txtNumber->setText(number_);
    photo_.showPhoto(isHire_ ? cmdlYGDA(cmdlYGDA::HirePhotos()).GetGYZPInfo(db, number_) : QByteArray());
    Command20->setEnabled(false);
    showSubRecords();
    setDirty(false);
}

void frm员工录用信息::fillLookups()
{
    for (const Column& c : Columns()) {
        auto* box = qobject_cast<QComboBox*>(control(c.name));
        if (!box || c.widget == Widget::PostList)
            continue;
        if (c.lookupKind == kCategoryList)
            FillListFromTable(box, kCategoryList, QStringLiteral("类别名称"), QString());
        else if (!c.lookupKind.isEmpty())
            FillListFromTable(box, kLookupTable, kLookupColumn, c.lookupKind);
        else if (c.widget == Widget::FixedList) {
            box->clear();
            box->addItems(kMaritalStates);
        }
    }
}

void frm员工录用信息::fillPosts(const std::vector<PostItem>& posts)
{
    Combo1->clear();
    for (const PostItem& p : posts)
        Combo1->addItem(p.text(), p.code);
    Combo1->setCurrentIndex(-1);
}

void frm员工录用信息::ClearControl()
{
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* b = qobject_cast<QComboBox*>(w))
            b->setCurrentIndex(-1);
        else if (auto* x = qobject_cast<QCheckBox*>(w))
            x->setChecked(false);
    }
    StaffUi::ShowSex(optMan, optWomen, QString());
    idTypeIndex_ = -1;
    Text36->setText(QStringLiteral("身份证"));
    photo_.age->setText(kAgeCaption);
    Picture7->hide();
    List1->hide();
    SSTab1->setCurrentIndex(0);
    for (const auto& [page, tab] : lists_) {
        tab->clearOwner();
        SSTab1->setTabEnabled(page, false);
    }
}

void frm员工录用信息::showFields(const RecordFields& fields)
{
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (!w)
            continue;
        const QVariant v = fields.value(c.name);
        switch (c.widget) {
        case Widget::TextBox:
            qobject_cast<QLineEdit*>(w)->setText(v.toString());
            break;
        case Widget::LookupList:
        case Widget::TypedList:
        case Widget::FixedList: {
            auto* box = qobject_cast<QComboBox*>(w);
            const QString value = v.toString();
            if (c.widget == Widget::FixedList)
                box->setCurrentIndex(value.isEmpty() ? -1 : box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
            else
                SelectComboItem(box, value);
            break;
        }
        case Widget::PostList: {
            const QString code = v.toString();
            int at = code.isEmpty() ? -1 : Combo1->findData(code);
            if (at < 0 && !code.isEmpty() && !isHire_) {
                // A record change shows its post whatever the department offers now.
                Combo1->addItem(code, code);
                at = Combo1->count() - 1;
            }
            Combo1->setCurrentIndex(at);
            break;
        }
        case Widget::CheckBox:
            qobject_cast<QCheckBox*>(w)->setChecked(v.toInt() != 0);
            break;
        case Widget::SexOptions:
            // Anything but "男" shows 女.
            StaffUi::ShowSex(optMan, optWomen, v.toString() == u"男" ? QStringLiteral("男") : QStringLiteral("女"));
            break;
        case Widget::DocumentType:
            showDocumentType(v.toString());
            break;
        }
    }
    photo_.showCaptions(typed(u"出生日期"), typed(u"参加工作日期"), typed(u"入职日期"), today_);
}

void frm员工录用信息::showDocumentType(const QString& name)
{
    idTypeIndex_ = -1;
    for (int i = 0; i < static_cast<int>(idTypes_.size()); ++i)
        if (!name.isEmpty() && idTypes_[static_cast<size_t>(i)].name == name) {
            idTypeIndex_ = i;
            break;
        }
    Text36->setText(idTypeIndex_ < 0 ? QStringLiteral("身份证") : name);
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
        try {
            tab->showOwner(QVariant(stagedId_), !locked_);
        } catch (const AppError& e) {
            info(e.message());
        }
    }
}

void frm员工录用信息::setDirty(bool dirty)
{
    dirty_ = dirty;
    updateButtons();
}

void frm员工录用信息::updateButtons()
{
    const bool saved = stagedId_ != 0;
    Command1->setEnabled(!locked_);
    // What is submitted is what is stored: never with edits on the screen.
    Command21->setEnabled(saved && !locked_ && !dirty_);
    Combo1->setEnabled(isHire_ && !locked_);
    for (QPushButton* b : comImage)
        b->setEnabled(isHire_ && !locked_);
    StatusBar1->showMessage(locked_ ? QStringLiteral("已提交审批，不能修改") : QString());
}

// ---------------------------------------------------------------------------------------------------
// Typing

StaffRecord::IdType frm员工录用信息::currentIdType() const
{
    if (idTypeIndex_ >= 0 && idTypeIndex_ < static_cast<int>(idTypes_.size()))
        return idTypes_[static_cast<size_t>(idTypeIndex_)];
    return DefaultIdType();
}

bool frm员工录用信息::证件号码非法(const QString& number) const
{
    return IdNumberIsInvalid(number, currentIdType());
}

void frm员工录用信息::chooseDocumentType(int index)
{
    if (index < 0 || index >= static_cast<int>(idTypes_.size()))
        return;
    const IdType& t = idTypes_[static_cast<size_t>(index)];
    Text36->setText(t.name);
    idTypeIndex_ = index;
    List1->hide();
    qobject_cast<QCheckBox*>(control(QStringLiteral("外籍")))->setChecked(t.foreign);
    Text36->setFocus();
}

void frm员工录用信息::idNumberEdited(const QString& text)
{
    auto* birth = qobject_cast<QLineEdit*>(control(QStringLiteral("出生日期")));
    if (TrimBlanks(text).isEmpty()) {
        birth->clear();
        photo_.age->setText(kAgeCaption);
        return;
    }
    const IdDerivation d = DeriveFromIdNumber(text, currentIdType());
    if (d.birth) {
        birth->setText(DateText(*d.birth));
        photo_.age->setText(AgeCaptionWithUnit(*d.birth, today_.isValid() ? today_ : QDate::currentDate()));
    }
    if (d.sex)
        StaffUi::ShowSex(optMan, optWomen, *d.sex);
}

QString frm员工录用信息::chosenPost() const
{
    return Combo1->currentIndex() < 0 ? QString() : Combo1->currentData().toString();
}

StaffRecord::RecordFields frm员工录用信息::pageFields() const
{
    RecordFields fields;
    for (const Column& c : Columns()) {
        QWidget* w = control(c.name);
        if (!w)
            continue;
        switch (c.widget) {
        case Widget::TextBox:
        case Widget::DocumentType:
            fields.insert(c.name, qobject_cast<QLineEdit*>(w)->text());
            break;
        case Widget::LookupList:
        case Widget::TypedList:
        case Widget::FixedList: {
            auto* box = qobject_cast<QComboBox*>(w);
            fields.insert(c.name, box->currentIndex() < 0 ? QString() : box->currentText());
            break;
        }
        case Widget::PostList:
            fields.insert(c.name, chosenPost());
            break;
        case Widget::CheckBox:
            fields.insert(c.name, qobject_cast<QCheckBox*>(w)->isChecked() ? 1 : 0);
            break;
        case Widget::SexOptions:
            fields.insert(c.name, optMan->isChecked() ? QStringLiteral("男") : QStringLiteral("女"));
            break;
        }
    }
    return fields;
}

// ---------------------------------------------------------------------------------------------------
// 确定 and 提交审批

bool frm员工录用信息::checkPage()
{
    const auto badDate = [this](const char16_t* column) {
        const QString t = typed(column);
        return !t.isEmpty() && !ParseTypedDate(t);
    };
    if (TrimBlanks(typed(u"姓名")).isEmpty())
        return info(QStringLiteral("请输入员工姓名！")), false;
    const QString idNumber = TrimBlanks(typed(u"身份证号码"));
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
    if (!ParseTypedDate(typed(u"入职日期")))
        return info(QStringLiteral("入司日期非法")), false;
    if (qobject_cast<QComboBox*>(control(QStringLiteral("员工类别")))->currentIndex() < 0)
        return plain(QStringLiteral("请确定员工类别")), false;
    if (badDate(u"试用期截止日期"))
        return info(QStringLiteral("试用期截止日期非法")), false;
    if (typed(u"岗位薪金").isEmpty())
        return plain(QStringLiteral("请输入基本工资")), false;
    if (badDate(u"转正日期"))
        return info(QStringLiteral("转正日期非法")), false;
    if (!byHr_ && isHire_ && chosenPost().isEmpty())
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

int frm员工录用信息::身份证核对()
{
    const Hiring::EarlierEmployment e = Hiring::FindEarlierEmployment(MainConnection(), typed(u"身份证号码"));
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

void frm员工录用信息::save()
{
    if (locked_)
        return;
    try {
        if (!checkPage())
            return;
        Database& db = MainConnection();
        Hiring::HireValues values{pageFields(), isHire_ ? chosenPost() : QString()};
        if (stagedId_ == 0) {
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
            const QString hireDept = postDept.isEmpty() && node_.isDepartment() ? node_.deptCode : postDept;
            const Hiring::SavedHire saved =
                Hiring::InsertStagedHire(db, values, deptName_, SubmittingDepartment(hireDept));
            stagedId_ = saved.id;
            number_ = saved.number;
            txtNumber->setText(saved.number);
            if (StaffBrowserLink* browser = StaffBrowser())
                browser->pendingItemSaved(saved.id);
            plain(QStringLiteral("新增成功！"));
            showSubRecords();
        } else {
            Hiring::UpdateStagedItem(db, stagedId_, values);
            if (StaffBrowserLink* browser = StaffBrowser())
                browser->pendingItemSaved(stagedId_);
            plain(QStringLiteral("修改成功！"));
        }
        setDirty(false);
    } catch (const AppError& e) {
        info(e.message());
    }
}

void frm员工录用信息::submit()
{
    if (stagedId_ == 0 || locked_ || dirty_)
        return;
    try {
        HourglassCursor wait;
        SubmitStagedItem(MainConnection(), stagedId_, KeptSubmitterDepartment(), GetServerDate().date());
    } catch (const AppError& e) {
        plain(e.message());
        return;
    }
    if (StaffBrowserLink* browser = StaffBrowser())
        browser->pendingItemSaved(stagedId_);
    plain(QStringLiteral("提交完成"));
    locked_ = true;
    updateButtons();
    CloseScreen(this);
}

void frm员工录用信息::lookUpEarlierEmployment()
{
    if (TrimBlanks(typed(u"身份证号码")).isEmpty()) {
        plain(QStringLiteral("请输入身份证号码"));
        return;
    }
    try {
        const Hiring::EarlierEmployment e = Hiring::FindEarlierEmployment(MainConnection(), typed(u"身份证号码"));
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
    const QString path = Dialogs::OpenFile(QStringLiteral("选择员工照片"),
                                           QStringLiteral("(*.bmp) (*.bmp);;(*.jpg) (*.jpg *.jpeg);;(*.gif) (*.gif)"));
    if (path.isEmpty())
        return;
    QByteArray data;
    if (!WriteFileToField(data, path))
        return;
    QPixmap picture;
    if (!picture.loadFromData(data)) {
        info(QStringLiteral("所选文件不是可以显示的图片！"));
        return;
    }
    chosenPhoto_ = data;
    photo_.showPhoto(chosenPhoto_);
}

void frm员工录用信息::storePhoto()
{
    if (chosenPhoto_.isEmpty() || stagedId_ == 0)
        return;
    try {
        Database& db = MainConnection();
        if (Hiring::IsLocked(db, stagedId_))
            throw AppError(Hiring::kItemLocked);
        cmdlYGDA(cmdlYGDA::HirePhotos()).InsertYGZP(db, number_, chosenPhoto_);
    } catch (const AppError& e) {
        info(e.message());
    }
}

void frm员工录用信息::deletePhoto()
{
    if (stagedId_ == 0)
        return;
    try {
        Database& db = MainConnection();
        if (Hiring::IsLocked(db, stagedId_))
            throw AppError(Hiring::kItemLocked);
        cmdlYGDA(cmdlYGDA::HirePhotos()).DeleteYGZP(db, number_);
        chosenPhoto_.clear();
        photo_.image->clear();
    } catch (const AppError& e) {
        info(e.message());
    }
}

// ---------------------------------------------------------------------------------------------------

void RegisterHiringScreens()
{
    RegisterRecruitmentScreens();
    BrowserOpeners().hireEntry = [](StaffBrowserLink& browser, const HireEntryRequest& request) {
        frm员工录用信息* form = DefaultInstance<frm员工录用信息>();
        form->Open(request, browser.selectedNode());
        ShowAsChildWindow(form);
    };
}
