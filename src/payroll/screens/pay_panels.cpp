/*
 * Shows and edits one employee's pay items and bank-card settings, and opens a second, read-only
 * panel with the history of posts, memberships and salary adjustments. Opening takes the current
 * membership from the host, fills the grid and editors, and keeps a snapshot of the typed fields;
 * a later click, move or reopening compares with that snapshot before it replaces them. A save
 * passes the edit together with the row as it was shown, writes the stored result back into the
 * grid, takes a new snapshot and then tells the host. The record id in a hidden grid column ties a
 * row to its cached record, so it must follow the record whenever a save yields a new id.
 */
#include "payroll/screens/PayPanels.h"

#include "payroll/CardSettings.h"
#include "formulas/FormulaEngine.h"
#include "payroll/PayHistoryViews.h"
#include "payroll/PayItems.h"
#include "payroll/PayrollRules.h"
#include "platform/AppError.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/ClerkUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The flags live in the grid as these characters, and gridClicked copies them unchanged into the
// Image3 labels.
const QString kFlagSet = QStringLiteral("☑");
const QString kFlagUnset = QStringLiteral("☐");
// The format string below ends with a bar, which leaves an unnamed fifteenth column, index 14, for
// the record id.
constexpr int kItemIdCol = 14;
// The column order is relied on by number elsewhere: 2 is the amount, 4 the month, 5 the pay day,
// 6 to 10 the flags, 11 the formula, 12 the precision and 13 the remark. Moving a heading means
// changing the numbers in the loading, showRow, gridClicked and save code too.
const QString kItemGridFormat = QStringLiteral(
    "<序|<工资项目     |>金额       |<设置日期     |<执行年月|^发放日|^显示项|^应发项|^计税项|^扣减项|^参数项|"
    "<公式说明                                           |精度|备注          |");

// An invalid date gives an empty cell, so an open end date or an unset date needs no check at the
// caller.
QString DateCell(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString FlagCell(bool set)
{
    return set ? kFlagSet : kFlagUnset;
}

// The item name of a grid row: the text after the first blank of "项目编号 项目名称".
QString ItemNameOf(const QString& cell)
{
    // Splitting at the first blank keeps later blanks in the name: "0101 Base pay" gives "Base
    // pay". Without a blank the whole cell counts as the name.
    const qsizetype blank = cell.indexOf(u' ');
    return blank < 0 ? cell : cell.mid(blank + 1);
}

// The counterpart of ItemNameOf: "0101 Base pay" gives "0101". Without a blank the result is
// empty, which toggleHistoryList treats as no item chosen.
QString ItemCodeOf(const QString& cell)
{
    const qsizetype blank = cell.indexOf(u' ');
    return blank < 0 ? QString() : cell.left(blank);
}

void ShowPanelError(const AppError& e)
{
    Dialogs::Message(e.message());
}

} // namespace

