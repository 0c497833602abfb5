/*
 * Shows one department's schedule as a grid, an employee's post per line and a day per column, and
 * lets a clerk change days one at a time, for several people together or by repeating an earlier
 * stretch. Choosing a department, the dates or the categories loads load_, from which the grid is
 * painted; a click on a cell opens an editor whose values are checked, written through SaveDays()
 * and read back. Grid row 2 and column 3 stand for record 0 and day 0, and the edit and
 * continuation positions are kept as grid rows and columns. A reload drops those positions,
 * because they point into the old records.
 */
#include "scheduling/screens/PersonScheduleScreen.h"

#include "attendance/ClosedSheets.h"
#include "attendance/screens/ClosedDaysPrompt.h"
#include "organisation/Categories.h"
#include "organisation/screens/DepartmentTreeWidget.h"
#include "platform/screens/Colors.h"
#include "platform/screens/MainConnection.h"
#include "platform/screens/FlexGrid.h"
#include "scheduling/screens/sched_ui.h"
#include "shell/CurrentUser.h"
#include "shell/MenuCommands.h"
#include "shell/Rights.h"
#include "shell/screens/WidgetFactory.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/ClerkUser.h"
#include "shell/screens/StatusBars.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QHelpEvent>
#include <QStatusBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace SchedUi;

namespace {

// Sunday comes first so that QDate::dayOfWeek() % 7 is the index: Monday is 1 and gives 1, Sunday
// is 7 and wraps to 0.
const QString kWeekdays[] = {QStringLiteral("周日"), QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                             QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六")};
const QString kMark = QStringLiteral("✔");

// Days that submitted or approved sheets hold are asked about before they are scheduled anew; the
// writer finds them and checks them again inside its save.
bool SaveDays(const ScheduleRecords& shown, const std::vector<PersonScheduleDay>& days)
{
    // Read once: the trial save and the save after the question see the same day.
    const QDate today = Today();
    // The lambda can throw, so callers run this inside Guarded(). A false result means nothing was
    // saved, and both editors then leave the loaded records and the typed values as they are.
    return SaveWithClosedDays([&](const ClosedDaysConsent& consent) {
        SavePersonDays(MainConnection(), CurrentClerkUser(), shown, days, today, consent);
    });
}

// The hourglass while a load runs, back to normal on every way out.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so guards may nest: opening() holds one while 设置表头()
    // pushes and pops its own.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A ▼ button's list of shifts, laid over the screen below the field and its button so that neither is
// covered; Escape, a pick and the closing of its panel put it away.
class DropList : public QObject {
public:
    // The list is the QObject parent, so this helper dies with the list and no caller has to
    // delete it. The panel is merely watched, not owned.
    DropList(QListWidget* list, QWidget* panel) : QObject(list), list_(list), panel_(panel)
    {
        list->installEventFilter(this);
        panel->installEventFilter(this);
    }

    // Shows the list under [field .. button], or above them when the screen has no room below.
    void toggle(QWidget* field, QWidget* button)
    {
        if (!list_->isHidden()) {
            list_->hide();
            return;
        }
        // Positions are worked out in the coordinates of the list's parent, the whole screen. As a
        // child of the screen and not of the panel, the list can reach beyond the panel's edges
        // without being cut off.
        QWidget* screen = list_->parentWidget();
        const QPoint left = field->mapTo(screen, QPoint(0, 0));
        const QPoint right = button->mapTo(screen, QPoint(button->width(), button->height()));
        const int width = std::max(230, right.x() - left.x());
        const int height = 200;
        int top = right.y() + 1;
        // On a screen 620 high with the button ending at 500, top is 501 and 501 + 200 passes 620.
        // A field starting at 475 then puts the list at 475 - 200 - 1 = 274, just above it.
        if (top + height > screen->height())
            top = std::max(0, left.y() - height - 1);
        // The inner max keeps the upper bound of clamp from going below 0, which std::clamp does
        // not allow; a screen narrower than the list simply gets it at the left edge.
        list_->setGeometry(std::clamp(left.x(), 0, std::max(0, screen->width() - width)), top, width, height);
        list_->show();
        list_->raise();
        // The Escape key is caught on the list itself, so the list must hold the focus for it to
        // work.
        list_->setFocus();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            list_->hide();
            // The key is used up here, so that Escape puts away the list and does not go on to act
            // on anything behind it.
            return true;
        }
        // The list is no child of the panel, so hiding the panel would leave it standing alone.
        // The event itself goes on to the panel, since false is returned below.
        if (watched == panel_ && event->type() == QEvent::Hide)
            list_->hide();
        return false;
    }

private:
    QListWidget* list_;
    QWidget* panel_;
};

// A field of an editor: a small box typed in place.
QLineEdit* Field(QWidget* parent, const QString& name, int width)
{
    QLineEdit* e = Make::Edit(parent, name);
    e->setFixedWidth(width);
    e->setStyleSheet(QStringLiteral("background: white;"));
    return e;
}

QFrame* Floating(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromUtf8(name));
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    // The style names the frame by its object name because QLabel is a QFrame too; a plain QFrame
    // rule would colour every label inside the panel. The name must therefore be set and be usable
    // in a style sheet selector.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgb(255, 224, 192); }").arg(QString::fromUtf8(name)));
    f->hide();
    return f;
}

QString longDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy年MM月dd日"));
}

// Gives the hour or the minute padded to two digits: 8:05 becomes "08" or "05". An invalid time
// gives an empty text, so the box stays blank instead of showing the -1 that QTime returns.
QString twoDigits(const QTime& t, bool hour)
{
    return t.isValid() ? QStringLiteral("%1").arg(hour ? t.hour() : t.minute(), 2, 10, QLatin1Char('0')) : QString();
}

} // namespace

void RegisterPersonScheduleScreens()
{
    SetMenuCommand(QStringLiteral("按人员排班"), [] { OpenChildScreen<frm按人员排班调整>(); });
}

// The order matters: opening() fills and hides widgets of the build steps, and 设置表头(), which it
// calls, already touches Picture4 from buildDayEditor(). It must stay the last call.
frm按人员排班调整::frm按人员排班调整(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frm按人员排班调整"));
    setWindowTitle(QStringLiteral("按人员排班"));
    buildTop();
    buildDayEditor();
    buildUniformPanel();
    buildShiftPanel();
    resize(980, 620);
    opening();
}

void frm按人员排班调整::Form_Activate()
{
    // The cast gives null when the screen does not sit directly in an MDI window, and then nothing
    // is resized.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isMaximized())
        sub->showMaximized();
}

