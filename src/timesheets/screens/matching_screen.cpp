/*
 * Builds and runs a Qt form that shows one month's attendance sheet in an upper grid, with a lower
 * grid of one cell per staff line and day. Both grids are drawn from sheet_: setSheet installs a
 * sheet and fills the upper grid, buildMatchingGrid loads the day results and colours the lower
 * one, and a click there opens a pop-up through showDay. The open day is remembered as "row,col"
 * in openTag_, which scrolling, resizing and the day accessors all read. Buttons without code of
 * their own go by name through runAction to handlers registered in DayProcessing. A sheet must be
 * set before the lower grid is built, and the lower grid before a day can be opened.
 */
#include "timesheets/screens/MatchingScreen.h"

#include "shell/screens/WidgetFactory.h"
#include "timesheets/DayMatcher.h"
#include "timesheets/UnscheduledDays.h"
#include "timesheets/DayResults.h"
#include "attendance/screens/settings_ui.h"

#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/TypedText.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/FormHelpers.h"
#include "shell/screens/GridHelpers.h"
#include "shell/screens/TreeHelpers.h"
#include "shell/MenuCommands.h"
#include "shell/Rights.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/screens/StatusBars.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// Packs red into the lowest byte and blue into the third, so Rgb(255, 224, 192) gives 0xC0E0FF.
// The parts are not masked: a value above 255 would spill into the next colour.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// The legend's swatches, left to right: Label1 index, colour, caption index, caption.
struct Swatch {
    int index;
    std::uint32_t color;
    // A number apart from index because the swatch and its text are two labels, each with its own
    // object name: the first entry makes Label1_3 for the colour and Label1_2 for the text.
    int captionIndex;
    const char* caption;
};
constexpr std::uint32_t kLateColor = Rgb(255, 224, 192);
constexpr std::uint32_t kAbsentColor = Rgb(0, 192, 192);
constexpr std::uint32_t kIrregularColor = Rgb(192, 192, 0);
constexpr std::uint32_t kOvertimeColor = Rgb(128, 255, 128);
constexpr std::uint32_t kNightColor = Rgb(192, 192, 192);
constexpr std::uint32_t kProcessedColor = Rgb(255, 128, 0);
// Not part of the legend: showDay uses it for the pop-up's band and cell marker when the clicked
// cell has no colour of its own.
constexpr std::uint32_t kYellow = Rgb(255, 255, 0);
// The colours are the constants that DayCellColor returns, so changing a constant keeps the legend
// and the cells in step. A new status colour needs an entry here as well as a case there.
const Swatch kSwatches[] = {
    {3, kLateColor, 2, "迟到或早退"},      {7, kAbsentColor, 6, "未进"},        {11, kIrregularColor, 12, "不正常考勤"},
    {9, kOvertimeColor, 8, "加班(顶班/调班)"}, {31, kNightColor, 37, "上夜班"}, {5, kProcessedColor, 4, "已处理"},
};

// Whole-number division: a remainder smaller than one pixel is dropped.
int Px(int twips)
{
    return twips / kTwipsPerPixel;
}

// Joins base and index with an underscore, so Name("Image3", 2) gives "Image3_2".
QString Name(const char* base, int index)
{
    return QString::fromUtf8(base) + u'_' + QString::number(index);
}

// The parent owns the button through Qt's object tree. The caller still has to place it in a
// layout and connect its click.
QToolButton* IconButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A plain child widget lets its parent's background show through, so the palette colour has no
// effect until autofill is on. The palette is copied, changed and set back because palette() gives
// read-only access.
void SetBack(QWidget* w, std::uint32_t color)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, VbColor(color));
    w->setPalette(p);
}

// Two decimals with a point whatever the locale, so 1.5 becomes "1.50".
QString HoursText(double h)
{
    return QString::number(h, 'f', 2);
}

} // namespace

// One registry for the whole process, created on first use, so code that registers handlers early
// need not care about initialisation order. Installers run while a form is being constructed and
// must be registered before that; actions are looked up at each click, so a later registration
// still takes effect.
DayProcessingHooks& DayProcessing()
{
    static DayProcessingHooks hooks;
    return hooks;
}

// The first rule that fits wins: outside the range, then processed, then the day's status, then
// night shift. A late day that was processed gets kProcessedColor, but with statusOnly set it gets
// kLateColor, which is how Check2 reveals the status beneath.
std::uint32_t DayCellColor(const DayRecord& day, bool statusOnly)
{
    if (day.outsideRange)
        return kOutsideRangeCell;
    // Both the stored result's id and the flag are required, so a day marked processed without a
    // stored result still shows its status.
    if (!statusOnly && day.resultId != 0 && day.processed)
        return kProcessedColor;
    std::uint32_t c = kNormalCell;
    // Night shift colours only a day of normal status; a late or absent night shift keeps its
    // warning colour through the switch below.
    if (day.nightShift && day.status == kDayNormal)
        c = kNightColor;
    switch (day.status) {
    case kDayAbsent:
        return kAbsentColor;
    case kDayLateOrEarly:
        return kLateColor;
    case kDayOvertime:
        return kOvertimeColor;
    case kDayIrregular:
        return kIrregularColor;
    default:
        return c;
    }
}

// Shows the number of punches only when it is odd, since such a count cannot be split into pairs:
// 3 punches give "3", while 0 or 4 leave the cell empty. Days outside the range stay empty too.
QString DayCellText(const DayRecord& day)
{
    return !day.outsideRange && day.punchCount % 2 == 1 ? QString::number(day.punchCount) : QString();
}

// Builds the widgets from top to bottom, then runs the registered installers, wires the upper grid
// and its editor, and last loads the first unit's data. The order matters: each bar must exist
// before it joins the layout, the pop-up before the panels that may live inside it, and the panels
// before the installers that fill them.
frm考勤表::frm考勤表(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm考勤表"));
    setWindowTitle(QStringLiteral("考勤表"));
    MaximiseOnActivation(this);
    // Qt deletes the form once a close is accepted, so no pointer to it may be used after that. A
    // close refused in closeEvent leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTopBar();
    root->addWidget(Picture11);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("lowerBody"));
    // The body has no layout; its children are placed by layoutLower, which the event filter calls
    // whenever the body changes size.
    body->installEventFilter(this);
    TreeView1 = Make::Tree(body, "TreeView1");
    MSFlexGrid1 = new FlexGrid(body);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    Picture10 = new QFrame(body);
    Picture10->setObjectName(QStringLiteral("Picture10"));
    Picture10->setCursor(Qt::SizeVerCursor);
    Picture10->setFrameShape(QFrame::HLine);
    Picture10->installEventFilter(this);
    Picture10->hide();
    buildLegend();
    // buildLegend made the legend a child of the form. It moves into the body so that the
    // coordinates layoutLower gives it are the body's, like those of the grids around it.
    Picture2->setParent(body);
    // An explicit hide keeps the legend hidden when the form is first shown. layoutLower takes
    // this state as the sign that no matching grid is up yet.
    Picture2->hide();
    MSFlexGrid2 = new FlexGrid(body);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid2->setSelectionMode(FlexGrid::flexSelectionFree);
    MSFlexGrid2->hide();
    MSFlexGrid6 = new FlexGrid(body);
    MSFlexGrid6->setObjectName(QStringLiteral("MSFlexGrid6"));
    MSFlexGrid6->hide();
    root->addWidget(body, 1);

    buildButtons();
    root->addWidget(Picture1);
    StatusBar1 = MakeStatusBar(this, {});
    root->addWidget(StatusBar1);

    buildOptions();
    buildPopup();
    buildPanels();

    Picture3 = new QLabel(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Picture3->setFrameShape(QFrame::Box);
    Picture3->hide();
    // The marker lies over the clicked cell; letting the mouse through means a click on it still
    // reaches the grid underneath.
    Picture3->setAttribute(Qt::WA_TransparentForMouseEvents);

    Picture7 = new QFrame(this);
    Picture7->setObjectName(QStringLiteral("Picture7"));
    Picture7->hide();
    Picture8 = new QFrame(this);
    Picture8->setObjectName(QStringLiteral("Picture8"));
    // The layout installs itself on Picture8 through its parent argument; Text1 is added to it
    // further down.
    new QHBoxLayout(Picture8);
    Picture8->layout()->setContentsMargins(0, 0, 0, 0);
    Picture8->hide();

    SetClickKind(MSFlexGrid2, ClickKind::Acts);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    // The pop-up and the cell marker are children of the form, not of the grid, so they do not
    // scroll along and have to be placed again.
    connect(MSFlexGrid2->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeOverlays(); });
    connect(MSFlexGrid2->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeOverlays(); });

    // Runs once the grids, the pop-up and the panels exist, so an installer may fill a panel's
    // body. Text1 and the first sheet do not exist yet at this point.
    for (const auto& install : DayProcessing().installers)
        install(*this);

    Text1 = Make::Edit(Picture8, "Text1");
    Picture8->layout()->addWidget(Text1);
    // Key presses go through eventFilter to editorKey before the line edit sees them.
    Text1->installEventFilter(this);
    // textEdited fires for typing but not for setText, so loading a cell's text into the editor
    // does not write it back to the sheet. The target is the upper grid's current cell, so the
    // cursor must stay on the edited cell while the editor is open.
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& text) {
        storeCell(MSFlexGrid1->Row(), MSFlexGrid1->Col(), text);
    });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        Guarded([&] { TreeView1_NodeClick(node); });
    });
    SetClickKind(MSFlexGrid1, ClickKind::Edits);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { Guarded([this] { MSFlexGrid1_Click(); }); });
    // The editor floats at a fixed place, so after scrolling it would cover some other cell.
    connect(MSFlexGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditor(); });
    connect(MSFlexGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditor(); });
    // With the sheet still empty this draws just the two heading rows.
    fillSheetGrid();

    // The month goes into Text6 first, so the box already holds one when the settings and the
    // lists are read.
    Guarded([this] {
        Text6->setText(GetServerDate().date().toString(QStringLiteral("yyyy-MM")));
        读取节假日设置();
        loadKQLX();
        if (Combo2->count() > 0) {
            // Setting the index by program does not emit activated, so Combo2_Click is called by
            // hand to load the first unit.
            Combo2->setCurrentIndex(0);
            Combo2_Click();
        }
    });
}

