/*
 * Builds three panels that change or show the pay of many employees of one roster at a time: one
 * adjusts staff already on a pay structure, one gives a structure to listed staff, and one is a
 * month's pay table with an editor laid over its cells. The panels take employee rows from the
 * shared RosterBatchHost, turn the user's choices into plain records, and leave reading and
 * writing to the payroll functions called on the main connection. Structure changes that succeeded
 * are passed back to the host, so its roster shows them. LoadStructures fills the structure boxes
 * and Open prepares and shows a panel; closing one just hides it. AppError from most database work
 * is caught in the handlers and shown as a message.
 */
#include "payroll/screens/BatchPayPanels.h"

#include "payroll/BatchPaySettings.h"
#include "payroll/EmployeePaySetup.h"
#include "formulas/FormulaEngine.h"
#include "payroll/PayOverview.h"
#include "payroll/screens/PayPanels.h"
#include "payroll/PayrollRules.h"

#include "output/screens/ExcelExport.h"
#include "output/screens/GridPrint.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Shows the text with an OK button and no icon, under the title from Dialogs::ExeTitle(). The
// catch blocks below report through it.
void exeMessage(const QString& text)
{
    Dialogs::Message(text, MsgButtons::Ok, MsgIcon::None, Dialogs::ExeTitle());
}

// Reads an amount box through LeadingNumber without any message of its own, so a check on the
// value has to follow in the caller.
double boxNumber(const QLineEdit* box)
{
    return LeadingNumber(box->text());
}

// Each entry carries the structure's id as item data, which chosenStructureId reads back; the
// visible text is what gets compared with the roster and stored as the structure's name.
void fillStructures(QComboBox* box, bool includeVoided)
{
    box->clear();
    for (const PayStructure& s : ReadPayStructures(MainConnection(), includeVoided))
        box->addItem(s.Text(), s.id);
    // Qt selects the first entry added to an empty combo box by itself. Resetting to -1 leaves the
    // box without a choice until the user makes one.
    box->setCurrentIndex(-1);
}

// The roster's memberships as the screen listed them: the end each had then.
QHash<qint64, QDate> listedEnds(const RosterBatchHost& host)
{
    // Keyed by membership id, so if an id were listed twice the later row would win. Looking up an
    // id that is not in the hash gives a null QDate.
    QHash<qint64, QDate> ends;
    for (const RosterGridEntry& r : host.RosterGridEntries())
        ends.insert(r.membershipId, r.end);
    return ends;
}

// Returns 0 when nothing is chosen. saveFormula relies on that value to mean "no structure".
qint64 chosenStructureId(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toLongLong();
}

// Compares the whole text, so callers trim first; otherwise "A" and "A " would become two filter
// entries.
void addDistinct(QListWidget* list, const QString& text)
{
    if (list->findItems(text, Qt::MatchExactly).isEmpty())
        list->addItem(text);
}

// Gives the texts in list order, and an empty list when nothing is selected.
QStringList selectedTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out << list->item(i)->text();
    return out;
}

// Selecting from code emits itemSelectionChanged but not itemClicked. In the uniform setup panel
// each changed post or category entry therefore rebuilds the employee list.
void selectEveryEntry(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(on);
}

