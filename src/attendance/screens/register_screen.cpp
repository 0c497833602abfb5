// frm考勤明细登记: the weekly attendance register, its cell editor and the two uniform-setting panels.
#include "attendance/screens/CaptureScreens.h"

#include "attendance/AttendanceSetup.h"
#include "attendance/screens/capture_parts.h"
#include "organisation/DepartmentTree.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "platform/TypedText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace CaptureUi;

namespace {

// Grid columns 3 to 9 hold the seven days, after 序, 工号 and 姓名. A day's index in an employee's days
// is its column less kFirstDay, so column 5 is days[2]. The same column numbers are kept in
// selectedColumn_, dirtyColumn_ and editCol_, where 0 stands for none.
constexpr int kFirstDay = 3;
constexpr int kLastDay = 9;
// The colour constants carry blue in the high byte and red in the low one: 0xFAEDDE is blue 0xFA,
// green 0xED, red 0xDE.
constexpr std::uint32_t kMarkedDay = 0xFAEDDE;    // RGB(222, 237, 250)
constexpr std::uint32_t kEditedCell = 0x808000;   // RGB(0, 128, 128)
constexpr std::uint32_t kWeekdayColour = 0x0000C0;  // RGB(192, 0, 0)
const QString kDirtyMessage = QStringLiteral("当前选择的列的员工考勤信息发生变改，请先保存！");

void numberedError(const AppError& e)
{
    Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::None, Dialogs::ExeTitle());
}

// The cell text is the item names joined by commas in entry order; quantities and notes show up
// only in the cell editor.
QString dayText(const std::vector<HandEntry>& entries)
{
    QStringList names;
    for (const HandEntry& e : entries)
        names << e.itemName;
    const QString text = names.join(u',');
    // Only a text that is exactly 正常 is blanked, so a day holding that one entry looks empty in
    // the grid yet still counts as having entries. Two entries of 正常 read 正常,正常 and are shown.
    return text == QStringLiteral("正常") ? QString() : text;
}

// Whether two lists of a day's entries read the same, item by item.
bool SameEntries(const std::vector<HandEntry>& a, const std::vector<HandEntry>& b)
{
    // The four-iterator form returns false for lists of different length instead of reading past
    // the shorter one. Order counts, and the leading number that new entries set to 0 is left out
    // of the comparison.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HandEntry& x, const HandEntry& y) {
        return x.itemCode == y.itemCode && x.itemName == y.itemName && x.quantity == y.quantity && x.note == y.note;
    });
}

// A quantity as typed: a number, written back as its plain text.
std::optional<double> quantityOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Only the text is carried over, as a new item at the end of the target list. A list without a
// current row passes -1, which the range check turns into no action.
void moveItem(QListWidget* from, QListWidget* to, int row)
{
    if (row < 0 || row >= from->count())
        return;
    to->addItem(from->takeItem(row)->text());
}

void moveAll(QListWidget* from, QListWidget* to)
{
    // Taking row 0 each time keeps the names in their order, and the loop ends because each move
    // shortens the source by one.
    while (from->count() > 0)
        moveItem(from, to, 0);
}

// One uniform-setting panel's shared part: lists, movers, item, quantity, note and the buttons.
struct PanelParts {
    QListWidget* candidates;
    QListWidget* chosen;
    QComboBox* item;
    QLineEdit* quantity;
    QLineEdit* note;
    // Holds the chosen grid column as a number in text form. MSFlexGrid1_Click writes it and
    // applyUniform reads it back, so the label is input as well as display.
    QLabel* column;
    QLabel* unit;
    QPushButton* ok;
    QPushButton* close;
};

// Lays the shared part over three grid rows from firstRow on, and wires the movers and 关闭 itself.
// The caller still has to connect ok, the unit label and the clicks on the lists. Names are taken
// by position, so the lists passed in must keep the order given below.
PanelParts buildPanel(QFrame* panel, QGridLayout* grid, int firstRow, const QStringList& names)
{
    // names: candidates, chosen, >, >>, <, <<, 清空, item, quantity, note, column label, ok, close, unit label
    PanelParts p{};
    p.candidates = Make::List(panel, names[0]);
    p.chosen = Make::List(panel, names[1]);
    auto* movers = new QVBoxLayout;
    const QStringList captions = {QStringLiteral(">"), QStringLiteral(">>"), QStringLiteral("<"), QStringLiteral("<<"),
                                  QStringLiteral("清空")};
    QPushButton* buttons[5];
    for (int i = 0; i < 5; ++i) {
        // The names of the movers start at index 2 and run parallel to captions: i = 0 is > with
        // names[2], and i = 4 is 清空 with names[6].
        buttons[i] = Make::Button(panel, names[2 + i], captions[i]);
        movers->addWidget(buttons[i]);
    }
    grid->addWidget(new QLabel(QStringLiteral("员工列表"), panel), firstRow, 0);
    grid->addWidget(new QLabel(QStringLiteral("选中"), panel), firstRow, 2);
    grid->addWidget(p.candidates, firstRow + 1, 0);
    grid->addLayout(movers, firstRow + 1, 1);
    grid->addWidget(p.chosen, firstRow + 1, 2);
    auto* set = new QGridLayout;
    p.item = new QComboBox(panel);
    p.item->setObjectName(names[7]);
    p.quantity = Make::Edit(panel, names[8]);
    p.note = Make::Edit(panel, names[9]);
    p.column = Make::Label(panel, QString(), names[10]);
    p.unit = Make::Label(panel, QString(), names[13]);
    set->addWidget(new QLabel(QStringLiteral("考勤项目"), panel), 0, 0);
    set->addWidget(p.item, 0, 1);
    set->addWidget(new QLabel(QStringLiteral("考勤数量"), panel), 1, 0);
    set->addWidget(p.quantity, 1, 1);
    set->addWidget(p.unit, 1, 2);
    set->addWidget(new QLabel(QStringLiteral("情况说明"), panel), 2, 0);
    set->addWidget(p.note, 2, 1);
    set->addWidget(new QLabel(QStringLiteral("说明：统一设置仅针对当前选中的列进行。"), panel), 3, 0, 1, 2);
    set->addWidget(p.column, 4, 0);
    p.ok = Make::Button(panel, names[11], QStringLiteral("确定"));
    p.close = Make::Button(panel, names[12], QStringLiteral("关闭"));
    auto* okRow = new QHBoxLayout;
    okRow->addWidget(p.ok);
    okRow->addWidget(p.close);
    set->addLayout(okRow, 4, 1);
    grid->addLayout(set, firstRow + 2, 0, 1, 3);
    // p is a local, so the handlers capture it by value; a reference would dangle once buildPanel
    // returns. The panel as context object ends the connections when it is destroyed.
    QObject::connect(buttons[0], &QPushButton::clicked, panel, [p] { moveItem(p.candidates, p.chosen, p.candidates->currentRow()); });
    QObject::connect(buttons[1], &QPushButton::clicked, panel, [p] { moveAll(p.candidates, p.chosen); });
    QObject::connect(buttons[2], &QPushButton::clicked, panel, [p] { moveItem(p.chosen, p.candidates, p.chosen->currentRow()); });
    QObject::connect(buttons[3], &QPushButton::clicked, panel, [p] { moveAll(p.chosen, p.candidates); });
    // 清空 drops the chosen names altogether, whereas << puts them back among the candidates.
    QObject::connect(buttons[4], &QPushButton::clicked, panel, [p] { p.chosen->clear(); });
    QObject::connect(p.close, &QPushButton::clicked, panel, [panel] { panel->hide(); });
    return p;
}