frm考勤表::~frm考勤表() = default;

void frm考勤表::Form_Activate() {}

namespace {

// What a save would store of the lines, to tell whether the grid differs from the stored sheet.
QString FiguresOf(const AttendanceSheet& sheet)
{
    QString out;
    // Four decimals decide what counts as a change: 8 and 8.00001 both become "8.0000" and are
    // taken as equal.
    const auto number = [](double v) { return QString::number(v, 'f', 4); };
    for (const SheetLine& l : sheet.lines) {
        out += l.staffNo + u'|' + l.postCode + u'|' + number(l.attendance()) + u'|' + number(l.standardColumn()) + u'|' +
               number(l.nightColumn());
        // An item held with quantity 0 still adds its code here, so it differs from an item that
        // is absent even though both look blank in the grid.
        for (const auto& [code, quantity] : l.quantities.items)
            out += u'|' + code + u'=' + number(quantity);
        out += u'\n';
    }
    return out;
}

} // namespace

void frm考勤表::markSheetSaved()
{
    // Takes the present figures as the stored ones. It belongs after a load or a save and leaves
    // newSheet_ alone, which the caller has to clear itself.
    savedFigures_ = FiguresOf(sheet_);
}

// A new sheet counts as unsaved even when no figure was touched, because it has lines that were
// not stored yet. A sheet that is empty or not editable has nothing to lose.
bool frm考勤表::hasUnsavedChanges() const
{
    if (!sheet_.editable() || sheet_.lines.empty())
        return false;
    return newSheet_ || FiguresOf(sheet_) != savedFigures_;
}

// Unlike hasUnsavedChanges this ignores newSheet_: it reports only figures that differ from the
// last markSheetSaved.
bool frm考勤表::hasUnsavedFigures() const
{
    return sheet_.editable() && !sheet_.lines.empty() && FiguresOf(sheet_) != savedFigures_;
}

// Asks just when something would be lost; otherwise the close goes through at once.
void frm考勤表::closeEvent(QCloseEvent* e)
{
    // Results of automatic processing or typed figures reach the stored sheet only by a save.
    if (hasUnsavedChanges() &&
        !Dialogs::Ask(QStringLiteral("考勤表已修改但尚未保存，是否放弃修改？"), Dialogs::AppTitle(), MsgIcon::Exclamation)) {
        // Ignoring the event is what keeps the form, and the unsaved sheet in it, from being
        // deleted.
        e->ignore();
        return;
    }
    e->accept();
}

// Writes the month into Text6, then reads the settings and refreshes the list, in that order.
// setText also clears the box's modified flag, so leaving the box afterwards does not load the
// same month again through Text6_Typed.
void frm考勤表::showMonth(const QDate& month)
{
    Text6->setText(month.toString(QStringLiteral("yyyy-MM")));
    Guarded([this] {
        读取节假日设置();
        考勤表列表();
    });
}

// Runs on Enter and whenever the box loses focus. The modified flag limits the reload to text that
// was really typed, so merely tabbing through the box costs nothing.
void frm考勤表::Text6_Typed()
{
    if (!Text6->isModified())
        return;
    // For "2024-07" the first four characters give 2024 and the two after the hyphen give 7, hence
    // 1 July 2024. Blank positions convert to 0, which makes the date invalid and leads to the
    // restore below.
    const QString t = Text6->text();
    const QDate month(t.left(4).toInt(), t.mid(5, 2).toInt(), 1);
    if (!month.isValid() || month.year() < 1900) {
        // Not a month: the box shows again what it showed before the typing.
        while (Text6->isUndoAvailable())
            Text6->undo();
        // Without this the next loss of focus would take the restored text for a new entry.
        Text6->setModified(false);
        return;
    }
    showMonth(month);
}

// Lays out month, tree switch, unit list and display options, then wires them. List3 serves as the
// drop-down of Command21 and holds years, not months.
void frm考勤表::buildTopBar()
{
    Picture11 = new QFrame(this);
    Picture11->setObjectName(QStringLiteral("Picture11"));
    auto* h = new QHBoxLayout(Picture11);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(Make::Label(Picture11, QStringLiteral("考勤年月"), "Label1_1"));
    Text6 = Make::Edit(Picture11, "Text6");
    // Typed as digits in place, like a month picker; a longer text set by the program keeps its year and month.
    Text6->setInputMask(QStringLiteral("9999-99"));
    Text6->setMaximumWidth(80);
    SelectAllOnFocus(Text6);
    h->addWidget(Text6);
    Command21 = Make::Button(Picture11, "Command21", QStringLiteral("▼"));
    Command21->setMaximumWidth(24);
    h->addWidget(Command21);
    Command28 = Make::Button(Picture11, "Command28", QStringLiteral("显示"));
    Command29 = Make::Button(Picture11, "Command29", QStringLiteral("隐藏"));
    // The tree starts visible, so the button that hides it is the one on offer; showTree swaps the
    // two from then on.
    Command28->hide();
    h->addWidget(Command28);
    h->addWidget(Command29);
    h->addWidget(Make::Label(Picture11, QStringLiteral("考勤类型"), "Label4"));
    Combo2 = new QComboBox(Picture11);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setMinimumWidth(180);
    h->addWidget(Combo2);
    Label9 = Make::Label(Picture11, QStringLiteral("考勤截止日期："), "Label9");
    h->addWidget(Label9);
    Check4 = Make::Check(Picture11, "Check4", QStringLiteral("显示合计"));
    Check5 = Make::Check(Picture11, "Check5", QStringLiteral("按姓名排序"));
    h->addWidget(Check4);
    h->addWidget(Check5);
    h->addStretch(1);
    // A child of the form instead of the bar, so it can hang down over the grids without being cut
    // off at the bar's edge.
    List3 = Make::List(this, "List3");
    List3->hide();
    // The years around the program's date (the server's); the machine's only when the server cannot say.
    int year = QDate::currentDate().year();
    // A failed query leaves the machine's year in place, so the form still opens with a usable
    // list.
    try {
        year = GetServerDate().date().year();
    } catch (const AppError&) {
    }
    // Eleven entries: for 2024 they run from 2019 to 2029.
    for (int y = year - 5; y <= year + 5; ++y)
        List3->addItem(QString::number(y));

    connect(Command21, &QPushButton::clicked, this, [this] {
        List3->setVisible(!List3->isVisible());
        if (List3->isVisible()) {
            // The lower left corner of Text6 is converted to the form's coordinates because the
            // list is the form's child.
            List3->setGeometry(Text6->mapTo(this, QPoint(0, Text6->height())).x(),
                               Text6->mapTo(this, QPoint(0, Text6->height())).y(), 90, 160);
            List3->raise();
        }
    });
    SetClickKind(List3, ClickKind::Acts);
    connect(List3, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Another year keeps the month shown.
        List3->hide();
        // Choosing 2025 while 2024-07 is shown goes to 2025-07; the day is fixed at 1 since only
        // year and month matter.
        showMonth(QDate(item->text().toInt(), monthOfText6().month(), 1));
    });
    TakeKeysAsDropDown(List3, [this] { List3->hide(); });
    connect(Text6, &QLineEdit::editingFinished, this, [this] { Text6_Typed(); });
    // The tree's visibility must change before layoutLower runs, which gives a hidden tree no
    // width and the grids the room it leaves.
    auto showTree = [this](bool on) {
        TreeView1->setVisible(on);
        Picture7->hide();
        Command29->setVisible(on);
        Command28->setVisible(!on);
        layoutLower();
    };
    connect(Command28, &QPushButton::clicked, this, [showTree] { showTree(true); });
    connect(Command29, &QPushButton::clicked, this, [showTree] { showTree(false); });
    // activated reports choices by the user alone, so Combo2_Click can put the old entry back
    // without calling itself again.
    connect(Combo2, qOverload<int>(&QComboBox::activated), this, [this](int) { Guarded([this] { Combo2_Click(); }); });
    connect(Check4, &QCheckBox::clicked, this, [this] { Check4_Click(); });
}

