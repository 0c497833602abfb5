/*
 * Edits the lines of one bonus form: which employee, in which department and post, receives how
 * much. lines_ mirrors the grid, row r being lines_[r - 1], so adding, replacing or removing a
 * line must touch both. The panel with the department tree and employee list adds lines or changes
 * the current one in memory, and save() writes those together. Deleting a stored line reaches the
 * database at once. opened_ holds the stored lines as last read and goes along with both kinds of
 * write, after which the new totals are reported to the host screen, if there is one.
 */
#include "bonus/screens/BonusScreens.h"
#include "bonus/screens/screen_parts.h"

#include "bonus/BonusWorkbook.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/FormHelpers.h"
#include "shell/TextChecks.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Bonus;
using namespace BonusUi;

namespace {

// Colours have blue in the high byte and red in the low one. So 0x0000FF is pure red, and 0xFFC0C0
// is blue 255 with green and red at 192.
constexpr std::uint32_t kHolderFlagColor = 0xFFC0C0;  // RGB(192, 192, 255)
constexpr std::uint32_t kLeftHolderColor = 0x0000FF;  // red
// The trailing spaces set the column widths: buildUi measures each heading together with them,
// plus two zeros. The last, empty heading belongs to the hidden id column.
const QStringList kLineHeads = {QStringLiteral("序") + QString(2, u' '), QStringLiteral("部门") + QString(28, u' '),
                                QStringLiteral("岗位") + QString(29, u' '), QStringLiteral("岗位情况"),
                                QStringLiteral("员工") + QString(15, u' '), QStringLiteral("金额") + QString(5, u' '), QString()};

QString MainText(bool main)
{
    return main ? QStringLiteral("主职") : QStringLiteral("兼职");
}

} // namespace

