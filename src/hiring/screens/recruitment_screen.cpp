/*
 * Runs the recruitment register: a list of candidates on the right, a five-tab record on the left,
 * and a separate dialog for applying a candidate to a post. A click in the list reads the
 * candidate from the database, fills the pages from fields_, and setShown then makes him the
 * current one through loadedNo_ and loaded_, which saving, photos, sub-records and review work on.
 * newMode_ switches the same pages to entering a new candidate, whose number becomes loadedNo_
 * once the insert succeeds. Two panes float over the list, one for the review verdict and one for
 * editing lookup lists. The dialog needs CandidateNo set before Form_Load. Handlers that touch the
 * database catch exceptions themselves and pass them to report.
 */
#include "hiring/screens/RecruitmentScreen.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/DateHint.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/screens/WidgetFactory.h"
#include "staff/record_saves.h"
#include "staff/screens/SubRecordTab.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Recruitment;

namespace {

const QString kTitle2008 = QStringLiteral("禾舟2008版");
const QString kPromptTitle = QStringLiteral("提示");
// Tab captions by page index, in step with Picture: entries 0 and 1 are the two field pages,
// entries 2 to 4 the sub-record panes in the order of setups in buildUi. Reordering one without
// the other puts a caption over the wrong page.
const QStringList kPages = {QStringLiteral("基本信息"), QStringLiteral("附属信息"), QStringLiteral("社会关系"),
                            QStringLiteral("教育经历"), QStringLiteral("工作经历")};

// Returns void, so a handler can write "return inform(...)" to show the notice and stop in one
// statement.
void inform(const QString& text, const QString& title = Dialogs::AppTitle())
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::Information, title);
}

// A failure caught by a handler: the database's numbered error, or the refusal's own message.
void report(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return ShowNumberedError(*db, kPromptTitle);
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        // The icon is chosen by comparing the message text with two constants, so the code that
        // throws has to use those same constants for the critical icon to appear. Other refusals
        // get the information icon.
        const bool critical = app->message() == kDuplicateNumber || app->message() == kNumberIsStaff;
        Dialogs::Message(app->message(), MsgButtons::Ok, critical ? MsgIcon::Critical : MsgIcon::Information,
                         Dialogs::AppTitle());
        return;
    }
    Dialogs::Message(QString::fromLocal8Bit(e.what()), MsgButtons::Ok, MsgIcon::Information, kPromptTitle);
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    QPushButton* b = Make::Button(parent, name, caption);
    // Qt makes push buttons inside a dialog auto-default, and Enter in a line edit would then
    // press one of them. Turning it off leaves Enter without such a side effect.
    b->setAutoDefault(false);
    return b;
}

QLabel* caption(const QString& text, bool required, QWidget* parent)
{
    // The red star is markup, which QLabel detects by itself; a caption without the star stays
    // plain text.
    auto* l = new QLabel(required ? text + QStringLiteral("<font color=\"red\">*</font>") : text, parent);
    return l;
}

// Reads a page control as text whatever its kind. A combo box with nothing chosen gives an empty
// string, and so does a widget of a kind not handled here, so a new kind of field needs a branch
// both here and in setControlText.
QString controlText(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    return {};
}