// The day's entries in the editor's grid, one numbered row each below the header.
void fillEntryGrid(FlexGrid& grid, const std::vector<HandEntry>& entries)
{
    // Cutting back to the header row removes the earlier day's lines. Afterwards grid row n shows
    // entries[n - 1], which MSFlexGrid4_Click and Command4_Click count on when they turn a row
    // into an index.
    grid.setRows(1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int er = static_cast<int>(i) + 1;
        grid.setRows(er + 1);
        grid.setTextMatrix(er, 0, QString::number(er));
        grid.setTextMatrix(er, 1, entries[i].itemCode);
        grid.setTextMatrix(er, 2, entries[i].itemName);
        grid.setTextMatrix(er, 3, QString::number(entries[i].quantity));
        grid.setTextMatrix(er, 4, entries[i].note);
    }
}

} // namespace

// Builds the widgets, then connects them, and calls Form_Load last because that fills the lists
// and combo boxes made here.
frm考勤明细登记::frm考勤明细登记(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤明细登记"));
    setWindowTitle(QStringLiteral("考勤记录"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("部门"), this));
    Text1 = Make::Edit(this, QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    top->addWidget(Text1, 1);
    Command1 = Make::Button(this, QStringLiteral("Command1"), QStringLiteral("…"));
    top->addWidget(Command1);
    top->addWidget(new QLabel(QStringLiteral("日期"), this));
    DTPicker1 = new QDateEdit(this);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    top->addWidget(DTPicker1);
    Command2 = Make::Button(this, QStringLiteral("Command2"), QStringLiteral("保存"));
    Command5 = Make::Button(this, QStringLiteral("Command5"), QStringLiteral("统一设置"));
    Command16 = Make::Button(this, QStringLiteral("Command16"), QStringLiteral("按班组设置"));
    Command3 = Make::Button(this, QStringLiteral("Command3"), QStringLiteral("退出"));
    for (QPushButton* b : {Command2, Command5, Command16, Command3})
        top->addWidget(b);
    main->addLayout(top);
    Picture1 = Make::Label(this, QStringLiteral("▼"), QStringLiteral("Picture1"));
    Picture1->hide();

    auto* body = new QHBoxLayout;
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->hide();
    body->addWidget(TreeView1, 1);
    MSFlexGrid1 = Make::Grid(this, QStringLiteral("MSFlexGrid1"));
    body->addWidget(MSFlexGrid1, 4);

    // The cell editor.
    Picture5 = new QFrame(this);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setFrameShape(QFrame::Box);
    auto* editor = new QGridLayout(Picture5);
    MSFlexGrid4 = Make::Grid(Picture5, QStringLiteral("MSFlexGrid4"));
    MSFlexGrid4->setCols(5);
    MSFlexGrid4->setRows(1);
    MSFlexGrid4->setFormatString(QStringLiteral("^序 |^项目代号 |^考勤项目   |^考勤数量 |^情况说明        "));
    MSFlexGrid4->setSelectionMode(FlexGrid::flexSelectionByRow);
    editor->addWidget(MSFlexGrid4, 0, 0, 1, 4);
    Combo1 = new QComboBox(Picture5);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Text3 = Make::Edit(Picture5, QStringLiteral("Text3"));
    Text2 = Make::Edit(Picture5, QStringLiteral("Text2"));
    Label6_1 = Make::Label(Picture5, QString(), QStringLiteral("Label6_1"));
    editor->addWidget(new QLabel(QStringLiteral("考勤项目"), Picture5), 1, 0);
    editor->addWidget(Combo1, 1, 1);
    editor->addWidget(new QLabel(QStringLiteral("考勤数量"), Picture5), 1, 2);
    editor->addWidget(Text3, 1, 3);
    editor->addWidget(Label6_1, 1, 4);
    editor->addWidget(new QLabel(QStringLiteral("情况说明"), Picture5), 2, 0);
    editor->addWidget(Text2, 2, 1, 1, 3);
    Command6 = Make::Button(Picture5, QStringLiteral("Command6"), QStringLiteral("新增"));
    Command4 = Make::Button(Picture5, QStringLiteral("Command4"), QStringLiteral("删除"));
    Command7 = Make::Button(Picture5, QStringLiteral("Command7"), QStringLiteral("确定"));
    editor->addWidget(Command6, 3, 1);
    editor->addWidget(Command4, 3, 2);
    editor->addWidget(Command7, 3, 3);
    Picture5->hide();
    body->addWidget(Picture5, 2);

    // The post-category panel.
    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFrameShape(QFrame::Box);
    auto* p2 = new QGridLayout(Picture2);
    p2->addWidget(new QLabel(QStringLiteral("按岗位类别统一设置考勤项目"), Picture2), 0, 0, 1, 3);
    List7 = Make::List(Picture2, QStringLiteral("List7"));
    List7->setSelectionMode(QAbstractItemView::MultiSelection);
    Check1 = new QCheckBox(QStringLiteral("全选"), Picture2);
    Check1->setObjectName(QStringLiteral("Check1"));
    Command14 = Make::Button(Picture2, QStringLiteral("Command14"), QStringLiteral("加载"));
    Label19 = Make::Label(Picture2, QStringLiteral("人数："), QStringLiteral("Label19"));
    p2->addWidget(new QLabel(QStringLiteral("岗位类别"), Picture2), 1, 0);
    p2->addWidget(List7, 2, 0);
    auto* loadCol = new QVBoxLayout;
    loadCol->addWidget(Check1);
    loadCol->addWidget(Command14);
    loadCol->addWidget(Label19);
    p2->addLayout(loadCol, 2, 1);
    const PanelParts cat = buildPanel(Picture2, p2, 3,
                                      {QStringLiteral("List1"), QStringLiteral("List2"), QStringLiteral("Command12"),
                                       QStringLiteral("Command11"), QStringLiteral("Command10"), QStringLiteral("Command9"),
                                       QStringLiteral("Command15"), QStringLiteral("Combo2"), QStringLiteral("Text4"),
                                       QStringLiteral("Text5"), QStringLiteral("Label12"), QStringLiteral("Command8"),
                                       QStringLiteral("Command13"), QStringLiteral("Label6_4")});
    List1 = cat.candidates;
    List2 = cat.chosen;
    Combo2 = cat.item;
    Text4 = cat.quantity;
    Text5 = cat.note;
    Label12 = cat.column;
    Command8 = cat.ok;
    // The unit labels are not members; these local pointers last just long enough to be captured
    // by the showUnit connections below.
    QLabel* catUnit = cat.unit;
    Picture2->hide();
    body->addWidget(Picture2, 2);

    // The teams panel.
    Picture3 = new QFrame(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFrameShape(QFrame::Box);
    auto* p3 = new QGridLayout(Picture3);
    p3->addWidget(new QLabel(QStringLiteral("按班组类别统一设置考勤项目"), Picture3), 0, 0, 1, 3);
    TreeView2 = new QTreeWidget(Picture3);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    Label18 = Make::Label(Picture3, QStringLiteral("人数："), QStringLiteral("Label18"));
    p3->addWidget(new QLabel(QStringLiteral("班组"), Picture3), 1, 0);
    p3->addWidget(TreeView2, 2, 0);
    p3->addWidget(Label18, 2, 1);
    const PanelParts team = buildPanel(Picture3, p3, 3,
                                       {QStringLiteral("List3"), QStringLiteral("List4"), QStringLiteral("Command20"),
                                        QStringLiteral("Command21"), QStringLiteral("Command22"), QStringLiteral("Command23"),
                                        QStringLiteral("Command19"), QStringLiteral("Combo3"), QStringLiteral("Text7"),
                                        QStringLiteral("Text6"), QStringLiteral("Label17"), QStringLiteral("Command18"),
                                        QStringLiteral("Command17"), QStringLiteral("Label6_9")});
    List3 = team.candidates;
    List4 = team.chosen;
    Combo3 = team.item;
    Text7 = team.quantity;
    Text6 = team.note;
    Label17 = team.column;
    Command18 = team.ok;
    QLabel* teamUnit = team.unit;
    Picture3->hide();
    body->addWidget(Picture3, 2);
    main->addLayout(body, 1);
    StatusBar1 = MakeStatusBar(this, {StatusPanel::Text, StatusPanel::Wide, StatusPanel::Text, StatusPanel::Text, StatusPanel::Wide,
                                       StatusPanel::Date, StatusPanel::Time});
    main->addWidget(StatusBar1);

    connect(Command1, &QPushButton::clicked, this, [this] { TreeView1->setVisible(TreeView1->isHidden()); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        // The question comes before anything changes, so a refusal leaves the department, the week
        // and the edits as they were.
        if (node && dropChanges())
            chooseDepartment(DepartmentCodeOf(node), node->text(0));
    });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    connect(DTPicker1, &QDateEdit::dateChanged, this, [this] { DTPicker1_Change(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] { MSFlexGrid1_DblClick(); });
    // The marker is placed by coordinates on the form and does not scroll with the grid, so
    // scrolling hides it until a day column is clicked again. Command2_Click takes a hidden marker
    // for no selection.
    connect(MSFlexGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Picture1->hide(); });
    // Widths change with the week's texts and the window: the marker stays on its column's heading.
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeMarker(); });
    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] { MSFlexGrid4_Click(); });
    // A combo index is also an index into items_, because Form_Load fills the boxes in that order.
    // An index of -1 clears the unit.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int i) {
        Label6_1->setText(i >= 0 && i < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(i)].unit : QString());
    });
    const auto showUnit = [this](QComboBox* box, QLabel* label, QLineEdit* quantity) {
        // label and quantity are captured by value, since they are parameters of showUnit and gone
        // when the signal arrives.
        connect(box, &QComboBox::currentIndexChanged, this, [this, label, quantity](int i) {
            label->setText(i >= 0 && i < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(i)].unit : QString());
            // The focus moves only when the panel is on screen, so filling the boxes in Form_Load
            // does not pull it into a hidden panel.
            if (quantity->isVisible())
                quantity->setFocus();
        });
    };
    showUnit(Combo2, catUnit, Text4);
    showUnit(Combo3, teamUnit, Text7);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // The panel opens only once a day column has been clicked, as a uniform setting applies to
    // that one column.
    connect(Command5, &QPushButton::clicked, this, [this] {
        if (selectedColumn_ != 0)
            Picture2->setVisible(Picture2->isHidden());
    });
    connect(Command16, &QPushButton::clicked, this, [this] {
        if (selectedColumn_ != 0)
            Picture3->setVisible(Picture3->isHidden());
    });
    // Clearing 全选 also deselects categories that were picked by hand, since the new state goes to
    // each item.
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < List7->count(); ++i)
            List7->item(i)->setSelected(on);
    });
    connect(Command14, &QPushButton::clicked, this, [this] { loadCategoryCandidates(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { moveItem(List1, List2, List1->currentRow()); });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this] { moveItem(List2, List1, List2->currentRow()); });
    // In the team lists a single click moves a name across; the category lists above need a double
    // click.
    SetClickKind(List3, ClickKind::Acts);
    connect(List3, &QListWidget::itemClicked, this, [this] { moveItem(List3, List4, List3->currentRow()); });
    SetClickKind(List4, ClickKind::Acts);
    connect(List4, &QListWidget::itemClicked, this, [this] { moveItem(List4, List3, List4->currentRow()); });
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView2_NodeClick(node); });
    connect(Command8, &QPushButton::clicked, this, [this] { applyUniform(false); });
    connect(Command18, &QPushButton::clicked, this, [this] { applyUniform(true); });
    // Runs after the connections, so the combo changes made in it already reach the unit labels.
    Form_Load();
}