// The tree is loaded before 列表, which looks up department names in it. If the tree fails to load,
// the lines are still listed, with blank department cells. host may be null; the methods test it
// before use.
frm奖金清单::frm奖金清单(BonusFormHost* host, const QString& number, const QString& title, bool readOnly, QWidget* parent)
    : Form(parent), host_(host), number_(number), title_(title), readOnly_(readOnly)
{
    setObjectName(QStringLiteral("frm奖金清单"));
    setWindowTitle(QStringLiteral("奖金及补贴清单"));
    setModal(true);
    buildUi();
    try {
        FillDepartmentTree(TreeView1, DepartmentTree::Load(MainConnection(), SiblingOrder::DisplayPosition));
        if (TreeView1->topLevelItemCount() > 0)
            TreeView1->topLevelItem(0)->setExpanded(true);
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
    // A read-only list hides adding, changing, deleting and saving; export and close remain.
    for (QPushButton* b : {Command1, Command2, Command4, Command5})
        b->setVisible(!readOnly_);
    列表(number_);
}

void frm奖金清单::buildUi()
{
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setCols(7);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setSelectionMode(FlexGrid::flexSelectionByRow);
    for (int c = 0; c < 7; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, kLineHeads[c]);
        // The right alignment of the amount column is more than looks: exportWorkbook takes it as
        // the sign of a numeric column.
        MSFlexGrid1->setColAlignment(c, c == 5 ? FlexGrid::flexAlignRightCenter : FlexGrid::flexAlignLeftCenter);
        if (c < 6)
            MSFlexGrid1->setColWidth(c, MSFlexGrid1->textWidthTwips(kLineHeads[c] + QStringLiteral("00")));
    }
    MSFlexGrid1->setColWidth(6, 0);
    layout->addWidget(MSFlexGrid1, 1);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* panel = new QGridLayout(Picture1);
    TreeView1 = new QTreeWidget(Picture1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    panel->addWidget(TreeView1, 0, 0, 4, 1);
    MSFlexGrid2 = new FlexGrid(Picture1);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setCols(3);
    // No fixed row here, so a grid row is directly an index into holders_, without the offset of 1
    // that the lines grid needs.
    MSFlexGrid2->setFixedRows(0);
    MSFlexGrid2->setFixedCols(0);
    MSFlexGrid2->setRows(0);
    MSFlexGrid2->setSelectionMode(FlexGrid::flexSelectionByRow);
    const int widths[] = {2000, 600, 2000};
    for (int c = 0; c < 3; ++c) {
        MSFlexGrid2->setColWidth(c, widths[c]);
        MSFlexGrid2->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
    }
    panel->addWidget(MSFlexGrid2, 0, 1, 4, 1);
    auto* side = new QGridLayout;
    auto* mode = new QLabel(QStringLiteral("添加状态"), Picture1);
    mode->setObjectName(QStringLiteral("Label1(2)"));
    mode->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    side->addWidget(mode, 0, 0, 1, 2);
    Check2 = new QCheckBox(QStringLiteral("显示已离岗员工"), Picture1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check3 = new QCheckBox(QStringLiteral("选择全部"), Picture1);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check3->setChecked(true);
    Check1 = new QCheckBox(QStringLiteral("连续添加"), Picture1);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    side->addWidget(Check2, 1, 0, 1, 2);
    side->addWidget(Check3, 2, 0, 1, 2);
    side->addWidget(Check1, 3, 0, 1, 2);
    const QStringList boxLabels = {QStringLiteral("金额"), QStringLiteral("员工"), QStringLiteral("金额"), QStringLiteral("人数")};
    // Text1 holds, by index, the amount to enter, the chosen employee, the total amount and the
    // number of lines. Only index 0 accepts typing.
    for (int i = 0; i < 4; ++i) {
        Text1[i] = new QLineEdit(QStringLiteral("0"), this);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        Text1[i]->setReadOnly(i != 0);
    }
    Text1[0]->setAlignment(Qt::AlignRight);
    Text1[1]->clear();
    side->addWidget(new QLabel(boxLabels[1], Picture1), 4, 0);
    side->addWidget(Text1[1], 4, 1);
    side->addWidget(new QLabel(boxLabels[0], Picture1), 5, 0);
    side->addWidget(Text1[0], 5, 1);
    Command6 = new QPushButton(QStringLiteral("选择"), Picture1);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command7 = new QPushButton(QStringLiteral("关闭"), Picture1);
    Command7->setObjectName(QStringLiteral("Command7"));
    side->addWidget(Command6, 6, 0);
    side->addWidget(Command7, 6, 1);
    for (int i = 0; i < 2; ++i) {
        Command8[i] = new QPushButton(i == 0 ? QStringLiteral("▼") : QStringLiteral("▲"), Picture1);
        Command8[i]->setObjectName(QStringLiteral("Command8(%1)").arg(i));
        side->addWidget(Command8[i], 7, i);
    }
    panel->addLayout(side, 0, 2, 4, 1);
    Picture1->hide();
    layout->addWidget(Picture1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(boxLabels[2], this));
    bottom->addWidget(Text1[2]);
    bottom->addWidget(new QLabel(boxLabels[3], this));
    bottom->addWidget(Text1[3]);
    bottom->addStretch();
    auto button = [&](const char* name, const QString& caption) {
        auto* b = Make::Button(this, QString::fromUtf8(name), caption);
        bottom->addWidget(b);
        return b;
    };
    Command4 = button("Command4", QStringLiteral("添加"));
    Command5 = button("Command5", QStringLiteral("修改"));
    Command2 = button("Command2", QStringLiteral("删除一行"));
    Command1 = button("Command1", QStringLiteral("确定"));
    Command9 = button("Command9", QStringLiteral("输出至Excel"));
    Command3 = button("Command3", QStringLiteral("关闭"));
    Command5->setEnabled(false);
    layout->addLayout(bottom);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { 员工列表(DepartmentCodeOf(n)); });
    connect(Check2, &QCheckBox::clicked, this, [this] {
        if (TreeView1->currentItem())
            员工列表(DepartmentCodeOf(TreeView1->currentItem()));
    });
    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { holderClicked(); });
    // Enter in the amount takes the employees chosen, as 选择 does; the panel takes the keys while shown.
    OnKeyPress(Text1[0], [this](int key) {
        if (key == 13) {
            Command6->click();
            return 0;
        }
        return FilterNumericKey(key, Text1[0]->text());
    });
    TakeKeysWhileShown(Picture1, [this] { closePanel(); });
    connect(Command6, &QPushButton::clicked, this, [this] { choose(); });
    connect(Command7, &QPushButton::clicked, this, [this] { closePanel(); });
    connect(Command8[0], &QPushButton::clicked, this, [this] { move(1); });
    connect(Command8[1], &QPushButton::clicked, this, [this] { move(-1); });
    connect(Command4, &QPushButton::clicked, this, [this] { showPanel(true); });
    connect(Command5, &QPushButton::clicked, this, [this] { modify(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] {
        if (MSFlexGrid1->Rows() > 1)
            Command5->setEnabled(true);
    });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] {
        if (!readOnly_)
            modify();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { deleteLine(); });
    connect(Command1, &QPushButton::clicked, this, [this] { save(); });
    connect(Command9, &QPushButton::clicked, this, [this] { exportWorkbook(); });
    connect(Command3, &QPushButton::clicked, this, [this] { reject(); });
}

