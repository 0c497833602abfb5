// Every screen the menu opens, inside the real main window on a real window system, on an empty and on
// a seeded database, at 1024x768 and 1280x1024: it opens cleanly, its window and controls have their
// room, its grids show their texts, its texts are Chinese, and every button and menu item can be
// pressed with every question answered No/Cancel. What is found is compared with known_faults.txt.
#include "support/DbFixture.h"

#include "seeded_company.h"

#include "Screens.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/screens/FlexGrid.h"
#include "platform/screens/GuardedApplication.h"
#include "platform/screens/KeyboardDefaults.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/MenuCommands.h"
#include "shell/MenuTree.h"
#include "shell/Rights.h"
#include "shell/screens/Screens.h"
#include "shell/screens/main_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSplitterHandle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------------
// What the sweep finds: a screen, a control and what is wrong with it; the key leaves out the numbers
// so that the list of known faults stays the same from run to run.

struct Finding {
    QString screen;
    QString object;
    QString what;
    QString detail;  // sizes, texts, where (database, window size)
    QString key() const { return screen + QStringLiteral(" | ") + object + QStringLiteral(" | ") + what; }
};

// The step under way, printed if the run crashes.
char crashNote[512] = "starting";

void noteStep(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const size_t n = std::min(sizeof(crashNote) - 1, static_cast<size_t>(utf8.size()));
    std::memcpy(crashNote, utf8.constData(), n);
    crashNote[n] = '\0';
}

void onCrash(int sig)
{
    const char head[] = "\nscreen sweep crashed during: ";
    [[maybe_unused]] auto a = write(2, head, sizeof(head) - 1);
    [[maybe_unused]] auto b = write(2, crashNote, std::strlen(crashNote));
    [[maybe_unused]] auto c = write(2, "\n", 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// ---------------------------------------------------------------------------------------------------
// The dialog facade answers every question No/Cancel and records what was shown.

class SweepDialogs : public DialogBackend {
public:
    MsgResult message(const MessageRequest& r) override
    {
        shown << r.text;
        titles << r.title;
        // A message box asked for while a progress dialog is up would open behind it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                behindProgress << r.text;
        // The sweep closing a screen again gives up its unsaved changes.
        if (closing)
            switch (r.buttons) {
            case MsgButtons::YesNo: return MsgResult::Yes;
            case MsgButtons::OkCancel: return MsgResult::Ok;
            case MsgButtons::YesNoCancel: return MsgResult::No;
            default: break;
            }
        switch (r.buttons) {
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::RetryCancel:
        case MsgButtons::YesNoCancel: return MsgResult::Cancel;
        case MsgButtons::YesNo: return MsgResult::No;
        case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
        }
        return MsgResult::Cancel;
    }
    std::optional<QString> input(const InputRequest& r) override
    {
        shown << QStringLiteral("[输入] ") + r.prompt;
        titles << r.title;
        return std::nullopt;
    }
    QString chooseFile(const FileRequest& r) override
    {
        shown << QStringLiteral("[文件] ") + r.title;
        titles << r.title;
        return {};
    }
    QStringList shown;
    QStringList titles;  // the title of each shown, at the same index
    bool closing = false;
    QStringList behindProgress;  // messages asked for while a progress dialog was shown
};

bool isEscapedError(const QString& text)
{
    return text == kUnexpectedErrorMessage || text.startsWith(QStringLiteral("数据库操作失败"));
}

// The process's CPU time in seconds, all its threads.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The share of one core the program takes while its event loop runs for ms with nothing to do.
double busyShare(int ms)
{
    const double cpu = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(std::max<qint64>(1, wall.elapsed())) / 1000.0;
    return (processCpuSeconds() - cpu) / seconds;
}

// Above this share an idle program is taken to be busy (a timer or a posted call firing again and again).
constexpr double kIdleCpuShare = 0.10;

// ---------------------------------------------------------------------------------------------------
// Names and texts of controls.

QString nameOf(const QObject* o)
{
    if (!o->objectName().isEmpty())
        return o->objectName();
    // Unnamed: the nearest named ancestor and the class.
    QString path = QString::fromLatin1(o->metaObject()->className());
    for (const QObject* p = o->parent(); p; p = p->parent())
        if (!p->objectName().isEmpty())
            return p->objectName() + u'>' + path;
    return path;
}

bool isQtInternal(const QWidget* w)
{
    return w->objectName().startsWith(QStringLiteral("qt_"));
}

// Part of a control Qt builds itself (a calendar's month menu, a spin box's editor).
bool insideQtInternal(const QObject* o, const QObject* form)
{
    for (; o && o != form; o = o->parent())
        if (o->objectName().startsWith(QStringLiteral("qt_")))
            return true;
    return false;
}

// Content of a scrolling area or an item view (cells' editors, scrolled panels) is clipped by design.
bool insideScrolledContent(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    }
    return false;
}

bool insideItemView(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

QStringList shownTexts(QWidget* w)
{
    QStringList out;
    if (auto* l = qobject_cast<QLabel*>(w))
        out << l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        out << b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        out << e->text();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        out << s->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        out << c->currentText();
    return out;
}

QHeaderView* columnHeader(QAbstractItemView* v)
{
    if (auto* t = qobject_cast<QTableView*>(v))
        return t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(v))
        return t->header();
    return nullptr;
}

constexpr int kGridRows = 200;

// Commands that rightly open no window of the program.
const QHash<QString, QString> kOpensNothing{
    // Opens the vendor's home page in the browser; without the setting it does nothing.
    {QStringLiteral("联系我们"), QStringLiteral("打开设置中的主页")},
};

// Messages a screen rightly shows on opening even with a company's data, "screen | message": the sweep's
// workstation has no time clock or card writer set up, and the super user is no attendance clerk.
const QSet<QString> kMessagesOnOpen{
    QStringLiteral("考勤机数据处理 | 考勤机参数没有设置，请设置考勤机的参数！"),
    QStringLiteral("考勤机考勤卡数据导入 | 考勤机参数没有设置，请设置考勤机的参数！"),
    QStringLiteral("考勤卡发放 | 发卡机串口参数未设置"),
    QStringLiteral("月工时考勤表 | 您不是考勤人员，不能处理考勤事务。"),
};

// Presses that rightly show nothing and change nothing, "screen | control", with the reason.
const QHash<QString, QString> kQuietPresses{
    {QStringLiteral("工资审批 | Label5「定位」"), QStringLiteral("没有输入要找的姓名")},
    {QStringLiteral("工资单 | Label5「定位」"), QStringLiteral("没有输入要找的姓名")},
    {QStringLiteral("迟到早退期限设置 | Command2「保存」"), QStringLiteral("没有勾选部门")},
    {QStringLiteral("迟到早退期限设置 | Command3「保存」"), QStringLiteral("没有勾选部门")},
    {QStringLiteral("迟到早退期限设置 | Command4「保存」"), QStringLiteral("没有勾选部门")},
    {QStringLiteral("年度假期设置 | Command4「设为双休日」"), QStringLiteral("没有选中日期")},
    {QStringLiteral("年度假期设置 | Command5「设为国定假」"), QStringLiteral("没有选中日期")},
    {QStringLiteral("年度假期设置 | Command6「设为工作日」"), QStringLiteral("没有选中日期")},
    {QStringLiteral("员工考勤部门设置 | Command1「员工列表」"), QStringLiteral("没有选考勤组")},
    {QStringLiteral("员工考勤部门设置 | Command2「输出至Excel」"), QStringLiteral("没有选考勤组")},
    {QStringLiteral("考勤机设置 | Command6「保存参数」"), QStringLiteral("参数存入本机的考勤机设置，不在数据库中")},
    {QStringLiteral("个人所得税设置 | Command1_0「取消(C)」"), QStringLiteral("税级表为空，没有可回到的税级")},
    {QStringLiteral("奖金补贴处理 | Command10「刷新」"), QStringLiteral("期间内没有单据，重读的列表与显示的相同")},
    {QStringLiteral("奖金补贴处理 | Command3「取消」"), QStringLiteral("期间内没有单据，新表单的输入框还是空的，没有可清空的")},
    {QStringLiteral("工资单 | Command7_0「▲」"), QStringLiteral("月份已是12月")},
    {QStringLiteral("按人员排班设置 | Command2「>」"), QStringLiteral("待选员工列表是空的")},
    {QStringLiteral("按人员排班设置 | Command3「>>」"), QStringLiteral("待选员工列表是空的")},
    {QStringLiteral("按人员排班设置 | Command4「<」"), QStringLiteral("已选员工列表是空的")},
    {QStringLiteral("按人员排班设置 | Command5「<<」"), QStringLiteral("已选员工列表是空的")},
    {QStringLiteral("按人员排班设置 | Label6「清除」"), QStringLiteral("已选员工列表是空的")},
    {QStringLiteral("考勤部门设置 | Command9「取消」"), QStringLiteral("审批路径是空的，新增状态没有可退回的")},
    {QStringLiteral("考勤部门设置 | Command12_0「↑」"), QStringLiteral("审批路径只有按键选入的一个环节，第一个环节上移不变")},
    {QStringLiteral("考勤部门设置 | Command12_1「↓」"), QStringLiteral("审批路径只有按键选入的一个环节，最后一个环节下移不变")},
    {QStringLiteral("按工时考勤设置 | Command2「确定」"), QStringLiteral("清单里没有新增未保存的行")},
    {QStringLiteral("员工工资福利待遇设定 | Command13「全部员工」"), QStringLiteral("重读的名单与显示的相同，当月没有新增或离开员工")},
};

// Grids rightly empty beside a highlighted item on the seeded company, "screen | grid", with the reason.
const QHash<QString, QString> kEmptyBesideHighlight{
};

// What a press can be seen to change on the screen: its controls' states and texts, its grids' content.
QString stateOf(QWidget* form)
{
    QString out;
    QTextStream s(&out);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        s << w->metaObject()->className() << w->objectName() << w->isVisible() << w->isEnabled();
        // A status bar's clock ticks by itself.
        static const QRegularExpression clock(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2})?$"));
        for (const QString& t : shownTexts(w))
            if (!clock.match(t).hasMatch())
                s << t;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            s << b->isChecked();
        if (auto* c = qobject_cast<QComboBox*>(w))
            s << c->count() << c->currentIndex();
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            QAbstractItemModel* m = v->model();
            const int rows = std::min(m->rowCount(v->rootIndex()), kGridRows);
            const int cols = m->columnCount(v->rootIndex());
            s << rows << u'x' << cols << v->currentIndex().row() << u',' << v->currentIndex().column();
            if (v->selectionModel())
                s << v->selectionModel()->selectedIndexes().size();
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    s << m->data(m->index(r, c, v->rootIndex())).toString() << u'|';
        }
        s << u'\n';
    }
    return out;
}

qint64 databaseChanges()
{
    if (!HasMainConnection() || MainConnection().engine() != SqlEngine::SQLite)
        return 0;
    return MainConnection().scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
}

QString pressKey(QObject* o)
{
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        text = b->text();
    else if (auto* a = qobject_cast<QAction*>(o))
        text = a->text();
    text = text.simplified().remove(u'&');
    const QString name = nameOf(o);
    return text.isEmpty() || name == text ? name : name + QStringLiteral("「") + text + QStringLiteral("」");
}

// The buttons and menu items of a screen a user can press now.
std::vector<QObject*> pressables(QWidget* form)
{
    std::vector<QObject*> out;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if ((qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) && b->isVisible() && b->isEnabled() &&
            !insideQtInternal(b, form) && !insideScrolledContent(b, form))
            out.push_back(b);
    for (QAction* a : form->findChildren<QAction*>()) {
        if (a->isSeparator() || a->menu() || !a->isVisible() || !a->isEnabled() || insideQtInternal(a, form))
            continue;
        bool shown = false;
        for (QObject* o : a->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o); w && (w->isVisible() || qobject_cast<QMenu*>(w)))
                shown = true;
        if (shown)
            out.push_back(a);
    }
    return out;
}

// The controls Tab must reach on a screen: shown, enabled, taking the focus by Tab (or through the
// control they hand it to), not Qt's own parts. An option of a group with another one chosen is reached
// through the chosen one.
std::vector<QWidget*> tabStops(QWidget* form)
{
    std::vector<QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Pages of a tab widget and the content of a scroll area sit in Qt's own containers: they count.
        if (!w->isVisible() || !w->isEnabled() || w->isWindow() || isQtInternal(w) || insideItemView(w, form))
            continue;
        bool partOfBox = false;
        for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
            partOfBox = partOfBox || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p);
        if (partOfBox)
            continue;
        QWidget* taker = w;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (!(taker->focusPolicy() & Qt::TabFocus) || (w != taker && !w->isAncestorOf(taker) && taker->isVisible()))
            continue;
        // Of a group of options Tab reaches the chosen one, or the first when none is chosen.
        if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive() && !r->isChecked()) {
            bool otherChosen = false;
            QRadioButton* firstShown = nullptr;
            for (QRadioButton* o : w->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                otherChosen = otherChosen || (o->isChecked() && o->isVisible());
                if (!firstShown && o->isVisible() && o->isEnabled())
                    firstShown = o;
            }
            if (otherChosen || firstShown != r)
                continue;
        }
        out.push_back(w);
    }
    // A control another one hands its focus to (a drop-down's own editor, a tab widget's strip) is reached
    // as that one. The rest of what it holds (a tab page's controls) are stops of their own.
    std::vector<QWidget*> kept;
    for (QWidget* w : out) {
        bool proxied = false;
        for (QWidget* o : out) {
            QWidget* taker = o->focusProxy();
            while (taker && taker->focusProxy())
                taker = taker->focusProxy();
            if (o != w && taker && (taker == w || w->isAncestorOf(taker)))
                proxied = true;
        }
        if (!proxied)
            kept.push_back(w);
    }
    return kept;
}

// The control of the list that holds the focus widget (itself, an ancestor, or one that hands it the focus).
QWidget* stopOf(QWidget* focus, const std::vector<QWidget*>& stops)
{
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (std::find(stops.begin(), stops.end(), w) != stops.end())
            return w;
    for (QWidget* w : stops) {
        QWidget* taker = w;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (taker == focus)
            return w;
    }
    return nullptr;
}

