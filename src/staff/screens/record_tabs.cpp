/*
 * Describes the sub-record tabs of the staff record screen as data and plugs them, with the photo
 * buttons, into the screen as parts. Each setup names the table, grid, buttons, fields and row
 * source of one list, and a SubRecordTab built from it does the work. The screen drives both parts
 * through cleared and recordShown, which hand over the stored staff number and whether the record
 * may be changed. RegisterSubRecordParts has to run before a record screen is created, since only
 * later screens get the parts.
 */
#include "staff/screens/record_tabs.h"

#include "staff/PhotoStore.h"
#include "staff/screens/record_editor.h"
#include "staff/record_lists.h"
#include "staff/screens/screen_parts.h"

#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/TypedText.h"
#include "shell/screens/WidgetFactory.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using Kind = SubRecordField::Kind;
using Period = SubRecordField::Period;
using StaffRecord::ViewList;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");

// Binds one view list into the row source a tab calls when it reads its rows. The list is captured
// by value, as the function outlives this call; the owner is the staff number.
std::function<std::vector<QStringList>(Database&, const QVariant&)> viewRows(ViewList list)
{
    return [list](Database& db, const QVariant& owner) { return StaffRecord::ViewListRows(db, list, owner.toString()); };
}

SubRecordTabSetup relations()
{
    // Grid columns are counted from 0 at 序. The seven titled columns take 0 to 6, and the bar at
    // the end of the format opens an untitled column 7, which is the ID column passed below.
    // Adding a column means moving the ID and the field numbers together.
    SubRecordTabSetup s = RecordListSetup(RecordList::Relations, SubRecords::RelationsTable(),
                                          QStringLiteral("<序  |<姓名        |<关系         |<职业                  |<工作单位                         |"
                                                         "<家庭地址                        |<联系电话                 |"),
                                          7, viewRows(ViewList::Relations));
    s.fields = {TabField("姓名", "txtJName", "姓    名", 1, 0),       TabField("关系", "txtJGX", "关系", 2, 0),
                TabField("职业", "txtJZY", "职业情况", 3, 0),         TabField("联系电话", "txtJPhone", "联系电话", 6, 1),
                TabField("家庭地址", "txtJAdderss", "家庭地址", 5, 1), TabField("工作单位", "txtJWork", "工作单位", 4, 2)};
    return s;
}

SubRecordTabSetup education()
{
    SubRecordTabSetup s = RecordListSetup(RecordList::Education, SubRecords::EducationTable(),
                                          QStringLiteral("<序   |<学习、培训时间        |<就读学校、培训单位      |<所学专业、培训课程|<学历        |"
                                                         "学位      |>金额     |证书名称及编号|证书发放单位          |脱产培训|"),
                                          10, viewRows(ViewList::Education));
    // KeptBy(..., false, true) means that 新增 empties the amount and 删除 leaves it.
    SubRecordField amount = KeptBy(OfKind(TabField("金额", "Text34", "金额", 6, 1), Kind::Amount), false, true);
    amount.unit = QStringLiteral("元");
    SubRecordField fullTime = KeptBy(OfKind(TabField("脱产", "Check6", "脱产培训", 9, 3), Kind::Flag), true, true);
    // The grid shows 是 or an empty cell for this flag.
    fullTime.gridTexts = {QStringLiteral("是"), QString()};
    // 新增 keeps the degree and 脱产培训; 删除 empties only the school, subject and level.
    s.fields = {KeptBy(PeriodPart(TabField("开始时间", "txtYTime_0", "学习、培训时间  从", 1, 0), Period::Start), false, true),
                KeptBy(PeriodPart(TabField("结束时间", "txtYTime_1", "到", 1, 0), Period::End), false, true),
                TabField("毕业学校", "txtYShoocl", "就读学校、培训单位", 2, 0),
                TabField("专业", "txtYZY", "所学专业、培训课程", 3, 1),
                TabField("学历", "txtYXL", "学历", 4, 1),
                KeptBy(TabField("学位", "Text23", "学位", 5, 1), true, true),
                amount,
                KeptBy(TabField("证书名", "Text24", "证书名称及编号", 7, 2), false, true),
                KeptBy(TabField("发证单位", "Text25", "证书发放单位", 8, 2), false, true),
                fullTime};
    return s;
}

