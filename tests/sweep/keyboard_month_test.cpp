// A clerk's month by keys alone, in the real program on a real window system: every step is key presses
// sent to the widget that has the focus, with the program's own dialogs and messages. The run stops at
// the first step the keys cannot do and names it.
#include "support/DbFixture.h"

#include "keyboard_pay_steps.h"
#include "seeded_company.h"

#include "Screens.h"
#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "shell/CurrentUser.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Screens.h"
#include "shell/screens/login_form.h"
#include "shell/screens/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>

namespace {

class KeyboardMonth : public ::testing::Test, public KeyboardWalk {
protected:
    void SetUp() override
    {
        db = TestDb::CreateFresh();
        {
            UseSuperUserLogin();  // the seeding writes as the super user; the run logs in by itself
            auto seeding = Database::open(db);
            SeedSmallCompany(*seeding);
            // An open post in the first department, for the employee the clerk enters.
            seeding->exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, "
                                         "岗位类别代号, 起始日期) SELECT ?, 999, ?, 职能部门代号, 岗位类别代号, 起始日期 FROM 岗位信息new WHERE 职能部门代号 = ? "
                                         "ORDER BY 岗位代号") + seeding->limit(1),
                          {QStringLiteral("K0001"), QStringLiteral("键盘岗"), QStringLiteral("020001")});
            SeedPayApprovers(*seeding);
            ClearCurrentUser();
        }
        // The program finds its database as it does at a workstation: through its settings file.
        oldSettings = qgetenv("HR_SETTINGS_FILE");
        oldData = qgetenv("HR_DATA_DIR");
        qputenv("HR_SETTINGS_FILE", (folder.path() + QStringLiteral("/yuntai.ini")).toUtf8());
        qputenv("HR_DATA_DIR", folder.path().toUtf8());
        QString ini = QStringLiteral("[DBConfig]\n");
        if (db.engine == SqlEngine::SQLite)
            QFile::link(db.file, folder.path() + QStringLiteral("/yuntai.db"));
        else
            ini += QStringLiteral("Svr=%1:%2\nUID=%3\nPWD=%4\nDBname=%5\n")
                       .arg(db.host)
                       .arg(db.port)
                       .arg(db.user, db.password, db.database);
        QFile f(folder.path() + QStringLiteral("/yuntai.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini.toUtf8());
        f.close();
        auto recording = std::make_unique<RecordingOpener>();
        opener = recording.get();
        DesktopServices::SetOpener(std::move(recording));
        RegisterShellScreens();
        RegisterAllScreens();
        // A modal dialog or message waits in its own loop: its scripted keys are sent from there.
        answerer.setInterval(40);
        QObject::connect(&answerer, &QTimer::timeout, [this] { answerModal(); });
        answerer.start();
    }

    void TearDown() override
    {
        answerer.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                w->close();
        if (IsLoaded<MDIForm1>()) {
            DefaultInstance<MDIForm1>()->mdiArea()->closeAllSubWindows();
            delete DefaultInstance<MDIForm1>();
        }
        if (IsLoaded<frmLogin>())
            delete DefaultInstance<frmLogin>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        SetMainConnection(nullptr);
        DesktopServices::SetOpener(nullptr);
        ClearCurrentUser();
        qputenv("HR_SETTINGS_FILE", oldSettings);
        qputenv("HR_DATA_DIR", oldData);
        TestDb::Drop(db);
    }

    // The widget the keys go to, as the window system delivers them.
    static QWidget* keyTarget()
    {
        if (QWidget* w = QApplication::focusWidget())
            return w;
        return QApplication::activeWindow();
    }

    // Keys of the step; false (and the step named) when nothing has the focus to take them.
    bool key(const QString& step, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) override
    {
        QWidget* target = keyTarget();
        if (!target) {
            fail(step, QStringLiteral("没有控件得到焦点"));
            return false;
        }
        QTest::keyClick(target, k, mods);
        QApplication::processEvents();
        return true;
    }
    bool type(const QString& step, const QString& text) override
    {
        QWidget* target = keyTarget();
        if (!target) {
            fail(step, QStringLiteral("没有控件得到焦点"));
            return false;
        }
        // Chinese comes as the input method hands it over: key events carrying the text.
        for (const QChar c : text)
            if (c.unicode() < 0x80)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QApplication::processEvents();
        return true;
    }
    // Tab (or Shift+Tab) until the named control has the focus, as a clerk reading the screen does.
    bool tabTo(const QString& step, const QString& name, bool backwards = false, int most = 150) override
    {
        for (int i = 0; i < most; ++i) {
            if (QWidget* w = QApplication::focusWidget(); w && w->objectName() == name)
                return true;
            if (!key(step, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier))
                return false;
        }
        fail(step, QStringLiteral("Tab 到不了 %1").arg(name));
        return false;
    }
    // Waits for the program to reach a state; the step fails if it never does.
    bool reach(const QString& step, const QString& what, const std::function<bool()>& done, int ms = 5000) override
    {
        if (QTest::qWaitFor(done, ms))
            return true;
        fail(step, what);
        return false;
    }

    // Alt reaches the menu bar, the arrows its menu and item, Enter runs it.
    bool runMenu(const QString& step, const QString& top, const QString& item) override
    {
        QMenuBar* bar = DefaultInstance<MDIForm1>()->menuBar();
        if (!key(step, Qt::Key_Alt))
            return false;
        if (!bar->activeAction()) {
            fail(step, QStringLiteral("Alt 没有选中菜单栏"));
            return false;
        }
        for (int i = 0; i < 12 && bar->activeAction()->text() != top; ++i)
            QTest::keyClick(keyTarget(), Qt::Key_Right);
        if (bar->activeAction()->text() != top) {
            fail(step, QStringLiteral("方向键到不了菜单 %1").arg(top));
            return false;
        }
        key(step, Qt::Key_Down);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            fail(step, QStringLiteral("菜单 %1 没有打开").arg(top));
            return false;
        }
        for (int i = 0; i < 40 && !(menu->activeAction() && menu->activeAction()->text() == item); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        if (!menu->activeAction() || menu->activeAction()->text() != item) {
            fail(step, QStringLiteral("方向键到不了菜单项 %1").arg(item));
            return false;
        }
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    }
    QWidget* screen(const QString& caption) const override
    {
        for (QMdiSubWindow* sub : DefaultInstance<MDIForm1>()->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->windowTitle() == caption)
                return sub->widget();
        return nullptr;
    }

    // Keys for the next modal dialog or message, sent once it is up and has the focus.
    void whenModal(std::function<void()> keys) override { modalKeys.push_back(std::move(keys)); }
    void answerModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A progress dialog asks nothing: the work under it goes on.
        if (!modal || modal == answered || !modal->isActiveWindow() || qobject_cast<QProgressDialog*>(modal))
            return;
        answered = modal;
        if (modalKeys.empty()) {
            // Nothing expected it: the step stops here, saying what was asked, and Esc closes it.
            auto* box = qobject_cast<QMessageBox*>(modal);
            unexpected << (box ? box->text() : modal->windowTitle());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Escape);
            return;
        }
        auto keys = std::move(modalKeys.front());
        modalKeys.pop_front();
        keys();
    }

    void fail(const QString& step, const QString& why) override
    {
        failedStep = step;
        QWidget* f = QApplication::focusWidget();
        QWidget* a = QApplication::activeWindow();
        QWidget* m = QApplication::activeModalWidget();
        // Where the keys stood, for the reader of a failed run.
        std::fprintf(stderr, "focus %s, active %s, modal %s, loaded %d\n", f ? qPrintable(f->objectName()) : "-",
                     a ? qPrintable(a->windowTitle()) : "-", m ? qPrintable(m->windowTitle()) : "-", IsLoaded<MDIForm1>());
        ADD_FAILURE() << "键盘走不通的一步：" << step.toStdString() << "（" << why.toStdString() << "）"
                      << (unexpected.isEmpty() ? std::string() : " 未预料的提示：" + unexpected.join(u'|').toStdString());
    }

    const ConnectionSettings& connection() const override { return db; }

    ConnectionSettings db;
    QTemporaryDir folder;
    QByteArray oldSettings, oldData;
    RecordingOpener* opener = nullptr;
    QTimer answerer;
    std::deque<std::function<void()>> modalKeys;
    QPointer<QWidget> answered;
    QString failedStep;
    QStringList unexpected;  // messages and dialogs no step expected
};

