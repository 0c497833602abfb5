/*
 * Screen for editing pay structures: a header panel for a structure's code, name, remark and
 * minimum wage, and a detail frame for its pay items. Choosing a structure runs structureChosen,
 * showStructure and loadLines, which fill two lists and a grid holding one column per line. Edits
 * go into the grid cells first and reach the database when saveLines runs, while adding, removing
 * and pasting lines write at once and reload. Text snapshots in shownLines_ and shownHeader_ tell
 * whether typing would be lost, and must be renewed after a load or save.
 */
#include "payroll/screens/PayrollScreens.h"

#include "formulas/FormulaText.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the mark drawn in a flag cell and its stored meaning: saveLines counts a flag as set only
// when the cell equals this text exactly.
const QString kTick = QStringLiteral("√");
// Added to a structure's text in the combo boxes and searched for there later, so showStructure
// and headerSave_Click learn the voided state from the caption itself.
const QString kVoided = QStringLiteral("(已作废)");
// Grid rows by property; columns are the structure's lines. The five flags take rows 2 to 6
// without a gap, because loadLines and saveLines address them as kRowFirstFlag + f. The numbers
// must also match the order of the row labels set in the constructor.
constexpr int kRowCode = 0, kRowName = 1, kRowFirstFlag = 2, kRowLastFlag = 6, kRowAmount = 7, kRowPayDay = 8,
              kRowFormula = 9, kRowPrecision = 10;

void Notify(const QString& text)
{
    Dialogs::Message(text);
}

// An AppError carries its own QString message; for other exceptions what() is read as UTF-8.
void NotifyError(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                     QStringLiteral("系统提示"));
}

// Stores the new button in the member passed by reference and also returns it, so one expression
// can both keep the pointer and add it to a layout.
QPushButton* Button(QWidget* parent, QPushButton*& b, const char* name, const QString& caption)
{
    return b = Make::Button(parent, QString::fromLatin1(name), caption);
}

} // namespace