SubRecordTabSetup workHistory()
{
    SubRecordTabSetup s = RecordListSetup(RecordList::WorkHistory, SubRecords::WorkHistoryTable(),
                                          QStringLiteral("<序   |<起止时间             |<单位名称                     |<职位描述               |"
                                                         "<离职原因                      |<证明人      |"),
                                          6, viewRows(ViewList::WorkHistory));
    // The period is typed freely and kept as typed; 新增 and 删除 leave it.
    s.fields = WorkHistoryFields(true);
    s.keepFieldsAfterInsert = true;
    return s;
}

SubRecordTabSetup certificates()
{
    SubRecordTabSetup s = RecordListSetup(RecordList::Certificates, SubRecords::CertificatesTable(),
                                          QStringLiteral("<序  |<操作证                           |<审证日期      |<有效期限      |"
                                                         "审证单位                             |"),
                                          5, viewRows(ViewList::Certificates));
    s.fields = CertificateFields();
    // The message is passed in while the rule is shared: a certificate needs a name.
    s.check = CertificateNameCheck(QStringLiteral("请选择或输入操作证名称！"));
    return s;
}

SubRecordTabSetup rewards()
{
    // Filled by hand, because RecordListSetup has control names for just four lists and this one
    // is not among them. The ID column has a title here and is column 9 of the format.
    SubRecordTabSetup s;
    s.table = SubRecords::RewardsTable();
    s.grid = QStringLiteral("MSFlexGrid6");
    s.format = QStringLiteral("<序   |<奖惩类别  |<档案编号   |<奖惩名称        |<奖惩原因                  |"
                              "<奖惩办法                              |<奖惩日期   |<审批部门    |<审批人|ID");
    s.idColumn = 9;
    s.addButton = QStringLiteral("Command9");
    s.saveButton = QStringLiteral("Command8");
    s.deleteButton = QStringLiteral("Command7");
    SubRecordField kind = KeptBy(OfKind(TabField("奖惩", "Option1", "奖    惩", 1, 0), Kind::Choice), true, true);
    // Options and grid texts pair up by position, and the second pair differs: the choice reads
    // 处分, the grid 处罚. Changing one list means checking the other.
    kind.options = {QStringLiteral("奖励"), QStringLiteral("处分")};
    kind.gridTexts = {QStringLiteral("奖励"), QStringLiteral("处罚")};
    s.fields = {kind,
                TabField("档案编号", "Text35_0", "档案编号", 2, 1),
                TabField("奖惩名称", "Text35_1", "奖惩名称", 3, 1),
                TabField("奖惩原因", "Text35_2", "奖惩原因", 4, 1),
                OfKind(TabField("奖惩办法", "Text35_3", "奖惩办法", 5, 2), Kind::LongText),
                OfKind(TabField("奖惩日期", "Text35_4", "奖惩日期", 6, 3), Kind::TypedDate),
                TabField("批准部门", "Text35_5", "审批部门", 7, 3),
                TabField("批准人", "Text35_6", "审 批 人", 8, 3)};
    s.rows = viewRows(ViewList::Rewards);
    // Checks run in the order name, kind, date, and the first failure is the one reported. The
    // refusal carries the name of the control to focus, so these names must match those given to
    // the fields above.
    s.check = [](const SubRecordTab& tab) -> std::optional<SubRecordRefusal> {
        const auto refusal = [](const char* message, const char* focus) {
            return SubRecordRefusal{QString::fromUtf8(message), Dialogs::AppTitle(), MsgIcon::None, QString::fromUtf8(focus)};
        };
        if (tab.text(QStringLiteral("奖惩名称")).isEmpty())
            return refusal("请输入奖惩名称！", "Text35_1");
        // The kind is a pair of options and not one box, so no control is named for the focus.
        if (tab.text(QStringLiteral("奖惩")).isEmpty())
            return refusal("请选择奖惩类别！", nullptr);
        if (!ParseTypedDate(tab.text(QStringLiteral("奖惩日期"))))
            return refusal("请输入正确的日期，日期格式为YYYY-MM-DD！", "Text35_4");
        return std::nullopt;
    };
    // Punishments come before rewards, each by name: the list is read again after every change.
    s.reloadAfterWrite = true;
    s.deleteQuestion = QStringLiteral("确定要删除该员工的奖惩记录吗？");
    s.deleteTitle = QStringLiteral("删除提醒");
    s.deleteIcon = MsgIcon::None;
    return s;
}

