// Text boxes refuse control characters pasted into them and name the field in the message.
#include "support/DbFixture.h"

#include "platform/screens/TextBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const QChar kNul(0);

// The boxes differ in where a name for the message can come from: a label in the neighbouring grid
// cell, a label in a nested row, a form row's label, or only an object name.
class TextBoxesTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("姓名："), &form_), 0, 0);
        name_ = new QLineEdit(&form_);
        // This box has a label as well as an object name, and the first case below expects the
        // label's text, without its colon.
        name_->setObjectName(QStringLiteral("txtName"));
        grid->addWidget(name_, 0, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("编号"), &form_));
        code_ = new QLineEdit(&form_);
        row->addWidget(code_);
        grid->addLayout(row, 1, 0, 1, 2);
        auto* fields = new QFormLayout;
        note_ = new QPlainTextEdit(&form_);
        fields->addRow(QStringLiteral("备注"), note_);
        rich_ = new QTextEdit(&form_);
        rich_->setObjectName(QStringLiteral("txtMemo"));
        fields->addRow(rich_);
        loose_ = new QLineEdit(&form_);
        loose_->setObjectName(QStringLiteral("txtLoose"));
        fields->addRow(loose_);
        grid->addLayout(fields, 2, 0, 1, 2);
        form_.setLayout(grid);
        form_.show();
    }
    // Goes through the clipboard and the box's own paste(), not setText(), so the text arrives as
    // a user's paste at the cursor. The last branch uses its cast unchecked, so a box must be one
    // of these three types.
    void paste(QWidget* box, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->paste();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            plain->paste();
        else
            qobject_cast<QTextEdit*>(box)->paste();
    }
    static QString textOf(QWidget* box)
    {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            return line->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->toPlainText();
        return qobject_cast<QTextEdit*>(box)->toPlainText();
    }

    // Owns the boxes, which are created with it as parent; the pointers below stay valid as long
    // as the fixture.
    QWidget form_;
    QLineEdit* name_ = nullptr;
    QLineEdit* code_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QTextEdit* rich_ = nullptr;
    QLineEdit* loose_ = nullptr;
};

TEST_F(TextBoxesTest, PastedControlCharactersAreTakenOutAndTheFieldIsNamed)
{
    struct Case {
        QWidget* box;
        QString pasted;
        QString kept;
        QString field;  // empty: no message
    };
    // Order matters, since the boxes keep their text between cases: name_ holds “张三” from the
    // first case, so pasting “李四” later gives “张三李四”. A tab is taken out of the single-line code_
    // but stays, like the line break, in note_.
    const Case cases[] = {
        {name_, QStringLiteral("张") + kNul + QStringLiteral("三"), QStringLiteral("张三"), QStringLiteral("姓名")},
        {code_, QStringLiteral("A1\t") + QChar(0x1b), QStringLiteral("A1"), QStringLiteral("编号")},
        {loose_, QStringLiteral("x") + QChar(0x01), QStringLiteral("x"), QStringLiteral("txtLoose")},
        {name_, QStringLiteral("李四"), QStringLiteral("张三李四"), QString()},
        {note_, QStringLiteral("一\t二\n三") + kNul + QChar(0x07) + QStringLiteral("四"), QStringLiteral("一\t二\n三四"),
         QStringLiteral("备注")},
        {rich_, QStringLiteral("甲") + kNul + QStringLiteral("乙"), QStringLiteral("甲乙"), QStringLiteral("txtMemo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        // Without this, the case that expects no message would still see those of earlier cases.
        dialogs().clear();
        paste(c.box, c.pasted);
        EXPECT_EQ(textOf(c.box), c.kept);
        if (c.field.isEmpty()) {
            EXPECT_TRUE(dialogs().messages().isEmpty());
        } else {
            // The whole list is compared, so a paste with two bad characters, as in note_, must
            // still give a single message.
            EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("“%1”中含有无效字符，已删除。").arg(c.field)});
        }
    }
}

TEST_F(TextBoxesTest, ABoxOnlyShownToReadKeepsWhatTheProgramPutsIn)
{
    note_->setReadOnly(true);
    const QString stored = QStringLiteral("页一") + QChar(0x0c) + QStringLiteral("页二");
    note_->setPlainText(stored);
    EXPECT_EQ(note_->toPlainText(), stored);
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(TextBoxesTest, HandlersSeeTheTextTheBoxKeepsLast)
{
    // A screen connects its handlers when it builds the box, before the box is first shown.
    QLineEdit box;
    QString seen;
    // Each emission overwrites seen, so the check below is on the last text the handler was given.
    QObject::connect(&box, &QLineEdit::textEdited, [&](const QString& t) { seen = t; });
    box.show();
    paste(&box, QStringLiteral("王") + kNul + QStringLiteral("五"));
    EXPECT_EQ(seen, QStringLiteral("王五"));
    // The NUL stood before the cursor, so its removal moves the cursor from 3 to 2, still after
    // “五”.
    EXPECT_EQ(box.cursorPosition(), 2);
    // With neither label nor object name, the box is called by the general word “文本框”.
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("“文本框”中含有无效字符，已删除。")});
}

} // namespace