void setControlText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Whether the pages hold what is stored: an empty date box keeps the stored date, so it changes nothing.
bool sameAsStored(const CandidateFields& page, const CandidateFields& stored)
{
    // Walks the candidate columns rather than the widgets, so sex and marital status, which
    // pageFields adds from buttons, can be compared too. The first difference ends the walk.
    for (const CandidateColumn& c : CandidateColumns()) {
        const QString a = page.value(c.name);
        const QString b = stored.value(c.name);
        if (c.kind == CandidateColumn::Kind::Date) {
            // Dates are compared after parsing, so another spelling of the same day is no change.
            // The exemption for an empty box covers dates alone: an emptied text box whose stored
            // value is not empty counts as a change.
            if (!a.isEmpty() && ParseTypedDate(a) != ParseTypedDate(b))
                return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The three sub-record panes

SubRecordField paneField(const char* column, const char* control, const char* label, int gridColumn, int line)
{
    SubRecordField f;
    f.column = QString::fromUtf8(column);
    f.control = QString::fromUtf8(control);
    f.caption = QString::fromUtf8(label);
    f.gridColumn = gridColumn;
    f.line = line;
    return f;
}

// Collects what the three panes have in common, so each pane supplies just its table, headings,
// fields and wording. The word passed as what is put into the notices: 社会关系 gives "社会关系新增成功!"
// after an insert.
SubRecordTabSetup pane(const SubRecords::Table& table, const char* grid, const QString& format, int idColumn,
                       const char* prefix, std::vector<SubRecordField> fields, const QString& what)
{
    SubRecordTabSetup s;
    s.table = table;
    s.grid = QString::fromUtf8(grid);
    s.format = format;
    s.idColumn = idColumn;
    // The prefix forms the object names of the buttons: "J" gives comJAdd, comJSave and comJDel.
    s.addButton = QStringLiteral("com%1Add").arg(QString::fromUtf8(prefix));
    s.saveButton = QStringLiteral("com%1Save").arg(QString::fromUtf8(prefix));
    s.deleteButton = QStringLiteral("com%1Del").arg(QString::fromUtf8(prefix));
    s.fields = std::move(fields);
    // The lambda holds a reference to the table, not a copy, and runs long after this function has
    // returned. The table passed in therefore has to outlive the tab.
    s.rows = [&table](Database& db, const QVariant& owner) { return SubRecordRows(db, table, owner.toString()); };
    // The right to write is asked for again whenever the guard runs, with the user and owner of
    // that moment, and not remembered from when the candidate was shown. An empty result lets the
    // write go on.
    s.writeGuard = [](const SubRecordTab& tab) -> std::optional<SubRecordRefusal> {
        if (const std::optional<QString> r = CandidateWriteRefusal(MainConnection(), CurrentClerkUser(), tab.owner().toString()))
            return SubRecordRefusal{*r, kTitle2008, MsgIcon::Information, {}};
        return std::nullopt;
    };
    // Outside add mode there has to be a held row to save into; without one the save is refused.
    // what is captured by value, because the parameter is gone by the time the check runs.
    s.check = [what](const SubRecordTab& tab) -> std::optional<SubRecordRefusal> {
        if (!tab.inAddMode() && !tab.heldRow())
            return SubRecordRefusal{QStringLiteral("没有可以编辑的%1信息,请重新选择或新增信息!").arg(what), kTitle2008,
                                    MsgIcon::Information, {}};
        return std::nullopt;
    };
    s.reloadAfterWrite = true;
    s.modeByAddOnly = true;
    s.cancelAddCaption = QStringLiteral("取消");
    s.deleteQuestion = QStringLiteral("是否要删除所选的%1?").arg(what);
    s.deleteTitle = Dialogs::AppTitle();
    s.deleteIcon = MsgIcon::Information;
    s.insertedNotice = QStringLiteral("%1新增成功!").arg(what);
    s.updatedNotice = QStringLiteral("%1修改成功!").arg(what);
    s.deletedNotice = QStringLiteral("删除成功!");
    s.noticeTitle = kTitle2008;
    s.emptyRowNotice = QStringLiteral("没有可以编辑的信息,请重新设置!");
    // No candidate shown, or a new one not saved yet: he has no staff number to file rows under.
    s.noOwnerAdd = SubRecordRefusal{QStringLiteral("员工工号为空,不能填写%1信息!").arg(what), kTitle2008, MsgIcon::Information, {}};
    s.noOwnerSave =
        SubRecordRefusal{QStringLiteral("没有可以编辑的员工信息,请重新选择员工信息!"), kTitle2008, MsgIcon::Information, {}};
    s.noRowDeleteNotice = QStringLiteral("没有可以删除的信息,请重新选择!");
    return s;
}

// Nothing typed into any box of an insert.
std::function<std::optional<SubRecordRefusal>(const SubRecordTab&)> withEmptyCheck(
    std::function<std::optional<SubRecordRefusal>(const SubRecordTab&)> check, QStringList columns)
{
    // The given check goes first and its refusal wins. After that, in add mode, one non-empty
    // column is enough to pass; if all are empty the insert is refused. An update of a held row
    // skips the second test, so emptying its boxes is not stopped here.
    return [check, columns](const SubRecordTab& tab) -> std::optional<SubRecordRefusal> {
        if (std::optional<SubRecordRefusal> r = check(tab))
            return r;
        if (tab.inAddMode()) {
            for (const QString& c : columns)
                if (!tab.text(c).isEmpty())
                    return std::nullopt;
            return SubRecordRefusal{QStringLiteral("无新增信息,请重新输入!"), kTitle2008, MsgIcon::Information, {}};
        }
        return std::nullopt;
    };
}

SubRecordTabSetup relationsPane()
{
    // The id column is 7 because the format string ends in a bar: 序号 is column 0, 联系电话 is column
    // 6, and the unnamed column after the last bar holds the row's id. A heading added before it
    // moves the id column by one.
    SubRecordTabSetup s = pane(Recruitment::RelationsTable(), "MSFlexGrid2",
                               QStringLiteral("^序号|<姓名|<所属关系|<从事职业|<家庭地址|<工作单位|<联系电话|"), 7, "J",
                               {paneField("姓名", "txtJName", "姓    名", 1, 0), paneField("关系", "txtJGX", "关    系", 2, 0),
                                paneField("职业", "txtJZY", "从事职业", 3, 1), paneField("联系电话", "txtJPhone", "联系电话", 6, 1),
                                paneField("工作单位", "txtJWork", "工作单位", 5, 2),
                                paneField("家庭地址", "txtJAdderss", "家庭地址", 4, 3)},
                               QStringLiteral("社会关系"));
    // The current check is copied into the wrapper before s.check is overwritten, so the wrapper
    // calls the pane's own check and not itself.
    s.check = withEmptyCheck(s.check, s.table.columns);
    return s;
}

SubRecordTabSetup educationPane()
{
    // Five headings fill columns 0 to 4, which puts the id in column 5. The database column 毕业学校
    // appears under the heading 毕业院校; the field is tied to the grid by its number, 2, and not by
    // that wording.
    SubRecordTabSetup s = pane(Recruitment::EducationTable(), "MSFlexGrid3",
                               QStringLiteral("^序号|<学习时间|<毕业院校|<专  业|<学  历|"), 5, "Y",
                               {paneField("学习时间", "txtYTime", "学习时间", 1, 0),
                                paneField("毕业学校", "txtYShoocl", "毕业学校", 2, 1), paneField("专业", "txtYZY", "专    业", 3, 2),
                                paneField("学历", "txtYXL", "学    历", 4, 2)},
                               QStringLiteral("教育经历"));
    s.check = withEmptyCheck(s.check, s.table.columns);
    return s;
}

SubRecordTabSetup workHistoryPane()
{
    // The boxes stand in a different order from the grid: 公司名称 comes before 职位描述 here but is grid
    // column 3, after 职位描述 in column 2. The six headings fill columns 0 to 5 and leave 6 for the
    // id.
    SubRecordTabSetup s = pane(Recruitment::WorkHistoryTable(), "MSFlexGrid4",
                               QStringLiteral("^序号|<工作时间|<职位描述|<公司名称|<离职原因|<证明人|"), 6, "G",
                               {paneField("工作时间", "txtGTime", "工作时间", 1, 0),
                                paneField("公司名称", "txtGName", "公司名称", 3, 1),
                                paneField("职位描述", "txtGZW", "职位描述", 2, 2), paneField("离职原因", "txtGLZ", "离职原因", 4, 3),
                                paneField("证明人", "txtGZMR", "证 明 人", 5, 3)},
                               QStringLiteral("工作经历"));
    s.check = withEmptyCheck(s.check, s.table.columns);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Building the screen

frm招聘员工信息::frm招聘员工信息(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm招聘员工信息"));
    setWindowTitle(QStringLiteral("招聘员工信息"));
    buildUi();
    connectHandlers();
    // Form.Load
    CenterInMainWindow(this);
    // A failed lookup read is reported and the screen still opens; the lists not reached stay
    // empty. LoadCandidateList handles its own failure, so it stands outside this block.
    try {
        Database& db = MainConnection();
        for (const RegisterLookup& l : RegisterLookups())
            fillCombo(combos_.value(l.combo), LookupValues(db, l.kind));
    } catch (const std::exception& e) {
        report(e);
    }
    LoadCandidateList();
    laNumber->clear();
    showPage(0);
    updateButtons();
}

void frm招聘员工信息::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    Picture[0] = buildBasicPage();
    Picture[1] = buildExtraPage();
    // Sub-record pane i sits on page i + 2. For i = 1 that is the education pane: it goes into
    // Picture[3], gets the object name Picture4 and the caption kPages[3].
    const SubRecordTabSetup setups[3] = {relationsPane(), educationPane(), workHistoryPane()};
    for (int i = 0; i < 3; ++i) {
        Picture[i + 2] = new QWidget;
        auto* l = new QVBoxLayout(Picture[i + 2]);
        auto* frame = new QGroupBox(Picture[i + 2]);
        auto* fl = new QVBoxLayout(frame);
        panes_[i] = new SubRecordTab(setups[i], frame);
        fl->addWidget(panes_[i]);
        l->addWidget(frame);
    }
    for (int i = 0; i < 5; ++i) {
        Picture[i]->setObjectName(QStringLiteral("Picture%1").arg(i + 1));
        TabStrip1->addTab(Picture[i], kPages[i]);
    }
    body->addWidget(TabStrip1, 5);

    Frame1 = new QGroupBox(QStringLiteral("招聘员工档案查询"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* right = new QVBoxLayout(Frame1);
    MSFlexGrid1 = new FlexGrid(Frame1);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    right->addWidget(MSFlexGrid1, 1);
    auto* buttons = new QHBoxLayout;
    comAdd = button(QStringLiteral("comAdd"), QStringLiteral("新增"), Frame1);
    comSave = button(QStringLiteral("comSave"), QStringLiteral("确定"), Frame1);
    comDel = button(QStringLiteral("comDel"), QStringLiteral("删除"), Frame1);
    comRG = button(QStringLiteral("comRG"), QStringLiteral("拟入岗"), Frame1);
    comSH = button(QStringLiteral("comSH"), QStringLiteral("审核"), Frame1);
    comClose = button(QStringLiteral("comClose"), QStringLiteral("退出"), Frame1);
    for (QPushButton* b : {comAdd, comSave, comDel, comRG, comSH, comClose})
        buttons->addWidget(b);
    right->addLayout(buttons);
    // The floating panes are made children of Frame1 but are not put into its layout, so they can
    // lie over the list without taking room from it.
    buildPanes(Frame1);
    body->addWidget(Frame1, 6);

    StatusBar1 = MakeUserStatusBar(this);
    outer->addWidget(StatusBar1);
    resize(840, 554);
}

// Besides placing the controls, this page fills fields_, the map from database column to control
// through which the record is read, cleared and shown. A box that is not registered there is not
// saved with the record.
QWidget* frm招聘员工信息::buildBasicPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* grid = new QGridLayout;
    layout->addLayout(grid, 1);
    auto* note = new QLabel(QStringLiteral("<font color=\"red\">带红色*符号的为必填项</font>"), page);
    note->setObjectName(QStringLiteral("Label21"));
    grid->addWidget(note, 0, 0, 1, 3);
    int row = 1;
    // One call makes one row: caption, control and, if link is 0 or more, an edit button in the
    // third column. The link number is the key LookupOfLink later uses to find the list to edit,
    // so it has to agree with that table and is not a running count; 拟从事工种 has 9 between 1 and 2.
    const auto add = [&](const QString& text, bool required, QWidget* w, int link = -1) {
        grid->addWidget(caption(text, required, page), row, 0);
        grid->addWidget(w, row, 1);
        if (link >= 0) {
            auto* edit = new QPushButton(QStringLiteral("编 辑"), page);
            edit->setObjectName(QStringLiteral("labEdit_%1").arg(link));
            edit->setFlat(true);
            edit->setCursor(Qt::PointingHandCursor);
            edit->setStyleSheet(QStringLiteral("color: blue; border: none;"));
            // link is captured by value because the lambda outlives this call of add.
            connect(edit, &QPushButton::clicked, this, [this, link] { labEdit_Click(link); });
            grid->addWidget(edit, row, 2);
        }
        ++row;
    };
    const auto text = [&](const char16_t* column, const char* control) { return fieldEdit(column, control, page); };
    const auto combo = [&](const char16_t* column, const char* control) { return fieldCombo(column, control, page); };
    txtNumber = text(u"工号", "txtNumber");
    add(QStringLiteral("员工编号"), true, txtNumber);
    add(QStringLiteral("员工姓名"), true, text(u"姓名", "txtName"));
    add(QStringLiteral("身份证号"), false, text(u"身份证号码", "txtID"));
    auto* sex = new QWidget(page);
    auto* sexRow = new QHBoxLayout(sex);
    sexRow->setContentsMargins(0, 0, 0, 0);
    optMan = new QRadioButton(QStringLiteral("男 性"), sex);
    optMan->setObjectName(QStringLiteral("optMan"));
    optWomen = new QRadioButton(QStringLiteral("女 性"), sex);
    optWomen->setObjectName(QStringLiteral("optWomen"));
    // One of the two has to be checked from the start, since pageFields reads anything but a
    // checked optMan as 女.
    optMan->setChecked(true);
    sexRow->addWidget(optMan);
    sexRow->addWidget(optWomen);
    add(QStringLiteral("性    别"), true, sex);
    add(QStringLiteral("员工类别"), true, combo(u"员工类别", "cobLB"));
    add(QStringLiteral("出生日期"), false, text(u"出生日期", "txtBirth"));
    add(QStringLiteral("籍    贯"), false, combo(u"籍贯", "cobJG"), 0);
    add(QStringLiteral("民    族"), false, combo(u"民族", "cobMZ"), 1);
    add(QStringLiteral("拟从事工种"), false, combo(u"工种", "cobGZ"), 9);
    add(QStringLiteral("入职日期"), false, text(u"入职日期", "txtRZ_Date"));
    add(QStringLiteral("社保卡号"), false, text(u"社保卡号", "txtSBK"));
    add(QStringLiteral("拟合同类型"), false, combo(u"合同类型", "cobHTLX"), 2);
    add(QStringLiteral("拟岗位薪资"), false, text(u"岗位薪金", "txtGWXZ"));
    auto* benefits = Make::MultiLine(page, QStringLiteral("txtFLDY"));
    benefits->setMaximumHeight(60);
    // fieldEdit makes one-line boxes only, so this multi-line box is registered by hand under its
    // column name.
    fields_.insert(QStringLiteral("福利待遇"), benefits);
    add(QStringLiteral("拟福利待遇"), false, benefits);
    grid->setRowStretch(row, 1);
    // fields_ hands back plain widgets, hence the casts. The keys have to be those given to
    // fieldEdit above: an unknown key gives a null pointer, which the next line would dereference.
    for (QLineEdit* date : {qobject_cast<QLineEdit*>(fields_.value(QStringLiteral("出生日期"))),
                            qobject_cast<QLineEdit*>(fields_.value(QStringLiteral("入职日期")))})
        date->setPlaceholderText(kDateHint);

    auto* side = new QVBoxLayout;
    auto* photo = new QGroupBox(QStringLiteral("员工照片"), page);
    photo->setObjectName(QStringLiteral("Frame2"));
    auto* photoRow = new QHBoxLayout(photo);
    Image1 = new QLabel(photo);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The fixed size is also the size showPhoto scales pictures to.
    Image1->setFixedSize(87, 107);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    photoRow->addWidget(Image1);
    auto* photoButtons = new QVBoxLayout;
    const QStringList captions = {QStringLiteral("搜索"), QStringLiteral("保存"), QStringLiteral("删除")};
    for (int i = 0; i < 3; ++i) {
        comImage[i] = button(QStringLiteral("comImage_%1").arg(i), captions[i], photo);
        photoButtons->addWidget(comImage[i]);
        connect(comImage[i], &QPushButton::clicked, this, [this, i] { comImage_Click(i); });
    }
    photoRow->addLayout(photoButtons);
    side->addWidget(photo);
    auto* posts = new QGroupBox(QStringLiteral("员工岗位信息"), page);
    posts->setObjectName(QStringLiteral("Frame3"));
    auto* postsLayout = new QVBoxLayout(posts);
    // Text1 shows the candidate's posts as text from the database. It is read-only and stays out
    // of fields_, so it takes no part in saving or in the comparison before a pass.
    Text1 = Make::MultiLine(posts, QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    postsLayout->addWidget(Text1);
    side->addWidget(posts, 1);
    layout->addLayout(side);
    return page;
}

// Creating a box and registering it are one step, so a field made this way is at once covered by
// pageFields, clearRecord and showCandidate. The key is the column name and has to be unique over
// both pages, because a second insert would replace the first control.
QLineEdit* frm招聘员工信息::fieldEdit(const char16_t* column, const char* control, QWidget* page)
{
    QLineEdit* e = Make::Edit(page, QString::fromUtf8(control));
    fields_.insert(QString::fromUtf16(column), e);
    return e;
}

QComboBox* frm招聘员工信息::fieldCombo(const char16_t* column, const char* control, QWidget* page)
{
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromUtf8(control));
    c->setMinimumContentsLength(6);
    fields_.insert(QString::fromUtf16(column), c);
    // Combo boxes are kept a second time under their object name, because the lookup table names
    // the box to fill that way while the record goes by column.
    combos_.insert(c->objectName(), c);
    return c;
}

// The left half counts rows with row, the right half with second. second starts at 1, below the
// number line, so 家庭地址 stands beside 户口驻地 in row 1 and 体重 beside 身高 in row 5. The remark comes
// last on the left and spans both halves, in row 12.
QWidget* frm招聘员工信息::buildExtraPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const auto text = [&](const char16_t* column, const char* control) { return fieldEdit(column, control, page); };
    const auto combo = [&](const char16_t* column, const char* control) { return fieldCombo(column, control, page); };
    const auto link = [&](int index) {
        auto* edit = new QPushButton(QStringLiteral("编 辑"), page);
        edit->setObjectName(QStringLiteral("labEdit_%1").arg(index));
        edit->setFlat(true);
        edit->setCursor(Qt::PointingHandCursor);
        edit->setStyleSheet(QStringLiteral("color: blue; border: none;"));
        connect(edit, &QPushButton::clicked, this, [this, index] { labEdit_Click(index); });
        return edit;
    };
    int row = 0;
    const auto left = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(label, page), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    laNumber = new QLabel(page);
    laNumber->setObjectName(QStringLiteral("laNumber"));
    laNumber->setStyleSheet(QStringLiteral("color: blue;"));
    grid->addWidget(new QLabel(QStringLiteral("员工编号"), page), row, 0);
    grid->addWidget(laNumber, row++, 1, 1, 4);
    left(QStringLiteral("户口驻地"), text(u"户口所在地", "txtHK"));
    left(QStringLiteral("手机号码"), text(u"手机号码", "txtTelPhone"));
    left(QStringLiteral("政治面貌"), text(u"政治面貌", "txtZZ"));
    auto* marital = new QWidget(page);
    auto* maritalRow = new QHBoxLayout(marital);
    maritalRow->setContentsMargins(0, 0, 0, 0);
    chYH = new QCheckBox(QStringLiteral("已婚"), marital);
    chYH->setObjectName(QStringLiteral("chYH"));
    chWH = new QCheckBox(QStringLiteral("未婚"), marital);
    chWH->setObjectName(QStringLiteral("chWH"));
    // Unmarried is the starting state, as in clearRecord. The two boxes are plain check boxes that
    // do not exclude each other by themselves; maritalClicked keeps them opposite.
    chWH->setChecked(true);
    maritalRow->addWidget(chYH);
    maritalRow->addWidget(chWH);
    left(QStringLiteral("婚姻状况"), marital);
    left(QStringLiteral("身    高"), text(u"身高", "txtSG"));
    left(QStringLiteral("视    力"), text(u"视力", "txtSL"));
    left(QStringLiteral("血    型"), combo(u"血型", "cobBlood"), link(4));
    left(QStringLiteral("宗教信仰"), combo(u"宗教信仰", "cobZJ"), link(5));
    left(QStringLiteral("学    历"), combo(u"学历", "cobXL"), link(6));
    left(QStringLiteral("专    业"), combo(u"专业", "cobZY"), link(7));
    left(QStringLiteral("语言能力"), combo(u"语言能力", "cobLanguage"), link(8));
    auto* memo = Make::MultiLine(page, QStringLiteral("txtMeno"));
    fields_.insert(QStringLiteral("备注"), memo);
    grid->addWidget(new QLabel(QStringLiteral("备    注"), page), row, 0);
    grid->addWidget(memo, row, 1, 1, 4);
    grid->setRowStretch(row, 1);
    int second = 1;
    const auto add2 = [&](const QString& label, QWidget* w) {
        grid->addWidget(new QLabel(label, page), second, 3);
        grid->addWidget(w, second++, 4);
    };
    add2(QStringLiteral("家庭地址"), text(u"家庭地址", "txtAddress"));
    add2(QStringLiteral("家庭电话"), text(u"家庭电话", "txtPhone"));
    add2(QStringLiteral("银行帐号"), text(u"银行帐号", "txtBankNumber"));
    add2(QStringLiteral("开户银行"), text(u"开户银行", "txtBank"));
    add2(QStringLiteral("体    重"), text(u"体重", "txtTZ"));
    add2(QStringLiteral("职    称"), text(u"职称", "txtZC"));
    return page;
}

void frm招聘员工信息::buildPanes(QWidget* frame)
{
    // The review pane over the list.
    Frame8 = new QGroupBox(QStringLiteral("审核信息"), frame);
    Frame8->setObjectName(QStringLiteral("Frame8"));
    // The pane lies over the grid, and without a filled background the list could show through
    // between its controls.
    Frame8->setAutoFillBackground(true);
    auto* g = new QGridLayout(Frame8);
    txtSH_Number = Make::Edit(Frame8, QStringLiteral("txtSH_Number"));
    // The number under review is for display; comSH_Save_Click works from reviewNo_ and not from
    // this box.
    txtSH_Number->setEnabled(false);
    QFont bold = txtSH_Number->font();
    bold.setBold(true);
    txtSH_Number->setFont(bold);
    txtSH_Name = Make::Edit(Frame8, QStringLiteral("txtSH_Name"));
    txtSH_GWFL = Make::Edit(Frame8, QStringLiteral("txtSH_GWFL"));
    txtSH_GWMC = Make::Edit(Frame8, QStringLiteral("txtSH_GWMC"));
    for (QLineEdit* e : {txtSH_Name, txtSH_GWFL, txtSH_GWMC})
        e->setReadOnly(true);
    g->addWidget(new QLabel(QStringLiteral("员工工号"), Frame8), 0, 0);
    g->addWidget(txtSH_Number, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("员工姓名"), Frame8), 0, 2);
    g->addWidget(txtSH_Name, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("岗位分类"), Frame8), 1, 0);
    g->addWidget(txtSH_GWFL, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("岗位名称"), Frame8), 1, 2);
    g->addWidget(txtSH_GWMC, 1, 3);
    Option2 = new QRadioButton(QStringLiteral("未通过审核"), Frame8);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option1 = new QRadioButton(QStringLiteral("通过审核"), Frame8);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2->setChecked(true);
    g->addWidget(Option2, 2, 0, 1, 2);
    g->addWidget(Option1, 2, 2, 1, 2);
    labSH = new QLabel(QStringLiteral("设置员工卡号"), Frame8);
    labSH->setObjectName(QStringLiteral("labSH_59"));
    txtSH_YGKH = Make::Edit(Frame8, QStringLiteral("txtSH_YGKH"));
    // Hidden to match Option2 being checked. The toggled handler of Option1 is connected later, so
    // the starting state has to be set here by hand.
    labSH->hide();
    txtSH_YGKH->hide();
    g->addWidget(labSH, 3, 0);
    g->addWidget(txtSH_YGKH, 3, 1, 1, 3);
    comSH_Save = button(QStringLiteral("comSH_Save"), QStringLiteral("确定"), Frame8);
    comSH_Close = button(QStringLiteral("comSH_Close"), QStringLiteral("退出"), Frame8);
    g->addWidget(comSH_Save, 4, 1);
    g->addWidget(comSH_Close, 4, 3);
    Frame8->adjustSize();
    Frame8->move(58, 182);
    Frame8->hide();

    // The lookup-list pane over the list.
    Frame4 = new QGroupBox(QStringLiteral("编辑信息"), frame);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(Frame4);
    List1 = new QListWidget(Frame4);
    List1->setObjectName(QStringLiteral("List1"));
    chAdd = new QCheckBox(QStringLiteral("新增"), Frame4);
    chAdd->setObjectName(QStringLiteral("chAdd"));
    chAdd->setChecked(true);
    txtAdd = Make::Edit(Frame4, QStringLiteral("txtAdd"));
    comAdd_B = button(QStringLiteral("comAdd_B"), QStringLiteral("上传(&C)"), Frame4);
    comDel_B = button(QStringLiteral("comDel_B"), QStringLiteral("删除(&D)"), Frame4);
    // chAdd is ticked above while its handler is not yet connected, so the delete button that goes
    // with the unticked state is turned off here.
    comDel_B->setEnabled(false);
    comClose_B = button(QStringLiteral("comClose_B"), QStringLiteral("退出(&E)"), Frame4);
    v->addWidget(List1, 1);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(chAdd);
    addRow->addWidget(txtAdd, 1);
    v->addLayout(addRow);
    auto* b = new QHBoxLayout;
    for (QPushButton* x : {comAdd_B, comDel_B, comClose_B})
        b->addWidget(x);
    v->addLayout(b);
    Frame4->resize(std::max(189, Frame4->sizeHint().width()), 237);
    Frame4->move(16, 218);
    Frame4->hide();
}