// A step of Tab that goes back up: the control reached lies wholly above the one left and not in a
// column to its right. A round of Tab has one such step, back to its start.
bool goesBack(const QRect& from, const QRect& to)
{
    return to.bottom() < from.top() && to.left() < from.right() - 4;
}

// Whether a cell text is a number as the grids show amounts: digits, an optional sign, thousands
// separators and decimals. Its decimals in `decimals`.
bool amountText(const QString& text, int& decimals)
{
    static const QRegularExpression number(QStringLiteral("^-?(\\d{1,3}(,\\d{3})+|\\d+)(\\.(\\d+))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    decimals = static_cast<int>(m.capturedLength(4));
    return true;
}

// ---------------------------------------------------------------------------------------------------

QStringList readKnownFaults()
{
    QFile f(QStringLiteral(HR_SWEEP_DIR "/known_faults.txt"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        // A line may end in a note after " #" (what was seen, where).
        QString line = in.readLine();
        if (const qsizetype note = line.indexOf(QStringLiteral(" #")); note >= 0)
            line.truncate(note);
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            out << line;
    }
    return out;
}

struct ScreenEntry {
    QString item;        // the menu item or the command's name
    bool viaMenu = true; // an item of the main window's menu (else a screen no menu item opens)
};

std::vector<ScreenEntry> registeredScreens()
{
    std::vector<ScreenEntry> out;
    QSet<QString> seen;
    for (const TopMenuDef& top : MainMenuTree()) {
        std::vector<MenuItemDef> items = top.items;
        if (items.empty())
            items.push_back({top.name, false, top.hidden});
        for (const MenuItemDef& def : items) {
            if (def.separator() || def.name == u"退出系统" || def.name == u"注销" || !HasMenuCommand(def.name))
                continue;
            if (!seen.contains(def.name))
                out.push_back({def.name, true});
            seen.insert(def.name);
        }
    }
    for (const UnreachableScreen& s : UnreachableScreens())
        if (!seen.contains(s.caption)) {
            out.push_back({s.caption, false});
            seen.insert(s.caption);
        }
    return out;
}

class ScreenSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGSEGV, onCrash);
        std::signal(SIGABRT, onCrash);
        std::signal(SIGFPE, onCrash);
        auto backend = std::make_unique<SweepDialogs>();
        dialogs = backend.get();
        Dialogs::SetBackend(std::move(backend));
        // Files a press writes (a printout without a printer) are not opened in a viewer.
        auto recording = std::make_unique<RecordingOpener>();
        opener = recording.get();
        DesktopServices::SetOpener(std::move(recording));
        RegisterShellScreens();
        RegisterAllScreens();
        UseSuperUserLogin();
        shots = QDir(QStringLiteral(HR_SWEEP_SHOTS));
        // The screenshots of an earlier run go, once per run.
        static const bool cleared = shots.removeRecursively();
        Q_UNUSED(cleared);
        QDir().mkpath(shots.path());
        // A modal dialog or a popup menu of a screen's own would wait for a click: it is looked at and
        // cancelled.
        closer = new QTimer;
        closer->setInterval(60);
        QObject::connect(closer, &QTimer::timeout, [this] { closeModals(); });
        closer->start();
    }

    void TearDown() override
    {
        delete closer;
        closeAll();
        delete main;
        settle();
        SetMainConnection(nullptr);
        Dialogs::SetBackend(nullptr);
        DesktopServices::SetOpener(nullptr);
        ClearCurrentUser();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    void closeAll()
    {
        // Closed as the user answers its questions No/Cancel; a screen that stays (unsaved changes) is
        // closed again giving them up.
        for (const bool giveUp : {false, true}) {
            dialogs->closing = giveUp;
            if (main)
                for (int i = 0; i < 5 && !main->mdiArea()->subWindowList().isEmpty(); ++i)
                    main->mdiArea()->closeAllSubWindows();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible())
                    w->close();
            settle();
            if (!main || main->mdiArea()->subWindowList().isEmpty())
                break;
        }
        dialogs->closing = false;
    }

    void useDatabase(const ConnectionSettings& s)
    {
        closeAll();
        SetMainConnection(Database::open(s));
    }

    void showMain(const QSize& size)
    {
        if (!main) {
            main = new MDIForm1;
            main->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        }
        main->resize(size);
        main->activateWindow();
        settle();
        where = QStringLiteral("%1, %2x%3").arg(database).arg(size.width()).arg(size.height());
    }

    void find(const QString& screen, const QString& object, const QString& what, const QString& detail = {})
    {
        Finding f{screen, object, what, detail + QStringLiteral(" (") + where + u')'};
        if (!foundKeys.contains(f.key()))
            findings.push_back(f);
        foundKeys.insert(f.key());
        screenFailed = true;
    }

    // Once a screen has opened or a press is done, the program waits for the user: a short look at the
    // CPU it takes, and a longer one when that was busy (a repaint may still be under way).
    void checkIdle(const QString& screen, const QString& during)
    {
        if (busyShare(120) <= kIdleCpuShare)
            return;
        const double share = busyShare(500);
        if (share > kIdleCpuShare)
            find(screen, during, QStringLiteral("空闲时仍占用CPU"), QStringLiteral("%1%").arg(qRound(share * 100)));
    }

    void checkMessages(const QString& screen, int from, bool seeded, const QString& during)
    {
        for (const QString& text : std::exchange(dialogs->behindProgress, {}))
            find(screen, during, QStringLiteral("信息被进度框挡住"), text.left(60));
        for (int i = from; i < dialogs->shown.size(); ++i) {
            const QString& text = dialogs->shown[i];
            if (qEnvironmentVariableIsSet("HR_SWEEP_TRACE"))
                std::fprintf(stderr, "  信息: %s\n", qPrintable(text));
            static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
            // An empty title shows the program's own.
            if (const QString& title = dialogs->titles[i]; !title.trimmed().isEmpty() && !chinese.match(title).hasMatch())
                find(screen, during, QStringLiteral("信息标题不是中文"), title.left(60) + QStringLiteral("：") + text.left(40));
            if (isEscapedError(text))
                find(screen, during, QStringLiteral("错误未被处理"), text);
            else if (text.trimmed().isEmpty())
                find(screen, during, QStringLiteral("信息没有文字"));
            else if (!chinese.match(text).hasMatch())
                find(screen, during, QStringLiteral("信息不是中文"), text.left(60));
            else if (seeded && !asClerk && during == QStringLiteral("打开") && !kMessagesOnOpen.contains(screen + QStringLiteral(" | ") + text))
                find(screen, during, QStringLiteral("有数据时打开即显示信息"), text);
        }
    }

    // Modal dialogs and popups: their standard buttons must be Chinese; then they are cancelled.
    void closeModals()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++modalsSeen;
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == main)
            return;
        ++modalsSeen;
        checkStandardButtons(currentScreen, modal);
        if (strictTexts)
            checkGridTexts(currentScreen, modal);
        static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
        if (const QString title = modal->windowTitle(); !title.trimmed().isEmpty() && !chinese.match(title).hasMatch())
            find(currentScreen, nameOf(modal), QStringLiteral("对话框标题不是中文"), title.left(60));
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    }

    void checkStandardButtons(const QString& screen, QWidget* root)
    {
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (QDialogButtonBox* box : root->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (b->isVisible() && latin.match(b->text()).hasMatch())
                    find(screen, nameOf(root), QStringLiteral("标准按钮不是中文"), b->text());
    }

    // The windows a command opened: new child windows of the area and new windows of their own.
    struct Opened {
        QWidget* form = nullptr;
        QMdiSubWindow* sub = nullptr;
    };

    std::vector<Opened> newWindows(const QSet<QWidget*>& before)
    {
        std::vector<Opened> out;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (!before.contains(sub) && sub->isVisible() && sub->widget())
                out.push_back({sub->widget(), sub});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && !before.contains(w) && w->isVisible() && !qobject_cast<QMenu*>(w) &&
                !w->inherits("QTipLabel"))
                out.push_back({w, nullptr});
        return out;
    }

    QSet<QWidget*> windowsNow() const
    {
        QSet<QWidget*> s;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            s.insert(sub);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                s.insert(w);
        return s;
    }

    // Runs the screen's command as the menu does; returns its windows.
    std::vector<Opened> open(const ScreenEntry& screen, bool seeded)
    {
        currentScreen = screen.item;
        noteStep(QStringLiteral("%1: 打开 (%2)").arg(screen.item, where));
        const QSet<QWidget*> before = windowsNow();
        const int from = static_cast<int>(dialogs->shown.size());
        try {
            if (screen.viaMenu) {
                QAction* item = main->menuItem(screen.item);
                if (!item) {
                    find(screen.item, screen.item, QStringLiteral("菜单项不存在"));
                    return {};
                }
                item->trigger();
            } else {
                RunMenuCommand(screen.item);
            }
        } catch (const AppError& e) {
            find(screen.item, QStringLiteral("打开"), QStringLiteral("错误未被处理"), e.message());
        } catch (const std::exception& e) {
            find(screen.item, QStringLiteral("打开"), QStringLiteral("错误未被处理"), QString::fromLocal8Bit(e.what()));
        }
        settle();
        checkMessages(screen.item, from, seeded, QStringLiteral("打开"));
        auto opened = newWindows(before);
        if (opened.empty() && dialogs->shown.size() == from && !kOpensNothing.contains(screen.item))
            find(screen.item, QStringLiteral("打开"), QStringLiteral("没有打开任何窗口也没有信息"));
        return opened;
    }

    void checkWindow(const QString& screen, const Opened& o)
    {
        QWidget* form = o.form;
        const QString name = nameOf(form);
        // The window after the shell's activation.
        if (form->property("maximiseOnActivation").toBool()) {
            if (o.sub && !o.sub->isMaximized())
                find(screen, name, QStringLiteral("窗口未最大化"));
        } else {
            const QSize minimum = form->layout() ? form->layout()->totalMinimumSize() : form->minimumSizeHint();
            const QSize size = form->size();
            if (minimum.isValid() && (size.width() < minimum.width() || size.height() < minimum.height()))
                find(screen, name, QStringLiteral("窗口小于其布局的最小尺寸"),
                     QStringLiteral("%1x%2 < %3x%4").arg(size.width()).arg(size.height()).arg(minimum.width()).arg(minimum.height()));
        }
        // The part of the form its window shows.
        QRect window = form->rect();
        if (o.sub) {
            const QRect inner = o.sub->contentsRect();
            window &= QRect(form->mapFrom(o.sub, inner.topLeft()), inner.size());
        }
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow() || isQtInternal(w) || insideScrolledContent(w, form))
                continue;
            if (qobject_cast<QSplitterHandle*>(w) || qobject_cast<QScrollBar*>(w) || qobject_cast<QMenu*>(w))
                continue;
            // An empty text shows nothing, whatever its size (status panels filled later).
            if (auto* label = qobject_cast<QLabel*>(w); label && label->text().trimmed().isEmpty() && label->pixmap().isNull())
                continue;
            // Made thin on purpose: a line or a band, not an empty box.
            if ((w->maximumHeight() < 8 && w->minimumHeight() == w->maximumHeight()) ||
                (w->maximumWidth() < 8 && w->minimumWidth() == w->maximumWidth()))
                continue;
            if (auto* frame = qobject_cast<QFrame*>(w);
                frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine))
                continue;
            const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
            // A short text may be narrow; it must still have the room its text takes.
            if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
                const QSize need = label->minimumSizeHint();
                if (w->width() + 2 < need.width() || w->height() + 2 < need.height())
                    find(screen, nameOf(w), QStringLiteral("文字标签小于其文字"),
                         QStringLiteral("%1x%2 < %3x%4 「%5」")
                             .arg(w->width()).arg(w->height()).arg(need.width()).arg(need.height()).arg(label->text().left(20)));
                else if (!window.contains(r))
                    find(screen, nameOf(w), QStringLiteral("控件超出窗口"),
                         QStringLiteral("(%1,%2 %3x%4) 窗口 %5x%6")
                             .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(window.width()).arg(window.height()));
                continue;
            }
            if (w->width() < 8 || w->height() < 8)
                find(screen, nameOf(w), QStringLiteral("控件是空框（小于8x8）"),
                     QStringLiteral("%1x%2").arg(w->width()).arg(w->height()));
            else if (!window.contains(r))
                find(screen, nameOf(w), QStringLiteral("控件超出窗口"),
                     QStringLiteral("(%1,%2 %3x%4) 窗口 %5x%6")
                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(window.width()).arg(window.height()));
        }
        checkGridTexts(screen, form);
        checkTexts(screen, form);
        checkStandardButtons(screen, form);
        for (QWidget* w : form->findChildren<QWidget*>()) {
            auto* plain = qobject_cast<QPlainTextEdit*>(w);
            auto* rich = qobject_cast<QTextEdit*>(w);
            if ((plain && !plain->tabChangesFocus()) || (rich && !rich->tabChangesFocus()))
                find(screen, nameOf(w), QStringLiteral("多行文字框留住Tab键"));
        }
    }

    // Tab from the screen's first control on, as a keyboard user goes round: it never stays on one
    // control, reaches every shown and enabled one, and goes top-left to bottom-right, back up only
    // once to where it started.
    void checkTabOrder(const QString& screen, QWidget* form)
    {
        const std::vector<QWidget*> stops = tabStops(form);
        if (stops.size() < 2)
            return;
        QPointer<QWidget> guard = form;
        QWidget* window = form->window();
        noteStep(QStringLiteral("%1: Tab (%2)").arg(screen, where));
        QWidget* first = stops.front();
        for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
            if (std::find(stops.begin(), stops.end(), w) != stops.end()) {
                first = w;
                break;
            }
        first->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QWidget* at = window->focusWidget() ? stopOf(window->focusWidget(), stops) : nullptr;
        if (!at)
            return;
        std::set<QWidget*> reached{at};
        QStringList order{nameOf(at)};
        int backSteps = 0;
        int sectionSteps = 0;
        QString backAt;
        for (size_t i = 0; i < 2 * stops.size() + 2 && guard; ++i) {
            QWidget* focus = window->focusWidget();
            if (!focus)
                break;
            QTest::keyClick(focus, Qt::Key_Tab);
            QApplication::processEvents();
            if (!guard)
                return;
            QWidget* next = window->focusWidget() ? stopOf(window->focusWidget(), stops) : nullptr;
            if (!next)
                break;  // the focus went off the screen (to a window the screen opened)
            if (next == at) {
                // A date or time box takes Tab from part to part before it lets the focus go; one more
                // when the focus came without a part marked (the window activated late, under load).
                auto* date = qobject_cast<QDateTimeEdit*>(at);
                if (date && ++sectionSteps <= date->sectionCount())
                    continue;
                // The note names the widget that holds the focus, which tells a box that keeps Tab from a
                // part of the control that is not counted as a stop of its own.
                find(screen, nameOf(at), QStringLiteral("Tab键停在控件中"),
                     order.join(u'>') + QStringLiteral(" 焦点在 ") + nameOf(window->focusWidget()));
                break;
            }
            sectionSteps = 0;
            const QRect from(at->mapTo(form, QPoint(0, 0)), at->size());
            const QRect to(next->mapTo(form, QPoint(0, 0)), next->size());
            if (reached.size() < stops.size() && goesBack(from, to) && ++backSteps == 1)
                backAt = nameOf(at) + u'>' + nameOf(next);
            else if (reached.size() < stops.size() && goesBack(from, to))
                find(screen, nameOf(at) + u'>' + nameOf(next), QStringLiteral("Tab顺序不按位置"), backAt);
            reached.insert(next);
            order << nameOf(next);
            at = next;
        }
        if (!guard)
            return;
        for (QWidget* w : stops)
            if (!reached.count(w) && w->isVisible() && w->isEnabled())
                find(screen, nameOf(w), QStringLiteral("Tab键跳过控件"), order.mid(0, 12).join(u'>'));
    }

    // The texts of grids, trees and lists, and (at the smallest size) of boxes and buttons.
    void checkGridTexts(const QString& screen, QWidget* form)
    {
        for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>())
            if (v->isVisible() && !isQtInternal(v)) {
                checkGrid(screen, v);
                checkStackedHeader(screen, v);
                if (strictTexts && !qobject_cast<QTableView*>(v))
                    checkItemTexts(screen, v);
            }
        if (strictTexts)
            checkBoxTexts(screen, form);
        for (QTableView* t : form->findChildren<QTableView*>())
            if (t->isVisible() && t->model() && !insideQtInternal(t, form))
                checkDecimals(screen, t);
    }

    // An amount column shows every amount with the same decimals ("10800.00", never "10800" beside
    // "10800.9"). Columns of whole numbers only (counts, codes) are left alone.
    void checkDecimals(const QString& screen, QTableView* t)
    {
        QAbstractItemModel* m = t->model();
        auto* grid = qobject_cast<FlexGrid*>(t);
        const int rows = std::min(m->rowCount(), kGridRows);
        for (int c = 0; c < m->columnCount(); ++c) {
            if (t->isColumnHidden(c) || t->columnWidth(c) == 0)
                continue;
            std::set<int> seen;
            QStringList samples;
            for (int r = 0; r < rows; ++r) {
                int decimals = 0;
                const QString text = m->data(m->index(r, c)).toString();
                if (amountText(text, decimals) && seen.insert(decimals).second)
                    samples << text.trimmed();
            }
            if (seen.size() < 2 || *seen.rbegin() == 0)
                continue;
            QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().simplified();
            if (grid && grid->FixedRows() > 0)
                title = grid->fixedText(0, c).simplified();
            find(screen, nameOf(t) + QStringLiteral(" 列[") + (title.isEmpty() ? QString::number(c) : title) + u']',
                 QStringLiteral("金额列小数位数不一"), samples.join(u' '));
        }
    }

    // A column that cuts its header or one of the first rows' texts while the grid has room for all.
    void checkGrid(const QString& screen, QAbstractItemView* v)
    {
        QHeaderView* header = columnHeader(v);
        QAbstractItemModel* model = v->model();
        if (!header || !model || header->isHidden())
            return;
        const int rows = std::min(model->rowCount(v->rootIndex()), kGridRows);
        QStyleOptionViewItem option;
        option.initFrom(v);
        option.font = v->font();
        int widthNeeded = 0;
        std::vector<std::pair<int, int>> cut;  // column, width needed
        for (int c = 0; c < model->columnCount(v->rootIndex()); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                continue;
            int need = header->sectionSizeHint(c);
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = model->index(r, c, v->rootIndex());
                if (model->data(index, Qt::DisplayRole).toString().isEmpty())
                    continue;
                if (QAbstractItemDelegate* d = v->itemDelegateForIndex(index))
                    need = std::max(need, d->sizeHint(option, index).width());
            }
            const int width = header->sectionSize(c);
            widthNeeded += std::max(width, need);
            if (width + 1 < need)
                cut.emplace_back(c, need);
        }
        // At the smallest size every cut text counts, even where the grid has no room for all columns.
        if (cut.empty() || (!strictTexts && widthNeeded > v->viewport()->width()))
            return;
        for (const auto& [c, need] : cut) {
            const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().simplified();
            find(screen, nameOf(v) + QStringLiteral(" 列[") + (title.isEmpty() ? QString::number(c) : title) + u']',
                 QStringLiteral("列宽截断文字"), QStringLiteral("宽 %1 < 需要 %2").arg(header->sectionSize(c)).arg(need));
        }
    }

    // Header texts stacked in one column (fixed rows of a grid, lines of a header) that repeat: a merge
    // the screen forgot, read twice over.
    void checkStackedHeader(const QString& screen, QAbstractItemView* v)
    {
        QHeaderView* header = columnHeader(v);
        QAbstractItemModel* model = v->model();
        if (!header || !model || header->isHidden())
            return;
        auto* grid = qobject_cast<FlexGrid*>(v);
        for (int c = 0; c < model->columnCount(v->rootIndex()); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                continue;
            QStringList lines;
            if (grid) {
                for (int r = 0; r < std::min(grid->FixedRows(), grid->Rows()); ++r) {
                    const QRect block = grid->fixedCellBlock(r, c);
                    if (block.top() == r)
                        lines << grid->fixedText(r, block.left());
                }
            } else {
                lines = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split(u'\n');
            }
            QStringList seen;
            for (const QString& line : lines) {
                const QString text = line.simplified();
                if (text.isEmpty())
                    continue;
                if (seen.contains(text))
                    find(screen, nameOf(v) + QStringLiteral(" 列[") + text + u']', QStringLiteral("表头文字重复叠放"),
                         lines.join(u'/'));
                seen << text;
            }
        }
    }

    // The items of a tree or list (their rows as far as they are shown, up to kGridRows) have the width
    // their texts take in the view's font.
    void checkItemTexts(const QString& screen, QAbstractItemView* v)
    {
        QAbstractItemModel* model = v->model();
        if (!model)
            return;
        auto* tree = qobject_cast<QTreeView*>(v);
        QStyleOptionViewItem option;
        option.initFrom(v);
        option.font = v->font();
        int seen = 0;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent) && seen < kGridRows; ++r, ++seen) {
                for (int c = 0; c < model->columnCount(parent); ++c) {
                    const QModelIndex index = model->index(r, c, parent);
                    const QString text = model->data(index, Qt::DisplayRole).toString();
                    if (text.isEmpty() || (tree && tree->isColumnHidden(c)))
                        continue;
                    const QRect rect = v->visualRect(index);
                    QAbstractItemDelegate* d = v->itemDelegateForIndex(index);
                    if (rect.isEmpty() || !d)
                        continue;
                    const int need = d->sizeHint(option, index).width();
                    if (rect.width() + 1 < need)
                        find(screen, nameOf(v) + QStringLiteral(" 项"), QStringLiteral("项目文字被截断"),
                             QStringLiteral("宽 %1 < 需要 %2 「%3」").arg(rect.width()).arg(need).arg(text.left(20)));
                }
                const QModelIndex first = model->index(r, 0, parent);
                if (tree && tree->isExpanded(first))
                    walk(first);
            }
        };
        walk(v->rootIndex());
    }

    // Boxes and buttons show their whole text in their font: an edit box or a drop-down its value, a
    // button, check box or group box its caption.
    void checkBoxTexts(const QString& screen, QWidget* form)
    {
        auto widest = [](const QFontMetrics& fm, QString text) {
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
            int w = 0;
            for (const QString& line : text.split(u'\n'))
                w = std::max(w, fm.horizontalAdvance(line));
            return w;
        };
        auto report = [&](QWidget* w, int room, int need, const QString& text) {
            if (need > room + 1)
                find(screen, nameOf(w), QStringLiteral("文字被截断"),
                     QStringLiteral("宽 %1 < 需要 %2 「%3」").arg(room).arg(need).arg(text.left(20)));
        };
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // A scrolled panel's boxes count; a grid's cell editors have the cell's width.
            if (!w->isVisible() || w->isWindow() || insideItemView(w, form) || w->width() < 8)
                continue;
            const QFontMetrics fm = w->fontMetrics();
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // A drop-down's or spin box's own editor: its room is the editor's.
                if (e->echoMode() != QLineEdit::Normal || e->text().isEmpty() || qobject_cast<QComboBox*>(e->parentWidget()))
                    continue;
                if (isQtInternal(e) && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                    continue;
                const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
                const QMargins m = e->textMargins();
                const int room = e->contentsRect().width() - 2 * frame - m.left() - m.right() - 4;
                QWidget* named = qobject_cast<QAbstractSpinBox*>(e->parentWidget()) ? e->parentWidget() : e;
                report(named, room, fm.horizontalAdvance(e->text()), e->text());
            } else if (isQtInternal(w)) {
                continue;
            } else if (auto* c = qobject_cast<QComboBox*>(w)) {
                if (c->currentText().isEmpty() || c->isEditable())
                    continue;
                QStyleOptionComboBox opt;
                opt.initFrom(c);
                opt.editable = false;
                opt.frame = c->hasFrame();
                opt.subControls = QStyle::SC_All;
                opt.currentText = c->currentText();
                const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
                int need = fm.horizontalAdvance(c->currentText());
                if (!c->itemIcon(c->currentIndex()).isNull())
                    need += c->iconSize().width() + 4;
                report(c, field.width() - 2, need, c->currentText());
            } else if (auto* b = qobject_cast<QPushButton*>(w)) {
                if (b->text().isEmpty())
                    continue;
                QStyleOptionButton opt;
                opt.initFrom(b);
                opt.features = b->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
                const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
                int need = widest(fm, b->text());
                if (!b->icon().isNull())
                    need += b->iconSize().width() + 4;
                report(b, contents.width(), need, b->text());
            } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
                auto* b = static_cast<QAbstractButton*>(w);
                if (!b->text().isEmpty())
                    report(b, b->width(), b->sizeHint().width(), b->text());
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                if (g->title().isEmpty())
                    continue;
                QStyleOptionGroupBox opt;
                opt.initFrom(g);
                opt.text = g->title();
                opt.lineWidth = 1;
                opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                if (g->isCheckable())
                    opt.subControls |= QStyle::SC_GroupBoxCheckBox;
                opt.textAlignment = g->alignment();
                const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
                report(g, g->width() - label.left(), label.width(), g->title());
            }
        }
    }

    // A tree or list with an item highlighted tells the user that the grids beside it show that item:
    // on a company with data, such a grid is not empty.
    void checkHighlightedData(const QString& screen, QWidget* form)
    {
        QAbstractItemView* master = nullptr;
        for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>()) {
            if (!v->isVisible() || qobject_cast<QTableView*>(v) || insideQtInternal(v, form) ||
                insideScrolledContent(v, form) || !v->model() || !v->selectionModel())
                continue;
            const QModelIndex current = v->currentIndex();
            const bool selected = v->selectionModel()->hasSelection();
            if (selected || (current.isValid() && form->window()->focusWidget() == v)) {
                master = v;
                break;
            }
        }
        if (!master)
            return;
        QModelIndex item = master->currentIndex();
        if (!item.isValid() && !master->selectionModel()->selectedIndexes().isEmpty())
            item = master->selectionModel()->selectedIndexes().front();
        const QString itemText = item.data().toString().simplified().left(20);
        for (QTableView* t : form->findChildren<QTableView*>()) {
            if (!t->isVisible() || !t->model() || insideQtInternal(t, form) || insideScrolledContent(t, form))
                continue;
            QAbstractItemModel* m = t->model();
            bool data = false;
            for (int r = 0; r < std::min(m->rowCount(), kGridRows) && !data; ++r)
                for (int c = 0; c < m->columnCount() && !data; ++c)
                    data = !m->data(m->index(r, c)).toString().trimmed().isEmpty();
            if (!data && !kEmptyBesideHighlight.contains(screen + QStringLiteral(" | ") + nameOf(t)))
                find(screen, nameOf(t), QStringLiteral("选中项的明细表为空"),
                     QStringLiteral("%1「%2」").arg(nameOf(master), itemText));
        }
    }

    // Text set by the program: Chinese date forms, no English month or day names.
    void checkTexts(const QString& screen, QWidget* form)
    {
        static const QRegularExpression english(
            QStringLiteral("\\b(Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Oct|Nov|Dec|Mon|Tue|Wed|Thu|Fri|Sat|Sun|AM|PM)\\b"));
        static const QRegularExpression slashDate(QStringLiteral("\\b\\d{1,4}/\\d{1,2}/\\d{1,4}\\b"));
        static const QRegularExpression shortDash(QStringLiteral("\\b\\d{4}-(\\d-\\d{1,2}|\\d{2}-\\d)\\b"));
        auto look = [&](const QString& object, const QString& text) {
            if (english.match(text).hasMatch())
                find(screen, object, QStringLiteral("英文日期或时间文字"), text.left(60));
            else if (slashDate.match(text).hasMatch() || shortDash.match(text).hasMatch())
                find(screen, object, QStringLiteral("日期不是中文格式"), text.left(60));
        };
        look(nameOf(form), form->windowTitle());
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            for (const QString& t : shownTexts(w))
                look(nameOf(w), t);
            if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
                QAbstractItemModel* m = v->model();
                const int rows = std::min(m->rowCount(v->rootIndex()), kGridRows);
                for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
                    look(nameOf(v), m->headerData(c, Qt::Horizontal).toString());
                    for (int r = 0; r < rows; ++r)
                        look(nameOf(v), m->data(m->index(r, c, v->rootIndex())).toString());
                }
            }
        }
    }

    QWidget* findForm(const std::vector<Opened>& opened) const
    {
        return opened.empty() ? nullptr : opened.front().form;
    }

    // As a user does before pressing: the first row of each list is clicked (trees first, which fill
    // the grids beside them).
    void clickFirstRows(QWidget* form)
    {
        std::vector<QAbstractItemView*> views;
        for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>())
            if (v->isVisible() && !insideQtInternal(v, form) && !insideScrolledContent(v, form))
                views.push_back(v);
        std::stable_sort(views.begin(), views.end(), [](QAbstractItemView* a, QAbstractItemView* b) {
            return qobject_cast<QTreeView*>(a) && !qobject_cast<QTreeView*>(b);
        });
        QPointer<QWidget> guard = form;
        const QSet<QWidget*> before = windowsNow();
        for (QAbstractItemView* v : views) {
            if (!guard)
                return;
            QAbstractItemModel* m = v->model();
            if (!m || m->rowCount(v->rootIndex()) == 0)
                continue;
            QHeaderView* header = columnHeader(v);
            int column = 0;
            while (header && column < m->columnCount(v->rootIndex()) - 1 && header->isSectionHidden(column))
                ++column;
            const QRect r = v->visualRect(m->index(0, column, v->rootIndex()));
            if (r.isEmpty() || !v->viewport()->rect().contains(r.center()))
                continue;
            noteStep(QStringLiteral("%1: 点第一行 %2 (%3)").arg(currentScreen, nameOf(v), where));
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
            settle();
        }
        // A tree's second row too: a choice that is not the one a screen starts on.
        for (QAbstractItemView* v : views) {
            auto* tree = qobject_cast<QTreeView*>(v);
            if (!guard || !tree || !guard->isAncestorOf(tree) || !tree->isVisible() || !tree->model())
                continue;
            const QModelIndex second = tree->indexBelow(tree->model()->index(0, 0, tree->rootIndex()));
            const QRect r = second.isValid() ? tree->visualRect(second) : QRect();
            if (r.isEmpty() || !tree->viewport()->rect().contains(r.center()))
                continue;
            const int from = static_cast<int>(dialogs->shown.size());
            noteStep(QStringLiteral("%1: 点第二行 %2 (%3)").arg(currentScreen, nameOf(tree), where));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
            settle();
            checkMessages(currentScreen, from, false, nameOf(tree) + QStringLiteral(" 第二行"));
        }
        closeOpenedBy(before, guard);
        if (guard)
            checkEditors(currentScreen, guard);
    }

    // Clicks and double-clicks the cells of a grid's second row (as a user starts typing into a cell) and
    // checks where the cell editors appear.
    void probeCellEditors(const ScreenEntry& screen)
    {
        closeAll();
        QPointer<QWidget> form = findForm(open(screen, pressingSeeded));
        if (!form)
            return;
        clickFirstRows(form);
        // The lists are filled first, as a user does before editing them.
        static const QRegularExpression loads(QStringLiteral("刷新|查询|加载|显示|读取"));
        for (QObject* o : pressables(form)) {
            auto* b = qobject_cast<QPushButton*>(o);
            if (!form || !b || !loads.match(b->text()).hasMatch() || coverOf(b))
                continue;
            const QSet<QWidget*> before = windowsNow();
            const int from = static_cast<int>(dialogs->shown.size());
            noteStep(QStringLiteral("%1: 按 %2 (%3)").arg(screen.item, pressKey(b), where));
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            checkMessages(screen.item, from, pressingSeeded, pressKey(b));
            closeOpenedBy(before, form);
        }
        if (!form)
            return;
        std::vector<QPointer<FlexGrid>> grids;
        for (FlexGrid* g : form->findChildren<FlexGrid*>())
            if (g->isVisible() && !insideScrolledContent(g, form))
                grids.emplace_back(g);
        for (const QPointer<FlexGrid>& g : grids) {
            for (int c = 0; c < 16; ++c) {
                if (!form || !g || !g->isVisible() || !g->model())
                    break;
                QAbstractItemModel* m = g->model();
                const int rows = m->rowCount();
                const int column = g->FixedCols() + c;
                if (rows == 0 || column >= m->columnCount())
                    break;
                if (g->isColumnHidden(column) || g->columnWidth(column) == 0)
                    continue;
                const QRect r = g->visualRect(m->index(std::min(1, rows - 1), column));
                if (r.isEmpty() || !g->viewport()->rect().contains(r.center()))
                    continue;
                noteStep(QStringLiteral("%1: 点单元格 %2 列%3 (%4)").arg(screen.item, nameOf(g)).arg(column).arg(where));
                const QSet<QWidget*> before = windowsNow();
                const int from = static_cast<int>(dialogs->shown.size());
                for (const bool twice : {false, true}) {
                    if (!g)
                        break;
                    if (twice)
                        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
                    else
                        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
                    settle();
                    if (form)
                        checkEditors(screen.item, form);
                }
                checkMessages(screen.item, from, pressingSeeded, nameOf(g.data() ? static_cast<QObject*>(g.data()) : form.data()));
                closeOpenedBy(before, form);
            }
        }
        closeAll();
    }

    // Closes the windows that appeared since `before`, other than the screen's own.
    void closeOpenedBy(const QSet<QWidget*>& before, const QPointer<QWidget>& form)
    {
        for (const Opened& o : newWindows(before))
            if (!form || (o.form != form.data() && !form->isAncestorOf(o.form))) {
                if (o.sub)
                    o.sub->close();
                else
                    o.form->close();
            }
        settle();
    }

    // What the screen draws over a grid's cell (an editor, a "…" button, a highlight) lies on the row of
    // the grid's current cell.
    static bool insidePanel(QWidget* w, FlexGrid* g, QWidget* form)
    {
        for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
            if (!p->isAncestorOf(g))
                return true;
        return false;
    }

    void checkEditors(const QString& screen, QWidget* form)
    {
        for (FlexGrid* g : form->findChildren<FlexGrid*>()) {
            if (!g->isVisible() || !g->model() || g->Row() < g->FixedRows())
                continue;
            QWidget* viewport = g->viewport();
            const QRect cellInView = g->visualRect(g->model()->index(g->Row() - g->FixedRows(), g->Col()));
            if (!cellInView.isValid() || !viewport->rect().contains(cellInView.center()))
                continue;
            const QRect cell(viewport->mapTo(form, cellInView.topLeft()), cellInView.size());
            const QRect area(viewport->mapTo(form, QPoint(0, 0)), viewport->size());
            for (QWidget* w : form->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->isWindow() || isQtInternal(w) || w == viewport)
                    continue;
                const bool onViewport = w->parentWidget() == viewport;
                // Overlays are the viewport's own children or the screen's widgets drawn over the grid.
                if (!onViewport && (g->isAncestorOf(w) || w->isAncestorOf(g) || insideScrolledContent(w, form)))
                    continue;
                // What sits in a panel shown over the grid (its close button) belongs to the panel.
                if (!onViewport && insidePanel(w, g, form))
                    continue;
                const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
                // Only what has a cell's size is drawn for a cell (panels over the grid are not).
                if (!r.intersects(area) || std::abs(r.height() - cell.height()) > 6 || std::abs(r.width() - cell.width()) > 6)
                    continue;
                if (!onViewport && !area.contains(r))
                    continue;
                ++editorsSeen;
                if (r.center().y() < cell.top() || r.center().y() > cell.bottom())
                    find(screen, nameOf(w), QStringLiteral("编辑框不在当前单元格的行上"),
                         QStringLiteral("%1 行%2列%3 单元格(%4,%5 %6x%7) 控件(%8,%9 %10x%11)")
                             .arg(nameOf(g)).arg(g->Row()).arg(g->Col())
                             .arg(cell.x()).arg(cell.y()).arg(cell.width()).arg(cell.height())
                             .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
            }
        }
    }

    // The keys reach what the mouse reaches: a grid with a click or double-click handler, and a tree or list
    // with items, takes the focus by Tab, and Enter on its current cell or item raises the click handler.
    // What the key opens is closed again, and the focus is then back in the screen's window.
    void checkKeyRoutes(const QString& screen, const QPointer<QWidget>& form)
    {
        std::vector<QPointer<QAbstractItemView>> views;
        for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>())
            if (v->isVisible() && v->isEnabled() && !insideQtInternal(v, form) && !insideScrolledContent(v, form))
                views.emplace_back(v);
        for (const QPointer<QAbstractItemView>& v : views) {
            if (!form || !v || !v->isVisible() || !v->isEnabled())
                continue;
            auto* grid = qobject_cast<FlexGrid*>(v.data());
            auto* tree = qobject_cast<QTreeWidget*>(v.data());
            auto* list = qobject_cast<QListWidget*>(v.data());
            const bool routed = grid ? grid->hasClickHandler() && grid->Rows() > grid->FixedRows()
                                     : (tree && tree->topLevelItemCount() > 0) || (list && list->count() > 0);
            if (!routed)
                continue;
            if (!(v->focusPolicy() & Qt::TabFocus)) {
                find(screen, nameOf(v), QStringLiteral("按键够不到"), QStringLiteral("Tab 不停在这里"));
                continue;
            }
            int reached = 0;
            const auto count = [&reached] { ++reached; };
            std::vector<QMetaObject::Connection> spies;
            if (grid) {
                spies = {QObject::connect(grid, &FlexGrid::Click, count), QObject::connect(grid, &FlexGrid::DblClick, count)};
                if (grid->Row() < grid->FixedRows())
                    grid->setRow(grid->FixedRows());
            } else if (tree) {
                spies = {QObject::connect(tree, &QTreeWidget::itemClicked, count)};
            } else {
                spies = {QObject::connect(list, &QListWidget::itemClicked, count)};
            }
            if (!grid && !v->currentIndex().isValid())
                v->setCurrentIndex(v->model()->index(0, 0, v->rootIndex()));
            const QSet<QWidget*> before = windowsNow();
            const std::vector<QPointer<QWidget>> panels = hiddenKeyPanels(form);
            noteStep(QStringLiteral("%1: 回车 %2 (%3)").arg(screen, nameOf(v), where));
            v->setFocus(Qt::TabFocusReason);
            QTest::keyClick(v, Qt::Key_Return);
            settle();
            for (const QMetaObject::Connection& c : spies)
                QObject::disconnect(c);
            if (reached == 0)
                find(screen, nameOf(v), QStringLiteral("按键不达单击处理"), QStringLiteral("回车"));
            // A panel the key showed (a cell's pay panel) takes the keys as one a press shows.
            notePanelsShown(screen, panels, {});
            checkPanelKeys(screen, form, panels, v.data());
            const bool openedSome = windowsNow() != before;
            closeOpenedBy(before, form);
            checkFocusBack(screen, form, openedSome, nameOf(v));
        }
    }

    // After a window that a key or press opened is closed, the focus is in the screen's window again (or,
    // without a window manager, nowhere), never in another window.
    void checkFocusBack(const QString& screen, const QPointer<QWidget>& form, bool opened, const QString& what)
    {
        if (!opened || !form || !form->isVisible())
            return;
        QWidget* active = QApplication::activeWindow();
        if (active && active != form->window())
            find(screen, what, QStringLiteral("关闭后焦点落在别的窗口"), nameOf(active));
    }

    // Presses every button and menu item of the screen, each once, on a copy of the seeded database.
    void sweepPresses(const ScreenEntry& screen)
    {
        currentScreen = screen.item;
        std::vector<Opened> opened = open(screen, pressingSeeded);
        QPointer<QWidget> form = findForm(opened);
        if (!form)
            return;
        clickFirstRows(form);
        openers.clear();
        if (form && pressingSeeded)
            notePanelsToShow(screen.item, form);
        if (form && pressingSeeded && !keyRoutesChecked.contains(screen.item)) {
            keyRoutesChecked.insert(screen.item);
            checkKeyRoutes(screen.item, form);
        }
        if (!form)
            return;
        QStringList keys;
        for (QObject* o : pressables(form))
            if (!keys.contains(pressKey(o)))
                keys << pressKey(o);
        int reopened = 0;
        auto reopen = [&] {
            closeAll();
            form = findForm(open(screen, pressingSeeded));
            if (form)
                clickFirstRows(form);
            return !form.isNull();
        };
        auto targetOf = [&](const QString& key) -> QObject* {
            QObject* target = nullptr;
            for (QObject* o : pressables(form))
                if (pressKey(o) == key)
                    target = o;
            return target;
        };
        for (const QString& key : keys) {
            // The screen closed itself (an exit button): opened again for the remaining presses.
            if (!form && (++reopened > 10 || !reopen()))
                break;
            QObject* target = targetOf(key);
            if (!target)
                continue;
            if (QWidget* cover = coverOf(target)) {
                // Perhaps a panel an earlier press opened: the button is tried again on the screen as opened.
                if (++reopened > 10 || !reopen())
                    break;
                target = targetOf(key);
                if (!target)
                    continue;
                cover = coverOf(target);
                if (cover) {
                    find(screen.item, key, QStringLiteral("按钮被遮住或在窗口外"), nameOf(cover));
                    screenshot(screen.item + QStringLiteral("-") + key, cover->window());
                    continue;
                }
            }
            press(screen.item, form, target, key);
        }
        if (pressingSeeded)
            pressInsidePanels(screen.item, form, [&] { return ++reopened <= 20 && reopen(); });
        closeAll();
    }

    // What the mouse reaches at the middle of the button instead of the button itself (the window when
    // the middle lies outside it); nullptr when it reaches the button.
    static QWidget* coverOf(QObject* target)
    {
        auto* b = qobject_cast<QAbstractButton*>(target);
        if (!b)
            return nullptr;
        QWidget* top = b->window();
        QWidget* hit = top->childAt(b->mapTo(top, b->rect().center()));
        if (!hit)
            return top;
        return hit == b || b->isAncestorOf(hit) ? nullptr : hit;
    }

    void sweepAllPresses(const ConnectionSettings& base, bool seeded, const QSize& size)
    {
        database = seeded ? QStringLiteral("有数据，按键") : QStringLiteral("空库，按键");
        pressingSeeded = seeded;
        showMain(size);
        strictTexts = size == QSize(1024, 768);
        const QString copy = base.file + QStringLiteral(".press");
        for (const ScreenEntry& screen : screens) {
            closeAll();
            SetMainConnection(nullptr);
            QFile::remove(copy);
            if (QFile::exists(base.file)) {
                ASSERT_TRUE(QFile::copy(base.file, copy));
            }
            ConnectionSettings s = base;
            s.file = copy;
            SetMainConnection(Database::open(s));
            sweepPresses(screen);
            probeCellEditors(screen);
            if (seeded && !strictTexts)
                sweepPanelOpeners(screen);
        }
        closeAll();
        SetMainConnection(nullptr);
        QFile::remove(copy);
        strictTexts = false;
    }

    void press(const QString& screen, QPointer<QWidget>& form, QObject* target, const QString& key)
    {
        noteStep(QStringLiteral("%1: 按 %2 (%3)").arg(screen, key, where));
        ++pressCount;
        if (qEnvironmentVariableIsSet("HR_SWEEP_TRACE"))
            std::fprintf(stderr, "%s\n", crashNote);
        const QSet<QWidget*> before = windowsNow();
        const QString state = stateOf(form);
        const int from = static_cast<int>(dialogs->shown.size());
        const int modals = modalsSeen;
        const qint64 changes = databaseChanges();
        const qsizetype opened = opener->files.size() + opener->urls.size() + opener->programs.size();
        const std::vector<QPointer<QWidget>> panels = hiddenKeyPanels(form);
        const QPointer<QWidget> pressed = qobject_cast<QWidget*>(target);  // the press may delete it
        try {
            if (auto* b = qobject_cast<QPushButton*>(target))
                pressByKeyboard(screen, b, key);
            else if (auto* t = qobject_cast<QToolButton*>(target))
                pressByKeyboard(screen, t, key);
            else if (auto* t = qobject_cast<QAbstractButton*>(target))
                QTest::mouseClick(t, Qt::LeftButton);
            else
                static_cast<QAction*>(target)->trigger();
        } catch (const std::exception& e) {
            find(screen, key, QStringLiteral("错误未被处理"), QString::fromLocal8Bit(e.what()));
        }
        settle();
        if (pressingSeeded)
            checkIdle(screen, key);
        checkMessages(screen, from, pressingSeeded, key);
        // What the press filled in or opened shows its texts whole too.
        if (strictTexts) {
            for (const Opened& o : newWindows(before)) {
                checkGridTexts(screen, o.form);
                if (qEnvironmentVariableIsSet("HR_SWEEP_SHOTS"))
                    screenshot(screen + QStringLiteral("-") + key, o.form->window());
            }
            if (form)
                checkGridTexts(screen, form);
        }
        bool changed = dialogs->shown.size() != from || modals != modalsSeen || !form ||
                       opener->files.size() + opener->urls.size() + opener->programs.size() != opened ||
                       databaseChanges() != changes || windowsNow() != before;
        if (!changed)
            changed = stateOf(form) != state;
        if (pressingSeeded) {
            notePanelsShown(screen, panels, pressPath + QStringList{key});
            checkPanelKeys(screen, form, panels, pressed);
        }
        // Windows the press opened are closed again.
        const bool openedSome = windowsNow() != before;
        closeOpenedBy(before, form);
        checkFocusBack(screen, form, openedSome, key);
        if (form)
            checkEditors(screen, form);
        if (!main->isVisible()) {
            find(screen, key, QStringLiteral("按键关闭了主窗口"));
            main->show();
            settle();
        }
        // On an empty database most presses have nothing to work on.
        if (!changed && pressingSeeded && !kQuietPresses.contains(screen + QStringLiteral(" | ") + key))
            find(screen, key, QStringLiteral("按下后没有任何反应"));
    }

    // The screen's panels that take the keys while shown, and its lists and trees kept hidden until a
    // press drops them down or lays them over the screen, that are hidden now.
    static std::vector<QPointer<QWidget>> hiddenKeyPanels(QWidget* form)
    {
        std::vector<QPointer<QWidget>> out;
        if (form)
            for (QWidget* w : form->findChildren<QWidget*>())
                if ((!w->isVisible() && TakesKeysWhileShown(w)) ||
                    (w->isHidden() && (qobject_cast<QTreeWidget*>(w) || qobject_cast<QListWidget*>(w))))
                    out.emplace_back(w);
        return out;
    }

    // A panel a press showed, with the presses that show it from the screen as opened.
    struct PanelOpener {
        QString panel;
        QStringList path;
    };

    // The panels taking the keys the screen keeps hidden as it opens: some press must show each.
    void notePanelsToShow(const QString& screen, QWidget* form)
    {
        for (const QPointer<QWidget>& p : hiddenKeyPanels(form))
            if (TakesKeysWhileShown(p))
                panelsToShow[screen].insert(nameOf(p));
    }

    // The panels of `panels` shown now, shown by the presses of `path`.
    void notePanelsShown(const QString& screen, const std::vector<QPointer<QWidget>>& panels, const QStringList& path)
    {
        for (const QPointer<QWidget>& p : panels) {
            if (!p || !p->isVisible())
                continue;
            const QString name = nameOf(p);
            panelsShown[screen].insert(name);
            const bool known = std::any_of(openers.begin(), openers.end(), [&](const PanelOpener& o) { return o.panel == name; });
            if (!known && !path.isEmpty())
                openers.push_back({name, path});
        }
    }

    // A panel of the screen shown now, by its name.
    static QWidget* shownPanel(QWidget* form, const QString& name)
    {
        if (form)
            for (QWidget* w : form->findChildren<QWidget*>())
                if (w->isVisible() && TakesKeysWhileShown(w) && nameOf(w) == name)
                    return w;
        return nullptr;
    }

    // The press of that key among what can be pressed now, inside `within` when given.
    static QObject* pressableNow(QWidget* form, const QString& key, const QWidget* within = nullptr)
    {
        for (QObject* o : pressables(form))
            if (pressKey(o) == key && (!within || holds(within, qobject_cast<QWidget*>(o))))
                return o;
        for (QAbstractButton* b : cellButtons(form))
            if (pressKey(b) == key && (!within || holds(within, b)))
                return b;
        for (QRadioButton* r : otherChoices(form))
            if (pressKey(r) == key && (!within || holds(within, r)))
                return r;
        for (QAbstractButton* b : pageButtons(form))
            if (pressKey(b) == key && (!within || holds(within, b)))
                return b;
        return nullptr;
    }

    // The push and tool buttons on the pages of a tab widget, which Qt keeps in a container of its own.
    static std::vector<QAbstractButton*> pageButtons(QWidget* form)
    {
        std::vector<QAbstractButton*> out;
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                for (QAbstractButton* b : tabs->widget(i)->findChildren<QAbstractButton*>())
                    if ((qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) && b->isVisible() && b->isEnabled() &&
                        !insideQtInternal(b, tabs->widget(i)) && !insideScrolledContent(b, form))
                        out.push_back(b);
        return out;
    }

    // The option buttons not chosen now, which a clerk may choose (a budget of another department).
    static std::vector<QRadioButton*> otherChoices(QWidget* form)
    {
        std::vector<QRadioButton*> out;
        for (QRadioButton* r : form->findChildren<QRadioButton*>())
            if (r->isVisible() && r->isEnabled() && !r->isChecked() && !insideQtInternal(r, form) && !insideScrolledContent(r, form))
                out.push_back(r);
        return out;
    }

    // The buttons a grid shows over its current cell (a cell's "…"), shown and enabled now.
    static std::vector<QAbstractButton*> cellButtons(QWidget* form)
    {
        std::vector<QAbstractButton*> out;
        for (FlexGrid* g : form->findChildren<FlexGrid*>())
            if (g->isVisible())
                for (QAbstractButton* b : g->viewport()->findChildren<QAbstractButton*>())
                    if (b->isVisible() && b->isEnabled() && !isQtInternal(b))
                        out.push_back(b);
        return out;
    }

    // Shows the panel again by the presses that showed it, clicked (their checks are done).
    QWidget* showPanelAgain(QPointer<QWidget>& form, const PanelOpener& o, const std::function<bool()>& reopen)
    {
        if (!form && !reopen())
            return nullptr;
        if (QWidget* shown = shownPanel(form, o.panel))
            return shown;
        for (const QString& key : o.path) {
            if (key.startsWith(kCellEnter)) {
                if (!form || !enterCell(form, key))
                    return nullptr;
                continue;
            }
            QObject* target = form ? pressableNow(form, key) : nullptr;
            if (!target)
                return nullptr;
            noteStep(QStringLiteral("%1: 再按 %2 (%3)").arg(currentScreen, key, where));
            if (auto* b = qobject_cast<QAbstractButton*>(target))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                static_cast<QAction*>(target)->trigger();
            settle();
        }
        return shownPanel(form, o.panel);
    }

    // The buttons of each panel a press showed, pressed in turn with the panel shown (a picker's "…" in a
    // panel, its 确定): a panel they show is checked as a press's panel is, and has its own buttons pressed in
    // turn, three presses deep at most.
    void pressInsidePanels(const QString& screen, QPointer<QWidget>& form, const std::function<bool()>& reopen)
    {
        std::set<QString> explored;
        for (size_t i = 0; i < openers.size(); ++i) {
            const PanelOpener o = openers[i];  // a copy: the presses below add openers
            if (o.path.size() > 3 || !explored.insert(o.panel).second)
                continue;
            QWidget* panel = showPanelAgain(form, o, reopen);
            if (!panel)
                continue;
            QStringList keys;
            for (QObject* b : pressables(form))
                if (holds(panel, qobject_cast<QWidget*>(b)) && !keys.contains(pressKey(b)))
                    keys << pressKey(b);
            for (const QString& key : keys) {
                panel = showPanelAgain(form, o, reopen);
                QObject* target = panel ? pressableNow(form, key, panel) : nullptr;
                if (!target)
                    continue;
                pressPath = o.path;
                pressForPanels(screen, form, target, key);
                pressPath.clear();
            }
        }
        openers.clear();
    }

    // A press made to see what it shows: by its key, its questions answered No/Cancel, the windows it opens
    // closed again. A panel it shows is checked, and noted for its own buttons to be pressed in turn.
    void pressForPanels(const QString& screen, QPointer<QWidget>& form, QObject* target, const QString& key)
    {
        noteStep(QStringLiteral("%1: 按 %2 找面板 (%3)").arg(screen, key, where));
        if (qEnvironmentVariableIsSet("HR_SWEEP_TRACE"))
            std::fprintf(stderr, "%s\n", crashNote);
        const QSet<QWidget*> before = windowsNow();
        const int from = static_cast<int>(dialogs->shown.size());
        const std::vector<QPointer<QWidget>> panels = hiddenKeyPanels(form);
        const QPointer<QWidget> pressed = qobject_cast<QWidget*>(target);
        try {
            if (auto* b = qobject_cast<QPushButton*>(target))
                pressByKeyboard(screen, b, key);
            else if (auto* t = qobject_cast<QToolButton*>(target))
                pressByKeyboard(screen, t, key);
            else if (auto* b = qobject_cast<QAbstractButton*>(target))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                static_cast<QAction*>(target)->trigger();
        } catch (const std::exception& e) {
            find(screen, key, QStringLiteral("错误未被处理"), QString::fromLocal8Bit(e.what()));
        }
        settle();
        checkMessages(screen, from, false, key);
        notePanelsShown(screen, panels, pressPath + QStringList{key});
        checkPanelKeys(screen, form, panels, pressed);
        closeOpenedBy(before, form);
    }

    // As a clerk picks a record before acting on it: the first item of each drop-down that has none chosen
    // (by the keys), the first leaf of each tree (the deepest first item) and the first row of each grid,
    // clicked.
    void chooseFirstRecords(const QPointer<QWidget>& form)
    {
        for (const QPointer<QComboBox>& c : [&] {
                 std::vector<QPointer<QComboBox>> out;
                 for (QComboBox* box : form->findChildren<QComboBox*>())
                     if (box->isVisible() && box->isEnabled() && box->currentIndex() < 0 && box->count() > 0)
                         out.emplace_back(box);
                 return out;
             }()) {
            if (!form || !c || !c->isVisible())
                continue;
            noteStep(QStringLiteral("%1: 选第一项 %2 (%3)").arg(currentScreen, nameOf(c), where));
            c->setFocus(Qt::TabFocusReason);
            QTest::keyClick(c, Qt::Key_Down);
            settle();
        }
        if (!form)
            return;
        std::vector<QPointer<QAbstractItemView>> views;
        for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>())
            if (v->isVisible() && v->isEnabled() && !insideQtInternal(v, form) && !insideScrolledContent(v, form))
                views.emplace_back(v);
        std::stable_sort(views.begin(), views.end(), [](const QPointer<QAbstractItemView>& a, const QPointer<QAbstractItemView>& b) {
            return qobject_cast<QTreeView*>(a.data()) && !qobject_cast<QTreeView*>(b.data());
        });
        const QSet<QWidget*> before = windowsNow();
        for (const QPointer<QAbstractItemView>& v : views) {
            if (!form || !v || !v->isVisible() || !v->model())
                continue;
            QModelIndex at = v->model()->index(0, 0, v->rootIndex());
            if (auto* tree = qobject_cast<QTreeView*>(v.data()))
                while (at.isValid() && v->model()->rowCount(at) > 0) {
                    tree->expand(at);
                    at = v->model()->index(0, 0, at);
                }
            // A grid's fixed columns take no click.
            if (auto* grid = qobject_cast<FlexGrid*>(v.data()); grid && at.isValid() && grid->FixedCols() < grid->Cols())
                at = at.siblingAtColumn(grid->FixedCols());
            if (auto* header = columnHeader(v); header && at.isValid())
                while (at.column() < v->model()->columnCount(at.parent()) - 1 && header->isSectionHidden(at.column()))
                    at = at.siblingAtColumn(at.column() + 1);
            if (!at.isValid())
                continue;
            v->scrollTo(at);
            const QRect r = v->visualRect(at);
            if (r.isEmpty() || !v->viewport()->rect().contains(r.center()))
                continue;
            noteStep(QStringLiteral("%1: 选第一项 %2 (%3)").arg(currentScreen, nameOf(v), where));
            if (qEnvironmentVariableIsSet("HR_SWEEP_TRACE"))
                std::fprintf(stderr, "%s\n", crashNote);
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
            settle();
        }
        closeOpenedBy(before, form);
    }

    // Enter on a cell of a grid's first row, as a step of the presses that show a panel: "回车 <grid> <column>".
    static inline const QString kCellEnter = QStringLiteral("回车 ");

    static QString cellEnterKey(const FlexGrid* g, int col) { return kCellEnter + nameOf(g) + u' ' + QString::number(col); }

    static bool enterCell(QWidget* form, const QString& key)
    {
        const QStringList parts = key.mid(kCellEnter.size()).split(u' ');
        if (parts.size() != 2)
            return false;
        for (FlexGrid* g : form->findChildren<FlexGrid*>())
            if (g->isVisible() && nameOf(g) == parts[0] && g->Rows() > g->FixedRows() && parts[1].toInt() < g->Cols()) {
                g->setRow(g->FixedRows());
                g->setCol(parts[1].toInt());
                g->setFocus(Qt::TabFocusReason);
                QTest::keyClick(g, Qt::Key_Return);
                settle();
                return true;
            }
        return false;
    }

    // Enter on each column of a grid's first row, where a cell's key shows a panel (a cell's "…", a 详细
    // cell): what it shows is checked as a press's panel.
    void enterGridCells(const QString& screen, QPointer<QWidget>& form)
    {
        std::vector<QPointer<FlexGrid>> grids;
        for (FlexGrid* g : form->findChildren<FlexGrid*>())
            if (g->isVisible() && g->isEnabled() && g->hasClickHandler() && !insideScrolledContent(g, form))
                grids.emplace_back(g);
        for (const QPointer<FlexGrid>& g : grids)
            for (int c = 0; c < 16; ++c) {
                if (!form || !g || !g->isVisible() || g->Rows() <= g->FixedRows() || g->FixedCols() + c >= g->Cols())
                    break;
                const int col = g->FixedCols() + c;
                if (g->isColumnHidden(col) || g->columnWidth(col) == 0)
                    continue;
                const QSet<QWidget*> before = windowsNow();
                const std::vector<QPointer<QWidget>> panels = hiddenKeyPanels(form);
                noteStep(QStringLiteral("%1: 回车 %2 列%3 (%4)").arg(screen, nameOf(g)).arg(col).arg(where));
                const QString key = cellEnterKey(g, col);
                const int from = static_cast<int>(dialogs->shown.size());
                enterCell(form, key);
                checkMessages(screen, from, false, key);
                notePanelsShown(screen, panels, {key});
                checkPanelKeys(screen, form, panels, g.data());
                closeOpenedBy(before, form);
                // The cell's own buttons, pressed with the cell entered again.
                QStringList buttons;
                for (QAbstractButton* b : form ? cellButtons(form) : std::vector<QAbstractButton*>{})
                    buttons << pressKey(b);
                for (const QString& button : buttons) {
                    if (!form || !enterCell(form, key))
                        break;
                    if (QObject* target = pressableNow(form, button)) {
                        pressPath = {key};
                        pressForPanels(screen, form, target, button);
                        pressPath.clear();
                    }
                }
            }
    }

    bool panelsLeft(const QString& screen)
    {
        const std::set<QString>& shown = panelsShown[screen];
        for (const QString& p : panelsToShow[screen])
            if (!shown.count(p))
                return true;
        return false;
    }

    // The panels of a screen no press showed yet: sought once more with the first record of each tree and
    // grid chosen, by every button and menu item then shown (those on tab pages too) and every other option
    // chosen, by Enter on each cell of the grids' first rows, and by the buttons of the panels these show.
    void sweepPanelOpeners(const ScreenEntry& screen)
    {
        if (!panelsLeft(screen.item))
            return;
        closeAll();
        currentScreen = screen.item;
        QPointer<QWidget> form = findForm(open(screen, true));
        int reopened = 0;
        const auto reopen = [&] {
            if (++reopened > 40)
                return false;
            closeAll();
            form = findForm(open(screen, true));
            if (form)
                chooseFirstRecords(form);
            return !form.isNull();
        };
        if (!form)
            return;
        chooseFirstRecords(form);
        openers.clear();
        QStringList keys;
        for (QObject* o : pressables(form))
            if (!keys.contains(pressKey(o)))
                keys << pressKey(o);
        for (QRadioButton* r : otherChoices(form))
            if (!keys.contains(pressKey(r)))
                keys << pressKey(r);
        for (QAbstractButton* b : pageButtons(form))
            if (!keys.contains(pressKey(b)))
                keys << pressKey(b);
        for (qsizetype i = 0; i < keys.size() && i < 80; ++i) {
            const QString key = keys[i];
            if (!panelsLeft(screen.item) || (!form && !reopen()))
                break;
            // An earlier press changed what can be pressed (a new record begun): the screen as opened again.
            QObject* target = pressableNow(form, key);
            if (!target && reopen())
                target = pressableNow(form, key);
            if (!target || coverOf(target))
                continue;
            pressForPanels(screen.item, form, target, key);
            // What the press made possible (a new record's "…") is pressed next, in the state it made.
            qsizetype next = i + 1;
            if (form)
                for (QObject* o : pressables(form))
                    if (!keys.contains(pressKey(o)))
                        keys.insert(next++, pressKey(o));
        }
        if (form || reopen())
            enterGridCells(screen.item, form);
        pressInsidePanels(screen.item, form, reopen);
        closeAll();
    }

    // Every panel a screen keeps hidden was shown by some press.
    void checkPanelsShown()
    {
        for (const auto& [screen, panels] : panelsToShow)
            for (const QString& panel : panels)
                if (!panelsShown[screen].count(panel))
                    find(screen, panel, QStringLiteral("浮动面板没有按键打开过"));
    }

    static QString focusName(const QWidget* w) { return w ? nameOf(w) : QStringLiteral("无焦点"); }

    static bool holds(const QWidget* panel, const QWidget* w) { return w && (w == panel || panel->isAncestorOf(w)); }

    // A panel, ▼ list or picker tree a press showed takes the keys as its click does: the focus is in it,
    // an arrow on a list only moves, Esc closes it and the focus is back on the control that opened it;
    // opened again, Enter on a list's item does what the click on it does and the focus stays on the screen.
    void checkPanelKeys(const QString& screen, const QPointer<QWidget>& form, const std::vector<QPointer<QWidget>>& panels,
                        const QPointer<QWidget>& button)
    {
        for (const QPointer<QWidget>& panel : panels) {
            if (!form || !panel || !panel->isVisible())
                continue;
            const QString name = nameOf(panel);
            noteStep(QStringLiteral("%1: 面板 %2 (%3)").arg(screen, name, where));
            if (qEnvironmentVariableIsSet("HR_SWEEP_TRACE"))
                std::fprintf(stderr, "%s focus %s\n", crashNote, qPrintable(focusName(QApplication::focusWidget())));
            if (!holds(panel, QApplication::focusWidget()))
                find(screen, name, QStringLiteral("浮动面板打开时没有焦点"), focusName(QApplication::focusWidget()));
            else
                checkPanelTabRound(screen, panel);
            if (!form || !panel || !panel->isVisible())
                continue;
            int clicks = 0;
            std::vector<QMetaObject::Connection> spies;
            // The list or tree to choose from: the panel itself, or the first one it holds.
            auto* view = qobject_cast<QAbstractItemView*>(panel.data());
            if (!view)
                for (QAbstractItemView* v : panel->findChildren<QAbstractItemView*>())
                    if (!view && v->isVisible() && v->isEnabled() && (v->focusPolicy() & Qt::TabFocus) &&
                        !insideQtInternal(v, panel) && !insideItemView(v, panel))
                        view = v;
            if (auto* tree = qobject_cast<QTreeWidget*>(view))
                spies.push_back(QObject::connect(tree, &QTreeWidget::itemClicked, [&clicks] { ++clicks; }));
            else if (auto* list = qobject_cast<QListWidget*>(view))
                spies.push_back(QObject::connect(list, &QListWidget::itemClicked, [&clicks] { ++clicks; }));
            else if (auto* grid = qobject_cast<FlexGrid*>(view))
                spies.push_back(QObject::connect(grid, &FlexGrid::Click, [&clicks] { ++clicks; }));
            // Items to choose: a list holding only a hint ("no teams") has none.
            bool items = false;
            if (view && view->model())
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()) && !items; ++r)
                    items = view->model()->flags(view->model()->index(r, 0, view->rootIndex())) & Qt::ItemIsEnabled;
            if (items && holds(panel, QApplication::focusWidget())) {
                QTest::keyClick(view, Qt::Key_Down);
                settle();
                // A click that only marks the item may follow the arrows; one that takes it and closes may not.
                if (!panel || !panel->isVisible())
                    find(screen, name, QStringLiteral("方向键就选定了"));
            }
            if (form && panel && panel->isVisible()) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == form->window() ? focus : form.data(), Qt::Key_Escape);
                settle();
                if (panel && panel->isVisible())
                    find(screen, name, QStringLiteral("Esc不关闭浮动面板"));
                else if (button && button->isVisible() && button->isEnabled() && QApplication::focusWidget() != button)
                    find(screen, name, QStringLiteral("面板关闭后焦点没有回到打开它的控件"), focusName(QApplication::focusWidget()));
            }
            if (items && form && panel && !panel->isVisible() && button && button->isVisible() && button->isEnabled()) {
                // Opened again by its key, then an item chosen by keys.
                button->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(button, Qt::Key_Return);
                settle();
                if (panel && panel->isVisible() && holds(panel, QApplication::focusWidget())) {
                    clicks = 0;
                    QTest::keyClick(view, Qt::Key_Down);
                    QTest::keyClick(view, Qt::Key_Return);
                    settle();
                    if (clicks == 0)
                        find(screen, name, QStringLiteral("按键不达单击处理"), QStringLiteral("回车"));
                    QWidget* focus = QApplication::focusWidget();
                    if (form && (!focus || !focus->isVisible() || focus->window() != form->window()))
                        find(screen, name, QStringLiteral("选定后焦点丢失"), focusName(focus));
                    if (form && panel && panel->isVisible()) {
                        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.data(), Qt::Key_Escape);
                        settle();
                    }
                }
            }
            for (const QMetaObject::Connection& c : spies)
                QObject::disconnect(c);
        }
    }

    // Tab goes round a panel's own controls before it leaves: each Tab of the first round, from the control
    // holding the focus, lands in the panel on a control not reached yet.
    void checkPanelTabRound(const QString& screen, QWidget* panel)
    {
        const std::vector<QWidget*> stops = tabStops(panel);
        if (stops.size() < 2)
            return;
        QPointer<QWidget> guard = panel;
        QWidget* at = stopOf(QApplication::focusWidget(), stops);
        if (!at)
            return;
        std::set<QWidget*> reached{at};
        QStringList order{nameOf(at)};
        int sectionSteps = 0;
        while (reached.size() < stops.size() && guard && guard->isVisible()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            if (!guard)
                return;
            QWidget* focus = QApplication::focusWidget();
            if (!holds(panel, focus)) {
                find(screen, nameOf(panel), QStringLiteral("Tab键离开浮动面板"),
                     order.join(u'>') + QStringLiteral(" 焦点到 ") + focusName(focus));
                return;
            }
            QWidget* next = stopOf(focus, stops);
            auto* date = qobject_cast<QDateTimeEdit*>(at);
            if (next == at && date && ++sectionSteps <= date->sectionCount())
                continue;
            if (next == at) {
                find(screen, nameOf(at), QStringLiteral("Tab键停在控件中"), order.join(u'>') + QStringLiteral(" 焦点在 ") + focusName(focus));
                return;
            }
            if (!next || reached.count(next)) {
                find(screen, nameOf(panel), QStringLiteral("Tab键在浮动面板中跳过控件"),
                     order.join(u'>') + QStringLiteral(" 焦点到 ") + focusName(focus));
                return;
            }
            sectionSteps = 0;
            reached.insert(next);
            order << nameOf(next);
            at = next;
        }
    }

    // A push or tool button is pressed as a keyboard user does: the focus put on it, then Enter on what
    // has the focus. A button Enter does not press (or that presses another one, a dialog's default) is a
    // fault, and the mouse presses it then.
    void pressByKeyboard(const QString& screen, QAbstractButton* b, const QString& key)
    {
        QPointer<QAbstractButton> guard = b;
        bool clicked = false;
        const QMetaObject::Connection seen = QObject::connect(b, &QAbstractButton::clicked, [&clicked] { clicked = true; });
        // Only a button Tab can reach takes the focus from the keyboard.
        if (b->focusPolicy() & Qt::TabFocus) {
            b->setFocus(Qt::OtherFocusReason);
            if (QWidget* focus = b->window()->focusWidget())
                QTest::keyClick(focus, Qt::Key_Return);
        }
        QObject::disconnect(seen);
        if (!clicked && guard) {
            find(screen, key, QStringLiteral("回车键不按下按钮"));
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }

    void screenshot(const QString& screen, QWidget* window)
    {
        QString file = QStringLiteral("%1-%2.png").arg(where, screen);
        file.replace(QRegularExpression(QStringLiteral("[/\\\\:, ]+")), QStringLiteral("_"));
        window->grab().save(shots.filePath(file));
    }

    // Opens every screen at both sizes on the database and checks it.
    void sweepOpenings(const ConnectionSettings& s, bool seeded)
    {
        database = seeded ? QStringLiteral("有数据") : QStringLiteral("空库");
        useDatabase(s);
        for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
            showMain(size);
            strictTexts = size == QSize(1024, 768);
            for (const ScreenEntry& screen : screens) {
                screenFailed = false;
                for (const Opened& o : open(screen, seeded))
                    if (QPointer<QWidget> form = o.form) {
                        noteStep(QStringLiteral("%1: 检查 (%2)").arg(screen.item, where));
                        checkWindow(screen.item, o);
                        if (seeded)
                            checkHighlightedData(screen.item, o.form);
                        if (form && size == QSize(1280, 1024))
                            checkTabOrder(screen.item, form);
                        if (screenFailed && form)
                            screenshot(screen.item, o.sub ? static_cast<QWidget*>(o.sub) : o.form);
                        else if (form && qEnvironmentVariableIsSet("HR_SWEEP_SHOTS"))  // every screen, to look at
                            screenshot(screen.item, form->window());
                    }
                if (seeded && size == QSize(1024, 768))
                    checkIdle(screen.item, QStringLiteral("打开"));
                closeAll();
            }
        }
        strictTexts = false;
    }

    // The seeded company once more as a clerk: the holder of a department's first post, whose post may open
    // every menu item and holds every special right for its own department only. Items the clerk's rights
    // leave disabled are not opened.
    void sweepAsClerk(const ConnectionSettings& s)
    {
        closeAll();
        delete main;
        main = nullptr;
        settle();
        {
            auto db = Database::open(s);
            const auto clerk = db->row(QStringLiteral(
                "SELECT h.员工代号 AS 工号, h.岗位代号 AS 岗位, p.岗位名称 AS 岗位名称, p.职能部门代号 AS 部门, "
                "d.职能部门名称 AS 部门名称, e.姓名 AS 姓名 FROM 岗位员工new h "
                "INNER JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                "INNER JOIN 职能部门new d ON d.职能部门编号 = p.职能部门代号 "
                "INNER JOIN 员工档案 e ON e.工号 = h.员工代号 "
                "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL ORDER BY p.职能部门代号, p.岗位代号"));
            ASSERT_TRUE(clerk.has_value());
            const QString group = QStringLiteral("扫描职员组");
            QSet<QString> granted;
            for (const TopMenuDef& top : MainMenuTree())
                for (const MenuItemDef& def : top.items)
                    if (!def.separator() && !granted.contains(def.name)) {
                        granted.insert(def.name);
                        db->exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, 1)"),
                                 {group, def.name});
                    }
            db->exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, 1)"), {group, clerk->text(u"岗位")});
            for (const QString& kind : {kRightHr, kRightScheduling, kRightTeamMembers, kRightPayrollManagement, kRightPayout})
                db->exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"),
                         {kind, clerk->text(u"部门"), clerk->text(u"岗位")});
            SetCurrentUserStrings({clerk->text(u"工号"), clerk->text(u"姓名"), clerk->text(u"部门"), clerk->text(u"部门名称"),
                                   clerk->text(u"岗位"), clerk->text(u"岗位名称")});
        }
        asClerk = true;
        useDatabase(s);
        database = QStringLiteral("有数据，部门职员");
        const QSize size(1280, 1024);
        showMain(size);
        for (const ScreenEntry& screen : screens) {
            if (screen.viaMenu) {
                QAction* item = main->menuItem(screen.item);
                if (!item || !item->isEnabled())
                    continue;
            }
            screenFailed = false;
            for (const Opened& o : open(screen, true))
                if (QPointer<QWidget> form = o.form) {
                    noteStep(QStringLiteral("%1: 检查 (%2)").arg(screen.item, where));
                    checkWindow(screen.item, o);
                    checkHighlightedData(screen.item, o.form);
                    pressingSeeded = true;
                    if (form)
                        clickFirstRows(form);
                    pressingSeeded = false;
                    if (screenFailed && form)
                        screenshot(screen.item, o.sub ? static_cast<QWidget*>(o.sub) : o.form);
                }
            closeAll();
        }
        asClerk = false;
        closeAll();
        delete main;
        main = nullptr;
        settle();
        UseSuperUserLogin();
    }

    SweepDialogs* dialogs = nullptr;
    RecordingOpener* opener = nullptr;
    MDIForm1* main = nullptr;
    QTimer* closer = nullptr;
    QDir shots;
    QString database;
    QString where;
    QString currentScreen;
    bool screenFailed = false;
    bool strictTexts = false;  // every cut text counts (the smallest size)
    int modalsSeen = 0;
    int pressCount = 0;
    int editorsSeen = 0;
    bool pressingSeeded = false;
    bool asClerk = false;  // a clerk's screens may rightly say on opening what his rights leave out
    std::vector<ScreenEntry> screens;
    QSet<QString> keyRoutesChecked;  // once per screen and seeded database
    // The panels taking the keys a screen keeps hidden when it opens, and those a press or key showed, by
    // screen, over the seeded runs: each must be shown by some press.
    std::map<QString, std::set<QString>> panelsToShow;
    std::map<QString, std::set<QString>> panelsShown;
    // The panels a press of the screen being pressed showed, with the presses that show each from the
    // screen as opened; the buttons in each are pressed in turn with it shown.
    std::vector<PanelOpener> openers;
    QStringList pressPath;  // the presses that showed the panel whose buttons are pressed now
    std::vector<Finding> findings;
    QSet<QString> foundKeys;
};