// MultiSelection makes a plain click toggle one entry and leave the others as they are, without a
// modifier key.
QListWidget* multiList(const QString& name, QWidget* parent)
{
    QListWidget* list = Make::List(parent, name);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

// Uses the server's date rather than the local clock, so it needs a connection; the constructors
// check HasMainConnection before calling it. A server date in March 2024 gives "202403".
QString currentMonthText()
{
    return GetServerDate().date().toString(QStringLiteral("yyyyMM"));
}

// Who was skipped, after a run that wrote the others.
void reportSkipped(const BatchOutcome& out)
{
    // Silent when no one was skipped; otherwise each skipped entry gets a line of its own.
    if (!out.skipped.isEmpty())
        exeMessage(QStringLiteral("以下员工未处理：\n") + out.skipped.join(u'\n'));
}

// Calls `fn` on mouse release over the watched widget.
class ReleaseFilter : public QObject {
public:
    // The parent owns the filter object, so it can be installed with a bare new and is freed with
    // the panel.
    ReleaseFilter(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the watched widget handles the event. The base call returns
        // false, so the widget still gets its release afterwards.
        if (event->type() == QEvent::MouseButtonRelease)
            fn_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fn_;
};

QString payslipTypeName(const QString& code)
{
    // The payslip type code is bound as a parameter instead of being joined into the SQL text.
    return MainConnection().scalar(QStringLiteral("SELECT 类型名称 FROM 工资单类型 WHERE 类型编号 = ?"), {code}).toString();
}

// Calls `fn` with the key of every key release over the watched widget.
class KeyReleaseFilter : public QObject {
public:
    KeyReleaseFilter(QObject* parent, std::function<void(int)> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event of type KeyRelease is a QKeyEvent, which is what makes the static_cast valid.
        // The release, not the press, is used, so the watched edit has already dealt with the
        // press.
        if (event->type() == QEvent::KeyRelease)
            fn_(static_cast<QKeyEvent*>(event)->key());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> fn_;
};

// Anything that is not a digit, operator, parenthesis or dot counts as part of a pay item name.
// That includes blanks and line breaks, so SelectNameAtCaret tests for the line break separately.
bool isWageNameChar(QChar c)
{
    return !c.isDigit() && !QStringLiteral("+-*/().").contains(c);
}

} // namespace

// ---- Picture9

BatchAdjustmentPanel::BatchAdjustmentPanel(RosterBatchHost& host, QWidget* parent) : RosterBatchPanel(parent), host_(host)
{
    // Handlers are tied to clicked and activated, signals that setChecked and setCurrentIndex do
    // not emit. Code can therefore set defaults or restore a choice without running a handler, but
    // must then update dependent fields itself.
    setObjectName(QStringLiteral("Picture9"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("员工工资福利待遇调整"), this));
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    left->addWidget(new QLabel(QStringLiteral("原有工资结构"), this));
    Combo4 = Make::Named(new QComboBox(this), QStringLiteral("Combo4"));
    left->addWidget(Combo4);
    // When ticked, Command20_Click filters by structure alone and ignores the post and category
    // lists.
    Check11 = Make::Check(this, QStringLiteral("Check11"), QStringLiteral("原有工资结构为唯一筛选条件"));
    left->addWidget(Check11);
    auto* lists = new QGridLayout;
    left->addLayout(lists);
    lists->addWidget(new QLabel(QStringLiteral("员工类别"), this), 0, 0);
    Check5 = Make::Check(this, QStringLiteral("Check5"), QStringLiteral("全部"));
    lists->addWidget(Check5, 0, 1);
    List5 = multiList(QStringLiteral("List5"), this);
    lists->addWidget(List5, 1, 0, 1, 2);
    lists->addWidget(new QLabel(QStringLiteral("岗位"), this), 2, 0);
    Check8 = Make::Check(this, QStringLiteral("Check8"), QStringLiteral("全部"));
    lists->addWidget(Check8, 2, 1);
    List4 = multiList(QStringLiteral("List4"), this);
    lists->addWidget(List4, 3, 0, 1, 2);
    Command20 = Make::Button(this, QStringLiteral("Command20"), QStringLiteral("列表"));
    left->addWidget(Command20);

    auto* middle = new QVBoxLayout;
    body->addLayout(middle, 3);
    middle->addWidget(new QLabel(QStringLiteral("符合条件的员工列表"), this));
    MSFlexGrid7 = Make::Grid(this, QStringLiteral("MSFlexGrid7"));
    // The column order is a contract with Command20_Click, which fills the cells, and
    // Command18_Click, which reads them by number: 1 is the tick, 4 the staff number, 5 the name,
    // 7 the structure and 8 last year's monthly average.
    MSFlexGrid7->setFormatString(QStringLiteral("<序|<选择|<所属部门      |<岗位          |<员工编号|<员工姓名|^类别         |<工资结构       |>上年月平均工资|"));
    // Column 9 holds the membership id as text; zero width keeps it out of sight.
    MSFlexGrid7->setColWidth(9, 0);
    middle->addWidget(MSFlexGrid7, 1);
    Command21 = Make::Button(this, QStringLiteral("Command21"), QStringLiteral("全部不选"));
    middle->addWidget(Command21);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 3);
    auto* frame2 = Make::Named(new QGroupBox(this), QStringLiteral("Frame2"));
    frame2->setTitle(QStringLiteral("调整方式"));
    auto* kinds = new QHBoxLayout(frame2);
    // The order matters: button i shows page i of the stacked widget, so the pages must be added
    // in the same order, Frame3, Frame4 and then Frame7.
    const QString kindCaptions[3] = {QStringLiteral("采用新的工资结构"), QStringLiteral("调整单个工资项目"), QStringLiteral("小时及日工资")};
    for (int i = 0; i < 3; ++i) {
        Option1[i] = Make::Option(frame2, QStringLiteral("Option1_%1").arg(i), kindCaptions[i]);
        kinds->addWidget(Option1[i]);
    }
    right->addWidget(frame2);
    frames = new QStackedWidget(this);
    right->addWidget(frames, 1);

    // Frame3: a new structure.
    Frame3 = Make::Named(new QGroupBox(this), QStringLiteral("Frame3"));
    Frame3->setTitle(QStringLiteral("采用新的工资结构"));
    auto* f3 = new QVBoxLayout(Frame3);
    f3->addWidget(new QLabel(QStringLiteral("请选择新的工资结构"), Frame3));
    Combo7 = Make::Named(new QComboBox(Frame3), QStringLiteral("Combo7"));
    f3->addWidget(Combo7);
    Check6 = Make::Check(Frame3, QStringLiteral("Check6"), QStringLiteral("相同项目保留"));
    f3->addWidget(Check6);
    for (const QString& note : {QStringLiteral("    一旦采用新的工资标准，所有的计算公式会采用新结构中的公式。"),
                                QStringLiteral("    如选择相同项目保留选项，则符合条件的员工的工资福利待遇中相同项目的金额会保留下来。只有新的工资项目会采用工资结构中的标准。"),
                                QStringLiteral("    如不选择相同项目保留选项，符合条件的员工的工资福利待遇完全按新的工资结构标准替换。原来的标准将会成为历史记录。")}) {
        auto* l = new QLabel(note, Frame3);
        l->setWordWrap(true);
        f3->addWidget(l);
    }
    f3->addStretch();
    frames->addWidget(Frame3);

    // Frame4: one item.
    Frame4 = Make::Named(new QGroupBox(this), QStringLiteral("Frame4"));
    Frame4->setTitle(QStringLiteral("调整单个工资项目"));
    auto* f4 = new QGridLayout(Frame4);
    f4->addWidget(new QLabel(QStringLiteral("请选择需调整的工资项目"), Frame4), 0, 0);
    List6 = Make::List(Frame4, QStringLiteral("List6"));
    f4->addWidget(List6, 1, 0, 4, 1);
    Check7 = Make::Check(Frame4, QStringLiteral("Check7"), QStringLiteral("原有标准作为历史记录"));
    Check7->setChecked(true);
    f4->addWidget(Check7, 0, 1, 1, 3);
    Option2[0] = Make::Option(Frame4, QStringLiteral("Option2_0"), QStringLiteral("直接调整金额"));
    Option2[1] = Make::Option(Frame4, QStringLiteral("Option2_1"), QStringLiteral("按条件调整金额"));
    f4->addWidget(Option2[0], 1, 1);
    f4->addWidget(new QLabel(QStringLiteral("金额"), Frame4), 1, 2);
    Text5 = Make::Edit(Frame4, QStringLiteral("Text5"), QStringLiteral("0.00"));
    f4->addWidget(Text5, 1, 3);
    f4->addWidget(Option2[1], 2, 1);
    Frame5 = Make::Named(new QGroupBox(Frame4), QStringLiteral("Frame5"));
    f4->addWidget(Frame5, 3, 1, 2, 3);
    auto* f5 = new QGridLayout(Frame5);
    // The first choice builds on the employee's present amount, the second on the fixed base typed
    // in Text6.
    Option4[0] = Make::Option(Frame5, QStringLiteral("Option4_0"), QStringLiteral("在原有基础上加"));
    Option4[1] = Make::Option(Frame5, QStringLiteral("Option4_1"), QStringLiteral("在固定基数             上加"));
    Text6 = Make::Edit(Frame5, QStringLiteral("Text6"), QStringLiteral("0.00"));
    f5->addWidget(Option4[0], 0, 0, 1, 2);
    f5->addWidget(Option4[1], 0, 2, 1, 2);
    f5->addWidget(Text6, 0, 4);
    for (int i = 0; i < 3; ++i)
        Option3[i] = Make::Option(Frame5, QStringLiteral("Option3_%1").arg(i), QString());
    auto* optionGroup3 = new QWidget(Frame5);  // Option3 exclusive apart from Option4
    Q_UNUSED(optionGroup3);
    f5->addWidget(Option3[0], 1, 0);
    f5->addWidget(new QLabel(QStringLiteral("按"), Frame5), 1, 1);
    Combo5 = Make::Named(new QComboBox(Frame5), QStringLiteral("Combo5"));
    f5->addWidget(Combo5, 1, 2);
    f5->addWidget(new QLabel(QStringLiteral("×         元"), Frame5), 1, 3);
    Text7 = Make::Edit(Frame5, QStringLiteral("Text7"), QStringLiteral("0.00"));
    f5->addWidget(Text7, 1, 4);
    f5->addWidget(Option3[1], 2, 0);
    f5->addWidget(new QLabel(QStringLiteral("按"), Frame5), 2, 1);
    Combo6 = Make::Named(new QComboBox(Frame5), QStringLiteral("Combo6"));
    f5->addWidget(Combo6, 2, 2);
    f5->addWidget(new QLabel(QStringLiteral("×         %"), Frame5), 2, 3);
    Text8 = Make::Edit(Frame5, QStringLiteral("Text8"), QStringLiteral("0.00"));
    f5->addWidget(Text8, 2, 4);
    Check9[0] = Make::Check(Frame5, QStringLiteral("Check9_0"), QStringLiteral("如果低于最低标准采用最低标准"));
    Check9[1] = Make::Check(Frame5, QStringLiteral("Check9_1"), QStringLiteral("如果高于最高标准采用最高标准"));
    f5->addWidget(Check9[0], 3, 0, 1, 3);
    f5->addWidget(Check9[1], 3, 3, 1, 2);
    f5->addWidget(new QLabel(QStringLiteral("最低            元  最高            元"), Frame5), 4, 0, 1, 2);
    Text9 = Make::Edit(Frame5, QStringLiteral("Text9"), QStringLiteral("0.00"));
    Text10 = Make::Edit(Frame5, QStringLiteral("Text10"), QStringLiteral("0.00"));
    f5->addWidget(Text9, 4, 2);
    f5->addWidget(Text10, 4, 4);
    f5->addWidget(Option3[2], 5, 0);
    f5->addWidget(new QLabel(QStringLiteral("固定金额"), Frame5), 5, 1);
    Text25 = Make::Edit(Frame5, QStringLiteral("Text25"), QStringLiteral("0.00"));
    f5->addWidget(Text25, 5, 2);
    f5->addWidget(new QLabel(QStringLiteral("元"), Frame5), 5, 3);
    f5->addWidget(new QLabel(QStringLiteral("调整后上限"), Frame5), 6, 0);
    Text11 = Make::Edit(Frame5, QStringLiteral("Text11"), QStringLiteral("0.00"));
    f5->addWidget(Text11, 6, 1);
    f5->addWidget(new QLabel(QStringLiteral("下限           元 精度"), Frame5), 6, 2);
    Text12 = Make::Edit(Frame5, QStringLiteral("Text12"), QStringLiteral("0.00"));
    f5->addWidget(Text12, 6, 3);
    // The chosen text itself is passed on as the precision, so these captions are data as well as
    // labels.
    Combo8 = Make::Named(new QComboBox(Frame5), QStringLiteral("Combo8"));
    Combo8->addItems({QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元")});
    f5->addWidget(Combo8, 6, 4);
    frames->addWidget(Frame4);

    // Frame7: the daily-wage formula.
    Frame7 = Make::Named(new QGroupBox(this), QStringLiteral("Frame7"));
    Frame7->setTitle(QStringLiteral("调整小时及日工资"));
    auto* f7 = new QGridLayout(Frame7);
    f7->addWidget(new QLabel(QStringLiteral("日工资计算公式（小时工资为日工资/8）"), Frame7), 0, 0, 1, 2);
    Text16 = Make::MultiLine(Frame7, QStringLiteral("Text16"));
    f7->addWidget(Text16, 1, 0);
    auto* itemsBox = new QVBoxLayout;
    itemsBox->addWidget(new QLabel(QStringLiteral("工资项目"), Frame7));
    List8 = Make::List(Frame7, QStringLiteral("List8"));
    itemsBox->addWidget(List8);
    f7->addLayout(itemsBox, 1, 1, 2, 1);
    auto* keypad = new QGridLayout;
    // The caption is also the text that goes into the formula when the key is clicked.
    const char* captions[17] = {"(", ")", "+", "-", "*", "/", "9", "8", "7", "6", "5", "4", "3", "2", "1", ".", "0"};
    for (int i = 0; i < 17; ++i) {
        CmdFormula[i] = Make::Button(Frame7, QStringLiteral("CmdFormula_%1").arg(i), QString::fromLatin1(captions[i]));
        // Six keys to a row: 17 keys fill rows 0 to 2, the last one, i = 16, landing in row 2,
        // column 4. That leaves row 3 for the editing and save buttons.
        keypad->addWidget(CmdFormula[i], i / 6, i % 6);
        connect(CmdFormula[i], &QPushButton::clicked, this, [this, i] { InsertFormulaText(CmdFormula[i]->text()); });
    }
    Command24 = Make::Button(Frame7, QStringLiteral("Command24"), QStringLiteral("←"));
    Command25 = Make::Button(Frame7, QStringLiteral("Command25"), QStringLiteral("Del"));
    Command26 = Make::Button(Frame7, QStringLiteral("Command26"), QStringLiteral("清"));
    Command27 = Make::Button(Frame7, QStringLiteral("Command27"), QStringLiteral("保存公式"));
    keypad->addWidget(Command24, 3, 0);
    keypad->addWidget(Command25, 3, 1);
    keypad->addWidget(Command26, 3, 2);
    keypad->addWidget(Command27, 3, 3, 1, 3);
    f7->addLayout(keypad, 2, 0);
    frames->addWidget(Frame7);

    auto* month = new QHBoxLayout;
    month->addWidget(new QLabel(QStringLiteral("新标准开始执行年月"), this));
    Text4 = Make::Edit(this, QStringLiteral("Text4"));
    month->addWidget(Text4);
    right->addLayout(month);
    ProgressBar2 = Make::Named(new QProgressBar(this), QStringLiteral("ProgressBar2"));
    right->addWidget(ProgressBar2);
    auto* buttons = new QHBoxLayout;
    Command18 = Make::Button(this, QStringLiteral("Command18"), QStringLiteral("调整确定"));
    Command19 = Make::Button(this, QStringLiteral("Command19"), QStringLiteral("关闭"));
    buttons->addWidget(Command18);
    buttons->addWidget(Command19);
    right->addLayout(buttons);

    // Option3 and Option4 are separate choices within Frame5.
    for (QRadioButton* b : Option4)
        b->setAutoExclusive(false);
    // With automatic exclusion off, a second click on a chosen button would switch it off. The
    // handler therefore sets the clicked button again and clears the other one, so that exactly
    // one stays on.
    for (int i = 0; i < 2; ++i)
        connect(Option4[i], &QRadioButton::clicked, this, [this, i] {
            Option4[i]->setChecked(true);
            Option4[1 - i]->setChecked(false);
            // The base amount is open for typing only with the fixed base; going back to the
            // present amount also resets it to 0.00.
            Text6->setEnabled(i == 1);
            if (i == 0)
                Text6->setText(QStringLiteral("0.00"));
        });
    // setChecked does not emit clicked, so the fields that depend on these defaults are enabled or
    // disabled by hand below, and option3Changed is called directly.
    Option1[0]->setChecked(true);
    Option2[1]->setChecked(true);
    Option3[0]->setChecked(true);
    Option4[0]->setChecked(true);
    Text6->setEnabled(false);
    Text5->setEnabled(false);
    option3Changed();

    for (int i = 0; i < 3; ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { frames->setCurrentIndex(i); });
    for (QRadioButton* b : Option2)
        connect(b, &QRadioButton::clicked, this, [this] { option2Changed(); });
    for (QRadioButton* b : Option3)
        connect(b, &QRadioButton::clicked, this, [this] { option3Changed(); });
    // activated comes from the user's own choice, so filling the box in LoadStructures or putting
    // an old choice back does not start this handler again.
    connect(Combo4, qOverload<int>(&QComboBox::activated), this, [this] { structureChosen(); });
    connect(Check5, &QCheckBox::clicked, this, [this](bool on) { selectEveryEntry(List5, on); });
    connect(Check8, &QCheckBox::clicked, this, [this](bool on) { selectEveryEntry(List4, on); });
    // Clicking a post or category drops the employees listed under the previous filter; they have
    // to be listed again before an adjustment can reach them.
    connect(List4, &QListWidget::itemClicked, this, [this] { emptyList(); });
    connect(List5, &QListWidget::itemClicked, this, [this] { emptyList(); });
    connect(Command20, &QPushButton::clicked, this, [this] { Command20_Click(); });
    connect(Command21, &QPushButton::clicked, this, [this] { tickAll(); });
    SetClickKind(MSFlexGrid7, ClickKind::Acts);
    connect(MSFlexGrid7, &FlexGrid::Click, this, [this] { gridClicked(); });
    connect(Command18, &QPushButton::clicked, this, [this] { Command18_Click(); });
    connect(Command19, &QPushButton::clicked, this, [this] { hide(); });
    SetClickKind(List8, ClickKind::Acts);
    connect(List8, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Row 0 is the gross pay name, which has no code in front and goes in whole. Other rows
        // read "code name", so "101 基本工资" inserts "基本工资"; a name that contains blanks stays
        // complete, because section takes everything after the first blank.
        const int row = List8->row(item);
        InsertFormulaText(row == 0 ? item->text() : item->text().section(u' ', 1));
    });
    connect(Command24, &QPushButton::clicked, this, [this] { deleteAtCaret(true); });
    connect(Command25, &QPushButton::clicked, this, [this] { deleteAtCaret(false); });
    connect(Command26, &QPushButton::clicked, this, [this] {
        Text16->clear();
        Text16->setFocus();
    });
    connect(Command27, &QPushButton::clicked, this, [this] { saveFormula(); });
    // Installed on the viewport because that is the widget of a text edit that receives the mouse
    // events. The press has already placed the caret by the time of the release.
    Text16->viewport()->installEventFilter(new ReleaseFilter(this, [this] { SelectNameAtCaret(); }));

    // Fixed choices and a blank entry come first, followed by the skill grades in use among the
    // staff. The chosen text is passed on as unitsBy.
    Combo5->addItems({QStringLiteral("工龄"), QStringLiteral("服务年限"), QString()});
    // Without a connection the panel is still built, but with no skill grades and an empty start
    // month.
    if (HasMainConnection()) {
        for (const SqlRow& r : MainConnection().rows(QStringLiteral("SELECT DISTINCT 技能等级 FROM 员工档案 WHERE 技能等级 IS NOT NULL "
                                                                    "ORDER BY 技能等级")))
            Combo5->addItem(r.text(u"技能等级"));
        Text4->setText(currentMonthText());
    }
    // Undoes Qt's automatic choice of the first entry, so that "nothing chosen" can be told apart
    // from a real choice later.
    Combo5->setCurrentIndex(-1);
    hide();
}

// Voided structures are listed as the old structure, so employees still on one can be found, but
// they are not offered as the new one.
void BatchAdjustmentPanel::LoadStructures()
{
    fillStructures(Combo4, true);
    fillStructures(Combo7, false);
}

void BatchAdjustmentPanel::Activated()
{
    // Puts the precision back to its first entry, 分.
    Combo8->setCurrentIndex(0);
}

// Rebuilds both filter lists from the roster as it is now and empties the employee list, so rows
// from an earlier opening cannot be adjusted.
void BatchAdjustmentPanel::Open()
{
    List4->clear();
    List5->clear();
    emptyList();
    for (const RosterGridEntry& r : host_.RosterGridEntries()) {
        // Trimmed here and again when Command20_Click compares; the two must stay alike or a
        // chosen post would match nobody.
        addDistinct(List4, r.postName.trimmed());
        addDistinct(List5, r.category.trimmed());
    }
    show();
    raise();
}

void BatchAdjustmentPanel::emptyList()
{
    // Row 0 is the heading, so one row means an empty list.
    MSFlexGrid7->setRows(1);
}

void BatchAdjustmentPanel::structureChosen()
{
    // Loads the daily wage formula and the item lists of the chosen structure. formulaStructure_
    // and shownFormula_ remember which structure the formula belongs to and its text as read,
    // which is how unsaved typing is noticed here and a mismatch in saveFormula.
    const qint64 id = chosenStructureId(Combo4);
    // Asks only if the formula text differs from what was read or last saved. On refusal the box
    // returns to the structure the text belongs to, or to no choice if there was none.
    if (Text16->toPlainText() != shownFormula_ && !Dialogs::Ask(kReopenDailyWageQuestion)) {
        // The typed formula stays, under the structure it was typed for.
        Combo4->setCurrentIndex(formulaStructure_ == 0 ? -1 : Combo4->findData(formulaStructure_));
        return;
    }
    try {
        Database& db = MainConnection();
        // Cleared before the read and set again only after it succeeds. If the read throws, the
        // box still shows the previous structure's formula, and the 0 makes saveFormula refuse to
        // store it under the new id.
        formulaStructure_ = 0;
        shownFormula_ = ReadDailyWageFormula(db, id);
        formulaStructure_ = id;
        Text16->setPlainText(shownFormula_);
        List6->clear();
        Combo6->clear();
        List8->clear();
        // These fixed references stand before the structure's own items; the chosen text is handed
        // over as it is in the adjustment's reference.
        Combo6->addItems({QStringLiteral("应发工资额"), QStringLiteral("上年度月平均工资"), QStringLiteral("最低标准"),
                          QStringLiteral("最高标准"), QString()});
        // Must stay the first row, as the click handler of List8 treats row 0 as a name without a
        // code.
        List8->addItem(kGrossPayName);
        for (const StructureLine& l : ReadStructureLines(db, id)) {
            // One blank separates code and name. CodeBeforeBlank and the click handler of List8
            // both take the text apart at that blank.
            const QString text = l.code + u' ' + l.name;
            List6->addItem(text);
            Combo6->addItem(text);
            List8->addItem(text);
        }
        Combo6->setCurrentIndex(-1);
    } catch (const AppError& e) {
        exeMessage(e.message());
    }
    // Runs after a failed read too, because the listed employees were picked for the structure
    // chosen before.
    emptyList();
}

void BatchAdjustmentPanel::option2Changed()
{
    // Switches between one typed amount and the conditional block. Frame5 is disabled as a whole,
    // which takes all its fields with it, and the direct amount goes back to 0.00 on either
    // choice.
    const bool direct = Option2[0]->isChecked();
    Text5->setEnabled(direct);
    Frame5->setEnabled(!direct);
    Text5->setText(QStringLiteral("0.00"));
    if (direct) {
        Text5->setFocus();
        Text5->selectAll();
    }
}

void BatchAdjustmentPanel::option3Changed()
{
    // Only the per-unit choice turns off the reference, percentage and limit fields; they stay
    // enabled for the percentage as well as for the fixed sum.
    const bool units = Option3[0]->isChecked();
    Combo5->setEnabled(units);
    Text7->setEnabled(units);
    for (QWidget* w : std::initializer_list<QWidget*>{Combo6, Text8, Check9[0], Check9[1], Text9, Text10})
        w->setEnabled(!units);
    // The fixed sum is typed only with its own choice.
    Text25->setEnabled(Option3[2]->isChecked());
}

void BatchAdjustmentPanel::Command20_Click()
{
    // Lists the roster rows that match the filter and ticks them all. The work is done on the
    // panel's copy of the rows; nothing is written until Command18_Click.
    emptyList();
    const QString structure = Combo4->currentIndex() < 0 ? QString() : Combo4->currentText();
    const QStringList posts = selectedTexts(List4);
    const QStringList categories = selectedTexts(List5);
    for (const RosterGridEntry& r : host_.RosterGridEntries()) {
        // Structures are matched by their text. With nothing chosen the wanted text is empty, so
        // employees without a structure are the ones listed.
        if (r.structure != structure)
            continue;
        // An employee needs both a selected post and a selected category. With posts selected but
        // no category, nobody is listed unless Check11 switches this test off.
        if (!Check11->isChecked() && !(posts.contains(r.postName.trimmed()) && categories.contains(r.category.trimmed())))
            continue;
        // Rows() counts the heading, so it is both the index of the new row and its running
        // number: with just the heading it is 1, and the first employee becomes row 1, numbered 1.
        const int row = MSFlexGrid7->Rows();
        MSFlexGrid7->setRows(row + 1);
        const QStringList cells{QString::number(row), kTickedMark, r.deptText, r.postName, r.staffNo, r.name, r.category, r.structure,
                                r.lastYearAverage, QString::number(r.membershipId)};
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid7->setTextMatrix(row, c, cells[c]);
        // The row data carries the membership id that Command18_Click uses to identify the
        // employee.
        MSFlexGrid7->setRowData(row, r.membershipId);
    }
}

void BatchAdjustmentPanel::tickAll()
{
    // The button's caption is the only record of the state: it names what the next click does.
    // With "全部不选" showing, a click clears all ticks and the caption becomes "选择全部".
    const bool tick = Command21->text() != QStringLiteral("全部不选");
    for (int r = 1; r < MSFlexGrid7->Rows(); ++r)
        MSFlexGrid7->setTextMatrix(r, 1, tick ? kTickedMark : kUntickedMark);
    Command21->setText(tick ? QStringLiteral("全部不选") : QStringLiteral("选择全部"));
}

void BatchAdjustmentPanel::gridClicked()
{
    const int r = MSFlexGrid7->Row();
    // Only the tick column of the data rows reacts; row 0 is the heading.
    if (MSFlexGrid7->Col() != 1 || r < 1)
        return;
    MSFlexGrid7->setTextMatrix(r, 1, MSFlexGrid7->TextMatrix(r, 1) == kTickedMark ? kUntickedMark : kTickedMark);
}

void BatchAdjustmentPanel::Command18_Click()
{
    // Collects the ticked employees once and then follows one of three paths, by the chosen kind:
    // a new structure, the daily wage, or a single item. Each path returns or finishes on its own,
    // and the start month is checked before any of them.
    if (!ValidStartMonth(Text4->text())) {
        exeMessage(kBadStartMonthMessage);
        return;
    }
    // The end date of each membership as listed goes along with the employee, giving the batch
    // functions the state the user was looking at.
    const QHash<qint64, QDate> ends = listedEnds(host_);
    std::vector<BatchMember> members;
    // Starts after the heading. Staff number, name, average and structure come from the cells as
    // displayed, the id from the row data.
    for (int r = 1; r < MSFlexGrid7->Rows(); ++r)
        if (MSFlexGrid7->TextMatrix(r, 1) == kTickedMark)
            members.push_back({MSFlexGrid7->RowData(r), MSFlexGrid7->TextMatrix(r, 4), MSFlexGrid7->TextMatrix(r, 5),
                               LeadingNumber(MSFlexGrid7->TextMatrix(r, 8)), MSFlexGrid7->TextMatrix(r, 7),
                               ends.value(MSFlexGrid7->RowData(r))});
    const QDate today = GetServerDate().date();
    try {
        Database& db = MainConnection();
        if (Option1[0]->isChecked()) {
            if (Combo7->currentIndex() < 0) {
                exeMessage(QStringLiteral("请选择新工资结构"));
                return;
            }
            // Nothing ticked: the click ends here silently, with the panel still open.
            if (members.empty())
                return;
            HourglassCursor wait;
            const BatchOutcome out = AdoptStructure(db, members, chosenStructureId(Combo7), Combo7->currentText(), Check6->isChecked(),
                                                    Text4->text().trimmed(), today);
            // Only employees reported as done get the new structure name in the roster; skipped
            // ones keep theirs and are named in the message below.
            for (qint64 id : out.done)
                host_.SetRosterStructure(id, Combo7->currentText());
            ProgressBar2->setValue(ProgressBar2->maximum());
            hide();
            reportSkipped(out);
            return;
        }
        if (Option1[2]->isChecked()) {
            HourglassCursor wait;
            // Uses the formula as it stands in the box, saved or not, with the item lines of the
            // structure chosen in Combo4 read afresh.
            const BatchOutcome out = RunDailyWage(db, members, Text16->toPlainText(), ReadStructureLines(db, chosenStructureId(Combo4)));
            hide();
            reportSkipped(out);
            return;
        }
        // A list can have a current item that is not selected, so both are checked before its text
        // is used.
        QListWidgetItem* item = List6->currentItem();
        if (!item || !item->isSelected()) {
            exeMessage(QStringLiteral("请选择要调整的工资项目"));
            return;
        }
        if (!Dialogs::Ask(QStringLiteral("确认要调整") + item->text() + QStringLiteral("项目的标准？"), Dialogs::ExeTitle()))
            return;
        // All fields are copied, including those of disabled boxes; direct and basis tell which of
        // them belong to the user's choice.
        SingleItemAdjustment a;
        // Takes the code back out of the "code name" text, so "101 基本工资" gives "101".
        a.itemCode = CodeBeforeBlank(item->text());
        a.keepHistory = Check7->isChecked();
        a.direct = Option2[0]->isChecked();
        a.directAmount = boxNumber(Text5);
        a.fixedBase = Option4[1]->isChecked();
        a.baseAmount = boxNumber(Text6);
        // The fixed sum is what remains when neither of the first two buttons is on.
        a.basis = Option3[0]->isChecked() ? AdjustBasis::Units : Option3[1]->isChecked() ? AdjustBasis::Percentage : AdjustBasis::FixedSum;
        // With nothing chosen, unitsBy keeps its default; the blank entry of the box gives an
        // empty text.
        if (Combo5->currentIndex() >= 0)
            a.unitsBy = Combo5->currentText();
        a.perUnit = boxNumber(Text7);
        a.reference = Combo6->currentIndex() < 0 ? QString() : Combo6->currentText();
        a.percent = boxNumber(Text8);
        a.raiseToMinimum = Check9[0]->isChecked();
        a.capAtMaximum = Check9[1]->isChecked();
        a.minimum = boxNumber(Text9);
        a.maximum = boxNumber(Text10);
        a.fixedSum = boxNumber(Text25);
        a.upper = boxNumber(Text11);
        a.lower = boxNumber(Text12);
        a.precision = Combo8->currentText();
        a.month = Text4->text().trimmed();
        if (a.direct) {
            // A direct amount of 0 may be meant or may be a box left at its default, so it needs a
            // second confirmation.
            if (a.directAmount == 0 &&
                !Dialogs::Ask(QStringLiteral("确认") + item->text() + QStringLiteral("项目调整后的标准为0元？"), Dialogs::ExeTitle()))
                return;
        } else if (const auto problem = CheckConditionalAdjustment(a)) {
            // The check hands back the message to show, or nothing if the settings are usable. At
            // this point no employee has been changed.
            exeMessage(*problem);
            return;
        }
        HourglassCursor wait;
        const BatchOutcome out = RunSingleItemAdjustment(db, members, a, today);
        hide();
        reportSkipped(out);
    } catch (const AppError& e) {
        // hide() is not reached after an error, so the panel stays open with the entries as typed.
        exeMessage(e.message());
    }
}

void BatchAdjustmentPanel::InsertFormulaText(const QString& text)
{
    // textCursor() returns a copy, so the changed cursor has to be set back. An existing selection
    // is replaced, which lets a click on an item swap a name marked by SelectNameAtCaret.
    QTextCursor c = Text16->textCursor();
    c.insertText(text);
    Text16->setTextCursor(c);
    Text16->setFocus();
}

void BatchAdjustmentPanel::SelectNameAtCaret()
{
    // Marks the whole item name around the click, so the next inserted text replaces it. In
    // "基本工资/22" a click between 本 and 工 gives p = 2 and at = 1; from runs down to 0, to stops at 4
    // before the slash, and "基本工资" is selected.
    QTextCursor c = Text16->textCursor();
    const QString text = Text16->toPlainText();
    const int p = c.position();
    // A click at the very end leaves the caret alone, so text can be appended there. It also
    // covers an empty box and keeps the index below within the text.
    if (p >= text.size())
        return;
    // Looks at the character before the caret. In "基本工资/22" the caret right after 资 still selects
    // the name, while right after the slash it selects nothing. At the start there is none before
    // it, so the first one is used.
    const int at = p == 0 ? 0 : p - 1;
    if (!isWageNameChar(text[at]) || text[at] == u'\n')
        return;
    // The range is half open: from is the first character of the name, to is one past the last.
    // Both searches stop at a line break, so a name does not run over two lines.
    int from = at, to = at + 1;
    while (from > 0 && isWageNameChar(text[from - 1]) && text[from - 1] != u'\n')
        --from;
    while (to < text.size() && isWageNameChar(text[to]) && text[to] != u'\n')
        ++to;
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    Text16->setTextCursor(c);
    Text16->setFocus();
}

void BatchAdjustmentPanel::deleteAtCaret(bool before)
{
    // Serves both the back and the delete button. A selection is removed whichever was pressed;
    // otherwise one character before or after the caret is selected and removed.
    QTextCursor c = Text16->textCursor();
    if (!c.hasSelection()) {
        // With no character on the wanted side there is nothing to delete.
        if (before ? c.atStart() : c.atEnd())
            return;
        c.movePosition(before ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
    Text16->setTextCursor(c);
}

void BatchAdjustmentPanel::saveFormula()
{
    // Stores the typed formula for the chosen structure, provided the box was filled from that
    // same structure.
    const qint64 id = chosenStructureId(Combo4);
    if (id == 0) {
        exeMessage(QStringLiteral("请选择工资结构"));
        return;
    }
    try {
        if (formulaStructure_ != id) {
            exeMessage(kDailyWageFormulaChangedMessage);  // the formula shown is not this structure's
            return;
        }
        // Passes the formula as it was read together with the new text, so the save knows which
        // version the edit started from.
        SaveDailyWageFormula(MainConnection(), id, shownFormula_, Text16->toPlainText());
        // The saved text becomes the new baseline, so choosing another structure no longer asks
        // about unsaved typing. If the save throws, the old baseline stays.
        shownFormula_ = Text16->toPlainText();
    } catch (const AppError& e) {
        exeMessage(e.message());
    }
}

// ---- Picture2

UniformSetupPanel::UniformSetupPanel(RosterBatchHost& host, QWidget* parent) : RosterBatchPanel(parent), host_(host)
{
    // The employee list follows the post and category lists, while the grid just displays the
    // chosen structure. Nothing is stored until Command3_Click.
    setObjectName(QStringLiteral("Picture2"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("统一设置员工工资福利"), this));
    outer->addWidget(new QLabel(QStringLiteral("你现在的操作是：统一设置工资结构"), this));
    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("工资结构"), this));
    Combo1 = Make::Named(new QComboBox(this), QStringLiteral("Combo1"));
    top->addWidget(Combo1, 1);
    top->addWidget(new QLabel(QStringLiteral("开始执行年月"), this));
    Text1 = Make::Edit(this, QStringLiteral("Text1"));
    // Room for the whole month "YYYYMM" however the row is squeezed.
    Text1->setMinimumWidth(Text1->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 24);
    top->addWidget(Text1);

    auto* lists = new QGridLayout;
    outer->addLayout(lists, 1);
    // Builds one filter list with its "all" box and assigns them to the members passed by
    // reference. Each list takes two grid columns: for c = 2 the caption is in column 4, the box
    // in column 5, and the list spans both.
    const auto column = [&](int c, const QString& caption, QCheckBox*& all, QListWidget*& list, const QString& checkName,
                            const QString& listName) {
        lists->addWidget(new QLabel(caption, this), 0, 2 * c);
        all = Make::Check(this, checkName, QStringLiteral("全部"));
        lists->addWidget(all, 0, 2 * c + 1);
        list = multiList(listName, this);
        lists->addWidget(list, 1, 2 * c, 1, 2);
    };
    column(0, QStringLiteral("岗位"), Check13, List2, QStringLiteral("Check13"), QStringLiteral("List2"));
    column(1, QStringLiteral("员工类别"), Check14, List3, QStringLiteral("Check14"), QStringLiteral("List3"));
    column(2, QStringLiteral("员工"), Check10, List9, QStringLiteral("Check10"), QStringLiteral("List9"));
    MSFlexGrid5 = Make::Grid(this, QStringLiteral("MSFlexGrid5"));
    // Tall enough for its eleven title rows, a scroll bar and a spare line for the style's frames; wide
    // enough for several lines.
    MSFlexGrid5->setRows(11);
    int gridHeight = 2 * MSFlexGrid5->frameWidth() + MSFlexGrid5->horizontalScrollBar()->sizeHint().height();
    // Rows 0 to 10 exist, but the loop runs to 11; min(r, 10) then counts the last row twice,
    // which is the spare line. Row heights are in twips and are converted to pixels.
    for (int r = 0; r <= 11; ++r)
        gridHeight += MSFlexGrid5->RowHeight(std::min(r, 10)) / kTwipsPerPixel;
    MSFlexGrid5->setMinimumSize(640, gridHeight);
    outer->addWidget(MSFlexGrid5, 1);
    outer->addWidget(new QLabel(QStringLiteral("【注】此设置只针对没有设置工资结构的员工。"), this));
    ProgressBar1 = Make::Named(new QProgressBar(this), QStringLiteral("ProgressBar1"));
    outer->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    Command3[0] = Make::Button(this, QStringLiteral("Command3_0"), QStringLiteral("确定"));
    Command3[1] = Make::Button(this, QStringLiteral("Command3_1"), QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(Command3[0]);
    buttons->addWidget(Command3[1]);
    outer->addLayout(buttons);

    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { structureChosen(); });
    // Listens to the selection instead of clicks, so the "all" boxes, which select from code, also
    // refresh the employee list.
    connect(List2, &QListWidget::itemSelectionChanged, this, [this] { 统一设置员工列表(); });
    connect(List3, &QListWidget::itemSelectionChanged, this, [this] { 统一设置员工列表(); });
    connect(Check13, &QCheckBox::clicked, this, [this](bool on) { selectEveryEntry(List2, on); });
    connect(Check14, &QCheckBox::clicked, this, [this](bool on) { selectEveryEntry(List3, on); });
    connect(Check10, &QCheckBox::clicked, this, [this](bool on) { selectEveryEntry(List9, on); });
    connect(Command3[0], &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command3[1], &QPushButton::clicked, this, [this] { hide(); });
    if (HasMainConnection())
        Text1->setText(currentMonthText());
    hide();
}

void UniformSetupPanel::LoadStructures()
{
    fillStructures(Combo1, true);
}

void UniformSetupPanel::Open()
{
    // Clearing and filling the two lists would otherwise run the employee list's rebuild through
    // their selection signals. The blockers last until Open returns.
    const QSignalBlocker b2(List2), b3(List3);
    List2->clear();
    List3->clear();
    List9->clear();
    Check13->setChecked(false);
    Check14->setChecked(false);
    Check10->setChecked(false);
    for (const RosterGridEntry& r : host_.RosterGridEntries()) {
        addDistinct(List2, r.postName.trimmed());
        addDistinct(List3, r.category.trimmed());
    }
    MSFlexGrid5->setRows(11);
    // Drops the item columns of the structure shown before; column 0 with the row titles stays.
    MSFlexGrid5->setCols(1);
    Combo1->setCurrentIndex(-1);
    show();
    raise();
}

void UniformSetupPanel::统一设置员工列表()
{
    // Rebuilt from scratch on each change of the filters, which also loses any employee selection
    // made so far. UniformSetupMembers decides who is listed; this method just converts the roster
    // rows for it.
    List9->clear();
    std::vector<UniformCandidate> rows;
    for (const RosterGridEntry& r : host_.RosterGridEntries())
        rows.push_back({r.membershipId, r.staffNo, r.name, r.postName, r.category, r.structure});
    for (const UniformCandidate& c : UniformSetupMembers(rows, selectedTexts(List2), selectedTexts(List3))) {
        // Passing List9 as the parent appends the entry to it. The tab separates number and name,
        // and Command3_Click splits the text there again; the membership id travels as item data.
        auto* item = new QListWidgetItem(c.staffNo + u'\t' + c.name, List9);
        item->setData(Qt::UserRole, c.membership);
    }
}

void UniformSetupPanel::structureChosen()
{
    // Shows the structure turned on its side: each attribute is a row and each pay item a column,
    // added one by one to the right of the titles.
    if (Combo1->currentIndex() < 0)
        return;
    HourglassCursor wait;
    MSFlexGrid5->setRows(11);
    MSFlexGrid5->setCols(1);
    MSFlexGrid5->setFixedRows(1);
    MSFlexGrid5->setFixedCols(1);
    const QStringList titles{QStringLiteral("项目编号"), QStringLiteral("工资项目"), QStringLiteral("打印显示"), QStringLiteral("应发项"),
                             QStringLiteral("计税项"), QStringLiteral("减项"), QStringLiteral("参数项"), QStringLiteral("标准"),
                             QStringLiteral("发放日期"), QStringLiteral("公式"), QStringLiteral("精度")};
    for (int r = 0; r < titles.size(); ++r)
        MSFlexGrid5->setTextMatrix(r, 0, titles[r]);
    try {
        const auto mark = [](bool b) { return b ? kTickedMark : kUntickedMark; };
        for (const StructureLine& l : AllStructureLines(MainConnection(), chosenStructureId(Combo1))) {
            const int c = MSFlexGrid5->Cols();
            MSFlexGrid5->setCols(c + 1);
            // The order must match the titles above row by row. A missing pay day is displayed as
            // 0, and an empty precision as 分.
            const QStringList cells{l.code, l.name, mark(l.shown), mark(l.gross), mark(l.taxed), mark(l.deduction),
                                    mark(l.parameter), FixedText(l.amount, 2), QString::number(l.payDay.value_or(0)), l.formula,
                                    l.precision.isEmpty() ? QStringLiteral("分") : l.precision};
            for (int r = 0; r < cells.size(); ++r)
                MSFlexGrid5->setTextMatrix(r, c, cells[r]);
        }
    } catch (const AppError& e) {
        exeMessage(e.message());
    }
}

void UniformSetupPanel::Command3_Click()
{
    // Applies the chosen structure to the selected employees, then brings roster and list into
    // line with what was really done. Unselected employees in List9 are left out.
    if (Combo1->currentIndex() < 0) {
        Dialogs::Message(QStringLiteral("请选择工资结构"));
        Combo1->setFocus();
        return;
    }
    const QHash<qint64, QDate> ends = listedEnds(host_);
    std::vector<BatchMember> members;
    for (int i = 0; i < List9->count(); ++i) {
        const QListWidgetItem* item = List9->item(i);
        if (item->isSelected()) {
            // Listed as members without a structure.
            const qint64 id = item->data(Qt::UserRole).toLongLong();
            // Takes number and name back from the two sides of the tab. The last year's average is
            // passed as 0 and the present structure as empty.
            members.push_back({id, item->text().section(u'\t', 0, 0), item->text().section(u'\t', 1), 0, QString(), ends.value(id)});
        }
    }
    if (members.empty())
        return;
    // In Qt a range from 0 to 0 turns the bar into a busy indicator. With one employee listed the
    // maximum is therefore 1, not 0.
    ProgressBar1->setRange(0, std::max(1, List9->count() - 1));
    try {
        HourglassCursor wait;
        const BatchOutcome out = UniformSetup(MainConnection(), members, chosenStructureId(Combo1), Combo1->currentText(), Text1->text(),
                                              GetServerDate().date());
        ProgressBar1->setValue(ProgressBar1->maximum());
        for (qint64 id : out.done)
            host_.SetRosterStructure(id, Combo1->currentText());
        // Runs backwards, because removing an entry moves the later ones up. takeItem hands over
        // ownership, so the entry must be deleted here. Employees not in done stay listed.
        for (int i = List9->count() - 1; i >= 0; --i)
            if (std::find(out.done.begin(), out.done.end(), List9->item(i)->data(Qt::UserRole).toLongLong()) != out.done.end())
                delete List9->takeItem(i);
        // The success message depends on the number changed, so a run that changed nothing reports
        // just those skipped.
        if (out.changed > 0)
            Dialogs::Message(kUniformSetupDoneMessage);
        reportSkipped(out);
    } catch (const AppError& e) {
        exeMessage(e.message());
    }
}

// ---- Picture8

PayOverviewPanel::PayOverviewPanel(RosterBatchHost& host, QWidget* parent) : RosterBatchPanel(parent), host_(host)
{
    // Choosing a structure sets up the columns; the refresh button then loads the month's rows.
    // Text18 is a single edit moved from cell to cell, and table_ holds the data behind the grid.
    setObjectName(QStringLiteral("Picture8"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("员工工资福利一览表"), this));
    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("请选择工资结构"), this));
    Combo2 = Make::Named(new QComboBox(this), QStringLiteral("Combo2"));
    top->addWidget(Combo2, 1);
    top->addWidget(new QLabel(QStringLiteral("截止年月"), this));
    const QString stepCaptions[4] = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("-")};
    for (int i = 0; i < 2; ++i) {
        Text3[i] = Make::Edit(this, QStringLiteral("Text3_%1").arg(i));
        Text3[i]->setReadOnly(true);  // set by the step buttons only, so the month is always YYYYMM
        top->addWidget(Text3[i]);
        for (int k = 0; k < 2; ++k) {
            // Numbers the step buttons 0 to 3: year up, year down, month up, month down. stepMonth
            // decides by this number.
            const int index = 2 * i + k;
            Command7[index] = Make::Button(this, QStringLiteral("Command7_%1").arg(index), stepCaptions[index]);
            top->addWidget(Command7[index]);
            connect(Command7[index], &QPushButton::clicked, this, [this, index] { stepMonth(index); });
        }
    }
    MSFlexGrid6 = Make::Grid(this, QStringLiteral("MSFlexGrid6"));
    outer->addWidget(MSFlexGrid6, 1);
    // A child of the grid's viewport, so it lies over the cells and its geometry uses the same
    // coordinates as the cell rectangles.
    Text18 = Make::Edit(MSFlexGrid6->viewport(), QStringLiteral("Text18"));
    Text18->hide();
    errorsBox = Make::MultiLine(this, QStringLiteral("errorsBox"));
    errorsBox->setReadOnly(true);
    errorsBox->setMaximumHeight(80);
    errorsBox->hide();
    outer->addWidget(errorsBox);
    auto* bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    Check15 = Make::Check(this, QStringLiteral("Check15"), QStringLiteral("原有数据保存为历史数据"));
    bottom->addWidget(Check15);
    bottom->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    DTPicker3 = Make::Named(new QDateEdit(this), QStringLiteral("DTPicker3"));
    DTPicker3->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPicker3->setCalendarPopup(true);
    bottom->addWidget(DTPicker3);
    bottom->addWidget(new QLabel(QStringLiteral("请输入姓名"), this));
    Text20 = Make::Edit(this, QStringLiteral("Text20"));
    bottom->addWidget(Text20);
    Command30 = Make::Button(this, QStringLiteral("Command30"), QStringLiteral("快速定位"));
    bottom->addWidget(Command30);
    const QString captions[4] = {QStringLiteral("打印(&P)"), QStringLiteral("输出(&O)"), QStringLiteral("关闭(&C)"), QStringLiteral("刷新列表(&K)")};
    for (int i = 0; i < 4; ++i) {
        Command2[i] = Make::Button(this, QStringLiteral("Command2_%1").arg(i), captions[i]);
        bottom->addWidget(Command2[i]);
    }

    // Falls back to the local date when there is no connection, so the month boxes hold a valid
    // month in either case.
    const QDate today = HasMainConnection() ? GetServerDate().date() : QDate::currentDate();
    Text3[0]->setText(today.toString(QStringLiteral("yyyy")));
    Text3[1]->setText(today.toString(QStringLiteral("MM")));
    DTPicker3->setDate(today);

    connect(Combo2, qOverload<int>(&QComboBox::activated), this, [this] { structureChosen(); });
    SetClickKind(MSFlexGrid6, ClickKind::Edits);
    connect(MSFlexGrid6, &FlexGrid::Click, this, [this] { MSFlexGrid6_Click(); });
    // The editor is a separate widget that does not scroll along with the cells, so both scroll
    // bars have to move it.
    connect(MSFlexGrid6->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followEditor(); });
    connect(MSFlexGrid6->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { followEditor(); });
    // Enter (13) saves and is swallowed by returning 0. Other keys pass through GetKeyascii with
    // the present text, except in a read-only editor, where they go on unchanged.
    OnKeyPress(Text18, [this](int key) {
        if (key == 13) {
            SaveEditor();
            return 0;
        }
        return Text18->isReadOnly() ? key : GetKeyascii(key, Text18->text());
    });
    // The arrow keys move the editor over the item cells of the data rows.
    Text18->installEventFilter(new KeyReleaseFilter(this, [this](int key) {
        if (!Text18->isVisible())
            return;
        // Item columns run from 3 to Cols() - 4, because gross, net and the hidden key stand at
        // the end. With 5 items there are 11 columns, the items being 3 to 7. Data rows begin at
        // 2.
        const int r = MSFlexGrid6->Row(), c = MSFlexGrid6->Col();
        if (key == Qt::Key_Left && c > 3)
            MSFlexGrid6->setCol(c - 1);
        else if (key == Qt::Key_Right && c < MSFlexGrid6->Cols() - 4)
            MSFlexGrid6->setCol(c + 1);
        else if (key == Qt::Key_Up && r > 2)
            MSFlexGrid6->setRow(r - 1);
        else if (key == Qt::Key_Down && r < MSFlexGrid6->Rows() - 1)
            MSFlexGrid6->setRow(r + 1);
        else
            return;
        // The grid's cell has already moved here. The click handler asks about an unsaved amount
        // and, if the user wants to keep it, moves the grid back.
        MSFlexGrid6_Click();
    }));
    connect(Command30, &QPushButton::clicked, this, [this] { quickFind(); });
    // The payslip type name is read from the database for the subtitle, so printing sits in a try
    // block as well.
    connect(Command2[0], &QPushButton::clicked, this, [this] {
        try {
            PrintGrid(*MSFlexGrid6, Printer::vbTwips, QStringLiteral("员工工资福利一览表"),
                      payslipTypeName(host_.CurrentPayslipTypeCode()) + u' ' + Text3[0]->text() + QStringLiteral("年") + Text3[1]->text() + QStringLiteral("月"),
                      true, 1);
        } catch (const AppError& e) {
            exeMessage(e.message());
        }
    });
    connect(Command2[1], &QPushButton::clicked, this, [this] {
        auto* dialog = new frmToExcel(this);
        // The dialog is shown without blocking and frees itself when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->Config(*MSFlexGrid6, QStringLiteral("一览表"), QStringLiteral("员工工资福利一览表"));
        dialog->show();
    });
    connect(Command2[2], &QPushButton::clicked, this, [this] { hide(); });
    connect(Command2[3], &QPushButton::clicked, this, [this] {
        // Reloading replaces the cell under the editor, so the question about an unsaved amount
        // comes before anything is cleared.
        if (!mayDropTypedAmount())
            return;
        HourglassCursor wait;
        closeEditor();
        一览表();
    });
    // Gives the grid its empty starting state. It touches Combo2, Text18 and the grid, so it has
    // to come after all of them exist.
    Activated();
    hide();
}