void frm招聘员工信息::connectHandlers()
{
    connect(TabStrip1, &QTabWidget::currentChanged, this, [this](int i) { showPage(i); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(comAdd, &QPushButton::clicked, this, [this] { comAdd_Click(); });
    connect(comSave, &QPushButton::clicked, this, [this] { comSave_Click(); });
    connect(comDel, &QPushButton::clicked, this, [this] { comDel_Click(); });
    connect(comRG, &QPushButton::clicked, this, [this] { comRG_Click(); });
    connect(comSH, &QPushButton::clicked, this, [this] { comSH_Click(); });
    connect(comClose, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // textChanged also fires when code sets the box, so laNumber follows both typing and clearing.
    // Code that wants another text in laNumber has to set it after txtNumber.
    connect(txtNumber, &QLineEdit::textChanged, this, [this](const QString& t) { laNumber->setText(t); });
    // clicked fires for the user's clicks and not for setChecked, so loading a record can set both
    // boxes without calling maritalClicked.
    connect(chWH, &QCheckBox::clicked, this, [this] { maritalClicked(chWH); });
    connect(chYH, &QCheckBox::clicked, this, [this] { maritalClicked(chYH); });
    // toggled reports both directions, and choosing Option2 unchecks Option1, so this one handler
    // shows the card number for a pass and hides it for a refusal.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        labSH->setVisible(on);
        txtSH_YGKH->setVisible(on);
    });
    connect(comSH_Save, &QPushButton::clicked, this, [this] { comSH_Save_Click(); });
    connect(comSH_Close, &QPushButton::clicked, this, [this] { Frame8->hide(); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { txtAdd->setText(item->text()); });
    // The tick decides which of the two buttons works: ticked for adding a value, unticked for
    // deleting one.
    connect(chAdd, &QCheckBox::toggled, this, [this](bool on) {
        comAdd_B->setEnabled(on);
        comDel_B->setEnabled(!on);
    });
    connect(comAdd_B, &QPushButton::clicked, this, [this] { comAdd_B_Click(); });
    connect(comDel_B, &QPushButton::clicked, this, [this] { comDel_B_Click(); });
    connect(comClose_B, &QPushButton::clicked, this, [this] {
        Frame4->hide();
        Frame4->lower();
    });
}

// ---------------------------------------------------------------------------------------------------
// State

void frm招聘员工信息::Form_Activate()
{
    // A candidate being entered keeps what is typed; otherwise the list shows what others saved meanwhile.
    if (newMode_)
        return;
    LoadCandidateList();
    selectCandidateRow(loadedNo_);
}

bool frm招聘员工信息::inNewMode() const
{
    return newMode_;
}

// Ignores an index outside 0 to 4, including the -1 that QTabWidget reports when it has no current
// tab.
void frm招聘员工信息::showPage(int index)
{
    if (index < 0 || index > 4)
        return;
    // Changing the tab emits currentChanged, which calls this method again with the same index.
    // The comparison ends it there, since the second call finds the tab already current.
    if (TabStrip1->currentIndex() != index)
        TabStrip1->setCurrentIndex(index);
    Picture[index]->raise();
}

// Derives the state of the buttons from loadedNo_ and newMode_, so it has to run after either
// changes. Post and review need a stored candidate. The number can be typed in new mode only,
// because it identifies the stored record.
void frm招聘员工信息::updateButtons()
{
    const bool shown = !loadedNo_.isEmpty() && !newMode_;
    comRG->setEnabled(shown);
    comSH->setEnabled(shown);
    comAdd->setText(newMode_ ? QStringLiteral("取消") : QStringLiteral("新增"));
    txtNumber->setEnabled(newMode_);
    QFont f = txtNumber->font();
    f.setBold(!newMode_ && shown);
    txtNumber->setFont(f);
}

// The one place that changes which candidate is current: number and row are set together and all
// that depends on them is brought in line. An empty number means nobody. Callers set newMode_
// first, because updateButtons at the end reads it.
void frm招聘员工信息::setShown(const QString& number, const SqlRow& row)
{
    loadedNo_ = number;
    loaded_ = row;
    // The review pane belongs to one candidate, so it closes when another is shown. Otherwise a
    // verdict could be given on somebody other than the one on the pages.
    if (reviewNo_ != number)
        closeReviewPane();
    // The photo chosen for one candidate never lands on another.
    pendingPath_.clear();
    pendingPhoto_.clear();
    showSubRecords();
    updateButtons();
}

void frm招聘员工信息::closeReviewPane()
{
    Frame8->hide();
    reviewNo_.clear();
}

void frm招聘员工信息::showSubRecords()
{
    if (loadedNo_.isEmpty()) {
        for (SubRecordTab* p : panes_)
            p->clearOwner();
        return;
    }
    try {
        // The right to write is worked out once and used for all three panes, so they agree on
        // whether they can be edited.
        const bool writable = !CandidateWriteRefusal(MainConnection(), CurrentClerkUser(), loadedNo_).has_value();
        for (SubRecordTab* p : panes_)
            p->showOwner(loadedNo_, writable);
    } catch (const std::exception& e) {
        report(e);
    }
}

// Changes the display and photoShown_ only; storedPhoto_ and pendingPhoto_ are left to the
// callers. Data that cannot be decoded counts as no photo, so deletePhoto then finds nothing to
// delete.
void frm招聘员工信息::showPhoto(const QByteArray& data)
{
    QPixmap picture;
    photoShown_ = !data.isEmpty() && picture.loadFromData(data);
    if (!photoShown_) {
        Image1->clear();
        return;
    }
    // The picture is stretched to fill the label: a square one of 600 by 600 becomes 87 by 107.
    Image1->setPixmap(picture.scaled(Image1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void frm招聘员工信息::fillCombo(QComboBox* box, const QStringList& values)
{
    // combos_ returns null for a name it does not hold, so a lookup without a box on this screen
    // is passed over.
    if (!box)
        return;
    box->clear();
    box->addItems(values);
    // Adding entries to an empty combo box makes Qt select the first one. Without this line that
    // entry would be taken as a choice and saved.
    box->setCurrentIndex(-1);
}

// Gathers the record from the controls under their database column names. Sex and marital status
// come from buttons that are not in fields_, so they are added apart. If both marital boxes were
// ticked, 未婚 would win, and with neither ticked the value is empty.
Recruitment::CandidateFields frm招聘员工信息::pageFields() const
{
    CandidateFields f;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        f.insert(it.key(), controlText(it.value()));
    f.insert(QStringLiteral("性别"), optMan->isChecked() ? QStringLiteral("男") : QStringLiteral("女"));
    f.insert(QStringLiteral("婚姻状况"), chWH->isChecked()   ? QStringLiteral("未婚")
                                         : chYH->isChecked() ? QStringLiteral("已婚")
                                                             : QString());
    return f;
}

// Empties the pages but leaves loadedNo_ alone, so callers follow it with setShown. Otherwise a
// save would write the emptied pages over the candidate still current.
void frm招聘员工信息::clearRecord()
{
    for (QWidget* w : fields_)
        setControlText(w, QString());
    optMan->setChecked(true);
    chWH->setChecked(true);
    chYH->setChecked(false);
    laNumber->clear();
    Text1->clear();
    // The stored photo goes as well; it is what storePhoto and deletePhoto pass along as the known
    // earlier picture.
    storedPhoto_.clear();
    showPhoto({});
}

// Used when a candidate has left the register, by deletion or by passing review. The empty number
// given to setShown closes the review pane and empties the sub-record panes, and the reloaded list
// no longer relies on the old rows.
void frm招聘员工信息::dropRecord()
{
    clearRecord();
    for (QComboBox* c : combos_)
        c->setCurrentIndex(-1);
    setShown(QString(), SqlRow());
    LoadCandidateList();
}

// Fills the pages but does not make the candidate current; the caller does that through setShown.
// It reads the database for photo and posts and lets a failure through to the caller's handler.
void frm招聘员工信息::showCandidate(const SqlRow& row)
{
    const CandidateFields f = FieldsOfCandidate(row);
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        setControlText(it.value(), f.value(it.key()));
    const QString sex = f.value(QStringLiteral("性别"));
    optMan->setChecked(sex == u"男");
    // Both calls are needed. Qt does not uncheck the checked button of an exclusive group, so for
    // 女 the first call does nothing and checking optWomen makes the switch.
    optWomen->setChecked(sex != u"男");
    const QString marital = f.value(QStringLiteral("婚姻状况"));
    if (marital == u"已婚" || marital == u"未婚") {
        chYH->setChecked(marital == u"已婚");
        chWH->setChecked(marital == u"未婚");
    }
    laNumber->setText(f.value(QStringLiteral("姓名")));
    Database& db = MainConnection();
    storedPhoto_ = PhotoOf(db, row.text(u"工号"));
    showPhoto(storedPhoto_);
    Text1->setPlainText(CandidatePostsText(db, row.text(u"工号")));
}

// Called after the clicked box has changed, so the other takes the opposite. Clicking a ticked 未婚
// unticks it and ticks 已婚; after a click exactly one of the two is ticked.
void frm招聘员工信息::maritalClicked(QCheckBox* clicked)
{
    QCheckBox* other = clicked == chWH ? chYH : chWH;
    other->setChecked(!clicked->isChecked());
}

// ---------------------------------------------------------------------------------------------------
// The candidate list

void frm招聘员工信息::LoadCandidateList()
{
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    // The heading order is relied on elsewhere: currentCandidateRow tests column 1, and column 2
    // is read as the candidate's number when clicking, deleting and selecting.
    MSFlexGrid1->setFormatString(
        QStringLiteral("^序号|<审核情况|<员工工号|<员工姓名|<身  份  证  号|<性 别|<出生日期|<民 族|<籍 贯|<入职日期|"
                       "<员工类别|<工作种类|<合同类型|<学 历"));
    try {
        const std::vector<QStringList> rows = CandidateListRows(MainConnection());
        MSFlexGrid1->setRows(1 + static_cast<int>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            // Row 0 is the heading and column 0 the serial number, so both indexes move by one:
            // rows[2][1] lands in row 3, column 2. Values beyond the last grid column are dropped.
            const int r = static_cast<int>(i) + 1;
            MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
            for (int c = 0; c < rows[i].size() && c + 1 < MSFlexGrid1->Cols(); ++c)
                MSFlexGrid1->setTextMatrix(r, c + 1, rows[i][c]);
        }
    } catch (const std::exception& e) {
        report(e);
    }
    // Stands after the handler, so the headings are fitted even if the read failed.
    AutoFitGridColumns(MSFlexGrid1, this);
}

// Gives the grid row of a real candidate or -1. A list with headings only, a row index outside the
// data rows and a row with an empty second column all count as no candidate, so callers have a
// single test to make.
int frm招聘员工信息::currentCandidateRow() const
{
    const int r = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() < 2 || r < 1 || r >= MSFlexGrid1->Rows() || MSFlexGrid1->TextMatrix(r, 1).isEmpty())
        return -1;
    return r;
}

// Finds the row again by number, because a reloaded list may hold the candidate in another place.
// An empty number or one that is no longer listed leaves the grid as it is.
void frm招聘员工信息::selectCandidateRow(const QString& number)
{
    if (number.isEmpty())
        return;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, 2) == number) {
            MSFlexGrid1->setRow(r);
            return;
        }
}

void frm招聘员工信息::MSFlexGrid1_Click()
{
    const int r = currentCandidateRow();
    if (r < 0)
        return inform(QStringLiteral("没有可以编辑的信息,请重新设置!"));
    const QString number = MSFlexGrid1->TextMatrix(r, 2);
    try {
        Database& db = MainConnection();
        const std::optional<SqlRow> row = LoadCandidate(db, number);
        // The list may be older than the database. A candidate who has since been deleted or has
        // passed review is not opened; the list is read again instead.
        if (!row || IsPassed(*row)) {
            inform(kCandidateGone);
            LoadCandidateList();
            return;
        }
        for (QComboBox* c : combos_)
            c->setCurrentIndex(-1);
        showCandidate(*row);
        // Goes before setShown, which updates the buttons from newMode_. Picking a candidate in
        // this way also ends an entry in progress, and what was typed for it is replaced.
        newMode_ = false;
        setShown(number, *row);
    } catch (const std::exception& e) {
        return report(e);
    }
    comSave->setEnabled(true);
    showPage(0);
}

// ---------------------------------------------------------------------------------------------------
// 新增, 确定, 删除

void frm招聘员工信息::comAdd_Click()
{
    if (newMode_) {
        // Leaving new mode keeps what is typed; nothing is shown to save it over until a candidate is picked.
        newMode_ = false;
        updateButtons();
        return;
    }
    clearRecord();
    for (QComboBox* c : combos_)
        c->setCurrentIndex(-1);
    newMode_ = true;
    // No candidate is current while a new one is entered, so photos and the sub-record panes have
    // no owner until the insert has succeeded.
    setShown(QString(), SqlRow());
    showPage(0);
    txtNumber->setFocus();
}

void frm招聘员工信息::comSave_Click()
{
    CandidateFields fields = pageFields();
    if (!newMode_) {
        if (loadedNo_.isEmpty())
            return inform(QStringLiteral("没有可以编辑的信息,请重新选择或新增项目!"));
        // For a stored candidate the number comes from loadedNo_ and not from the box, so what the
        // box holds cannot turn an update onto another record.
        fields.insert(QStringLiteral("工号"), loadedNo_);
    }
    if (const std::optional<Refusal> r = CheckCandidate(fields)) {
        inform(r->message);
        // The refusal names the offending control by object name, so the names given while
        // building the pages are part of the check. An unknown name just leaves the focus where it
        // is.
        if (QWidget* w = findChild<QWidget*>(r->control))
            w->setFocus();
        return;
    }
    try {
        Database& db = MainConnection();
        if (newMode_) {
            const QString number = fields.value(QStringLiteral("工号"));
            const SqlRow stored = InsertCandidate(db, CurrentClerkUser(), fields, GetServerDate());
            // Reached only if the insert succeeded. After a failure the screen stays in new mode
            // with everything typed still there for another try.
            newMode_ = false;
            LoadCandidateList();
            selectCandidateRow(number);
            setShown(number, stored);
            laNumber->setText(fields.value(QStringLiteral("姓名")));
            return;
        }
        // The row as last read goes in with the new fields, and the row returned takes its place
        // as the basis for the next save. setShown is not called, so a photo chosen but not yet
        // stored and an open review pane survive the save.
        loaded_ = UpdateCandidate(db, CurrentClerkUser(), loaded_, fields, GetServerDate());
        inform(QStringLiteral("保存完毕!"));
        LoadCandidateList();
        selectCandidateRow(loadedNo_);
        updateButtons();
    } catch (const std::exception& e) {
        report(e);
    }
}

// Works on the row selected in the list, which need not be the candidate shown on the pages. Live
// applications are tested before the question, so the clerk is not asked about a deletion that
// would be refused.
void frm招聘员工信息::comDel_Click()
{
    const int r = currentCandidateRow();
    if (r < 0)
        return inform(QStringLiteral("没有可以编辑的信息,请重新选择!"));
    const QString number = MSFlexGrid1->TextMatrix(r, 2);
    try {
        Database& db = MainConnection();
        if (!LiveApplications(db, number).empty())
            return inform(LiveApplicationRefusal(number));
        if (Dialogs::Message(QStringLiteral("是否要删除  工号=") + number + QStringLiteral("的信息？"), MsgButtons::YesNo,
                             MsgIcon::Information) != MsgResult::Yes)
            return;
        DeleteCandidate(db, CurrentClerkUser(), number);
    } catch (const std::exception& e) {
        return report(e);
    }
    // Reached only after a successful deletion: cancelling, a refusal and an error have all
    // returned above.
    dropRecord();
    inform(QStringLiteral("删除成功!"));
}

// ---------------------------------------------------------------------------------------------------
// 拟入岗 and 审核

void frm招聘员工信息::comRG_Click()
{
    if (loadedNo_.isEmpty() || newMode_)
        return inform(QStringLiteral("没有可以选择的员工信息,请重新选择!"));
    frm招聘人员岗位编辑 dialog(this);
    // Form_Load reads CandidateNo, so the number has to be set between constructing the dialog and
    // loading it.
    dialog.CandidateNo = loadedNo_;
    dialog.Form_Load();
    dialog.exec();
    try {
        // Read again however the dialog was closed, because a withdrawal inside it is stored at
        // once and stays even if the clerk then leaves with 退出.
        Text1->setPlainText(CandidatePostsText(MainConnection(), loadedNo_));
    } catch (const std::exception& e) {
        report(e);
    }
}

void frm招聘员工信息::comSH_Click()
{
    if (loadedNo_.isEmpty() || newMode_)
        return inform(QStringLiteral("没有可以审核的信息,请重新选择!"), kTitle2008);
    try {
        Database& db = MainConnection();
        // A pass needs a post to put the person in, so a candidate without applications does not
        // get as far as the review pane.
        if (!HasApplications(db, loadedNo_))
            return inform(QStringLiteral("员工还未入岗,不能进行审核!"), kTitle2008);
        const std::optional<SqlRow> row = LoadCandidate(db, loadedNo_);
        txtSH_Number->setText(loadedNo_);
        txtSH_Name->setText(row ? row->text(u"姓名") : QString());
        if (const std::optional<ReviewPost> post = ReviewPostOf(db, loadedNo_)) {
            txtSH_GWFL->setText(post->category);
            txtSH_GWMC->setText(post->name);
        }
    } catch (const std::exception& e) {
        return report(e);
    }
    // Set only once the reads have succeeded. comSH_Save_Click does nothing while reviewNo_ is
    // empty.
    reviewNo_ = loadedNo_;
    Frame8->adjustSize();
    Frame8->show();
    Frame8->raise();
}

void frm招聘员工信息::comSH_Save_Click()
{
    if (reviewNo_.isEmpty())
        return;
    try {
        Database& db = MainConnection();
        // A refusal takes effect here and returns; the questions below concern a pass only. The
        // list is read again so that its review column shows the verdict.
        if (!Option1->isChecked()) {
            RefuseCandidate(db, CurrentClerkUser(), reviewNo_, GetServerDate());
            LoadCandidateList();
            selectCandidateRow(loadedNo_);
            return;
        }
        // The record is made from the candidate as stored: what is typed but not saved would be lost.
        const std::optional<SqlRow> row = LoadCandidate(db, reviewNo_);
        // The pages can be compared only while they show the candidate under review, hence the
        // test on the two numbers.
        if (row && reviewNo_ == loadedNo_ && !sameAsStored(pageFields(), FieldsOfCandidate(*row)))
            return inform(QStringLiteral("该员工的信息已修改但尚未保存，请先保存后再审核！"), kTitle2008);
        // A former employee coming back is the clerk's call, asked before anything is written.
        if (row) {
            const auto former = StaffRecord::FormerEmployeeWithIdNumber(db, row->text(u"身份证号码"));
            if (former && Dialogs::Message(StaffRecord::FormerEmployeeQuestion(*former), MsgButtons::YesNo, MsgIcon::Question,
                                           kTitle2008) != MsgResult::Yes)
                return;
        }
        // The card number goes along as typed; whether it is acceptable is left to PassCandidate,
        // and a failure there leaves the pane and the record as they are.
        PassCandidate(db, CurrentClerkUser(), reviewNo_, txtSH_YGKH->text(), GetServerDate());
    } catch (const std::exception& e) {
        return report(e);
    }
    // He is an employee now: the register no longer shows him.
    dropRecord();
    inform(QStringLiteral("审核成功,员工数据已经进入人事员工档案中!"), kTitle2008);
}

// ---------------------------------------------------------------------------------------------------
// Lookup lists

void frm招聘员工信息::labEdit_Click(int index)
{
    const RegisterLookup* lookup = LookupOfLink(index);
    if (!lookup)
        return;
    editedLink_ = index;
    txtAdd->clear();
    Frame4->show();
    Frame4->raise();
    List1->clear();
    // The entries come from the combo box and not from the database. The box is used without a
    // null test, so a lookup reachable by an edit link has to name a combo box made by fieldCombo.
    const QComboBox* box = combos_.value(lookup->combo);
    for (int i = 0; i < box->count(); ++i)
        List1->addItem(box->itemText(i));
}

// Brings the combo box in line with the database after a change to its list. It does not catch
// exceptions; both callers run it inside their own handlers.
void frm招聘员工信息::reloadComboList()
{
    const RegisterLookup* lookup = LookupOfLink(editedLink_);
    if (!lookup)
        return;
    QComboBox* box = combos_.value(lookup->combo);
    // The value chosen stays chosen while the list still holds it.
    const QString chosen = controlText(box);
    fillCombo(box, LookupValues(MainConnection(), lookup->kind));
    // If the chosen value was the one deleted, it is no longer found and the box ends up with no
    // choice.
    setControlText(box, chosen);
}

void frm招聘员工信息::comAdd_B_Click()
{
    const RegisterLookup* lookup = LookupOfLink(editedLink_);
    if (!lookup)
        return;
    const QString value = txtAdd->text();
    if (value.isEmpty())
        return inform(QStringLiteral("上传信息为空!"));
    // Duplicates are caught against the list on display, before the database is asked.
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->text() == value)
            return inform(kLookupDuplicate);
    try {
        AddLookupValue(MainConnection(), CurrentClerkUser(), lookup->kind, value);
        List1->addItem(value.trimmed());
        reloadComboList();
    } catch (const std::exception& e) {
        return report(e);
    }
    inform(QStringLiteral("上传完毕!"));
    // The box goes back to the entry selected in the list, or to empty if none is, so the value
    // just added is not left there to be sent twice.
    txtAdd->setText(List1->currentItem() && List1->currentItem()->isSelected() ? List1->currentItem()->text() : QString());
}

void frm招聘员工信息::comDel_B_Click()
{
    const RegisterLookup* lookup = LookupOfLink(editedLink_);
    if (!lookup)
        return;
    QListWidgetItem* item = List1->currentItem();
    // Qt can keep a current item that is not selected, so both are tested; otherwise an entry
    // nobody had picked could be deleted.
    if (!item || !item->isSelected())
        return inform(QStringLiteral("没有可删除的信息,请重新选择!"));
    txtAdd->clear();
    try {
        DeleteLookupValue(MainConnection(), CurrentClerkUser(), lookup->kind, item->text());
        // The database deletion goes first, so an entry it refuses stays in the list. takeItem
        // hands over ownership, which is why the item is deleted here.
        delete List1->takeItem(List1->row(item));
        // Removing an item makes a neighbour current. Without its selection, a second press of the
        // button asks for a new choice instead of deleting that neighbour.
        List1->clearSelection();
        reloadComboList();
    } catch (const std::exception& e) {
        report(e);
    }
}

// ---------------------------------------------------------------------------------------------------
// Photo

void frm招聘员工信息::comImage_Click(int index)
{
    switch (index) {
    case 0: return choosePhoto();
    case 1: return storePhoto();
    case 2: return deletePhoto();
    default: return;
    }
}

// Loads a picture for preview only; nothing is written until storePhoto. The name is tested first,
// then whether the content can be decoded. The pending photo is replaced after both tests have
// passed, so a bad choice leaves an earlier one in place.
void frm招聘员工信息::choosePhoto()
{
    const QString path = Dialogs::OpenFile(QStringLiteral("选择员工照片"),
                                           QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.gif *.png)"), pendingPath_);
    if (path.isEmpty())
        return;
    if (PhotoExtension(path).isEmpty())
        return inform(QStringLiteral("只能选择图片文件（bmp、jpg、jpeg、gif、png）！"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return inform(QStringLiteral("无法读取文件：") + path);
    const QByteArray data = file.readAll();
    QPixmap picture;
    if (!picture.loadFromData(data))
        return inform(QStringLiteral("所选文件不是可以显示的图片！"));
    pendingPath_ = path;
    pendingPhoto_ = data;
    showPhoto(data);
}

void frm招聘员工信息::storePhoto()
{
    if (loadedNo_.isEmpty())
        return inform(QStringLiteral("员工编号为空,不能保存图片!"));
    if (pendingPhoto_.isEmpty())
        return inform(QStringLiteral("没有选择新的照片，请先点击“搜索”选择照片！"));
    try {
        // The extension comes from the path chosen, which is why path and data are kept and
        // cleared as a pair.
        StorePhoto(MainConnection(), CurrentClerkUser(), loadedNo_, pendingPhoto_, PhotoExtension(pendingPath_), storedPhoto_);
    } catch (const std::exception& e) {
        return report(e);
    }
    // The new photo is now the stored one, and a later change starts from it. After a failure this
    // is skipped and the pending photo stays for another try.
    storedPhoto_ = pendingPhoto_;
    pendingPath_.clear();
    pendingPhoto_.clear();
    inform(QStringLiteral("照片保存成功!"));
}

void frm招聘员工信息::deletePhoto()
{
    if (loadedNo_.isEmpty())
        return inform(QStringLiteral("请选择需要删除照片的员工信息"));
    if (!photoShown_)
        return inform(QStringLiteral("没有您可以删除的任何图片"));
    if (Dialogs::Message(QStringLiteral("确实要删除该照片?"), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    try {
        DeletePhoto(MainConnection(), CurrentClerkUser(), loadedNo_, storedPhoto_);
    } catch (const std::exception& e) {
        return report(e);
    }
    storedPhoto_.clear();
    // A photo chosen but not stored is dropped too, so a later press of the save button cannot
    // bring it back unnoticed.
    pendingPath_.clear();
    pendingPhoto_.clear();
    showPhoto({});
}

void frm招聘员工信息::showError(const std::exception& e)
{
    report(e);
}

// ---------------------------------------------------------------------------------------------------
// frm招聘人员岗位编辑

frm招聘人员岗位编辑::frm招聘人员岗位编辑(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm招聘人员岗位编辑"));
    setWindowTitle(QStringLiteral("招聘人员岗位编辑"));
    auto* g = new QGridLayout(this);
    int row = 0;
    const auto add = [&](const QString& label, QWidget* w) {
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(w, row++, 1);
    };
    txtNumber = Make::Edit(this, QStringLiteral("txtNumber"));
    txtNumber->setEnabled(false);
    add(QStringLiteral("员工编号"), txtNumber);
    dtpIn = new QDateEdit(this);
    dtpIn->setObjectName(QStringLiteral("dtpIn"));
    dtpIn->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    dtpIn->setCalendarPopup(true);
    add(QStringLiteral("入岗日期"), dtpIn);
    auto* dept = new QWidget(this);
    auto* deptRow = new QHBoxLayout(dept);
    deptRow->setContentsMargins(0, 0, 0, 0);
    deptRow->setSpacing(0);
    txtBM = Make::Edit(dept, QStringLiteral("txtBM"));
    // The name can be set through the tree only, which keeps it in step with deptCode_, the value
    // that saving and the list of posts rely on.
    txtBM->setReadOnly(true);
    comOK = new QToolButton(dept);
    comOK->setObjectName(QStringLiteral("comOK"));
    comOK->setArrowType(Qt::DownArrow);
    deptRow->addWidget(txtBM, 1);
    deptRow->addWidget(comOK);
    add(QStringLiteral("部门信息"), dept);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumHeight(160);
    TreeView1->hide();
    // The tree has a grid row of its own, 3, between the department in row 2 and the post in row
    // 4. While hidden it takes up no height there.
    g->addWidget(TreeView1, row++, 1);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    add(QStringLiteral("岗位信息"), Combo1);
    txtRGSM = Make::MultiLine(this, QStringLiteral("txtRGSM"));
    txtRGSM->setMaximumHeight(60);
    add(QStringLiteral("入岗说明"), txtRGSM);
    txtMemo = Make::MultiLine(this, QStringLiteral("txtMemo"));
    txtMemo->setMaximumHeight(60);
    add(QStringLiteral("备注信息"), txtMemo);
    Check2 = new QCheckBox(QStringLiteral("主要岗位"), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setStyleSheet(QStringLiteral("color: red;"));
    Check2->setChecked(true);
    g->addWidget(Check2, row++, 1);
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setMaximumHeight(70);
    add(QStringLiteral("已拟入岗位"), List2);
    auto* buttons = new QHBoxLayout;
    cmdWithdraw = button(QStringLiteral("cmdWithdraw"), QStringLiteral("撤销拟入岗"), this);
    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("确定"), this);
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("退出"), this);
    buttons->addWidget(cmdWithdraw);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    g->addLayout(buttons, row, 0, 1, 2);

    connect(comOK, &QToolButton::clicked, this, [this] { showTree(TreeView1->isHidden()); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    TakeKeysAsDropDown(TreeView1, [this] { showTree(false); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdWithdraw, &QPushButton::clicked, this, [this] { cmdWithdraw_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { reject(); });
}

// Everything is in one block, so a failure skips the steps after it: without the department tree,
// for example, the live applications are not listed either. The start date is preset from the
// server's clock and not the workstation's.
void frm招聘人员岗位编辑::Form_Load()
{
    try {
        Database& db = MainConnection();
        dtpIn->setDate(GetServerDate().date());
        // Before his pass a candidate has no staff record: the number shows alone, with its blank.
        txtNumber->setText(CandidateNo + u' ' + GetName(CandidateNo));
        FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::LengthThenCode));
        TreeView1->expandAll();
        loadLiveApplications();
    } catch (const std::exception& e) {
        report(e);
    }
}

// The dialog grows for the tree and gives the room back once the tree is hidden again.
void frm招聘人员岗位编辑::showTree(bool on)
{
    TreeView1->setVisible(on);
    // The layout is brought up to date first, so that sizeHint already counts the tree as shown or
    // hidden. The width stays as the clerk set it.
    layout()->activate();
    resize(width(), sizeHint().height());
}

QString frm招聘人员岗位编辑::GetName(const QString& staffNo) const
{
    return TextOf(MainConnection().scalar(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = ?"), {staffNo}));
}

void frm招聘人员岗位编辑::loadLiveApplications()
{
    List2->clear();
    for (const LiveApplication& a : LiveApplications(MainConnection(), CandidateNo)) {
        auto* item = new QListWidgetItem(a.text, List2);
        // The row shows the text, while the post code travels with it as item data;
        // cmdWithdraw_Click needs the code to say which application is meant.
        item->setData(Qt::UserRole, a.post);
    }
}

// Picking a department fixes deptCode_ and refills the posts with those free in it. The old posts
// are cleared before the read, so after a failure none of another department's posts can be
// chosen.
void frm招聘人员岗位编辑::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    txtBM->setText(node->text(0));
    deptCode_ = DepartmentCodeOf(node);
    showTree(false);
    Combo1->clear();
    try {
        for (const FreePost& p : FreePostsOf(MainConnection(), deptCode_))
            Combo1->addItem(p.text, p.code);
    } catch (const std::exception& e) {
        report(e);
    }
    // Nothing is preselected, so that the test in cmdSave_Click makes the clerk choose a post
    // himself.
    Combo1->setCurrentIndex(-1);
}

void frm招聘人员岗位编辑::cmdSave_Click()
{
    if (deptCode_.isEmpty())
        return inform(QStringLiteral("请选择部门信息!"));
    if (Combo1->currentIndex() < 0)
        return inform(QStringLiteral("请选择岗位信息!"));
    Application a;
    a.candidate = CandidateNo;
    // The post is identified by the code stored with the entry, not by the text shown.
    a.post = Combo1->currentData().toString();
    a.main = Check2->isChecked();
    a.start = dtpIn->date();
    a.note = txtRGSM->toPlainText();
    a.remark = txtMemo->toPlainText();
    try {
        AddApplication(MainConnection(), CurrentClerkUser(), a, GetServerDate());
    } catch (const std::exception& e) {
        return report(e);
    }
    // Set only after the application has been stored. An error returns earlier and leaves the
    // dialog open with its entries.
    saved_ = true;
    inform(QStringLiteral("员工岗位设置成功!"));
    accept();
}

// Takes effect at once and leaves the dialog open, so several applications can be withdrawn in
// turn. The list is then read from the database again.
void frm招聘人员岗位编辑::cmdWithdraw_Click()
{
    QListWidgetItem* item = List2->currentItem();
    if (!item || !item->isSelected())
        return inform(QStringLiteral("请选择需要撤销的拟入岗位!"));
    if (Dialogs::Message(QStringLiteral("是否撤销拟入岗位“%1”?").arg(item->text()), MsgButtons::YesNo,
                         MsgIcon::Question) != MsgResult::Yes)
        return;
    try {
        WithdrawApplication(MainConnection(), CurrentClerkUser(), CandidateNo, item->data(Qt::UserRole).toString(),
                            GetServerDate());
        loadLiveApplications();
        // The post is free again: it is offered once more.
        if (!deptCode_.isEmpty()) {
            Combo1->clear();
            for (const FreePost& p : FreePostsOf(MainConnection(), deptCode_))
                Combo1->addItem(p.text, p.code);
            Combo1->setCurrentIndex(-1);
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

void RegisterRecruitmentScreens()
{
    // No menu item opens the register: its command carries the screen's own name.
    RegisterUnreachableScreen(QStringLiteral("芸台"), QStringLiteral("frm招聘员工信息"), QStringLiteral("招聘员工信息"),
                              [] { OpenChildScreen<frm招聘员工信息>(); });
}
