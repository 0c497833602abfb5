/*
 * Builds a read-only page for one staff record and fills it from the database. A static table of
 * rows drives the layout: each entry becomes a widget that is stored under its object name, and
 * loading later finds the widget by the same name through the column catalogue. The staff number
 * box is the page's only key: it must hold the number before a load, and the record, the post, the
 * lists and the photo are all looked up by it. A load first empties everything, so nothing of one
 * employee stays beside the data of another.
 */
#include "staff/screens/record_view.h"

#include "staff/record_catalogue.h"
#include "staff/record_checks.h"
#include "staff/record_saves.h"

#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/FormHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

using namespace StaffRecord;

namespace {

// One caption and control of a row of the page; a check box carries its own caption.
struct Entry {
    // Empty for check boxes and composite panels, which get no label in front of them.
    const char16_t* caption;
    // Object name handed to makeControl; it decides which kind of widget is built and is the key
    // for finding it later.
    const char* control;
    // Text set after the control, such as CM; it is an empty string rather than null, because
    // buildPanel reads its first character.
    const char16_t* unit = u"";
};

// A row of the page, or a section caption when section is set.
struct PageRow {
    // Null for an ordinary row. When it is set, buildPanel adds only the heading and ignores the
    // entries.
    const char16_t* section;
    std::vector<Entry> entries;
};

// The page in top to bottom order. Position matters: buildPanel counts these rows, headings
// included, to decide which ones stand beside the photo, so a row inserted among the first six
// pushes the sixth below it.
const std::vector<PageRow>& pageRows()
{
    static const std::vector<PageRow> rows = {
        {nullptr, {{u"员工编号", "txtNumber"}, {u"员工姓名", "txtName"}, {u"英文名", "txtEName"}}},
        {nullptr, {{u"身份证号", "txtID"}, {u"出生日期", "txtBirth"}, {u"性    别", "optMan"}}},
        {nullptr, {{u"籍    贯", "cobJG"}, {u"民    族", "cobMZ"}, {u"婚姻状况", "Combo5"}}},
        {nullptr, {{u"户籍地址", "txtHK"}, {u"户籍所属街道", "txtHjjd"}, {u"户籍地邮编", "txtHjyb"}}},
        {nullptr, {{u"居住地地址", "txtAddress"}, {u"居住地所属街道", "txtJdjd"}, {u"居住地邮编", "Text8"}}},
        {nullptr, {{u"居住地电话", "txtPhone"}, {u"手机号码", "txtTelPhone"}, {u"政治面貌", "Combo3"}}},
        {nullptr, {{u"文化程度", "cobXL"}, {u"外语水平", "cobLanguage"}, {u"专    业", "txtZY"}}},
        {nullptr, {{u"毕业院校", "txtBYYX"}, {u"参加工作日期", "TxtGZRQ"}, {u"职    称", "cobZC"}}},
        {nullptr, {{u"户口类型", "cobHKLX"}, {u"技术能级", "cobJSNJ"}, {u"入党年月", "Text7"}}},
        {nullptr,
         {{u"身    高", "txtSG", u"CM"},
          {u"体    重", "txtTZ", u"KG"},
          {u"视    力", "txtSL"},
          {u"血型", "cobBlood"},
          {u"宗    教", "cobZJ"},
          {u"主要工种", "cobGZ"}}},
        {nullptr, {{u"社保卡号", "txtSBK"}, {u"社保基数", "Text6"}, {u"公积金帐号", "Text4"}, {u"公积金基数", "Text5"}}},
        {nullptr, {{u"", "Check4"}, {u"", "Picture3"}, {u"", "Check5"}, {u"", "Picture4"}}},
        {nullptr,
         {{u"健康状况", "Text17"}, {u"健康证/体检日期", "Text11"}, {u"传染病史", "Text10"}, {u"临时居住证、签发日期", "Text12"}}},
        {u"入职信息", {}},
        {nullptr, {{u"员工类别", "cobLB"}, {u"合同类型", "cobHTLX"}, {u"岗    位", "Combo1"}, {u"入司日期", "txtRZDate"}}},
        {nullptr, {{u"试用截止日期", "Text28"}, {u"转正日期", "Text14"}, {u"录用日期", "txtLyDate"}, {u"基本工资", "txtGWXZ"}}},
        {nullptr,
         {{u"入档日期", "Text15"},
          {u"档案保管期限", "txtDASDate"},
          {u"至", "txtDAEDate"},
          {u"社保缴纳日期", "txtSbDate"},
          {u"公积金缴纳日期 ", "txtGjjdate"}}},
        {nullptr,
         {{u"补充公积金缴纳日期 ", "txtBcgjjDate"},
          {u"退工日期", "txtTgcDate"},
          {u"社保转出日期", "txtSbcDate"},
          {u"公积金转出日期 ", "txtGjjcdate"}}},
        {nullptr,
         {{u"补充公积金转出日期 ", "txtBcgjjcDate"}, {u"员工登记表", "Text16"}, {u"面试评价表", "Text13"}, {u"存档流水号", "Text18"}}},
        {nullptr,
         {{u"福利待遇", "txtFLDY"},
          {u"小时制", "txtGzxss", u"小时"},
          {u"年休假", "txtNxjts", u"小时"},
          {u"", "Check7"},
          {u"", "Check1"},
          {u"", "Check2"},
          {u"", "Check3"},
          {u"", "Check9"}}},
        {nullptr, {{u"原公司", "Text9"}, {u"原职位", "Text29"}, {u"备  注", "Text38"}}},
        {u"劳务公司", {}},
        {nullptr, {{u"劳务代理公司", "Text30"}, {u"代理公司开户银行", "Text31"}}},
        {nullptr, {{u"代理公司银行账号", "Text32"}, {u"劳务代理划账金额", "Text33"}}},
        {u"紧急联系人", {}},
        {nullptr, {{u"联系人", "Text1"}, {u"电    话", "Text2"}, {u"原籍地址", "Text22"}}},
        {u"其他信息", {}},
        {nullptr, {{u"考勤卡号", "txtCard"}, {u"开户银行", "txtBank"}, {u"银行帐号", "txtBankNumber"}}},
        {nullptr, {{u"离职日期", "Text26"}, {u"离职类型", "Combo4"}, {u"离职原因", "Text27"}}},
    };
    return rows;
}

// Check boxes and options show a value; clicking them changes nothing.
void displayOnly(QWidget* w)
{
    // The widget stays enabled, so it is not greyed out. Mouse clicks pass through it, and without
    // focus the space bar cannot toggle it either.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// Only the empty page is built here; data arrives with ShowRecord or with an activation once a
// number is set.
frm员工档案详细显示::frm员工档案详细显示(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm员工档案详细显示"));
    setWindowTitle(QStringLiteral("员工档案"));
    buildUi();
}

void frm员工档案详细显示::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    QAction* quit = Toolbar1->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("退出"));
    connect(quit, &QAction::triggered, this, [this] { CloseScreen(this); });
    layout->addWidget(Toolbar1);
    Picture1 = new QScrollArea(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setWidgetResizable(true);
    Picture1->setWidget(buildPanel());
    layout->addWidget(Picture1, 1);
}

// Builds the widget for one control name: the pair of sex options, a framed panel with its own
// controls, a check box or a read-only box. It is created without a parent and gets one when its
// row's layout joins the page. Single widgets are entered in controls_, while the panels and the
// sex options are reached through members.
QWidget* frm员工档案详细显示::makeControl(const QString& name)
{
    // One entry yields both option buttons. Neither goes into controls_, so clearing and loading
    // set them through ShowSex.
    if (name == u"optMan") {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("Picture5"));
        StaffUi::MakeSexOptions(box, optMan, optWomen);
        displayOnly(optMan);
        displayOnly(optWomen);
        return box;
    }
    if (name == u"Picture3" || name == u"Picture4") {
        auto* panel = new QWidget;
        panel->setObjectName(name);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        // A panel collects the catalogue columns whose frame bears its name and calls makeControl
        // again for each, so the inner controls land in controls_ and are filled like the others.
        for (const Column& c : Columns())
            if (c.frame == name) {
                row->addWidget(new QLabel(c.caption, panel));
                row->addWidget(makeControl(c.control));
            }
        (name == u"Picture3" ? Picture3 : Picture4) = panel;
        // Stays disabled until load finds the matching flag, 兵役 for Picture3 or 残疾人 for Picture4,
        // set in the record.
        panel->setEnabled(false);
        return panel;
    }
    // A name that has no catalogue column still gets a read-only box; load must then fill it by
    // name, since its loop over the columns does not reach it.
    const Column* column = FindControl(name);
    QWidget* w = nullptr;
    if (column && column->widget == Widget::CheckBox) {
        w = new QCheckBox(column->caption);
        displayOnly(w);
    } else {
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        w = edit;
    }
    w->setObjectName(name);
    // Names must be unique on the page: a second insert under the same name would replace the
    // first, which would then no longer be cleared or filled.
    controls_.insert(name, w);
    return w;
}