// Destroying table_ needs the full PayOverviewTable type, which is known here.
PayOverviewPanel::~PayOverviewPanel() = default;

void PayOverviewPanel::LoadStructures()
{
    fillStructures(Combo2, false);
}

void PayOverviewPanel::Open()
{
    // Each opening starts with an empty table and no chosen structure.
    Activated();
    show();
    raise();
}

void PayOverviewPanel::Activated()
{
    // Returns to two heading rows and three fixed columns, and drops the loaded table, the open
    // editor and the row mark without asking about a typed amount.
    MSFlexGrid6->setRows(2);
    MSFlexGrid6->setCols(3);
    MSFlexGrid6->setFixedRows(2);
    MSFlexGrid6->setFixedCols(3);
    const QString heads[3] = {QStringLiteral("序"), QStringLiteral("部门"), QStringLiteral("员工")};
    const int widths[3] = {400, 1200, 1600};
    MSFlexGrid6->setMergeCells(FlexGrid::flexMergeRestrictColumns);
    for (int c = 0; c < 3; ++c) {
        // Both heading rows get the same text so that they can merge into one tall cell.
        MSFlexGrid6->setTextMatrix(0, c, heads[c]);
        MSFlexGrid6->setTextMatrix(1, c, heads[c]);
        MSFlexGrid6->setColWidth(c, widths[c]);
        // 序 is a number: its header merges, its lines never do.
        if (c == 0)
            MSFlexGrid6->setMergeHeaderCol(c, true);
        else
            MSFlexGrid6->setMergeCol(c, true);
    }
    Combo2->setCurrentIndex(-1);
    closeEditor();
    // Without a table, itemColumn answers -1 for every column, so no editor can open, and 一览表 asks
    // for a choice first.
    table_.reset();
    markedRow_ = 0;
}

