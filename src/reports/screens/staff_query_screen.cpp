/*
 * Builds a staff query from conditions, sort keys and an optional saved column scheme, runs it and
 * lists the result in MSFlexGrid1. The builder rows and the floating picker feed conditions_ and
 * sorts_, which showChips() draws as removable chips; a click in List2 fills layout_ and lays out
 * the grid. Label1_Click() copies these with scope_ into one QueryRequest, checks it and hands it
 * to ListStaffQuery(). load() has to set scope_ before departments are listed or a query is run.
 * Column 0 of the result grid holds the row number, so layoutTypes_[0] describes grid column 1.
 */
#include "reports/screens/StaffQueryScreen.h"

#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/LookupLists.h"
#include "output/screens/GridSort.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/ColumnSchemes.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/StaffQueryGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>

using namespace ReportUi;

namespace {

// These marks are the tick state itself: toggleTick() and tickedNames() compare the cell text with
// them, so whatever writes column 1 of the scheme grids must use these constants.
const QString kTicked = QStringLiteral("☑");
const QString kUnticked = QStringLiteral("☐");
const QString kInitialFormat = QStringLiteral("<序号|<部门名称           |<岗位名称      ");
constexpr int kMaxConditions = 10;

// Starts with no entry chosen (index -1), which the handlers that add a condition test for. An
// editable list completes typed text in place but does not take it in as a new entry.
QComboBox* makeList(QWidget* parent, const char* name, const QStringList& items, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->addItems(items);
    c->setEditable(editable);
    c->setCurrentIndex(-1);
    if (editable) {
        c->completer()->setCompletionMode(QCompleter::InlineCompletion);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    return c;
}

// The panel is a child of the form but in none of its layouts, so it floats over the other
// controls; showCentred() places it each time it is opened.
QFrame* makePanel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromUtf8(name));
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    f->hide();
    TakeKeysWhileShown(f, [f] { f->hide(); });
    return f;
}

// adjustSize() comes first because the offsets are worked out from the panel's final size. In a
// form 800 wide a panel 300 wide lands at x = 250; a panel 720 wide in a form 600 wide would give
// -60 and is held at 0, so its top left corner stays in view.
void showCentred(QWidget* panel, QWidget* form)
{
    panel->adjustSize();
    panel->move(std::max(0, (form->width() - panel->width()) / 2), std::max(0, (form->height() - panel->height()) / 2));
    panel->show();
    panel->raise();
}

// Drops the code in front of the first blank: "02 技术" gives "技术". Later blanks stay in the name,
// and a text without a blank is returned whole.
QString nodeName(const QTreeWidgetItem* node)
{
    const QString text = node->text(0);
    const int blank = static_cast<int>(text.indexOf(u' '));
    return blank < 0 ? text : text.mid(blank + 1);
}

// Two names 甲 and 乙 become '甲','乙'; an empty list gives an empty text.
QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << u'\'' + n + u'\'';
    return out.join(u',');
}

// Decides which pair of sort codes the layout methods give a column; Age and Service count as
// numbers along with Number.
bool numericType(FieldType t)
{
    return t == FieldType::Number || t == FieldType::Age || t == FieldType::Service;
}

} // namespace

// The handlers read Picture8 and MonthView1 when a click comes, so buildBuilder() can connect to
// them before they are created. load() has to be last because it fills the lists, grids and tree
// built by the steps above it.
frm人事信息查询::frm人事信息查询(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事信息查询"));
    setWindowTitle(QStringLiteral("人事信息查询"));
    MaximiseOnActivation(this);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* tab0 = new QWidget(SSTab1);
    auto* tabLayout = new QVBoxLayout(tab0);
    tabLayout->setContentsMargins(2, 2, 2, 2);

    Picture6 = new QWidget(tab0);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    auto* chips = new QGridLayout(Picture6);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(Make::Label(Picture6, QStringLiteral("条件："), "Label10"), 0, 0, Qt::AlignTop);
    conditionChips_ = new QGridLayout;
    chips->addLayout(conditionChips_, 0, 1);
    chips->addWidget(Make::Label(Picture6, QStringLiteral("排序："), "Label11"), 1, 0, Qt::AlignTop);
    sortChips_ = new QHBoxLayout;
    chips->addLayout(sortChips_, 1, 1);
    auto* picture7 = new QWidget(Picture6);
    picture7->setObjectName(QStringLiteral("Picture7"));
    auto* p7 = new QVBoxLayout(picture7);
    p7->setContentsMargins(0, 0, 0, 0);
    Image2 = MakeLinkLabel(picture7, "Image2", QStringLiteral("▲"));
    Image1 = MakeLinkLabel(picture7, "Image1", QStringLiteral("▼"));
    // Just one of the two arrows shows at a time: Image2 while the builder is open, Image1 while
    // it is folded away. Both handlers below must keep panel and arrows in step.
    Image1->hide();
    p7->addWidget(Image2);
    p7->addWidget(Image1);
    chips->addWidget(picture7, 0, 2, 2, 1, Qt::AlignTop | Qt::AlignRight);
    chips->setColumnStretch(1, 1);
    tabLayout->addWidget(Picture6);
    Picture5 = buildBuilder();
    tabLayout->addWidget(Picture5);
    SSTab1->addTab(tab0, QStringLiteral("  人事基础信息   "));
    SSTab1->addTab(new QWidget(SSTab1), QStringLiteral("    其他信息筛选  "));

    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", kInitialFormat);
    // One heading row and one blank row. MSFlexGrid1_DblClick() recognises the blank row by its
    // empty number cell and leaves it unsorted.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);

    auto* picture4 = new QWidget(this);
    picture4->setObjectName(QStringLiteral("Picture4"));
    auto* p4 = new QHBoxLayout(picture4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->addStretch();
    auto* label15 = MakeLinkLabel(picture4, "Label15", QStringLiteral("选择方案"));
    auto* label9 = MakeLinkLabel(picture4, "Label9", QStringLiteral("输出EXCEL"));
    auto* label8 = MakeLinkLabel(picture4, "Label8", QStringLiteral("退出"));
    p4->addWidget(label15);
    p4->addWidget(label9);
    p4->addWidget(label8);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(SSTab1);
    main->addWidget(MSFlexGrid1, 1);
    main->addWidget(picture4);
    StatusBar1 = MakeUserStatusBar(this);
    main->addWidget(StatusBar1);

    // The build methods are declared to return QWidget*, but the panels come from makePanel() as
    // QFrame, so the casts do not yield null.
    Picture8 = qobject_cast<QFrame*>(buildPicker());
    Picture9 = qobject_cast<QFrame*>(buildSchemePanel());
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->hide();

    connect(Image2, &QPushButton::clicked, this, [this] {
        Picture5->hide();
        Image2->hide();
        Image1->show();
    });
    connect(Image1, &QPushButton::clicked, this, [this] {
        Picture5->show();
        Image1->hide();
        Image2->show();
    });
    connect(label15, &QPushButton::clicked, this, [this] {
        if (Picture9->isVisible())
            Picture9->hide();
        else
            showCentred(Picture9, this);
    });
    connect(label9, &QPushButton::clicked, this, [this] { Label9_Click(); });
    connect(label8, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] { MSFlexGrid1_DblClick(); });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        // The Tag says where the picked date goes: "1", set by the button beside Text1, means
        // Text1. With another Tag the calendar just closes.
        if (MonthView1->property("Tag").toString() == u"1") {
            Text1->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
            Text1->setFocus();
        }
        MonthView1->hide();
    });

    load();
}