// Replaces the grid, lines_ and opened_ with what is stored. Lines not yet saved are lost by this,
// so save() calls it only after SaveLines has returned.
void frm奖金清单::列表(const QString& number)
{
    std::vector<StoredLine> stored;
    try {
        stored = LinesOf(MainConnection(), number);
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
    opened_ = stored;
    lines_.clear();
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setRows(static_cast<int>(stored.size()) + 1);
    for (size_t i = 0; i < stored.size(); ++i) {
        const StoredLine& s = stored[i];
        const Line line{s.id, s.dept, s.post, s.staffNo, s.main, s.amount, false};
        lines_.push_back(line);
        // A department that is no longer in the tree leaves its name cell blank; the code stays in
        // lines_, so the line itself is kept.
        const QTreeWidgetItem* node = FindDepartmentNode(TreeView1, s.dept);
        fillLineRow(static_cast<int>(i) + 1, line, node ? node->text(0) : QString(), s.post + u' ' + s.postName,
                    s.staffNo + u' ' + s.name, FixedText(s.amount, 2));
    }
    recomputeTotals();
    // An empty list can only be added to, so the panel opens straight away.
    if (stored.empty())
        showPanel(true);
}

// Writes the cells of one existing row and nothing else: the caller keeps lines_ in step. A new
// line has id 0 and a blank id cell. The mark for changed lines comes from renumber.
void frm奖金清单::fillLineRow(int row, const Line& line, const QString& deptText, const QString& postText,
                           const QString& holderText, const QString& amountText)
{
    MSFlexGrid1->setTextMatrix(row, 0, QString::number(row));
    MSFlexGrid1->setTextMatrix(row, 1, deptText);
    MSFlexGrid1->setTextMatrix(row, 2, postText);
    MSFlexGrid1->setTextMatrix(row, 3, MainText(line.main));
    MSFlexGrid1->setTextMatrix(row, 4, holderText);
    MSFlexGrid1->setTextMatrix(row, 5, amountText);
    MSFlexGrid1->setTextMatrix(row, 6, line.id ? QString::number(line.id) : QString());
}

// Lists the employees of one department and remembers it in holderDept_, which new lines take as
// their department. After a failed query holders_ is empty, and choose() then asks for a
// department first.
void frm奖金清单::员工列表(const QString& dept)
{
    holderDept_ = dept;
    chosenHolder_ = -1;  // the employee box never outlives the list it was chosen from
    Text1[1]->clear();
    try {
        holders_ = HoldersOfDepartment(MainConnection(), dept, Check2->isChecked());
    } catch (const std::exception& e) {
        holders_.clear();
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
    MSFlexGrid2->setRows(static_cast<int>(holders_.size()));
    for (size_t i = 0; i < holders_.size(); ++i) {
        const Holder& h = holders_[i];
        const int row = static_cast<int>(i);
        MSFlexGrid2->setTextMatrix(row, 0, h.post + u' ' + h.postName);
        MSFlexGrid2->setTextMatrix(row, 1, MainText(h.main));
        MSFlexGrid2->setTextMatrix(row, 2, h.staffNo + u' ' + h.name);
        MSFlexGrid2->setCellBackColorAt(row, 1, kHolderFlagColor);
        if (h.left)
            for (int c = 0; c < 3; ++c)
                MSFlexGrid2->setCellForeColorAt(row, c, kLeftHolderColor);
    }
    // The highlighted last row is not a choice: chosenHolder_ stays -1 until the user clicks, or
    // modify() finds the employee of the line.
    if (!holders_.empty())
        MSFlexGrid2->setRow(static_cast<int>(holders_.size()) - 1);
}

// Turns the clicked row into the chosen employee, then selects the whole amount so that typing
// replaces the previous figure.
void frm奖金清单::holderClicked()
{
    if (holders_.empty())
        return;
    chosenHolder_ = MSFlexGrid2->Row();
    const Holder& h = holders_[static_cast<size_t>(chosenHolder_)];
    Text1[1]->setText(h.staffNo + u' ' + h.name);
    Text1[0]->setFocus();
    Text1[0]->selectAll();
}

QString frm奖金清单::chosenDepartment() const
{
    const QTreeWidgetItem* node = TreeView1->currentItem();
    return node ? node->text(0) : QString();
}

// Switches the panel between adding and modifying. The mode is kept in whether Check1 is enabled,
// which addMode() reads back, so nothing else should enable or disable that box. 选择全部 is hidden
// while modifying, because a change concerns a single line.
void frm奖金清单::showPanel(bool add)
{
    Picture1->show();
    Picture1->raise();
    Check1->setEnabled(add);
    if (add)
        Check1->setChecked(true);
    Check3->setVisible(add);
    Command6->setText(add ? QStringLiteral("选择") : QStringLiteral("修改确定"));
}

bool frm奖金清单::addMode() const
{
    return Check1->isEnabled();
}

// Grows the grid and lines_ together. With three lines Rows() is 4, so the new line becomes row 4
// and lines_[3]. The new row is made current.
void frm奖金清单::appendLine(const Line& line, const QString& deptText, const Holder& h, const QString& amountText)
{
    const int row = MSFlexGrid1->Rows();
    MSFlexGrid1->setRows(row + 1);
    lines_.push_back(line);
    fillLineRow(row, line, deptText, h.post + u' ' + h.postName, h.staffNo + u' ' + h.name, amountText);
    MSFlexGrid1->setRow(row);
}

// Adds one line for each entry listed, all with the same amount. An employee listed under two
// posts gets two lines, and pressing the button again adds them all again. choose() has already
// checked the amount.
void frm奖金清单::选择全部()
{
    const QString deptText = chosenDepartment();
    const double amount = ParseTypedNumber(Text1[0]->text()).value_or(0);
    for (const Holder& h : holders_)
        appendLine({0, holderDept_, h.post, h.staffNo, h.main, amount, false}, deptText, h, Text1[0]->text());
}

// Adds the chosen employee or the whole department, or replaces the current line when the panel is
// modifying. The amount has to be a number other than zero; a negative one passes. Totals are not
// updated here but when the panel closes.
void frm奖金清单::choose()
{
    const std::optional<double> amount = ParseTypedNumber(Text1[0]->text());
    if (!amount || *amount == 0) {
        Dialogs::Message(amount ? QString() : QStringLiteral("请输入正确的金额"));
        Text1[0]->setFocus();
        return;
    }
    if (holderDept_.isEmpty() || holders_.empty()) {
        Dialogs::Message(QStringLiteral("请先选择部门"));
        return;
    }
    if (addMode() && Check3->isChecked()) {
        选择全部();
        return;
    }
    if (chosenHolder_ < 0) {
        Dialogs::Message(QStringLiteral("请选择员工"));
        return;
    }
    const Holder& h = holders_[static_cast<size_t>(chosenHolder_)];
    Line line{0, holderDept_, h.post, h.staffNo, h.main, *amount, false};
    if (addMode()) {
        appendLine(line, chosenDepartment(), h, Text1[0]->text());
        return;
    }
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row >= MSFlexGrid1->Rows())
        return;
    Line& current = lines_[static_cast<size_t>(row - 1)];
    // The replacement keeps the id, so save() updates the stored record instead of adding another.
    // A line with id 0 is not marked as changed, since it is going to be added anyway.
    line.id = current.id;
    line.changed = current.id != 0;
    current = line;
    fillLineRow(row, line, chosenDepartment(), h.post + u' ' + h.postName, h.staffNo + u' ' + h.name, Text1[0]->text());
    // fillLineRow has just written the bare row number; this puts the star back, so a changed
    // stored line in row 2 reads "*2".
    renumber();
}

// Loads the current line into the panel and switches it to modifying. The department must be in
// the tree, as the employee list and the department text of the changed line both come from its
// node.
void frm奖金清单::modify()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    const Line& line = lines_[static_cast<size_t>(row - 1)];
    QTreeWidgetItem* node = FindDepartmentNode(TreeView1, line.dept);
    if (!node) {
        Dialogs::Message(QStringLiteral("该行的部门已不在部门树中，不能修改"));
        return;
    }
    // Setting the current item does not emit itemClicked, so the employee list has to be filled by
    // the call that follows.
    TreeView1->setCurrentItem(node);
    员工列表(line.dept);
    // The same person may be listed under several posts, so post, staff number and main flag must
    // all agree. Without a match, for instance when someone who left is not being shown,
    // chosenHolder_ stays -1 and choose() asks for an employee.
    for (size_t i = 0; i < holders_.size(); ++i)
        if (holders_[i].post == line.post && holders_[i].staffNo == line.staffNo && holders_[i].main == line.main) {
            MSFlexGrid2->setRow(static_cast<int>(i));
            chosenHolder_ = static_cast<int>(i);
            Text1[1]->setText(MSFlexGrid1->TextMatrix(row, 4));
        }
    Text1[0]->setText(MSFlexGrid1->TextMatrix(row, 5));
    showPanel(false);
    Text1[0]->setFocus();
}