// The five tabs on their pages; usable while a stored record is shown.
class SubRecordPart : public RecordEditorPart {
public:
    explicit SubRecordPart(frm员工信息编辑& form) : tabs_(form.tabs())
    {
        // The pages must already exist in the tab widget, as each SubRecordTab is laid out on one.
        // The setups can be moved out because RecordTabPages builds a fresh list on each call.
        for (RecordTabPage& p : RecordTabPages()) {
            QWidget* page = tabs_->widget(p.page);
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* tab = new SubRecordTab(std::move(p.setup), page);
            layout->addWidget(tab);
            // The pointers are only borrowed: the page is the tab's parent and deletes it.
            pages_.push_back({p.page, tab});
        }
        // Starts with the pages disabled, until recordShown brings a staff number to read for.
        cleared();
    }

    void cleared() override
    {
        for (const auto& [page, tab] : pages_) {
            tab->clearOwner();
            tabs_->setTabEnabled(page, false);
        }
    }

    void recordShown(const ShownRecord& record) override
    {
        // Opened from 未入岗人员 the lists are read only.
        const bool writable = record.editable && record.node.kind != BrowserNode::Kind::Unposted;
        for (const auto& [page, tab] : pages_) {
            tabs_->setTabEnabled(page, true);
            // Each tab is guarded on its own, so a list that fails to load shows its message and
            // the remaining tabs still get the new owner.
            try {
                tab->showOwner(record.staffNo, writable);
            } catch (const AppError& e) {
                StaffUi::ShowError(e.message(), kSystemTitle);
            }
        }
    }

private:
    QTabWidget* tabs_;
    std::vector<std::pair<int, SubRecordTab*>> pages_;
};

// 搜索 / 保存 / 删除 beside the photo: the chosen picture is stored for the record shown, never for a
// number typed in the box, and is forgotten when another record is shown.
class PhotoPart : public RecordEditorPart {
public:
    explicit PhotoPart(frm员工信息编辑& form)
    {
        QGroupBox* frame = form.photoFrame();
        frame_.frame = frame;
        // Image1 is found by object name, so renaming it where the photo frame is made would break
        // this lookup.
        frame_.image = frame->findChild<QLabel*>(QStringLiteral("Image1"));
        auto* column = qobject_cast<QVBoxLayout*>(frame->layout());
        auto* row = new QHBoxLayout;
        auto* buttons = new QVBoxLayout;
        const QStringList captions = {QStringLiteral("搜索"), QStringLiteral("保存"), QStringLiteral("删除")};
        for (int i = 0; i < 3; ++i) {
            buttons_[i] = Make::Button(frame, QStringLiteral("comImage_%1").arg(i), captions[i]);
            buttons->addWidget(buttons_[i]);
        }
        buttons->addStretch(1);
        if (column && frame_.image) {
            // The image leaves the frame's column before it joins the row, as a widget belongs in
            // one layout at a time. The row then goes in at index 0, above the captions.
            column->removeWidget(frame_.image);
            row->addWidget(frame_.image);
            row->addLayout(buttons);
            column->insertLayout(0, row);
        }
        QObject::connect(buttons_[0], &QPushButton::clicked, frame, [this] { choose(); });
        QObject::connect(buttons_[1], &QPushButton::clicked, frame, [this] { store(); });
        QObject::connect(buttons_[2], &QPushButton::clicked, frame, [this] { remove(); });
        cleared();
    }