void frm按人员排班调整::buildTop()
{
    Text1 = Make::Edit(this, "Text1");
    Text1->setReadOnly(true);
    Text1->setMinimumWidth(200);
    Command9 = Make::Button(this, "Command9", QStringLiteral("▼"));
    Command9->setFixedWidth(28);
    for (int i = 0; i < 2; ++i) {
        Text3[i] = Make::DateBox(this, i == 0 ? "Text3(0)" : "Text3(1)");
        // dateChanged also fires when the code itself sets a date. Such places raise rangeBusy_
        // around setDate(), or rangeChanged() would run on a half-set range.
        connect(Text3[i], &QDateEdit::dateChanged, this, [this, i] { rangeChanged(i); });
    }
    Label1_2 = Make::Label(this, QStringLiteral("排班天数："), "Label1(2)");
    Image3 = Make::Button(this, "Image3", QStringLiteral("部门班次"));
    Command4 = Make::Button(this, "Command4", QStringLiteral("延续排班确定"));
    Command1 = Make::Button(this, "Command1", QStringLiteral("取消延续排序"));
    // The two continuation buttons show only between 延续排班处理() and the confirmation, cancelling or
    // reload that ends it.
    Command4->hide();
    Command1->hide();
    auto* exit = Make::Button(this, "Command8", QStringLiteral("退出"));
    Label2_0 = Make::Button(this, "Label2(0)", QStringLiteral("岗位选择"));
    Label1_4 = Make::Label(this, QStringLiteral("【选择全部岗位类别(默认)】"), "Label1(4)");
    Check2 = Make::Check(this, "Check2", QStringLiteral("按岗位类别排序"));
    Check3 = Make::Check(this, "Check3", QStringLiteral("按按班次颜色显示"));
    Check7 = Make::Check(this, "Check7", QStringLiteral("显示班次编号"));
    Check4 = Make::Check(this, "Check4", QStringLiteral("采用多人统一排班方式"));
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    // 序, 工号 and 姓名 stay beside the days however far the days are scrolled.
    MSFlexGrid1->setFixedColsFrozen(true);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(Make::Label(this, QStringLiteral("部门"), "Label1(0)"));
    row1->addWidget(Text1, 1);
    row1->addWidget(Command9);
    row1->addSpacing(12);
    row1->addWidget(Make::Label(this, QStringLiteral("排班日期范围"), "Label1(1)"));
    row1->addWidget(Text3[0]);
    row1->addWidget(Make::Label(this, QStringLiteral("至")));
    row1->addWidget(Text3[1]);
    row1->addWidget(Label1_2);
    row1->addStretch();
    row1->addWidget(Image3);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(Label2_0);
    row2->addWidget(Label1_4);
    for (QCheckBox* c : {Check3, Check7, Check4})
        row2->addWidget(c);
    row2->addStretch();
    row2->addWidget(Command4);
    row2->addWidget(Command1);
    row2->addWidget(exit);
    QStatusBar* bar = MakeUserStatusBar(this, {StatusPanel::Wide});
    statusBar_ = bar;
    auto* main = new QVBoxLayout(this);
    main->addLayout(row1);
    main->addLayout(row2);
    main->addWidget(Make::Label(this, QStringLiteral("排班列表"), "Label1(3)"));
    main->addWidget(MSFlexGrid1, 1);
    main->addWidget(bar);

    TreeView1 = Make::Tree(this, "TreeView1");
    TreeView1->hide();
    TreeView1->resize(320, 360);

    // The category panel.
    Picture2 = Panel(this, "Picture2", QStringLiteral("岗位类别选择"));
    List7 = Make::List(Picture2, "List7");
    List7->setSelectionMode(QAbstractItemView::MultiSelection);
    List7->setMinimumSize(260, 260);
    Check1 = Make::Check(Picture2, "Check1", QStringLiteral("全选"));
    // Built with the other check boxes but shown in the category panel; the new parent also makes
    // the panel its owner.
    Check2->setParent(Picture2);
    auto* closeCategories = Make::Button(Picture2, "Label2(1)", QStringLiteral("关闭"));
    // An unchecked cast: Panel() has to hand out a QVBoxLayout. The same holds for Picture6 in
    // buildShiftPanel().
    auto* pl = static_cast<QVBoxLayout*>(Picture2->layout());
    pl->addWidget(List7);
    auto* pr = new QHBoxLayout;
    pr->addWidget(Check1);
    pr->addWidget(Check2);
    pr->addStretch();
    pr->addWidget(closeCategories);
    pl->addLayout(pr);

    // Both markers are children of the viewport, so the rectangles of visualRect() fit them
    // without conversion. They let the mouse through, so a click on a marked cell still reaches
    // the grid.
    Picture5 = new QLabel(MSFlexGrid1->viewport());
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Picture5->setAutoFillBackground(true);
    Picture5->setStyleSheet(QStringLiteral("background: palette(highlight); color: white;"));
    Picture5->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture5->hide();
    Picture7 = new QLabel(MSFlexGrid1->viewport());
    Picture7->setObjectName(QStringLiteral("Picture7"));
    Picture7->setAutoFillBackground(true);
    Picture7->setStyleSheet(QStringLiteral("background: red;"));
    Picture7->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture7->hide();

    connect(Command9, &QPushButton::clicked, this, [this] {
        TreeView1->move(Text1->mapTo(this, QPoint(0, Text1->height() + 2)));
        TreeView1->setVisible(TreeView1->isHidden());
        TreeView1->raise();
    });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { chooseDepartment(node); });
    TakeKeysAsDropDown(TreeView1, [this] { TreeView1->hide(); });
    // Pressing the button a second time just hides the panel. The check for an empty choice and
    // the reload belong to 关闭, through closeCategoryPanel().
    connect(Label2_0, &QPushButton::clicked, this, [this] {
        if (!Picture2->isHidden())
            Picture2->hide();
        else
            ShowPanel(Picture2);
    });
    connect(closeCategories, &QPushButton::clicked, this, [this] { closeCategoryPanel(); });
    // By the time itemClicked arrives the list has already toggled the line, so an unselected item
    // means the user has just taken it out. While 全选 is ticked that is answered with a message and
    // the line is selected again.
    connect(List7, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!categoryListReady_ || !Check1->isChecked() || item->isSelected())
            return;
        Plain(QStringLiteral("您选择全部岗位"));
        item->setSelected(true);
    });
    // Bound to clicked, which a setChecked() in code does not send. 获取部门岗位信息() can thus tick the
    // box without running this, while opening() uses click() precisely to run it.
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        categoryListReady_ = false;
        for (int i = 0; i < List7->count(); ++i)
            List7->item(i)->setSelected(on);
        categoryListReady_ = true;
    });
    // The sort order is an argument of the load, so this box needs a new read of the records. The
    // two boxes below change only colours and texts, and a repaint from load_ is enough.
    connect(Check2, &QCheckBox::clicked, this, [this] {
        if (!dept_.isEmpty())
            获取排班信息();
    });
    connect(Check3, &QCheckBox::clicked, this, [this] { 列表(); });
    connect(Check7, &QCheckBox::clicked, this, [this] { 列表(); });
    SetClickKind(MSFlexGrid1, ClickKind::Acts);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { gridClick(); });
    // One employee may be on two rows (moved away and back): the current row's dates say which is which.
    connect(MSFlexGrid1, &FlexGrid::RowColChange, this,
            [this] { SetStatusPanel(statusBar_, 5, holdingOfRow(MSFlexGrid1->Row())); });
    // Tooltip events of an item view arrive at its viewport, not at the grid widget, so the filter
    // is placed there.
    MSFlexGrid1->viewport()->installEventFilter(this);
    // Markers are laid at pixel positions and do not move with the cells; each scroll has to place
    // them again or hide them.
    connect(MSFlexGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { gridScrolled(); });
    connect(MSFlexGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { gridScrolled(); });
    connect(Command4, &QPushButton::clicked, this, [this] { 延续排班确定(); });
    connect(Command1, &QPushButton::clicked, this, [this] { 取消延续(); });
    connect(Image3, &QPushButton::clicked, this, [this] { ShowPanel(Picture6); });
    connect(exit, &QPushButton::clicked, this, [this] { CloseScreen(this); });
}

