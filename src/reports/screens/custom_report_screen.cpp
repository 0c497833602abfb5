/*
 * Lists staff by a saved column scheme and narrows the listing with extra conditions. Two views
 * share the form: the result grid with its filter bar, and a scheme panel whose catalogue grid
 * holds the ticked columns and their condition texts. Runs go through list(), which queries first
 * and refills the grid only on success. A run from the panel is kept in base_ and current_, the
 * starting points for a fresh or a further narrowing. openedScheme_ and openedContent_ remember
 * the scheme as last loaded and are handed over when it is saved. The user's scope is read before
 * the default scheme runs at the end of construction.
 */
#include "reports/screens/CustomReportScreen.h"

#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "reports/ColumnSchemes.h"
#include "reports/screens/ReportGrid.h"
#include "reports/screens/screen_parts.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/StatusBars.h"
#include "shell/screens/WidgetFactory.h"
#include "staff/screens/record_view.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace ReportUi;

namespace {

// These two marks are the tick state itself: it is kept only as text in column 1 of the catalogue
// and compared with these strings, so whatever writes that column must use them.
const QString kChosen = QStringLiteral("☑");
const QString kNotChosen = QStringLiteral("☐");
// The handlers address these columns by number: 0 the running number, 1 the tick, 2 the column
// name, 3 the condition. Moving one means changing them too.
const QString kReportCatalogueFormat = QStringLiteral(
    "<序 |^选 |<列名                                    |<条件                                                              "
    "|<说明            ");
// Joins the header texts of a run: the blanks widen the column before, and < left-aligns the next
// one. Headers A and B become "A  |<B".
const QString kRunSeparator = QStringLiteral("  |<");


} // namespace