    // Without a staff number there is nothing to store a picture for, so the buttons are switched
    // off together with emptying the state.
    void cleared() override
    {
        staffNo_.clear();
        chosen_.clear();
        shown_.clear();
        enable(false);
    }

    void recordShown(const ShownRecord& record) override
    {
        staffNo_ = record.staffNo;
        chosen_.clear();
        shown_ = record.photo;
        // Stricter than the sub-record tabs: those are read only for Unposted alone, while the
        // photo buttons are also off for Resigned.
        const bool groupOfNoPhoto =
            record.node.kind == BrowserNode::Kind::Unposted || record.node.kind == BrowserNode::Kind::Resigned;
        enable(record.editable && !groupOfNoPhoto && !staffNo_.isEmpty());
    }

private:
    void enable(bool on)
    {
        for (QPushButton* b : buttons_)
            b->setEnabled(on);
    }

    void choose()
    {
        frame_.choosePhoto(QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif *.png);;(*.bmp);;(*.jpg);;(*.gif)"), chosen_);
    }

    // Stores the chosen picture under the stored staff number. On success shown_ takes the new
    // picture, so that the next store or delete is compared with what is stored now. An error
    // leaves both pictures as they were, and the user can try again.
    void store()
    {
        if (chosen_.isEmpty()) {
            Dialogs::Message(QStringLiteral("请先点击“搜索”选择照片！"), MsgButtons::Ok, MsgIcon::Information, kSystemTitle);
            return;
        }
        try {
            // Only over the picture the record was opened with; a refusal keeps the chosen one on screen.
            cmdlYGDA().InsertYGZP(MainConnection(), staffNo_, chosen_, {}, shown_);
            shown_ = chosen_;
        } catch (const AppError& e) {
            StaffUi::ShowError(e.message(), Dialogs::AppTitle());
        }
    }

    // The clearing follows the delete call, so an exception skips it and the picture stays on
    // screen. After a success a chosen but unsaved picture is dropped too, and 保存 asks for a new
    // choice.
    void remove()
    {
        try {
            cmdlYGDA().DeleteYGZP(MainConnection(), staffNo_, shown_);
            shown_.clear();
            chosen_.clear();
            frame_.image->clear();
        } catch (const AppError& e) {
            StaffUi::ShowError(e.message(), Dialogs::AppTitle());
        }
    }

    StaffUi::PhotoFrame frame_;
    QPushButton* buttons_[3] = {};
    QString staffNo_;   // the stored record's number
    QByteArray chosen_;  // the picture chosen for it, not yet stored
    QByteArray shown_;   // the stored picture as last shown or stored here; empty when none
};

}  // namespace

// Fills in what the four plain lists have in common: table, grid, buttons and row source. Fields,
// checks and the reload and delete settings keep their defaults until the caller sets them.
SubRecordTabSetup RecordListSetup(RecordList list, const SubRecords::Table& table, const QString& format, int idColumn,
                                  RecordListRows rows)
{
    struct Names {
        const char16_t* grid;
        const char16_t* add;
        const char16_t* save;
        const char16_t* remove;
    };
    static const Names names[] = {{u"MSFlexGrid2", u"comJAdd", u"comJSave", u"comJDel"},
                                  {u"MSFlexGrid3", u"comYAdd", u"comYSave", u"comYDel"},
                                  {u"MSFlexGrid4", u"comGAdd", u"comGSave", u"comGDel"},
                                  {u"MSFlexGrid1", u"Command2", u"Command3", u"Command4"}};
    // The enum's value is the index, so the rows above must stand in the order of RecordList, and
    // a new value needs its own row.
    const Names& n = names[static_cast<int>(list)];
    SubRecordTabSetup s;
    s.table = table;
    s.grid = QString::fromUtf16(n.grid);
    s.format = format;
    s.idColumn = idColumn;
    s.addButton = QString::fromUtf16(n.add);
    s.saveButton = QString::fromUtf16(n.save);
    s.deleteButton = QString::fromUtf16(n.remove);
    s.rows = std::move(rows);
    return s;
}

