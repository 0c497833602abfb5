/*
 * Builds the income tax settings form and passes its edits to the payroll functions, which check
 * and store them. The first activation loads the threshold, the pay item choice and the tax
 * brackets from the database. What was loaded stays in shownThreshold_, shownTaxItem_ and
 * shownBrackets_, and goes back with a save so that a value changed elsewhere can be refused. The
 * bracket boxes serve both adding and editing: the caption of Command1[0] tells which mode is on,
 * and editedId_ names the bracket being edited, 0 for none. Reloading the list clears that choice,
 * so a row has to be selected again before it can be changed or deleted.
 */
#include "payroll/screens/PayrollScreens.h"

#include "payroll/PayCatalogue.h"
#include "payroll/TaxSettings.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"

#include <algorithm>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kSelectedColor = 0x6CB6FF;

void ShowProblem(const std::exception& e)
{
    // AppError carries its text as a QString; for other exceptions what() is read as UTF-8.
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()), MsgButtons::Ok, MsgIcon::Information,
                     QStringLiteral("提示"));
}

// An empty box is 0; anything else must read as a number.
double BoxNumber(const QLineEdit* box, const QString& label)
{
    const QString t = box->text().trimmed();
    if (t.isEmpty())
        return 0;
    const auto n = ParseTypedNumber(t);
    // The message names the box and repeats the text, so the clerk can tell which of the four
    // bracket values was refused.
    if (!n)
        throw AppError(QStringLiteral("%1“%2”不是数字").arg(label, t));
    return *n;
}

} // namespace

frm个人所得税设置::frm个人所得税设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm个人所得税设置"));
    setWindowTitle(QStringLiteral("个人所得税设置"));
    auto* layout = new QVBoxLayout(this);
    auto* band = new QLabel(QStringLiteral("个人所得税设置"), this);
    band->setObjectName(QStringLiteral("Picture1"));
    layout->addWidget(band);

    auto* settings = new QGridLayout;
    // The index ties a box to its use: 0 to 3 are the bracket's start, end, rate and deduction, in
    // the order of grid columns 1 to 4, and 4 is the threshold. selectRow and save_Click rely on
    // this order.
    auto box = [this](int i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        HighlightOnFocus(Text1[i]);
        return Text1[i];
    };
    // Indexes are fixed by use, not by position: 0 add or cancel, 1 save, 3 delete, 4 close, 5
    // threshold, 6 tax item. No button is made for 2, so the array is not one to loop over.
    auto button = [this](int i, const QString& caption) {
        Command1[i] = new QPushButton(caption, this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        return Command1[i];
    };
    settings->addWidget(new QLabel(QStringLiteral("起征基数"), this), 0, 0);
    settings->addWidget(box(4), 0, 1);
    settings->addWidget(button(5, QStringLiteral("设置")), 0, 2);
    settings->addWidget(new QLabel(QStringLiteral("对应工资项目"), this), 1, 0);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    settings->addWidget(Combo1, 1, 1);
    settings->addWidget(button(6, QStringLiteral("设置")), 1, 2);
    layout->addLayout(settings);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    layout->addWidget(MSFlexGrid1, 1);

    auto* bracket = new QGridLayout;
    const QString labels[] = {QStringLiteral("基数开始值 *"), QStringLiteral("基数结束值 *"), QStringLiteral("适用税率 *"),
                              QStringLiteral("速算扣除数 *")};
    // Field i puts its label in grid column 2i and its box in 2i + 1; the rate, i = 2, takes
    // columns 4 and 5.
    for (int i = 0; i < 4; ++i) {
        bracket->addWidget(new QLabel(labels[i], this), 0, i * 2);
        if (i != 2) {
            bracket->addWidget(box(i), 0, i * 2 + 1);
            continue;
        }
        // The rate's unit sits on the box's own line, right after it.
        auto* rate = new QHBoxLayout;
        rate->addWidget(box(i), 1);
        rate->addWidget(new QLabel(QStringLiteral("%"), this));
        bracket->addLayout(rate, 0, i * 2 + 1);
    }
    layout->addLayout(bracket);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(0, QStringLiteral("添加(&A)")));
    buttons->addWidget(button(1, QStringLiteral("确定(&S)")));
    buttons->addWidget(button(3, QStringLiteral("删除(&D)")));
    buttons->addWidget(button(4, QStringLiteral("退出(&E)")));
    layout->addLayout(buttons);
    // Deleting needs a chosen bracket; selectRow turns the button on.
    Command1[3]->setEnabled(false);

    for (int i = 0; i < 5; ++i) {
        // Enter moves to the next field. Digits, backspace and a first decimal point pass; other
        // keys give 0, a minus sign among them, in line with the checks that refuse negative
        // amounts.
        OnKeyPress(Text1[i], [this, i](int key) {
            if (key == 13) {
                focusNextChild();
                return 0;
            }
            if (key == 8 || (key >= '0' && key <= '9'))
                return key;
            if (key == '.' && !Text1[i]->text().contains(u'.'))
                return key;
            return 0;
        });
    }
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { selectRow(MSFlexGrid1->Row()); });
    connect(Command1[0], &QPushButton::clicked, this, [this] { add_Click(); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { save_Click(); });
    connect(Command1[3], &QPushButton::clicked, this, [this] { delete_Click(); });
    connect(Command1[4], &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command1[5], &QPushButton::clicked, this, [this] { threshold_Click(); });
    connect(Command1[6], &QPushButton::clicked, this, [this] { taxItem_Click(); });
}

