/*
 * Builds and drives the bank-layout, finance-payment and subject-rule screens, and registers the
 * menu commands that open payroll screens. Constructors only lay out widgets and wire signals; the
 * first Form_Activate reads the database, with loaded_ blocking a second load. On the finance
 * screen, ticked payslips become lists_, and the grids, printing, export, payment and bank file
 * all work from that one set, so a changed tick discards it. The rule editor keeps its state in
 * the widgets: the caption of Command1 is the mode, hidden data on list items holds record ids,
 * and grid columns hold the rule's keys. Most handlers catch exceptions themselves and show them
 * as a message, leaving the screen open.
 */
#include "payout/screens/PaymentScreens.h"

#include "payout/SubjectRules.h"
#include "payout/screens/SubjectTree.h"
#include "output/screens/ExcelExport.h"
#include "output/screens/GridPrint.h"
#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/Rights.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/TypedText.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <array>

namespace {

// Shows an exception to the user. An AppError hands over its own QString; for other exceptions
// what() is a byte string and is decoded as UTF-8. The reference must be the caught object itself,
// since dynamic_cast looks at its real type.
void ShowPaymentProblem(const std::exception& e)
{
    const auto* app = dynamic_cast<const AppError*>(&e);
    Dialogs::Message(app ? app->message() : QString::fromUtf8(e.what()));
}

// A list's numbered rows from row 1, each the row's number and the cells `cellsOf` gives, then the 合计 row:
// its caption left of the amount column, the total under it.
template <class Row, class Cells>
void fillPayList(FlexGrid* grid, const std::vector<Row>& rows, int amountCol, const QString& total, Cells cellsOf)
{
    // Two rows more than the data: the heading in row 0 and the total at the bottom. Three
    // payments give setRows(5), with data in rows 1 to 3 and 合计 in row 4. An empty list still gets
    // its total row, in row 1.
    grid->setRows(int(rows.size()) + 2);
    int r = 1;
    for (const Row& row : rows) {
        // The row number goes in front, so cellsOf supplies the cells from column 1 on and
        // amountCol has to count the number column too.
        const QStringList cells = QStringList{QString::number(r)} + cellsOf(row);
        for (int k = 0; k < cells.size(); ++k)
            grid->setTextMatrix(r, k, cells[k]);
        ++r;
    }
    // After the loop r is one past the last data row, which is the total row. amountCol must be at
    // least 1, as the caption sits in the column before it.
    grid->setTextMatrix(r, amountCol - 1, QStringLiteral("合计"));
    grid->setTextMatrix(r, amountCol, total);
}

// A caption and its field side by side in a grid row; the field may span columns.
void addField(QGridLayout* grid, QWidget* owner, int row, int col, const QString& caption, QWidget* field, int span = 1)
{
    // A pair takes column col for the caption and col + 1 onwards for the field, so the next pair
    // in the row starts at col + 1 + span. With col 0 and span 3 the field covers columns 1 to 3
    // and the next caption goes to column 4.
    grid->addWidget(new QLabel(caption, owner), row, col);
    grid->addWidget(field, row, col + 1, 1, span);
}

// The bank-card file's header and data each have a template row (the template, then its separator) and an
// amount row (keep decimals, then the number of digits).
void addTemplateRow(QGridLayout* grid, QWidget* owner, int row, const QString& caption, QWidget* pattern,
                    QWidget* separator)
{
    addField(grid, owner, row, 0, caption, pattern, 3);
    addField(grid, owner, row, 4, QStringLiteral("分隔符"), separator);
}

// Uses columns 0 to 3, which leaves column 4 of the same row free; both callers put a further
// caption and field there.
void addAmountRow(QGridLayout* grid, QWidget* owner, int row, QWidget* decimals, QWidget* digits)
{
    addField(grid, owner, row, 0, QStringLiteral("金额格式："), decimals);
    addField(grid, owner, row, 2, QStringLiteral("金额位数"), digits);
}

} // namespace

// Ties menu command names to the screens they open. The names are lookup keys shared with the
// menu, so a changed text here leaves that menu entry without its opener. Nothing is built at this
// point: a screen is created when its command runs the lambda.
void RegisterPaymentScreens()
{
    SetMenuCommand(QStringLiteral("银行入卡文件格式设置"), [] { OpenChildScreen<frm银行入卡文件格式设置>(); });
    SetMenuCommand(QStringLiteral("工资支付"), [] { OpenChildScreen<frm工资财务处理>(); });
    SetMenuCommand(QStringLiteral("工资项目对应财务科目设置"), [] { OpenChildScreen<frm工资项目对应财务科目设置>(); });
    SetMenuCommand(QStringLiteral("工资发放"), [] { OpenChildScreen<frm工资发放>(); });
}

// ---------------------------------------------------------------------------------------------------
// Bank-card file layouts