void frm考勤明细登记::Form_Activate()
{
    MaximiseOnActivation(this);
}

// Refusing to give up unsaved work keeps the window open.
void frm考勤明细登记::closeEvent(QCloseEvent* e)
{
    if (!dropChanges()) {
        e->ignore();
        return;
    }
    e->accept();
}

// Returns true when the caller may go on. It asks only if there is something to lose: a column
// changed but not saved, or an editor whose list differs from its cell. Agreeing clears the flag
// and closes the editor but does not undo edits in rows_; those last until LoadWeekEntries reads
// the week again.
bool frm考勤明细登记::dropChanges()
{
    if ((dirtyColumn_ != 0 || editorHoldsTyping()) &&
        !Dialogs::Ask(QStringLiteral("当前选择的列的员工考勤信息尚未保存，是否放弃修改？"), Dialogs::AppTitle(), MsgIcon::Exclamation))
        return false;
    dirtyColumn_ = 0;
    // The editor belongs to a cell of the week shown: it never stays open over another week or department.
    closeEditor();
    return true;
}

// Compares the editor's working list with the cell it was opened on. Text in the quantity and note
// boxes does not count until 新增 has put it into editing_. The range checks come first because
// editRow_ and editCol_ are 0 when no cell is being edited.
bool frm考勤明细登记::editorHoldsTyping() const
{
    if (Picture5->isHidden() || editRow_ < 2 || editRow_ - 2 >= static_cast<int>(rows_.size()) || editCol_ < kFirstDay ||
        editCol_ > kLastDay)
        return false;
    return !SameEntries(rows_[static_cast<size_t>(editRow_ - 2)].days[static_cast<size_t>(editCol_ - kFirstDay)], editing_);
}

