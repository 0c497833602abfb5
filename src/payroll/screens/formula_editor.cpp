/*
 * Lets the user edit one pay formula as readable text while a second, read-only box shows it in
 * stored form. Text2 is the master copy: typing, keypad buttons and list double-clicks change it,
 * and 公式转换 rebuilds Text1 from it. Saving works from Text1, which ToText1 has checked before the
 * text goes into result_ and the dialog is accepted. The boxes hold line breaks as LF, but the
 * stored form uses CRLF, so text is converted on the way in and out.
 */
#include "payroll/screens/PayrollScreens.h"

#include "organisation/Categories.h"
#include "organisation/LookupLists.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/TypedText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frm设置工资公式::frm设置工资公式(const std::vector<PayItemDef>& lines, const std::vector<FormulaItemName>& names,
                         const QString& code, const QString& title, const QString& stored, QWidget* parent)
    : Form(parent), lines_(lines), names_(names), code_(code)
{
    setObjectName(QStringLiteral("frm设置工资公式"));
    setWindowTitle(QStringLiteral("设置工资公式"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1_0 = new QLabel(QStringLiteral("当前编辑公式项目：") + title, this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    layout->addWidget(Label1_0);
    Text2 = Make::MultiLine(this, QStringLiteral("Text2"));
    layout->addWidget(Text2, 2);
    Text1 = Make::MultiLine(this, QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setMaximumHeight(60);
    layout->addWidget(Text1);

    auto* lists = new QHBoxLayout;
    auto* c1 = new QVBoxLayout;
    c1->addWidget(new QLabel(QStringLiteral("可用于编辑的工资项目："), this));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    c1->addWidget(List1);
    lists->addLayout(c1);
    auto* c2 = new QVBoxLayout;
    c2->addWidget(new QLabel(QStringLiteral("可用于编辑的人事参数："), this));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->addItems({"工龄", "司龄", "年龄", "职称", "最低工资", "岗位类别", "学历", "月份", "户口类型", "员工类别"});
    c2->addWidget(List2);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEnabled(false);
    c2->addWidget(Combo1);
    lists->addLayout(c2);

    auto* keypad = new QGridLayout;
    // The code below picks keys by their position here, so inserting or moving a caption means
    // renumbering its index tests. Seven keys go to a row: key 17, "if", lands in row 2, column 3.
    const char* captions[] = {"(", ")", "+", "-", "*", "/", "9", "8", "7", "6", "5", "4", "3", "2",
                              "1", ".", "0", "if", "elseif", "then ", "else", "end", "and", "空格", "=", "<", ">", "or"};
    for (int i = 0; i < 28; ++i) {
        const QString caption = QString::fromUtf8(captions[i]);
        CmdFormula[i] = new QPushButton(caption.trimmed(), this);
        CmdFormula[i]->setObjectName(QStringLiteral("CmdFormula_%1").arg(i));
        keypad->addWidget(CmdFormula[i], i / 7, i % 7);
        QString inserted = caption;
        if (i == 17 || i == 18 || i == 22 || i == 27)
            inserted += u' ';
        else if (i == 19)
            inserted = QStringLiteral("then\r\n");
        else if (i == 20 || i == 21)
            inserted += QStringLiteral("\r\n");
        else if (i == 23)
            inserted = QStringLiteral(" ");
        // if, elseif, else and end are read only at the start of a line: one typed after a statement
        // ("200else") is neither a branch nor a statement the engine can run.
        const bool startsLine = i == 17 || i == 18 || i == 20 || i == 21;
        // Text and flag are captured by value because both are locals of one loop pass. With the
        // caret after 200, the else key inserts a line break, else and another line break; on a
        // blank line the leading break is left out.
        connect(CmdFormula[i], &QPushButton::clicked, this, [this, inserted, startsLine] {
            insert(startsLine && !textBeforeCaretOnLine().trimmed().isEmpty() ? u'\n' + inserted : inserted);
        });
    }
    Command1 = new QPushButton(QStringLiteral("←"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Del"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    keypad->addWidget(Command1, 4, 0);
    keypad->addWidget(Command2, 4, 1);
    lists->addLayout(keypad);
    layout->addLayout(lists, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The numbers are slots in cmdSave; slot 1 gets no button here, so it must not be used.
    const std::pair<int, const char*> saves[] = {{0, "确定(&S)"}, {2, "清空(&C)"}, {3, "关闭(&E)"}};
    for (const auto& [i, caption] : saves) {
        cmdSave[i] = new QPushButton(QString::fromUtf8(caption), this);
        cmdSave[i]->setObjectName(QStringLiteral("cmdSave_%1").arg(i));
        buttons->addWidget(cmdSave[i]);
    }
    layout->addLayout(buttons);

    for (const FormulaItemName& n : names) {
        if (n.code.compare(code, Qt::CaseInsensitive) == 0)
            continue;  // the edited line never offers itself
        // The first blank separates code from name, and the double-click handler cuts there: "A01
        // 基本工资" enters the formula as 【基本工资】. A code containing a blank would break this.
        List1->addItem(n.code + u' ' + n.name);
    }
    // Filled before textChanged is connected, which is why Text1 needs the explicit conversion
    // call that follows.
    Text2->setPlainText(FormulaDisplayForm(stored, names_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    公式转换();

    connect(Text2, &QPlainTextEdit::textChanged, this, [this] { 公式转换(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* e) {
        insert(QStringLiteral("【") + e->text().section(u' ', 1) + QStringLiteral("】"));
    });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* e) {
        insert(u'{' + e->text() + u'}');
        parameterChosen();
    });
    // The activated signal fires for a user's pick and not for index changes made in code, so
    // refilling the box inserts nothing. The 有编号 property tells whether entries are code plus name
    // or plain text to insert whole.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i < 0)
            return;
        const QString entry = Combo1->itemText(i);
        insert(u'!' + (Combo1->property("有编号").toBool() ? CodeBeforeBlank(entry) : entry) + u'!');
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        QTextCursor c = Text2->textCursor();
        // Without a selection, one character to the left is selected first; at position 0 the
        // removal finds nothing to do.
        if (!c.hasSelection() && c.position() > 0)
            c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        Text2->setFocus();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        QTextCursor c = Text2->textCursor();
        // At the end of the text the move fails and the selection stays empty, so no position test
        // is needed.
        if (!c.hasSelection())
            c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        Text2->setFocus();
    });
    connect(cmdSave[0], &QPushButton::clicked, this, [this] {
        if (!ToText1()) {
            Dialogs::Message(QStringLiteral("公式有错误"));
            return;
        }
        result_ = Text1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
        accept();
    });
    connect(cmdSave[2], &QPushButton::clicked, this, [this] {
        Text2->clear();
        Text1->clear();
    });
    connect(cmdSave[3], &QPushButton::clicked, this, [this] { reject(); });
    // Mouse events of a QPlainTextEdit arrive at its viewport, so a filter on Text2 itself would
    // miss the clicks.
    Text2->viewport()->installEventFilter(this);
}

// Acts on button release, when a drag has already made its selection; such a selection is kept.
// The event goes on to the base class either way.
bool frm设置工资公式::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Text2->viewport() && e->type() == QEvent::MouseButtonRelease) {
        // A click selects the whole token around the caret.
        QTextCursor c = Text2->textCursor();
        if (!c.hasSelection()) {
            if (const auto span = TokenAtCaret(Text2->toPlainText(), c.position())) {
                // The first call drops the anchor and the second extends from it: start 3 and
                // length 4 select positions 3 to 7. The cursor is a copy, so the widget changes
                // only at setTextCursor.
                c.setPosition(span->start);
                c.setPosition(span->start + span->length, QTextCursor::KeepAnchor);
                Text2->setTextCursor(c);
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frm设置工资公式::公式转换()
{
    Text1->setPlainText(Text2->toPlainText().isEmpty() ? QString() : FormulaStoredForm(Text2->toPlainText(), names_));
}

// Replaces the current selection, so a token selected by a click is swapped for the inserted one.
// Focus returns to Text2 so that typing can go on.
void frm设置工资公式::insert(const QString& text)
{
    QString t = text;
    Text2->textCursor().insertText(t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    公式转换();
    Text2->setFocus();
}

// Measures from the start of the selection, since selected text is about to be replaced: with 200
// selected at the start of a line the result is empty, and no extra line break is added.
QString frm设置工资公式::textBeforeCaretOnLine() const
{
    QTextCursor c = Text2->textCursor();
    c.setPosition(c.selectionStart());
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Runs after the parameter is already in the formula, so a database error here is reported but
// leaves that text in place.
void frm设置工资公式::parameterChosen()
{
    const QString p = List2->currentItem() ? List2->currentItem()->text() : QString();
    try {
        Database& db = MainConnection();
        if (p == u"学历" || p == u"户口类型" || p == u"职称") {
            Combo1->clear();
            for (const LookupEntry& e : LookupEntries(db, p))
                Combo1->addItem(e.text);
            Combo1->setProperty("有编号", false);
            Combo1->setEnabled(true);
        } else if (p == u"岗位类别" || p == u"员工类别") {
            Combo1->clear();
            for (const CodeName& c : p == u"岗位类别" ? PositionCategories(db) : EmployeeCategories(db))
                Combo1->addItem(c.code + u' ' + c.name);
            Combo1->setProperty("有编号", true);
            Combo1->setEnabled(true);
        } else {
            Combo1->setEnabled(false);
        }
        if (Combo1->count() == 0)
            Combo1->addItem(QString());
        // Adding to an empty combo box selects its first entry, so the index is reset last to
        // leave nothing preselected.
        Combo1->setCurrentIndex(-1);
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}

// An error refuses the formula outright, while a warning leaves the decision to the user;
// declining it also returns false.
bool frm设置工资公式::ToText1()
{
    const QString stored = Text1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    if (stored.trimmed().isEmpty())
        return true;  // an empty formula clears the line's
    const FormulaCheck check = CheckPayFormula(engine_, lines_, code_, stored);
    if (!check.error.isEmpty()) {
        Dialogs::Message(check.error);
        return false;
    }
    if (!check.warning.isEmpty() && !Dialogs::Ask(check.warning))
        return false;
    return true;
}