void frm个人所得税设置::Form_Activate()
{
    if (loaded_)
        return;
    // Set before loading, so a failed load is reported once and not repeated at each later
    // activation.
    loaded_ = true;
    try {
        Config();
    } catch (const std::exception& e) {
        ShowProblem(e);
    }
}

void frm个人所得税设置::Config()
{
    Database& db = MainConnection();
    // The stored text is kept as read even where the box shows 0 for an empty value, because the
    // save compares against what was stored. No value at all means the setting has no row yet and
    // the save inserts one.
    shownThreshold_ = ReadSystemSetting(db, kTaxThresholdSetting);
    if (shownThreshold_)
        Text1[4]->setText(shownThreshold_->isEmpty() ? QStringLiteral("0") : *shownThreshold_);
    fillTaxItems();
    基数列表();
}

void frm个人所得税设置::fillTaxItems()
{
    Database& db = MainConnection();
    Combo1->clear();
    // Each entry shows code and name but carries the code as its data, which is what gets looked
    // up and saved.
    for (const PayItem& i : ReadPayItems(db))
        Combo1->addItem(i.code + u' ' + i.name, i.code);
    shownTaxItem_ = ReadSystemSetting(db, kTaxItemSetting);
    // A missing setting or a code no longer among the pay items gives index -1, leaving nothing
    // selected; taxItem_Click then asks for a choice.
    Combo1->setCurrentIndex(Combo1->findData(shownTaxItem_.value_or(QString()).trimmed()));
}

// Brings the clerk straight to the tax item choice. On a form already loaded only the item list is
// read again, so a threshold or bracket being typed is left alone.
void frm个人所得税设置::ChooseTaxItem()
{
    if (!loaded_) {
        Form_Activate();
    } else {
        try {
            fillTaxItems();
        } catch (const std::exception& e) {
            ShowProblem(e);
        }
    }
    Combo1->setFocus();
}

void frm个人所得税设置::基数列表()
{
    const auto brackets = ReadTaxBrackets(MainConnection());
    // Kept as the baseline for save_Click, which hands the bracket as displayed to
    // UpdateTaxBracket.
    shownBrackets_ = brackets;
    FlexGrid* g = MSFlexGrid1;
    g->setCols(6);
    // Without brackets the grid shows its header only: an empty row would read as a bracket.
    g->setRows(int(brackets.size()) + 1);
    g->setFixedRows(1);
    g->setFormatString(QStringLiteral("^序|>基数开始值|>基数结束值|<适用税率(%)|>速算扣除数|ID"));
    for (size_t i = 0; i < brackets.size(); ++i) {
        // Row 0 is the header, so brackets[0] goes to row 1 and three brackets make four rows.
        const int r = int(i) + 1;
        const TaxBracket& b = brackets[i];
        g->setTextMatrix(r, 0, QString::number(r));
        g->setTextMatrix(r, 1, PlainNumberText(b.start));
        g->setTextMatrix(r, 2, PlainNumberText(b.end));
        g->setTextMatrix(r, 3, PlainNumberText(b.rate));
        g->setTextMatrix(r, 4, PlainNumberText(b.deduction));
        g->setTextMatrix(r, 5, QString::number(b.id));
    }
    // The ID column is hidden but must stay filled: selectRow and save_Click identify brackets by
    // it.
    g->setColWidth(5, 0);
    StripeGrid(g);
    editedId_ = 0;
    Command1[1]->setEnabled(true);
    Command1[3]->setEnabled(false);
    // With no bracket to select, the form goes straight into adding mode, and 确定 stores the first
    // one. Otherwise the caption is left as it was, so callers set it themselves where needed.
    if (brackets.empty())
        Command1[0]->setText(QStringLiteral("取消(&C)"));
}

void frm个人所得税设置::selectRow(int row)
{
    FlexGrid* g = MSFlexGrid1;
    // The header, a row out of range or one without an ID changes nothing, including the current
    // mode.
    if (row < 1 || row >= g->Rows() || g->TextMatrix(row, 5).isEmpty())
        return;
    for (int i = 0; i < 4; ++i)
        Text1[i]->setText(g->TextMatrix(row, i + 1));
    // Stripes go on first and the highlight after, so the selected row's colour ends up on top.
    StripeGrid(g);
    for (int c = 1; c < g->Cols(); ++c)
        g->setCellBackColorAt(row, c, kSelectedColor);
    editedId_ = g->TextMatrix(row, 5).toLongLong();
    Command1[0]->setText(QStringLiteral("添加(&A)"));
    Command1[1]->setEnabled(true);
    Command1[3]->setEnabled(true);
}