// Steps to the next or previous line and loads it into the panel. With three lines, going down
// from row 3 switches to adding instead, and going up from row 1 does nothing.
void frm奖金清单::move(int step)
{
    const int row = MSFlexGrid1->Row();
    const int last = MSFlexGrid1->Rows() - 1;
    if (step > 0 && row >= last) {
        showPanel(true);
        return;
    }
    if (step < 0 && row <= 1)
        return;
    MSFlexGrid1->setRow(row + step);
    if (!readOnly_)
        modify();
}

// Lines added or changed through the panel are not counted until this point, so the totals are
// brought up to date here.
void frm奖金清单::closePanel()
{
    recomputeTotals();
    Picture1->hide();
}

// Adds up the amounts as shown in the grid, the same text that save() parses; text that is not a
// number counts as 0. An empty list shows a plain 0 instead of two decimals.
void frm奖金清单::recomputeTotals()
{
    double sum = 0;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        sum += ParseTypedNumber(MSFlexGrid1->TextMatrix(r, 5)).value_or(0);
    const int n = MSFlexGrid1->Rows() - 1;
    Text1[2]->setText(n == 0 ? QStringLiteral("0") : FixedText(sum, 2));
    Text1[3]->setText(QString::number(n));
}

// Numbers the rows again after a removal or a change. The star marks stored lines with unsaved
// changes; new lines carry none.
void frm奖金清单::renumber()
{
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, (lines_[static_cast<size_t>(r - 1)].changed ? QStringLiteral("*") : QString()) +
                                             QString::number(r));
}