TEST_F(ScreenSweep, EveryScreenOpensAndFitsWithItsTexts)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    screens = registeredScreens();
    ASSERT_FALSE(screens.empty());
    // HR_SWEEP_ONLY=<menu item>[,<menu item>...] sweeps those screens alone, to look into one (its known faults
    // elsewhere are then reported as gone).
    if (const QStringList only = qEnvironmentVariable("HR_SWEEP_ONLY").split(u',', Qt::SkipEmptyParts); !only.isEmpty())
        std::erase_if(screens, [&](const ScreenEntry& e) { return !only.contains(e.item); });

    const ConnectionSettings empty = TestDb::CreateFresh();
    sweepOpenings(empty, false);

    const ConnectionSettings seeded = TestDb::CreateFresh();
    {
        auto db = Database::open(seeded);
        SeedSmallCompany(*db);
        // The company reaches every subsystem's last step: a sheet of matched days and a paid payslip.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤表")).toInt(), 1);
        EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息")).toInt(), 100);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM 工资单 WHERE 提交财务日期 IS NOT NULL")).toInt(), 1);
    }
    sweepOpenings(seeded, true);

    // Presses change data: each screen gets its own copy of the database.
    if (seeded.engine == SqlEngine::SQLite) {
        sweepAllPresses(empty, false, QSize(1280, 1024));
        // A button the smaller window hides or covers is found by pressing there too.
        for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)})
            sweepAllPresses(seeded, true, size);
    }
    sweepAsClerk(seeded);
    closeAll();
    SetMainConnection(nullptr);
    checkPanelsShown();
    std::fprintf(stderr, "screen sweep: %d screens, %d presses, %d messages, %d modal dialogs or menus, %d cell editors\n",
                 static_cast<int>(screens.size()), pressCount, static_cast<int>(dialogs->shown.size()), modalsSeen,
                 editorsSeen);

    // New faults fail the run; so do listed faults that no longer occur, so the list stays true.
    const QStringList known = readKnownFaults();
    const QSet<QString> knownSet(known.begin(), known.end());
    QStringList fresh;
    for (const Finding& f : findings)
        if (!knownSet.contains(f.key()))
            fresh << f.key() + QStringLiteral("    # ") + f.detail;
    QStringList gone;
    for (const QString& k : known)
        if (!foundKeys.contains(k))
            gone << k;
    if (!qEnvironmentVariableIsEmpty("HR_SWEEP_WRITE_FOUND")) {
        QFile out(qEnvironmentVariable("HR_SWEEP_WRITE_FOUND"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream ts(&out);
            QStringList lines;
            for (const Finding& f : findings)
                lines << f.key() + QStringLiteral("    # ") + f.detail.trimmed();
            lines.sort();
            for (const QString& l : lines)
                ts << l << '\n';
        }
    }
    EXPECT_TRUE(fresh.isEmpty()) << "new faults (screenshots in " << shots.path().toStdString() << "):\n"
                                 << fresh.join(u'\n').toStdString();
    EXPECT_TRUE(gone.isEmpty()) << "faults of known_faults.txt that no longer occur (remove them):\n"
                                << gone.join(u'\n').toStdString();
    TestDb::Drop(empty);
    TestDb::Drop(seeded);
}