// Filters one key press for an amount box. An accepted key comes back unchanged; a refused one
// gives 0 after a message. It judges the key against the text already in the box, while the
// finished amount is checked later in 数据核对.
int GetKeyascii(int keyAscii, const QString& currentText)
{
    // 8 is Backspace and 13 is Enter; both have to pass, or the clerk could neither correct nor
    // confirm the text.
    const bool allowed = (keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8 || keyAscii == '.' || keyAscii == 13 ||
                         keyAscii == '-';
    if (!allowed) {
        Dialogs::Message(QStringLiteral("只能输入正负数字、小数点"));
        return 0;
    }
    // With "12.5" in the box, another point is refused here; the minus sign below follows the same
    // rule.
    if (keyAscii == '.' && currentText.contains(u'.')) {
        Dialogs::Message(QStringLiteral("小数点已经存在"));
        return 0;
    }
    if (keyAscii == '-' && currentText.contains(u'-')) {
        Dialogs::Message(QStringLiteral("请输入正确的负数"));
        return 0;
    }
    return keyAscii;
}

// The pay panel -------------------------------------------------------------------------------------------

EmployeePayPanel::EmployeePayPanel(RosterMembershipHost& host, QWidget* parent) : Form(parent), host_(host)
{
    setObjectName(QStringLiteral("Picture3"));
    auto* layout = new QVBoxLayout(this);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(Label2);

    MSFlexGrid2 = new FlexGrid(this);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    // Fifteen columns cover indexes 0 to 14. Row 0 holds the headings, so a row count of 1 means
    // an empty list, and data rows start at 1.
    MSFlexGrid2->setCols(15);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFormatString(kItemGridFormat);
    // Zero width hides the ids from the clerk while the code can still read them with TextMatrix.
    MSFlexGrid2->setColWidth(kItemIdCol, 0);
    MSFlexGrid2->setSelectionMode(FlexGrid::flexSelectionByRow);
    layout->addWidget(MSFlexGrid2, 1);

    Picture12 = new QWidget(this);
    Picture12->setObjectName(QStringLiteral("Picture12"));
    auto* editors = new QGridLayout(Picture12);
    editors->setContentsMargins(0, 0, 0, 0);
    const QString captions[4] = {QStringLiteral("工资项目"), QStringLiteral("金额"), QStringLiteral("执行年月"),
                                 QStringLiteral("发放日")};
    // A caption goes to column 2*i and its editor to 2*i+1, so i = 2 uses columns 4 and 5. The
    // four pairs fill columns 0 to 7, which is why the later rows span 8.
    for (int i = 0; i < 4; ++i) {
        editors->addWidget(new QLabel(captions[i], Picture12), 0, 2 * i);
        Text2[i] = Make::Edit(Picture12, QStringLiteral("Text2_%1").arg(i));
        editors->addWidget(Text2[i], 0, 2 * i + 1);
        HighlightOnFocus(Text2[i]);
    }
    // The item name and the pay day are filled from the clicked row and cannot be typed; the
    // amount, month and remark are what the clerk edits.
    Text2[0]->setReadOnly(true);
    Text2[1]->setAlignment(Qt::AlignRight);
    Text2[3]->setReadOnly(true);
    // The box is read inside the lambda at each key press, so the filter sees the text as it
    // stands then and not as it was at construction.
    OnKeyPress(Text2[1], [this](int key) { return GetKeyascii(key, Text2[1]->text()); });
    formulaBox = Make::MultiLine(Picture12, QStringLiteral("Text2_4"));
    formulaBox->setReadOnly(true);
    remarkBox = Make::MultiLine(Picture12, QStringLiteral("Text2_5"));
    for (QPlainTextEdit* box : {formulaBox, remarkBox}) {
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setMaximumHeight(60);
        HighlightOnFocus(box);
    }
    editors->addWidget(new QLabel(QStringLiteral("公式"), Picture12), 1, 0);
    editors->addWidget(formulaBox, 1, 1, 1, 3);
    editors->addWidget(new QLabel(QStringLiteral("备注"), Picture12), 1, 4);
    editors->addWidget(remarkBox, 1, 5, 1, 3);

    auto* flags = new QHBoxLayout;
    const QString flagCaptions[5] = {QStringLiteral("打印显示项"), QStringLiteral("应发项"), QStringLiteral("计税项"),
                                     QStringLiteral("扣减项"), QStringLiteral("参数项")};
    for (int i = 0; i < 5; ++i) {
        Image3[i] = new QLabel(kFlagUnset, Picture12);
        Image3[i]->setObjectName(QStringLiteral("Image3_%1").arg(i));
        flags->addWidget(Image3[i]);
        flags->addWidget(new QLabel(flagCaptions[i], Picture12));
    }
    flags->addStretch(1);
    editors->addLayout(flags, 2, 0, 1, 8);

    auto* modes = new QHBoxLayout;
    Check2 = Make::Check(Picture12, QStringLiteral("Check2"), QStringLiteral("修改当前记录的数据"));
    Check18 = Make::Check(Picture12, QStringLiteral("Check18"), QStringLiteral("关联项目同时处理"));
    // Ticked from the start, so a save also handles the linked items unless the clerk turns this
    // off.
    Check18->setChecked(true);
    modes->addWidget(Check2);
    modes->addWidget(Check18);
    modes->addWidget(new QLabel(QStringLiteral("【注】如果选择“修改当前记录的数据”选项。将不能保存历史数据。"), Picture12), 1);
    editors->addLayout(modes, 3, 0, 1, 8);

    auto* buttons = new QHBoxLayout;
    Command4[0] = Make::Button(Picture12, QStringLiteral("Command4_0"), QStringLiteral("保存"));
    Command4[1] = Make::Button(Picture12, QStringLiteral("Command4_1"), QStringLiteral("关闭"));
    Command23 = Make::Button(Picture12, QStringLiteral("Command23"), QStringLiteral("查询历史记录"));
    Command36 = Make::Button(Picture12, QStringLiteral("Command36"), QStringLiteral("岗位变动情况"));
    Command28[0] = Make::Button(Picture12, QStringLiteral("Command28_0"), QStringLiteral("上一个"));
    Command28[1] = Make::Button(Picture12, QStringLiteral("Command28_1"), QStringLiteral("下一个"));
    for (QPushButton* b : {Command4[0], Command4[1], Command23, Command36, Command28[0], Command28[1]})
        buttons->addWidget(b);
    buttons->addStretch(1);
    editors->addLayout(buttons, 4, 0, 1, 8);
    layout->addWidget(Picture12);

    Frame6 = new QGroupBox(QStringLiteral("个人银行卡号及入卡金额、划账金额设置"), this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    auto* card = new QGridLayout(Frame6);
    cardBoxes_ = std::make_unique<RosterSettingBoxes>(
        Frame6, card,
        std::initializer_list<RosterBoxName>{{u"卡号", "Text13"}, {u"入卡金额", "Text14"}, {u"全部入卡", "Check12"},
                                             {u"去年平均工资", "Text15"}, {u"计税", "Check4"}, {u"划账金额", "Text19"},
                                             {u"对方账号", "Text23"}, {u"单位名称", "Text24"}});
    Command22 = Make::Button(Frame6, QStringLiteral("Command22"), QStringLiteral("保存"));
    // The button shares the last row the setting boxes used, so it follows them if the list of
    // boxes grows.
    card->addWidget(Command22, cardBoxes_->LastRow(), 5);
    layout->addWidget(Frame6);

    // The item history floats above its button.
    List7 = new QListWidget(this);
    List7->setObjectName(QStringLiteral("List7"));
    // The list belongs to no layout, so it can lie over the other widgets; toggleHistoryList sets
    // its position each time it opens.
    List7->hide();

    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { gridClicked(); });
    connect(Check2, &QCheckBox::toggled, this, [this](bool on) { check2Toggled(on); });
    connect(Command4[0], &QPushButton::clicked, this, [this] { save(); });
    connect(Command4[1], &QPushButton::clicked, this, [this] { hide(); });
    connect(Command23, &QPushButton::clicked, this, [this] { toggleHistoryList(); });
    connect(Command36, &QPushButton::clicked, this, [this] { openHistoryPanel(); });
    connect(Command28[0], &QPushButton::clicked, this, [this] { move(false); });
    connect(Command28[1], &QPushButton::clicked, this, [this] { move(true); });
    connect(Command22, &QPushButton::clicked, this, [this] { saveCard(); });
    // The panel stays out of sight until openCurrent has a membership to show.
    hide();
}

// Opens the panel for the host's current membership, after asking if typed text would be lost.
// Declining leaves the panel as it is.
void EmployeePayPanel::Command5_Click()
{
    if (MayDropTyping())
        openCurrent();
}

// Joins amount, month, pay day and remark into one string, so that a single comparison tells
// whether an item editor differs from what was loaded. The flags and the formula are left out
// because the clerk cannot type them.
QString EmployeePayPanel::itemValues() const
{
    return QStringList{Text2[1]->text(), Text2[2]->text(), Text2[3]->text(), remarkBox->toPlainText()}.join(u'|');
}

// Takes the baseline for MayDropTyping. It has to run after the editors are filled, or freshly
// loaded values would count as typing.
void EmployeePayPanel::keepTyped()
{
    shownItemValues_ = itemValues();
    shownCardTyped_ = cardBoxes_->Read();
}

// True when the editors may be overwritten: the panel is hidden, nothing differs from the
// snapshots, or the clerk agrees. Text left behind by closing the panel therefore raises no
// question at the next opening.
bool EmployeePayPanel::MayDropTyping()
{
    if (isHidden() || (itemValues() == shownItemValues_ && cardBoxes_->Read() == shownCardTyped_))
        return true;
    return Dialogs::Ask(kReopenPayQuestion);
}

// Shows the membership the host points at, replacing whatever is in the editors. It does not ask
// about unsaved typing itself; Command5_Click and move do that first.
void EmployeePayPanel::openCurrent()
{
    // An id of 0 stands for no employee selected, and the panel then keeps its previous content.
    const RosterMembership m = host_.CurrentMembership();
    if (m.id == 0) {
        Dialogs::Message(QStringLiteral("请先选择员工！"));
        return;
    }
    // Has to be set before the loading below, which reads the id from this member.
    membership_ = m;
    Label2->setText(QStringLiteral("工号：") + m.staffNo + QStringLiteral(" 姓名：") + m.name +
                    QStringLiteral(" 的工资福利待遇"));
    员工工资明细();
    show();
    raise();
}

// Reloads card settings and pay items for membership_. When a read fails, the message is shown and
// whatever was filled so far remains.
void EmployeePayPanel::员工工资明细()
{
    clearEditors();
    MSFlexGrid2->setRows(1);
    shownItems_.clear();
    try {
        Database& db = MainConnection();
        const CardSettings card = LoadCardSettings(db, membership_.id);
        // Keeps the card settings as loaded, because saveCard hands them over together with the
        // new ones.
        shownCard_ = card;
        cardBoxes_->Show(card);
        const auto items = CurrentPayItems(db, membership_.id);
        MSFlexGrid2->setRows(int(items.size()) + 1);
        for (int i = 0; i < int(items.size()); ++i) {
            const PayItemRow& p = items[size_t(i)];
            const int r = i + 1;
            MSFlexGrid2->setTextMatrix(r, 0, QString::number(r));
            // ItemCodeOf and ItemNameOf split the cell at this blank again, so the code itself
            // must not contain one.
            MSFlexGrid2->setTextMatrix(r, 1, p.code + u' ' + p.name);
            // A null amount is shown as "0" in the grid, whereas the history list leaves it blank.
            showRow(r, p, p.amountNull ? QStringLiteral("0") : PlainNumberText(p.amount));
            // The order must match grid columns 6 to 10 and the captions beside Image3.
            const bool flags[5] = {p.shown, p.gross, p.taxable, p.deduction, p.parameter};
            for (int f = 0; f < 5; ++f)
                MSFlexGrid2->setTextMatrix(r, 6 + f, FlagCell(flags[f]));
            MSFlexGrid2->setTextMatrix(r, 11, p.formula);
            // An empty precision is displayed as 分; the record itself is not changed.
            MSFlexGrid2->setTextMatrix(r, 12, p.precision.isEmpty() ? QStringLiteral("分") : p.precision);
            // The first three columns grow to fit their text plus 90 twips and are not narrowed
            // here. A text of 1200 twips needs 1290: a column of 1000 becomes 1290, one of 1500
            // stays.
            for (int c = 0; c < 3; ++c) {
                const int need = MSFlexGrid2->textWidthTwips(MSFlexGrid2->TextMatrix(r, c)) + 90;
                if (need > MSFlexGrid2->ColWidth(c))
                    MSFlexGrid2->setColWidth(c, need);
            }
        }
    } catch (const AppError& e) {
        ShowPanelError(e);
    }
    // Runs after a failed load too, so that the emptied editors become the baseline and do not
    // pass for typing.
    keepTyped();
}

// Writes the cells that belong to the stored record and caches the record under its id. Loading
// and save share it; the item name, flags, formula and precision are written by loading alone. The
// amount text comes from the caller because the two format it differently.
void EmployeePayPanel::showRow(int r, const PayItemRow& row, const QString& amountText)
{
    shownItems_[row.id] = row;
    MSFlexGrid2->setTextMatrix(r, kItemIdCol, QString::number(row.id));
    MSFlexGrid2->setTextMatrix(r, 2, amountText);
    MSFlexGrid2->setTextMatrix(r, 3, DateCell(row.setDate));
    MSFlexGrid2->setTextMatrix(r, 4, row.month);
    // A pay day of 0 means none is set and shows as an empty cell, which save refuses.
    MSFlexGrid2->setTextMatrix(r, 5, row.payDay == 0 ? QString() : QString::number(row.payDay));
    MSFlexGrid2->setTextMatrix(r, 13, row.remark);
}

// Returns the record as the clerk last saw it, to go along with a save. An id missing from the
// cache gives a row holding nothing but that id.
PayItemRow EmployeePayPanel::shownItem(qint64 id) const
{
    if (const auto it = shownItems_.find(id); it != shownItems_.end())
        return it->second;
    PayItemRow unknown;  // never shown: a save over it is refused
    unknown.id = id;
    return unknown;
}

// Empties the item editors and drops the choice; the card boxes are left alone.
void EmployeePayPanel::clearEditors()
{
    // 0 means no item is chosen, and chosenGridRow then answers -1.
    chosenId_ = 0;
    for (QLineEdit* e : Text2)
        e->clear();
    // Choosing an item with a formula locks the amount box, so the lock has to be undone here.
    Text2[1]->setReadOnly(false);
    formulaBox->clear();
    remarkBox->clear();
    for (QLabel* image : Image3)
        image->setText(kFlagUnset);
}

// Finds the chosen item by its record id instead of remembering a row number. Row 0 is skipped as
// the heading, and -1 means nothing is chosen or the id is not in the grid.
int EmployeePayPanel::chosenGridRow() const
{
    if (chosenId_ == 0)
        return -1;
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        if (MSFlexGrid2->TextMatrix(r, kItemIdCol).toLongLong() == chosenId_)
            return r;
    return -1;
}

// Moves the highlight to the clicked row and loads that row into the editors. The values come from
// the grid cells, not from the database.
void EmployeePayPanel::gridClicked()
{
    FlexGrid* g = MSFlexGrid2;
    const int r = g->Row();
    if (g->Rows() <= 1 || r < 1)
        return;
    // Only the item editors are compared: choosing another item leaves the card boxes as they are,
    // so typing there is not at risk.
    if (itemValues() != shownItemValues_ && !Dialogs::Ask(kReopenPayQuestion)) {
        // The typed item stays, and the grid points at it again.
        if (const int shown = chosenGridRow(); shown > 0)
            g->setRow(shown);
        return;
    }
    // The highlighted row is recognised by ">" in column 0, which stands in place of its row
    // number.
    int marked = -1;
    for (int i = 1; i < g->Rows() && marked < 0; ++i)
        if (g->TextMatrix(i, 0) == u">")
            marked = i;
    // The old row is reset before the new one is coloured. If the same row is clicked again, both
    // are one row and the highlight must be what remains.
    for (int c = 1; c < g->Cols(); ++c) {
        if (marked > 0) {
            g->setCellBackColorAt(marked, c, kVbWindowBackground);
            g->setCellForeColorAt(marked, c, kVbWindowText);
        }
        g->setCellBackColorAt(r, c, kVbHighlight);
        g->setCellForeColorAt(r, c, kVbHighlightText);
    }
    // The number goes back before the new mark is set, for the same reason. With row 3 marked and
    // row 5 clicked, row 3 shows "3" again and row 5 shows ">".
    if (marked > 0)
        g->setTextMatrix(marked, 0, QString::number(marked));
    g->setTextMatrix(r, 0, QStringLiteral(">"));

    chosenId_ = g->TextMatrix(r, kItemIdCol).toLongLong();
    Text2[0]->setText(g->TextMatrix(r, 1));
    Text2[1]->setText(g->TextMatrix(r, 2));
    Text2[2]->setText(g->TextMatrix(r, 4));
    Text2[3]->setText(g->TextMatrix(r, 5));
    for (int i = 0; i < 5; ++i)
        Image3[i]->setText(g->TextMatrix(r, 6 + i));
    formulaBox->setPlainText(g->TextMatrix(r, 11));
    remarkBox->setPlainText(g->TextMatrix(r, 13));
    // An item with a formula has no typed amount.
    Text2[1]->setReadOnly(!formulaBox->toPlainText().isEmpty());
    Text2[1]->setFocus();
    // The loaded values become the new baseline; otherwise the next click would ask about text
    // nobody typed.
    shownItemValues_ = itemValues();
}

// Correcting in place keeps the record's month, so ticking puts the stored month back and locks
// the box. Unticking unlocks it and leaves the text as it stands.
void EmployeePayPanel::check2Toggled(bool ticked)
{
    if (ticked) {
        const int r = chosenGridRow();
        if (r > 0)
            Text2[2]->setText(MSFlexGrid2->TextMatrix(r, 4));
    }
    Text2[2]->setReadOnly(ticked);
}

// Checks the typed values against the rules, with the month now in the grid passed for comparison.
// A failure carries the message and the index of the Text2 box at fault, which receives the focus.
bool EmployeePayPanel::数据核对()
{
    const int r = chosenGridRow();
    const auto failed = CheckPayItemEdit(Text2[1]->text(), Text2[2]->text(), Text2[3]->text(),
                                         r > 0 ? MSFlexGrid2->TextMatrix(r, 4) : QString());
    if (!failed)
        return true;
    Dialogs::Message(failed->message);
    Text2[failed->editor]->setFocus();
    return false;
}

// Check2 decides between correcting the stored record and recording a change, and Check18 decides
// whether linked items are handled too, which gives four ways to write. All of them collect the
// stored rows in saved, so the grid is refreshed in one place.
void EmployeePayPanel::save()
{
    const int r = chosenGridRow();
    if (r < 1) {
        Dialogs::Message(QStringLiteral("请先在列表中选择要修改的工资项目！"));
        return;
    }
    if (Text2[3]->text().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("发放日期不能为空，请填写！"));
        return;
    }
    if (!数据核对())
        return;
    PayItemEdit edit = PayItemEditOf(Text2[1]->text(), Text2[2]->text(), Text2[3]->text());
    edit.remark = remarkBox->toPlainText();
    const bool inPlace = Check2->isChecked();
    try {
        Database& db = MainConnection();
        // One date serves both the access check and the write, so the two cannot fall on different
        // days around midnight.
        const QDate today = GetServerDate().date();
        // Stands before the writes, so that a refusal raised as AppError ends the save with
        // nothing changed.
        RequireMembershipPayrollAccess(db, membership_.id, CurrentClerkUser(), today);
        std::vector<LinkedSaved> saved;
        if (Check18->isChecked()) {
            // The items are listed in grid order, so grid row 4 is index 3, and r - 1 names the
            // edited one. Each carries its record as shown.
            std::vector<LinkedItem> items;
            for (int i = 1; i < MSFlexGrid2->Rows(); ++i)
                items.push_back({MSFlexGrid2->TextMatrix(i, kItemIdCol).toLongLong(),
                                 ItemNameOf(MSFlexGrid2->TextMatrix(i, 1)), LeadingNumber(MSFlexGrid2->TextMatrix(i, 2)),
                                 shownItem(MSFlexGrid2->TextMatrix(i, kItemIdCol).toLongLong())});
            saved = inPlace ? CorrectLinkedPayItems(db, items, r - 1, edit, today)
                            : ChangeLinkedPayItems(db, items, r - 1, edit, today);
        } else if (inPlace) {
            CorrectPayItem(db, shownItem(chosenId_), edit, today);
            // The record is read back after the write, so the grid shows what was stored.
            saved.push_back({r - 1, *PayItemById(db, chosenId_)});
        } else {
            // ChangePayItem runs first, and the id it returns selects the record to read back;
            // that id need not be chosenId_.
            saved.push_back({r - 1, *PayItemById(db, ChangePayItem(db, chosenId_, edit, today, shownItem(chosenId_)))});
        }
        // The index counts from 0 and grid rows from 1. After a change, the edited item keeps the
        // amount as typed; linked items and corrected records are shown with two decimals, so
        // 1200.5 stays "1200.5" in the first case and becomes "1200.50" in the others.
        for (const LinkedSaved& s : saved) {
            const bool typed = !inPlace && s.index == r - 1;
            showRow(s.index + 1, s.row, typed ? Text2[1]->text() : FixedText(s.row.amount, 2));
        }
        // The edited item has to be the first entry of saved. Its id may be new, and with the old
        // one chosenGridRow would no longer find the row.
        chosenId_ = saved.front().row.id;
        if (inPlace)
            remarkBox->setPlainText(saved.front().row.remark);
    } catch (const AppError& e) {
        ShowPanelError(e);
        return;
    }
    // Reached only after a successful save. A failed one returns earlier with the old baseline, so
    // the typed values still count as unsaved.
    shownItemValues_ = itemValues();
    Dialogs::Message(QStringLiteral("处理成功！"));
    host_.MembershipSaved(membership_.id);
}