void frm个人所得税设置::add_Click()
{
    // The caption is the mode switch. Pressed as 添加 it empties the boxes for a new bracket;
    // pressed as 取消 it returns to the grid's current row, where selectRow restores the caption.
    // With an empty grid selectRow returns early and adding mode stays on.
    if (Command1[0]->text() == u"添加(&A)") {
        Command1[0]->setText(QStringLiteral("取消(&C)"));
        for (int i = 0; i < 4; ++i)
            Text1[i]->clear();
        Command1[1]->setEnabled(true);
        Command1[3]->setEnabled(false);
        Text1[0]->setFocus();
        return;
    }
    selectRow(MSFlexGrid1->Row());
}

void frm个人所得税设置::save_Click()
{
    const bool adding = Command1[0]->text() == u"取消(&C)";
    if (!adding && editedId_ == 0) {
        // After a delete or a reload the boxes name no bracket: nothing is overwritten.
        Dialogs::Message(QStringLiteral("请先选择要修改的税级，或按“添加”新增税级"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("提示"));
        return;
    }
    try {
        // ID 0 marks a new bracket. The braces evaluate the boxes from left to right, so the first
        // unreadable one is the one reported.
        TaxBracket b{adding ? 0 : editedId_, BoxNumber(Text1[0], QStringLiteral("基数开始值")),
                     BoxNumber(Text1[1], QStringLiteral("基数结束值")), BoxNumber(Text1[2], QStringLiteral("适用税率")),
                     BoxNumber(Text1[3], QStringLiteral("速算扣除数"))};
        if (adding) {
            AddTaxBracket(MainConnection(), b);
            基数列表();
            // The reload does not reset the caption, so adding mode is ended here; 确定 stays off
            // until a row is selected or adding starts again.
            Command1[0]->setText(QStringLiteral("添加(&A)"));
            Command1[1]->setEnabled(false);
            return;
        }
        const auto shown = std::find_if(shownBrackets_.begin(), shownBrackets_.end(),
                                        [&](const TaxBracket& x) { return x.id == b.id; });
        UpdateTaxBracket(MainConnection(), shown == shownBrackets_.end() ? TaxBracket{} : *shown, b);
        const qint64 id = b.id;
        基数列表();
        // The list is sorted by start value, so an edited bracket may now stand in another row; it
        // is found by ID. Selecting it also restores editedId_, which the reload set to 0.
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
            if (MSFlexGrid1->TextMatrix(r, 5).toLongLong() == id) {
                MSFlexGrid1->setRow(r);
                selectRow(r);
            }
        }
    } catch (const std::exception& e) {
        ShowProblem(e);
    }
}

void frm个人所得税设置::delete_Click()
{
    if (editedId_ == 0)
        return;
    if (Dialogs::Message(QStringLiteral("您真的要删除吗？"), MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("提示"))
        != MsgResult::Yes)
        return;
    // A failed delete is reported but the list is still read again below, so that brackets changed
    // on another workstation show up.
    try {
        DeleteTaxBracket(MainConnection(), editedId_);
    } catch (const std::exception& e) {
        ShowProblem(e);
    }
    // The reload enables 确定. It stays enabled here only if the caption reads 取消, as it does once
    // the last bracket is gone and a new one can be added.
    try {
        基数列表();
        Command1[1]->setEnabled(Command1[0]->text() == u"取消(&C)");  // 确定 waits for a choice
    } catch (const std::exception& e) {
        ShowProblem(e);
    }
}

void frm个人所得税设置::threshold_Click()
{
    try {
        SaveTaxThreshold(MainConnection(), shownThreshold_, Text1[4]->text());
        // SaveTaxThreshold stores the trimmed text, so the same text becomes the new baseline;
        // with the old one, a second save from this form would be refused as changed elsewhere.
        shownThreshold_ = Text1[4]->text().trimmed();
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::None, QString());
        Text1[4]->setFocus();
        return;
    }
    ShowStatusNote(this, QStringLiteral("起征基数已设置为") + Text1[4]->text().trimmed());
}

void frm个人所得税设置::taxItem_Click()
{
    if (Combo1->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择个调税对应工资项目"), MsgButtons::Ok, MsgIcon::None, QString());
        return;
    }
    try {
        SaveTaxItem(MainConnection(), shownTaxItem_, Combo1->currentData().toString());
        // Moves the baseline to the code just stored, as threshold_Click does for the threshold.
        shownTaxItem_ = Combo1->currentData().toString().trimmed();
    } catch (const std::exception& e) {
        ShowProblem(e);
        return;
    }
    ShowStatusNote(this, QStringLiteral("个调税对应工资项目已设置为") + Combo1->currentText());
}