frm人事信息查询::~frm人事信息查询() = default;

// Each builder row makes its own kind of condition: text fields go through Image3_Click(), dates
// through Image4_Click() and yes/no fields through Image5_Click(). Nothing is queried until Label1
// is clicked.
QWidget* frm人事信息查询::buildBuilder()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture5"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);

    g->addWidget(Make::Label(panel, QStringLiteral("条件一"), "Label2"), 0, 0);
    Combo2 = makeList(panel, "Combo2", TextConditionFields());
    Combo3 = makeList(panel, "Combo3", QueryOpNames());
    Text2 = Make::Edit(panel, "Text2");
    auto* label13 = MakeLinkLabel(panel, "Label13", QStringLiteral("…"));
    auto* image3 = Make::Button(panel, "Image3", QStringLiteral("添加"));
    g->addWidget(Combo2, 0, 1);
    g->addWidget(Combo3, 0, 2);
    g->addWidget(Text2, 0, 3);
    g->addWidget(label13, 0, 4);
    g->addWidget(image3, 0, 5);

    g->addWidget(Make::Label(panel, QStringLiteral("条件二"), "Label3"), 1, 0);
    Combo9 = makeList(panel, "Combo9", DateConditionFields());
    // Only the first six operators are offered for dates. Taking them from the front keeps each
    // list index equal to the QueryOp value that Image4_Click() casts it to; dropping one from the
    // middle would shift the rest.
    Combo4 = makeList(panel, "Combo4", QueryOpNames().mid(0, 6));
    Text1 = Make::Edit(panel, "Text1");
    auto* command9 = Make::Button(panel, "Command9", QStringLiteral("…"));
    auto* image4 = Make::Button(panel, "Image4", QStringLiteral("添加"));
    g->addWidget(Combo9, 1, 1);
    g->addWidget(Combo4, 1, 2);
    g->addWidget(Text1, 1, 3);
    g->addWidget(command9, 1, 4);
    g->addWidget(image4, 1, 5);

    g->addWidget(Make::Label(panel, QStringLiteral("条件三"), "Label4"), 2, 0);
    Combo10 = makeList(panel, "Combo10", YesNoConditionFields());
    Combo5 = makeList(panel, "Combo5", {QStringLiteral("等于")});
    // Radio buttons exclude each other within one parent, so each pair has a holder of its own. In
    // a shared panel, choosing 降序 would also clear 是 or 否.
    auto* picture2 = new QWidget(panel);
    picture2->setObjectName(QStringLiteral("Picture2"));
    auto* p2 = new QHBoxLayout(picture2);
    p2->setContentsMargins(0, 0, 0, 0);
    Option1 = Make::Option(picture2, "Option1", QStringLiteral("是"));
    Option2 = Make::Option(picture2, "Option2", QStringLiteral("否"));
    Option1->setChecked(true);
    p2->addWidget(Option1);
    p2->addWidget(Option2);
    auto* image5 = Make::Button(panel, "Image5", QStringLiteral("添加"));
    g->addWidget(Combo10, 2, 1);
    g->addWidget(Combo5, 2, 2);
    g->addWidget(picture2, 2, 3);
    g->addWidget(image5, 2, 5);

    g->addWidget(Make::Label(panel, QStringLiteral("排   序"), "Label7"), 3, 0);
    // The sort list is the one editable list, so its text may match no entry; Image6_Click()
    // therefore reads the text and not the index.
    Combo12 = makeList(panel, "Combo12", SortFields(), true);
    auto* picture3 = new QWidget(panel);
    picture3->setObjectName(QStringLiteral("Picture3"));
    auto* p3 = new QHBoxLayout(picture3);
    p3->setContentsMargins(0, 0, 0, 0);
    Option4 = Make::Option(picture3, "Option4", QStringLiteral("升序"));
    Option3 = Make::Option(picture3, "Option3", QStringLiteral("降序"));
    Option4->setChecked(true);
    p3->addWidget(Option4);
    p3->addWidget(Option3);
    auto* image6 = Make::Button(panel, "Image6", QStringLiteral("添加"));
    g->addWidget(Combo12, 3, 1);
    g->addWidget(picture3, 3, 2, 1, 2);
    g->addWidget(image6, 3, 5);

    Check1 = Make::Check(panel, "Check1", QStringLiteral("筛选已离职人员"));
    g->addWidget(Check1, 4, 1);
    auto* picture1 = new QWidget(panel);
    picture1->setObjectName(QStringLiteral("Picture1"));
    auto* p1 = new QHBoxLayout(picture1);
    p1->setContentsMargins(0, 0, 0, 0);
    auto* label6 = MakeLinkLabel(picture1, "Label6", QStringLiteral("清除"));
    auto* label1 = MakeLinkLabel(picture1, "Label1", QStringLiteral("筛选"));
    p1->addWidget(label6);
    p1->addWidget(label1);
    g->addWidget(picture1, 4, 3, 1, 3, Qt::AlignRight);
    g->setColumnStretch(3, 1);

    // activated is sent for a choice by the user only, so Label6_Click() can reset the index
    // without running Combo2_Click() and refilling the picker.
    connect(Combo2, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo2_Click(); });
    connect(label13, &QPushButton::clicked, this, [this] {
        if (Picture8->isVisible())
            Picture8->hide();
        else
            showCentred(Picture8, this);
    });
    connect(command9, &QPushButton::clicked, this, [this] {
        // MonthView1 is a child of the form while Text1 lies deeper inside the tab, so the point
        // under Text1 is converted to form coordinates first.
        const QPoint at = Text1->mapTo(this, QPoint(0, Text1->height()));
        MonthView1->move(at);
        MonthView1->setVisible(!MonthView1->isVisible());
        MonthView1->raise();
        MonthView1->setProperty("Tag", QStringLiteral("1"));
    });
    connect(image3, &QPushButton::clicked, this, [this] { Image3_Click(); });
    connect(image4, &QPushButton::clicked, this, [this] { Image4_Click(); });
    connect(image5, &QPushButton::clicked, this, [this] { Image5_Click(); });
    connect(image6, &QPushButton::clicked, this, [this] { Image6_Click(); });
    connect(label6, &QPushButton::clicked, this, [this] { Label6_Click(); });
    connect(label1, &QPushButton::clicked, this, [this] { Label1_Click(); });
    return panel;
}