// Discards editing_ without writing it to rows_; Command7_Click is the path that keeps it. The
// grid is enabled again here because opening the editor disabled it.
void frm考勤明细登记::closeEditor()
{
    if (Picture5->isHidden())
        return;
    Picture5->hide();
    MSFlexGrid1->setEnabled(true);
    if (editRow_ >= 2 && editRow_ < MSFlexGrid1->Rows() && editCol_ >= kFirstDay && editCol_ <= kLastDay) {
        // Gives the cell back the colour LoadWeekEntries would give it: marked if the first
        // employee has entries on that day, plain otherwise.
        const bool marked = !rows_.empty() && !rows_[0].days[static_cast<size_t>(editCol_ - kFirstDay)].empty();
        MSFlexGrid1->setCellBackColorAt(editRow_, editCol_, marked ? kMarkedDay : FlexGrid::kNoColor);
    }
    // Row and column 0 fail the range checks in editorHoldsTyping and Command7_Click, so neither
    // can act on the cell just left.
    editRow_ = 0;
    editCol_ = 0;
    editing_.clear();
}

// Sets up who may pick which department, then the date and the item lists. No entries are read
// here: the grid gets its headings, and rows arrive with a chosen department or a changed date.
void frm考勤明细登记::Form_Load()
{
    ShowUserPanels(StatusBar1);
    // Both panels stay out of reach until a click on the grid has found the month unlocked.
    Command5->setEnabled(false);
    Command16->setEnabled(false);
    try {
        Database& db = MainConnection();
        {
            HourglassCursor wait;
            // There are three cases. With the scheduling right the whole tree is offered, and the
            // unit is found later, on choosing a department. Otherwise a unit found for the user
            // limits the tree to that unit's departments. Failing that, the user's own department
            // is fixed and the button that opens the tree is hidden.
            if (CurrentPostHasRight(db, kRightScheduling)) {
                // 获取考勤ID is more than a test: success stores unitId_, which the next lines use,
                // and finding no unit shows a message and disables controls.
                FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::Code));
            } else if (获取考勤ID()) {
                TreeView1->clear();
                for (const auto& [code, name] : UnitScopeDepartments(db, unitId_))
                    TreeView1->addTopLevelItem(MakeDepartmentNode(code, name));
            } else {
                Text1->setText(CurrentDeptName());
                deptCode_ = CurrentDeptCode();
                Command1->hide();
            }
        }
        // Within this method only the fixed own department sets deptCode_; in the other cases
        // chooseDepartment fills the categories later.
        if (!deptCode_.isEmpty()) {
            List7->clear();
            for (const CodeName& c : DepartmentPostCategories(db, deptCode_))
                List7->addItem(c.text());
        }
        // Setting the date would otherwise run DTPicker1_Change and load a week in the middle of
        // the set-up. BuildWeekColumns is called below instead.
        const QSignalBlocker block(DTPicker1);
        DTPicker1->setDate(GetServerDate().date());
        items_ = RegisterItems(db);
        for (QComboBox* box : {Combo1, Combo2, Combo3}) {
            box->clear();
            for (const RegisterItem& i : items_)
                box->addItem(i.text());
            // Adding the first item to an empty combo box selects it, so the choice is taken back
            // and the user has to pick an item.
            box->setCurrentIndex(-1);
        }
    } catch (const AppError& e) {
        Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::Information);
    }
    // Stands outside the try block so that the grid has its headings and weekStart_ even when a
    // query above failed.
    BuildWeekColumns();
    dirtyColumn_ = 0;
}