bool PayOverviewPanel::mayDropTypedAmount()
{
    // Nothing can be lost if the editor is closed or read-only, or if its cell no longer exists in
    // the grid. The range checks also protect the cell read below.
    if (!editorOpen_ || Text18->isReadOnly() || editorRow_ < 2 || editorRow_ >= MSFlexGrid6->Rows() ||
        editorCol_ >= MSFlexGrid6->Cols())
        return true;
    // Unchanged as SaveEditor sees it: the same text, or the same amount.
    const QString shown = MSFlexGrid6->TextMatrix(editorRow_, editorCol_);
    if (Text18->text().trimmed() == shown.trimmed())
        return true;
    // Compares as numbers, so "1200" typed over "1200.00" counts as unchanged. Text that is not a
    // number does not match and leads to the question.
    if (const auto typed = ParseTypedNumber(Text18->text()); typed && *typed == LeadingNumber(shown))
        return true;
    return Dialogs::Ask(kReopenPayQuestion);
}

void PayOverviewPanel::followEditor()
{
    // Keeps the editor on its cell while the grid scrolls, and does nothing when no editor is open
    // or its cell is gone.
    if (!editorOpen_ || editorRow_ < 2 || editorRow_ >= MSFlexGrid6->Rows() || editorCol_ >= MSFlexGrid6->Cols())
        return;
    const QRect cell = MSFlexGrid6->cellRect(editorRow_, editorCol_, Text18->parentWidget());
    // Once the centre of the cell is out of view the editor is hidden but not closed: editorOpen_
    // stays true, so it reappears with its typed text when the cell is scrolled back.
    if (!cell.isValid() || !MSFlexGrid6->viewport()->rect().contains(cell.center())) {
        Text18->hide();
        return;
    }
    Text18->setGeometry(cell);
    Text18->show();
}