std::function<std::optional<SubRecordRefusal>(const SubRecordTab&)> CertificateNameCheck(const QString& message)
{
    return [message](const SubRecordTab& tab) -> std::optional<SubRecordRefusal> {
        // The text is trimmed first, so a name made of blanks is refused as well. Combo2 is the
        // control name that CertificateFields gives this field.
        if (tab.text(QStringLiteral("操作证")).trimmed().isEmpty())
            return SubRecordRefusal{message, Dialogs::ExeTitle(), MsgIcon::Information, QStringLiteral("Combo2")};
        return std::nullopt;
    };
}

// The base that KeptBy, OfKind and PeriodPart build on: each takes a field by value and returns
// the changed copy, so the calls can be nested in one expression. gridColumn counts from 0 at 序,
// as in the format.
SubRecordField TabField(const char* column, const char* control, const char* caption, int gridColumn, int line)
{
    SubRecordField f;
    f.column = QString::fromUtf8(column);
    f.control = QString::fromUtf8(control);
    f.caption = QString::fromUtf8(caption);
    f.gridColumn = gridColumn;
    f.line = line;
    return f;
}

// The arguments say what is kept while the fields say what is cleared, hence the negation. With
// add = false and remove = true, clearedByAdd is true and clearedByDelete is false.
SubRecordField KeptBy(SubRecordField f, bool add, bool remove)
{
    f.clearedByAdd = !add;
    f.clearedByDelete = !remove;
    return f;
}

SubRecordField OfKind(SubRecordField f, Kind kind)
{
    f.kind = kind;
    return f;
}

// Marks one end of a period; Start and End are used as a pair on the same grid column.
SubRecordField PeriodPart(SubRecordField f, Period part)
{
    f.period = part;
    return f;
}

// One flag rules both actions on the period: with true neither adding nor deleting empties it,
// with false both do.
std::vector<SubRecordField> WorkHistoryFields(bool periodKept)
{
    return {KeptBy(PeriodPart(TabField("起始日期", "txtGTime_0", "工作起止时间 从", 1, 0), Period::Start), periodKept, periodKept),
            KeptBy(PeriodPart(TabField("终止日期", "txtGTime_1", "到", 1, 0), Period::End), periodKept, periodKept),
            TabField("公司名称", "txtGName", "单位名称", 2, 0),
            TabField("职位描述", "txtGZW", "职位描述", 3, 1),
            TabField("离职原因", "txtGLZ", "离职原因", 4, 2),
            TabField("证明人", "txtZMR", "证明人", 5, 2)};
}

std::vector<SubRecordField> CertificateFields()
{
    SubRecordField name = OfKind(TabField("操作证", "Combo2", "操作证", 1, 0), Kind::Lookup);
    // Selects which kind of lookup entries the box offers; it equals the column name here but is a
    // separate setting.
    name.lookupKind = QStringLiteral("操作证");
    return {name,
            KeptBy(OfKind(TabField("审证日期", "DTPicker1", "审证日期", 2, 0), Kind::PickedDate), true, true),
            KeptBy(OfKind(TabField("有效期限", "DTPicker2", "有效期限", 3, 0), Kind::PickedDate), true, true),
            TabField("审证单位", "Text3", "审证单位", 4, 1)};
}

std::vector<RecordTabPage> RecordTabPages()
{
    // The numbers are indexes into the screen's tab widget. 5 is left out because the screen
    // itself shows the posts on that tab.
    return {{1, relations()}, {2, education()}, {3, workHistory()}, {4, certificates()}, {6, rewards()}};
}

void RegisterSubRecordParts()
{
    // A second registration would give each later screen two of each part, so repeated calls
    // return at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddRecordEditorPart([](frm员工信息编辑& form) { return std::make_unique<SubRecordPart>(form); });
    AddRecordEditorPart([](frm员工信息编辑& form) { return std::make_unique<PhotoPart>(form); });
}