// Builds the widgets, gives the grid its fixed shape and connects the signals. No structure is
// read here; that waits for Form_Activate, so the frame starts disabled.
frm工资结构设置::frm工资结构设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资结构设置"));
    setWindowTitle(QStringLiteral("工资结构设置"));
    MaximiseOnActivation(this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("工资结构"), this));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setMinimumContentsLength(20);
    top->addWidget(Combo2, 1);
    Check1 = new QCheckBox(QStringLiteral("显示终止的结构"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    top->addWidget(Check1);
    top->addWidget(Button(this, Command7, "Command7", QStringLiteral("编辑结构名称")));
    top->addWidget(Button(this, Command6, "Command6", QStringLiteral("退出")));
    layout->addLayout(top);

    auto* header = new QGroupBox(this);
    Picture1 = header;
    header->setObjectName(QStringLiteral("Picture1"));
    auto* hg = new QGridLayout(header);
    auto field = [this, hg](QLineEdit*& box, const char* name, const QString& label, int row) {
        hg->addWidget(new QLabel(label, this), row, 0);
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        hg->addWidget(box, row, 1);
    };
    hg->addWidget(new QLabel(QStringLiteral("工资结构列表"), this), 0, 0);
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    hg->addWidget(Combo3, 0, 1);
    field(Text1, "Text1", QStringLiteral("工资结构编号"), 1);
    field(Text2, "Text2", QStringLiteral("工资结构名称"), 2);
    field(Text3, "Text3", QStringLiteral("工资结构说明"), 3);
    field(Text6, "Text6", QStringLiteral("最低工资标准"), 4);
    auto* hb = new QHBoxLayout;
    hb->addWidget(Button(this, Command8, "Command8", QStringLiteral("新增")));
    hb->addWidget(Button(this, Command9, "Command9", QStringLiteral("保存")));
    hb->addWidget(Button(this, Command10, "Command10", QStringLiteral("关闭")));
    hg->addLayout(hb, 5, 0, 1, 2);
    header->hide();
    layout->addWidget(header);

    Frame1 = new QGroupBox(QStringLiteral("工资结构详细设置"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* fl = new QVBoxLayout(Frame1);
    auto* lists = new QHBoxLayout;
    auto* l1 = new QVBoxLayout;
    l1->addWidget(new QLabel(QStringLiteral("工资项目"), this));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    l1->addWidget(List1);
    auto* b1 = new QHBoxLayout;
    b1->addWidget(Button(this, Command1, "Command1", QStringLiteral("增加 →")));
    b1->addWidget(Button(this, Command2, "Command2", QStringLiteral("← 移除")));
    l1->addLayout(b1);
    lists->addLayout(l1);
    auto* l2 = new QVBoxLayout;
    auto* orderLabel = new QLabel(QStringLiteral("显示顺序"), this);
    orderLabel->setObjectName(QStringLiteral("Label1_1"));
    l2->addWidget(orderLabel);
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    l2->addWidget(List2);
    auto* b2 = new QHBoxLayout;
    b2->addWidget(Button(this, Command3, "Command3", QStringLiteral("上移")));
    b2->addWidget(Button(this, Command4, "Command4", QStringLiteral("下移")));
    l2->addLayout(b2);
    lists->addLayout(l2);
    auto* actions = new QVBoxLayout;
    actions->addWidget(Button(this, Command5, "Command5", QStringLiteral("保存")));
    actions->addWidget(Button(this, Command12, "Command12", QStringLiteral("删除/作废")));
    actions->addWidget(Button(this, Command13, "Command13", QStringLiteral("复制")));
    actions->addWidget(Button(this, Command14, "Command14", QStringLiteral("粘贴")));
    Label1_2 = new QLabel(QStringLiteral("(本工资结构已作废)"), this);
    Label1_2->setObjectName(QStringLiteral("Label1_2"));
    Label1_2->setStyleSheet(QStringLiteral("color: red"));
    Label1_2->hide();
    actions->addWidget(Label1_2);
    actions->addStretch();
    lists->addLayout(actions);
    fl->addLayout(lists, 1);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    fl->addWidget(MSFlexGrid1, 2);

    // The cell editors, shown one at a time for the row of the clicked cell. Their strip keeps its height
    // while all are hidden, so the grid above never moves under the pointer when one appears.
    auto* editorStrip = new QWidget(this);
    editorStrip->setObjectName(QStringLiteral("EditorStrip"));
    auto* editors = new QHBoxLayout(editorStrip);
    editors->setContentsMargins(0, 0, 0, 0);
    Text4 = new QLineEdit(this);
    Text4->setObjectName(QStringLiteral("Text4"));
    List3 = new QComboBox(this);
    List3->setObjectName(QStringLiteral("List3"));
    // cellClicked finds the current day by comparing text, so the entries must be spelt the way
    // loadLines writes a day into the grid, through QString::number.
    for (int d = 1; d <= 31; ++d)
        List3->addItem(QString::number(d));
    Check2 = new QCheckBox(QStringLiteral("统一设置"), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Button(this, Command11, "Command11", QStringLiteral("公式…"));
    List4 = new QComboBox(this);
    List4->setObjectName(QStringLiteral("List4"));
    List4->addItems({QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元")});
    Check4 = new QCheckBox(QStringLiteral("统一设置"), this);
    Check4->setObjectName(QStringLiteral("Check4"));
    int stripHeight = 0;
    // Takes the largest size hint of the six editors as the strip's height. Adding them to the
    // layout also makes them children of the strip, although they were created on the form.
    for (QWidget* w : std::initializer_list<QWidget*>{Text4, List3, Check2, Command11, List4, Check4}) {
        editors->addWidget(w);
        stripHeight = std::max(stripHeight, w->sizeHint().height());
        w->hide();
    }
    editors->addStretch();
    editorStrip->setFixedHeight(stripHeight);
    fl->addWidget(editorStrip);
    auto* note = new QLabel(QStringLiteral("（应发工资为所有非扣减项之和，实发工资是应发工资减去所有扣减项之和。"
                                           "系统自动会生成者两个项目，不必在结构中设置。）"),
                            this);
    note->setWordWrap(true);
    fl->addWidget(note);
    layout->addWidget(Frame1, 1);
    // showStructure enables the frame after a structure's lines have been read. The paste button
    // inside it has a condition of its own and waits until Command13 has remembered a structure.
    Frame1->setEnabled(false);
    Command14->setEnabled(false);

    // Eleven property rows and, to begin with, only the label column. Each line later adds a
    // column, so line k, counted from 0, sits in column k + 1 throughout this class.
    MSFlexGrid1->setRows(11);
    MSFlexGrid1->setCols(1);
    MSFlexGrid1->setFixedRows(1);
    const char* labels[] = {"项目编号", "工资项目", "打印显示", "应发项", "计税项", "减项", "参数项", "标准", "发放日期", "公式", "精度"};
    for (int r = 0; r < 11; ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::fromUtf8(labels[r]));
    MSFlexGrid1->setRowHeightTwips(1, 450);

    connect(Command6, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Uses clicked, which Qt does not emit for setChecked, so putting the tick back after a
    // refusal does not run this handler again.
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        if (!mayDropTypedLines()) {
            Check1->setChecked(!on);
            return;
        }
        // Going back to the label column alone drops the lines on show, since the refilled combo
        // box has no structure chosen.
        MSFlexGrid1->setCols(1);
        List1->clear();
        List2->clear();
        try {
            工资结构列表();
        } catch (const std::exception& e) {
            NotifyError(e);
        }
        shownLines_ = typedLines();
    });
    // activated fires for a choice by the user, not for setCurrentIndex. The code can therefore
    // move the index, for example to undo a refused change, without loading anything.
    connect(Combo2, qOverload<int>(&QComboBox::activated), this, [this] { structureChosen(); });
    connect(Combo3, qOverload<int>(&QComboBox::activated), this, [this] { headerChosen(); });
    connect(Command7, &QPushButton::clicked, this, [this] {
        if (!mayDropTypedHeader())
            return;
        Text1->clear();
        Text2->clear();
        Text3->clear();
        Picture1->show();
        // With no structure to edit, the panel goes straight to entering a new one. The caption 取消
        // on Command8 is what later makes headerSave_Click add instead of update.
        if (Combo2->count() == 0) {
            Command8->setText(QStringLiteral("取消"));
            Text1->setReadOnly(false);
            shownHeader_ = typedHeader();
            return;
        }
        // Both combo boxes are filled in the same order, so an index in one names the same
        // structure in the other.
        Combo3->setCurrentIndex(Combo2->currentIndex());
        showHeader();
        Command8->setText(QStringLiteral("新增"));
    });
    connect(Command10, &QPushButton::clicked, this, [this] { Picture1->hide(); });
    connect(Command8, &QPushButton::clicked, this, [this] { headerNew_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { headerSave_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { voidOrDelete_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { addLine(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { addLine(); });
    connect(Command2, &QPushButton::clicked, this, [this] { removeLine(); });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this] { removeLine(); });
    connect(Command3, &QPushButton::clicked, this, [this] { moveLine(-1); });
    connect(Command4, &QPushButton::clicked, this, [this] { moveLine(1); });
    connect(Command5, &QPushButton::clicked, this, [this] { saveLines(); });
    SetClickKind(List2, ClickKind::Acts);
    // Item k of the list belongs to grid column k + 1. Pointing at the name row makes cellClicked
    // close an open editor without opening another or toggling a flag.
    connect(List2, &QListWidget::itemClicked, this, [this] {
        MSFlexGrid1->setCol(List2->currentRow() + 1);
        MSFlexGrid1->setRow(kRowName);
        cellClicked();
    });
    SetClickKind(MSFlexGrid1, ClickKind::Acts);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { cellClicked(); });
    // textEdited reports typing but not setText, so filling the box in cellClicked does not write
    // back. Each keystroke lands in the grid at once, and the grid is what saveLines reads.
    connect(Text4, &QLineEdit::textEdited, this, [this](const QString& t) { MSFlexGrid1->setTextMatrix(kRowAmount, MSFlexGrid1->Col(), t); });
    // Enter steps to the amount of the next line, so a whole row can be typed without the mouse;
    // in the last column it does nothing.
    connect(Text4, &QLineEdit::returnPressed, this, [this] {
        if (MSFlexGrid1->Col() < MSFlexGrid1->Cols() - 1) {
            MSFlexGrid1->setCol(MSFlexGrid1->Col() + 1);
            MSFlexGrid1->setRow(kRowAmount);
            cellClicked();
        }
    });
    // The two callbacks differ only in their argument: false puts back the amount from before the
    // edit, true keeps and formats the typed one.
    MSFlexGrid1->setCellEditor(Text4, [this] { amountEditClosed(false); }, [this] { amountEditClosed(true); });
    // Returns the key to accept it and 0 to reject it. With 12.5 in the box a second point is
    // refused with a message. The filter looks at single keys only, so text such as 1-2 still gets
    // past it and is left to ParseTypedNumber.
    OnKeyPress(Text4, [this](int key) {
        if (key == 13 || key == 8 || key == '-' || (key >= '0' && key <= '9'))
            return key;
        if (key == '.') {
            if (!Text4->text().contains(u'.'))
                return key;
            Dialogs::Message(QStringLiteral("小数点已经存在"));
            return 0;
        }
        Dialogs::Message(QStringLiteral("只能输入数字和小数点"));
        return 0;
    });
    // Writes the chosen value to the current column, or to every line when the box beside the list
    // is ticked. With 5 grid columns and the box ticked, columns 1 to 4 change; column 0 holds the
    // labels and is skipped.
    auto fill = [this](int row, QComboBox* list, QCheckBox* all) {
        const QString value = list->currentText();
        const int col = MSFlexGrid1->Col();
        for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
            if (c == col || all->isChecked())
                MSFlexGrid1->setTextMatrix(row, c, value);
        // The keys go back to the grid, not to whatever follows the hidden list.
        MSFlexGrid1->setFocus(Qt::OtherFocusReason);
        list->hide();
        all->hide();
    };
    connect(List3, qOverload<int>(&QComboBox::activated), this, [this, fill] { fill(kRowPayDay, List3, Check2); });
    connect(List4, qOverload<int>(&QComboBox::activated), this, [this, fill] { fill(kRowPrecision, List4, Check4); });
    connect(Command11, &QPushButton::clicked, this, [this] { openFormulaEditor(); });
    // Remembers just the id of the structure. Grid edits not yet saved are no part of the copy,
    // because 粘贴处理 later passes on the two ids and no cell contents.
    connect(Command13, &QPushButton::clicked, this, [this] {
        if (Combo2->currentIndex() < 0)
            return;
        copiedId_ = chosenId();
        Command14->setEnabled(true);
    });
    connect(Command14, &QPushButton::clicked, this, [this] {
        if (Combo2->currentIndex() < 0)
            return;
        if (chosenId() == copiedId_) {
            Notify(QStringLiteral("粘贴对象与复制对象为同一对象，不能粘贴"));
            return;
        }
        // Pasting ends in a reload of the grid, so unsaved edits to the target must be given up
        // first.
        if (!mayDropTypedLines())
            return;
        HourglassCursor wait;
        粘贴处理();
    });
}

void frm工资结构设置::Form_Activate()
{
    // The form can be activated many times; filling the lists again would clear the chosen
    // structure. The flag is set before the read, so a failed read is reported once and not
    // repeated at each activation.
    if (loaded_)
        return;
    loaded_ = true;
    try {
        工资结构列表();
    } catch (const std::exception& e) {
        NotifyError(e);
    }
}

// With nothing chosen currentData() is an invalid QVariant and the result is 0.
qint64 frm工资结构设置::chosenId() const
{
    return Combo2->currentData().toLongLong();
}

// Fills both combo boxes in step, with the same text and id at each index. Other methods use an
// index from one box in the other, so a change to one list must be made to both.
void frm工资结构设置::工资结构列表()
{
    Combo2->clear();
    Combo3->clear();
    for (const PayStructure& s : ReadPayStructures(MainConnection(), Check1->isChecked())) {
        const QString text = s.Text() + (s.isVoided() ? kVoided : QString());
        Combo2->addItem(text, s.id);
        Combo3->addItem(text, s.id);
    }
    // QComboBox selects the first item added to an empty box by itself. Resetting to -1 leaves
    // nothing chosen, which fits the disabled frame.
    Combo2->setCurrentIndex(-1);
    Combo3->setCurrentIndex(-1);
    Frame1->setEnabled(false);
    if (Combo2->count() == 0) {
        // An empty table opens the header panel ready for the first structure, without a message box.
        Text1->clear();
        Text2->clear();
        Text3->clear();
        Text6->setText(QStringLiteral("0"));
        Text1->setReadOnly(false);
        Picture1->show();
        Command8->setText(QStringLiteral("取消"));
        Picture1->setToolTip(QStringLiteral("没有任何工资结构，请设置工资结构"));
    }
    // Taken after the fields may have been preset above, so the preset values do not count as
    // typing.
    shownHeader_ = typedHeader();
}

// Snapshot of the line columns as one text, for comparison with shownLines_. It covers all rows,
// including code and name, so changing the order of two lines counts as an edit just as a new
// amount does.
QString frm工资结构设置::typedLines() const
{
    QStringList cells;
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
        for (int r = 0; r < MSFlexGrid1->Rows(); ++r)
            cells << MSFlexGrid1->TextMatrix(r, c);
    return cells.join(u'|');
}

QString frm工资结构设置::typedHeader() const
{
    return QStringList{Text1->text(), Text2->text(), Text3->text(), Text6->text()}.join(u'|');
}

// Asks only when the grid differs from the last snapshot, and returns true when nothing was
// changed or the user agrees. Callers must ask before they touch the lists or the grid.
bool frm工资结构设置::mayDropTypedLines()
{
    return typedLines() == shownLines_ || Dialogs::Ask(kReopenStructureQuestion);
}

// A hidden panel has nothing to lose. isHidden() tests the panel's own state, so it does not
// depend on whether the form around it is visible.
bool frm工资结构设置::mayDropTypedHeader()
{
    return Picture1->isHidden() || typedHeader() == shownHeader_ || Dialogs::Ask(kReopenStructureQuestion);
}

// By the time activated arrives, the combo box already shows the new choice. The way back
// therefore comes from linesStructure_, the id whose lines were loaded last.
void frm工资结构设置::structureChosen()
{
    if (Combo2->currentIndex() < 0)
        return;
    if (!mayDropTypedLines()) {
        // The typed lines stay, under the structure they belong to.
        Combo2->setCurrentIndex(Combo2->findData(linesStructure_));
        return;
    }
    showStructure();
}

// Loads the lines of the chosen structure and sets what may be done with them. A structure in use
// loses adding and removing but can still be reordered; a voided one loses all four buttons and
// the void/delete button.
void frm工资结构设置::showStructure()
{
    if (Combo2->currentIndex() < 0)
        return;
    HourglassCursor wait;
    const bool voided = Combo2->currentText().contains(kVoided);
    Label1_2->setVisible(voided);
    Command12->setEnabled(!voided);
    try {
        loadLines();
        const auto s = ReadPayStructure(MainConnection(), chosenId());
        const bool used = s && PayStructureInUse(MainConnection(), s->code);
        Command1->setEnabled(!voided && !used);
        Command2->setEnabled(!voided && !used);
        Command3->setEnabled(!voided);
        Command4->setEnabled(!voided);
        Frame1->setEnabled(true);
    } catch (const std::exception& e) {
        NotifyError(e);
    }
}

// Rebuilds both lists and the grid from the database, replacing whatever was typed. List2 and the
// grid are filled together and stay parallel: the third line, k = 2, becomes item 2 and column 3.
// The order of both is the display order that saveLines passes on.
void frm工资结构设置::loadLines()
{
    const qint64 id = chosenId();
    List1->clear();
    for (const PayItemName& i : ItemsNotInStructure(MainConnection(), id))
        List1->addItem(i.code + u' ' + i.name);
    List2->clear();
    // An editor left open would go on writing into the current column, which may now belong to
    // another line.
    for (QWidget* w : std::initializer_list<QWidget*>{Text4, List3, Check2, Command11, List4, Check4})
        w->hide();
    FlexGrid* g = MSFlexGrid1;
    const auto lines = ReadStructureLines(MainConnection(), id);
    // Kept as the state the user started from; saveLines hands it over together with the edits.
    openedLines_ = lines;
    g->setCols(1 + int(lines.size()));
    for (size_t k = 0; k < lines.size(); ++k) {
        const StructureLine& l = lines[k];
        auto* entry = new QListWidgetItem(l.code + u' ' + l.name, List2);
        // The line's id travels with the list item, so it survives reordering and is at hand for
        // removing and saving.
        entry->setData(Qt::UserRole, l.id);
        const int c = int(k) + 1;
        g->setColWidth(c, 1000);
        g->setColAlignment(c, 4);
        g->setTextMatrix(kRowCode, c, l.code);
        g->setTextMatrix(kRowName, c, l.name);
        // The order here must be that of the flag rows and of the pointer array in saveLines;
        // otherwise a tick would be saved under a different property.
        const bool flags[] = {l.shown, l.gross, l.taxed, l.deduction, l.parameter};
        for (int f = 0; f < 5; ++f)
            g->setTextMatrix(kRowFirstFlag + f, c, flags[f] ? kTick : QString());
        g->setTextMatrix(kRowAmount, c, FixedText(l.amount, 2));
        // A line without a pay day shows an empty cell, not 0.
        g->setTextMatrix(kRowPayDay, c, l.payDay ? QString::number(*l.payDay) : QString());
        g->setTextMatrix(kRowFormula, c, l.formula);
        g->setTextMatrix(kRowPrecision, c, l.precision.isEmpty() ? QStringLiteral("分") : l.precision);
    }
    // Set last, when the grid is complete, so the snapshot and the id describe the lines now on
    // show.
    linesStructure_ = id;
    shownLines_ = typedLines();
}

void frm工资结构设置::headerChosen()
{
    if (Combo3->currentIndex() < 0)
        return;
    // On refusal the box returns to the header that was open. Id 0 means that none was, as while a
    // new structure is being typed, and then nothing is selected.
    if (!mayDropTypedHeader()) {
        Combo3->setCurrentIndex(openedHeader_.id == 0 ? -1 : Combo3->findData(openedHeader_.id));
        return;
    }
    showHeader();
}

// Fills the panel for the choice in Combo3. openedHeader_ is emptied before the read, so if the
// read fails or finds nothing its id stays 0 and headerSave_Click can tell that this header was
// never loaded.
void frm工资结构设置::showHeader()
{
    if (Combo3->currentIndex() < 0)
        return;
    Text1->clear();
    Text2->clear();
    Text3->clear();
    Text6->clear();
    openedHeader_ = PayStructure{};
    try {
        if (const auto s = ReadPayStructure(MainConnection(), Combo3->currentData().toLongLong())) {
            openedHeader_ = *s;
            Text1->setText(s->code);
            Text2->setText(s->name);
            Text3->setText(s->remark);
            Text6->setText(s->minimumWage ? PlainNumberText(*s->minimumWage) : QString());
            // The code is fixed once a structure exists; the update in headerSave_Click does not
            // pass it on as an edited value. Only a new structure unlocks the field.
            Text1->setReadOnly(true);
        }
    } catch (const std::exception& e) {
        NotifyError(e);
    }
    // A voided structure can be looked at but not saved. headerNew_Click enables the button again
    // for a new one.
    Command9->setEnabled(!Combo3->currentText().contains(QStringLiteral("已作废")));
    shownHeader_ = typedHeader();
}

// One button with two states, told apart by its caption: 新增 means an existing header is on show,
// 取消 means a new one is being typed. headerSave_Click reads the same caption, so changing the
// wording here means changing it there.
void frm工资结构设置::headerNew_Click()
{
    if (Command8->text() == u"新增") {
        Command8->setText(QStringLiteral("取消"));
        Combo3->setCurrentIndex(-1);
        Text1->clear();
        Text1->setReadOnly(false);
        Text2->clear();
        Text3->clear();
        Text6->setText(QStringLiteral("0"));
        Text1->setFocus();
        Command9->setEnabled(true);
        openedHeader_ = PayStructure{};
        shownHeader_ = typedHeader();
        return;
    }
    // 取消 drops the new structure's typing on purpose.
    Command8->setText(QStringLiteral("新增"));
    // Returns to the structure chosen at the top of the screen, with its header read afresh.
    Combo3->setCurrentIndex(Combo2->currentIndex());
    showHeader();
}

// Updates or adds according to the caption of Command8. The panel closes and the snapshot is
// renewed only after the database call has returned; an exception leaves the panel open with the
// typed text still in it.
void frm工资结构设置::headerSave_Click()
{
    try {
        if (Command8->text() == u"新增") {
            if (Combo3->currentIndex() < 0) {
                Picture1->hide();
                return;
            }
            PayStructure opened = openedHeader_;
            if (opened.id != Combo3->currentData().toLongLong()) {
                opened = PayStructure{};  // never read: refused as changed
                opened.id = Combo3->currentData().toLongLong();
            }
            // The returned record becomes the new starting point, so a second save is compared
            // with what this one left behind.
            openedHeader_ = UpdatePayStructure(MainConnection(), opened, Text2->text(), Text3->text(), Text6->text());
            const int i = Combo3->currentIndex();
            const QString text = Text1->text().trimmed() + u' ' + Text2->text().trimmed();
            // Rebuilds the caption from code and name but keeps the voided mark if it was there,
            // since other methods read the state from that text. The same index is then updated in
            // Combo2.
            Combo3->setItemText(i, text + (Combo3->itemText(i).contains(kVoided) ? kVoided : QString()));
            Combo2->setItemText(i, Combo3->itemText(i));
        } else {
            const qint64 id = AddPayStructure(MainConnection(), Text1->text(), Text2->text(), Text3->text(), Text6->text());
            const QString text = Text1->text().trimmed() + u' ' + Text2->text().trimmed();
            Combo3->addItem(text, id);
            Combo2->addItem(text, id);
            // The structure now exists, so the panel goes back to its editing state; leaving 取消
            // would make the next save add again.
            Command8->setText(QStringLiteral("新增"));
        }
        shownHeader_ = typedHeader();
        Picture1->hide();
    } catch (const AppError& e) {
        Notify(e.message());
    } catch (const std::exception& e) {
        NotifyError(e);
    }
}

// After a first confirmation the structure is read again and its use checked. One in use can only
// be voided, after a second question; otherwise Yes deletes, No voids and Cancel changes nothing.
void frm工资结构设置::voidOrDelete_Click()
{
    if (Combo2->currentIndex() < 0)
        return;
    const QString text = Combo2->currentText();
    if (Dialogs::Message(QStringLiteral("确认要删除/作废") + text + QStringLiteral(" 工资结构?"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        const auto s = ReadPayStructure(MainConnection(), chosenId());
        // Thrown so that the catch below shows it like any other error, and neither 作废 nor 删除 is
        // reached.
        if (!s)
            throw AppError(QStringLiteral("该工资结构已被其他用户删除"));
        if (PayStructureInUse(MainConnection(), s->code)) {
            if (Dialogs::Message(text + QStringLiteral("已经被使用，不能删除只能作废，是否确认作废？"), MsgButtons::YesNo) == MsgResult::Yes)
                作废();
            return;
        }
        const MsgResult r = Dialogs::Message(QStringLiteral("请确认删除还是作废？\n\n[是]—删除   [否]—作废  [取消]—操作取消"),
                                             MsgButtons::YesNoCancel);
        if (r == MsgResult::Yes)
            删除();
        else if (r == MsgResult::No)
            作废();
    } catch (const std::exception& e) {
        NotifyError(e);
    }
}

// Has no catch of its own: an exception goes to voidOrDelete_Click, and the marks on the screen
// change only after the database call has succeeded. The date is taken from GetServerDate rather
// than the local clock.
void frm工资结构设置::作废()
{
    const QDate today = GetServerDate().date();
    VoidPayStructure(MainConnection(), chosenId(), today);
    // Without this, the header opened earlier would still count as not voided, and its record
    // would no longer match the stored one.
    if (openedHeader_.id == chosenId())
        openedHeader_.voided = today;  // this screen's own change
    Combo2->setItemText(Combo2->currentIndex(), Combo2->currentText() + kVoided);
    Label1_2->show();
    Command12->setEnabled(false);
}

void frm工资结构设置::删除()
{
    DeletePayStructure(MainConnection(), chosenId());
    // The lists are filled anew, so the deleted structure is gone from them.
    MSFlexGrid1->setCols(1);
    List1->clear();
    List2->clear();
    工资结构列表();
}

// Copies the lines of the remembered structure into the chosen one. Existing lines are replaced
// only after a Yes; a No leaves before anything is written or reloaded. After an error the screen
// is still reloaded, so it shows what is stored.
void frm工资结构设置::粘贴处理()
{
    const qint64 target = chosenId();
    try {
        bool replace = false;
        if (StructureLineCount(MainConnection(), target) > 0) {
            if (Dialogs::Message(Combo2->currentText() + QStringLiteral("已经设置工资项目，是否要覆盖这项项目？"), MsgButtons::YesNo)
                != MsgResult::Yes)
                return;
            replace = true;
        }
        PasteStructureLines(MainConnection(), copiedId_, target, replace);
    } catch (const std::exception& e) {
        NotifyError(e);
    }
    showStructure();
}

// Writes the new line to the database at once and reloads. The reload would wipe unsaved cells,
// which is why the question about typed lines comes before the write.
void frm工资结构设置::addLine()
{
    if (!List1->currentItem()) {
        Dialogs::Message(QStringLiteral("请选择需要显示顺序的工资项目"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("系统提示"));
        return;
    }
    // A double click on List1 also ends up here and does not pass through the button, so the
    // button's enabled state is checked as the rule for both ways in.
    if (!Command1->isEnabled()) {
        Notify(Combo2->currentText() + QStringLiteral("已经被采用，不能增加工资项目"));
        return;
    }
    if (!mayDropTypedLines())
        return;
    try {
        // loadLines built the entry as code, blank and name; only the code identifies the item to
        // add.
        AddStructureLine(MainConnection(), chosenId(), CodeBeforeBlank(List1->currentItem()->text()));
    } catch (const std::exception& e) {
        NotifyError(e);
    }
    loadLines();
}

// Counterpart of addLine: the same check on the button for double clicks, then two possible
// questions, one about the stored line and one about unsaved cells. Both must be agreed to before
// the line is deleted.
void frm工资结构设置::removeLine()
{
    QListWidgetItem* entry = List2->currentItem();
    if (!entry) {
        Dialogs::Message(QStringLiteral("请选择需要取消显示顺序的工资项目"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("系统提示"));
        return;
    }
    if (!Command2->isEnabled()) {
        Notify(Combo2->currentText() + QStringLiteral("已经被采用，不能删除工资项目"));
        return;
    }
    if (Dialogs::Message(QStringLiteral("你选择的要移除的工资项目已经保存，是否要删除？"), MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (!mayDropTypedLines())
        return;
    try {
        // Uses the id stored with the item by loadLines, not its position, which may have changed
        // through moveLine.
        RemoveStructureLine(MainConnection(), chosenId(), entry->data(Qt::UserRole).toLongLong());
    } catch (const std::exception& e) {
        NotifyError(e);
    }
    loadLines();  // the highlight goes with the removed line
}

// Collects one edit per line in the order of List2, reading item k's id from the list and its
// values from column k + 1. Amount and pay day are passed on as typed text. This holds only while
// list and grid are parallel, which loadLines and moveLine see to.
void frm工资结构设置::saveLines()
{
    HourglassCursor wait;
    std::vector<StructureLineEdit> edits;
    FlexGrid* g = MSFlexGrid1;
    for (int k = 0; k < List2->count(); ++k) {
        const int c = k + 1;
        StructureLineEdit e;
        e.id = List2->item(k)->data(Qt::UserRole).toLongLong();
        e.code = g->TextMatrix(kRowCode, c);
        // Pointers to the five flags in row order, so f = 0 reads row 2 into shown and f = 4 reads
        // row 6 into parameter.
        bool* flags[] = {&e.shown, &e.gross, &e.taxed, &e.deduction, &e.parameter};
        for (int f = 0; f < 5; ++f)
            *flags[f] = g->TextMatrix(kRowFirstFlag + f, c) == kTick;
        e.amount = g->TextMatrix(kRowAmount, c);
        e.payDay = g->TextMatrix(kRowPayDay, c);
        e.formula = g->TextMatrix(kRowFormula, c);
        e.precision = g->TextMatrix(kRowPrecision, c);
        edits.push_back(e);
    }
    try {
        // The result replaces openedLines_ so that the next save starts from the state just
        // stored. If the call throws, neither it nor the snapshot changes, and the edits still
        // count as unsaved.
        openedLines_ = SaveStructureLines(MainConnection(), chosenId(), openedLines_, edits);
        shownLines_ = typedLines();
        Dialogs::Message(QStringLiteral("操作成功"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("系统提示"));
    } catch (const std::exception& e) {
        NotifyError(e);
    }
}

// Swaps all eleven rows, code and name included, so a line moves as a whole. A new property row
// means raising this bound too, or its values would stay behind with the wrong line.
void frm工资结构设置::swapColumns(int a, int b)
{
    for (int r = 0; r < 11; ++r) {
        const QString t = MSFlexGrid1->TextMatrix(r, a);
        MSFlexGrid1->setTextMatrix(r, a, MSFlexGrid1->TextMatrix(r, b));
        MSFlexGrid1->setTextMatrix(r, b, t);
    }
}

// Moves the selected line by step, -1 for up and 1 for down, in the grid and in List2 alike. With
// row 2 and step -1, columns 3 and 2 are swapped and the item goes to row 1. Nothing is stored
// until saveLines runs.
void frm工资结构设置::moveLine(int step)
{
    const int i = List2->currentRow();
    if (i < 0) {
        Dialogs::Message(QStringLiteral("请选择需要调整显示顺序的工资项目"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("系统提示"));
        return;
    }
    if (i + step < 0 || i + step >= List2->count()) {
        Dialogs::Message(step < 0 ? QStringLiteral("您所选择的项目不能再向上调整顺序了") : QStringLiteral("您所选择的项目不能再向下调整顺序了"),
                         MsgButtons::Ok, MsgIcon::Information, QStringLiteral("系统提示"));
        return;
    }
    swapColumns(i + 1, i + 1 + step);
    // takeItem hands the item over without deleting it, and insertItem gives it back to the list,
    // so the line id it carries is kept.
    QListWidgetItem* entry = List2->takeItem(i);
    List2->insertItem(i + step, entry);
    List2->setCurrentRow(i + step);
    // The current column follows the moved line; the name row lets cellClicked close any editor
    // without opening one.
    MSFlexGrid1->setCol(i + step + 1);
    MSFlexGrid1->setRow(kRowName);
    cellClicked();
}

// Acts on the grid's current cell: toggles a flag or shows the editor for that row. All editors
// are hidden first, so those of one row at most are on show. Code and name rows have none and
// cannot be edited here.
void frm工资结构设置::cellClicked()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Text4, List3, Check2, Command11, List4, Check4})
        w->hide();
    FlexGrid* g = MSFlexGrid1;
    const int c = g->Col();
    // Column 0 holds the row labels, and a grid without lines has no other column.
    if (c < 1 || c >= g->Cols())
        return;
    const int r = g->Row();
    if (r >= kRowFirstFlag && r <= kRowLastFlag) {
        g->setTextMatrix(r, c, g->TextMatrix(r, c) == kTick ? QString() : kTick);
    } else if (r == kRowAmount) {
        const QString t = g->TextMatrix(r, c).trimmed();
        // A cell that does not parse as a number keeps its text, so the user can correct it in the
        // editor.
        if (const auto n = ParseTypedNumber(t))
            g->setTextMatrix(r, c, FixedText(*n, 2));
        // Taken after formatting and before typing starts; amountEditClosed(false) puts this value
        // back.
        amountBefore_ = g->TextMatrix(r, c);
        Text4->setText(amountBefore_);
        Text4->show();
        Text4->selectAll();
        Text4->setFocus();
    } else if (r == kRowPayDay) {
        // An empty or unlisted day gives -1 from findText, so the list opens with nothing selected
        // instead of suggesting a day.
        List3->setCurrentIndex(List3->findText(g->TextMatrix(r, c)));
        List3->show();
        Check2->show();
    } else if (r == kRowFormula) {
        Command11->show();
    } else if (r == kRowPrecision) {
        List4->setCurrentIndex(List4->findText(g->TextMatrix(r, c)));
        List4->show();
        Check4->show();
    }
}

// Closes the amount editor for the current column. Since typing already went into the grid,
// keeping means formatting the cell, while dropping means writing amountBefore_ over it.
void frm工资结构设置::amountEditClosed(bool keep)
{
    FlexGrid* g = MSFlexGrid1;
    const int c = g->Col();
    if (c >= 1 && c < g->Cols()) {
        if (!keep)
            g->setTextMatrix(kRowAmount, c, amountBefore_);
        else if (const auto n = ParseTypedNumber(g->TextMatrix(kRowAmount, c).trimmed()))
            g->setTextMatrix(kRowAmount, c, FixedText(*n, 2));
    }
    // Focus moves before the box is hidden, as in the list editors, so that Qt does not pass it on
    // to some other widget.
    g->setFocus(Qt::OtherFocusReason);
    Text4->hide();
}

// Reads the grid and not the database, so the formula editor works with codes, formulas and
// precisions as they stand, unsaved edits included.
std::vector<PayItemDef> frm工资结构设置::gridLines() const
{
    std::vector<PayItemDef> out;
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
        out.push_back({MSFlexGrid1->TextMatrix(kRowCode, c), MSFlexGrid1->TextMatrix(kRowFormula, c),
                       MSFlexGrid1->TextMatrix(kRowPrecision, c)});
    return out;
}

// Pairs each line's code with its name so that FormulaDisplayForm can work out the form to
// display; the stored formula in the grid is left as it is.
QString frm工资结构设置::公式转换(const QString& stored) const
{
    std::vector<FormulaItemName> names;
    for (int c = 1; c < MSFlexGrid1->Cols(); ++c)
        names.push_back({MSFlexGrid1->TextMatrix(kRowCode, c), MSFlexGrid1->TextMatrix(kRowName, c)});
    return FormulaDisplayForm(stored, names);
}

// Opens the editor for the line in the current column, giving it the other lines and their names
// as well. exec() blocks until the dialog closes, so column c still means the same line
// afterwards.
void frm工资结构设置::openFormulaEditor()
{
    const int c = MSFlexGrid1->Col();
    if (c < 1)
        return;
    std::vector<FormulaItemName> names;
    for (int k = 1; k < MSFlexGrid1->Cols(); ++k)
        names.push_back({MSFlexGrid1->TextMatrix(kRowCode, k), MSFlexGrid1->TextMatrix(kRowName, k)});
    const QString code = MSFlexGrid1->TextMatrix(kRowCode, c);
    frm设置工资公式 editor(gridLines(), names, code, code + u' ' + MSFlexGrid1->TextMatrix(kRowName, c),
                       MSFlexGrid1->TextMatrix(kRowFormula, c), this);
    // An accepted formula goes into the grid only; it is stored with the next saveLines and until
    // then counts as an unsaved edit.
    if (editor.exec() == QDialog::Accepted)
        MSFlexGrid1->setTextMatrix(kRowFormula, c, editor.result());
}