TEST_F(KeyboardMonth, AClerkDoesTheMonthByKeysAlone)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";

    // 登录: the super user's name, Enter, the password, Enter (to 确定), Enter.
    {
        const QString step = QStringLiteral("登录");
        frmLogin* login = DefaultInstance<frmLogin>();
        login->Load(QString());
        // The window manager's part at start-up: the new window gets the focus (xvfb runs none).
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
        login->activateWindow();
        ASSERT_TRUE(reach(step, QStringLiteral("登录窗口没有得到焦点"), [login] { return login->isActiveWindow(); }));
        ASSERT_TRUE(type(step, QStringLiteral("hc")) && key(step, Qt::Key_Return)
                    && type(step, QStringLiteral("harbourlemon5837")) && key(step, Qt::Key_Return)
                    && key(step, Qt::Key_Return));
        ASSERT_TRUE(reach(step, QStringLiteral("主窗口没有打开"),
                          [] { return IsLoaded<MDIForm1>() && DefaultInstance<MDIForm1>()->isActiveWindow(); }));
    }

    // 录入员工: 员工档案信息, 新增, the record's boxes, 保存.
    {
        const QString step = QStringLiteral("录入员工");
        ASSERT_TRUE(runMenu(step, QStringLiteral("芸台"), QStringLiteral("员工档案信息")));
        ASSERT_TRUE(reach(step, QStringLiteral("员工档案信息没有打开"),
                          [this] { return screen(QStringLiteral("员工档案")) != nullptr; }));
        // The first department of the tree, then 新增.
        ASSERT_TRUE(tabTo(step, QStringLiteral("TreeView1")) && key(step, Qt::Key_Down) && key(step, Qt::Key_Down)
                    && tabTo(step, QStringLiteral("comAdd")) && key(step, Qt::Key_Space));
        ASSERT_TRUE(reach(step, QStringLiteral("员工信息编辑没有打开"),
                          [] { QWidget* f = QApplication::focusWidget(); return f && f->objectName() == QStringLiteral("txtNumber"); }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("txtNumber")) && type(step, QStringLiteral("K001"))
                    && tabTo(step, QStringLiteral("txtName")) && type(step, QStringLiteral("王键"))
                    && tabTo(step, QStringLiteral("txtID")) && type(step, QStringLiteral("110101199003074514"))
                    && tabTo(step, QStringLiteral("cobLB")) && key(step, Qt::Key_Down)
                    && tabTo(step, QStringLiteral("Combo1")) && key(step, Qt::Key_Down)
                    && tabTo(step, QStringLiteral("txtRZDate")) && type(step, QStringLiteral("2024-06-01"))
                    && tabTo(step, QStringLiteral("txtGWXZ")) && type(step, QStringLiteral("3500"))
                    && key(step, Qt::Key_S, Qt::AltModifier));
        ASSERT_TRUE(reach(step, QStringLiteral("员工没有存入"), [this] {
            return Database::open(db)->scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?"), {QStringLiteral("K001")}).toInt() == 1;
        }));
    }

    ASSERT_TRUE(DoThePayByKeys(*this));
}

} // namespace