void frm按人员排班调整::buildDayEditor()
{
    Picture4 = Floating(this, "Picture4");
    auto* g = new QGridLayout(Picture4);
    auto* close = Make::Button(Picture4, "Image1(0)", QStringLiteral("×"));
    close->setFixedWidth(28);
    for (int i = 0; i < 3; ++i)
        Label3[i] = Make::Label(Picture4, {}, QStringLiteral("Label3(%1)").arg(i).toUtf8().constData());
    Check5 = Make::Check(Picture4, "Check5", QStringLiteral("当日休息"));
    Label6_0 = Make::Label(Picture4, {}, "Label6(0)");
    // Boxes 1 and 3 hold the start hour and minute, 4 the end date, 5 and 7 the end hour and
    // minute; 2 and 6 are the colons between. The start date is a label and cannot be typed.
    // fillTimes(), pickShift(), readEdit() and dayValues() rely on these numbers, which differ
    // from those of Label7.
    for (int k : {1, 3, 4, 5, 7})
        Label6[k] = Field(Picture4, QStringLiteral("Label6(%1)").arg(k), k == 4 ? 80 : 32);
    Label6_8 = Make::Label(Picture4, {}, "Label6(8)");
    Label6_8->setMinimumWidth(140);
    Label6_9 = Make::Label(Picture4, {}, "Label6(9)");
    Label6_28 = Field(Picture4, QStringLiteral("Label6(28)"), 48);
    Label6_28->setText(QStringLiteral("0"));
    Image2 = Make::Button(Picture4, "Image2", QStringLiteral("▼"));
    Image2->setFixedWidth(28);
    auto* prev = Make::Button(Picture4, "Label2(4)", QStringLiteral("前一天"));
    auto* next = Make::Button(Picture4, "Label2(5)", QStringLiteral("后一天"));
    auto* save = Make::Button(Picture4, "Label2(2)", QStringLiteral("保存"));
    Label2_3 = Make::Button(Picture4, "Label2(3)", QStringLiteral("延续"));

    g->addWidget(Label3[0], 0, 0, 1, 8);
    g->addWidget(close, 0, 8);
    g->addWidget(Label3[1], 1, 0, 1, 9);
    g->addWidget(Label3[2], 2, 0, 1, 6);
    g->addWidget(Check5, 2, 6, 1, 3);
    auto* times = new QHBoxLayout;
    times->addWidget(Make::Label(Picture4, QStringLiteral("上班时间"), "Label3(3)"));
    times->addWidget(Label6_0);
    times->addWidget(Label6[1]);
    times->addWidget(Make::Label(Picture4, QStringLiteral(":"), "Label6(2)"));
    times->addWidget(Label6[3]);
    times->addSpacing(10);
    times->addWidget(Make::Label(Picture4, QStringLiteral("下班时间"), "Label3(4)"));
    times->addWidget(Label6[4]);
    times->addWidget(Label6[5]);
    times->addWidget(Make::Label(Picture4, QStringLiteral(":"), "Label6(6)"));
    times->addWidget(Label6[7]);
    g->addLayout(times, 3, 0, 1, 9);
    auto* shift = new QHBoxLayout;
    shift->addWidget(Make::Label(Picture4, QStringLiteral("班次"), "Label3(5)"));
    shift->addWidget(Label6_8, 1);
    shift->addWidget(Image2);
    shift->addWidget(Make::Label(Picture4, QStringLiteral("班组"), "Label3(10)"));
    shift->addWidget(Label6_9, 1);
    g->addLayout(shift, 4, 0, 1, 9);
    auto* count = new QHBoxLayout;
    count->addWidget(Make::Label(Picture4, QStringLiteral("此后"), "Label3(11)"));
    count->addWidget(Label6_28);
    count->addWidget(Make::Label(Picture4, QStringLiteral("天相同"), "Label3(15)"));
    count->addStretch();
    g->addLayout(count, 5, 0, 1, 9);
    g->addWidget(Make::Label(Picture4, QStringLiteral("上下班时间格式说明：20150825 08:30（日期 时间）"), "Label3(6)"), 6, 0, 1, 9);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {prev, next, save, Label2_3})
        buttons->addWidget(b);
    g->addLayout(buttons, 7, 0, 1, 9);
    List1 = Make::List(this, "List1");
    List1->hide();
    auto* drop1 = new DropList(List1, Picture4);

    // Picture5 marks the cell the editor belongs to, so the two go away together.
    connect(close, &QPushButton::clicked, this, [this] {
        Picture4->hide();
        Picture5->hide();
    });
    connect(Check5, &QCheckBox::clicked, this, [this] { restDayToggled(false); });
    connect(Image2, &QPushButton::clicked, this, [this, drop1] { drop1->toggle(Label6_8, Image2); });
    SetClickKind(List1, ClickKind::Acts);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The hint that 获取部门班次() adds when a department offers no shift has no flags and must not
        // count as a pick. The line 无 is enabled and carries an empty code, which pickShift()
        // takes as "no shift".
        if (!(item->flags() & Qt::ItemIsEnabled))
            return;
        pickShift(false, item->data(Qt::UserRole).toString());
        List1->hide();
    });
    connect(prev, &QPushButton::clicked, this, [this] { stepDay(-1); });
    connect(next, &QPushButton::clicked, this, [this] { stepDay(1); });
    connect(save, &QPushButton::clicked, this, [this] { 保存工作时间(); });
    connect(Label2_3, &QPushButton::clicked, this, [this] { 延续排班处理(); });
}

void frm按人员排班调整::buildUniformPanel()
{
    Picture1 = Floating(this, "Picture1");
    auto* g = new QGridLayout(Picture1);
    auto* title = Make::Label(Picture1, QStringLiteral("统一排班处理"), "Label1(6)");
    title->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0);"));
    auto* close = Make::Button(Picture1, "Image1(2)", QStringLiteral("×"));
    close->setFixedWidth(28);
    Label1_7 = Make::Label(Picture1, QStringLiteral("当前员工"), "Label1(7)");
    Label1_8 = Make::Label(Picture1, QStringLiteral("日期"), "Label1(8)");
    Check6 = Make::Check(Picture1, "Check6", QStringLiteral("当日休息"));
    Label7_0 = Make::Label(Picture1, {}, "Label7(0)");
    // Numbered without gaps, unlike Label6: 1 and 2 are the start hour and minute, 3 the end date,
    // 4 and 5 the end hour and minute. The colons are 6 and 7.
    for (int k = 1; k <= 5; ++k)
        Label7[k] = Field(Picture1, QStringLiteral("Label7(%1)").arg(k), k == 3 ? 80 : 32);
    Label7_8 = Make::Label(Picture1, {}, "Label7(8)");
    Label7_8->setMinimumWidth(140);
    Label7_9 = Field(Picture1, QStringLiteral("Label7(9)"), 48);
    Label7_9->setText(QStringLiteral("0"));
    Image5 = Make::Button(Picture1, "Image5", QStringLiteral("▼"));
    Image5->setFixedWidth(28);
    // Items of both lists carry an index into load_.records, not a staff number, so they are good
    // only for the records now loaded. A reload sets uniformRow_ to -1, which makes the next
    // opening of this panel build the lists again.
    List2 = Make::List(Picture1, "List2");
    List3 = Make::List(Picture1, "List3");
    auto* choose = Make::Button(Picture1, "Label2(11)", QStringLiteral(">"));
    auto* giveBack = Make::Button(Picture1, "Label2(12)", QStringLiteral("<"));
    auto* prev = Make::Button(Picture1, "Label2(8)", QStringLiteral("前一天"));
    auto* next = Make::Button(Picture1, "Label2(7)", QStringLiteral("后一天"));
    auto* save = Make::Button(Picture1, "Label2(10)", QStringLiteral("保存"));
    Label2_9 = Make::Button(Picture1, "Label2(9)", QStringLiteral("延续"));

    g->addWidget(title, 0, 0, 1, 3);
    g->addWidget(close, 0, 3, Qt::AlignRight);
    g->addWidget(Label1_7, 1, 0, 1, 4);
    g->addWidget(Label1_8, 2, 0, 1, 3);
    g->addWidget(Check6, 2, 3);
    auto* times = new QHBoxLayout;
    times->addWidget(Make::Label(Picture1, QStringLiteral("上班时间"), "Label1(9)"));
    times->addWidget(Label7_0);
    times->addWidget(Label7[1]);
    times->addWidget(Make::Label(Picture1, QStringLiteral(":"), "Label7(6)"));
    times->addWidget(Label7[2]);
    times->addSpacing(10);
    times->addWidget(Make::Label(Picture1, QStringLiteral("下班时间"), "Label1(10)"));
    times->addWidget(Label7[3]);
    times->addWidget(Label7[4]);
    times->addWidget(Make::Label(Picture1, QStringLiteral(":"), "Label7(7)"));
    times->addWidget(Label7[5]);
    times->addStretch();
    g->addLayout(times, 3, 0, 1, 4);
    auto* shift = new QHBoxLayout;
    shift->addWidget(Make::Label(Picture1, QStringLiteral("班次"), "Label1(11)"));
    shift->addWidget(Label7_8, 1);
    shift->addWidget(Image5);
    shift->addWidget(Make::Label(Picture1, QStringLiteral("此后"), "Label3(20)"));
    shift->addWidget(Label7_9);
    shift->addWidget(Make::Label(Picture1, QStringLiteral("天相同"), "Label3(19)"));
    g->addLayout(shift, 4, 0, 1, 4);
    g->addWidget(Make::Label(Picture1, QStringLiteral("可选员工"), "Label1(12)"), 5, 0);
    g->addWidget(Make::Label(Picture1, QStringLiteral("已选员工"), "Label1(13)"), 5, 2);
    g->addWidget(List2, 6, 0, 3, 1);
    g->addWidget(choose, 6, 1);
    g->addWidget(giveBack, 7, 1);
    g->addWidget(List3, 6, 2, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {prev, next, save, Label2_9})
        buttons->addWidget(b);
    g->addLayout(buttons, 9, 0, 1, 4);
    List2->setMinimumHeight(150);
    List3->setMinimumHeight(150);
    List4 = Make::List(this, "List4");
    List4->hide();
    auto* drop4 = new DropList(List4, Picture1);

    connect(close, &QPushButton::clicked, this, [this] {
        Picture1->hide();
        Picture5->hide();
    });
    connect(Check6, &QCheckBox::clicked, this, [this] { restDayToggled(true); });
    connect(Image5, &QPushButton::clicked, this, [this, drop4] { drop4->toggle(Label7_8, Image5); });
    SetClickKind(List4, ClickKind::Acts);
    connect(List4, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!(item->flags() & Qt::ItemIsEnabled))
            return;
        List4->hide();
        pickShift(true, item->data(Qt::UserRole).toString());
    });
    connect(choose, &QPushButton::clicked, this, [this] { chooseEmployee(); });
    connect(giveBack, &QPushButton::clicked, this, [this] { giveBackEmployee(); });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this] { chooseEmployee(); });
    connect(List3, &QListWidget::itemDoubleClicked, this, [this] { giveBackEmployee(); });
    connect(prev, &QPushButton::clicked, this, [this] { stepDay(-1); });
    connect(next, &QPushButton::clicked, this, [this] { stepDay(1); });
    connect(save, &QPushButton::clicked, this, [this] { 统一排班保存(); });
    connect(Label2_9, &QPushButton::clicked, this, [this] { 延续排班处理(); });
}