// Saves the card boxes independently of the item editors, in this order: check the input, check
// access, settle the tax question, write.
void EmployeePayPanel::saveCard()
{
    const CardSettings s = cardBoxes_->Read();
    if (const auto failed = CheckCardSettings(s)) {
        Dialogs::Message(*failed);
        return;
    }
    try {
        Database& db = MainConnection();
        RequireMembershipPayrollAccess(db, membership_.id, CurrentClerkUser(), GetServerDate().date());
        // The lookup runs only when tax is ticked, and the question appears only if another
        // membership of the same staff number is already taxed. Declining leaves the stored
        // settings untouched.
        if (s.taxed && TaxedInAnotherMembership(db, membership_.staffNo, membership_.id) &&
            !Dialogs::Ask(membership_.name + QStringLiteral("已经在别的工资中计算所得税了，是否改成在本工资内计算所得税？"))) {
            Dialogs::Message(QStringLiteral("信息未保存，修改后再保存"));
            return;
        }
        // Created after the question, so the wait cursor does not cover the dialog; it lasts until
        // the end of the try block.
        HourglassCursor wait;
        SaveCardSettings(db, membership_.id, membership_.staffNo, shownCard_, s);
        // The next save has to hand over the state now stored, not the one from when the panel was
        // opened.
        shownCard_ = LoadCardSettings(db, membership_.id);
        // Only the card snapshot is renewed, so unsaved typing in the item editors is still
        // noticed.
        shownCardTyped_ = cardBoxes_->Read();
    } catch (const AppError& e) {
        ShowPanelError(e);
        return;
    }
    host_.MembershipSaved(membership_.id);
}