void PayOverviewPanel::closeEditor()
{
    // The flag, not the visibility, says whether an amount is being edited, since followEditor
    // also hides the box. After this, mayDropTypedAmount has nothing to ask about.
    editorOpen_ = false;
    Text18->hide();
}

void PayOverviewPanel::structureChosen()
{
    if (!mayDropTypedAmount()) {
        // Puts the box back to the structure the grid is showing, found by its text; if none was
        // shown yet, findText gives -1 and the box is left without a choice.
        Combo2->setCurrentIndex(Combo2->findText(shownStructure_));
        return;
    }
    closeEditor();
    if (Combo2->currentIndex() < 0)
        return;
    try {
        // The columns are read before the old table is replaced, so after an error table_ still
        // holds the former one.
        table_ = std::make_unique<PayOverviewTable>(OverviewColumns(MainConnection(), chosenStructureId(Combo2)));
    } catch (const AppError& e) {
        exeMessage(e.message());
        return;
    }
    shownStructure_ = Combo2->currentText();
    const auto& cols = table_->columns();
    const int n = int(cols.size());
    // Removes the rows of the previous structure; the new table has no employees until 一览表 loads
    // them.
    MSFlexGrid6->setRows(2);
    // Three fixed columns, one per item, then gross, net and the membership id. With 5 items that
    // is 11 columns: items 3 to 7, gross 8, net 9 and the id in 10.
    MSFlexGrid6->setCols(3 + n + 3);
    for (int i = 0; i < n; ++i) {
        MSFlexGrid6->setTextMatrix(0, 3 + i, cols[size_t(i)].code);
        MSFlexGrid6->setTextMatrix(1, 3 + i, cols[size_t(i)].name);
        // Widths are in twips: the name's width plus 90, but at least 900.
        MSFlexGrid6->setColWidth(3 + i, std::max(900, MSFlexGrid6->textWidthTwips(cols[size_t(i)].name) + 90));
        // Equal amounts in neighbouring rows must not merge into one cell, as departments do.
        MSFlexGrid6->setMergeCol(3 + i, false);
    }
    for (int k = 0; k < 2; ++k) {
        const QString head = k == 0 ? QStringLiteral("应发") : QStringLiteral("实发");
        MSFlexGrid6->setTextMatrix(0, 3 + n + k, head);
        MSFlexGrid6->setTextMatrix(1, 3 + n + k, head);
        MSFlexGrid6->setMergeHeaderCol(3 + n + k, true);  // amounts: the header merges, the lines never do
        MSFlexGrid6->setColWidth(3 + n + k, 1000);
    }
    MSFlexGrid6->setTextMatrix(0, 3 + n + 2, QString());
    MSFlexGrid6->setTextMatrix(1, 3 + n + 2, QString());
    // The last column holds the membership id and is hidden by its zero width.
    MSFlexGrid6->setColWidth(3 + n + 2, 0);
    markedRow_ = 0;
}