// Finds the attendance unit to work for and stores it in unitId_. A false result means no unit or
// a failed query, and callers then load nothing.
bool frm考勤明细登记::获取考勤ID()
{
    try {
        Database& db = MainConnection();
        std::optional<qint64> unit;
        // The first unit is taken as a fallback, and a later one replaces it only if its
        // department is the chosen one. With units of departments A, B and C and B chosen, the
        // result goes from A to B and stays there; with D chosen it stays at A.
        if (IsSuperUser()) {
            // The super user keeps the unit kept by the chosen department, else the first live unit.
            for (const AttendanceUnitRow& u : LiveAttendanceUnits(db))
                if (!unit || u.deptCode == deptCode_)
                    unit = u.id;
        } else {
            unit = RegisterUnitOf(db, CurrentDeptCode(), CurrentPostCode(), GetServerDate().date());
        }
        if (!unit) {
            Dialogs::Message(kNotAClerkMessage);
            // Without a unit there is nothing to save, set or load, so the controls for it are
            // switched off along with the date.
            Command2->setEnabled(false);
            Command4->setEnabled(false);
            Command5->setEnabled(false);
            DTPicker1->setEnabled(false);
            return false;
        }
        unitId_ = *unit;
        return true;
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
        return false;
    }
}

// deptCode_ has to be set before 获取考勤ID is called, because a super user's unit is looked up by it.
// A node without a code only changes the text shown.
void frm考勤明细登记::chooseDepartment(const QString& code, const QString& text)
{
    Text1->setText(text);
    deptCode_ = code;
    TreeView1->hide();
    if (code.isEmpty())
        return;
    try {
        Database& db = MainConnection();
        List7->clear();
        for (const CodeName& c : DepartmentPostCategories(db, code))
            List7->addItem(c.text());
        TreeView2->clear();
        auto* loose = new QTreeWidgetItem(TreeView2, {QStringLiteral("WBZ 未设置班组人员")});
        // The stored keys tell TreeView2_NodeClick what a node is: PWBZ for staff without a team,
        // P and a code for a category, C and an id for a team, such as C12 for id 12.
        loose->setData(0, Qt::UserRole, QStringLiteral("PWBZ"));
        for (const RegisterTeamCategory& c : DepartmentTeams(db, code)) {
            auto* node = new QTreeWidgetItem(TreeView2, {c.code + u' ' + c.name});
            node->setData(0, Qt::UserRole, u'P' + c.code);
            for (const RegisterTeam& t : c.teams) {
                auto* teamNode = new QTreeWidgetItem(node, {t.code + u' ' + t.name});
                teamNode->setData(0, Qt::UserRole, QStringLiteral("C%1").arg(t.id));
            }
        }
    } catch (const AppError& e) {
        numberedError(e);
    }
    if (获取考勤ID())
        LoadWeekEntries();
}

// Column 3 is weekStart_ itself, and column 9 is six days later.
QDate frm考勤明细登记::dayOf(int col) const
{
    return weekStart_.addDays(col - kFirstDay);
}

// Sets weekStart_ from the picked date and writes the headings. It must run before
// LoadWeekEntries, which reads weekStart_. The day names begin at 星期日, so name and date agree only
// as long as WeekStartOf gives a Sunday.
void frm考勤明细登记::BuildWeekColumns()
{
    static const char16_t* const names[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    weekStart_ = WeekStartOf(DTPicker1->date());
    // The fixed counts are taken down to 0 while the grid is resized, and set again once there are
    // ten columns and at least two rows to hold them.
    MSFlexGrid1->setFixedRows(0);
    MSFlexGrid1->setFixedCols(0);
    MSFlexGrid1->setCols(kLastDay + 1);
    if (MSFlexGrid1->Rows() < 2)
        MSFlexGrid1->setRows(2);
    MSFlexGrid1->setFixedRows(2);
    MSFlexGrid1->setFixedCols(3);
    const QString heads[] = {QStringLiteral("序"), QStringLiteral("工号"), QStringLiteral("姓名")};
    for (int c = 0; c < 3; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, heads[c]);
        // The same text in both header rows lets the two cells merge into one tall heading.
        MSFlexGrid1->setTextMatrix(1, c, heads[c]);
        // 序 is a number: its header merges, its lines never do.
        if (c == 0)
            MSFlexGrid1->setMergeHeaderCol(c, true);
        else
            MSFlexGrid1->setMergeCol(c, true);
    }
    MSFlexGrid1->setMergeCells(FlexGrid::flexMergeFree);
    for (int d = 0; d < 7; ++d) {
        const int c = kFirstDay + d;
        MSFlexGrid1->setTextMatrix(0, c, QString::fromUtf16(names[d]));
        MSFlexGrid1->setCellForeColorAt(0, c, kWeekdayColour);
        MSFlexGrid1->setTextMatrix(1, c, weekStart_.addDays(d).toString(QStringLiteral("yyyy年MM月dd日")));
        MSFlexGrid1->setColWidth(c, 1500);
        MSFlexGrid1->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        MSFlexGrid1->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    }
    MSFlexGrid1->setColWidth(0, 500);
    MSFlexGrid1->setColWidth(1, 1000);
    MSFlexGrid1->setColWidth(2, 1000);
}