// Builds one coloured label and one caption per entry of kSwatches, followed by the display switch
// and two buttons handled through runAction. The constructor moves the finished bar into the body.
void frm考勤表::buildLegend()
{
    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    SetBack(Picture2, Rgb(192, 255, 255));
    auto* h = new QHBoxLayout(Picture2);
    h->setContentsMargins(4, 1, 4, 1);
    h->addWidget(Make::Label(Picture2, QStringLiteral("匹配图例"), "Label1_15"));
    for (const Swatch& s : kSwatches) {
        auto* sw = Make::Label(Picture2, QString(), Name("Label1", s.index).toUtf8().constData());
        sw->setFixedSize(24, 14);
        SetBack(sw, s.color);
        h->addWidget(sw);
        h->addWidget(Make::Label(Picture2, QString::fromUtf8(s.caption), Name("Label1", s.captionIndex).toUtf8().constData()));
    }
    Check2 = Make::Check(Picture2, "Check2", QStringLiteral("只显示匹配情况"));
    h->addWidget(Check2);
    Image2 = IconButton(Picture2, QStringLiteral("Image2"), QStringLiteral("⚙"));
    h->addWidget(Image2);
    auto* autoRun = IconButton(Picture2, QStringLiteral("Label7_3"), QStringLiteral("未处理自动处理"));
    h->addWidget(autoRun);
    h->addStretch(1);
    // Handled here and not through runAction, because it needs no more than a repaint from the
    // records in memory.
    connect(Check2, &QCheckBox::clicked, this, [this] { Check2_Click(); });
    connect(Image2, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("Image2")); });
    connect(autoRun, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("Label7_3")); });
}

// Creates the bottom bar and sets its starting state: nothing that needs a sheet is enabled, and
// the batch buttons are hidden. Command10, Command13 and the three batch buttons take their
// behaviour from registered actions under their object names.
void frm考勤表::buildButtons()
{
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* h = new QHBoxLayout(Picture1);
    h->setContentsMargins(4, 2, 4, 2);
    // Created in the bar's order, which the focus chain follows.
    Command4 = Make::Button(Picture1, "Command4", QStringLiteral("新建考勤表"));
    Command2 = Make::Button(Picture1, "Command2", QStringLiteral("考勤处理"));
    Command3 = Make::Button(Picture1, "Command3", QStringLiteral("考勤数据匹配"));
    Command18 = Make::Button(Picture1, "Command18", QStringLiteral("…"));
    Command9 = Make::Button(Picture1, "Command9", QStringLiteral("批处理选择确定"));
    Command17 = Make::Button(Picture1, "Command17", QStringLiteral("取消批处理"));
    Command11 = Make::Button(Picture1, "Command11", QStringLiteral("保存考勤表"));
    Command10 = Make::Button(Picture1, "Command10", QStringLiteral("提交考勤表"));
    Command19 = Make::Button(Picture1, "Command19", QStringLiteral("输出EXCEL"));
    Command6 = Make::Button(Picture1, "Command6", QStringLiteral("退出"));
    Command13 = Make::Button(Picture1, "Command13", QStringLiteral("根据输入数据新建考勤表"));
    // Command6 and Command13 are left out here and added after the stretch, which pushes them to
    // the right-hand end.
    for (QPushButton* b : {Command4, Command2, Command3, Command18, Command9, Command17, Command11, Command10, Command19})
        h->addWidget(b);
    h->addStretch(1);
    h->addWidget(Command6);
    h->addWidget(Command13);
    // setSheet enables Command2 once a sheet is in place, and buildMatchingGrid enables Command3
    // once the day grid is up.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    for (QPushButton* b : {Command9, Command17, Command18})
        b->hide();
    connect(Command2, &QPushButton::clicked, this, [this] { Guarded([this] { Command2_Click(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { CloseScreen(this); });
    connect(Command4, &QPushButton::clicked, this, [this] { Guarded([this] { Command4_Click(); }); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command19, &QPushButton::clicked, this, [this] { Guarded([this] { Command19_Click(); }); });
    // Submission and the sheet from entered data come with the approval side.
    for (QPushButton* b : {Command10, Command13})
        connect(b, &QPushButton::clicked, this, [this, b] { runAction(b->objectName()); });
    Command10->setEnabled(false);
    Command11->setEnabled(false);
    Command13->hide();
    for (QPushButton* b : {Command9, Command17, Command18})
        connect(b, &QPushButton::clicked, this, [this, b] { runAction(b->objectName()); });
}

// Builds the small panel that Command3 opens. No option is preselected, and Label7_1_Click handles
// the case that none was chosen.
void frm考勤表::buildOptions()
{
    Picture17 = new QFrame(this);
    Picture17->setObjectName(QStringLiteral("Picture17"));
    Picture17->setFrameShape(QFrame::Box);
    SetBack(Picture17, Rgb(254, 244, 218));
    auto* v = new QVBoxLayout(Picture17);
    auto* head = new QHBoxLayout;
    head->addWidget(Make::Label(Picture17, QStringLiteral("匹配处理选项"), "Label1_51"), 1);
    auto* close = IconButton(Picture17, QStringLiteral("Image1_6"), QStringLiteral("×"));
    head->addWidget(close);
    v->addLayout(head);
    const char* captions[] = {"全部（重新）匹配", "只匹配未匹配的记录", "匹配未处理的记录"};
    // The position of an option is its meaning: Label7_1_Click casts the index to MatchScope, so
    // the captions must stay in the order of that enumeration.
    for (int i = 0; i < 3; ++i) {
        Option3[i] = new QRadioButton(QString::fromUtf8(captions[i]), Picture17);
        Option3[i]->setObjectName(Name("Option3", i));
        v->addWidget(Option3[i]);
    }
    auto* ok = IconButton(Picture17, QStringLiteral("Label7_1"), QStringLiteral("确定"));
    v->addWidget(ok, 0, Qt::AlignRight);
    // The panel is in no layout, so it must be given its size here; its height is later used to
    // place it just above the button bar.
    Picture17->adjustSize();
    Picture17->hide();
    connect(close, &QToolButton::clicked, this, [this] { Image1_Click(6); });
    connect(ok, &QToolButton::clicked, this, [this] { Guarded([this] { Label7_1_Click(); }); });
}

// Builds the day pop-up once and leaves it hidden; showDay refills it for each day. From top to
// bottom it holds the title band, scheduled and actual times, match text and punches, the item
// entry line, the day's items and the closing buttons.
void frm考勤表::buildPopup()
{
    Picture5 = new QFrame(this);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setFrameShape(QFrame::Box);
    SetBack(Picture5, Rgb(254, 244, 218));
    // A fixed size, which placePopup relies on to decide on which side of the cell the pop-up
    // fits.
    Picture5->resize(Px(6600), Px(5400));
    auto* v = new QVBoxLayout(Picture5);
    v->setContentsMargins(4, 2, 4, 4);
    v->setSpacing(2);
    // The band takes the colour of the clicked cell in showDay, which ties the pop-up to its day.
    Shape1 = new QFrame(Picture5);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    auto* band = new QHBoxLayout(Shape1);
    band->setContentsMargins(4, 1, 1, 1);
    Label10 = Make::Label(Shape1, QString(), "Label1_10");
    band->addWidget(Label10, 1);
    // The order fixes the index passed to Image3_Click: 0 right, 1 left, 2 up, 3 down.
    const char* arrows[] = {"→", "←", "↑", "↓"};
    for (int i = 0; i < 4; ++i) {
        auto* a = IconButton(Shape1, Name("Image3", i), QString::fromUtf8(arrows[i]));
        band->addWidget(a);
        connect(a, &QToolButton::clicked, this, [this, i] { Image3_Click(i); });
    }
    auto* close = IconButton(Shape1, QStringLiteral("Image1_0"), QStringLiteral("×"));
    band->addWidget(close);
    connect(close, &QToolButton::clicked, this, [this] { Image1_Click(0); });
    v->addWidget(Shape1);

    auto* times = new QHBoxLayout;
    Label2 = Make::Label(Picture5, QString(), "Label2");
    Label3 = Make::Label(Picture5, QString(), "Label3");
    times->addWidget(Label2, 1);
    times->addWidget(Label3, 1);
    v->addLayout(times);
    auto* actual = new QHBoxLayout;
    actual->addWidget(Make::Label(Picture5, QStringLiteral("实际上班："), "Label1_40"));
    Label38 = Make::Label(Picture5, QString(), "Label1_38");
    actual->addWidget(Label38, 1);
    actual->addWidget(Make::Label(Picture5, QStringLiteral("实际下班："), "Label1_41"));
    Label39 = Make::Label(Picture5, QString(), "Label1_39");
    actual->addWidget(Label39, 1);
    v->addLayout(actual);
    auto* mid = new QHBoxLayout;
    Text7 = Make::MultiLine(Picture5, QStringLiteral("Text7"));
    Text7->setReadOnly(true);
    Text7->setMaximumHeight(60);
    mid->addWidget(Text7, 2);
    MSFlexGrid4 = Grid(Picture5, "MSFlexGrid4", {QStringLiteral("序"), QStringLiteral("考勤记录")}, false);
    MSFlexGrid4->setColWidth(1, 1800);
    MSFlexGrid4->setMaximumHeight(80);
    mid->addWidget(MSFlexGrid4, 1);
    v->addLayout(mid);
    Label14 = Make::Label(Picture5, QString(), "Label1_14");
    Label14->setStyleSheet(QStringLiteral("color: red"));
    v->addWidget(Label14);

    auto* editor = new QHBoxLayout;
    Combo1 = new QComboBox(Picture5);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    editor->addWidget(Combo1, 2);
    Text3 = Make::Edit(Picture5, "Text3", QStringLiteral("0"));
    Text3->setMaximumWidth(60);
    SelectAllOnFocus(Text3);  // the quantity shown is a default: what is typed replaces it
    editor->addWidget(Text3);
    Text4 = Make::Edit(Picture5, "Text4");
    editor->addWidget(Text4, 2);
    Command14 = Make::Button(Picture5, "Command14", QStringLiteral("＋"));
    Command15 = Make::Button(Picture5, "Command15", QStringLiteral("×"));
    Command1 = Make::Button(Picture5, "Command1", QString());
    for (QPushButton* b : {Command14, Command15, Command1}) {
        b->setMaximumWidth(40);
        editor->addWidget(b);
    }
    // Has to follow the loop, which narrows all three buttons to 40.
    Command1->setMaximumWidth(90);
    v->addLayout(editor);
    MSFlexGrid5 = Grid(Picture5, "MSFlexGrid5",
                       {QStringLiteral("序"), QStringLiteral("考勤项目"), QStringLiteral("数量"), QString(), QString(),
                        QString(), QString(), QString()},
                       true);
    // Column 3 gets 1500 twips and columns 4 to 6 none: they carry data of the item without
    // showing it.
    for (int c = 3; c < 7; ++c)
        MSFlexGrid5->setColWidth(c, c == 3 ? 1500 : 0);
    v->addWidget(MSFlexGrid5, 1);
    auto* foot = new QHBoxLayout;
    Check1 = Make::Check(Picture5, "Check1", QStringLiteral("批处理"));
    foot->addWidget(Check1);
    auto* attach = IconButton(Picture5, QStringLiteral("Label7_5"), QStringLiteral("附件"));
    foot->addWidget(attach);
    foot->addStretch(1);
    Command7 = Make::Button(Picture5, "Command7", QStringLiteral("确定"));
    foot->addWidget(Command7);
    v->addLayout(foot);
    Picture5->hide();

    connect(Command14, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("Command14")); });
    connect(Command15, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("Command15")); });
    connect(Command1, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("Command1")); });
    connect(Command7, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("Command7")); });
    connect(Check1, &QCheckBox::clicked, this, [this] { runAction(QStringLiteral("Check1")); });
    connect(attach, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("Label7_5")); });
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { runAction(QStringLiteral("Combo1")); });
    SetClickKind(MSFlexGrid4, ClickKind::Acts);
    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] { runAction(QStringLiteral("MSFlexGrid4")); });
    SetClickKind(MSFlexGrid5, ClickKind::Acts);
    connect(MSFlexGrid5, &FlexGrid::Click, this, [this] {
        // The lookup comes first because runAction answers a missing handler with a notice, and a
        // mere click on a row should not bring one up.
        if (DayProcessing().actions.count(QStringLiteral("MSFlexGrid5")))
            runAction(QStringLiteral("MSFlexGrid5"));
    });
}