void frm按人员排班调整::buildShiftPanel()
{
    Picture6 = Panel(this, "Picture6", QStringLiteral("部门班次设置"));
    MSFlexGrid3 = Make::Grid(Picture6, "MSFlexGrid3", QStringLiteral("^序  |^选 |<班次代号|<班次名称                      |^上班时间|^下班时间|^间隔天数|^颜色|"));
    // The header string ends in a separator, which makes a ninth, empty column with index 8; zero
    // width keeps it out of sight.
    MSFlexGrid3->setColWidth(8, 0);
    for (int c = 0; c < MSFlexGrid3->Cols(); ++c)
        MSFlexGrid3->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    MSFlexGrid3->setMinimumSize(560, 260);
    auto* save = Make::Button(Picture6, "Label2(6)", QStringLiteral("保存选择"));
    auto* close = Make::Button(Picture6, "Image1(1)", QStringLiteral("关闭"));
    auto* l = static_cast<QVBoxLayout*>(Picture6->layout());
    l->addWidget(MSFlexGrid3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    l->addLayout(buttons);
    SetClickKind(MSFlexGrid3, ClickKind::Acts);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { shiftGridClick(); });
    connect(save, &QPushButton::clicked, this, [this] { 保存部门班次(); });
    connect(close, &QPushButton::clicked, Picture6, &QWidget::hide);
}

// Opening: who may use the screen, the current month and every category.
void frm按人员排班调整::opening()
{
    Guarded([&] {
        Database& db = MainConnection();
        const QDate today = Today();
        catalogue_ = LoadShiftCatalogue(db);
        WaitCursor wait;
        // Holders of the scheduling right get the whole department tree. Others need a positive
        // answer from 获取考勤ID() and then see just the departments that LoadSchedulingScope()
        // returns for their own department and post.
        if (CurrentPostHasRight(db, kRightScheduling)) {
            scope_.kind = SchedulingScope::Kind::AllDepartments;
            FillDepartmentTree(TreeView1, DepartmentTree::Load(db, SiblingOrder::Code));
        } else if (获取考勤ID(db, CurrentClerkUser(), today)) {
            scope_ = LoadSchedulingScope(db, CurrentDeptCode(), CurrentPostCode(), today);
            fillFlatTree();
        } else {
            // Neither: nothing can be chosen.
            Command9->hide();
            Label2_0->setEnabled(false);
            Text3[0]->setEnabled(false);
            Text3[1]->setEnabled(false);
            Image3->setEnabled(false);
            // The fixed rows go first, so that their number is never greater than the rows that
            // remain. With no rows left, 列表() also returns at once.
            MSFlexGrid1->setFixedRows(0);
            MSFlexGrid1->setRows(0);
            return;
        }
        // Without the flag, setting the first box would call rangeChanged() while the second still
        // holds its old date, which could bring up the message about a wrong order or start a
        // needless rebuild.
        rangeBusy_ = true;
        shownFirst_ = QDate(today.year(), today.month(), 1);
        shownLast_ = QDate(today.year(), today.month(), today.daysInMonth());
        Text3[0]->setDate(shownFirst_);
        Text3[1]->setDate(shownLast_);
        rangeBusy_ = false;
        // Both ends count: from the 1st to the 31st daysTo() gives 30, and the label shows 31.
        Label1_2->setText(QStringLiteral("排班天数：%1天").arg(shownFirst_.daysTo(shownLast_) + 1));
        categoryListReady_ = false;
        // Every category is listed for now; choosing a department replaces the list with that
        // department's own.
        for (const CodeName& c : PostCategoriesByLength(db)) {
            auto* item = new QListWidgetItem(c.text(), List7);
            item->setData(Qt::UserRole, c.code);
        }
        categoryListReady_ = true;
        // click() and not setChecked(), because the handler that selects all lines listens to
        // clicked.
        Check1->click();
        // The shift panel works on dept_, which is still empty; chooseDepartment() enables the
        // button.
        Image3->setEnabled(false);
        设置表头();
    });
}

// The permitted departments become top-level nodes without nesting. They are read back through
// DepartmentCodeOf() like the nodes of the full tree, so chooseDepartment() needs no second path.
void frm按人员排班调整::fillFlatTree()
{
    TreeView1->clear();
    for (const CodeName& d : scope_.departments)
        TreeView1->addTopLevelItem(MakeDepartmentNode(d.code, d.name));
}

// Sets dept_ first, since the three loaders below read it. The categories must be in List7 before
// 获取排班信息() runs, because it asks for the records of the lines selected there.
void frm按人员排班调整::chooseDepartment(QTreeWidgetItem* node)
{
    if (!node)
        return;
    TreeView1->hide();
    dept_ = DepartmentCodeOf(node);
    Text1->setText(node->text(0));
    // Cuts the grid to its two header rows, so the former department's people are gone while the
    // new ones load.
    MSFlexGrid1->setRows(2);
    Image3->setEnabled(false);
    获取部门班次();
    获取部门岗位信息();
    Image3->setEnabled(true);
    获取排班信息();
}

void frm按人员排班调整::获取部门岗位信息()
{
    Guarded([&] {
        // Read before the list is cleared: if the query throws, the old categories and their
        // selection stay as they were.
        const auto categories = DepartmentPostCategories(MainConnection(), dept_);
        categoryListReady_ = false;
        List7->clear();
        for (const CodeName& c : categories) {
            auto* item = new QListWidgetItem(c.text(), List7);
            item->setData(Qt::UserRole, c.code);
            item->setSelected(true);
        }
        Check1->setChecked(true);
        categoryListReady_ = true;
        Label1_4->setText(QStringLiteral("【选择全部岗位类别(默认)】"));
    });
}

// An empty choice keeps the panel open, because a load without categories has nothing to ask for.
// Otherwise the records are read again, even when the choice is the same as before.
void frm按人员排班调整::closeCategoryPanel()
{
    const int chosen = static_cast<int>(List7->selectedItems().size());
    if (chosen == 0) {
        Plain(QStringLiteral("请选择岗位类别"));
        return;
    }
    Label1_4->setText(chosen == List7->count() ? QStringLiteral("【选择全部岗位类别】") : QStringLiteral("【选择部分岗位类别】"));
    Picture2->hide();
    if (!dept_.isEmpty())
        获取排班信息();
}

// The argument is the box that changed, 0 for the start and 1 for the end. shownFirst_ and
// shownLast_ hold the last accepted range, which makes it possible to put back just that box when
// the end would fall before the start.
void frm按人员排班调整::rangeChanged(int which)
{
    if (rangeBusy_)
        return;
    const QDate first = Text3[0]->date();
    QDate last = Text3[1]->date();
    if (last < first) {
        Plain(QStringLiteral("结束日期不能早于开始日期！"));
        rangeBusy_ = true;
        Text3[which]->setDate(which == 0 ? shownFirst_ : shownLast_);
        rangeBusy_ = false;
        return;
    }
    if (first.daysTo(last) + 1 > kMaxScheduleDays) {
        Plain(QStringLiteral("最多显示365天的排班信息"));
        // The end gives way whichever box was moved. With a limit of 365, as the message has it, a
        // start of 1 January 2025 allows 364 days more, so the end becomes 31 December 2025.
        last = first.addDays(kMaxScheduleDays - 1);
        rangeBusy_ = true;
        Text3[1]->setDate(last);
        rangeBusy_ = false;
    }
    shownFirst_ = first;
    shownLast_ = last;
    Label1_2->setText(QStringLiteral("排班天数：%1天").arg(first.daysTo(last) + 1));
    // The header goes first: it lays out one column per day, and the records loaded next are
    // painted into those columns.
    设置表头();
    if (!dept_.isEmpty())
        获取排班信息();
}