// One tree serves every field that offers a list. Combo2_Click() refills it for the chosen field,
// and the tree's "Tag" property tells Label14_Click() what it holds.
QWidget* frm人事信息查询::buildPicker()
{
    QFrame* panel = makePanel(this, "Picture8");
    auto* l = new QVBoxLayout(panel);
    TreeView1 = Make::Tree(panel, "TreeView1");
    TreeView1->setMinimumSize(300, 360);
    l->addWidget(TreeView1);
    auto* label14 = MakeLinkLabel(panel, "Label14", QStringLiteral("确定"));
    l->addWidget(label14, 0, Qt::AlignRight);
    CascadeTicks(TreeView1);
    connect(label14, &QPushButton::clicked, this, [this] { Label14_Click(); });
    return panel;
}

// List2 picks the scheme, and the two grids show its columns and pay items as ticks. Label18 and
// Label19 handle the scheme's name, while Label24 stores the ticks; the two kinds of saving are
// separate.
QWidget* frm人事信息查询::buildSchemePanel()
{
    QFrame* panel = makePanel(this, "Picture9");
    auto* g = new QGridLayout(panel);
    g->addWidget(Make::Label(panel, QStringLiteral("方案名称"), "Label17"), 0, 0);
    Text3 = Make::Edit(panel, "Text3");
    g->addWidget(Text3, 1, 0);
    List2 = new QListWidget(panel);
    List2->setObjectName(QStringLiteral("List2"));
    g->addWidget(List2, 2, 0);
    auto* buttons = new QHBoxLayout;
    Label18 = MakeLinkLabel(panel, "Label18", QStringLiteral("增加"));
    auto* label19 = MakeLinkLabel(panel, "Label19", QStringLiteral("保存"));
    auto* label24 = MakeLinkLabel(panel, "Label24", QStringLiteral("存盘"));
    auto* label20 = MakeLinkLabel(panel, "Label20", QStringLiteral("删除"));
    auto* label22 = MakeLinkLabel(panel, "Label22", QStringLiteral("退出"));
    for (QPushButton* b : {Label18, label19, label24, label20, label22})
        buttons->addWidget(b);
    g->addLayout(buttons, 3, 0, 1, 3);
    g->addWidget(Make::Label(panel, QStringLiteral("选择人事"), "Label16"), 0, 1);
    // The closing bar of the format opens a fourth column without a title. In MSFlexGrid3, load()
    // puts the pay item's number there and sets its width to 0.
    MSFlexGrid2 = Make::Grid(panel, "MSFlexGrid2", QStringLiteral("<序|^选|<列名                 |"));
    HideUntitledLastColumn(*MSFlexGrid2);
    g->addWidget(MSFlexGrid2, 1, 1, 2, 1);
    g->addWidget(Make::Label(panel, QStringLiteral("选择薪资项目"), "Label21"), 0, 2);
    MSFlexGrid3 = Make::Grid(panel, "MSFlexGrid3", QStringLiteral("<序|^选|<列名                 |"));
    g->addWidget(MSFlexGrid3, 1, 2, 2, 1);
    panel->setMinimumSize(720, 460);

    connect(Label18, &QPushButton::clicked, this, [this] { Label18_Click(); });
    connect(label19, &QPushButton::clicked, this, [this] { Label19_Click(); });
    connect(label24, &QPushButton::clicked, this, [this] { Label24_Click(); });
    connect(label20, &QPushButton::clicked, this, [this] { Label20_Click(); });
    connect(label22, &QPushButton::clicked, panel, &QWidget::hide);
    connect(List2, &QListWidget::itemClicked, this, [this] { List2_Click(); });
    // The first click of a double-click has already run List2_Click(), so the scheme is applied by
    // the time the panel closes.
    connect(List2, &QListWidget::itemDoubleClicked, panel, &QWidget::hide);
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { toggleTick(MSFlexGrid2); });
    SetClickKind(MSFlexGrid3, ClickKind::Acts);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { toggleTick(MSFlexGrid3); });
    return panel;
}