// Makes one hidden panel with a title row and an empty body and records both under the panel's
// key. The body is left for others to fill through panelBody. A negative closeIndex leaves out the
// × button, and the caller must then offer another way to close.
QFrame* frm考勤表::makePanel(DayPanel panel, const char* name, const QString& title, const char* titleName, int closeIndex)
{
    // The times panel lives inside the pop-up, so it moves and hides with it, and its position is
    // counted from the pop-up's corner. The cast is needed because the two branches have unrelated
    // pointer types.
    QWidget* host = panel == DayPanel::Times ? static_cast<QWidget*>(Picture5) : this;
    auto* f = new QFrame(host);
    f->setObjectName(QString::fromUtf8(name));
    f->setFrameShape(QFrame::Box);
    SetBack(f, Rgb(254, 244, 218));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(4, 2, 4, 4);
    auto* head = new QHBoxLayout;
    head->addWidget(Make::Label(f, title, titleName), 1);
    if (closeIndex >= 0) {
        auto* close = IconButton(f, Name("Image1", closeIndex), QStringLiteral("×"));
        head->addWidget(close);
        connect(close, &QToolButton::clicked, this, [this, closeIndex] { Image1_Click(closeIndex); });
    }
    v->addLayout(head);
    auto* body = new QWidget(f);
    body->setObjectName(QString::fromUtf8(name) + QStringLiteral("Body"));
    v->addWidget(body, 1);
    f->resize(Px(5400), Px(3600));
    f->hide();
    panels_[panel] = f;
    bodies_[panel] = body;
    return f;
}

// Creates every panel up front, so panelBody and showPanel find them at any time. The last
// argument must agree with the switch in Image1_Click: 1 closes SlipOffset, 2 AutoSettings, 3
// PublicLeave, 4 Attachments and 5 Times.
void frm考勤表::buildPanels()
{
    makePanel(DayPanel::Slip, "Picture4", QStringLiteral("调 休 单"), "Label8_0", -1);
    makePanel(DayPanel::SlipOffset, "Picture12", QStringLiteral("调休单抵充处理"), "Label1_17", 1);
    makePanel(DayPanel::PublicLeave, "Picture14", QStringLiteral("公休处理"), "Label1_44", 3);
    makePanel(DayPanel::Attachments, "Picture15", QStringLiteral("考勤附件"), "Label1_49", 4);
    makePanel(DayPanel::AutoSettings, "Picture6", QStringLiteral("自动处理设置"), "Label1_20", 2);
    makePanel(DayPanel::Times, "Picture16", QStringLiteral("指定上下班时间"), "Label1_13", 5);
    // The slip panel closes with its own button.
    auto* close = Make::Button(panels_[DayPanel::Slip], "Command12", QStringLiteral("关闭"));
    // The cast holds because makePanel gives each panel a QVBoxLayout; another layout there would
    // break it.
    static_cast<QVBoxLayout*>(panels_[DayPanel::Slip]->layout())->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, [this] {
        hidePanel(DayPanel::Slip);
        Command7->setEnabled(true);
    });
}

// at() throws for a key that buildPanels did not create, instead of quietly adding an empty entry
// as operator[] would.
QWidget* frm考勤表::panelBody(DayPanel panel) const
{
    return bodies_.at(panel);
}

QFrame* frm考勤表::panelFrame(DayPanel panel) const
{
    return panels_.at(panel);
}

// Sizes the panel, works out a place that depends on its kind, and raises it. The position is
// worked out anew at each opening, since the pop-up follows the clicked cell.
void frm考勤表::showPanel(DayPanel panel)
{
    QFrame* f = panels_.at(panel);
    // Sizing comes first because the positions below are worked out from the panel's width and
    // height.
    SizePanelForForm(f);
    const QRect pop = Picture5->geometry();
    switch (panel) {
    case DayPanel::Attachments:
        f->move(pop.left(), pop.top() + Px(990));
        break;
    // Centred across the form and between the top bar and the button bar. A panel taller than that
    // gap starts at the top bar instead of covering it.
    case DayPanel::AutoSettings: {
        const int top = Picture11->height();
        const int bottom = Picture1->geometry().top();
        f->move(std::max(0, (width() - f->width()) / 2), std::max(top, top + (bottom - top - f->height()) / 2));
        break;
    }
    // These coordinates are relative to Picture5, the panel's parent: lower left corner, 4 pixels
    // from the edges.
    case DayPanel::Times:
        f->move(4, std::max(0, Picture5->height() - f->height() - 4));
        break;
    default: {
        // Beside the day pop-up, on the side with room.
        int x = pop.right() + 2;
        // With a form 1000 wide, a pop-up from 500 to 939 and a panel of 360, 941 + 360 exceeds
        // 1000, so the panel goes left to 500 - 360 - 2 = 138. It stops at 0 if that side is too
        // narrow as well.
        if (x + f->width() > width())
            x = std::max(0, pop.left() - f->width() - 2);
        // The inner maximum keeps the upper bound from falling below 0 when the panel is taller
        // than the form; std::clamp requires its bounds in order.
        f->move(x, std::clamp(pop.top(), 0, std::max(0, height() - f->height())));
        break;
    }
    }
    ShowPanelOver(f);
}

void frm考勤表::hidePanel(DayPanel panel)
{
    panels_.at(panel)->hide();
}

// Finds the handler registered under a widget's name and calls it with this form. A missing entry
// and an empty function are treated alike, with a notice to the user. Names need not belong to a
// widget: "MSFlexGrid2.batch" is one that a click in batch mode uses.
void frm考勤表::runAction(const QString& name)
{
    const auto& actions = DayProcessing().actions;
    const auto it = actions.find(name);
    if (it == actions.end() || !it->second) {
        ShowNotYetAvailable();
        return;
    }
    Guarded([&] { it->second(*this); });
}