// Creates everything that load and clearAll later use without checking: the photo labels, the two
// panels, the number and post boxes and one grid per list.
QWidget* frm员工档案详细显示::buildPanel()
{
    Picture2 = new QWidget;
    Picture2->setObjectName(QStringLiteral("Picture2"));
    auto* outer = new QVBoxLayout(Picture2);
    auto* title = new QLabel(QStringLiteral("员工档案"), Picture2);
    title->setObjectName(QStringLiteral("Picture6"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background-color: #3a6ea5; color: white; font-size: 16pt; padding: 4px;"));
    outer->addWidget(title);

    auto* top = new QHBoxLayout;
    auto* fields = new QVBoxLayout;
    top->addLayout(fields, 1);
    photo_ = StaffUi::MakePhotoFrame(Picture2);
    top->addWidget(photo_.frame, 0, Qt::AlignTop);
    outer->addLayout(top);

    // The first rows stand beside the photo; the rest run the full width.
    QVBoxLayout* target = fields;
    int rowNumber = 0;
    for (const PageRow& r : pageRows()) {
        // Rows 1 to 6, ending with the one that starts with 居住地电话, go beside the photo. The row
        // starting with 文化程度 is the seventh and switches the target to the full-width layout.
        if (++rowNumber == 7)
            target = outer;
        if (r.section) {
            target->addWidget(sectionLabel(QString::fromUtf16(r.section), Picture2));
            continue;
        }
        auto* row = new QHBoxLayout;
        for (const Entry& e : r.entries) {
            const QString caption = QString::fromUtf16(e.caption);
            if (!caption.isEmpty())
                row->addWidget(new QLabel(caption, Picture2));
            // Stretch 1 shares the spare width among the controls, while captions and units keep
            // their natural width.
            row->addWidget(makeControl(QString::fromLatin1(e.control)), 1);
            if (*e.unit)
                row->addWidget(new QLabel(QString::fromUtf16(e.unit), Picture2));
        }
        target->addLayout(row);
    }
    // These point to the same widgets as controls_, so they can be looked up only after the rows
    // are built, and ClearControl empties them too.
    txtNumber = qobject_cast<QLineEdit*>(controls_.value(QStringLiteral("txtNumber")));
    Combo1 = qobject_cast<QLineEdit*>(controls_.value(QStringLiteral("Combo1")));

    for (ViewList list : kViewLists) {
        const ViewListLayout l = ViewListLayoutOf(list);
        auto* caption = sectionLabel(l.caption, Picture2);
        caption->setObjectName(l.label);
        auto* grid = new FlexGrid(Picture2);
        grid->setObjectName(l.grid);
        grid->setFormatString(l.format);
        // One row means the header alone, the state of an empty list.
        grid->setRows(1);
        grid->setMinimumHeight(1725 / kTwipsPerPixel);
        // A negative hiddenKey means the list has no key column. Otherwise the column keeps its
        // values at width 0, out of sight.
        if (l.hiddenKey >= 0)
            grid->setColWidth(l.hiddenKey, 0);
        grids_.insert(static_cast<int>(list), grid);
        outer->addWidget(caption);
        outer->addWidget(grid);
    }
    outer->addStretch(1);
    return Picture2;
}

// The number goes into its box first, because load takes it from there, as does each later
// activation.
void frm员工档案详细显示::ShowRecord(const QString& staffNo)
{
    txtNumber->setText(staffNo);
    load();
}

// This empties the staff number as well, after which load returns at once. Check boxes, lists and
// photo are left alone.
void frm员工档案详细显示::ClearControl()
{
    for (QWidget* w : std::as_const(controls_))
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
}

// Resets the whole page except the staff number, which is saved around ClearControl because
// fillList reads it from the box afterwards.
void frm员工档案详细显示::clearAll()
{
    const QString number = txtNumber->text();
    ClearControl();
    txtNumber->setText(number);
    for (QWidget* w : std::as_const(controls_))
        if (auto* b = qobject_cast<QCheckBox*>(w))
            b->setChecked(false);
    // An empty text matches neither sex, so both options end up unchecked.
    StaffUi::ShowSex(optMan, optWomen, QString());
    Picture3->setEnabled(false);
    Picture4->setEnabled(false);
    for (FlexGrid* g : std::as_const(grids_))
        g->setRows(1);
    photo_.image->clear();
    photo_.age->setText(kAgeCaption);
    photo_.workSeniority->setText(kWorkSeniorityCaption);
    photo_.companySeniority->setText(kCompanySeniorityCaption);
}

// Runs for ShowRecord and for each activation. An empty number changes nothing on the page.
// Otherwise the order is: find the row, clear the page, then fill the fields, post, captions,
// lists and photo.
void frm员工档案详细显示::load()
{
    const QString number = txtNumber->text().trimmed();
    if (number.isEmpty())
        return;
    HourglassCursor wait;
    try {
        Database& db = MainConnection();
        const std::optional<SqlRow> row = LoadRecordByStaffNo(db, number);
        if (!row) {
            // What showed before belongs to another employee: it goes.
            clearAll();
            Dialogs::Message(QStringLiteral("未找到匹配数据，请核对！"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("提示"));
            return;
        }
        clearAll();
        const RecordFields fields = FieldsOfRow(*row);
        for (const Column& c : Columns()) {
            // The number is already in its box. A post-list column is skipped because Combo1 takes
            // its text from CurrentPostName below.
            if (!c.inView || c.control == u"txtNumber" || c.widget == Widget::PostList)
                continue;
            const QVariant v = fields.value(c.name);
            if (c.widget == Widget::SexOptions) {
                StaffUi::ShowSex(optMan, optWomen, v.toString());
            } else if (auto* box = qobject_cast<QCheckBox*>(controls_.value(c.control))) {
                // A null or non-numeric value converts to 0 and leaves the box unchecked.
                box->setChecked(v.toInt() != 0);
            } else if (auto* edit = qobject_cast<QLineEdit*>(controls_.value(c.control))) {
                edit->setText(v.toString());
            }
        }
        Picture3->setEnabled(fields.value(QStringLiteral("兵役")).toInt() != 0);
        Picture4->setEnabled(fields.value(QStringLiteral("残疾人")).toInt() != 0);
        // The bank card kept for the employee; without one both stay empty (the record's own bank
        // fields are not shown here).
        qobject_cast<QLineEdit*>(controls_.value(QStringLiteral("txtBank")))->setText(row->text(u"银行"));
        // The result of the cast is used directly, so txtBank and txtBankNumber must remain plain
        // text boxes in pageRows.
        qobject_cast<QLineEdit*>(controls_.value(QStringLiteral("txtBankNumber")))->setText(row->text(u"卡号"));
        Combo1->setText(CurrentPostName(db, number));
        // The years are counted to the server's date, not to the clock of the workstation.
        photo_.showCaptions(fields.value(QStringLiteral("出生日期")).toString(),
                            fields.value(QStringLiteral("参加工作日期")).toString(),
                            fields.value(QStringLiteral("入职日期")).toString(), GetServerDate().date());
        // The four lists of earlier employment report their own failures and the load goes on; a failure
        // of the post, reward or contract list ends the load.
        for (ViewList list : {ViewList::Relations, ViewList::Education, ViewList::WorkHistory, ViewList::Posts,
                              ViewList::Certificates, ViewList::Rewards, ViewList::Contracts}) {
            const bool ownHandling = list != ViewList::Posts && list != ViewList::Rewards && list != ViewList::Contracts;
            // For example, a failure in Relations shows a message and Education follows. A failure
            // in Posts goes to the outer handler, so certificates, rewards, contracts and the
            // photo stay empty as clearAll left them.
            if (!ownHandling) {
                fillList(list);
                continue;
            }
            try {
                fillList(list);
            } catch (const AppError& e) {
                Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("系统提示"));
            }
        }
        photo_.showPhoto(StaffPhoto(db, number));
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information, Dialogs::ExeTitle());
    }
}

// Refills only the post history for the number shown. Nothing is caught here, so a failure reaches
// the caller.
void frm员工档案详细显示::岗位列表()
{
    fillList(ViewList::Posts);
}

// Replaces the rows of one list with those of the number in the box. Errors pass to the caller,
// which lets load decide whether to go on.
void frm员工档案详细显示::fillList(ViewList list)
{
    const ViewListLayout l = ViewListLayoutOf(list);
    FlexGrid* grid = grids_.value(static_cast<int>(list));
    StaffUi::FillNumberedRows(grid, ViewListRows(MainConnection(), list, txtNumber->text().trimmed()));
    if (!l.fit)
        return;
    // Columns widen to their texts, never narrow; unlabelled and hidden key columns stay as they are.
    for (int c = 0; c < grid->Cols(); ++c)
        if (c != l.hiddenKey && !grid->TextMatrix(0, c).trimmed().isEmpty())
            GrowGridColumns(grid, this, c, c, 90);
}

// The window is shown before the number is set. If showing it reloads the previous employee,
// ShowRecord still comes last and puts the requested one on the page.
void ShowStaffRecordView(const QString& staffNo)
{
    frm员工档案详细显示* view = DefaultInstance<frm员工档案详细显示>();
    ShowAsChildWindow(view);
    view->ShowRecord(staffNo);
}