// The checks themselves: a small screen with one fault of each kind the sweep looks for is caught.
TEST_F(ScreenSweep, FindsPlantedFaults)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    const ConnectionSettings db = TestDb::CreateFresh();
    useDatabase(db);
    database = QStringLiteral("自检");
    showMain(QSize(1024, 768));

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("frmPlanted"));
    auto* layout = new QVBoxLayout(form);
    auto* grid = new FlexGrid(form);
    grid->setObjectName(QStringLiteral("MSFlexGrid9"));
    grid->setCols(2);
    grid->setRows(4);
    grid->setFixedRows(1);
    grid->setTextMatrix(0, 0, QStringLiteral("名称"));
    grid->setTextMatrix(1, 0, QStringLiteral("一个很长很长很长很长很长的名称"));
    grid->setColWidth(0, 600);
    layout->addWidget(grid);
    auto* date = new QLabel(QStringLiteral("Dec 15, 2026"), form);
    date->setObjectName(QStringLiteral("Label9"));
    layout->addWidget(date);
    auto* idle = new QPushButton(QStringLiteral("无事"), form);
    idle->setObjectName(QStringLiteral("Command9"));
    layout->addWidget(idle);
    // A department list with one highlighted beside a grid of its posts left empty, whose two header
    // rows say the same.
    auto* tree = new QTreeWidget(form);
    tree->setObjectName(QStringLiteral("TreeView9"));
    tree->setHeaderHidden(true);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("办公室")}));
    tree->setCurrentItem(tree->topLevelItem(0));
    layout->addWidget(tree);
    auto* posts = new FlexGrid(form);
    posts->setObjectName(QStringLiteral("MSFlexGrid8"));
    posts->setCols(2);
    posts->setRows(2);
    posts->setFixedRows(2);
    posts->setTextMatrix(0, 1, QStringLiteral("岗位"));
    posts->setTextMatrix(1, 1, QStringLiteral("岗位"));
    layout->addWidget(posts);
    auto* number = new QLineEdit(QStringLiteral("1000100010001"), form);
    number->setObjectName(QStringLiteral("Text8"));
    number->setFixedWidth(30);
    layout->addWidget(number);
    // Keyboard faults: amounts with mixed decimals, a box that passes the focus on as it arrives, a box
    // that keeps Tab, a Tab order that goes back up twice, and a button the focus cannot reach.
    grid->setTextMatrix(0, 1, QStringLiteral("实发"));
    grid->setTextMatrix(1, 1, QStringLiteral("10800"));
    grid->setTextMatrix(2, 1, QStringLiteral("10800.9"));
    grid->setTextMatrix(3, 1, QStringLiteral("10801.80"));
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("车间")}));
    QObject::connect(tree, &QTreeWidget::itemClicked, [tree](QTreeWidgetItem* item) {
        if (item == tree->topLevelItem(1))
            Dialogs::Message(kUnexpectedErrorMessage);
    });
    // A tab strip Tab rightly enters (its page's box) and leaves: no fault.
    auto* tabs = new QTabWidget(form);
    tabs->setObjectName(QStringLiteral("SSTab9"));
    auto* page = new QWidget(tabs);
    auto* pageBox = new QLineEdit(page);
    pageBox->setObjectName(QStringLiteral("Text4"));
    (new QVBoxLayout(page))->addWidget(pageBox);
    tabs->addTab(page, QStringLiteral("基本信息"));
    tabs->setFixedHeight(tabs->sizeHint().height());
    layout->addWidget(tabs);
    auto* passing = new QLineEdit(form);
    passing->setObjectName(QStringLiteral("Text6"));
    layout->addWidget(passing);
    auto* keeping = new QPlainTextEdit(form);
    keeping->setObjectName(QStringLiteral("Text5"));
    keeping->setMaximumHeight(40);
    layout->addWidget(keeping);
    struct PassOn : QObject {
        QWidget* to;
        explicit PassOn(QWidget* target) : to(target) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::FocusIn)
                to->setFocus(Qt::TabFocusReason);
            return false;
        }
    };
    passing->installEventFilter(new PassOn(keeping));
    // Grids whose clicks the keys cannot reach: one Tab never stops at, one that swallows Enter.
    for (const char* name : {"MSFlexGrid7", "MSFlexGrid6"}) {
        auto* g = new FlexGrid(form);
        g->setObjectName(QString::fromLatin1(name));
        g->setCols(2);
        g->setRows(2);
        g->setTextMatrix(0, 0, QStringLiteral("序"));
        g->setTextMatrix(1, 0, QStringLiteral("1"));
        g->setMaximumHeight(60);
        QObject::connect(g, &FlexGrid::Click, [] {});
        layout->addWidget(g);
    }
    form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid7"))->setFocusPolicy(Qt::NoFocus);
    struct SwallowEnter : QObject {
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* e) override
        {
            return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return;
        }
    };
    auto* swallowing = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid6"));
    swallowing->installEventFilter(new SwallowEnter(swallowing));
    auto* unreachable = new QPushButton(QStringLiteral("回车"), form);
    unreachable->setObjectName(QStringLiteral("Command5"));
    unreachable->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(unreachable);
    QWidget::setTabOrder(grid, number);
    QWidget::setTabOrder(number, idle);
    QWidget::setTabOrder(idle, posts);
    QWidget::setTabOrder(posts, tree);
    QWidget::setTabOrder(tree, tabs);
    QWidget::setTabOrder(tabs, passing);
    QWidget::setTabOrder(passing, keeping);
    auto* box = new QFrame(form);  // outside the layout: stays an empty box
    box->setObjectName(QStringLiteral("Picture9"));
    box->setGeometry(10, 10, 100, 4);
    auto* editor = new QLineEdit(grid->viewport());
    editor->setObjectName(QStringLiteral("Text9"));
    // A panel over the grid whose close button has a cell's size: not drawn for a cell.
    auto* panel = new QFrame(form);
    panel->setObjectName(QStringLiteral("Picture8"));
    auto* closer = new QPushButton(QStringLiteral("×"), panel);
    closer->setObjectName(QStringLiteral("Image8"));
    // Panels taking the keys: one Esc does not close, a ▼ list whose button takes the focus back.
    auto* stuck = new QFrame(form);
    stuck->setObjectName(QStringLiteral("Picture7"));
    (new QVBoxLayout(stuck))->addWidget(new QLineEdit(stuck));
    stuck->setGeometry(300, 10, 120, 60);  // laid over the screen, outside its layout
    stuck->hide();
    TakeKeysWhileShown(stuck, [] {});
    auto* conditions = new QPushButton(QStringLiteral("条件"), form);
    conditions->setObjectName(QStringLiteral("Command4"));
    auto* plantedButtons = new QHBoxLayout;
    layout->addLayout(plantedButtons);
    plantedButtons->addWidget(conditions);
    QObject::connect(conditions, &QPushButton::clicked, stuck, &QWidget::show);
    auto* drop = new QListWidget(form);
    drop->setObjectName(QStringLiteral("List9"));
    drop->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    drop->setGeometry(300, 80, 120, 60);
    drop->hide();
    TakeKeysAsDropDown(drop, [drop] { drop->hide(); });
    auto* arrow = new QToolButton(form);
    arrow->setObjectName(QStringLiteral("Command3"));
    arrow->setText(QStringLiteral("▼"));
    plantedButtons->addWidget(arrow);
    QObject::connect(arrow, &QToolButton::clicked, drop, [drop, arrow] {
        drop->show();
        arrow->setFocus();
    });
    // More panels a press shows, one fault each: Esc gives the focus to another button, Tab leaves the panel,
    // an arrow chooses and closes, Enter never reaches the click, a choice leaves the focus nowhere.
    const auto plantPanel = [&](const char* name, const char* opener, const QPoint& at) {
        auto* p = new QFrame(form);
        p->setObjectName(QString::fromLatin1(name));
        p->setFrameShape(QFrame::Box);
        p->setAutoFillBackground(true);
        auto* boxes = new QVBoxLayout(p);
        for (int i = 0; i < 2; ++i) {
            auto* e = new QLineEdit(p);
            e->setObjectName(QStringLiteral("%1Box%2").arg(QString::fromLatin1(name)).arg(i));
            boxes->addWidget(e);
        }
        p->setGeometry(QRect(at, QSize(120, 70)));
        p->hide();
        auto* b = new QPushButton(QString::fromLatin1(opener), form);
        b->setObjectName(QStringLiteral("Open") + QString::fromLatin1(name));
        plantedButtons->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, p, [p] {
            p->show();
            p->raise();
        });
        return p;
    };
    QFrame* elsewhere = plantPanel("Picture6", "E", QPoint(440, 10));
    TakeKeysWhileShown(elsewhere, [elsewhere, idle] {
        elsewhere->hide();
        QTimer::singleShot(0, idle, [idle] { idle->setFocus(); });
    });
    QFrame* leaking = plantPanel("Picture5", "T", QPoint(440, 90));
    TakeKeysWhileShown(leaking, [leaking] { leaking->hide(); });
    struct TabOut : QObject {
        QWidget* to;
        explicit TabOut(QWidget* target) : QObject(target), to(target) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Tab)
                return false;
            to->setFocus(Qt::TabFocusReason);
            return true;
        }
    };
    leaking->findChild<QLineEdit*>(QStringLiteral("Picture5Box0"))->installEventFilter(new TabOut(idle));
    const auto plantList = [&](const char* name, const char* opener, const QPoint& at) {
        auto* l = new QListWidget(form);
        l->setObjectName(QString::fromLatin1(name));
        l->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        l->setGeometry(QRect(at, QSize(120, 60)));
        l->hide();
        TakeKeysAsDropDown(l, [l] { l->hide(); });
        auto* b = new QToolButton(form);
        b->setObjectName(QStringLiteral("Open") + QString::fromLatin1(name));
        b->setText(QString::fromLatin1(opener));
        plantedButtons->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, l, [l] {
            l->show();
            l->raise();
        });
        return l;
    };
    QListWidget* choosing = plantList("List8", "A", QPoint(440, 170));
    QObject::connect(choosing, &QListWidget::currentRowChanged, choosing, [choosing](int row) {
        if (row > 0)
            choosing->hide();
    });
    // A picker grid whose Enter never comes to its click.
    auto* deaf = new FlexGrid(form);
    deaf->setObjectName(QStringLiteral("MSFlexGrid4"));
    deaf->setCols(1);
    deaf->setRows(3);
    deaf->setTextMatrix(0, 0, QStringLiteral("名称"));
    deaf->setTextMatrix(1, 0, QStringLiteral("甲"));
    deaf->setTextMatrix(2, 0, QStringLiteral("乙"));
    deaf->setGeometry(300, 150, 120, 60);
    deaf->hide();
    TakeKeysAsDropDown(deaf, [deaf] { deaf->hide(); });
    QObject::connect(deaf, &FlexGrid::Click, deaf, [] {});
    deaf->installEventFilter(new SwallowEnter(deaf));
    // A panel holding a picker grid whose Enter never comes to its click either.
    QFrame* holding = plantPanel("Picture1", "H", QPoint(160, 220));
    TakeKeysWhileShown(holding, [holding] { holding->hide(); });
    auto* held = new FlexGrid(holding);
    held->setObjectName(QStringLiteral("MSFlexGrid3"));
    held->setCols(1);
    held->setRows(3);
    held->setTextMatrix(0, 0, QStringLiteral("名称"));
    held->setTextMatrix(1, 0, QStringLiteral("甲"));
    held->setTextMatrix(2, 0, QStringLiteral("乙"));
    QObject::connect(held, &FlexGrid::Click, held, [] {});
    held->installEventFilter(new SwallowEnter(held));
    holding->layout()->addWidget(held);
    holding->resize(120, 140);
    auto* deafOpener = new QToolButton(form);
    deafOpener->setObjectName(QStringLiteral("OpenMSFlexGrid4"));
    deafOpener->setText(QStringLiteral("D"));
    plantedButtons->addWidget(deafOpener);
    QObject::connect(deafOpener, &QToolButton::clicked, deaf, [deaf] {
        deaf->show();
        deaf->raise();
    });
    QListWidget* losing = plantList("List6", "L", QPoint(300, 220));
    QObject::connect(losing, &QListWidget::itemClicked, losing, [losing] {
        losing->hide();
        QTimer::singleShot(0, losing, [] {
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
        });
    });
    // A panel whose "…" shows a picker that Esc does not close: reached only with the panel shown. A panel
    // no press shows. A grid whose Enter (a double click) shows a panel that leaves the focus on the grid.
    QFrame* outer = plantPanel("Picture4", "P", QPoint(160, 300));
    TakeKeysWhileShown(outer, [outer] { outer->hide(); });
    auto* dots = new QPushButton(QStringLiteral("…"), outer);
    dots->setObjectName(QStringLiteral("Command1"));
    outer->layout()->addWidget(dots);
    outer->resize(120, 100);
    auto* inner = new QTreeWidget(form);
    inner->setObjectName(QStringLiteral("TreeView8"));
    inner->setHeaderHidden(true);
    inner->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("一部")}));
    inner->setGeometry(300, 300, 120, 60);
    inner->hide();
    TakeKeysAsDropDown(inner, [] {});
    QObject::connect(dots, &QPushButton::clicked, inner, [inner] {
        inner->show();
        inner->raise();
    });
    auto* unopened = new QFrame(form);
    unopened->setObjectName(QStringLiteral("Picture2"));
    (new QVBoxLayout(unopened))->addWidget(new QLineEdit(unopened));
    unopened->hide();
    TakeKeysWhileShown(unopened, [unopened] { unopened->hide(); });
    auto* cellPanel = new QFrame(form);
    cellPanel->setObjectName(QStringLiteral("Picture3"));
    (new QVBoxLayout(cellPanel))->addWidget(new QLineEdit(cellPanel));
    cellPanel->setGeometry(160, 420, 120, 50);
    cellPanel->hide();
    TakeKeysWhileShown(cellPanel, [cellPanel] { cellPanel->hide(); });
    auto* cells = new FlexGrid(form);
    cells->setObjectName(QStringLiteral("MSFlexGrid5"));
    cells->setCols(2);
    cells->setRows(2);
    cells->setTextMatrix(0, 0, QStringLiteral("序"));
    cells->setTextMatrix(1, 0, QStringLiteral("1"));
    cells->setMaximumHeight(60);
    QObject::connect(cells, &FlexGrid::DblClick, cellPanel, [cellPanel, cells] {
        cellPanel->show();
        cells->setFocus();
    });
    layout->addWidget(cells);
    QMdiSubWindow* sub = ShowAsChildWindow(form);
    ASSERT_TRUE(sub);
    sub->resize(640, 660);
    settle();
    // The grid widens a column to its texts; a width set on the view afterwards still cuts them.
    grid->horizontalHeader()->resizeSection(0, 40);
    grid->setRow(1);
    grid->setCol(1);
    // Drawn one row below the current cell.
    editor->setGeometry(grid->visualRect(grid->model()->index(1, 1)));
    editor->show();
    {
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        panel->setGeometry(QRect(grid->viewport()->mapTo(form, cell.bottomLeft() + QPoint(0, 30)), QSize(200, 120)));
        closer->setGeometry(QRect(QPoint(4, 4), cell.size()));
        panel->show();
        panel->raise();
    }
    settle();

    findings.clear();
    foundKeys.clear();
    strictTexts = true;
    checkWindow(QStringLiteral("自检"), {form, sub});
    strictTexts = false;
    checkHighlightedData(QStringLiteral("自检"), form);
    checkEditors(QStringLiteral("自检"), form);
    checkTabOrder(QStringLiteral("自检"), form);
    currentScreen = QStringLiteral("自检");
    clickFirstRows(form);
    QPointer<QWidget> guard = form;
    notePanelsToShow(QStringLiteral("自检"), form);
    checkKeyRoutes(QStringLiteral("自检"), guard);
    press(QStringLiteral("自检"), guard, unreachable, pressKey(unreachable));
    press(QStringLiteral("自检"), guard, idle, pressKey(idle));
    pressingSeeded = true;
    press(QStringLiteral("自检"), guard, idle, pressKey(idle));
    press(QStringLiteral("自检"), guard, arrow, pressKey(arrow));
    press(QStringLiteral("自检"), guard, conditions, pressKey(conditions));
    for (QWidget* opener : form->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^Open"))))
        press(QStringLiteral("自检"), guard, opener, pressKey(opener));
    pressInsidePanels(QStringLiteral("自检"), guard, [] { return false; });
    checkPanelsShown();
    {
        // A grid that lays itself out again and again never lets the program idle.
        QTimer busy;
        busy.setInterval(0);
        QObject::connect(&busy, &QTimer::timeout, [] {
            QElapsedTimer spin;
            spin.start();
            while (spin.elapsed() < 2) {
            }
        });
        busy.start();
        checkIdle(QStringLiteral("自检"), QStringLiteral("打开"));
    }
    {
        // A question asked while a progress dialog is up.
        QProgressDialog progress(QStringLiteral("正在处理"), QString(), 0, 10, form);
        progress.show();
        const int from = static_cast<int>(dialogs->shown.size());
        Dialogs::Ask(QStringLiteral("继续吗？"));
        checkMessages(QStringLiteral("自检"), from, true, QStringLiteral("Command9"));
    }
    {
        const int from = static_cast<int>(dialogs->shown.size());
        Dialogs::Warning(QStringLiteral("没有选中员工。"), QStringLiteral("Warning"));
        checkMessages(QStringLiteral("自检"), from, true, QStringLiteral("Command8"));
    }
    for (const char* key : {"自检 | Picture9 | 控件是空框（小于8x8）", "自检 | MSFlexGrid9 列[名称] | 列宽截断文字",
                            "自检 | Label9 | 英文日期或时间文字", "自检 | Text9 | 编辑框不在当前单元格的行上",
                            "自检 | Command9「无事」 | 按下后没有任何反应", "自检 | Command9 | 信息被进度框挡住",
                            "自检 | 打开 | 空闲时仍占用CPU", "自检 | MSFlexGrid8 列[岗位] | 表头文字重复叠放",
                            "自检 | MSFlexGrid8 | 选中项的明细表为空", "自检 | Text8 | 文字被截断",
                            "自检 | Command8 | 信息标题不是中文", "自检 | MSFlexGrid9 列[实发] | 金额列小数位数不一",
                            "自检 | Text5 | 多行文字框留住Tab键", "自检 | Text5 | Tab键停在控件中", "自检 | Text6 | Tab键跳过控件",
                            "自检 | MSFlexGrid8>TreeView9 | Tab顺序不按位置", "自检 | Command5「回车」 | 回车键不按下按钮",
                            "自检 | TreeView9 第二行 | 错误未被处理", "自检 | MSFlexGrid7 | 按键够不到",
                            "自检 | MSFlexGrid6 | 按键不达单击处理", "自检 | Picture7 | Esc不关闭浮动面板",
                            "自检 | List9 | 浮动面板打开时没有焦点", "自检 | Picture6 | 面板关闭后焦点没有回到打开它的控件",
                            "自检 | Picture5 | Tab键离开浮动面板", "自检 | List8 | 方向键就选定了",
                            "自检 | MSFlexGrid4 | 按键不达单击处理", "自检 | Picture1 | 按键不达单击处理", "自检 | List6 | 选定后焦点丢失",
                            "自检 | TreeView8 | Esc不关闭浮动面板", "自检 | Picture2 | 浮动面板没有按键打开过",
                            "自检 | Picture3 | 浮动面板打开时没有焦点"})
        EXPECT_TRUE(foundKeys.contains(QString::fromUtf8(key))) << key << "\n"
                                                                << QStringList(foundKeys.begin(), foundKeys.end()).join(u'\n').toStdString();
    EXPECT_FALSE(foundKeys.contains(QStringLiteral("自检 | Image8 | 编辑框不在当前单元格的行上")));
    // Reached through its panel and through a grid's key: no panel left unpressed but the one nothing shows.
    for (const char* key : {"自检 | TreeView8 | 浮动面板没有按键打开过", "自检 | Picture3 | 浮动面板没有按键打开过",
                            "自检 | Picture4 | 浮动面板打开时没有焦点", "自检 | Picture4 | Tab键离开浮动面板"})
        EXPECT_FALSE(foundKeys.contains(QString::fromUtf8(key))) << key;
    for (const QString& key : foundKeys)
        EXPECT_FALSE(key.contains(QStringLiteral("SSTab9")) || key.contains(QStringLiteral("Text4"))) << key.toStdString();
    closeAll();
    SetMainConnection(nullptr);
    TestDb::Drop(db);
}

} // namespace