frm银行入卡文件格式设置::frm银行入卡文件格式设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm银行入卡文件格式设置"));
    setWindowTitle(QStringLiteral("银行入卡文件格式设置"));
    auto* layout = new QVBoxLayout(this);
    auto box = [this](const QString& name) { return Make::Edit(this, name); };

    auto* bank = new QHBoxLayout;
    bank->addWidget(new QLabel(QStringLiteral("银行"), this));
    Combo1 = Make::Named(new QComboBox(this), QStringLiteral("Combo1"));
    bank->addWidget(Combo1, 1);
    Command1 = Make::Button(this, QStringLiteral("Command1"), QStringLiteral("设置新银行"));
    bank->addWidget(Command1);
    layout->addLayout(bank);

    auto* header = new QGridLayout;
    Text1 = box(QStringLiteral("Text1"));
    Text2 = box(QStringLiteral("Text2"));
    addTemplateRow(header, this, 0, QStringLiteral("头文件格式"), Text1, Text2);
    Check1 = Make::Check(this, QStringLiteral("Check1"), QStringLiteral("合并成一个文件"));
    // Radio buttons with the same parent exclude each other, so this pair needs no button group.
    // Another radio button added directly to this parent would join them.
    Option1[0] = Make::Option(this, QStringLiteral("Option1_0"), QStringLiteral("置顶"));
    Option1[1] = Make::Option(this, QStringLiteral("Option1_1"), QStringLiteral("置末"));
    header->addWidget(Check1, 1, 0, 1, 2);
    header->addWidget(Option1[0], 1, 2);
    header->addWidget(Option1[1], 1, 3);
    Check2 = Make::Check(this, QStringLiteral("Check2"), QStringLiteral("保留小数点"));
    Text8 = box(QStringLiteral("Text8"));
    Text10 = box(QStringLiteral("Text10"));
    addAmountRow(header, this, 2, Check2, Text8);
    addField(header, this, 2, 4, QStringLiteral("日期格式"), Text10);
    Text11 = box(QStringLiteral("Text11"));
    Text6 = box(QStringLiteral("Text6"));
    addField(header, this, 3, 0, QStringLiteral("总数格式"), Text11);
    addField(header, this, 3, 2, QStringLiteral("文件后缀名"), Text6);
    layout->addLayout(header);

    auto* dataFrame = new QGroupBox(this);
    auto* data = new QGridLayout(dataFrame);
    Text3 = box(QStringLiteral("Text3"));
    Text4 = box(QStringLiteral("Text4"));
    // The fields are created as children of the screen, but dataFrame owns this layout, so adding
    // them moves them into the group box.
    addTemplateRow(data, this, 0, QStringLiteral("数据格式"), Text3, Text4);
    Check3 = Make::Check(this, QStringLiteral("Check3"), QStringLiteral("保留小数点"));
    Text9 = box(QStringLiteral("Text9"));
    Text7 = box(QStringLiteral("Text7"));
    addAmountRow(data, this, 1, Check3, Text9);
    addField(data, this, 1, 4, QStringLiteral("文件后缀名"), Text7);
    layout->addWidget(dataFrame);

    auto* help = new QGroupBox(QStringLiteral("格式输入说明："), this);
    auto* helpLines = new QVBoxLayout(help);
    for (const char* line : {"1、格式组成 卡号 金额 姓名 （表示分隔符为“ ”空格)",
                             "2、头文件中可以输入的字段名为 银行代号、金额、日期、总数。如输入其他字符，将会在文件中直接保留",
                             "3、数据文件中可输入的字段为 卡号、金额、姓名。如输入其他字符将会直接保留"})
        helpLines->addWidget(new QLabel(QString::fromUtf8(line), help));
    layout->addWidget(help);
    // A taller window leaves the room below the boxes, which keep their own heights.
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command2 = Make::Button(this, QStringLiteral("Command2"), QStringLiteral("确定"));
    Command3 = Make::Button(this, QStringLiteral("Command3"), QStringLiteral("退出"));
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    layout->addLayout(buttons);

    // Picture1 is deliberately given to no layout. Its place comes from placeNewBankPanel(), which
    // has to run again whenever the screen's size changes.
    Picture1 = Make::Named(new QGroupBox(this), QStringLiteral("Picture1"));
    auto* panel = new QHBoxLayout(Picture1);
    panel->addWidget(new QLabel(QStringLiteral("银行名称"), Picture1));
    Text5 = Make::Edit(Picture1, QStringLiteral("Text5"));
    panel->addWidget(Text5, 1);
    Command4 = Make::Button(Picture1, QStringLiteral("Command4"), QStringLiteral("确定"));
    Command5 = Make::Button(Picture1, QStringLiteral("Command5"), QStringLiteral("取消"));
    panel->addWidget(Command4);
    panel->addWidget(Command5);
    // Drawn over the layout rows under the bank list, never pushing them down.
    Picture1->setAutoFillBackground(true);
    Picture1->hide();

    // activated comes from a choice by the user, not from setCurrentIndex(). Code that changes the
    // index, such as addBank(), must therefore call showBank() itself if the fields are to follow.
    connect(Combo1, &QComboBox::activated, this, [this] { showBank(); });
    connect(Command1, &QPushButton::clicked, this, [this] { openNewBankPanel(); });
    connect(Command2, &QPushButton::clicked, this, [this] { save(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command4, &QPushButton::clicked, this, [this] { addBank(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Picture1->hide(); });
}

// Loads the bank list once, but checks for an empty list on every activation, so the new-bank
// panel comes up as long as there is no bank to choose.
void frm银行入卡文件格式设置::Form_Activate()
{
    if (!loaded_) {
        // Set before the load, so a failed read is reported once and not tried again on each later
        // activation.
        loaded_ = true;
        try {
            LoadBanks();
        } catch (const std::exception& e) {
            ShowPaymentProblem(e);
        }
    }
    if (Combo1->count() == 0)
        openNewBankPanel();
}

// Refills the bank list with the record id as item data, which showBank() and save() read back.
// Errors go to the caller.
void frm银行入卡文件格式设置::LoadBanks()
{
    Combo1->clear();
    for (const BankChoice& b : ReadBanks(MainConnection()))
        Combo1->addItem(b.bank, b.id);
    // A combo box selects its first item when filled from empty. Clearing the index avoids showing
    // a bank's name above fields that were not loaded for it.
    Combo1->setCurrentIndex(-1);
}

// Opens the entry panel over the form, empty and ready for typing. It is placed before it is shown
// so that it does not appear first at an old position.
void frm银行入卡文件格式设置::openNewBankPanel()
{
    // Forces a pending layout pass, because the panel's position is worked out from the geometry
    // of Combo1, which is out of date until the layout has run.
    layout()->activate();
    placeNewBankPanel();
    Picture1->show();
    // The panel overlaps sibling widgets, so it has to be on top of them to be seen and clicked.
    Picture1->raise();
    Text5->clear();
    Text5->setFocus();
}

// Puts the panel directly under the bank row, across the width inside the layout margins. With
// margins of 10 and a screen 600 wide, it starts at x = 10 and is 580 wide.
void frm银行入卡文件格式设置::placeNewBankPanel()
{
    const QMargins m = layout()->contentsMargins();
    // bottom() is the last pixel row inside the combo box, hence the + 1. A box at y = 10 with
    // height 24 has bottom() 33, so with a spacing of 6 the panel starts at 40.
    const int top = Combo1->geometry().bottom() + 1 + layout()->spacing();
    Picture1->setGeometry(m.left(), top, width() - m.left() - m.right(), Picture1->sizeHint().height());
}

// Keeps the panel in line with the bank row. The layout is activated first so that Combo1 already
// has its new geometry. This also runs while the panel is hidden, which does no harm as only its
// geometry changes.
void frm银行入卡文件格式设置::resizeEvent(QResizeEvent* event)
{
    Form<>::resizeEvent(event);
    layout()->activate();
    placeNewBankPanel();
}

// Loads the chosen bank's layout into the fields and closes the new-bank panel. Without a chosen
// bank it returns early and leaves the panel as it is.
void frm银行入卡文件格式设置::showBank()
{
    if (Combo1->currentIndex() < 0)
        return;
    try {
        const auto l = ReadBankLayout(MainConnection(), Combo1->currentData().toLongLong());
        // A bank with no stored layout gets the default BankLayout, so the values of the bank
        // shown before do not stay in the fields.
        const BankLayout layout = l.value_or(BankLayout{});
        Text1->setText(layout.headerTemplate);
        Text2->setText(layout.headerSeparator);
        Check1->setChecked(layout.oneFile);
        // Both buttons are set on purpose. The checked button of an exclusive pair ignores
        // setChecked(false), so switching to 置末 takes effect through the second call, which checks
        // the other button and thereby releases this one.
        Option1[0]->setChecked(layout.headerFirst);
        Option1[1]->setChecked(!layout.headerFirst);
        Check2->setChecked(layout.headerKeepsDecimals);
        Text8->setText(layout.headerAmountPicture);
        Text10->setText(layout.datePicture);
        Text6->setText(layout.headerSuffix);
        Text3->setText(layout.dataTemplate);
        Text4->setText(layout.dataSeparator);
        Text9->setText(layout.dataAmountPicture);
        Check3->setChecked(layout.dataKeepsDecimals);
        Text7->setText(layout.dataSuffix);
        Text11->setText(layout.countPicture);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
    Picture1->hide();
}

// Stores the new bank first and adds it to the list only when that succeeded. On an error the
// panel stays open with the typed name, ready for another try.
void frm银行入卡文件格式设置::addBank()
{
    try {
        const qint64 id = AddBank(MainConnection(), Text5->text());
        Combo1->addItem(Text5->text(), id);
        Combo1->setCurrentIndex(Combo1->count() - 1);
        // Puts the new bank's layout, or the defaults, into the fields and hides the panel.
        showBank();
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
}

// Collects the fields into a BankLayout, takes it through the checks and stores it. It is the
// mirror of showBank(): a field added to one belongs in the other as well, or a save would replace
// the stored value with the default.
void frm银行入卡文件格式设置::save()
{
    if (Combo1->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择银行"));
        return;
    }
    BankLayout l;
    l.id = Combo1->currentData().toLongLong();
    l.bank = Combo1->currentText();
    l.headerTemplate = Text1->text();
    l.headerSeparator = Text2->text();
    l.oneFile = Check1->isChecked();
    l.headerFirst = Option1[0]->isChecked();
    l.headerKeepsDecimals = Check2->isChecked();
    l.headerAmountPicture = Text8->text();
    l.datePicture = Text10->text();
    l.headerSuffix = Text6->text();
    l.dataTemplate = Text3->text();
    l.dataSeparator = Text4->text();
    l.dataAmountPicture = Text9->text();
    l.dataKeepsDecimals = Check3->isChecked();
    l.dataSuffix = Text7->text();
    l.countPicture = Text11->text();
    // The checks ask or refuse one at a time; a 是 goes on to the next.
    QStringList agreed;
    // Ends when CheckBankLayout() has nothing more to raise. A message that is not a question
    // stops the save, and so does a refused question. Agreed texts go back in with the next call,
    // which is how a question already answered can be told from a new one.
    while (const auto check = CheckBankLayout(l, agreed)) {
        if (!check->question) {
            Dialogs::Message(check->text);
            return;
        }
        if (!Dialogs::Ask(check->text))
            return;
        agreed << check->text;
    }
    try {
        SaveBankLayout(MainConnection(), l);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
}

// ---------------------------------------------------------------------------------------------------
// Finance payment

namespace {

// Column layouts of the three payment lists. The sign before a caption sets its alignment, < for
// left and > for right. The closing bar adds a column without caption that holds the stored record
// id. Column order must match the cells built in fillGrids().
const QString kCardFormat = QStringLiteral("<序   |<员工编号        |<姓名         |<卡号                      |>金额            |身份证号码        |");
const QString kCashFormat = QStringLiteral("<序   |<员工编号        |<姓名         |>金额              |");
const QString kTransferFormat =
    QStringLiteral("<序   |<员工编号        |<姓名         |<单位名称                      |<银行账号           |>金额        |");

// Creates a payment list with nothing but its heading row. The last column is given width 0: it
// stays readable by code while the user does not see the record id.
FlexGrid* ListGrid(QWidget* parent, const QString& name, const QString& format)
{
    auto* g = Make::Grid(parent, name);
    g->setFormatString(format);
    g->setColWidth(g->Cols() - 1, 0);
    g->setRows(1);
    return g;
}

} // namespace

frm工资财务处理::frm工资财务处理(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资财务处理"));
    setWindowTitle(QStringLiteral("工资财务处理（支付）"));
    MaximiseOnActivation(this);
    auto* outer = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout, 1);

    auto* left = new QVBoxLayout;
    auto* pendingHead = new QHBoxLayout;
    Label1_0 = Make::Label(this, QStringLiteral("尚未支付的工资单列表"), QStringLiteral("Label1_0"));
    pendingHead->addWidget(Label1_0);
    pendingHead->addStretch();
    Check1 = Make::Check(this, QStringLiteral("Check1"), QStringLiteral("全部"));
    pendingHead->addWidget(Check1);
    // Wide texts need the three settings below together: no stretched last section, a column sized
    // to its contents and no eliding. With the stretch left on, the column would follow the width
    // of the view.
    left->addLayout(pendingHead);
    // Entries are as wide as their texts: a longer one scrolls sideways rather than being cut.
    auto wideTree = [this](const QString& name) {
        auto* tree = Make::Named(new QTreeWidget(this), name);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);  // entries only, no branches
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setTextElideMode(Qt::ElideNone);
        return tree;
    };
    TreeView1 = wideTree(QStringLiteral("TreeView1"));
    left->addWidget(TreeView1, 2);
    Label1_2 = Make::Label(this, QStringLiteral("工资支付清单"), QStringLiteral("Label1_2"));
    left->addWidget(Label1_2);
    TreeView2 = wideTree(QStringLiteral("TreeView2"));
    left->addWidget(TreeView2, 1);
    layout->addLayout(left, 7);

    auto* right = new QVBoxLayout;
    Label1_1 = Make::Named(new QLabel(this), QStringLiteral("Label1_1"));
    right->addWidget(Label1_1);
    auto* lists = new QVBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    MSFlexGrid1 = ListGrid(this, QStringLiteral("MSFlexGrid1"), kCardFormat);
    MSFlexGrid2 = ListGrid(this, QStringLiteral("MSFlexGrid2"), kCashFormat);
    MSFlexGrid3 = ListGrid(this, QStringLiteral("MSFlexGrid3"), kTransferFormat);
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        lists->addWidget(g);
    // The card list stays visible as the starting choice. Leaving exactly one grid unhidden is
    // what shownGrid() depends on.
    MSFlexGrid2->hide();
    MSFlexGrid3->hide();
    right->addLayout(lists, 1);

    // The file panel takes the button bar's place while it is open.
    auto* bars = Make::Named(new QStackedWidget(this), QStringLiteral("barPlace"));
    Frame1 = Make::Named(new QGroupBox(bars), QStringLiteral("Frame1"));
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->setSpacing(4);
    // Buttons as wide as their captions, so that the pending payslips keep room for their whole texts.
    auto button = [&](const QString& caption, const QString& name) {
        auto* b = Make::Button(Frame1, name, caption);
        // The width is the caption's pixel width plus 20 for the button's edges, so a caption of
        // 56 pixels gives a button of 76. It is fixed, so a caption changed later would not widen
        // the button.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 20);
        buttons->addWidget(b);
        return b;
    };
    Command1 = button(QStringLiteral("工资单选择确定"), QStringLiteral("Command1"));
    Command2 = button(QStringLiteral("入卡清单"), QStringLiteral("Command2"));
    Command3 = button(QStringLiteral("现金清单"), QStringLiteral("Command3"));
    Command8 = button(QStringLiteral("划账清单"), QStringLiteral("Command8"));
    Command9 = button(QStringLiteral("生成文件"), QStringLiteral("Command9"));
    Command4 = button(QStringLiteral("打印"), QStringLiteral("Command4"));
    Command5 = button(QStringLiteral("导出"), QStringLiteral("Command5"));
    Command6 = button(QStringLiteral("支付确定"), QStringLiteral("Command6"));
    buttons->addStretch();
    Command7 = button(QStringLiteral("退出"), QStringLiteral("Command7"));
    // These wait for data or a right. Command9 is not among them: the file panel may be opened
    // before any lists exist, and writeBankFile() checks for them itself.
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5, Command6, Command8})
        b->setEnabled(false);

    Frame2 = Make::GroupBox(bars, QStringLiteral("Frame2"), QStringLiteral("生成文件"));
    auto* file = new QGridLayout(Frame2);
    Combo1 = Make::Named(new QComboBox(Frame2), QStringLiteral("Combo1"));
    addField(file, Frame2, 0, 0, QStringLiteral("选择办卡银行"), Combo1, 2);
    Text1 = Make::Edit(Frame2, QStringLiteral("Text1"));
    addField(file, Frame2, 1, 0, QStringLiteral("文件路径"), Text1);
    Command12 = Make::Button(Frame2, QStringLiteral("Command12"), QStringLiteral("…"));
    file->addWidget(Command12, 1, 2);
    Command10 = Make::Button(Frame2, QStringLiteral("Command10"), QStringLiteral("生成"));
    Command11 = Make::Button(Frame2, QStringLiteral("Command11"), QStringLiteral("关闭"));
    file->addWidget(Command10, 0, 3);
    file->addWidget(Command11, 1, 3);
    file->setColumnStretch(1, 1);
    bars->addWidget(Frame1);
    bars->addWidget(Frame2);
    bars->setCurrentWidget(Frame1);
    right->addWidget(bars);
    layout->addLayout(right, 13);

    StatusBar1 = MakeStatusBar(this, {});
    outer->addWidget(StatusBar1);

    // A tick changed by the user makes the built lists out of date, so they are dropped at once.
    // Code that changes ticks itself sets filling_ first, since setCheckState() sends the same
    // signal.
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_)
            emptyLists();
    });
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        // Without the flag, emptyLists() would run once for each entry whose tick changes. With
        // it, the lists are emptied a single time after the loop.
        filling_ = true;
        for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
            TreeView1->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
        emptyLists();  // the lists always match the ticks they were built from
    });
    connect(Command1, &QPushButton::clicked, this, [this] { buildLists(); });
    connect(Command2, &QPushButton::clicked, this, [this] { showList(MSFlexGrid1, QStringLiteral("入卡清单")); });
    connect(Command3, &QPushButton::clicked, this, [this] { showList(MSFlexGrid2, QStringLiteral("现金清单")); });
    connect(Command8, &QPushButton::clicked, this, [this] { showList(MSFlexGrid3, QStringLiteral("划账清单")); });
    connect(Command4, &QPushButton::clicked, this, [this] { printList(); });
    connect(Command5, &QPushButton::clicked, this, [this] { exportList(); });
    connect(Command6, &QPushButton::clicked, this, [this] { pay(); });
    connect(Command9, &QPushButton::clicked, this, [this] {
        // The cast holds because Frame1 and Frame2 are direct children of the stacked widget.
        // Wrapping either in another container would break it.
        static_cast<QStackedWidget*>(Frame2->parentWidget())->setCurrentWidget(Frame2);
    });
    connect(Command11, &QPushButton::clicked, this, [this] {
        static_cast<QStackedWidget*>(Frame1->parentWidget())->setCurrentWidget(Frame1);
    });
    connect(Command12, &QPushButton::clicked, this, [this] {
        // The file is yet to be written: a save dialog takes a name that does not exist.
        const QString path = Dialogs::SaveFile(QStringLiteral("文件路径"), {}, Text1->text());
        if (!path.isEmpty())
            Text1->setText(path);
    });
    connect(Command10, &QPushButton::clicked, this, [this] { writeBankFile(); });
    connect(Command7, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { showStoredPayment(node); });
}