QString frm按人员排班调整::deptCode() const
{
    return dept_;
}

// Walks the list itself, so the codes come in the order shown. An empty result is possible, and
// 获取排班信息() refuses it.
QStringList frm按人员排班调整::chosenCategories() const
{
    QStringList out;
    for (int i = 0; i < List7->count(); ++i)
        if (List7->item(i)->isSelected())
            out << List7->item(i)->data(Qt::UserRole).toString();
    return out;
}

// Turns the edited grid row into an index of load_.records: row 2 is record 0. With no cell open
// editRow_ is -1, which gives -3 and so the answer -1; callers must test for that before using it.
int frm按人员排班调整::currentRecord() const
{
    const int r = editRow_ - 2;
    return r >= 0 && r < static_cast<int>(load_.records.size()) ? r : -1;
}

void frm按人员排班调整::设置表头()
{
    Picture4->hide();
    Picture5->hide();
    WaitCursor wait;
    FlexGrid* g = MSFlexGrid1;
    const int n = static_cast<int>(std::max<qint64>(0, shownFirst_.daysTo(shownLast_) + 1));
    // Taking the grid down to nothing drops the texts and colours of the old range. Fixed counts
    // are lowered before the rows and raised after them, so they never exceed what exists. For 1
    // to 30 June, n is 30 and the days fill columns 3 to 32.
    g->setFixedRows(0);
    g->setFixedCols(0);
    g->setRows(0);
    g->setCols(3 + n);
    g->setRows(2);
    g->setFixedRows(2);
    g->setFixedCols(3);
    QDate day = shownFirst_;
    for (int c = 3; c < 3 + n; ++c, day = day.addDays(1)) {
        // Row 0 carries the weekday and row 1 the date, such as 6-1. Both editors take the weekday
        // from row 0 for their date line.
        g->setTextMatrix(0, c, kWeekdays[day.dayOfWeek() % 7]);
        g->setCellForeColorAt(0, c, 0x0000C0);
        g->setTextMatrix(1, c, QStringLiteral("%1-%2").arg(day.month()).arg(day.day()));
        g->setColWidth(c, 650);
        g->setColAlignment(c, FlexGrid::flexAlignCenterCenter);
        g->setColData(c, ScheduleDayText(day).toLongLong());
    }
    const QString heads[] = {QStringLiteral("序"), QStringLiteral("工号"), QStringLiteral("姓名")};
    const int widths[] = {500, 1000, 1100};
    for (int c = 0; c < 3; ++c) {
        g->setTextMatrix(1, c, heads[c]);
        g->setColWidth(c, widths[c]);
        // 序 is a number: its header merges, its lines never do.
        if (c == 0)
            g->setMergeHeaderCol(c, true);
        else
            g->setMergeCol(c, true);
    }
    for (int c = 0; c < g->Cols(); ++c)
        g->setFixedAlignment(c, FlexGrid::flexAlignCenterCenter);
    g->setMergeCells(FlexGrid::flexMergeRestrictColumns);
}

// Reads the records anew and returns every editor and marker to its closed state. Row numbers and
// list indexes kept from before would point at other people afterwards, so they are all reset
// before the load.
void frm按人员排班调整::获取排班信息()
{
    Picture4->hide();
    Picture1->hide();
    Picture5->hide();
    Picture7->hide();
    Command1->hide();
    Command4->hide();
    // A reload ends a continuation that was being chosen.
    continuing_ = false;
    contPoint_ = -1;
    uniformRow_ = -1;
    editRow_ = editCol_ = -1;
    // Emptied before the load, so that a refused or failed one leaves an empty grid and not old
    // people under a new header.
    load_ = ScheduleRecords{};
    const QStringList categories = chosenCategories();
    if (categories.isEmpty()) {
        Plain(QStringLiteral("请选择岗位类别"));
        MSFlexGrid1->setRows(2);
        return;
    }
    Guarded([&] {
        WaitCursor wait;
        load_ = LoadScheduleRecords(MainConnection(), dept_, categories, shownFirst_,
                                    static_cast<int>(shownFirst_.daysTo(shownLast_) + 1), Check2->isChecked());
    });
    // 列表() returns early when there are no records, so the old lines have to be removed here.
    MSFlexGrid1->setRows(2);
    列表();
}

void frm按人员排班调整::列表()
{
    Picture4->hide();
    Picture5->hide();
    if (load_.records.empty() || MSFlexGrid1->Rows() < 2)
        return;
    WaitCursor wait;
    // Down to the header and up again, so no text or colour of an earlier painting stays on a
    // line.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setRows(2 + static_cast<int>(load_.records.size()));
    for (int i = 0; i < static_cast<int>(load_.records.size()); ++i) {
        const EmployeeScheduleRecord& rec = load_.records[static_cast<size_t>(i)];
        MSFlexGrid1->setTextMatrix(i + 2, 0, QString::number(i + 1));
        MSFlexGrid1->setTextMatrix(i + 2, 1, rec.工号);
        MSFlexGrid1->setTextMatrix(i + 2, 2, rec.姓名);
        paintRow(i + 2);
    }
}

// Paints the days of one line from load_ and the two check boxes; the row must be 2 or more and
// have a record. Since it writes colour and text of all its days, it also serves to wipe out the
// preview colours of a continuation.
void frm按人员排班调整::paintRow(int row)
{
    const EmployeeScheduleRecord& rec = load_.records[static_cast<size_t>(row - 2)];
    const bool byShift = Check3->isChecked();
    const bool codes = Check7->isChecked();
    // The smaller of the loaded days and the day columns, so neither the record nor the grid is
    // overrun when the two differ.
    const int n = std::min(load_.dayCount, MSFlexGrid1->Cols() - 3);
    for (int d = 0; d < n; ++d) {
        const ScheduleCell& cell = rec.days[static_cast<size_t>(d)];
        // Days on which the employee does not hold this post get their own colour and no text,
        // whatever the cell contains; gridClick() refuses to open them.
        if (!rec.holds(load_.day(d))) {
            MSFlexGrid1->setCellBackColorAt(row, d + 3, kOutsideHoldingColour);
            MSFlexGrid1->setTextMatrix(row, d + 3, QString());
            continue;
        }
        const auto colour = CellColour(cell, load_.day(d), byShift);
        // A cell without a colour must be set to none explicitly, or it would keep the one painted
        // before.
        MSFlexGrid1->setCellBackColorAt(row, d + 3, colour.value_or(FlexGrid::kNoColor));
        MSFlexGrid1->setTextMatrix(row, d + 3, codes ? CellText(cell) : QString());
    }
}

// Empty for the header rows and for rows without a record, which clears the status panel and hides
// the tooltip.
QString frm按人员排班调整::holdingOfRow(int row) const
{
    const int r = row - 2;
    if (r < 0 || r >= static_cast<int>(load_.records.size()))
        return {};
    return load_.records[static_cast<size_t>(r)].holdingText();
}

bool frm按人员排班调整::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MSFlexGrid1->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = MSFlexGrid1->indexAt(help->pos());
        // The view counts its rows without the fixed ones, so they are added back: view row 0 is
        // grid row 2 and so record 0. Columns need no such shift.
        const QString text = index.isValid() ? holdingOfRow(index.row() + MSFlexGrid1->FixedRows()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, MSFlexGrid1->viewport());
        return true;
    }
    return Form<>::eventFilter(watched, event);
}

// Lays a marker exactly over a grid cell. The fixed rows are subtracted to reach the view's row,
// so grid row 5 is view row 3. A cell scrolled out of sight hides the marker, and a later scroll
// can bring it back.
void frm按人员排班调整::placeMarker(QLabel* marker, int row, int col)
{
    const QModelIndex index = MSFlexGrid1->model()->index(row - MSFlexGrid1->FixedRows(), col);
    const QRect rect = MSFlexGrid1->visualRect(index);
    if (!index.isValid() || !rect.intersects(MSFlexGrid1->viewport()->rect())) {
        marker->hide();
        return;
    }
    marker->setGeometry(rect);
    // Picture5 is opaque and covers the cell, so it has to repeat the cell's text.
    if (marker == Picture5)
        marker->setText(MSFlexGrid1->TextMatrix(row, col));
    marker->show();
    marker->raise();
}