// Replaces rows_ with the stored week and redraws the grid, so unsaved edits are lost; callers ask
// or save first. Without a unit or department, or when the query fails, the grid ends up with just
// its two header rows.
void frm考勤明细登记::LoadWeekEntries()
{
    SetStatusPanel(StatusBar1, 5, QStringLiteral("请稍候，正在进行统计..."));
    HourglassCursor wait;
    rows_.clear();
    MSFlexGrid1->setRows(2);
    if (unitId_ != 0 && !deptCode_.isEmpty()) {
        try {
            const QDate picked = DTPicker1->date();
            // A week can run over the end of a month, so the picked date's year and month are
            // passed along with the week's first day.
            rows_ = LoadRegisterWeek(MainConnection(), unitId_, deptCode_, weekStart_, picked.year(), picked.month());
            // Keeps a copy as read, which edits do not touch. Command2_Click sends it with the
            // edited entries, so that the save has both states of each day.
            loaded_ = rows_;
        } catch (const AppError& e) {
            numberedError(e);
        }
    }
    MSFlexGrid1->setRows(2 + static_cast<int>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int r = 2 + static_cast<int>(i);
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(i + 1));
        MSFlexGrid1->setTextMatrix(r, 1, rows_[i].staffNo);
        MSFlexGrid1->setTextMatrix(r, 2, rows_[i].name);
        for (int c = kFirstDay; c <= kLastDay; ++c)
            showDay(r, c);
    }
    // A day the first employee has entries on is marked for the whole column.
    if (!rows_.empty())
        for (int c = kFirstDay; c <= kLastDay; ++c)
            if (!rows_[0].days[static_cast<size_t>(c - kFirstDay)].empty())
                for (int r = 2; r < MSFlexGrid1->Rows(); ++r)
                    MSFlexGrid1->setCellBackColorAt(r, c, kMarkedDay);
    SetStatusPanel(StatusBar1, 5, QStringLiteral("统计结束！"));
}

// Maps grid row to rows_[row - 2] because of the two header rows, and checks no ranges: callers
// must pass a data row and a day column.
void frm考勤明细登记::showDay(int row, int col)
{
    MSFlexGrid1->setTextMatrix(row, col, dayText(rows_[static_cast<size_t>(row - 2)].days[static_cast<size_t>(col - kFirstDay)]));
}

void frm考勤明细登记::DTPicker1_Change()
{
    if (!dropChanges()) {
        // Putting the date back must not fire dateChanged, or the question would be asked a second
        // time.
        const QSignalBlocker block(DTPicker1);
        // Returns to the selected column's day, or to the first day of the week if none is
        // selected: column 5 gives two days after weekStart_, and column 0 gives max(0, -3) = 0.
        DTPicker1->setDate(weekStart_.addDays(std::max(0, selectedColumn_ - kFirstDay)));
        return;
    }
    BuildWeekColumns();
    LoadWeekEntries();
}

// Makes the clicked day the target for saving and uniform setting. While a column holds unsaved
// edits the grid is sent back to it, so that at most one column waits to be saved.
void frm考勤明细登记::MSFlexGrid1_Click()
{
    const int col = MSFlexGrid1->Col();
    if (dirtyColumn_ != 0 && col != dirtyColumn_) {
        MSFlexGrid1->setCol(dirtyColumn_);
        Dialogs::Message(kDirtyMessage);
        return;
    }
    if (unitId_ != 0 && !deptCode_.isEmpty()) {
        // The lock belongs to a month, and one week can touch two, so a day column is checked by
        // its own date. Clicks on the other columns use the picked date.
        const QDate month = col >= kFirstDay && col <= kLastDay ? dayOf(col) : DTPicker1->date();
        bool locked = false;
        try {
            locked = RegisterMonthLocked(MainConnection(), unitId_, deptCode_, month.year(), month.month());
        } catch (const AppError& e) {
            Dialogs::Message(e.message());
            // If the lock cannot be read, the buttons and the selected column stay as they were.
            return;
        }
        if (locked)
            Dialogs::Message(kRegisterLockedMessage);
        // A locked month can still be selected and viewed; what is switched off is saving and both
        // uniform settings.
        Command2->setEnabled(!locked);
        Command5->setEnabled(!locked);
        Command16->setEnabled(!locked);
    }
    if (col >= kFirstDay && col <= kLastDay) {
        selectedColumn_ = col;
        Picture1->setToolTip(MSFlexGrid1->TextMatrix(0, col));
        Picture1->show();
        placeMarker();
        // These labels hand the column to applyUniform, so they must change together with
        // selectedColumn_.
        Label12->setText(QString::number(col));
        Label17->setText(QString::number(col));
    }
}

// Puts the marker in the lower right corner of the selected day's heading, in form coordinates. It
// does not show a hidden marker, so resizing after a scroll leaves it hidden.
void frm考勤明细登记::placeMarker()
{
    if (Picture1->isHidden() || selectedColumn_ < kFirstDay || selectedColumn_ >= MSFlexGrid1->Cols())
        return;
    const QRect heading = MSFlexGrid1->headingRect(0, selectedColumn_, this);
    if (!heading.isValid())
        return;
    const QSize size(345 / kTwipsPerPixel, 285 / kTwipsPerPixel);
    // QRect::right() is the last pixel inside, hence the + 1. A heading starting at 200 and 100
    // wide has right() 299, so a marker 20 wide starts at 280 and also ends at 299.
    Picture1->setGeometry(QRect(QPoint(heading.right() + 1 - size.width(), heading.bottom() + 1 - size.height()), size));
    Picture1->raise();
}

void frm考勤明细登记::resizeEvent(QResizeEvent* e)
{
    Form<>::resizeEvent(e);
    placeMarker();
}