frm人事统计自定义报表::frm人事统计自定义报表(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm人事统计自定义报表"));
    setWindowTitle(QStringLiteral("人事统计自定义报表"));
    MaximiseOnActivation(this);

    Frame3 = new QGroupBox(QStringLiteral("筛选条件"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QHBoxLayout(Frame3);
    Combo2 = new QComboBox(Frame3);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo3 = new QComboBox(Frame3);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    // narrow() casts the chosen index straight to QueryOp, so these names must stand in the order
    // of the enum's values.
    Combo3->addItems(QueryOpNames());
    // Nothing is chosen at first; narrow() refuses to run until an operator has been picked.
    Combo3->setCurrentIndex(-1);
    Text2 = new QLineEdit(Frame3);
    Text2->setObjectName(QStringLiteral("Text2"));
    auto* picture2 = new QWidget(Frame3);
    picture2->setObjectName(QStringLiteral("Picture2"));
    auto* p2 = new QHBoxLayout(picture2);
    p2->setContentsMargins(0, 0, 0, 0);
    auto* command4 = Make::Button(picture2, "Command4", QStringLiteral("筛选"));
    auto* command11 = Make::Button(picture2, "Command11", QStringLiteral("再筛选"));
    p2->addWidget(command4);
    p2->addWidget(command11);
    f3->addWidget(Combo2);
    f3->addWidget(Combo3);
    f3->addWidget(Text2, 1);
    f3->addWidget(picture2);

    MSFlexGrid1 = Make::Grid(this, "MSFlexGrid1", QStringLiteral("<序 "));
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);

    auto* picture1 = new QWidget(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    auto* p1 = new QHBoxLayout(picture1);
    p1->setContentsMargins(0, 0, 0, 0);
    Label4 = Make::Label(picture1, QStringLiteral("总人数："), "Label4");
    p1->addWidget(Label4);
    p1->addStretch();
    auto* command1 = Make::Button(picture1, "Command1", QStringLiteral("统计条件"));
    auto* command2 = Make::Button(picture1, "Command2", QStringLiteral("输出至Excel"));
    auto* command3 = Make::Button(picture1, "Command3", QStringLiteral("关闭"));
    p1->addWidget(command1);
    p1->addWidget(command2);
    p1->addWidget(command3);

    Picture3 = buildPanel();
    Picture3->hide();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addWidget(Frame3);
    main->addWidget(MSFlexGrid1, 1);
    main->addWidget(picture1);
    // The panel and the result grid sit in the same layout with equal stretch. Whichever is shown
    // takes the space, so the handlers hide one when they show the other.
    main->addWidget(Picture3, 1);
    StatusBar1 = MakeUserStatusBar(this);
    main->addWidget(StatusBar1);

    connect(command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] { MSFlexGrid1_DblClick(); });
    WheelOnClick(MSFlexGrid1);

    try {
        scope_ = ReportScope::ForStaffQuery(MainConnection(), CurrentClerkUser());
    } catch (const std::exception& e) {
        // If the scope cannot be read the form still opens, but with an empty department list as
        // its scope rather than one left undefined.
        scope_ = ReportScope::Departments({});
        ShowFailure(e);
    }
    // Needs scope_, the result grid and its label, so it stays the last step.
    RunDefaultScheme();
}

QWidget* frm人事统计自定义报表::buildPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture3"));
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);

    auto* frame1 = new QGroupBox(QStringLiteral("方案"), panel);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setMaximumWidth(240);
    auto* g1 = new QGridLayout(frame1);
    // The caption is also the mode: 增 means Command7 saves an existing scheme, 取 that it adds a
    // new one. Changing the caption text changes what saving does.
    Command5 = Make::Button(frame1, "Command5", QStringLiteral("增"));
    auto* command6 = Make::Button(frame1, "Command6", QStringLiteral("删"));
    auto* command7 = Make::Button(frame1, "Command7", QStringLiteral("存"));
    g1->addWidget(Command5, 0, 0);
    g1->addWidget(command6, 0, 1);
    g1->addWidget(command7, 0, 2);
    Combo1 = new QComboBox(frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // The chosen text itself is stored as the scheme's user type and looked up again by text in
    // List1_Click, so both entries come from the shared constants.
    Combo1->addItems({kPersonalScheme, kPublicScheme});
    Combo1->setCurrentIndex(-1);
    g1->addWidget(Combo1, 1, 0, 1, 3);
    g1->addWidget(Make::Label(frame1, QStringLiteral("名称"), "Label2"), 2, 0);
    txtFA = new QLineEdit(frame1);
    txtFA->setObjectName(QStringLiteral("txtFA"));
    g1->addWidget(txtFA, 2, 1, 1, 2);
    List1 = new QListWidget(frame1);
    List1->setObjectName(QStringLiteral("List1"));
    g1->addWidget(List1, 3, 0, 1, 3);
    Check1 = Make::Check(frame1, "Check1", QStringLiteral("下次直接以该方案进入"));
    g1->addWidget(Check1, 4, 0, 1, 3);

    auto* frame2 = new QGroupBox(QStringLiteral("内容"), panel);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* v2 = new QVBoxLayout(frame2);
    auto* top = new QHBoxLayout;
    Check3 = Make::Check(frame2, "Check3", QStringLiteral("全选"));
    Check2 = Make::Check(frame2, "Check2", QStringLiteral("仅显示主要岗位"));
    Check4 = Make::Check(frame2, "Check4", QStringLiteral("仅显示当前岗位"));
    auto* command10 = Make::Button(frame2, "Command10", QStringLiteral("确定"));
    auto* command9 = Make::Button(frame2, "Command9", QStringLiteral("存盘"));
    auto* command8 = Make::Button(frame2, "Command8", QStringLiteral("退出"));
    for (QWidget* w : {static_cast<QWidget*>(Check3), static_cast<QWidget*>(Check2), static_cast<QWidget*>(Check4)})
        top->addWidget(w);
    top->addStretch();
    top->addWidget(command10);
    top->addWidget(command9);
    top->addWidget(command8);
    v2->addLayout(top);
    MSFlexGrid2 = Make::Grid(frame2, "MSFlexGrid2", kReportCatalogueFormat);
    v2->addWidget(MSFlexGrid2, 1);
    // A child of the viewport, not of the grid, so that a cell rectangle from visualRect can be
    // used as its geometry without conversion.
    Text1 = new QLineEdit(MSFlexGrid2->viewport());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->hide();

    h->addWidget(frame1);
    h->addWidget(frame2, 1);

    connect(List1, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    // Escape goes through the exit button, so both ways out put the filter bar and the result grid
    // back.
    CancelOnEscape(panel, [command8] { command8->click(); });
    connect(command8, &QPushButton::clicked, this, [this] {
        Picture3->hide();
        for (QWidget* w : {static_cast<QWidget*>(Frame3), static_cast<QWidget*>(MSFlexGrid1)})
            w->show();
    });
    // Connected to clicked, which only a user's click emits. Ticking single rows neither updates
    // this box nor is undone by it.
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) {
        for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
            MSFlexGrid2->setTextMatrix(r, 1, on ? kChosen : kNotChosen);
    });
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { Text1_Enter(); });
    return panel;
}