void frm按人员排班调整::placeBeside(QFrame* panel, int row, int col)
{
    // The panel must have its final size first, because the choice of side below depends on its
    // width and height.
    panel->adjustSize();
    const QModelIndex index = MSFlexGrid1->model()->index(row - MSFlexGrid1->FixedRows(), col);
    const QRect cell = MSFlexGrid1->visualRect(index);
    const QPoint topLeft = MSFlexGrid1->viewport()->mapTo(this, cell.topLeft());
    int left = topLeft.x() + cell.width();
    // In a window 980 wide, a cell at 900 that is 40 wide puts the left edge at 940. A panel of
    // 400 would end at 1340, so it goes to the other side, at 900 - 400 = 500. Top and bottom work
    // alike, and the clamp covers windows too small for either side.
    if (left + panel->width() > width())
        left = topLeft.x() - panel->width();
    int top = topLeft.y() + cell.height();
    if (top + panel->height() > height())
        top = topLeft.y() - panel->height();
    panel->move(std::clamp(left, 0, std::max(0, width() - panel->width())),
                std::clamp(top, 0, std::max(0, height() - panel->height())));
    panel->show();
    panel->raise();
}

// The single way into a day, also for the 前一天 and 后一天 buttons. While a continuation is being
// chosen a click only picks its starting point; otherwise unsaved typing is asked about before the
// editor for the new cell opens.
void frm按人员排班调整::gridClick()
{
    FlexGrid* g = MSFlexGrid1;
    if (continuing_) {
        const int col = g->Col();
        // The current row is drawn back to the employee being continued, since a point on another
        // line has no meaning. Only days before the current one count; other clicks leave the
        // earlier choice alone.
        g->setRow(contRow_);
        if (col >= 3 && col < contCurrent_) {
            contPoint_ = col;
            placeMarker(Picture7, contRow_, col);
            延续排班预览();
        }
        return;
    }
    // A day editor closed by its own button has let its typing go.
    if (const QString typed = dayValues(); !typed.isEmpty() && typed != shownDayValues_ && !Dialogs::Ask(kReopenDayQuestion)) {
        // The typed times stay, and so does the day they were typed for.
        g->setRow(editRow_);
        g->setCol(editCol_);
        return;
    }
    // Hidden only after the question, because dayValues() returns nothing once both panels are
    // hidden and the typing would go unnoticed.
    Picture4->hide();
    Picture5->hide();
    Picture1->hide();
    shownDayValues_.clear();
    // The number of following days belongs to one cell; left standing, it would be applied to the
    // next day saved.
    Label6_28->setText(QStringLiteral("0"));
    Label7_9->setText(QStringLiteral("0"));
    const int row = g->Row(), col = g->Col();
    // Row 4 and column 10 are record 2 and day 7. A click on the header or on the three leading
    // columns gives a negative index and ends here with the editors closed.
    const int r = row - 2, d = col - 3;
    if (r < 0 || r >= static_cast<int>(load_.records.size()) || d < 0 || d >= load_.dayCount)
        return;
    // Days outside the employee's time in the post open nothing.
    if (!load_.records[static_cast<size_t>(r)].holds(load_.day(d)))
        return;
    // Set before the display methods run, as they find their record and day through these two.
    editRow_ = row;
    editCol_ = col;
    placeMarker(Picture5, row, col);
    if (Check4->isChecked())
        统一排班内容显示();
    else
        排班内容显示();
}

// Joins the open editor's values into one text for comparison: rest flag, shift code, start hour
// and minute, end date, end hour and minute, as in "0|A|08|30|20150825|17|30". Empty means no
// editor is open. The number of following days is left out, so changing just that raises no
// question.
QString frm按人员排班调整::dayValues() const
{
    const bool uniform = !Picture1->isHidden();
    if (!uniform && Picture4->isHidden())
        return {};
    QStringList v{(uniform ? Check6 : Check5)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                  uniform ? uniformShift_ : editShift_};
    for (const QLineEdit* e : uniform ? std::vector<QLineEdit*>{Label7[1], Label7[2], Label7[3], Label7[4], Label7[5]}
                                      : std::vector<QLineEdit*>{Label6[1], Label6[3], Label6[4], Label6[5], Label6[7]})
        v << e->text();
    return v.join(u'|');
}

// The single-day editor stands beside a cell and would lose its place, so scrolling closes it.
// During a continuation there is no editor, and both markers follow their cells instead.
void frm按人员排班调整::gridScrolled()
{
    if (!continuing_) {
        Picture4->hide();
        Picture5->hide();
        return;
    }
    if (contPoint_ >= 0)
        placeMarker(Picture7, contRow_, contPoint_);
    placeMarker(Picture5, contRow_, contCurrent_);
}

// Fills either editor from a cell and chooses the widgets once at the top, so both follow the same
// rules. The end date is kept apart from the start because a shift may pass midnight: one from
// 22:00 to 06:00 ends on the next day.
void frm按人员排班调整::fillTimes(bool uniform, const ScheduleCell& cell, int d)
{
    QCheckBox* rest = uniform ? Check6 : Check5;
    QLabel* onDate = uniform ? Label7_0 : Label6_0;
    QLineEdit* onHour = uniform ? Label7[1] : Label6[1];
    QLineEdit* onMinute = uniform ? Label7[2] : Label6[3];
    QLineEdit* offDate = uniform ? Label7[3] : Label6[4];
    QLineEdit* offHour = uniform ? Label7[4] : Label6[5];
    QLineEdit* offMinute = uniform ? Label7[5] : Label6[7];
    QLabel* shift = uniform ? Label7_8 : Label6_8;
    QString& code = uniform ? uniformShift_ : editShift_;
    const QDate day = load_.day(d);
    for (QLineEdit* e : {onHour, onMinute, offHour, offMinute})
        e->clear();
    rest->setChecked(cell.hasRow() && cell.休假 == 1);
    const auto times = CellTimes(cell, day);
    // Without stored times both dates still show the day itself, because pickShift() reads the
    // start date to work out the end date.
    onDate->setText(ScheduleDayText(times ? times->first.date() : day));
    offDate->setText(ScheduleDayText(times ? times->second.date() : day));
    if (times) {
        onHour->setText(twoDigits(times->first.time(), true));
        onMinute->setText(twoDigits(times->first.time(), false));
        offHour->setText(twoDigits(times->second.time(), true));
        offMinute->setText(twoDigits(times->second.time(), false));
    }
    code = cell.班次代号;
    shift->setText(ShiftLabel(catalogue_, code));
    // Comes last so that it overrides what was filled above: a rest day has neither dates nor a
    // shift.
    if (rest->isChecked()) {
        onDate->clear();
        offDate->clear();
        shift->clear();
        code.clear();
    }
    (uniform ? Image5 : Image2)->setVisible(!rest->isChecked());
}

void frm按人员排班调整::排班内容显示()
{
    const int r = currentRecord();
    if (r < 0)
        return;
    const EmployeeScheduleRecord& rec = load_.records[static_cast<size_t>(r)];
    const int d = editCol_ - 3;
    const ScheduleCell& cell = rec.days[static_cast<size_t>(d)];
    List1->hide();
    // A continuation starts from a day that has a stored row, so the button is off for an empty
    // one.
    Label2_3->setEnabled(cell.hasRow());
    Label3[0]->setText(QStringLiteral("工号：") + rec.工号 + QStringLiteral("  姓名：") + rec.姓名);
    Label3[1]->setText(QStringLiteral("岗位类别：") + rec.岗位类别名称 + QStringLiteral("  岗位：") + rec.岗位名称);
    Label3[2]->setText(QStringLiteral("日期：") + longDate(load_.day(d)) + u' ' + MSFlexGrid1->TextMatrix(0, editCol_));
    fillTimes(false, cell, d);
    Label6_9->setText(cell.班组编号 + u' ' + cell.班组名称);
    placeBeside(Picture4, editRow_, editCol_);
    // Taken after all fields are filled. gridClick() compares with it, so a field set later in
    // code would look like the user's typing.
    shownDayValues_ = dayValues();
}