// Takes over a sheet and brings the whole form in line with it: overlays closed, matching grid
// emptied, item list and upper grid rebuilt. It does not set the baseline for unsaved changes; the
// caller follows with markSheetSaved and newSheet_ as the case requires.
void frm考勤表::setSheet(AttendanceSheet sheet)
{
    sheet_ = std::move(sheet);
    // The callback is part of the sheet object, so it has to be set again after each replacement.
    // It redraws a single row of the upper grid.
    sheet_.lineChanged = [this](int line) { fillSheetRow(line); };
    // The open day is held as row and column numbers, which would point at another person's day in
    // the new sheet.
    hideDayOverlays();
    Picture10->hide();
    Picture2->hide();
    // Back to a bare heading with the five leading columns; with the legend hidden, layoutLower
    // gives the upper grid the full height.
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setCols(5);
    // fillDayItems looks up its captions in this list, so it must match the sheet before any day
    // is opened.
    Combo1->clear();
    for (const FixedDayItem& f : FixedDayItems())
        Combo1->addItem(f.entry());
    for (const SheetItem& i : sheet_.items)
        Combo1->addItem(i.entry());
    // A sheet without a month is shown as January: year 2024 and month 0 give "2024-01". A sheet
    // without a year leaves the box as it is.
    if (sheet_.year > 0)
        Text6->setText(QDate(sheet_.year, std::max(1, sheet_.month), 1).toString(QStringLiteral("yyyy-MM")));
    fillSheetGrid();
    Command2->setEnabled(true);
    layoutLower();
}

// Rebuilds the upper grid from nothing: headings, widths, merging, then one row per line. The
// texts are written here and the figures by fillSheetRow, so a later change to a line can redraw
// its figures alone.
void frm考勤表::fillSheetGrid()
{
    FlexGrid* g = MSFlexGrid1;
    // Suppresses repainting until the end, so the many cell changes do not flicker or cost a
    // redraw each.
    g->setUpdatesEnabled(false);
    const int items = static_cast<int>(sheet_.items.size());
    // Row numbers from the former contents mean nothing after the rebuild, and the editor would
    // float over a cell that has changed.
    highlightRow_ = 0;
    hideEditor();
    // The fixed counts drop to 0 before the grid is resized and come back once the new size
    // stands, so they do not exceed the rows or columns present in between.
    g->setFixedRows(0);
    g->setFixedCols(0);
    g->Clear();
    // Ten leading columns, one per item, then the card number and the line id, both hidden.
    g->setCols(10 + items + 2);
    g->setRows(2 + static_cast<int>(sheet_.lines.size()));
    g->setFixedRows(2);
    g->setFixedCols(7);
    const QStringList top{QStringLiteral("序"),   QStringLiteral("部门"), QStringLiteral("岗位"), QStringLiteral("员工编号"),
                          QStringLiteral("姓名"), QStringLiteral("考勤"), QStringLiteral("考勤"), QStringLiteral("排班天数"),
                          QStringLiteral("出勤天数"), QStringLiteral("夜班数")};
    const QStringList second{QStringLiteral("常日班"), QStringLiteral("按工时"), QStringLiteral("标准工时"),
                             QStringLiteral("实际工时"), QStringLiteral("夜班数")};
    // Blanks added to a heading when its width is measured: column 2 is as wide as its heading
    // plus ten spaces, to leave room for longer contents.
    const int widths[] = {1, 2, 10, 2, 5, 2, 2, 0, 0, 0};
    for (int c = 0; c < 10; ++c) {
        g->setTextMatrix(0, c, top[c]);
        // Columns 0 to 4 repeat their heading so that the two rows can merge into one cell. From
        // column 5 on the second heading is taken with an offset of 5, so column 7 uses second[2].
        g->setTextMatrix(1, c, c < 5 ? top[c] : second[c - 5]);
        g->setColWidth(c, g->textWidthTwips(top[c] + QString(widths[c], u' ')));
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
        // The texts of 部门 to 姓名 merge down the lines as down the header; 序 and 夜班数 are numbers: their
        // header stands once over both rows, their lines never merge.
        if (c == 0 || c == 9)
            g->setMergeHeaderCol(c, true);
        else
            g->setMergeCol(c, c <= 4);
    }
    for (int c : {0, 1, 2, 3, 4})
        g->setColAlignment(c, FlexGrid::flexAlignLeftCenter);
    for (int c : {5, 6})
        g->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    for (int c : {7, 8})
        g->setColAlignment(c, FlexGrid::flexAlignRightCenter);
    g->setMergeRow(0, true);
    g->setMergeCells(FlexGrid::flexMergeFree);
    for (int k = 0; k < items; ++k) {
        const SheetItem& i = sheet_.items[static_cast<size_t>(k)];
        const int c = 10 + k;
        g->setTextMatrix(0, c, i.category + u' ' + i.categoryName);
        g->setTextMatrix(1, c, i.code + QStringLiteral(" \r\n") + i.name);
        // As wide as the longer of code and name plus 90 twips, but at least 600 so that figures
        // fit under a short name.
        g->setColWidth(c, std::max(600, std::max(g->textWidthTwips(i.code + u' '), g->textWidthTwips(i.name)) + 90));
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    }
    // A category's caption spans its items' columns: they share out what it needs beyond their own.
    for (int k = 0; k < items;) {
        const QString caption = g->TextMatrix(0, 10 + k);
        // Collects the run of neighbours with the same caption. Items of one category have to
        // stand next to each other in the sheet to share a caption.
        int end = k + 1;
        while (end < items && g->TextMatrix(0, 10 + end) == caption)
            ++end;
        int have = 0;
        for (int c = k; c < end; ++c)
            have += g->ColWidth(10 + c);
        const int missing = g->textWidthTwips(caption) + 90 - have;
        // The lack is divided with rounding up, so the caption fits in full: two columns of 600
        // under a caption needing 1590 lack 390 and get (390 + 1) / 2 = 195 each. Nothing is
        // changed when the columns are already wide enough.
        for (int c = k; missing > 0 && c < end; ++c)
            g->setColWidth(10 + c, g->ColWidth(10 + c) + (missing + end - k - 1) / (end - k));
        k = end;
    }
    g->setColWidth(10 + items, 0);
    g->setColWidth(11 + items, 0);
    // Item headings put the code above the name, which takes two lines. Without items the second
    // row keeps its normal height.
    if (items > 0)
        g->setRowHeightTwips(1, g->RowHeight(0) * 2);
    for (int li = 0; li < static_cast<int>(sheet_.lines.size()); ++li) {
        const SheetLine& l = sheet_.lines[static_cast<size_t>(li)];
        const int r = li + 2;
        g->setTextMatrix(r, 0, QString::number(li + 1));
        g->setTextMatrix(r, 1, l.deptName.isEmpty() ? l.deptCode : l.deptCode + u' ' + l.deptName);
        g->setTextMatrix(r, 2, l.postName.isEmpty() ? l.postCode : l.postCode + QStringLiteral(" \r\n") + l.postName);
        g->setTextMatrix(r, 3, l.staffNo);
        g->setTextMatrix(r, 4, l.name);
        g->setTextMatrix(r, 5, l.fixedHours ? QStringLiteral("是") : QString());
        g->setTextMatrix(r, 6, l.countsHours ? QStringLiteral("是") : QString());
        g->setTextMatrix(r, 10 + items, l.cardNo);
        // Keeps with the row whether the line is scheduled, so it can be asked of the grid without
        // going back to the sheet.
        g->setRowData(r, l.scheduled ? 1 : 0);
        FitRowToLines(g, r);  // the post's code and name on two lines
        fillSheetRow(li);
    }
    g->setUpdatesEnabled(true);
}

// Writes the figures of one line into its row; also called through the sheet's lineChanged. A line
// without a row yet is skipped: line n sits in row n + 2, so the grid must have at least n + 3
// rows.
void frm考勤表::fillSheetRow(int line)
{
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()) || MSFlexGrid1->Rows() < line + 3)
        return;
    const SheetLine& l = sheet_.lines[static_cast<size_t>(line)];
    const int r = line + 2;
    const int items = static_cast<int>(sheet_.items.size());
    // Zero is left blank for night shifts and items, which makes the filled cells stand out.
    // Columns 7 and 8 do not use it and show a 0.
    auto num = [](double v) { return v == 0 ? QString() : PlainNumberText(v); };
    MSFlexGrid1->setTextMatrix(r, 7, PlainNumberText(l.standardColumn()));
    MSFlexGrid1->setTextMatrix(r, 8, PlainNumberText(l.attendance()));
    MSFlexGrid1->setTextMatrix(r, 9, num(l.nightColumn()));
    for (int k = 0; k < items; ++k) {
        const auto it = l.quantities.items.find(sheet_.items[static_cast<size_t>(k)].code);
        MSFlexGrid1->setTextMatrix(r, 10 + k, it == l.quantities.items.end() ? QString() : num(it->second));
    }
    // The last column holds the line's id; an id of 0 is written as an empty text.
    MSFlexGrid1->setTextMatrix(r, 11 + items, l.lineId == 0 ? QString() : QString::number(l.lineId));
}