void PayOverviewPanel::一览表()
{
    // Loads the chosen month into table_ and redraws all rows. It needs both a chosen structure
    // and the table set up by structureChosen.
    if (Combo2->currentIndex() < 0 || !table_) {
        Dialogs::Message(QStringLiteral("请选择一览表"));
        return;
    }
    // Returns silently when the host has no current payslip type.
    if (host_.CurrentPayslipTypeCode().isEmpty())
        return;
    try {
        // The month is passed as YYYYMM, put together from the two boxes, so "2024" and "03" give
        // "202403".
        table_->Load(MainConnection(), Combo2->currentText(), host_.CurrentPayslipTypeCode(), Text3[0]->text() + Text3[1]->text(),
                     GetServerDate().date());
    } catch (const AppError& e) {
        exeMessage(e.message());
        return;
    }
    // Table row r stands in grid row 2 + r. showRow, SaveEditor and the click handler all rely on
    // this offset.
    MSFlexGrid6->setRows(2 + int(table_->rows().size()));
    for (int r = 0; r < int(table_->rows().size()); ++r) {
        MSFlexGrid6->setTextMatrix(2 + r, 0, QString::number(r + 1));
        showRow(r);
    }
    markedRow_ = 0;
    // The box shows the problems of the latest load and disappears when there are none.
    errorsBox->setPlainText(table_->errors().join(u'\n'));
    errorsBox->setVisible(!table_->errors().isEmpty());
}