// One button opens and closes the list, and its caption tells which comes next. The list holds the
// past records of the chosen item.
void EmployeePayPanel::toggleHistoryList()
{
    if (List7->isVisible()) {
        List7->hide();
        Command23->setText(QStringLiteral("查询历史记录"));
        return;
    }
    const QString code = ItemCodeOf(Text2[0]->text());
    if (chosenId_ == 0 || code.isEmpty()) {
        Dialogs::Message(QStringLiteral("请先在列表中选择要查询的工资项目！"));
        return;
    }
    List7->clear();
    try {
        // The history is looked up by membership and item code, not by record id, since a change
        // can give the item a new record.
        for (const PayItemRow& p : PayItemHistory(MainConnection(), membership_.id, code)) {
            const QString amount = p.amountNull ? QString() : FixedText(p.amount, 2);
            // Pads the amount on the left to ten characters so the column lines up: "1200.50" gets
            // three blanks in front. A null amount becomes ten blanks.
            QString line = DateCell(p.setDate) + (QString(10, u' ') + amount).right(10);
            if (!p.remarkNull)
                line += QStringLiteral(" 备注:") + p.remark;
            List7->addItem(line);
        }
    } catch (const AppError& e) {
        ShowPanelError(e);
        return;
    }
    // The button sits inside Picture12, so its position is converted to panel coordinates before
    // the list, a child of the panel, is placed by it.
    const QPoint at = Command23->mapTo(this, QPoint(0, 0));
    const int height = 160;
    // The list ends where the button begins, but does not start above the panel: a button at y =
    // 300 puts it at 140, one at y = 100 puts it at 0.
    List7->setGeometry(at.x(), std::max(0, at.y() - height), 420, height);
    List7->show();
    List7->raise();
    Command23->setText(QStringLiteral("关闭查询"));
}