// Opens the editor on a copy of the cell's entries. Changes go to editing_ and reach rows_ only
// through Command7_Click.
void frm考勤明细登记::MSFlexGrid1_DblClick()
{
    if (Picture5->isVisible()) {
        Picture5->hide();
        MSFlexGrid1->setEnabled(true);
        return;
    }
    const int r = MSFlexGrid1->Row();
    const int c = MSFlexGrid1->Col();
    if (rows_.empty() || r < 2 || r >= MSFlexGrid1->Rows() || c < kFirstDay || c > kLastDay)
        return;
    editRow_ = r;
    editCol_ = c;
    // The editor starts from what the cell holds now, saved or not.
    editing_ = rows_[static_cast<size_t>(r - 2)].days[static_cast<size_t>(c - kFirstDay)];
    MSFlexGrid1->setCellBackColorAt(r, c, kEditedCell);
    fillEntryGrid(*MSFlexGrid4, editing_);
    Combo1->setCurrentIndex(items_.size() > 2 ? 2 : -1);
    Text3->clear();
    // With the grid disabled, no other cell can be clicked while editRow_ and editCol_ name this
    // one.
    MSFlexGrid1->setEnabled(false);
    Picture5->show();
    Picture5->raise();
    Text3->setFocus();
}

void frm考勤明细登记::MSFlexGrid4_Click()
{
    const int r = MSFlexGrid4->Row();
    if (r < 1 || r > static_cast<int>(editing_.size()))
        return;
    // Row 0 is the header, so row 1 is editing_[0]. The item is looked up by name because an entry
    // may have no code.
    const HandEntry& e = editing_[static_cast<size_t>(r - 1)];
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].name == e.itemName) {
            Combo1->setCurrentIndex(static_cast<int>(i));
            break;
        }
    Text3->setText(QString::number(e.quantity));
    Text2->setText(e.note);
}

// The pointer leads into items_ and is valid only until that list is filled again. A box with no
// choice gives nullptr, which callers must check.
const RegisterItem* frm考勤明细登记::chosenItem(QComboBox* box) const
{
    const int i = box->currentIndex();
    return i >= 0 && i < static_cast<int>(items_.size()) ? &items_[static_cast<size_t>(i)] : nullptr;
}

// Updates the item if the day already has it and adds it otherwise, so 新增 also serves to correct
// the line picked by MSFlexGrid4_Click. The cell itself changes only with 确定.
void frm考勤明细登记::Command6_Click()
{
    const RegisterItem* item = chosenItem(Combo1);
    if (!item)
        return;
    if (Text3->text().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("请输入考勤数量！"));
        return;
    }
    const auto quantity = quantityOf(Text3->text());
    if (!quantity) {
        Dialogs::Message(QStringLiteral("考勤数量必须是数字！"));
        return;
    }
    bool matched = false;
    for (HandEntry& e : editing_) {
        // An item with a code is matched by code alone, even if the names differ. An item without
        // one matches only entries that have no code either and bear the same name.
        const bool same = item->code.isEmpty() ? e.itemCode.isEmpty() && e.itemName == item->name : e.itemCode == item->code;
        if (!same)
            continue;
        e.quantity = *quantity;
        e.note = Text2->text();
        matched = true;
        // Entries sharing a code are all updated, but for an item without a code the search ends
        // at the first match.
        if (e.itemCode.isEmpty())
            break;
    }
    if (!matched)
        editing_.push_back({0, item->code, item->name, *quantity, Text2->text()});
    fillEntryGrid(*MSFlexGrid4, editing_);
}

void frm考勤明细登记::Command4_Click()
{
    const int r = MSFlexGrid4->Row();
    if (editing_.empty() || r < 1 || r > static_cast<int>(editing_.size()))
        return;
    // List and grid lose the same line together, which keeps grid row r on editing_[r - 1].
    editing_.erase(editing_.begin() + (r - 1));
    MSFlexGrid4->RemoveItem(r);
    if (!editing_.empty()) {
        Combo1->setCurrentIndex(items_.size() > 2 ? 2 : -1);
        Text3->clear();
        Text2->clear();
    }
}

// Takes the editor's list over into rows_ and redraws the cell. Nothing is stored yet;
// Command2_Click does that.
void frm考勤明细登记::Command7_Click()
{
    if (editRow_ < 2 || editRow_ - 2 >= static_cast<int>(rows_.size()))
        return;
    auto& day = rows_[static_cast<size_t>(editRow_ - 2)].days[static_cast<size_t>(editCol_ - kFirstDay)];
    // Must be worked out before the assignment below makes both lists equal. An unchanged list
    // leaves the column clean, so the user can move on without saving.
    const bool changed = !SameEntries(day, editing_);
    day = editing_;
    showDay(editRow_, editCol_);
    if (changed)
        dirtyColumn_ = editCol_;
    Picture5->hide();
    // Read after the new entries are in place: if the first employee's own cell was edited, its
    // colour follows the new content.
    const bool marked = !rows_.empty() && !rows_[0].days[static_cast<size_t>(editCol_ - kFirstDay)].empty();
    MSFlexGrid1->setCellBackColorAt(editRow_, editCol_, marked ? kMarkedDay : FlexGrid::kNoColor);
    MSFlexGrid1->setEnabled(true);
}