void frm工资财务处理::Form_Activate()
{
    if (loaded_)
        return;
    loaded_ = true;
    Form_Load();
}

// Checks the payout right, then fills the pending payslips, this year's payments and the bank
// choices. Without the right it stops before reading any of them, and allowed_ stays false for the
// checks in emptyLists() and showStoredPayment().
void frm工资财务处理::Form_Load()
{
    Database& db = MainConnection();
    try {
        allowed_ = CurrentPostHasRight(db, kRightPayout);
        if (!allowed_) {
            Dialogs::Message(kNoPayoutRight);
            Command9->setEnabled(false);  // nothing is shown or written without the right
            return;
        }
        filling_ = true;
        TreeView1->clear();
        for (const PendingPayslip& p : PayslipsPendingForFinance(db, CurrentClerkUser())) {
            auto* node = new QTreeWidgetItem(QStringList{p.text});
            // The letter G goes before the number to form the node key. Readers of the key take it
            // off again with mid(1), so "G15" gives "15".
            SetNodeKey(node, QStringLiteral("G") + p.number);
            // Giving the item a check state is also what makes its check box appear. It is done
            // before the item joins the tree.
            node->setCheckState(0, Qt::Unchecked);
            TreeView1->addTopLevelItem(node);
        }
        filling_ = false;
        Command1->setEnabled(TreeView1->topLevelItemCount() > 1);
        TreeView2->clear();
        // The year is taken from the server's date, so a wrong clock on this workstation does not
        // change which payments are listed.
        for (const StoredPayment& p : PaymentsOfYear(db, GetServerDate().date().year(), CurrentClerkUser())) {
            auto* node = new QTreeWidgetItem(QStringList{p.text()});
            SetNodeKey(node, QStringLiteral("G") + p.number);
            TreeView2->addTopLevelItem(node);
        }
        Combo1->clear();
        for (const BankChoice& b : ReadBanks(db))
            Combo1->addItem(b.bank, b.id);
        Combo1->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        // An exception may arrive while the flag is still set. Left on, it would make later ticks
        // by the user go unnoticed, and lists built from older ticks would stay on the screen.
        filling_ = false;
        ShowPaymentProblem(e);
    }
}