// Places the tree, the two grids, the splitter and the legend by hand in the body's coordinates.
// It takes visibility and the splitter's position as its input, so a caller changes those first
// and then calls it. Running it twice gives the same result.
void frm考勤表::layoutLower()
{
    QWidget* body = MSFlexGrid1->parentWidget();
    const int w = body->width();
    const int h = body->height();
    // Whether each part is meant to show: the screen lays itself out before it is first shown too.
    // The tree is as wide as its sheets' texts need, within a third of the body.
    const int treeW = TreeView1->isHidden() ? 0 : std::min(std::max(std::min(220, w / 4), TreeTextWidth(TreeView1)), w / 3);
    // In a body 900 wide the tree starts from 220, grows to 260 if its texts need that, and stops
    // at 300. A body 600 wide caps the same tree at 200.
    TreeView1->setGeometry(0, 0, treeW, h);
    const int x = treeW + 2;
    const int gw = std::max(0, w - x - 2);
    // The matching grid shows with its legend, once a sheet was matched.
    MSFlexGrid2->setVisible(!Picture2->isHidden());
    if (Picture2->isHidden()) {
        MSFlexGrid1->setGeometry(x, 0, gw, h);
        return;
    }
    // The splitter's own position is the memory of the split; there is no separate field. Half the
    // height serves until the bar is shown.
    int split = Picture10->isHidden() ? h / 2 : Picture10->y();
    // At height 600 the split stays between 40 and 520, so neither grid can be dragged away. The
    // inner maximum keeps the bounds in order in a very low body.
    split = std::clamp(split, 40, std::max(40, h - 80));
    MSFlexGrid1->setGeometry(x, 0, gw, split);
    Picture10->setGeometry(x, split, gw, 5);
    const int legendH = Picture2->sizeHint().height();
    Picture2->setGeometry(x, split + 5, gw, legendH);
    const int gridTop = split + 5 + legendH;
    // Takes what is left below the splitter and legend, and no less than 0, since a low body could
    // otherwise yield a negative height.
    MSFlexGrid2->setGeometry(x, gridTop, gw, std::max(0, h - gridTop - 4));
}

// Moves the bar first and lets layoutLower read the new position, limit it and fit the grids to
// it. The overlays follow because the cell they mark has moved.
void frm考勤表::dragSplitter(int dy)
{
    Picture10->move(Picture10->x(), Picture10->y() + dy);
    layoutLower();
    placeOverlays();
}

// The options panel is in no layout, so it is put back just above the button bar. The grids are
// handled separately, on the body's own resize in eventFilter.
void frm考勤表::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Picture17->move(4, std::max(0, Picture1->y() - Picture17->height() - 6));
}

// Serves three widgets: keys of the cell editor, dragging of the splitter, and resizing of the
// body. Returning true consumes the event. The event type is tested ahead of the body comparison,
// so events arriving while the body is still being filled do not touch a grid that does not exist
// yet.
bool frm考勤表::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        bool handled = false;
        Guarded([&] { handled = editorKey(static_cast<QKeyEvent*>(event)); });
        return handled;
    }
    if (watched == Picture10) {
        if (event->type() == QEvent::MouseButtonPress) {
            splitterDragging_ = true;
            // Remembers where on the bar the mouse took hold, so the bar does not jump to the
            // pointer on the first move.
            splitterGrabY_ = static_cast<QMouseEvent*>(event)->position().toPoint().y();
            return true;
        }
        if (event->type() == QEvent::MouseMove && splitterDragging_) {
            // Positions are relative to the bar, which moves along with the drag, so the
            // difference is the step still to go and not the distance since the press.
            dragSplitter(static_cast<QMouseEvent*>(event)->position().toPoint().y() - splitterGrabY_);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            splitterDragging_ = false;
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == MSFlexGrid1->parentWidget()) {
        layoutLower();
        placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}

// Closes everything that belongs to the open day and forgets the day. Clearing openTag_ is what
// stops placeOverlays from bringing the pop-up back at the next scroll. AutoSettings stays because
// it is not tied to a day.
void frm考勤表::hideDayOverlays()
{
    openTag_.clear();
    openResultId_ = 0;
    Picture3->hide();
    Picture5->hide();
    for (auto& [panel, frame] : panels_)
        if (panel != DayPanel::AutoSettings)
            frame->hide();
}

// Opens the day grid with results freshly loaded from the database.
void frm考勤表::Command2_Click()
{
    buildMatchingGrid(true);
}

// Sets up the lower grid for the sheet's period, one column per day after five leading ones, and
// paints each cell from the day records. Pass false when sheet_ already holds current results, as
// after a matching run. Batch mode and any open day are ended, because they refer to the old
// cells.
void frm考勤表::buildMatchingGrid(bool loadResults)
{
    HourglassCursor wait;
    FlexGrid* g = MSFlexGrid2;
    g->setRows(1);
    g->setCols(5);
    hideDayOverlays();
    Picture17->hide();
    Check1->setChecked(false);
    for (QPushButton* b : {Command9, Command17, Command18})
        b->hide();
    // In a format string "|" separates columns and "<" aligns to the left; the trailing blanks set
    // the column widths.
    g->setFormatString(QStringLiteral("<序 |<部门   |<岗位          |<工号       |<姓名      "));
    g->setFixedCols(5);
    const int days = sheet_.dayCount();
    g->setCols(5 + days);
    for (int j = 0; j < days; ++j) {
        const QDate d = sheet_.dayDate(j);
        const int c = colOfDay(j);
        // The full date is kept as a number, 20240703 for 3 July 2024, while the heading shows
        // just "03".
        g->setColData(c, d.toString(QStringLiteral("yyyyMMdd")).toLongLong());
        g->setTextMatrix(0, c, d.toString(QStringLiteral("dd")));
        g->setColWidth(c, 450);
        g->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
    }
    Picture10->show();
    Picture2->show();
    // Each rebuild puts the split back to the middle. The bar and the legend must be shown before
    // layoutLower, which otherwise leaves the lower grid hidden.
    Picture10->move(Picture10->x(), MSFlexGrid1->parentWidget()->height() / 2);
    layoutLower();
    Command3->setEnabled(true);
    // Must come before the rows are painted, as the colours and punch counts are read from the
    // loaded records.
    if (loadResults)
        LoadDayResults(MainConnection(), sheet_);
    g->setRows(1 + static_cast<int>(sheet_.lines.size()));
    for (int li = 0; li < static_cast<int>(sheet_.lines.size()); ++li) {
        const SheetLine& l = sheet_.lines[static_cast<size_t>(li)];
        const int r = rowOfLine(li);
        g->setTextMatrix(r, 0, QString::number(r));
        g->setTextMatrix(r, 1, l.deptName.isEmpty() ? l.deptCode : l.deptName);
        g->setTextMatrix(r, 2, l.postName.isEmpty() ? l.postCode : l.postName);
        g->setTextMatrix(r, 3, l.staffNo);
        g->setTextMatrix(r, 4, l.name);
        repaintLine(li);
    }
    // Department and post are filled in but given no width; they are already visible in the upper
    // grid.
    g->setColWidth(1, 0);
    g->setColWidth(2, 0);
    g->Refresh();
}

// Redraws a line's cells from memory without a query. A line number outside the sheet is ignored.
void frm考勤表::repaintLine(int line)
{
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()))
        return;
    for (int j = 0; j < sheet_.dayCount(); ++j)
        paintCell(rowOfLine(line), colOfDay(j));
}

void frm考勤表::paintCell(int row, int col)
{
    const int line = row - 1;
    const int day = col - 5;
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()) || day < 0 ||
        day >= static_cast<int>(sheet_.lines[static_cast<size_t>(line)].days.size()) || row >= MSFlexGrid2->Rows() ||
        col >= MSFlexGrid2->Cols())
        return;
    const DayRecord& d = sheet_.lines[static_cast<size_t>(line)].days[static_cast<size_t>(day)];
    MSFlexGrid2->setCellBackColorAt(row, col, DayCellColor(d, Check2->isChecked()));
    MSFlexGrid2->setTextMatrix(row, col, DayCellText(d));
}

// Opens the options only; the run itself starts with Label7_1. The panel is raised because it
// overlaps the grids.
void frm考勤表::Command3_Click()
{
    Picture17->move(4, std::max(0, Picture1->y() - Picture17->height() - 6));
    Picture17->show();
    Picture17->raise();
}

// Puts all questions first and changes nothing until they are answered; a No leaves the options
// panel open for another choice. After that it closes the open day, runs the matching and rebuilds
// the lower grid from the results in sheet_.
void frm考勤表::Label7_1_Click()
{
    const QString tail = QStringLiteral("\n\n是否要继续？");
    if (Option3[0]->isChecked() &&
        Dialogs::Message(QStringLiteral("选择全部匹配处理，可能会导致已经指定过实际上下班时间记录被覆盖") + tail,
                         MsgButtons::YesNo, MsgIcon::Question) == MsgResult::No)
        return;
    if (Option3[2]->isChecked() &&
        Dialogs::Message(QStringLiteral("选择不处理已匹配的记录处理，可能会导致已经指定过实际上下班时间记录被覆盖") + tail,
                         MsgButtons::YesNo, MsgIcon::Question) == MsgResult::No)
        return;
    if (!askAboutUnscheduledDays())
        return;
    Picture17->hide();
    hideDayOverlays();
    Check1->setChecked(false);
    for (QPushButton* b : {Command9, Command17, Command18})
        b->hide();
    // Stays at -1 when no option was chosen; then no matching is run and the stored results are
    // merely reloaded.
    int scope = -1;
    for (int i = 0; i < 3; ++i)
        if (Option3[i]->isChecked())
            scope = i;
    HourglassCursor wait;
    Database& db = MainConnection();
    // The run reloads the stored results itself.
    if (scope >= 0)
        RunMatching(db, sheet_, CurrentClerkUser(), static_cast<MatchScope>(scope), GetServerDate().date());
    else
        LoadDayResults(db, sheet_);
    // sheet_ was filled by either branch above, so a second load is skipped.
    buildMatchingGrid(false);
}