// After the confirmation a stored line is deleted from the database immediately, without waiting
// for 确定, and the host receives the new totals. A line never saved is simply dropped. If the
// deletion fails, the row stays.
void frm奖金清单::deleteLine()
{
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1)
        return;
    if (!Dialogs::Ask(QStringLiteral("是否要把") + MSFlexGrid1->TextMatrix(row, 4) + QStringLiteral("从列表中移除？")))
        return;
    // A reference into lines_, valid only until the erase below, so the id must be used before
    // that.
    const Line& line = lines_[static_cast<size_t>(row - 1)];
    if (line.id != 0) {
        try {
            const FormTotals totals = DeleteLine(MainConnection(), number_, opened_, line.id);
            // opened_ has to match the database again, as the next save or deletion passes it
            // along.
            std::erase_if(opened_, [&](const StoredLine& s) { return s.id == line.id; });
            if (host_)
                host_->setFormTotals(totals);
        } catch (const std::exception& e) {
            Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
            return;
        }
    }
    lines_.erase(lines_.begin() + (row - 1));
    MSFlexGrid1->RemoveItem(row);
    renumber();
    recomputeTotals();
}

// Checks all the amounts before sending anything, so one bad row stops the whole save and is named
// by its number. If SaveLines throws, the lines stay on the screen for another try.
void frm奖金清单::save()
{
    if (lines_.empty()) {
        Dialogs::Message(QStringLiteral("清单里没有任何员工，无法保存"));
        return;
    }
    std::vector<LineDraft> added, changed;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        const Line& l = lines_[static_cast<size_t>(r - 1)];
        const std::optional<double> amount = ParseTypedNumber(MSFlexGrid1->TextMatrix(r, 5));
        if (!amount || *amount == 0) {
            Dialogs::Message(QStringLiteral("第%1行的金额不正确").arg(r));
            return;
        }
        // Id 0 means the line is to be added; a stored line goes along only if it was changed. The
        // amount is taken from the grid's text, not from lines_.
        const LineDraft d{l.id, l.dept, l.post, l.staffNo, l.main, *amount};
        if (l.id == 0)
            added.push_back(d);
        else if (l.changed)
            changed.push_back(d);
    }
    try {
        const FormTotals totals = SaveLines(MainConnection(), number_, opened_, host_ ? host_->formItem() : QString(),
                                            host_ ? host_->formTaxMethod() : QString(), added, changed);
        // Reading the list again gives the new lines their ids and clears the change marks, so a
        // second save does not add them twice.
        列表(number_);
        if (host_)
            host_->setFormTotals(totals);
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e), MsgButtons::Ok, MsgIcon::Information);
    }
}

