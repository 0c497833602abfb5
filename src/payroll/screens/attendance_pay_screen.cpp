/*
 * Edits which attendance items make up a pay item within a pay structure, each with a formula and
 * a rounding precision. The choices go in order: structureChosen sets structureCode_ and opens the
 * pay items, itemChosen reads the rows of that pair, and rowSelected or add_Click opens one row
 * for editing. save_Click and delete_Click act on the row named by editedId_, where 0 means none.
 * Whether a row is being added is held in the caption of Command1. attendanceCodes_ runs parallel
 * to Combo2 and Combo4, so a box index is also an index into the codes.
 */
#include "payroll/screens/PayrollScreens.h"

#include "formulas/FormulaText.h"
#include "payroll/AttendancePayMap.h"
#include "payroll/PayCatalogue.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/WidgetFactory.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void Say(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::None, QString());
}

// An AppError is shown with its own message; any other exception has only what(), which is read
// here as UTF-8.
void SayError(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Say(app ? app->message() : QString::fromUtf8(e.what()));
}

} // namespace

// Builds the screen with everything after the structure choice disabled; structureChosen,
// itemChosen and rowSelected open the controls step by step.
frm工资项目对应考勤项目设置::frm工资项目对应考勤项目设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资项目对应考勤项目设置"));
    setWindowTitle(QStringLiteral("工资项目对应考勤项目设置"));
    auto* layout = new QVBoxLayout(this);
    auto* band = new QLabel(QStringLiteral("工资项目对应考勤项目设置"), this);
    band->setObjectName(QStringLiteral("Picture1"));
    layout->addWidget(band);
    layout->addWidget(new QLabel(QStringLiteral("工资项目=∑对应考勤项目数量×F(设定公式)"), this));

    auto* pick = new QGridLayout;
    pick->addWidget(new QLabel(QStringLiteral("对应工资结构"), this), 0, 0);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    pick->addWidget(Text2, 0, 1);
    Command6 = new QPushButton(QStringLiteral("▼"), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    pick->addWidget(Command6, 0, 2);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    // Works as the drop-down list of Command6: hidden until the button shows it, and hidden again
    // by a choice.
    TreeView1->hide();
    pick->addWidget(TreeView1, 1, 1);
    pick->addWidget(new QLabel(QStringLiteral("工资项目"), this), 2, 0);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEnabled(false);
    pick->addWidget(Combo1, 2, 1);
    layout->addLayout(pick);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    layout->addWidget(MSFlexGrid1, 1);

    auto* edit = new QGridLayout;
    edit->addWidget(new QLabel(QStringLiteral("对应考勤项目"), this), 0, 0);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEnabled(false);
    edit->addWidget(Combo2, 0, 1);
    edit->addWidget(new QLabel(QStringLiteral("设定公式"), this), 1, 0);
    Text6 = Make::MultiLine(this, QStringLiteral("Text6"));
    Text6->setEnabled(false);
    Text6->setMaximumHeight(90);
    edit->addWidget(Text6, 1, 1);
    edit->addWidget(new QLabel(QStringLiteral("对应考勤项目数量×F(设定公式)"), this), 2, 1);
    layout->addLayout(edit);

    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setEnabled(false);
    auto* keys = new QGridLayout(Picture2);
    keys->setContentsMargins(0, 0, 0, 0);
    // The position of a caption decides what keypad does with it: 0 opens the attendance list, 10
    // inserts blanks, and from 18 on the caption is inserted in braces. A caption put in the
    // middle shifts these limits.
    const char* captions[] = {"考勤项目", "+", "-", "*", "/", "(", ")", "=", "<", ">", "→TAB", "If", "Then", "Else", "ElseIf",
                              "End", "And", "Or", "工龄", "司龄", "年龄", "日工资", "小时工资", "学历", "职称", "试用期内",
                              "按工时", "超时工时", "夜班天数"};
    // The bound must equal the number of captions. The keys stand ten to a row, so key 28 is at
    // row 2, column 8, and Combo4 takes the free cell after it.
    for (int i = 0; i < 29; ++i) {
        Command5[i] = new QPushButton(QString::fromUtf8(captions[i]), Picture2);
        Command5[i]->setObjectName(QStringLiteral("Command5_%1").arg(i));
        keys->addWidget(Command5[i], i / 10, i % 10);
        connect(Command5[i], &QPushButton::clicked, this, [this, i] { keypad(i); });
    }
    Combo4 = new QComboBox(Picture2);
    Combo4->setObjectName(QStringLiteral("Combo4"));
    Combo4->setEnabled(false);
    keys->addWidget(Combo4, 2, 9, 1, 1);
    layout->addWidget(Picture2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("计算精度："), this));
    const char* precisions[] = {"元", "角", "分"};
    for (int i = 0; i < 3; ++i) {
        Option2[i] = new QRadioButton(QString::fromUtf8(precisions[i]), this);
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        bottom->addWidget(Option2[i]);
    }
    Option2[0]->setChecked(true);
    bottom->addStretch();
    auto button = [this, bottom](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
    };
    button(Command1, "Command1", QStringLiteral("添加"));
    button(Command2, "Command2", QStringLiteral("确定"));
    button(Command3, "Command3", QStringLiteral("删除"));
    button(Command4, "Command4", QStringLiteral("退出"));
    layout->addLayout(bottom);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command3->setEnabled(false);

    connect(Command6, &QPushButton::clicked, this, [this] { TreeView1->setVisible(!TreeView1->isVisible()); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { structureChosen(n); });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { itemChosen(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { rowSelected(MSFlexGrid1->Row()); });
    // activated comes only from the user's choice, so setting the index to -1 in keypad or load
    // inserts nothing. A code 05 goes into the formula as [05].
    connect(Combo4, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i < 0)
            return;
        insertText(u'[' + attendanceCodes_[size_t(i)] + u']');
        // Puts the caret at the end of the whole formula, even when the code was inserted in the
        // middle.
        QTextCursor c = Text6->textCursor();
        c.movePosition(QTextCursor::End);
        Text6->setTextCursor(c);
    });
    connect(Command1, &QPushButton::clicked, this, [this] { add_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { save_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { delete_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    // Mouse events of a scrolling text box arrive at its viewport, so a filter on Text6 itself
    // would not see the double click.
    Text6->viewport()->installEventFilter(this);
}

// Replaces the editor's own double-click selection, which goes by words, with one that goes by
// formula tokens. Returning true keeps the editor from selecting its word afterwards.
bool frm工资项目对应考勤项目设置::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Text6->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // A double click selects the whole token around the caret.
        const auto* me = static_cast<QMouseEvent*>(e);
        QTextCursor c = Text6->cursorForPosition(me->position().toPoint());
        if (const auto span = TokenAtCaret(Text6->toPlainText(), c.position())) {
            // The first call sets the anchor and the second extends from it: a token at 4 of
            // length 3 is selected from 4 to 7. With no token at the caret, only the caret moves.
            c.setPosition(span->start);
            c.setPosition(span->start + span->length, QTextCursor::KeepAnchor);
        }
        Text6->setTextCursor(c);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void frm工资项目对应考勤项目设置::Form_Activate()
{
    if (loaded_)
        return;
    // Set before load, so a failure is reported once and not at each activation.
    loaded_ = true;
    try {
        load();
    } catch (const std::exception& e) {
        SayError(e);
    }
}

// Fills the choices that do not depend on a structure and sets up the grid's columns. The tree
// nodes and the entries of Combo1 carry their codes as item data, from where the handlers take
// them.
void frm工资项目对应考勤项目设置::load()
{
    Database& db = MainConnection();
    TreeView1->clear();
    for (const PayStructure& s : ReadPayStructures(db, false)) {
        auto* n = new QTreeWidgetItem(TreeView1);
        n->setText(0, s.Text());
        n->setData(0, Qt::UserRole, s.code);
    }
    Combo1->clear();
    for (const PayItem& i : ReadPayItems(db))
        Combo1->addItem(i.code + u' ' + i.name, i.code);
    // A combo box selects the first entry added to it when empty; -1 undoes that so the user has
    // to choose.
    Combo1->setCurrentIndex(-1);
    Combo2->clear();
    Combo4->clear();
    attendanceCodes_.clear();
    // Both boxes and attendanceCodes_ are filled in the same pass. An entry added to or left out
    // of just one of them would make the box indexes yield the wrong code.
    for (const AttendanceItemEntry& a : AttendanceItemsForPay(db)) {
        Combo2->addItem(a.code + u' ' + a.name);
        Combo4->addItem(a.code + u' ' + a.name);
        attendanceCodes_.push_back(a.code);
    }
    Combo2->setCurrentIndex(-1);
    Combo4->setCurrentIndex(-1);
    MSFlexGrid1->setCols(6);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFormatString(QStringLiteral("^|^考勤项目编号|^考勤项目名称|^设定公式|^精度|"));
    // Column 5 holds the row's database id at width 0; selecting, saving and deleting identify
    // rows by it.
    MSFlexGrid1->setColWidth(5, 0);
}

// The caption is the only record of the adding state, so every place that sets it has to use
// exactly this text.
bool frm工资项目对应考勤项目设置::adding() const
{
    return Command1->text() == u"取消添加";
}

// Returns the caption of the ticked button; this text is what is stored and what rowSelected
// compares with to tick the button again.
QString frm工资项目对应考勤项目设置::precision() const
{
    for (QRadioButton* o : Option2)
        if (o->isChecked())
            return o->text();
    return QStringLiteral("元");
}

// A new structure makes the chosen pay item, the listed rows and the edited row void, so all are
// cleared and the user picks a pay item next.
void frm工资项目对应考勤项目设置::structureChosen(QTreeWidgetItem* n)
{
    Text2->setText(n->text(0));
    structureCode_ = n->data(0, Qt::UserRole).toString();
    TreeView1->hide();
    Combo1->setCurrentIndex(-1);
    Combo1->setEnabled(true);
    MSFlexGrid1->setRows(1);
    editedId_ = 0;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command3->setEnabled(false);
}

// Lists the rows of the chosen structure and pay item and leaves none selected. delete_Click also
// calls it to show the list as stored.
void frm工资项目对应考勤项目设置::itemChosen()
{
    if (Combo1->currentIndex() < 0 || structureCode_.isEmpty())
        return;
    Combo2->setCurrentIndex(-1);
    try {
        const auto rows = ReadAttendancePayRows(MainConnection(), structureCode_, Combo1->currentData().toString());
        FlexGrid* g = MSFlexGrid1;
        g->setRows(int(rows.size()) + 1);
        // Keeps the rows as they were read, by id; save_Click hands the row's earlier state to the
        // update.
        shownRows_.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            shownRows_[rows[i].id] = rows[i];
            const int r = int(i) + 1;
            const auto it = std::find(attendanceCodes_.begin(), attendanceCodes_.end(), rows[i].attendanceCode);
            g->setTextMatrix(r, 0, QString::number(r));
            g->setTextMatrix(r, 1, rows[i].attendanceCode);
            // The name is what follows the first blank of the box text: "07 A B" gives "A B". A
            // code that is no longer among the attendance items gets an empty name.
            g->setTextMatrix(r, 2, it == attendanceCodes_.end() ? QString() : Combo2->itemText(int(it - attendanceCodes_.begin())).section(u' ', 1));
            g->setTextMatrix(r, 3, rows[i].formula);
            g->setTextMatrix(r, 4, rows[i].precision);
            g->setTextMatrix(r, 5, QString::number(rows[i].id));
        }
        editedId_ = 0;
        Command1->setEnabled(true);
        Command1->setText(QStringLiteral("添加"));
        Command2->setEnabled(false);
        Command3->setEnabled(false);
        Picture2->setEnabled(false);
        Text6->clear();
        Text6->setEnabled(false);
        // With no rows there is nothing to select, so the screen goes straight into adding.
        if (rows.empty()) {
            Combo2->setEnabled(true);
            Command1->setText(QStringLiteral("取消添加"));
            Command2->setEnabled(true);
            Picture2->setEnabled(true);
            Text6->setEnabled(true);
        }
    } catch (const std::exception& e) {
        SayError(e);
    }
}

// Copies a grid row into the editing controls and makes it the one that 确定 and 删除 act on. It also
// ends adding, by setting the caption back. Row 0 is the heading and is ignored.
void frm工资项目对应考勤项目设置::rowSelected(int row)
{
    FlexGrid* g = MSFlexGrid1;
    if (row < 1 || row >= g->Rows())
        return;
    const auto it = std::find(attendanceCodes_.begin(), attendanceCodes_.end(), g->TextMatrix(row, 1));
    // A code missing from the list leaves the box without a choice, and save_Click then asks for
    // one.
    Combo2->setCurrentIndex(it == attendanceCodes_.end() ? -1 : int(it - attendanceCodes_.begin()));
    Text6->setPlainText(g->TextMatrix(row, 3));
    for (QRadioButton* o : Option2)
        if (o->text() == g->TextMatrix(row, 4))
            o->setChecked(true);
    editedId_ = g->TextMatrix(row, 5).toLongLong();
    Text6->setEnabled(true);
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    Picture2->setEnabled(true);
    Command1->setText(QStringLiteral("添加"));
}

// Switches adding on, or cancels it by returning to the grid's current row through rowSelected.
// With no rows to return to, the screen stays in adding, as itemChosen left it.
void frm工资项目对应考勤项目设置::add_Click()
{
    if (!adding()) {
        Command1->setText(QStringLiteral("取消添加"));
        Command2->setEnabled(true);
        Combo2->setEnabled(true);
        Command3->setEnabled(false);
        return;
    }
    // The grid's current row may be the heading, which rowSelected ignores; row 1 is taken then.
    if (MSFlexGrid1->Rows() > 1)
        rowSelected(std::max(1, MSFlexGrid1->Row()));
}

void frm工资项目对应考勤项目设置::keypad(int index)
{
    // Each key first closes the attendance list, so it is open only directly after key 0.
    Combo4->setCurrentIndex(-1);
    Combo4->setEnabled(false);
    if (index == 0) {
        Combo4->setEnabled(true);
        return;
    }
    if (index == 10) {
        insertText(QStringLiteral("   "));
        return;
    }
    const QString caption = Command5[index]->text();
    // Keys 18 to 28 are named values and go in with braces: key 18 inserts {工龄}, while key 11
    // inserts plain If.
    insertText(index >= 18 ? u'{' + caption + u'}' : caption);
    Text6->setFocus();
}

// Inserting replaces a selection, so a token selected by a double click can be exchanged by
// pressing a key.
void frm工资项目对应考勤项目设置::insertText(const QString& text)
{
    Text6->textCursor().insertText(text);
}

// Checks the choice and the formula, writes to the database and only then changes the grid. When
// the writing throws, the grid keeps its earlier contents.
void frm工资项目对应考勤项目设置::save_Click()
{
    if (Combo2->currentIndex() < 0) {
        Say(QStringLiteral("请选择对应考勤项目"));
        return;
    }
    // The text box gives line breaks as a single \n, so none becomes \r\r\n. Reading a stored \r\n
    // back into the box makes one break again, and repeated saving does not add any.
    const QString formula = Text6->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    const QStringList codes(attendanceCodes_.begin(), attendanceCodes_.end());
    const QString problem = CheckAttendancePayFormula(engine_, codes, formula);
    if (!problem.isEmpty()) {
        Say(problem);
        return;
    }
    const QString code = attendanceCodes_[size_t(Combo2->currentIndex())];
    try {
        FlexGrid* g = MSFlexGrid1;
        int row = g->Row();
        if (adding()) {
            const qint64 id = AddAttendancePayRow(MainConnection(), structureCode_, Combo1->currentData().toString(), code,
                                                  formula, precision());
            row = g->Rows();
            g->setRows(row + 1);
            g->setTextMatrix(row, 0, QString::number(row));
            g->setTextMatrix(row, 5, QString::number(id));
            g->setRow(row);
            // The new row becomes the edited one and adding ends, so pressing 确定 again updates
            // this row instead of adding a second.
            editedId_ = id;
            shownRows_[id] = {id, code, formula, precision()};
            Command1->setText(QStringLiteral("添加"));
        } else {
            if (editedId_ == 0) {
                Say(QStringLiteral("请先在表格中选择要修改的对应考勤项目"));
                return;
            }
            const auto shown = shownRows_.find(editedId_);
            // A row never shown is refused as changed.
            AttendancePayRow opened;
            opened.id = editedId_;
            if (shown != shownRows_.end())
                opened = shown->second;
            UpdateAttendancePayRow(MainConnection(), opened, formula, precision());
            // Records the values just saved, so the next save of this row starts from them and not
            // from those first read.
            shownRows_[editedId_] = {editedId_, opened.attendanceCode, formula, precision()};
            // Looks the row up by its id, since the grid's current row need not be the one being
            // edited.
            for (int r = 1; r < g->Rows(); ++r)
                if (g->TextMatrix(r, 5).toLongLong() == editedId_)
                    row = r;
        }
        g->setTextMatrix(row, 1, code);
        g->setTextMatrix(row, 2, Combo2->currentText().section(u' ', 1));
        g->setTextMatrix(row, 3, formula);
        g->setTextMatrix(row, 4, precision());
        Command3->setEnabled(true);
    } catch (const std::exception& e) {
        SayError(e);
    }
}

// Deletes the edited row after confirmation; with none selected it does nothing. The list is read
// again even after a failed deletion, and if no row is left, itemChosen goes over to adding.
void frm工资项目对应考勤项目设置::delete_Click()
{
    FlexGrid* g = MSFlexGrid1;
    if (editedId_ == 0)
        return;
    // The row is found by id before the question is asked, because the question names the
    // attendance item from column 2.
    int row = -1;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 5).toLongLong() == editedId_)
            row = r;
    if (row < 0)
        return;
    if (Dialogs::Message(QStringLiteral("确认要删除") + g->TextMatrix(row, 2) + QStringLiteral("这个对应考勤项目吗？"),
                         MsgButtons::YesNo, MsgIcon::None, QString())
        != MsgResult::Yes)
        return;
    try {
        DeleteAttendancePayRow(MainConnection(), editedId_);
    } catch (const std::exception& e) {
        SayError(e);
    }
    itemChosen();  // the list as stored; nothing stays selected, 确定 waits for a choice
}