// Returns the screen to the state before any lists were built: grids cut to their heading, actions
// disabled, lists_ and built_ reset together. Command1 comes back if the user has the right, so
// that new lists can be built.
void frm工资财务处理::emptyLists()
{
    for (QPushButton* b : {Command2, Command3, Command4, Command5, Command6, Command8})
        b->setEnabled(false);
    Command1->setEnabled(allowed_);
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setRows(1);
    lists_ = PaymentLists{};
    built_ = false;
}

// Returns the numbers of the ticked payslips in tree order, without the key's leading letter. With
// nothing ticked the result is empty, and buildLists() passes it on as it is.
QStringList frm工资财务处理::tickedSlips() const
{
    QStringList slips;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = TreeView1->topLevelItem(i);
        if (node->checkState(0) == Qt::Checked)
            slips << NodeKey(node).mid(1);
    }
    return slips;
}

// Builds the card, cash and transfer lists from the ticked payslips. The old lists go first, so
// after a failure the screen is empty rather than showing figures that belong to other ticks.
void frm工资财务处理::buildLists()
{
    emptyLists();
    Command1->setEnabled(true);
    try {
        // The cursor object belongs to the try block and is destroyed before the handler runs, so
        // the error message does not appear under a wait cursor.
        HourglassCursor wait;
        lists_ = BuildPaymentLists(MainConnection(), tickedSlips(), CurrentClerkUser());
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    // Set only once the build has returned without an exception. lists(), pay() and
    // writeBankFile() take it as the sign that lists_ holds a real result.
    built_ = true;
    fillGrids();
    showList(MSFlexGrid1, QStringLiteral("入卡清单"));
    for (QPushButton* b : {Command2, Command3, Command4, Command5, Command6, Command8})
        b->setEnabled(true);
}

// Writes lists_ into the three grids. It runs after a build, after a payment and for a stored
// payment; the second run shows what ConfirmPayment() has filled in.
void frm工资财务处理::fillGrids()
{
    // A stored id of 0 means the row has no record yet and is shown as an empty cell.
    auto id = [](qint64 v) { return v ? QString::number(v) : QString(); };
    // The number is the amount column, counted with the row number in column 0. For cards that is
    // number, staff number, name, card number, amount, so 4. Cash has no card number and uses 3;
    // transfers have company and account before the amount and use 5.
    fillPayList(MSFlexGrid1, lists_.card, 4, FenText(lists_.cardTotal()), [&](const CardListRow& c) {
        return QStringList{c.staffNo, c.name, c.cardNo, FenText(c.cents), c.idCard, id(c.storedId)};
    });
    fillPayList(MSFlexGrid2, lists_.cash, 3, FenText(lists_.cashTotal()), [&](const CashListRow& c) {
        return QStringList{c.staffNo, c.name, FenText(c.cents), id(c.storedId)};
    });
    fillPayList(MSFlexGrid3, lists_.transfer, 5, FenText(lists_.transferTotal()), [&](const TransferListRow& c) {
        return QStringList{c.staffNo, c.name, c.company, c.account, FenText(c.cents), id(c.storedId)};
    });
}

// Shows one grid and hides the other two. The title does more than label the screen: printList()
// and exportList() read it back from Label1_1 as their heading.
void frm工资财务处理::showList(FlexGrid* grid, const QString& title)
{
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setVisible(g == grid);
    Label1_1->setText(title);
    grid->raise();
}

// Finds the list on show. isHidden() tells whether a grid itself was hidden, whereas isVisible()
// would also be false while the screen around it is not showing.
FlexGrid* frm工资财务处理::shownGrid() const
{
    for (FlexGrid* g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        if (!g->isHidden())
            return g;
    return nullptr;
}

void frm工资财务处理::printList()
{
    FlexGrid* g = shownGrid();
    if (!g)
        return;
    try {
        PrintGrid(*g, Printer::vbTwips, Label1_1->text(), QString(), true, 1);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
}

void frm工资财务处理::exportList()
{
    FlexGrid* g = shownGrid();
    if (!g)
        return;
    auto* dialog = new frmToExcel(this);
    // The dialog is not modal and outlives this method, so it deletes itself when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Paid lists carry their payment number in the title: number 12 with the card list gives
    // "12入卡清单". Unpaid lists have no number yet and use the plain title.
    const QString title = lists_.paymentNo.isEmpty() ? Label1_1->text() : lists_.paymentNo + Label1_1->text();
    dialog->Config(*g, Label1_1->text(), title);
    dialog->show();
}

// Confirms the payment of the lists on the screen and moves it from the pending side to the paid
// side. The lists stay loaded afterwards, so they can still be printed, exported or written to a
// bank file.
void frm工资财务处理::pay()
{
    // An empty paymentNo marks lists that are not paid yet. Since a confirmed payment leaves its
    // number in lists_, a second click on the button, which stays enabled, ends here and does not
    // pay twice.
    if (!built_ || !lists_.paymentNo.isEmpty())
        return;
    QDate today;
    try {
        HourglassCursor wait;
        // One date is used for the confirmation and for the new tree entry, so the two cannot
        // differ if midnight passes between them.
        today = GetServerDate().date();
        ConfirmPayment(MainConnection(), lists_, CurrentClerkUser(), today);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    fillGrids();
    auto* node = new QTreeWidgetItem(QStringList{StoredPayment{lists_.paymentNo, today, today, 0}.text()});
    SetNodeKey(node, QStringLiteral("G") + lists_.paymentNo);
    TreeView2->addTopLevelItem(node);
    filling_ = true;
    // Goes from the last entry to the first because taking one out moves the later ones up.
    // Removing entry 1 of four turns 2 into 1 and 3 into 2; those have been looked at already, so
    // none is skipped.
    for (int i = TreeView1->topLevelItemCount() - 1; i >= 0; --i)
        if (lists_.slips.contains(NodeKey(TreeView1->topLevelItem(i)).mid(1)))
            delete TreeView1->takeTopLevelItem(i);
    filling_ = false;
    ShowStatusNote(this, QStringLiteral("已支付确定，支付编号：") + lists_.paymentNo);
}

// Brings a payment made earlier back into the three lists. Unlike buildLists(), it leaves the pay
// button disabled.
void frm工资财务处理::showStoredPayment(QTreeWidgetItem* node)
{
    if (!node || !allowed_)
        return;
    try {
        // Read into a local first, so if the read fails the lists already on the screen stay as
        // they were. emptyLists() must come before the move, since it resets lists_.
        PaymentLists stored = StoredPaymentLists(MainConnection(), NodeKey(node).mid(1), CurrentClerkUser());
        emptyLists();
        lists_ = std::move(stored);
        built_ = true;  // the lists of a paid payment: shown, printed, exported and a bank file written
        fillGrids();
        showList(MSFlexGrid1, QStringLiteral("入卡清单"));
        for (QPushButton* b : {Command2, Command3, Command4, Command5, Command8})
            b->setEnabled(true);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
}

// Writes the card list to files in the chosen bank's layout. Bank, path and lists are checked in
// that order, and the first one missing ends the method with its own message.
void frm工资财务处理::writeBankFile()
{
    if (Combo1->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择银行"));
        return;
    }
    if (Text1->text().trimmed().isEmpty()) {
        Dialogs::Message(QStringLiteral("请设置生成的文件存放路径。"));
        Text1->setFocus();
        return;
    }
    if (!built_) {
        Dialogs::Message(QStringLiteral("请先生成入卡清单"));
        return;
    }
    try {
        Database& db = MainConnection();
        // The right is asked for again at the moment of writing, as it may have changed since the
        // screen was opened.
        RequireCurrentPostRight(db, kRightPayout, kNoPayoutRight);
        const auto layout = ReadBankLayout(db, Combo1->currentData().toLongLong());
        // The bank list was read when the screen loaded, so a bank in it may have no layout record
        // any more. The exception goes to this method's own handler and nothing is written.
        if (!layout)
            throw AppError(QStringLiteral("该银行已被删除，请重新打开本界面"));
        const auto files = BuildBankFiles(*layout, BankRowsOf(lists_), GetServerDate().date(), Text1->text());
        // Each file already there is replaced only after its own 是.
        QStringList replaced;
        // WriteBankFiles() is called again until it reports no further file that already exists.
        // An agreed name joins replaced, so the next call may overwrite it. A 否 leaves the method
        // without the success message.
        while (const auto existing = WriteBankFiles(files, replaced)) {
            if (!Dialogs::Ask(QStringLiteral("将要输出的文件夹中包含一个相同的文件名称，是否删除？"), Dialogs::AppTitle(),
                              MsgIcon::Information))
                return;
            replaced << *existing;
        }
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    Dialogs::Message(QStringLiteral("生成文件成功！"));
}

// ---------------------------------------------------------------------------------------------------
// Subject rule editor

namespace {

// List items carry their record id under this role, next to the visible text. An id of 0 stands
// for an entry added on the screen and not saved yet.
constexpr int kEntryIdRole = Qt::UserRole;

// Copies a list's texts and ids in display order. SetEntryIds() later writes ids back by position,
// so that order must survive the save.
std::vector<RuleEntry> EntriesOf(const QListWidget* list)
{
    std::vector<RuleEntry> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back({list->item(i)->text(), list->item(i)->data(kEntryIdRole).toLongLong()});
    return out;
}

// Gives saved entries their record ids. Items and entries are matched by index, not by text, so
// the list must not change between EntriesOf() and this call. If the lengths differ, the shorter
// one sets the limit.
void SetEntryIds(QListWidget* list, const std::vector<RuleEntry>& entries)
{
    for (int i = 0; i < list->count() && i < int(entries.size()); ++i)
        list->item(i)->setData(kEntryIdRole, entries[size_t(i)].id);
}

void AddEntry(QListWidget* list, const QString& text, qint64 id)
{
    // Naming the list as parent appends the item and makes the list its owner; no addItem() call
    // is needed.
    auto* item = new QListWidgetItem(text, list);
    item->setData(kEntryIdRole, id);
}

// Compares whole texts exactly, including case and blanks. It is how addItem() and addCategory()
// keep duplicates out of a list.
bool HasEntry(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return true;
    return false;
}

} // namespace

frm工资项目对应财务科目设置::frm工资项目对应财务科目设置(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm工资项目对应财务科目设置"));
    setWindowTitle(QStringLiteral("工资项目对应财务科目设置"));
    auto* layout = new QVBoxLayout(this);
    MSFlexGrid1 = Make::Grid(this, QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setFormatString(QStringLiteral("<序|<财务科目编号|<财务科目|说明|标识|"));
    // Column 5 has no caption and holds the rule's record id, which deleteRule() needs. Column 4
    // is the rule's number, by which its entries are read and saved. The two are different keys
    // and must not be swapped.
    MSFlexGrid1->setColWidth(5, 0);
    layout->addWidget(MSFlexGrid1, 2);
    TreeView1 = Make::Named(new QTreeWidget(this), QStringLiteral("TreeView1"));
    TreeView2 = Make::Named(new QTreeWidget(this), QStringLiteral("TreeView2"));
    // Both trees work as drop-downs: they stay hidden until toggleTree() opens one, and then share
    // the upper part of the form with the grid.
    for (QTreeWidget* t : {TreeView1, TreeView2}) {
        t->setHeaderHidden(true);
        t->hide();
        layout->addWidget(t, 2);
    }

    auto* head = new QGridLayout;
    Text2 = Make::Edit(this, QStringLiteral("Text2"));
    Command6 = Make::Button(this, QStringLiteral("Command6"), QStringLiteral("…"));
    Text3 = Make::Edit(this, QStringLiteral("Text3"));
    addField(head, this, 0, 0, QStringLiteral("财务科目"), Text2);
    head->addWidget(Command6, 0, 2);
    addField(head, this, 0, 3, QStringLiteral("说明"), Text3);
    layout->addLayout(head);

    auto* lists = new QGridLayout;
    auto button = [this](const QString& caption, const QString& name) { return Make::Button(this, name, caption); };
    List1 = Make::List(this, QStringLiteral("List1"));
    List2 = Make::List(this, QStringLiteral("List2"));
    List3 = Make::List(this, QStringLiteral("List3"));
    Text1 = Make::Edit(this, QStringLiteral("Text1"));
    Command5 = button(QStringLiteral("…"), QStringLiteral("Command5"));
    // The numbering crosses over: Combo2 belongs with List2 for position categories, while Combo1
    // belongs with List3 for employee categories.
    Combo2 = Make::Named(new QComboBox(this), QStringLiteral("Combo2"));
    Combo1 = Make::Named(new QComboBox(this), QStringLiteral("Combo1"));
    Command7 = button(QStringLiteral("添加"), QStringLiteral("Command7"));
    Command8 = button(QStringLiteral("删除"), QStringLiteral("Command8"));
    Command9 = button(QStringLiteral("保存"), QStringLiteral("Command9"));
    Command10 = button(QStringLiteral("添加"), QStringLiteral("Command10"));
    Command11 = button(QStringLiteral("删除"), QStringLiteral("Command11"));
    Command12 = button(QStringLiteral("保存"), QStringLiteral("Command12"));
    Command13 = button(QStringLiteral("添加"), QStringLiteral("Command13"));
    Command14 = button(QStringLiteral("删除"), QStringLiteral("Command14"));
    Command15 = button(QStringLiteral("保存"), QStringLiteral("Command15"));
    lists->addWidget(new QLabel(QStringLiteral("工资项目"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("岗位类别"), this), 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("员工类别"), this), 0, 2);
    lists->addWidget(List1, 1, 0);
    lists->addWidget(List2, 1, 1);
    lists->addWidget(List3, 1, 2);
    auto* itemBox = new QHBoxLayout;
    itemBox->addWidget(Text1, 1);
    itemBox->addWidget(Command5);
    lists->addLayout(itemBox, 2, 0);
    lists->addWidget(Combo2, 2, 1);
    lists->addWidget(Combo1, 2, 2);
    // The trios are add, delete and save for one list. Their order here has to match the columns
    // above, so Command7 to Command9 end up under List1 in column 0.
    int col = 0;
    for (const auto& trio : {std::array{Command7, Command8, Command9}, std::array{Command10, Command11, Command12},
                       std::array{Command13, Command14, Command15}}) {
        auto* row = new QHBoxLayout;
        for (QPushButton* b : trio)
            row->addWidget(b);
        lists->addLayout(row, 3, col++);
    }
    layout->addLayout(lists, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command1 = button(QStringLiteral("新增"), QStringLiteral("Command1"));
    Command2 = button(QStringLiteral("确定"), QStringLiteral("Command2"));
    Command3 = button(QStringLiteral("删除"), QStringLiteral("Command3"));
    Command4 = button(QStringLiteral("退出"), QStringLiteral("Command4"));
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    for (QPushButton* b : {Command2, Command3, Command8, Command11, Command14, Command9, Command12, Command15})
        b->setEnabled(false);

    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { showRule(); });
    connect(Command1, &QPushButton::clicked, this, [this] { toggleNew(); });
    connect(Command2, &QPushButton::clicked, this, [this] { saveRule(); });
    connect(Command3, &QPushButton::clicked, this, [this] { deleteRule(); });
    connect(Command4, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command5, &QPushButton::clicked, this, [this] { toggleTree(TreeView1, TreeView2, Text1); });
    connect(Command6, &QPushButton::clicked, this, [this] { toggleTree(TreeView2, TreeView1, Text2); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) {
        // Keys starting with X are pay items and those starting with F are their categories. A
        // click on a category therefore leaves the box unchanged.
        if (NodeKey(n).startsWith(u'X'))
            Text1->setText(n->text(0));
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
        if (NodeKey(n).startsWith(u'X')) {
            Text1->setText(n->text(0));
            TreeView1->hide();
        }
    });
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { Text2->setText(n->text(0)); });
    connect(TreeView2, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
        Text2->setText(n->text(0));
        TreeView2->hide();
    });
    // A click only fills the box, a double-click takes the node and closes: Enter does both.
    for (QTreeWidget* t : {TreeView1, TreeView2})
        TakeKeysAsDropDown(t, [t] { t->hide(); });
    connect(Command7, &QPushButton::clicked, this, [this] { addItem(); });
    connect(Command10, &QPushButton::clicked, this, [this] { addCategory(Combo2, List2, Command12); });
    connect(Command13, &QPushButton::clicked, this, [this] { addCategory(Combo1, List3, Command15); });
    connect(Command8, &QPushButton::clicked, this,
            [this] { deleteEntry(List1, RuleList::Items, QStringLiteral("工资项目？"), Command8); });
    connect(Command11, &QPushButton::clicked, this,
            [this] { deleteEntry(List2, RuleList::Posts, QStringLiteral("岗位类别？"), Command11); });
    connect(Command14, &QPushButton::clicked, this,
            [this] { deleteEntry(List3, RuleList::Staff, QStringLiteral("员工类别？"), Command14); });
    connect(Command9, &QPushButton::clicked, this, [this] { saveList(List1, RuleList::Items); });
    connect(Command12, &QPushButton::clicked, this, [this] { saveList(List2, RuleList::Posts); });
    connect(Command15, &QPushButton::clicked, this, [this] { saveList(List3, RuleList::Staff); });
    // The delete button starts disabled and becomes available once an entry has been clicked, as
    // deleteEntry() works on the current item.
    connect(List1, &QListWidget::itemClicked, this, [this] { Command8->setEnabled(List1->currentRow() >= 0); });
    connect(List2, &QListWidget::itemClicked, this, [this] { Command11->setEnabled(List2->currentRow() >= 0); });
    connect(List3, &QListWidget::itemClicked, this, [this] { Command14->setEnabled(List3->currentRow() >= 0); });
}

// Loads the trees, the category boxes and the rule grid on first activation. With no rule in the
// grid, whether none is stored or the load failed, the form starts directly in new mode.
void frm工资项目对应财务科目设置::Form_Activate()
{
    if (loaded_)
        return;
    loaded_ = true;
    try {
        Database& db = MainConnection();
        工资项目列表();
        财务科目列表();
        // "全部" adds every current category; the wildcard stands for any category, also later ones.
        Combo1->clear();
        // Positions matter to addCategory(): 全部 must be index 0, the wildcard index 1, and real
        // categories start at index 2.
        Combo1->addItem(QStringLiteral("全部"));
        Combo1->addItem(kAnyCategory);
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 类别名称 FROM 员工类别 ORDER BY 类别编号")))
            Combo1->addItem(r.text(u"类别名称"));
        Combo2->clear();
        Combo2->addItem(QStringLiteral("全部"));
        Combo2->addItem(kAnyCategory);
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 岗位类别编号, 岗位类别名称 FROM 岗位类别 ORDER BY 岗位类别编号")))
            Combo2->addItem(r.text(u"岗位类别编号") + QLatin1Char(' ') + r.text(u"岗位类别名称"));
        Combo1->setCurrentIndex(-1);
        Combo2->setCurrentIndex(-1);
        fillGrid();
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
    if (MSFlexGrid1->Rows() <= 1) {
        Command1->setText(QStringLiteral("取消新增"));
        Command2->setEnabled(true);
    }
}

// Builds the pay item tree in two passes, categories first and then the items below them, because
// an item looks up its parent by key. It reports its own errors, so the rest of Form_Activate()
// still runs after a failure.
void frm工资项目对应财务科目设置::工资项目列表()
{
    TreeView1->clear();
    try {
        Database& db = MainConnection();
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 分类编号, 分类名称 FROM 工资分类 ORDER BY 分类编号"))) {
            auto* n = new QTreeWidgetItem(QStringList{r.text(u"分类编号").trimmed() + QLatin1Char(' ') + r.text(u"分类名称").trimmed()});
            SetNodeKey(n, QStringLiteral("F") + r.text(u"分类编号").trimmed());
            TreeView1->addTopLevelItem(n);
        }
        // This category is added by code, not read from the table. It has to be in place before
        // the items are read, or an item with category GDS would find no parent.
        auto* gds = new QTreeWidgetItem(QStringList{QStringLiteral("GDS 个人调节税")});
        SetNodeKey(gds, QStringLiteral("FGDS"));
        TreeView1->addTopLevelItem(gds);
        for (const SqlRow& r : db.rows(QStringLiteral("SELECT 项目编号, 项目名称, 分类编号 FROM 工资项目 ORDER BY ID"))) {
            // Items without a category have no place in the tree and are passed over, whereas a
            // category that is set but not found stops the loading with an error.
            if (r.isNull(u"分类编号"))
                continue;
            QTreeWidgetItem* parent = FindNodeByKey(TreeView1, QStringLiteral("F") + r.text(u"分类编号").trimmed());
            if (!parent)
                throw AppError(QStringLiteral("工资项目%1的分类%2不存在").arg(r.text(u"项目编号"), r.text(u"分类编号")));
            auto* n = new QTreeWidgetItem(QStringList{r.text(u"项目编号").trimmed() + QLatin1Char(' ') + r.text(u"项目名称").trimmed()});
            SetNodeKey(n, QStringLiteral("X") + r.text(u"项目编号").trimmed());
            parent->addChild(n);
        }
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const AppError*>(&e);
        Dialogs::Message(QStringLiteral("错误：") + (app ? app->message() : QString::fromUtf8(e.what())), MsgButtons::Ok,
                         MsgIcon::Exclamation);
    }
}

void frm工资项目对应财务科目设置::财务科目列表()
{
    FillSubjectTree(TreeView2, LoadSubjectTree(MainConnection()));
}

// The caption of Command1 is the mode itself; there is no separate flag. Places that set this text
// switch the mode, so the wording must be the same in all of them.
bool frm工资项目对应财务科目设置::newMode() const
{
    return Command1->text() == QStringLiteral("取消新增");
}

// Empties the editor and closes both trees. The grid, its current row and the mode are left alone,
// which lets callers clear first and then decide by mode or row.
void frm工资项目对应财务科目设置::clearEditing()
{
    TreeView1->hide();
    TreeView2->hide();
    for (QPushButton* b : {Command8, Command11, Command14, Command9, Command12, Command15})
        b->setEnabled(false);
    for (QListWidget* l : {List1, List2, List3})
        l->clear();
    for (QLineEdit* t : {Text1, Text2, Text3})
        t->clear();
    Combo1->setCurrentIndex(-1);
    Combo2->setCurrentIndex(-1);
}

// Rereads the rule heads into the grid. Row 0 is the heading, so two rules give three rows. The
// last rule becomes the current row; with no rules the row is not set.
void frm工资项目对应财务科目设置::fillGrid()
{
    MSFlexGrid1->setRows(1);
    int row = 0;
    for (const SubjectRuleHead& h : ReadSubjectRuleHeads(MainConnection())) {
        ++row;
        MSFlexGrid1->setRows(row + 1);
        const QString cells[] = {QString::number(row), h.subjectCode, h.subjectName, h.remark, QString::number(h.number),
                                 QString::number(h.id)};
        for (int c = 0; c < 6; ++c)
            MSFlexGrid1->setTextMatrix(row, c, cells[c]);
    }
    if (row > 0)
        MSFlexGrid1->setRow(row);
}

// Shows the grid's current rule in the editor and leaves new mode. The editor is cleared before
// the row is checked, so without a current rule the method ends with empty fields and an unchanged
// mode.
void frm工资项目对应财务科目设置::showRule()
{
    clearEditing();
    if (MSFlexGrid1->Rows() <= 1 || MSFlexGrid1->Row() < 1)
        return;
    const int r = MSFlexGrid1->Row();
    // Joined as code, blank, name, the same form the subject tree uses. That lets toggleTree()
    // find the node by its text and saveRule() split the code off again.
    Text2->setText(MSFlexGrid1->TextMatrix(r, 1) + QLatin1Char(' ') + MSFlexGrid1->TextMatrix(r, 2));
    Text3->setText(MSFlexGrid1->TextMatrix(r, 3));
    try {
        const RuleEntries e = ReadRuleEntries(MainConnection(), MSFlexGrid1->TextMatrix(r, 4).toInt());
        for (const RuleEntry& x : e.items)
            AddEntry(List1, x.text, x.id);
        for (const RuleEntry& x : e.posts)
            AddEntry(List2, x.text, x.id);
        for (const RuleEntry& x : e.staff)
            AddEntry(List3, x.text, x.id);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
    }
    Command1->setText(QStringLiteral("新增"));
    Command2->setEnabled(true);
    Command3->setEnabled(true);
}

// Switches between entering a new rule and showing an existing one. Clearing first does not
// disturb the test below, because clearEditing() leaves the caption of Command1 alone.
void frm工资项目对应财务科目设置::toggleNew()
{
    clearEditing();
    if (!newMode()) {
        Command1->setText(QStringLiteral("取消新增"));
        Command3->setEnabled(false);
        Command2->setEnabled(true);
        return;
    }
    // On cancel it is showRule() that sets the caption back to 新增. With an empty grid it is not
    // called, and the form stays in new mode since there is no rule to return to.
    if (MSFlexGrid1->Rows() > 1)
        showRule();
}

// Puts the pay item from the box into the list with id 0. An item already there is ignored without
// a message.
void frm工资项目对应财务科目设置::addItem()
{
    if (Text1->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请先选择工资项目"));
        return;
    }
    if (HasEntry(List1, Text1->text()))
        return;
    AddEntry(List1, Text1->text(), 0);
    // The list's own save button needs an existing rule to save to. In new mode the entries are
    // stored together with the rule by saveRule().
    if (!newMode())
        Command9->setEnabled(true);
}

// Adds the chosen category, or with 全部 the whole set, to one of the two category lists. save is
// the button belonging to that list.
void frm工资项目对应财务科目设置::addCategory(QComboBox* combo, QListWidget* list, QPushButton* save)
{
    const int chosen = combo->currentIndex();
    if (chosen < 0) {
        Dialogs::Message(combo == Combo2 ? QStringLiteral("请先选择岗位类别") : QStringLiteral("请先选择员工类别"));
        return;
    }
    if (chosen == 0) {
        // "全部": every current category, not the wildcard.
        for (int i = 2; i < combo->count(); ++i)
            if (!HasEntry(list, combo->itemText(i)))
                AddEntry(list, combo->itemText(i), 0);
    } else {
        // The wildcard at index 1 also comes this way and is stored as an entry of its own, not
        // spread out into categories.
        if (HasEntry(list, combo->itemText(chosen)))
            return;
        AddEntry(list, combo->itemText(chosen), 0);
    }
    if (!newMode())
        save->setEnabled(true);
}

// Deletes the current entry after a question. The database goes first, so if that fails the entry
// stays visible and the list still matches what is stored.
void frm工资项目对应财务科目设置::deleteEntry(QListWidget* list, RuleList which, const QString& noun, QPushButton* del)
{
    QListWidgetItem* item = list->currentItem();
    if (!item)
        return;
    if (!Dialogs::Ask(QStringLiteral("确认要删除") + item->text() + noun, Dialogs::AppTitle(), MsgIcon::None))
        return;
    try {
        DeleteRuleLine(MainConnection(), which, item->data(kEntryIdRole).toLongLong(), item->text());
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    // takeItem() gives up ownership of the item, so it is deleted here. Its text and id must not
    // be used after this line.
    delete list->takeItem(list->row(item));
    if (list->count() == 0)
        del->setEnabled(false);
}

// Saves one of the three lists for the current rule, leaving subject, remark and the other lists
// alone. The list kind decides which save routine gets the entries.
void frm工资项目对应财务科目设置::saveList(QListWidget* list, RuleList which)
{
    // Only a rule that is shown (its row current) takes list saves.
    if (newMode() || MSFlexGrid1->Row() < 1)
        return;
    const int number = MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), 4).toInt();
    std::vector<RuleEntry> entries = EntriesOf(list);
    try {
        Database& db = MainConnection();
        if (which == RuleList::Items)
            工资项目保存(db, number, entries);
        else if (which == RuleList::Posts)
            岗位类别保存(db, number, entries);
        else
            员工类别保存(db, number, entries);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    // Passes the ids held in entries after the save back to the items. On an error this is not
    // reached, and the items keep the ids they had.
    SetEntryIds(list, entries);
}

// Stores the whole rule: subject, remark and all three lists. In new mode, or with no current row,
// it adds a rule under number 0 and appends a grid row; otherwise it updates the current one.
void frm工资项目对应财务科目设置::saveRule()
{
    TreeView1->hide();
    TreeView2->hide();
    if (Text2->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("请选择财务科目"));
        return;
    }
    // The box holds code, blank, name, and just the code is stored. The name is cut out again
    // below for the grid.
    const QString subject = CodeBeforeBlank(Text2->text());
    const bool adding = newMode() || MSFlexGrid1->Row() < 1;
    const int number = adding ? 0 : MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), 4).toInt();
    RuleEntries entries{EntriesOf(List1), EntriesOf(List2), EntriesOf(List3)};
    SubjectRuleHead head;
    try {
        // The head as listed: a save over another workstation's change is refused and the typing stays.
        std::optional<SubjectRuleHead> listed;
        // Left empty for a new rule, which has no listed state to compare with. The values come
        // from the grid and not from the edit boxes, because the boxes may already hold the user's
        // changes.
        if (!adding)
            listed = SubjectRuleHead{0, number, MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), 1), QString(),
                                     MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), 3)};
        head = SaveSubjectRule(MainConnection(), number, subject, Text3->text(), entries, listed);
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    SetEntryIds(List1, entries.items);
    SetEntryIds(List2, entries.posts);
    SetEntryIds(List3, entries.staff);
    int row = MSFlexGrid1->Row();
    if (adding) {
        // Rows() counts the heading, so it is also the index of the row to append. With two rules
        // Rows() is 3, the new rule goes into row 3 and shows the number 3.
        row = MSFlexGrid1->Rows();
        MSFlexGrid1->setRows(row + 1);
        MSFlexGrid1->setTextMatrix(row, 0, QString::number(row));
        MSFlexGrid1->setTextMatrix(row, 4, QString::number(head.number));
        MSFlexGrid1->setTextMatrix(row, 5, QString::number(head.id));
        MSFlexGrid1->setRow(row);
    }
    MSFlexGrid1->setTextMatrix(row, 1, subject);
    // Takes everything after the first blank, so a name with blanks in it stays whole: "101 A B"
    // gives "A B". A text without a blank gives an empty name.
    MSFlexGrid1->setTextMatrix(row, 2, Text2->text().section(u' ', 1).trimmed());
    MSFlexGrid1->setTextMatrix(row, 3, Text3->text());
    for (QPushButton* b : {Command9, Command12, Command15})
        b->setEnabled(true);
}