// Returns true when the run may go on: no option chosen, no unscheduled days found, or the user
// agreed.
bool frm考勤表::askAboutUnscheduledDays()
{
    if (!Option3[0]->isChecked() && !Option3[1]->isChecked() && !Option3[2]->isChecked())
        return true;
    // The search ends with yesterday by the server's date, so the current day raises no question.
    const std::vector<UnscheduledDays> runs =
        FindUnscheduledDays(MainConnection(), sheet_, GetServerDate().date().addDays(-1));
    return runs.empty() ||
           Dialogs::Message(UnscheduledDaysQuestion(runs), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}

int frm考勤表::openLine() const
{
    const qsizetype comma = openTag_.indexOf(u',');
    return comma < 0 ? -1 : openTag_.left(comma).toInt() - 1;
}

// The day is the column less the five leading ones, so "3,7" gives day 2; -1 means that no day is
// open.
int frm考勤表::openDay() const
{
    const qsizetype comma = openTag_.indexOf(u',');
    return comma < 0 ? -1 : openTag_.mid(comma + 1).toInt() - 5;
}

// Null when no day is open or the tag no longer fits the sheet. The pointer leads into sheet_'s
// own vectors, so it must not be kept across a change of sheet or of their size.
DayRecord* frm考勤表::openDayRecord()
{
    const int line = openLine();
    const int day = openDay();
    if (line < 0 || line >= static_cast<int>(sheet_.lines.size()) || day < 0 ||
        day >= static_cast<int>(sheet_.lines[static_cast<size_t>(line)].days.size()))
        return nullptr;
    return &sheet_.lines[static_cast<size_t>(line)].days[static_cast<size_t>(day)];
}

// The id read when the day was opened; 0 means that the day had no stored result or that none is
// open.
qint64 frm考勤表::openResultId() const
{
    return openResultId_;
}

// Recomputes first and then repaints, since the colours depend on the outcome.
void frm考勤表::recomputeLine(int line)
{
    RecomputeLine(MainConnection(), sheet_, line);
    repaintLine(line);
}

// Reopens the current day by repeating the click on its cell, which reads everything anew. Line
// and day are taken beforehand because the click clears openTag_.
void frm考勤表::refreshOpenDay()
{
    const int line = openLine();
    const int day = openDay();
    if (line < 0 || day < 0)
        return;
    MSFlexGrid2->setRow(rowOfLine(line));
    MSFlexGrid2->setCol(colOfDay(day));
    MSFlexGrid2_Click();
}

// Puts the marker exactly over the cell and the pop-up next to it, below and to the right where
// there is room. The grid is refreshed first so that the cell's rectangle is up to date. It shows
// nothing itself; the callers do that.
void frm考勤表::placePopup(int row, int col)
{
    MSFlexGrid2->Refresh();
    // The model counts rows without the fixed heading, hence the subtraction.
    const QModelIndex idx = MSFlexGrid2->model()->index(row - MSFlexGrid2->FixedRows(), col);
    const QRect cell = MSFlexGrid2->visualRect(idx);
    const QPoint topLeft = MSFlexGrid2->viewport()->mapTo(this, cell.topLeft());
    Picture3->setGeometry(QRect(topLeft, cell.size()));
    const int statusTop = StatusBar1->geometry().top();
    // With the cell at 480, 20 high, and a pop-up of 360, the lower edge would be 860; if the
    // status bar begins at 680, the pop-up moves above the cell to 120.
    int top = topLeft.y() + cell.height();
    if (top + Picture5->height() > statusTop)
        top = topLeft.y() - Picture5->height();
    int left = topLeft.x();
    // Past the right edge the pop-up flips over, so that it ends where the cell begins.
    if (left + Picture5->width() > width())
        left = left - Picture5->width();
    // In a small form neither side may have room; the pop-up then starts at the form's edge so
    // that its title band stays within reach.
    Picture5->move(std::max(0, left), std::max(0, top));
}

// Follows the open cell after scrolling, resizing or dragging the splitter. Does nothing when no
// day is open or the grid holds just its heading.
void frm考勤表::placeOverlays()
{
    const int line = openLine();
    const int day = openDay();
    if (line < 0 || day < 0 || MSFlexGrid2->Rows() <= 1)
        return;
    const int row = rowOfLine(line);
    const int col = colOfDay(day);
    const QModelIndex idx = MSFlexGrid2->model()->index(row - MSFlexGrid2->FixedRows(), col);
    const QRect cell = MSFlexGrid2->visualRect(idx);
    // Judged by the cell's centre. The overlays are hidden but openTag_ is kept, so they come back
    // once the cell is scrolled into view again.
    if (!cell.isValid() || !MSFlexGrid2->viewport()->rect().contains(cell.center())) {
        Picture3->hide();
        Picture5->hide();
        return;
    }
    placePopup(row, col);
    Picture3->show();
    Picture3->raise();
    // In batch mode the marker alone follows; the pop-up is not brought back.
    if (!Check1->isChecked()) {
        Picture5->show();
        Picture5->raise();
    }
}

// Opens the clicked day, or passes the click to the batch action while Check1 is set. The previous
// day is closed and the entry fields are emptied before the new cell is examined, so a click that
// opens nothing still leaves no old data behind.
void frm考勤表::MSFlexGrid2_Click()
{
    Guarded([this] {
        if (Check1->isChecked()) {
            runAction(QStringLiteral("MSFlexGrid2.batch"));
            return;
        }
        hideDayOverlays();
        Picture17->hide();
        Combo1->setCurrentIndex(-1);
        SetTag(Combo1, QString());
        Text3->clear();
        Text4->clear();
        Text7->clear();
        Command1->setEnabled(false);
        SetTag(Command1, QString());
        Command7->setEnabled(true);
        const int row = MSFlexGrid2->Row();
        const int col = MSFlexGrid2->Col();
        if (MSFlexGrid2->Rows() <= 1 || row < 1 || col < 5 || col >= MSFlexGrid2->Cols())
            return;
        // The server's date decides which days lie in the future; those cells do not open.
        const QDate today = GetServerDate().date();
        if (sheet_.dayDate(col - 5) > today)
            return;
        const SheetLine& l = sheet_.lines[static_cast<size_t>(row - 1)];
        // The size is checked first because a line may have fewer day records than the grid has
        // columns.
        if (static_cast<size_t>(col - 5) < l.days.size() && l.days[static_cast<size_t>(col - 5)].outsideRange) {
            Dialogs::Message(kOutsideRangeDayMessage, MsgButtons::Ok, MsgIcon::Information);
            return;
        }
        showDay(row, col);
    });
}

// Fills and shows the pop-up for one cell. The caller must have checked row and column: they index
// the line and its day records directly. The tag is set before anything else, as later steps and
// registered handlers ask for the open day through it.
void frm考勤表::showDay(int row, int col)
{
    const int line = row - 1;
    const int day = col - 5;
    SheetLine& l = sheet_.lines[static_cast<size_t>(line)];
    DayRecord& d = l.days[static_cast<size_t>(day)];
    openTag_ = QString::number(row) + u',' + QString::number(col);
    SetTag(Picture3, openTag_);
    placePopup(row, col);
    // A cell without a status colour would give a pale band, so yellow marks it instead.
    std::uint32_t color = MSFlexGrid2->cellBackColorAt(row, col);
    if (color == kNormalCell || color == FlexGrid::kNoColor)
        color = kYellow;
    SetBack(Shape1, color);
    Label10->setText(QStringLiteral("日期 ") + d.date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 工号 ") + l.staffNo +
                     QStringLiteral("  姓名 ") + l.name);

    Database& db = MainConnection();
    // The stored result is looked up again at opening, so the id and the items reflect the
    // database and not the state when the grid was loaded. Without a result the id is 0.
    const auto stored = LoadDayResult(db, l.staffNo, d.date, l.memberId);
    openResultId_ = stored ? stored->resultId : 0;
    SetTag(Text7, stored ? QString::number(stored->resultId) : QString());
    fillDayItems(openResultId_);

    // A sheet that is not editable can still be looked at: the buttons that change items disappear
    // and the item list is locked.
    const bool editable = sheet_.editable();
    Command7->setVisible(editable);
    Command14->setVisible(editable);
    Command15->setVisible(editable);
    Combo1->setEnabled(editable);

    // The marker repeats the cell's colour and text, so the cell stays readable beneath its frame.
    SetBack(Picture3, color);
    Picture3->setText(MSFlexGrid2->TextMatrix(row, col));
    Picture3->show();
    Picture3->raise();
    Picture5->show();
    Picture5->raise();

    // Brings the same person's row up in the upper grid; the handler is called directly to act as
    // if that row had been clicked.
    MSFlexGrid1->setRow(line + 2);
    MSFlexGrid1->setCol(3);
    MSFlexGrid1_Click();
    fillPunches(line, day);
    Text3->setText(QString::number(d.defaultQuantity));
    Label14->setText(d.overtimeHours != 0 ? QStringLiteral("加班 ") + HoursText(d.overtimeHours) + QStringLiteral(" 小时") : QString());
    // One valid time is enough to show both lines, with a note in place of the missing one. If
    // neither is set, the day is shown as a rest day.
    if (d.scheduledStart.isValid() || d.scheduledEnd.isValid()) {
        Label2->setText(QStringLiteral("上班时间：") +
                        (d.scheduledStart.isValid() ? ScheduleTimeDisplay(d.scheduledStart) : QStringLiteral("未设置上班时间")));
        Label3->setText(QStringLiteral("下班时间：") +
                        (d.scheduledEnd.isValid() ? ScheduleTimeDisplay(d.scheduledEnd) : QStringLiteral("未设置下班时间")));
    } else {
        Label2->setText(QStringLiteral("休息"));
        Label3->clear();
    }
    // An empty match text stands for a day not matched yet. Command7 is then hidden even on an
    // editable sheet, so this must come after the visibility was set from editable.
    Text7->setPlainText(d.matchText);
    if (!d.matchText.isEmpty()) {
        Label38->setText(d.actualStart.isValid() ? ScheduleTimeDisplay(d.actualStart) : QStringLiteral("无"));
        Label39->setText(d.actualEnd.isValid() ? ScheduleTimeDisplay(d.actualEnd) : QStringLiteral("无"));
    } else {
        Label38->setText(QStringLiteral("尚未匹配"));
        Label39->setText(QStringLiteral("尚未匹配"));
        Command7->hide();
    }
    if (DayProcessing().actions.count(QStringLiteral("MSFlexGrid5")))
        runAction(QStringLiteral("MSFlexGrid5"));
}

// Lists the stored items of a result and ends with an empty row for a new one. The loaded rows are
// kept in shownDayItems_ in the order of the grid.
void frm考勤表::fillDayItems(qint64 resultId)
{
    FlexGrid* g = MSFlexGrid5;
    ClearGrid(g);
    shownDayItems_ = LoadDayItems(MainConnection(), resultId);
    for (const DayItemRow& item : shownDayItems_) {
        QString entry;
        // Codes are compared without regard to case, and the first match wins. An item whose code
        // is not in the list gets an empty caption but keeps its row.
        for (int i = 0; i < Combo1->count(); ++i)
            if (CodePart(Combo1->itemText(i)).compare(item.code, Qt::CaseInsensitive) == 0) {
                entry = Combo1->itemText(i);
                break;
            }
        // A quantity that is null in the database shows as "0", a stored zero as "0.00". The
        // offset slips stand in when the item has no slip number of its own.
        AppendRow(g, {entry, item.quantityNull ? QStringLiteral("0") : HoursText(item.quantity), item.remark, item.unit,
                      item.slipIssued ? QStringLiteral("1") : QStringLiteral("0"),
                      item.slipNumber.isEmpty() ? item.offsetSlips : item.slipNumber, QString::number(item.id)});
    }
    // The cursor is left on the empty row, so a click handler that reads the current row starts
    // with a new entry.
    const int last = AppendRow(g, {});
    g->setTextMatrix(last, 0, QString::number(last));
    g->setRow(last);
}

// The indexes are not checked here; showDay passes the ones it has already used.
void frm考勤表::fillPunches(int line, int day)
{
    ClearGrid(MSFlexGrid4);
    const SheetLine& l = sheet_.lines[static_cast<size_t>(line)];
    for (const QDateTime& t : DayViewPunches(MainConnection(), l.staffNo, l.days[static_cast<size_t>(day)]))
        AppendRow(MSFlexGrid4, {ActualTimeText(t)});
}

// One handler for the × buttons, told apart by the number in their object names. Closing
// SlipOffset, AutoSettings, PublicLeave or Attachments also enables Command7 again, which the
// times panel leaves alone.
void frm考勤表::Image1_Click(int index)
{
    switch (index) {
    case 0:
        // Closing the pop-up during batch processing would end it, so the user is asked; No keeps
        // everything as it was. On Yes the cancel action runs while Check1 is still set, and the
        // box is cleared after it.
        if (Check1->isChecked()) {
            if (Dialogs::Message(QStringLiteral("正在进行批处理，是否要取消批处理？"), MsgButtons::YesNo, MsgIcon::Question) ==
                MsgResult::No)
                return;
            runAction(QStringLiteral("Command17"));
            Check1->setChecked(false);
            for (QPushButton* b : {Command9, Command17, Command18})
                b->hide();
        }
        Picture5->hide();
        Picture3->hide();
        hidePanel(DayPanel::Slip);
        hidePanel(DayPanel::SlipOffset);
        // Without this the next scroll would show the closed pop-up again.
        openTag_.clear();
        SetTag(Picture3, QString());
        break;
    case 1:
        hidePanel(DayPanel::SlipOffset);
        Command7->setEnabled(true);
        break;
    case 2:
        hidePanel(DayPanel::AutoSettings);
        Command7->setEnabled(true);
        break;
    case 3:
        hidePanel(DayPanel::PublicLeave);
        Command7->setEnabled(true);
        break;
    case 4:
        hidePanel(DayPanel::Attachments);
        Command7->setEnabled(true);
        break;
    case 5:
        hidePanel(DayPanel::Times);
        break;
    case 6:
        Picture17->hide();
        break;
    default:
        break;
    }
}

// Steps the grid's cursor by one cell and then acts like a click on it. At an edge the cursor
// stays and the same day is opened again. A step onto a future day closes the pop-up, as a click
// there would.
void frm考勤表::Image3_Click(int index)
{
    FlexGrid* g = MSFlexGrid2;
    const int row = g->Row();
    const int col = g->Col();
    switch (index) {
    case 0:
        if (col < g->Cols() - 1)
            g->setCol(col + 1);
        break;
    case 1:
        // Column 5 is the first day; the five columns before it name the person.
        if (col > 5)
            g->setCol(col - 1);
        break;
    case 2:
        if (row > 1)
            g->setRow(row - 1);
        break;
    case 3:
        if (row < g->Rows() - 1)
            g->setRow(row + 1);
        break;
    default:
        break;
    }
    MSFlexGrid2_Click();
}

// Colours come from the records in memory, so switching the view needs no query.
void frm考勤表::Check2_Click()
{
    for (int li = 0; li < static_cast<int>(sheet_.lines.size()); ++li)
        repaintLine(li);
}

// Adds or removes a total row at the bottom of the upper grid. The row exists in the grid alone,
// not in the sheet, and a refill by fillSheetGrid drops it.
void frm考勤表::Check4_Click()
{
    FlexGrid* g = MSFlexGrid1;
    if (Check4->isChecked()) {
        // Fewer than three rows means headings without any line to add up.
        if (g->Rows() < 3)
            return;
        // The old row count is also the index of the row being added, and the upper limit of the
        // sum, which keeps the total out of itself.
        const int total = g->Rows();
        g->setRows(total + 1);
        g->setTextMatrix(total, 1, QStringLiteral("合计"));
        // Starts at the first column of figures and stops before the last two, which hold card
        // number and line id.
        for (int c = 7; c < g->Cols() - 2; ++c) {
            double sum = 0;
            for (int r = 2; r < total; ++r)
                sum += CellNumber(g->TextMatrix(r, c));
            g->setTextMatrix(total, c, FixedText(sum, 2));
        }
        return;
    }
    // The row is recognised by its caption, so unticking the box after a refill does not delete a
    // person's line.
    if (g->Rows() > 2 && g->TextMatrix(g->Rows() - 1, 1) == QStringLiteral("合计"))
        g->setRows(g->Rows() - 1);
}

// Switches to the chosen unit. A different unit first has to clear the sheet on screen, which the
// user may refuse; choosing the same unit again reloads the list and keeps the sheet.
void frm考勤表::Combo2_Click()
{
    // No selection counts as unit 0.
    const qint64 chosen = Combo2->currentIndex() < 0 ? 0 : Combo2->currentData().toLongLong();
    if (chosen != selectedGroupId_ && !clearSheetOfOtherUnit()) {
        // The clerk keeps the unsaved sheet: the list shows its unit again.
        Combo2->setCurrentIndex(Combo2->findData(selectedGroupId_));
        return;
    }
    if (获取考勤信息()) {
        读取节假日设置();  // the new unit's period, by its own cut-off day
        考勤表列表();
    }
}

// Empties the form for another unit and returns false if the user prefers to keep unsaved changes;
// nothing has been altered in that case.
bool frm考勤表::clearSheetOfOtherUnit()
{
    // One unit's sheet never stays on the screen under another unit, where it could be saved or processed.
    if (hasUnsavedChanges() &&
        !Dialogs::Ask(QStringLiteral("考勤表已修改但尚未保存，是否放弃修改？"), Dialogs::AppTitle(), MsgIcon::Exclamation))
        return false;
    resetForSheet();
    setSheet(AttendanceSheet{});
    newSheet_ = false;
    // Makes the empty sheet the new baseline, so that the figures of the former one are not
    // compared with whatever comes next.
    markSheetSaved();
    Command10->setText(QStringLiteral("提交考勤表"));
    // Has to follow setSheet, which enables Command2 even for an empty sheet.
    for (QPushButton* b : {Command10, Command11, Command3, Command2})
        b->setEnabled(false);
    return true;
}