// Looks for lines never stored or changed since. Deletions do not count, because they have already
// been written.
bool frm奖金清单::hasUnsavedLines() const
{
    // Read-only, nothing here can be saved: closing drops nothing the clerk could keep.
    if (readOnly_)
        return false;
    return std::any_of(lines_.begin(), lines_.end(), [](const Line& l) { return l.id == 0 || l.changed; });
}

// The close button calls this, and QDialog also comes here on Escape, so each of these ways out
// asks about unsaved lines first.
void frm奖金清单::reject()
{
    if (hasUnsavedLines() && !Dialogs::Ask(kCloseLinesQuestion))
        return;
    QDialog::reject();
}

// Exports what the grid shows, including lines not yet saved, and opens the file once it has been
// written. An error on the way ends in a message, and the file is not opened.
void frm奖金清单::exportWorkbook()
{
    WorkbookLines lines;
    for (int c = 0; c < 6; ++c) {
        lines.headers << MSFlexGrid1->TextMatrix(0, c);
        // Alignments from flexAlignRightTop upward are taken as right-aligned. Among these six
        // columns only the amount is, so it alone counts as numeric.
        const int a = MSFlexGrid1->ColAlignment(c);
        lines.numeric.push_back(a >= FlexGrid::flexAlignRightTop);
    }
    // Keeps the six visible columns and leaves out the hidden line id.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        lines.rows.push_back(MSFlexGrid1->rowTexts(r).mid(0, 6));
    try {
        const QString path = QDir(WorkbookFolder()).filePath(WorkbookFileName(title_, number_));
        WriteBonusWorkbook(path, title_, number_, lines, GetServerDate().date());
        DesktopServices::OpenFile(path);
    } catch (const std::exception& e) {
        Dialogs::Message(ProblemText(e));
    }
}