// Deletes the current rule after a question, provided its lists on the screen are empty. Entries
// have to be removed through their own delete buttons first.
void frm工资项目对应财务科目设置::deleteRule()
{
    TreeView1->hide();
    TreeView2->hide();
    const int row = MSFlexGrid1->Row();
    if (row < 1)
        return;
    if (!Dialogs::Ask(QStringLiteral("确认删除") + MSFlexGrid1->TextMatrix(row, 0) + QStringLiteral("行的对应关系设置？"),
                      Dialogs::AppTitle(), MsgIcon::None))
        return;
    if (List1->count() + List2->count() + List3->count() > 0) {
        Dialogs::Message(QStringLiteral("请删除了所设置的对应关系后再删除"));
        return;
    }
    try {
        // Deletes by the record id in column 5, not by the rule number in column 4 that the
        // entries are read with.
        DeleteSubjectRule(MainConnection(), MSFlexGrid1->TextMatrix(row, 5).toLongLong());
    } catch (const std::exception& e) {
        ShowPaymentProblem(e);
        return;
    }
    clearEditing();
    // Two rows mean the heading and this last rule. The grid is cut back to its heading and the
    // form goes to new mode, the same state Form_Activate() sets up for an empty grid.
    if (MSFlexGrid1->Rows() == 2) {
        MSFlexGrid1->setRows(1);
        Command1->setText(QStringLiteral("取消新增"));
        Command2->setEnabled(true);
        Command3->setEnabled(false);
        return;
    }
    MSFlexGrid1->RemoveItem(row);
    // Closes the gap in the numbering. After deleting row 2 of four, the old rows 3 and 4 have
    // moved up and are renumbered 2 and 3; the rows above are unaffected.
    for (int r = row; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    Command2->setEnabled(false);
    Command3->setEnabled(false);
}

// Opens or closes one drop-down tree and hides the other, so at most one is open. On opening, it
// looks for the node that matches the box's text.
void frm工资项目对应财务科目设置::toggleTree(QTreeWidget* tree, QTreeWidget* other, QLineEdit* box)
{
    other->hide();
    tree->setVisible(tree->isHidden());
    if (tree->isHidden())
        return;
    tree->raise();
    tree->collapseAll();
    if (box->text().isEmpty())
        return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Compares the full node text and stops at the first match. A text that matches no node
        // leaves the tree collapsed, with its selection as it was.
        if ((*it)->text(0) == box->text()) {
            tree->setCurrentItem(*it);
            // The tree was collapsed just above, so the parent is opened again to bring the
            // matched node into view. A top-level node has no parent.
            if ((*it)->parent())
                (*it)->parent()->setExpanded(true);
            break;
        }
    }
}