// One handler covers all steps, so a failure in one skips those after it: if the pay items cannot
// be read, scope_ keeps its initial value and no departments are listed.
void frm人事信息查询::load()
{
    try {
        Database& db = MainConnection();
        ListSavedSchemes();
        // The column catalogue and the pay items, every row unticked.
        const QStringList& names = QueryCatalogueNames();
        // Row 0 is the heading, so entry i goes to row i + 1; with 30 names the grid has 31 rows.
        MSFlexGrid2->setRows(1 + static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            MSFlexGrid2->setTextMatrix(i + 1, 0, QString::number(i + 1));
            MSFlexGrid2->setTextMatrix(i + 1, 1, kUnticked);
            MSFlexGrid2->setTextMatrix(i + 1, 2, names[i]);
        }
        const auto items = db.rows(QStringLiteral("SELECT 项目编号, 项目名称 FROM 工资项目 ORDER BY 项目编号"));
        MSFlexGrid3->setRows(1 + static_cast<int>(items.size()));
        payItemNames_.clear();
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const SqlRow& r = items[static_cast<size_t>(i)];
            MSFlexGrid3->setTextMatrix(i + 1, 0, QString::number(i + 1));
            MSFlexGrid3->setTextMatrix(i + 1, 1, kUnticked);
            MSFlexGrid3->setTextMatrix(i + 1, 2, r.text(u"项目名称"));
            MSFlexGrid3->setTextMatrix(i + 1, 3, r.text(u"项目编号"));
            // Kept beside the grid so that List2_Click() can tell which pay items of a saved
            // scheme still exist.
            payItemNames_ << r.text(u"项目名称");
        }
        MSFlexGrid3->setColWidth(3, 0);
        // Must precede LoadScopeDepartments(), which chooses between the whole tree and the
        // clerk's own departments by scope_.
        scope_ = ReportScope::ForStaffQuery(db, CurrentClerkUser());
        LoadScopeDepartments();
        MonthView1->setSelectedDate(GetServerDate().date());
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Shows only what the user may query: the full department tree for a company-wide scope, otherwise
// a flat list of the hiring clerk's departments. Image3_Click() checks the picked codes against
// scope_ once more.
void frm人事信息查询::LoadScopeDepartments()
{
    Database& db = MainConnection();
    TreeView1->clear();
    // This Tag is what makes Label14_Click() keep the department codes as well as the names.
    TreeView1->setProperty("Tag", kDepartmentField);
    DepartmentTreeStyle style;
    style.checkable = true;
    if (scope_.company()) {
        FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::LengthThenCode), style);
    } else {
        for (const ReportScope::Department& d : ReportScope::HiringClerkDepartments(db, CurrentPostCode()))
            TreeView1->addTopLevelItem(MakeDepartmentNode(d.code, d.name, style));
    }
}

// Fills the picker with a flat list of unticked entries. The text may lead with a code, which
// nodeName() cuts off again when the entry is picked.
void frm人事信息查询::fillPicker(const QString& tag, const std::vector<std::pair<QString, QString>>& keysAndTexts)
{
    TreeView1->clear();
    TreeView1->setProperty("Tag", tag);
    for (const auto& [key, text] : keysAndTexts) {
        auto* node = new QTreeWidgetItem(QStringList{text});
        // The leading $ marks a node that can be picked; Label14_Click() passes over nodes without
        // it and strips it from the code, so "03" is stored as "$03" and read back as "03".
        node->setData(0, Qt::UserRole, u'$' + key);
        node->setCheckState(0, Qt::Unchecked);
        TreeView1->addTopLevelItem(node);
    }
}