// Reloads schemes and catalogue on each opening, which drops ticks and conditions not yet stored.
// The panel is shown even after a failure, with whatever was loaded by then.
void frm人事统计自定义报表::Command1_Click()
{
    try {
        ListReportSchemes();
        LoadColumnCatalogue();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    Frame3->hide();
    MSFlexGrid1->hide();
    Picture3->show();
}

void frm人事统计自定义报表::ListReportSchemes()
{
    List1->clear();
    // The leading :: picks the free function. Without it the name would find this member, which
    // takes no arguments, and the call would not compile.
    for (const SchemeEntry& s : ::ListReportSchemes(MainConnection(), CurrentPostCode())) {
        SetSchemeItem(List1, s);
    }
    // No scheme is current after a refresh, so storing, running or loading one needs a new click
    // in the list.
    List1->setCurrentRow(-1);
}

void frm人事统计自定义报表::LoadColumnCatalogue()
{
    const QStringList& names = ReportCatalogueNames();
    // Cutting to the header row first discards the old rows with their conditions. The loop below
    // writes only columns 0 to 2 and would leave old condition texts standing.
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setRows(1 + static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        MSFlexGrid2->setTextMatrix(i + 1, 0, QString::number(i + 1));
        MSFlexGrid2->setTextMatrix(i + 1, 1, kNotChosen);
        MSFlexGrid2->setTextMatrix(i + 1, 2, names[i]);
    }
}

// Loads the clicked scheme into the panel in two parts, its entry (range and default flag) and its
// content (columns and conditions). Both are remembered for a later save.
void frm人事统计自定义报表::List1_Click()
{
    QListWidgetItem* item = List1->currentItem();
    if (!item)
        return;
    // Choosing an existing scheme ends a pending addition, so the next save updates instead of
    // adding.
    Command5->setText(QStringLiteral("增"));
    txtFA->setText(item->text());
    // Everything is cleared first, since the loops below only add: a column missing from this
    // scheme would otherwise keep the last one's tick or condition.
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r) {
        MSFlexGrid2->setTextMatrix(r, 1, kNotChosen);
        MSFlexGrid2->setTextMatrix(r, 3, QString());
    }
    try {
        Database& db = MainConnection();
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        openedScheme_ = FindSchemeById(db, id);
        if (const auto& entry = openedScheme_) {
            const int i = Combo1->findText(entry->userType);
            if (i >= 0)
                Combo1->setCurrentIndex(i);
            Check1->setChecked(entry->defaultStart);
        }
        const auto content = LoadSchemeContent(db, id);
        // A scheme with no stored content is remembered as empty content, not as the content of
        // the scheme opened before it.
        openedContent_ = content.value_or(SchemeContent{});
        if (!content)
            return;
        // Row 0 is the header, so the callers' test r > 0 covers both "not found" (-1) and the
        // header. A stored name that is no longer in the catalogue is passed over.
        auto rowOf = [this](const QString& name) {
            for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
                if (MSFlexGrid2->TextMatrix(r, 2) == name)
                    return r;
            return -1;
        };
        for (const QString& n : content->columns)
            if (const int r = rowOf(n); r > 0)
                MSFlexGrid2->setTextMatrix(r, 1, kChosen);
        // The scheme's own stored conditions, so that a save never carries another scheme's over.
        for (const auto& [name, condition] : ParseReportConditionText(content->conditions))
            if (const int r = rowOf(name); r > 0)
                MSFlexGrid2->setTextMatrix(r, 3, condition);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// The first click clears the name and waits for a new one; a second click gives up the addition.
// Nothing is stored until Command7.
void frm人事统计自定义报表::Command5_Click()
{
    if (Command5->text() == u"增") {
        txtFA->clear();
        Command5->setText(QStringLiteral("取"));
    } else {
        Command5->setText(QStringLiteral("增"));
    }
}

void frm人事统计自定义报表::Command7_Click()
{
    const QString name = txtFA->text().trimmed();
    if (name.isEmpty())
        return;
    if (Combo1->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择报表的使用范围！"));
        return;
    }
    try {
        Database& db = MainConnection();
        const QDate today = GetServerDate().date();
        // The inner block turns a refusal (AppError) into a message with the focus back on the
        // name, and the list is still refreshed afterwards. DbError is caught ahead of it and
        // rethrown, so that a database failure reaches the outer handler and skips the refresh.
        try {
            if (Command5->text() == u"取") {
                AddScheme(db, name, CurrentPostCode(), today, Combo1->currentText(), Check1->isChecked());
                Command5->setText(QStringLiteral("增"));
            } else {
                SaveReportScheme(db, name, Combo1->currentText(), Check1->isChecked(), CurrentPostCode(), today,
                                 openedScheme_);
                // The remembered entry takes over what was just saved, so the next save of the
                // same scheme is compared with these values and not with those from before. A
                // different name leaves it alone.
                if (openedScheme_ && openedScheme_->name == name) {
                    openedScheme_->userType = Combo1->currentText();
                    openedScheme_->defaultStart = Check1->isChecked();
                    if (openedScheme_->userType == kPersonalScheme)
                        openedScheme_->post = CurrentPostCode();
                }
            }
        } catch (const DbError&) {
            throw;
        } catch (const AppError& e) {
            Dialogs::Message(e.message());
            txtFA->setFocus();
        }
        ListReportSchemes();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm人事统计自定义报表::Command6_Click()
{
    // False means nothing was deleted, and the name and list then stay as they are.
    if (!DeleteChosenScheme(List1))
        return;
    txtFA->clear();
    ListReportSchemes();
}

// Stores the ticked columns and their conditions under the scheme selected in the list. Name,
// range and default flag are saved separately by Command7_Click.
void frm人事统计自定义报表::Command9_Click()
{
    QListWidgetItem* item = List1->currentItem();
    if (!item || !item->isSelected())
        return;
    SchemeContent content;
    std::vector<std::pair<QString, QString>> conditions;
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r) {
        // Only ticked rows are stored, in catalogue order. A condition typed on an unticked row is
        // not saved.
        if (MSFlexGrid2->TextMatrix(r, 1) != kChosen)
            continue;
        content.columns << MSFlexGrid2->TextMatrix(r, 2);
        conditions.emplace_back(MSFlexGrid2->TextMatrix(r, 2), MSFlexGrid2->TextMatrix(r, 3));
    }
    content.conditions = ReportConditionText(conditions);
    try {
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        // The remembered content counts only if it belongs to this very scheme; otherwise empty
        // content is passed. The call's result replaces it, so a second save in a row starts from
        // what the first one stored.
        const SchemeContent opened = openedScheme_ && openedScheme_->id == id ? openedContent_ : SchemeContent{};
        openedContent_ = StoreSchemeContent(MainConnection(), id, content, CurrentPostCode(), GetServerDate().date(), false,
                                            opened);
        Dialogs::Message(QStringLiteral("保存设置成功！"));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Runs the request before changing the grid, so on failure the previous listing stays and false
// tells the caller not to adopt the request.
bool frm人事统计自定义报表::list(const ReportRequest& request, const QString& separator, bool count)
{
    ReportListing listing;
    try {
        listing = RunCustomReport(MainConnection(), request);
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
    // Starts from one column, then the format string sets up the report's own. Headers A and B
    // with separator "|<" give "<序 |A|<B|工号": number, two report columns, staff number.
    MSFlexGrid1->setCols(1);
    MSFlexGrid1->setFormatString(QStringLiteral("<序 |") + listing.headers.join(separator) + QStringLiteral("|工号"));
    std::vector<QStringList> rows;
    rows.reserve(listing.rows.size());
    int n = 0;
    for (const QStringList& r : listing.rows)
        rows.push_back(QStringList{QString::number(++n)} + r);
    ReportGridStyle style;
    style.stripeColor = BlueStripeColor();
    // Sizing stops before the staff number. With three headers the grid has five columns, so the
    // last one sized is column 3.
    style.sizeLastCol = MSFlexGrid1->Cols() - 2;
    FillReportGrid(*MSFlexGrid1, rows, style, this);
    // The staff number is hidden by zero width but stays readable, and MSFlexGrid1_DblClick
    // depends on it. This is set after filling, once sizing is done.
    MSFlexGrid1->setColWidth(MSFlexGrid1->Cols() - 1, 0);
    if (count)
        Label4->setText(QStringLiteral("总人数： ") + QString::number(n));
    if (!listing.skipped.isEmpty())
        Dialogs::Message(QStringLiteral("以下名称已不能使用，已跳过：") + listing.skipped.join(QStringLiteral("、")));
    return true;
}

// Shows the post's default scheme when the form opens, or nothing if there is none. It sets
// neither base_ nor current_, so narrowing is refused until a scheme has been run from the panel.
void frm人事统计自定义报表::RunDefaultScheme()
{
    try {
        Database& db = MainConnection();
        const auto scheme = DefaultReportScheme(db, CurrentPostCode());
        if (!scheme)
            return;
        const auto content = LoadSchemeContent(db, scheme->id);
        if (!content)
            return;
        ReportRequest request;
        request.columns = content->columns;
        request.byDepartment = true;
        request.scope = scope_;
        list(request, QStringLiteral("|<"), false);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Runs the scheme as stored, read afresh from the database, so ticks not yet saved do not change
// the columns listed. The views are switched first and stay switched even if the run fails.
void frm人事统计自定义报表::Command10_Click()
{
    QListWidgetItem* item = List1->currentItem();
    if (!item)
        return;
    Picture3->hide();
    Frame3->show();
    MSFlexGrid1->show();
    try {
        const auto content = LoadSchemeContent(MainConnection(), item->data(Qt::UserRole).toLongLong());
        if (!content) {
            base_.reset();
            MSFlexGrid1->setRows(1);
        } else {
            ReportRequest request;
            request.columns = content->columns;
            request.mainPostsOnly = Check2->isChecked();
            request.currentPostsOnly = Check4->isChecked();
            request.scope = scope_;
            if (list(request, kRunSeparator, true)) {
                // Both are set only after a successful listing: base_ stays the unfiltered run,
                // while current_ follows each narrowing.
                base_ = request;
                current_ = request;
            }
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    Combo2->clear();
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        if (MSFlexGrid2->TextMatrix(r, 1) == kChosen)
            Combo2->addItem(MSFlexGrid2->TextMatrix(r, 2));
    // Adding items to an empty combo box selects the first one, so the choice is cleared to make
    // the user pick a column.
    Combo2->setCurrentIndex(-1);
}

// Adds one condition to a copy of the starting request. After a run, filtering by A gives {A};
// filtering again by B gives {A, B}; a fresh filter by C gives {C}, because base_ itself is never
// extended here.
void frm人事统计自定义报表::narrow(bool again)
{
    const std::optional<ReportRequest>& from = again ? current_ : base_;
    if (!from) {
        Dialogs::Message(QStringLiteral("请先选择方案并按“确定”列出员工"));
        return;
    }
    if (Combo2->currentIndex() < 0 || Combo3->currentIndex() < 0 || Text2->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择筛选的列和条件，并输入筛选值"));
        return;
    }
    ReportRequest request = *from;
    try {
        // A value that does not suit the column is reported as a message. Only the local copy is
        // involved, so the listing and both remembered requests stay as they were.
        request.conditions.push_back(
            MakeReportCondition(Combo2->currentText(), static_cast<QueryOp>(Combo3->currentIndex()), Text2->text()));
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        return;
    }
    // A failed listing leaves current_ matching the rows still on screen, so the next narrowing
    // starts from what the user sees.
    if (list(request, kRunSeparator, true))
        current_ = request;
}

void frm人事统计自定义报表::Command4_Click()
{
    narrow(false);
}

void frm人事统计自定义报表::Command11_Click()
{
    narrow(true);
}

void frm人事统计自定义报表::Command2_Click()
{
    try {
        // The name field serves as both titles, so the export carries whatever text stands there.
        ShowExport(this, *MSFlexGrid1, txtFA->text(), txtFA->text());
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Sorts by the clicked header and turns the direction on each further click. The direction is kept
// only as the mark in front of the header text.
void frm人事统计自定义报表::MSFlexGrid1_Click()
{
    if (MSFlexGrid1->MouseRow() != 0 || MSFlexGrid1->Rows() < 2)
        return;
    int c = MSFlexGrid1->MouseCol();
    // A click on the running number sorts by the first report column instead. The last column, the
    // hidden staff number, is not sortable.
    if (c < 1)
        c = 1;
    if (c >= MSFlexGrid1->Cols() - 1)
        return;
    // Read before the marks are removed below. ▼ stands for a column already sorted ascending:
    // header X becomes ▼X on the first click, ▲X and descending on the second, ▼X again on the
    // third.
    const bool descending = MSFlexGrid1->TextMatrix(0, c).startsWith(u'▼');
    for (int i = 0; i < MSFlexGrid1->Cols(); ++i) {
        const QString t = MSFlexGrid1->TextMatrix(0, i);
        if (t.startsWith(u'▼') || t.startsWith(u'▲'))
            MSFlexGrid1->setTextMatrix(0, i, t.mid(1));
    }
    // With Row equal to RowSel the sort covers all data rows instead of a selected range, and Col
    // to ColSel names the single key column.
    MSFlexGrid1->setRow(1);
    MSFlexGrid1->setRowSel(1);
    MSFlexGrid1->setCol(c);
    MSFlexGrid1->setColSel(c);
    MSFlexGrid1->setSort(descending ? FlexGrid::flexSortGenericDescending : FlexGrid::flexSortGenericAscending);
    MSFlexGrid1->setTextMatrix(0, c, (descending ? QStringLiteral("▲") : QStringLiteral("▼")) + MSFlexGrid1->TextMatrix(0, c));
    // The running numbers moved along with their rows, so they are written anew from 1.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
}

void frm人事统计自定义报表::MSFlexGrid1_DblClick()
{
    const int row = MSFlexGrid1->MouseRow();
    if (row < 1 || row >= MSFlexGrid1->Rows())
        return;
    // The row comes from the mouse and the number from the hidden last column, so this still finds
    // the right person after sorting.
    const QString staffNo = MSFlexGrid1->TextMatrix(row, MSFlexGrid1->Cols() - 1);
    if (staffNo.isEmpty())
        return;
    try {
        ShowStaffRecordView(staffNo);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void frm人事统计自定义报表::placeEditor(int row)
{
    // The current row is how the editor knows its target: Text1_Enter reads it back with Row().
    MSFlexGrid2->setRow(row);
    MSFlexGrid2->setCol(3);
    // The model does not count the fixed rows. With one header row, grid row 3 is model row 2;
    // without the subtraction the editor would cover the row below.
    const QRect cell = MSFlexGrid2->visualRect(MSFlexGrid2->model()->index(row - MSFlexGrid2->FixedRows(), 3));
    Text1->setGeometry(cell);
    Text1->show();
    Text1->setFocus();
}

void frm人事统计自定义报表::MSFlexGrid2_Click()
{
    // Any click first closes the editor. Text not confirmed with Enter is dropped, as only
    // Text1_Enter writes to the grid.
    Text1->hide();
    const int row = MSFlexGrid2->MouseRow();
    if (row < 1 || row >= MSFlexGrid2->Rows())
        return;
    if (MSFlexGrid2->MouseCol() == 1) {
        MSFlexGrid2->setTextMatrix(row, 1, MSFlexGrid2->TextMatrix(row, 1) == kNotChosen ? kChosen : kNotChosen);
    } else if (MSFlexGrid2->MouseCol() == 3) {
        Text1->setText(MSFlexGrid2->TextMatrix(row, 3));
        placeEditor(row);
    }
}

// Writes the text to the current row and moves on to the next, so conditions can be typed one
// after another. An empty editor writes nothing, and on the last row the editor stays where it is.
void frm人事统计自定义报表::Text1_Enter()
{
    if (Text1->text().isEmpty())
        return;
    const int row = MSFlexGrid2->Row();
    MSFlexGrid2->setTextMatrix(row, 3, Text1->text());
    if (row < MSFlexGrid2->Rows() - 1) {
        // The editor opens blank on the next row even if that row has a condition, which stays
        // until a new text is entered.
        Text1->clear();
        placeEditor(row + 1);
    }
}