// Saves one day for the whole list of employees, not just the edited cells, then reads the week
// again.
void frm考勤明细登记::Command2_Click()
{
    // The marker must be visible too, so after a sideways scroll the column has to be clicked
    // again before saving.
    if (selectedColumn_ == 0 || Picture1->isHidden()) {
        Dialogs::Message(QStringLiteral("未选中将要保存的列的数据！"));
        return;
    }
    if (rows_.empty())
        return;
    // The column with unsaved edits takes precedence over the one last clicked.
    const int col = dirtyColumn_ != 0 ? dirtyColumn_ : selectedColumn_;
    std::vector<RegisterDayRow> dayRows;
    const size_t d = static_cast<size_t>(col - kFirstDay);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RegisterEmployee& e = rows_[i];
        // The entries as read are used only if the same position holds the same staff number;
        // otherwise an empty list is sent as the earlier state.
        const bool read = i < loaded_.size() && loaded_[i].staffNo == e.staffNo;
        dayRows.push_back({e.staffNo, e.days[d], read ? loaded_[i].days[d] : std::vector<HandEntry>{}});
    }
    RegisterSaveContext ctx;
    ctx.unitId = unitId_;
    ctx.deptCode = deptCode_;
    ctx.clerkDeptCode = CurrentDeptCode();
    ctx.clerkPostCode = CurrentPostCode();
    ctx.superUser = IsSuperUser();
    ctx.operatorStaffNo = CurrentStaffNo();
    try {
        HourglassCursor wait;
        SetStatusPanel(StatusBar1, 5, QStringLiteral("正在保存，请稍候..."));
        SaveRegisterDay(MainConnection(), ctx, dayOf(col), dayRows, GetServerDate().date());
    } catch (const AppError& e) {
        // dirtyColumn_ is left set on failure, so the edits stay in rows_, the column stays pinned
        // and the save can be tried again.
        SetStatusPanel(StatusBar1, 5, QString());
        Dialogs::Message(e.message());
        return;
    }
    dirtyColumn_ = 0;
    SetStatusPanel(StatusBar1, 5, QStringLiteral("保存成功！"));
    Dialogs::Message(QStringLiteral("当前列数据保存成功！"));
    // Brings rows_ and loaded_ back to what is stored, so the next save starts from a fresh
    // earlier state.
    LoadWeekEntries();
}

// Offers the members of the selected categories on the picked date. The chosen list is left alone,
// so names can be gathered over several loads.
void frm考勤明细登记::loadCategoryCandidates()
{
    Label19->setText(QStringLiteral("人数："));
    QStringList cats;
    for (QListWidgetItem* i : List7->selectedItems())
        cats << CodeBeforeBlank(i->text());
    if (cats.isEmpty() || unitId_ == 0)
        return;
    try {
        const auto rows = MembersOfPostCategories(MainConnection(), unitId_, deptCode_, cats, DTPicker1->date());
        List1->clear();
        // applyUniform gets the staff number back by cutting this text at the blank, so the number
        // has to stay in front.
        for (const StaffNameRow& r : rows)
            List1->addItem(r.staffNo + QStringLiteral("  ") + r.name);
        Label19->setText(QStringLiteral("人数：%1").arg(rows.size()));
    } catch (const AppError& e) {
        numberedError(e);
    }
}

void frm考勤明细登记::TreeView2_NodeClick(QTreeWidgetItem* node)
{
    Label18->setText(QStringLiteral("人数："));
    if (!node || unitId_ == 0)
        return;
    const QString key = node->data(0, Qt::UserRole).toString();
    std::vector<StaffNameRow> rows;
    try {
        // The id follows the letter, so C12 asks for team 12. A category node fits neither case:
        // rows stays empty, the list is cleared and the count shows 0.
        if (key.startsWith(u'C'))
            rows = TeamMembersOn(MainConnection(), unitId_, deptCode_, key.mid(1).toLongLong(), DTPicker1->date());
        else if (key == QStringLiteral("PWBZ"))
            rows = MembersWithoutTeam(MainConnection(), unitId_, deptCode_, DTPicker1->date());
    } catch (const AppError& e) {
        numberedError(e);
        // After a failure the earlier candidates remain, but the count is already blank.
        return;
    }
    List3->clear();
    for (const StaffNameRow& r : rows)
        List3->addItem(r.staffNo + u' ' + r.name);
    Label18->setText(QStringLiteral("人数：%1").arg(rows.size()));
}

// Adds one entry to the chosen column for each name in the panel's chosen list; teams picks the
// set of widgets. As with the cell editor, only rows_ changes, and the column then waits for 保存.
void frm考勤明细登记::applyUniform(bool teams)
{
    QComboBox* box = teams ? Combo3 : Combo2;
    QLineEdit* quantityBox = teams ? Text7 : Text4;
    QLineEdit* noteBox = teams ? Text6 : Text5;
    QLabel* columnLabel = teams ? Label17 : Label12;
    QListWidget* chosen = teams ? List4 : List2;
    QFrame* panel = teams ? Picture3 : Picture2;
    const RegisterItem* item = chosenItem(box);
    if (!item || chosen->count() == 0)
        return;
    if (quantityBox->text().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("考勤数量不能为空！"), MsgButtons::Ok, MsgIcon::Information, QString());
        quantityBox->setFocus();
        return;
    }
    if (columnLabel->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("当前未选择任何列，无法进行统一设置！"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("提醒！"));
        return;
    }
    const auto quantity = quantityOf(quantityBox->text());
    if (!quantity) {
        Dialogs::Message(QStringLiteral("考勤数量必须是数字！"), MsgButtons::Ok, MsgIcon::Information, QString());
        quantityBox->setFocus();
        return;
    }
    const int col = columnLabel->text().toInt();
    // toInt gives 0 for text that is not a number, so this check covers that case as well as
    // columns outside the week.
    if (col < kFirstDay || col > kLastDay)
        return;
    // Changing a second column would leave two unsaved ones, while dirtyColumn_ can name only one.
    if (dirtyColumn_ != 0 && dirtyColumn_ != col) {
        Dialogs::Message(kDirtyMessage);
        return;
    }
    bool any = false;
    for (int i = 0; i < chosen->count(); ++i) {
        const QString staffNo = CodeBeforeBlank(chosen->item(i)->text()).trimmed();
        for (size_t r = 0; r < rows_.size(); ++r) {
            // Someone in the chosen list who is not among the week's rows is passed over without a
            // message.
            if (rows_[r].staffNo != staffNo)
                continue;
            // Adds to what the day already holds, unlike Command6_Click, which updates an entry of
            // the same item. A cell reading A becomes A,B when B is set.
            rows_[r].days[static_cast<size_t>(col - kFirstDay)].push_back({0, item->code, item->name, *quantity, noteBox->text()});
            showDay(static_cast<int>(r) + 2, col);
            any = true;
            break;
        }
    }
    // If no name matched a row, nothing changed and the column is not marked unsaved; the panel
    // closes either way.
    if (any) {
        dirtyColumn_ = col;
        MSFlexGrid1->setCol(col);
    }
    panel->hide();
}