// The picked codes are dropped together with the old tree, so departments chosen earlier cannot
// slip into a condition on another field. A field with no branch below leaves the tree empty, and
// its value is typed into Text2.
void frm人事信息查询::Combo2_Click()
{
    TreeView1->clear();
    Combo3->setEnabled(true);
    Text2->setEnabled(true);
    pickedDeptCodes_.clear();
    pickedDeptNames_.clear();
    const QString field = Combo2->currentText();
    try {
        Database& db = MainConnection();
        std::vector<std::pair<QString, QString>> entries;
        if (field == kDepartmentField) {
            // A department condition is built from picked codes, so operator and text are closed
            // to typing. Index 0 is still set because Image3_Click() refuses a row without an
            // operator, and Label14_Click() later fills Text2, which may not be empty either.
            Combo3->setEnabled(false);
            Text2->setEnabled(false);
            Text2->clear();
            Combo3->setCurrentIndex(0);
            LoadScopeDepartments();
        } else if (field == u"岗位名称") {
            // Each name once, line breaks removed, as the condition compares them.
            QStringList names;
            for (const SqlRow& r : db.rows(QStringLiteral("SELECT DISTINCT 岗位名称 FROM 岗位信息new WHERE 岗位名称 IS NOT NULL"))) {
                QString n = r.text(u"岗位名称");
                n.remove(u'\n').remove(u'\r');
                // DISTINCT compares the names before the line breaks are taken out, so two rows
                // may become equal only here: "焊工" stored with and without a break would otherwise
                // be listed twice.
                if (!names.contains(n))
                    names << n;
            }
            names.sort();
            for (const QString& n : names)
                entries.emplace_back(n, QStringLiteral("岗位 ") + n);
            fillPicker(QStringLiteral("岗位名称"), entries);
        } else if (field == u"岗位类别") {
            for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别 ORDER BY 岗位类别编号")))
                entries.emplace_back(r.text(u"岗位类别编号"), r.text(u"岗位类别编号") + u' ' + r.text(u"岗位类别名称"));
            fillPicker(QStringLiteral("岗位类别名称"), entries);
        } else if (field == u"员工类别") {
            for (const SqlRow& r : db.rows(QStringLiteral("SELECT 类别编号, 类别名称 FROM 员工类别 ORDER BY 类别编号")))
                entries.emplace_back(r.text(u"类别编号"), r.text(u"类别编号") + u' ' + r.text(u"类别名称"));
            fillPicker(QStringLiteral("员工类别"), entries);
        } else if (field == u"学历" || field == u"职称" || field == u"工种" || field == u"民族" || field == u"技能等级") {
            // The lookup list has another name than the query field for this one entry; kind is
            // also used as the Tag and so appears in the picker's message.
            const QString kind = field == u"技能等级" ? QStringLiteral("技术能级") : field;
            QStringList values;
            for (const LookupEntry& e : LookupEntries(db, kind))
                values << e.text;
            values.sort();
            for (const QString& v : values)
                entries.emplace_back(v, v);
            fillPicker(kind, entries);
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Carries the ticked nodes into Text2 as a quoted list. For departments the text is only for show,
// and the codes kept here make the condition; for other fields Text2 itself is the value that
// Image3_Click() uses.
void frm人事信息查询::Label14_Click()
{
    // An empty tree may still carry the Tag of the field before it, so this exit has to come
    // before the Tag is read.
    if (TreeView1->topLevelItemCount() == 0) {
        Picture8->hide();
        return;
    }
    const QString tag = TreeView1->property("Tag").toString();
    QStringList names;
    QStringList codes;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const QString key = (*it)->data(0, Qt::UserRole).toString();
        // Partly ticked nodes are left out along with unticked ones. Names and codes are added in
        // pairs, so the same index belongs to the same node in both lists.
        if (!key.startsWith(u'$') || (*it)->checkState(0) != Qt::Checked)
            continue;
        names << nodeName(*it);
        codes << key.mid(1);
    }
    // Affects only the wording of the message; the panel stays open so that a choice can still be
    // made.
    const bool orgList = tag == kDepartmentField || tag == u"岗位名称" || tag == u"岗位类别名称";
    if (names.isEmpty()) {
        Dialogs::Message(orgList ? QStringLiteral("请选择部门！") : QStringLiteral("请选择") + tag + QStringLiteral("！"),
                         MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
        return;
    }
    Text2->setText(quotedList(names));
    if (tag == kDepartmentField) {
        pickedDeptCodes_ = codes;
        pickedDeptNames_ = names;
    }
    Picture8->hide();
}

// Does not check kMaxConditions; a caller has to do that first, as the three handlers below do.
void frm人事信息查询::addCondition(const QueryCondition& c)
{
    conditions_.push_back(c);
    showChips();
}

void frm人事信息查询::Image3_Click()
{
    if (static_cast<int>(conditions_.size()) >= kMaxConditions) {
        Dialogs::Message(QStringLiteral("最多选择十种条件！"));
        return;
    }
    if (Text2->text().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入或选择筛选的内容!"));
        return;
    }
    if (Combo3->currentIndex() < 0 || Combo2->currentIndex() < 0)
        return;
    try {
        // Departments do not go through the operator and text path: MakeDepartmentCondition() gets
        // codes and names, so editing the displayed text could not change which departments are
        // meant.
        if (Combo2->currentText() == kDepartmentField) {
            // Only departments of the scope, by the codes the picker carried.
            QStringList codes;
            QStringList names;
            // Codes outside the scope are dropped without a word: with 01 and 02 picked and only
            // 02 allowed, the condition holds 02 alone. Only when none is left does the message
            // appear.
            for (int i = 0; i < pickedDeptCodes_.size(); ++i)
                if (scope_.allows(pickedDeptCodes_[i])) {
                    codes << pickedDeptCodes_[i];
                    names << pickedDeptNames_.value(i);
                }
            if (codes.isEmpty()) {
                Dialogs::Message(QStringLiteral("请选择部门！"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("提示"));
                return;
            }
            addCondition(MakeDepartmentCondition(codes, names));
            return;
        }
        // The cast relies on QueryOpNames() listing the operators in the order of QueryOp. A value
        // that is refused comes back as an AppError, and its message is shown with no condition
        // added.
        addCondition(MakeValueCondition(Combo2->currentText(), static_cast<QueryOp>(Combo3->currentIndex()), Text2->text()));
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

void frm人事信息查询::Image4_Click()
{
    if (static_cast<int>(conditions_.size()) >= kMaxConditions) {
        Dialogs::Message(QStringLiteral("最多选择十种条件！"));
        return;
    }
    // An unfinished date row is ignored silently. The date may be typed as well as picked, so
    // Text1 can hold text that is no date when it reaches MakeDateCondition().
    if (Text1->text().trimmed().isEmpty() || Combo4->currentIndex() < 0 || Combo9->currentIndex() < 0)
        return;
    try {
        addCondition(MakeDateCondition(Combo9->currentText(), static_cast<QueryOp>(Combo4->currentIndex()), Text1->text()));
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

void frm人事信息查询::Image5_Click()
{
    if (static_cast<int>(conditions_.size()) >= kMaxConditions) {
        Dialogs::Message(QStringLiteral("最多选择十种条件！"));
        return;
    }
    // Combo5 has a single entry and its value is not passed on, yet it must be chosen; the answer
    // itself is whether Option1 is checked.
    if (Combo5->currentIndex() < 0 || Combo10->currentIndex() < 0)
        return;
    addCondition(MakeYesNoCondition(Combo10->currentText(), Option1->isChecked()));
}

void frm人事信息查询::Image6_Click()
{
    const QString field = Combo12->currentText().trimmed();
    if (field.isEmpty())
        return;
    // A field can be a sort key once, whatever its direction: to turn an ascending key into a
    // descending one, its chip has to be removed first. The order of adding is the order of the
    // keys in the request.
    for (const SortKey& k : sorts_)
        if (k.field == field) {
            Dialogs::Message(QStringLiteral("该排序字段已存在！"));
            return;
        }
    try {
        sorts_.push_back(MakeSortKey(field, Option3->isChecked()));
        showChips();
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

void frm人事信息查询::RemoveCondition(int index)
{
    // index counts from 1, like the numbers in the chip names, so chip 3 erases element 2. A
    // number outside the list is ignored.
    if (index < 1 || index > static_cast<int>(conditions_.size()))
        return;
    conditions_.erase(conditions_.begin() + (index - 1));
    showChips();
}

void frm人事信息查询::RemoveSortKey(int index)
{
    if (index < 1 || index > static_cast<int>(sorts_.size()))
        return;
    sorts_.erase(sorts_.begin() + (index - 1));
    showChips();
}

// Rebuilds all chips from conditions_ and sorts_ after each change. A chip's button holds its
// position, not its condition, so after removing chip 1 of 3 the old chips 2 and 3 would point one
// too far if they were kept.
void frm人事信息查询::showChips()
{
    for (QLayout* l : {static_cast<QLayout*>(conditionChips_), static_cast<QLayout*>(sortChips_)})
        while (QLayoutItem* item = l->takeAt(0)) {
            // A chip may be removed by its own button: it goes after the click, nameless and hidden.
            if (QWidget* w = item->widget()) {
                w->hide();
                // The new chips take the same names at once, while the old ones live on until the
                // event loop deletes them; a search by name must not find an old one.
                w->setObjectName(QString());
                for (QWidget* child : w->findChildren<QWidget*>())
                    child->setObjectName(QString());
                w->deleteLater();
            }
            // takeAt() hands over the layout item, and deleting it does not delete the widget in
            // it. The stretch at the end of the sort row is an item without a widget, hence the
            // test above.
            delete item;
        }
    auto chip = [this](const char* frame, const char* label, const char* image, int n, const QString& caption,
                        std::function<void()> remove) {
        auto* f = new QFrame(Picture6);
        f->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(frame)).arg(n));
        f->setFrameShape(QFrame::Box);
        auto* h = new QHBoxLayout(f);
        h->setContentsMargins(4, 1, 2, 1);
        auto* text = new QLabel(caption, f);
        text->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(label)).arg(n));
        text->setToolTip(caption);
        auto* x = new QToolButton(f);
        x->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(image)).arg(n));
        x->setText(QStringLiteral("×"));
        x->setAutoRaise(true);
        h->addWidget(text);
        h->addWidget(x);
        connect(x, &QToolButton::clicked, this, std::move(remove));
        return f;
    };
    for (int i = 0; i < static_cast<int>(conditions_.size()); ++i)
        conditionChips_->addWidget(chip("Shape6", "Label5", "Image7", i + 1, conditions_[static_cast<size_t>(i)].caption,
                                        [this, i] { RemoveCondition(i + 1); }),
                                   i / 5, i % 5);
    for (int i = 0; i < static_cast<int>(sorts_.size()); ++i)
        sortChips_->addWidget(chip("Shape7", "Label12", "Image8", i + 1, sorts_[static_cast<size_t>(i)].caption,
                                   [this, i] { RemoveSortKey(i + 1); }));
    // The clearing loop took the old stretch away too; without a new one the sort chips would
    // spread over the width.
    sortChips_->addStretch();
}

void frm人事信息查询::Label6_Click()
{
    for (QComboBox* c : {Combo2, Combo3, Combo4, Combo5, Combo9, Combo10, Combo12})
        c->setCurrentIndex(-1);
    // Text typed into the editable list belongs to no entry, so it is emptied separately from the
    // index.
    Combo12->setEditText(QString());
    Text1->clear();
    Text2->clear();
    Combo3->setEnabled(true);
    Text2->setEnabled(true);
    pickedDeptCodes_.clear();
    pickedDeptNames_.clear();
    // With an empty layout_ the next run of Label1_Click() goes back to the default columns; until
    // then the result grid keeps its present headings and rows.
    layout_ = {};
    layoutTypes_.clear();
    List2->setCurrentRow(-1);
    List2->clearSelection();
}

void frm人事信息查询::setStatus(const QString& text)
{
    // The panel is found by its object name; if the status bar has none of that name, the text is
    // dropped.
    if (auto* panel = StatusBar1->findChild<QLabel*>(QStringLiteral("Panel5")))
        panel->setText(text);
}

// Gives the result grid the standard columns and a sorter that fits them. DefaultLayoutFormat()
// and DefaultLayout() must agree in number and order, because layoutTypes_ is matched to the grid
// columns by position.
void frm人事信息查询::setDefaultLayout()
{
    // Cutting the grid to one column first keeps columns of a wider scheme from staying behind the
    // new headings.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setCols(1);
    MSFlexGrid1->setFormatString(DefaultLayoutFormat());
    layoutTypes_.clear();
    for (const LayoutColumn& c : DefaultLayout())
        layoutTypes_.push_back(FindQueryField(c.field)->type);
    GridSorter = std::make_unique<cColFlexGridSortColumn>();
    GridSorter->Clear();
    GridSorter->setGrid(MSFlexGrid1);
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c) {
        // Column 0 is the row number and has no type, so column c takes entry c - 1. Numeric
        // columns get sort codes 3 and 4, the others 7 and 8.
        const bool numeric = numericType(layoutTypes_[static_cast<size_t>(c - 1)]);
        GridSorter->Add(c, true, numeric ? 3 : 7, numeric ? 4 : 8);
    }
}

// Columns come first and pay items after them, in headings and in layoutTypes_ alike: with two
// columns and one pay item, the item is grid column 3 and type entry 2. List2_Click() has already
// removed unknown names, so FindQueryField() finds each of these.
void frm人事信息查询::setSchemeLayout()
{
    QString format = QStringLiteral("<序号");
    layoutTypes_.clear();
    for (const QString& n : layout_.columns) {
        format += QStringLiteral("|<") + n + QStringLiteral("      ");
        layoutTypes_.push_back(FindQueryField(n)->type);
    }
    for (const QString& n : layout_.payItems) {
        // Pay items are aligned right and the other columns left; the blanks after the name widen
        // the column.
        format += QStringLiteral("|>") + n + QStringLiteral("      ");
        layoutTypes_.push_back(FieldType::Number);
    }
    // A new sorter replaces the old one, whose column numbers and sort codes belonged to the
    // former layout.
    GridSorter = std::make_unique<cColFlexGridSortColumn>();
    GridSorter->setGrid(MSFlexGrid1);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setCols(1);
    MSFlexGrid1->setFormatString(format);
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c) {
        const bool numeric = numericType(layoutTypes_[static_cast<size_t>(c - 1)]);
        GridSorter->Add(c, true, numeric ? 3 : 7, numeric ? 4 : 8);
    }
}

// Runs in two stages: the request is checked before the database is used, and a refusal is shown
// as a plain message; failures of the run itself go to ShowFailure(). Either way the waiting text
// is taken off the status bar.
void frm人事信息查询::Label1_Click()
{
    HourglassCursor wait;
    // The old result goes first, so even a refused request leaves no rows that could be taken for
    // its answer.
    MSFlexGrid1->setRows(1);
    setStatus(QStringLiteral("请稍候,正在筛选!"));
    QueryRequest request;
    request.conditions = conditions_;
    request.sorts = sorts_;
    request.leavers = Check1->isChecked();
    request.layout = layout_;
    request.scope = scope_;
    try {
        CheckQueryRequest(request);
    } catch (const AppError& e) {
        setStatus(QString());
        Dialogs::Message(e.message());
        return;
    }
    try {
        Database& db = MainConnection();
        // The day comes from the server and not from this computer's clock, so the query does not
        // depend on how the workstation is set.
        request.today = GetServerDate().date();
        // The columns must stand before the rows arrive, since ListStaffQuery() writes no more
        // values than the grid has columns. For a scheme, List2_Click() has already laid them out.
        if (layout_.columns.isEmpty())
            setDefaultLayout();
        ListStaffQuery(*MSFlexGrid1, db, request);
        setStatus(QStringLiteral("筛选完成!"));
    } catch (const std::exception& e) {
        setStatus(QString());
        ShowFailure(e);
    }
}

void frm人事信息查询::MSFlexGrid1_DblClick()
{
    const int last = MSFlexGrid1->Rows() - 1;
    // There is no sorter until a layout has been set, and an empty number in the last row means
    // that it is not a result row.
    if (!GridSorter || last < 1 || MSFlexGrid1->TextMatrix(last, 0).isEmpty())
        return;
    try {
        GridSorter->Sort();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    // Sorting moves the numbers along with their rows, so they are written afresh to read 1, 2, 3
    // from the top again.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
}

void frm人事信息查询::Label9_Click()
{
    try {
        // The date in the subtitle is the server's day at the time of export, even if the query
        // was run earlier. Reading it can fail, hence the handler around the call.
        ShowExport(this, *MSFlexGrid1, QStringLiteral("人事信息"), QStringLiteral("人事信息"),
                   QStringLiteral("统计日期：") + GetServerDate().date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm人事信息查询::ListSavedSchemes()
{
    List2->clear();
    // The leading :: picks the free function that reads the schemes; without it the name would
    // mean this method, which takes no argument.
    for (const SchemeEntry& s : ::ListSavedSchemes(MainConnection())) {
        SetSchemeItem(List2, s);
    }
    // Nothing is chosen after a refill, so the scheme must be clicked again before Label24_Click()
    // will store into it.
    List2->setCurrentRow(-1);
}

void frm人事信息查询::toggleTick(FlexGrid* grid)
{
    const int row = grid->MouseRow();
    // Only a click in the tick column of a data row counts; row 0 is the heading, and clicks on
    // the number or name change nothing.
    if (grid->MouseCol() != 1 || row < 1 || row >= grid->Rows())
        return;
    grid->setTextMatrix(row, 1, grid->TextMatrix(row, 1) == kUnticked ? kTicked : kUnticked);
}

// The names come in grid order, not in the order of ticking, so a scheme stored from here has its
// columns in catalogue order.
QStringList frm人事信息查询::tickedNames(FlexGrid* grid) const
{
    QStringList out;
    for (int r = 1; r < grid->Rows(); ++r)
        if (grid->TextMatrix(r, 1) == kTicked)
            out << grid->TextMatrix(r, 2);
    return out;
}

// The caption is the mode: "取消" means that a new name is being entered, and Label19_Click() reads
// it to choose between adding and touching a scheme. Changing the caption texts means changing
// them there as well.
void frm人事信息查询::Label18_Click()
{
    if (Label18->text() == u"增加") {
        Text3->clear();
        Label18->setText(QStringLiteral("取消"));
    } else {
        Label18->setText(QStringLiteral("增加"));
    }
}

void frm人事信息查询::Label19_Click()
{
    const QString name = Text3->text().trimmed();
    if (name.isEmpty())
        return;
    try {
        Database& db = MainConnection();
        const QDate today = GetServerDate().date();
        if (Label18->text() == u"取消") {
            try {
                AddScheme(db, name, CurrentPostCode(), today);
                Label18->setText(QStringLiteral("增加"));
            } catch (const DbError&) {
                throw;
            } catch (const AppError& e) {
                Dialogs::Message(e.message());
                Text3->setFocus();
            }
        } else {
            // The scheme is passed as it was listed, or as no value when the list has none of that
            // name.
            TouchScheme(db, name, CurrentPostCode(), today, ListedSchemeNamed(List2, name));
        }
        ListSavedSchemes();
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm人事信息查询::Label20_Click()
{
    // Name field and list are left as they are when nothing was deleted.
    if (!DeleteChosenScheme(List2))
        return;
    Text3->clear();
    ListSavedSchemes();
}

void frm人事信息查询::Label24_Click()
{
    QListWidgetItem* item = List2->currentItem();
    // The current item alone is not enough, because the list may have a current row that is not
    // selected.
    if (!item || !item->isSelected())
        return;
    SchemeContent content;
    content.columns = tickedNames(MSFlexGrid2);
    content.payItems = tickedNames(MSFlexGrid3);
    // Pay items alone make no scheme: without at least one ticked column nothing is stored.
    if (content.columns.isEmpty())
        return;
    try {
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        // The content read earlier counts only if it belongs to this very scheme; for another id
        // an empty content is passed.
        const SchemeContent opened = openedSchemeId_ == id ? openedContent_ : SchemeContent{};
        // What was stored becomes the opened content, so a second save starts from it and not from
        // the state first loaded. If storing throws, id and content stay as they were. layout_ is
        // untouched: the result grid takes up the new columns when the scheme is clicked again.
        openedContent_ = StoreSchemeContent(MainConnection(), id, content, CurrentPostCode(), GetServerDate().date(), true,
                                            opened);
        openedSchemeId_ = id;
        Dialogs::Message(QStringLiteral("保存设置成功！"));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Opens the clicked scheme: the ticks show it for editing, and layout_ takes its usable names in
// their stored order for the next query.
void frm人事信息查询::List2_Click()
{
    QListWidgetItem* item = List2->currentItem();
    if (!item)
        return;
    // Leaves the adding mode, so that a following Label19_Click() touches this scheme and does not
    // add a new one.
    Label18->setText(QStringLiteral("增加"));
    Text3->setText(item->text());
    for (FlexGrid* g : {MSFlexGrid2, MSFlexGrid3})
        for (int r = 1; r < g->Rows(); ++r)
            g->setTextMatrix(r, 1, kUnticked);
    // Emptied before loading, so that a scheme which fails to load or has no content leaves the
    // next query with the default columns.
    layout_ = {};
    try {
        openedSchemeId_ = item->data(Qt::UserRole).toLongLong();
        const auto content = LoadSchemeContent(MainConnection(), openedSchemeId_);
        openedContent_ = content.value_or(SchemeContent{});
        if (!content)
            return;
        QStringList skipped;
        auto tick = [](FlexGrid* g, const QString& name) {
            for (int r = 1; r < g->Rows(); ++r)
                if (g->TextMatrix(r, 2) == name) {
                    g->setTextMatrix(r, 1, kTicked);
                    return;
                }
        };
        for (const QString& n : content->columns) {
            // setSchemeLayout() uses the field found for each column without a null test, so names
            // outside the catalogue must be kept out of layout_ here.
            if (!FindQueryField(n)) {
                skipped << n;
                continue;
            }
            layout_.columns << n;
            tick(MSFlexGrid2, n);
        }
        for (const QString& n : content->payItems) {
            // Pay items are not in the field catalogue; they are checked against the names load()
            // read, so an item missing from that list is skipped and named in the message.
            if (!payItemNames_.contains(n)) {
                skipped << n;
                continue;
            }
            layout_.payItems << n;
            tick(MSFlexGrid3, n);
        }
        if (!skipped.isEmpty())
            Dialogs::Message(QStringLiteral("以下名称已不能使用，已跳过：") + skipped.join(QStringLiteral("、")));
        // Pay items may be all that is left when each column was skipped. They are dropped too,
        // because Label1_Click() chooses the default layout by the columns alone and the request
        // must match the grid.
        if (layout_.columns.isEmpty()) {
            layout_ = {};
            return;
        }
        setSchemeLayout();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}