void PayOverviewPanel::showRow(int r)
{
    // Rewrites one employee's whole line from table_, including gross and net. The running number
    // in column 0 is set by 一览表 alone.
    const OverviewRow& row = table_->rows()[size_t(r)];
    const int g = 2 + r;
    const int n = int(table_->columns().size());
    MSFlexGrid6->setTextMatrix(g, 1, row.deptText);
    MSFlexGrid6->setTextMatrix(g, 2, row.staffText);
    for (int i = 0; i < n; ++i)
        MSFlexGrid6->setTextMatrix(g, 3 + i, row.amounts[size_t(i)] ? FixedText(*row.amounts[size_t(i)], 2) : QString());
    MSFlexGrid6->setTextMatrix(g, 3 + n, FixedText(row.gross, 2));
    MSFlexGrid6->setTextMatrix(g, 4 + n, FixedText(row.net, 2));
    MSFlexGrid6->setTextMatrix(g, 5 + n, QString::number(row.membership));
}

int PayOverviewPanel::itemColumn(int gridCol) const
{
    // Turns a grid column into an index of table_->columns(), or -1 for anything that is not an
    // item. With 5 items, column 3 gives 0, column 7 gives 4, and column 8, the gross total, gives
    // -1.
    if (!table_)
        return -1;
    const int i = gridCol - 3;
    return i >= 0 && i < int(table_->columns().size()) ? i : -1;
}