// Ticking empties the time and shift fields at once, without asking; unticking goes back to the
// stored cell, not to what had been typed before.
void frm按人员排班调整::restDayToggled(bool uniform)
{
    const int r = currentRecord();
    if (r < 0)
        return;
    const int d = editCol_ - 3;
    const ScheduleCell& cell = load_.records[static_cast<size_t>(r)].days[static_cast<size_t>(d)];
    QCheckBox* rest = uniform ? Check6 : Check5;
    if (rest->isChecked()) {
        for (QLineEdit* e : uniform ? std::vector<QLineEdit*>{Label7[1], Label7[2], Label7[3], Label7[4], Label7[5]}
                                    : std::vector<QLineEdit*>{Label6[1], Label6[3], Label6[4], Label6[5], Label6[7]})
            e->clear();
        (uniform ? Label7_0 : Label6_0)->clear();
        (uniform ? Label7_8 : Label6_8)->clear();
        (uniform ? uniformShift_ : editShift_).clear();
        (uniform ? Image5 : Image2)->hide();
        return;
    }
    // Back to a working day: the stored times when there are any, else the day's date.
    ScheduleCell shown = cell;
    // fillTimes() sets the check box from this value, so with a stored rest day the box would be
    // ticked again at once. The change is made on a copy; load_ stays as it was read.
    shown.休假 = 0;
    fillTimes(uniform, shown, d);
}

void frm按人员排班调整::pickShift(bool uniform, const QString& code)
{
    QLabel* label = uniform ? Label7_8 : Label6_8;
    QString& held = uniform ? uniformShift_ : editShift_;
    // 无 removes just the shift and leaves the times, so a day may be saved with times of its own.
    if (code.isEmpty()) {
        label->clear();
        held.clear();
        return;
    }
    const CatalogueShift* s = FindShift(catalogue_, code);
    if (!s)
        return;
    (uniform ? Label7[1] : Label6[1])->setText(twoDigits(s->start, true));
    (uniform ? Label7[2] : Label6[3])->setText(twoDigits(s->start, false));
    (uniform ? Label7[4] : Label6[5])->setText(twoDigits(s->end, true));
    (uniform ? Label7[5] : Label6[7])->setText(twoDigits(s->end, false));
    // The end date follows from the start date and the shift's day offset: 25 August with an
    // offset of 1 gives 26 August, and a negative offset counts as 0. When the start date cannot
    // be read, the end date stays untouched.
    const QDate on = ScheduleDayOf((uniform ? Label7_0 : Label6_0)->text());
    if (on.isValid())
        (uniform ? Label7[3] : Label6[4])->setText(ScheduleDayText(on.addDays(std::max(0, s->dayOffset))));
    label->setText(s->code + u' ' + s->name);
    held = s->code;
}

// Moves the grid's current cell and then acts as a click on it, so the question about unsaved
// typing and the check of the employee's dates apply here too. A step past the first or last day
// does nothing.
void frm按人员排班调整::stepDay(int step)
{
    const int col = MSFlexGrid1->Col() + step;
    if (editRow_ < 2 || col < 3 || col >= MSFlexGrid1->Cols())
        return;
    MSFlexGrid1->setRow(editRow_);
    MSFlexGrid1->setCol(col);
    gridClick();
}

// Turns the open editor into the values to save. An empty result means that nothing may be
// written: no record is open, the times were refused, or the user said no to the shift question.
std::optional<DayEdit> frm按人员排班调整::readEdit(bool uniform)
{
    const int r = currentRecord();
    if (r < 0)
        return std::nullopt;
    const int d = editCol_ - 3;
    DayEdit edit;
    if ((uniform ? Check6 : Check5)->isChecked()) {
        // A rest day returns before the times are checked, since their boxes have been emptied and
        // would fail.
        edit.rest = true;
        return edit;
    }
    DayTimesInput in;
    // The start date comes from the loaded day and not from the label, which is just for show.
    in.onDate = load_.day(d);
    in.onHour = (uniform ? Label7[1] : Label6[1])->text();
    in.onMinute = (uniform ? Label7[2] : Label6[3])->text();
    in.offDate = (uniform ? Label7[3] : Label6[4])->text();
    in.offHour = (uniform ? Label7[4] : Label6[5])->text();
    in.offMinute = (uniform ? Label7[5] : Label6[7])->text();
    const DayTimes times = CheckDayTimes(in);
    if (!times.error.isEmpty()) {
        Plain(times.error);
        return std::nullopt;
    }
    QString& code = uniform ? uniformShift_ : editShift_;
    QLabel* label = uniform ? Label7_8 : Label6_8;
    // A shift code must not stand beside times that are not the shift's. On yes the code is
    // dropped and the typed times are saved without a shift; on no the editor stays open with
    // everything as typed.
    if (!code.isEmpty() && ShiftTimesDiffer(catalogue_, code, times.start.time(), times.end.time())) {
        if (Dialogs::Message(ShiftTimesQuestion(label->text()), MsgButtons::YesNo) != MsgResult::Yes)
            return std::nullopt;
        code.clear();
        label->clear();
    }
    edit.start = times.start;
    edit.end = times.end;
    edit.shiftCode = code;
    // The single-day editor carries the day's stored team along, so saving new times does not lose
    // it. For the uniform editor teamCode is not set here.
    if (!uniform)
        edit.teamCode = load_.records[static_cast<size_t>(r)].days[static_cast<size_t>(d)].班组编号;
    return edit;
}

// Reads back only the people just written and repaints their lines, so the scroll position and an
// open editor survive a save. Lines are matched by staff number because one employee may have two,
// and both must show the new days.
void frm按人员排班调整::reloadStaff(const std::vector<PersonScheduleDay>& written)
{
    QStringList staff;
    for (const PersonScheduleDay& p : written)
        if (!staff.contains(p.staffNo))
            staff << p.staffNo;
    RefreshStaffDays(MainConnection(), load_, staff);
    for (int i = 0; i < static_cast<int>(load_.records.size()); ++i)
        if (staff.contains(load_.records[static_cast<size_t>(i)].工号))
            paintRow(i + 2);
    // The marker holds a copy of the cell's text and has to be placed again to take over the new
    // one.
    if (!Picture5->isHidden() && editRow_ >= 2)
        placeMarker(Picture5, editRow_, editCol_);
}

void frm按人员排班调整::保存工作时间()
{
    const int r = currentRecord();
    if (r < 0)
        return;
    const auto edit = readEdit(false);
    if (!edit)
        return;
    const auto days = DayAndFollowingDays(load_, r, editCol_ - 3, DayCountOf(Label6_28->text()), *edit);
    Guarded([&] {
        if (!SaveDays(load_, days))
            return;
        reloadStaff(days);
        // After a save the values on screen are the stored ones, so the next click asks nothing.
        // If the save is refused or throws, the old snapshot stays and the typing still counts as
        // unsaved.
        shownDayValues_ = dayValues();
    });
}

void frm按人员排班调整::统一排班内容显示()
{
    const int r = currentRecord();
    if (r < 0)
        return;
    const EmployeeScheduleRecord& rec = load_.records[static_cast<size_t>(r)];
    const int d = editCol_ - 3;
    const ScheduleCell& cell = rec.days[static_cast<size_t>(d)];
    List4->hide();
    Label1_7->setText(QStringLiteral("当前员工 工号：") + rec.工号 + QStringLiteral(" 姓名：") + rec.姓名 + QStringLiteral(" 岗位类别：") +
                      rec.岗位类别名称 + QStringLiteral(" 岗位：") + rec.岗位名称);
    Label1_8->setText(QStringLiteral("日期：") + longDate(load_.day(d)) + u' ' + MSFlexGrid1->TextMatrix(0, editCol_));
    Label2_9->setEnabled(cell.hasRow());
    fillTimes(true, cell, d);
    // The chosen colleagues stay while the user steps through the days of one employee; another
    // line starts afresh. List3 has to be emptied first, because 重新列表() leaves out whoever is in
    // it.
    if (uniformRow_ != editRow_) {
        List3->clear();
        uniformRow_ = editRow_;
        重新列表();
    }
    placeBeside(Picture1, editRow_, editCol_);
    shownDayValues_ = dayValues();
}

void frm按人员排班调整::重新列表()
{
    List2->clear();
    const int r = currentRecord();
    if (r < 0)
        return;
    const QString own = load_.records[static_cast<size_t>(r)].工号;
    // Starts with the current employee, who is saved anyway, and adds those already chosen. With
    // 1001 open, 1003 chosen and records 1001, 1002, 1003, 1002, the list gets 1002 once, with
    // record index 1.
    QStringList taken{own};
    for (int i = 0; i < List3->count(); ++i)
        taken << load_.records[static_cast<size_t>(List3->item(i)->data(Qt::UserRole).toInt())].工号;
    // Each employee once, though he may hold two posts of the department.
    for (int i = 0; i < static_cast<int>(load_.records.size()); ++i) {
        const EmployeeScheduleRecord& rec = load_.records[static_cast<size_t>(i)];
        if (taken.contains(rec.工号))
            continue;
        taken << rec.工号;
        auto* item = new QListWidgetItem(rec.工号 + u' ' + rec.姓名, List2);
        item->setData(Qt::UserRole, i);
    }
}