// Creates the history panel at first use and keeps it afterwards. It becomes a sibling inside the
// same parent; if there is no parent, it opens as its own window.
void EmployeePayPanel::openHistoryPanel()
{
    if (!historyPanel) {
        historyPanel = new PayHistoryPanel(parentWidget() ? parentWidget() : this);
        if (!parentWidget())
            historyPanel->setWindowFlag(Qt::Window);
    }
    historyPanel->Open(membership_);
}

// Steps the host to the previous or next employee. The question comes before the step, because
// declining afterwards would leave the host on one employee and the panel on another. If the host
// cannot move, nothing is reloaded.
void EmployeePayPanel::move(bool next)
{
    if (!MayDropTyping())
        return;
    if (next ? host_.MoveNext() : host_.MovePrevious())
        openCurrent();
}

// The history panel ---------------------------------------------------------------------------------------

PayHistoryPanel::PayHistoryPanel(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("Picture4"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("font-weight: bold;"));
    top->addWidget(Label3, 1);
    Command35 = Make::Button(this, QStringLiteral("Command35"), QStringLiteral("关闭"));
    top->addWidget(Command35);
    layout->addLayout(top);

    // Both helpers create the widget, store it in the given member and append it to the layout, so
    // the order of the calls below is the order on the screen.
    auto label = [this, layout](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l);
    };
    auto grid = [this, layout](FlexGrid*& g, const char* name) {
        g = new FlexGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setSelectionMode(FlexGrid::flexSelectionByRow);
        layout->addWidget(g, 1);
    };
    auto* postsHead = new QHBoxLayout;
    Label4 = new QLabel(QStringLiteral("岗位变动情况"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Check19 = Make::Check(this, QStringLiteral("Check19"), QStringLiteral("显示历史变动记录"));
    postsHead->addWidget(Label4);
    postsHead->addStretch(1);
    postsHead->addWidget(Check19);
    layout->addLayout(postsHead);
    grid(MSFlexGrid8, "MSFlexGrid8");
    // Column 8 holds the post code, which postClicked reads to narrow the memberships.
    MSFlexGrid8->setCols(10);
    MSFlexGrid8->setFormatString(QStringLiteral("<序|<入岗日期  |<离岗日期  |<部门      |<岗位类别  |<岗位      |<层次|<兼职|岗位代号|说明"));
    label(Label6, "Label6", QStringLiteral("工资结构变动情况"));
    grid(MSFlexGrid9, "MSFlexGrid9");
    MSFlexGrid9->setCols(9);
    MSFlexGrid9->setFormatString(QStringLiteral("<序|<部门      |<员工编号|<员工类别|<岗位      |<工资结构        |<开始日期  |<结束日期  |"));
    // Column 8 holds the membership id for membershipClicked and is hidden from the clerk.
    MSFlexGrid9->setColWidth(8, 0);
    label(Label5, "Label5", QStringLiteral("薪资调整记录"));
    grid(MSFlexGrid10, "MSFlexGrid10");
    // The adjustment grid has two heading rows, one for item codes and one for item names.
    MSFlexGrid10->setFixedRows(2);

    connect(Command35, &QPushButton::clicked, this, [this] { hide(); });
    connect(Check19, &QCheckBox::toggled, this, [this] { 岗位列表(); });
    connect(MSFlexGrid8, &FlexGrid::Click, this, [this] { postClicked(); });
    connect(MSFlexGrid9, &FlexGrid::Click, this, [this] { membershipClicked(); });
    hide();
}

// Fills the three grids for one employee and shows the panel. The memberships must be loaded
// before the adjustments, because that step sets the ids the adjustments are read for.
void PayHistoryPanel::Open(const RosterMembership& membership)
{
    membership_ = membership;
    岗位列表();
    工资结构变动();
    ShowSalaryAdjustmentRecord();
    Label3->setText(QStringLiteral("工号：") + membership.staffNo + QStringLiteral(" 姓名：") + membership.name +
                    QStringLiteral(" 的工资福利待遇"));
    // As a child the panel is centred in its parent: 600 wide in a parent of 1000 gives x = 200.
    // As a separate window it is not moved.
    if (QWidget* p = parentWidget(); p && !isWindow())
        this->move((p->width() - width()) / 2, (p->height() - height()) / 2);
    show();
    raise();
}

// Lists the posts held, with the tick box passed on to the query. Without a staff number there is
// nothing to list, which is the case when the box is toggled before the first Open.
void PayHistoryPanel::岗位列表()
{
    if (membership_.staffNo.isEmpty())
        return;
    try {
        const auto posts = EmployeePostHistory(MainConnection(), membership_.staffNo, Check19->isChecked());
        FlexGrid* g = MSFlexGrid8;
        g->setRows(int(posts.size()) + 1);
        for (int i = 0; i < int(posts.size()); ++i) {
            const HeldPostRow& p = posts[size_t(i)];
            const QString cells[10] = {QString::number(i + 1), DateCell(p.start), DateCell(p.end), p.dept, p.category,
                                       p.post, p.level, p.main ? QStringLiteral("主") : QStringLiteral("兼"),
                                       p.postCode, p.remark};
            for (int c = 0; c < 10; ++c)
                g->setTextMatrix(i + 1, c, cells[c]);
        }
    } catch (const AppError& e) {
        ShowPanelError(e);
    }
}

// Fills the membership list without naming a post, unlike postClicked.
void PayHistoryPanel::工资结构变动()
{
    fillMemberships({});
}

// Fills the membership grid and collects the ids of the listed rows in HistoryAssignmentIds, so
// that the adjustment grid can cover the same memberships. The query comes first, so a failure
// leaves the previous list and ids in place together.
void PayHistoryPanel::fillMemberships(const QString& postCode)
{
    if (membership_.staffNo.isEmpty())
        return;
    try {
        const auto rows = EmployeeMembershipHistory(MainConnection(), membership_.staffNo, postCode);
        FlexGrid* g = MSFlexGrid9;
        g->setRows(int(rows.size()) + 1);
        HistoryAssignmentIds.clear();
        for (int i = 0; i < int(rows.size()); ++i) {
            const MembershipHistoryRow& m = rows[size_t(i)];
            const QString cells[9] = {QString::number(i + 1), m.dept, m.staffNo, m.category, m.post, m.structure,
                                      DateCell(m.start), DateCell(m.end), QString::number(m.id)};
            for (int c = 0; c < 9; ++c)
                g->setTextMatrix(i + 1, c, cells[c]);
            HistoryAssignmentIds.push_back(m.id);
        }
        g->setColWidth(8, 0);
    } catch (const AppError& e) {
        ShowPanelError(e);
    }
}

// Narrows the memberships to the post of the clicked row and then refreshes the adjustments for
// what remains.
void PayHistoryPanel::postClicked()
{
    const int r = MSFlexGrid8->Row();
    if (membership_.staffNo.isEmpty() || MSFlexGrid8->Rows() <= 1 || r < 1)
        return;
    fillMemberships(MSFlexGrid8->TextMatrix(r, 8));
    ShowSalaryAdjustmentRecord();
}

// Limits the adjustments to the clicked membership. The membership grid keeps its rows, so another
// one can be clicked next.
void PayHistoryPanel::membershipClicked()
{
    const int r = MSFlexGrid9->Row();
    if (MSFlexGrid9->Rows() <= 1 || r < 1)
        return;
    const qint64 id = MSFlexGrid9->TextMatrix(r, 8).toLongLong();
    if (id == 0)
        return;
    HistoryAssignmentIds = {id};
    ShowSalaryAdjustmentRecord();
}

// Lays the adjustments out as a table: a row for each record of day and month, a column for each
// pay item. The memberships covered are those in HistoryAssignmentIds, and with none the grid is
// left as it is.
void PayHistoryPanel::ShowSalaryAdjustmentRecord()
{
    if (HistoryAssignmentIds.empty())
        return;
    // Read into a local first, so a failed read leaves the grid as it was.
    SalaryAdjustmentRecord record;
    try {
        record = ReadSalaryAdjustmentRecord(MainConnection(), HistoryAssignmentIds);
    } catch (const AppError& e) {
        ShowPanelError(e);
        return;
    }
    // By the day the rows were written, then by the month they apply from.
    std::stable_sort(record.rows.begin(), record.rows.end(), [](const AdjustmentRow& a, const AdjustmentRow& b) {
        // Tuples compare the day first and look at the month only for equal days. The sort is
        // stable, so rows equal in both keep the order in which they were read.
        return std::tie(a.setOn, a.month) < std::tie(b.setOn, b.month);
    });
    FlexGrid* g = MSFlexGrid10;
    // Merging is off while the cells are rewritten and comes back once their texts are final.
    g->setMergeCells(FlexGrid::flexMergeNever);
    // Cutting back to the two heading rows drops the rows of the previous display before the new
    // ones are added.
    g->setRows(2);
    g->setCols(2 + int(record.items.size()));
    g->setFixedRows(2);
    g->setRows(2 + int(record.rows.size()));
    // Both heading rows get the same text, so that merging joins them into one tall heading.
    for (int row = 0; row < 2; ++row) {
        g->setTextMatrix(row, 0, QStringLiteral("设置日期"));
        g->setTextMatrix(row, 1, QStringLiteral("执行年月"));
    }
    g->setRowHeightTwips(1, 420);
    for (int i = 0; i < int(record.items.size()); ++i) {
        g->setTextMatrix(0, 2 + i, record.items[size_t(i)].code);
        g->setTextMatrix(1, 2 + i, record.items[size_t(i)].name);
    }
    // Equal cells of consecutive rows get a trailing blank so that they do not merge.
    QString dateAbove = g->TextMatrix(1, 0), monthAbove = g->TextMatrix(1, 1);
    for (int i = 0; i < int(record.rows.size()); ++i) {
        const AdjustmentRow& a = record.rows[size_t(i)];
        const int r = 2 + i;
        const QString date = DateCell(a.setOn);
        // The comparison uses the cell above as written, blank included, so equal dates alternate.
        // Three rows of 2024-01-05 become plain, with a blank, and plain again, and no two
        // neighbours are equal.
        const QString dateCell = dateAbove == date ? date + u' ' : date;
        const QString monthCell = monthAbove == a.month ? a.month.trimmed() + u' ' : a.month.trimmed();
        g->setTextMatrix(r, 0, dateCell);
        g->setTextMatrix(r, 1, monthCell);
        dateAbove = dateCell;
        monthAbove = monthCell;
        // The loop stops at the shorter of the two lists. A missing amount leaves the cell empty,
        // which keeps it distinct from a real 0.00.
        for (int c = 0; c < int(a.amounts.size()) && c < int(record.items.size()); ++c)
            g->setTextMatrix(r, 2 + c, a.amounts[size_t(c)] ? FixedText(*a.amounts[size_t(c)], 2) : QString());
    }
    g->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    g->setMergeCol(0, true);
    g->setMergeCol(1, true);
    g->setColWidth(0, 1100);
    g->setColWidth(1, 900);
    g->setColAlignment(0, FlexGrid::flexAlignLeftCenter);
    g->setColAlignment(1, FlexGrid::flexAlignLeftCenter);
}