void PayOverviewPanel::MSFlexGrid6_Click()
{
    // Opens the editor on the grid's current cell. Besides mouse clicks, the arrow keys,
    // SaveEditor and quickFind call it after moving that cell, so editorRow_ and editorCol_ still
    // name the cell being left.
    const int r = MSFlexGrid6->Row();
    const int c = MSFlexGrid6->Col();
    const int item = itemColumn(c);
    // The editor stands on item cells only; the employee, total and key columns are no pay items.
    if (!mayDropTypedAmount()) {
        // The typed amount stays, with the grid on its cell.
        MSFlexGrid6->setRow(editorRow_);
        MSFlexGrid6->setCol(editorCol_);
        followEditor();
        Text18->setFocus();
        return;
    }
    // The order of the tests matters: an item index of 0 or more proves that table_ exists, so its
    // rows can be counted safely afterwards.
    if (item < 0 || r < 2 || r - 2 >= int(table_->rows().size())) {
        closeEditor();
        return;
    }
    editorRow_ = r;
    editorCol_ = c;
    if (markedRow_ != r) {
        // Colours the new row and clears the old one in the same pass, from the employee column to
        // the last before the hidden key. The old row's number is checked because the grid may
        // have fewer rows by now.
        for (int col = 2; col <= MSFlexGrid6->Cols() - 2; ++col) {
            MSFlexGrid6->setCellBackColorAt(r, col, 0xFF8080);
            if (markedRow_ >= 2 && markedRow_ < MSFlexGrid6->Rows())
                MSFlexGrid6->setCellBackColorAt(markedRow_, col, FlexGrid::kNoColor);
        }
        markedRow_ = r;
    }
    MSFlexGrid6->Refresh();
    Text18->setGeometry(MSFlexGrid6->cellRect(r, c, Text18->parentWidget()));
    Text18->setText(MSFlexGrid6->TextMatrix(r, c));
    const StructureLine& line = table_->columns()[size_t(item)];
    // An item with a formula is computed and can only be looked at, unless it is marked as a
    // parameter item; one without a formula can be edited.
    Text18->setReadOnly(!line.parameter && !line.formula.trimmed().isEmpty());
    Text18->show();
    editorOpen_ = true;
    Text18->setFocus();
    Text18->selectAll();
}

void PayOverviewPanel::SaveEditor()
{
    // Runs on Enter. A changed amount is stored, the employee's line redrawn, and the editor moves
    // one item to the right; a read-only or unchanged cell just moves on.
    const int r = MSFlexGrid6->Row();
    const int c = MSFlexGrid6->Col();
    const int item = itemColumn(c);
    if (item < 0 || !Text18->isVisible())
        return;
    if (!Text18->isReadOnly()) {
        const auto typed = ParseTypedNumber(Text18->text());
        // Text that is not a number is refused before anything is written, and the editor stays
        // open on it.
        if (!typed) {
            Dialogs::Message(QStringLiteral("非法数据"));
            return;
        }
        // Compared with the displayed number, so confirming an unchanged amount writes nothing.
        if (*typed != LeadingNumber(MSFlexGrid6->TextMatrix(r, c))) {
            const OverviewRow& row = table_->rows()[size_t(r - 2)];
            const StructureLine& line = table_->columns()[size_t(item)];
            HourglassCursor wait;
            bool refused = false;
            try {
                // Sends the month the table was loaded for, not the one in the step boxes, so
                // stepping the month without a refresh does not redirect the save. The amount as
                // loaded goes along with the new one.
                const auto stored =
                    SaveOverviewAmount(MainConnection(), {row.membership, row.staffNo, table_->month(), row.amounts[size_t(item)]},
                                       line, *typed, Check15->isChecked(), DTPicker3->date(), host_.AddStartDate());
                // Takes the amount returned by the save, not the typed one, so the table holds
                // what was stored.
                table_->SetAmount(r - 2, item, stored);
            } catch (const AppError& e) {
                exeMessage(e.message());
                refused = true;
                // The cell shows what is stored; the editor keeps the typed amount.
                table_->SetAmount(r - 2, item, OverviewStoredAmount(MainConnection(), row.membership, line.code, table_->month()));
            }
            // Redraws the line after success and after failure alike.
            showRow(r - 2);
            if (!table_->errors().isEmpty()) {
                errorsBox->setPlainText(table_->errors().join(u'\n'));
                errorsBox->show();
            }
            // The cell now shows the stored amount, while the editor stays on it with the typed
            // one, ready for another try.
            if (refused) {
                Text18->setFocus();
                return;
            }
        }
    }
    // Moves right until the last item column, Cols() - 4. With 5 items, Enter in column 6 opens
    // column 7, and Enter in column 7 closes the editor.
    if (c < MSFlexGrid6->Cols() - 4) {
        MSFlexGrid6->setCol(c + 1);
        MSFlexGrid6_Click();
    } else {
        closeEditor();
    }
}

void PayOverviewPanel::stepMonth(int index)
{
    // Changes the boxes only; the rows stay those of the loaded month until the list is refreshed.
    // The month stops at 1 and 12 and does not carry into the year, so December stays at 12 on
    // another step up.
    int year = Text3[0]->text().toInt();
    int month = Text3[1]->text().toInt();
    if (index == 0)
        ++year;
    else if (index == 1)
        --year;
    else if (index == 2 && month < 12)
        ++month;
    else if (index == 3 && month > 1)
        --month;
    // Padding keeps the joined month at six characters: month 3 becomes "03".
    Text3[0]->setText(QString::number(year).rightJustified(4, u'0'));
    Text3[1]->setText(QString::number(month).rightJustified(2, u'0'));
}

void PayOverviewPanel::quickFind()
{
    for (int r = 2; r < MSFlexGrid6->Rows(); ++r) {
        // Finds the first row from the top whose employee text contains the typed text, so
        // repeating the search gives the same row. An empty box matches the first employee.
        if (MSFlexGrid6->TextMatrix(r, 2).contains(Text20->text())) {
            MSFlexGrid6->setRow(r);
            // Column 3 is the first item, so the editor opens there; the click handler still asks
            // first if an amount is unsaved.
            MSFlexGrid6->setCol(3);
            MSFlexGrid6_Click();
            return;
        }
    }
}

void RegisterBatchPayPanels()
{
    // Each kind gets a function that creates its panel on demand, so the code asking for one needs
    // just the kind, the host and a parent. As a child widget the panel is freed by that parent,
    // while the host is kept by reference and must outlive it.
    SetRosterBatchPanelFactory(RosterBatchPanelKind::Adjustment,
                               [](RosterBatchHost& host, QWidget* parent) { return new BatchAdjustmentPanel(host, parent); });
    SetRosterBatchPanelFactory(RosterBatchPanelKind::UniformSetup,
                               [](RosterBatchHost& host, QWidget* parent) { return new UniformSetupPanel(host, parent); });
    SetRosterBatchPanelFactory(RosterBatchPanelKind::Overview,
                               [](RosterBatchHost& host, QWidget* parent) { return new PayOverviewPanel(host, parent); });
}