void frm按人员排班调整::chooseEmployee()
{
    QListWidgetItem* item = List2->currentItem();
    if (!item)
        return;
    // takeItem() hands the item to the caller and addItem() gives it to List3, so the same item
    // moves over together with its record index.
    List3->addItem(List2->takeItem(List2->row(item)));
}

void frm按人员排班调整::giveBackEmployee()
{
    if (QListWidgetItem* item = List3->currentItem())
        delete List3->takeItem(List3->row(item));
    重新列表();
}

void frm按人员排班调整::统一排班保存()
{
    const int r = currentRecord();
    if (r < 0)
        return;
    const auto edit = readEdit(true);
    if (!edit)
        return;
    std::vector<int> chosen;
    for (int i = 0; i < List3->count(); ++i)
        chosen.push_back(List3->item(i)->data(Qt::UserRole).toInt());
    // The edit is made from the open employee's day, and the chosen record indexes say who else
    // receives it.
    const auto days = UniformDays(load_, r, chosen, editCol_ - 3, DayCountOf(Label7_9->text()), *edit);
    Guarded([&] {
        if (!SaveDays(load_, days))
            return;
        reloadStaff(days);
        shownDayValues_ = dayValues();
    });
    // Runs after a refused or failed save as well, and shows the panel at its cell again.
    placeBeside(Picture1, editRow_, editCol_);
}

void frm按人员排班调整::延续排班处理()
{
    if (currentRecord() < 0)
        return;
    // From here on a grid click picks a day instead of opening an editor, until 延续排班确定(), 取消延续()
    // or a reload clears the flag. The row and the current day are copied, so moving the grid's
    // cursor does not change them.
    continuing_ = true;
    Command4->show();
    Command1->show();
    Picture4->hide();
    Picture1->hide();
    contRow_ = editRow_;
    contCurrent_ = editCol_;
    // -1 means no point chosen yet; neither the preview nor the confirmation goes on without one.
    contPoint_ = -1;
    Picture7->hide();
    Plain(QStringLiteral("请先选择延续点，然后按延续排班确定按钮"));
}

void frm按人员排班调整::延续排班预览()
{
    if (!continuing_ || contPoint_ < 0)
        return;
    // Shows by colour alone what the confirmation would write; load_ and the database are not
    // touched. All later columns are painted each time, so choosing another point replaces the
    // whole earlier preview.
    for (int t = contCurrent_ + 1; t < MSFlexGrid1->Cols(); ++t) {
        const int source = ContinuationSource(contPoint_, contCurrent_, t);
        MSFlexGrid1->setCellBackColorAt(contRow_, t, MSFlexGrid1->cellBackColorAt(contRow_, source));
    }
}

void frm按人员排班调整::延续排班确定()
{
    if (!continuing_)
        return;
    // Nothing is written before a point is chosen.
    if (contPoint_ < 0) {
        Plain(QStringLiteral("请先选择延续点，然后按延续排班确定按钮"));
        return;
    }
    std::vector<int> chosen;
    // The colleagues in List3 count only in uniform mode and when they were chosen for this same
    // line; a list left from another employee must not be written to.
    if (Check4->isChecked() && uniformRow_ == contRow_)
        for (int i = 0; i < List3->count(); ++i)
            chosen.push_back(List3->item(i)->data(Qt::UserRole).toInt());
    // Grid positions become indexes: row 4 with point 5 and current column 7 are record 2 and days
    // 2 to 4. This has to happen before the reload below, which empties load_.
    const auto days = ContinuationDays(load_, contRow_ - 2, chosen, contPoint_ - 3, contCurrent_ - 3);
    continuing_ = false;
    Guarded([&] {
        SaveDays(load_, days);
    });
    // Runs whether or not the save went through: it shows the stored days and so also removes the
    // preview colours. That is why the result of SaveDays() is not looked at.
    获取排班信息();
}

void frm按人员排班调整::取消延续()
{
    continuing_ = false;
    contPoint_ = -1;
    Command4->hide();
    Command1->hide();
    Picture5->hide();
    Picture7->hide();
    // Painting the line from load_ brings back the colours that the preview covered. The bounds
    // are tested because the row may have no record in the present load.
    if (contRow_ >= 2 && contRow_ - 2 < static_cast<int>(load_.records.size()))
        paintRow(contRow_);
}

// Fills the shift panel and the pick lists of both editors from the same lines. All lines appear
// in the panel's grid, but only those offered can be picked in an editor.
void frm按人员排班调整::获取部门班次()
{
    List1->clear();
    List4->clear();
    for (QListWidget* l : {List1, List4}) {
        auto* none = new QListWidgetItem(QStringLiteral("无"), l);
        none->setData(Qt::UserRole, QString());
    }
    MSFlexGrid3->setRows(1);
    try {
        Database& db = MainConnection();
        // Loaded again together with the department's lines, so that pickShift() and the shift
        // labels find the codes listed here.
        catalogue_ = LoadShiftCatalogue(db);
        shiftLines_ = LoadDepartmentShifts(db, dept_);
    } catch (const AppError& e) {
        // Emptied on failure, so that the former department's lines cannot be saved under the new
        // code: without lines 保存部门班次() sees no change.
        shiftLines_.clear();
        Dialogs::Message(e.message());
        return;
    }
    MSFlexGrid3->setRows(1 + static_cast<int>(shiftLines_.size()));
    for (int i = 0; i < static_cast<int>(shiftLines_.size()); ++i) {
        const DepartmentShiftLine& l = shiftLines_[static_cast<size_t>(i)];
        const int row = i + 1;
        MSFlexGrid3->setTextMatrix(row, 0, QString::number(row));
        // The tick shows marked, which the user toggles, while offered keeps the state as loaded;
        // the difference between the two tells whether there is something to save.
        MSFlexGrid3->setTextMatrix(row, 1, l.marked ? kMark : QString());
        MSFlexGrid3->setTextMatrix(row, 2, l.shift.code);
        MSFlexGrid3->setTextMatrix(row, 3, l.shift.name);
        MSFlexGrid3->setTextMatrix(row, 4, l.shift.start.toString(QStringLiteral("HH:mm")));
        MSFlexGrid3->setTextMatrix(row, 5, l.shift.end.toString(QStringLiteral("HH:mm")));
        MSFlexGrid3->setTextMatrix(row, 6, QString::number(l.shift.dayOffset));
        MSFlexGrid3->setCellBackColorAt(row, 7, l.shift.colour != 0 ? l.shift.colour : kVbButtonFace);
        if (!l.offered)
            continue;
        for (QListWidget* list : {List1, List4}) {
            auto* item = new QListWidgetItem(ShiftOfferText(l.shift), list);
            item->setData(Qt::UserRole, l.shift.code);
        }
    }
    // Only "无" so far: say where the department's shifts are chosen.
    if (List1->count() == 1)
        for (QListWidget* list : {List1, List4}) {
            auto* hint = new QListWidgetItem(kNoDepartmentShifts, list);
            hint->setFlags(Qt::NoItemFlags);
        }
}

void frm按人员排班调整::shiftGridClick()
{
    const int row = MSFlexGrid3->Row();
    if (MSFlexGrid3->Col() != 1 || row < 1 || row > static_cast<int>(shiftLines_.size()))
        return;
    DepartmentShiftLine& l = shiftLines_[static_cast<size_t>(row - 1)];
    // Changed in memory alone. The tick is written by 保存部门班次() and is lost when the lines are
    // loaded again.
    l.marked = !l.marked;
    MSFlexGrid3->setTextMatrix(row, 1, l.marked ? kMark : QString());
}

void frm按人员排班调整::保存部门班次()
{
    // Compares with the loaded state, so a line ticked and unticked again is no change and nothing
    // is written.
    const bool changed = std::any_of(shiftLines_.begin(), shiftLines_.end(),
                                     [](const DepartmentShiftLine& l) { return l.marked != l.offered; });
    if (!changed || dept_.isEmpty())
        return;
    Guarded([&] { SaveDepartmentShifts(MainConnection(), CurrentClerkUser(), dept_, shiftLines_, Today()); });
    // Also runs after a failed save, which puts the ticks back to what is stored; after a good one
    // it brings the new shifts into both editors' lists.
    获取部门班次();
}
