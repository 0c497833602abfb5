// A clerk's month by keys alone, in the real program on a real window system: every step is key presses
// sent to the widget that has the focus, with the program's own dialogs and messages. The run stops at
// the first step the keys cannot do and names it.
#include "support/DbFixture.h"

#include "keyboard_pay_steps.h"
#include "keyboard_payroll_steps.h"
#include "keyboard_personnel_steps.h"
#include "seeded_company.h"

#include "Screens.h"
#include "attendance/AttendanceSettings.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/GuardedWrites.h"
#include "shell/CurrentUser.h"
#include "shell/Login.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Screens.h"
#include "shell/screens/login_form.h"
#include "shell/screens/main_window.h"
#include "timesheets/screens/MatchingScreen.h"
#include "timesheets/screens/SheetApprovalScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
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
            seedTheMonthToDo(*seeding);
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
        SetEndProgramHandlerForTests([] {});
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
        SetEndProgramHandlerForTests(nullptr);
        ClearCurrentUser();
        qputenv("HR_SETTINGS_FILE", oldSettings);
        qputenv("HR_DATA_DIR", oldData);
        TestDb::Drop(db);
    }

    // The month the clerk does: two months back (the seeded company has last month's sheet), with the
    // group's weekends, a 08:00-17:00 schedule on working days and punches on the minute, so that every day
    // matches clean and the sheet may go in; a one-step approval path whose post's holder can log in and
    // open 考勤表审批.
    void seedTheMonthToDo(Database& d)
    {
        const QDate today = GetServerDate().date();
        month = QDate(today.year(), today.month(), 1).addMonths(-2);
        const QDate last = month.addDays(month.daysInMonth() - 1);
        unitId = d.scalar(QStringLiteral("SELECT 考勤ID FROM 考勤部门设置 WHERE 考勤类型编号 = ?"), {QStringLiteral("K1")}).toLongLong();
        ASSERT_NE(unitId, 0);
        // The group's department went over to the hours sheet after last month's sheet: it is counted by days again.
        d.exec(QStringLiteral("UPDATE 工时考勤设置 SET 终止日期 = ? WHERE 终止日期 IS NULL AND 职能部门编号 IN "
                              "(SELECT 考勤部门编号 FROM 考勤部门设置 WHERE 考勤ID = ?)"),
               {month.addDays(-1), unitId});
        for (const SqlRow& r : d.rows(QStringLiteral("SELECT 员工编号 FROM 员工考勤部门设置 WHERE 考勤ID = ? ORDER BY 员工编号"), {unitId}))
            members << r.text(u"员工编号");
        ASSERT_FALSE(members.isEmpty());
        // Another group ahead of it in 考勤类型, so that the clerk chooses the group.
        UnitFields ahead;
        ahead.code = QStringLiteral("K0");
        ahead.name = QStringLiteral("零组");
        ahead.deptCode = d.scalar(QStringLiteral("SELECT 考勤部门编号 FROM 考勤部门设置 WHERE 考勤ID = ?"), {unitId}).toString();
        ahead.deptText = ahead.deptCode;
        ahead.start = QDate(2020, 1, 1);
        CreateAttendanceUnit(d, ahead);
        {
            Transaction t(d);
            const GuardedWrites fixtureRows(d);  // the month's schedule, as its guarded writers leave it
            SqlStatement weekend(d, QStringLiteral("INSERT INTO 年度假期设置 (年月, 日期, 类型) VALUES (?, ?, ?)"));
            SqlStatement shift(d, QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 休假) VALUES (?, ?, ?, ?, 0)"));
            SqlStatement punch(d, QStringLiteral("INSERT INTO 考勤机数据 (CodeNo, 时间, 是否工号) VALUES (?, ?, 1)"));
            workingDays = 0;
            for (QDate day = month; day <= last; day = day.addDays(1)) {
                if (day.dayOfWeek() >= 6) {
                    weekend.exec({month.year() * 100 + month.month(), day.day(), QStringLiteral("双休日")});
                    continue;
                }
                ++workingDays;
                for (const QString& staffNo : members) {
                    shift.exec({staffNo, day.toString(QStringLiteral("yyyyMMdd")), day.toString(QStringLiteral("yyyyMMdd 08:00")),
                                day.toString(QStringLiteral("yyyyMMdd 17:00"))});
                    punch.exec({staffNo, QDateTime(day, QTime(8, 0))});
                    punch.exec({staffNo, QDateTime(day, QTime(17, 0))});
                }
            }
            t.commit();
        }
        // The approver: the holder of one post only (so the login takes it without a choice), not in the group.
        const auto holder = d.row(QStringLiteral("SELECT h.员工代号, h.岗位代号, p.职能部门代号 FROM 岗位员工new h "
                                                 "INNER JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                                                 "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL AND NOT EXISTS (SELECT 1 FROM 岗位员工new o "
                                                 "WHERE o.员工代号 = h.员工代号 AND o.离岗日期 IS NULL AND o.岗位代号 <> h.岗位代号) "
                                                 "AND NOT EXISTS (SELECT 1 FROM 员工考勤部门设置 m WHERE m.员工编号 = h.员工代号) "
                                                 "ORDER BY p.职能部门代号, h.员工代号") + d.limit(1));
        ASSERT_TRUE(holder.has_value());
        approver = holder->text(u"员工代号");
        AddApprovalStep(d, unitId, holder->text(u"职能部门代号"), holder->text(u"岗位代号"));
        ChangeLoginPassword(d, approver, kApproverPassword, kApproverPassword);
        const QString group = QStringLiteral("键盘审批组");
        for (const QString& item : {QStringLiteral("考勤管理"), QStringLiteral("考勤表审批")})
            d.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, 1)"), {group, item});
        d.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, 1)"), {group, holder->text(u"岗位代号")});
    }

    // The month's sheet of the group as stored: its id, number, and whether it is submitted and approved.
    std::optional<SqlRow> storedSheet() const
    {
        return Database::open(db)->row(QStringLiteral("SELECT 考勤表ID, 考勤表编号, 提交日期, 审批日期, 审批通过 FROM 考勤表 "
                                                      "WHERE 考勤ID = ? AND 考勤年月 = ?"),
                                       {unitId, month.toString(QStringLiteral("yyyyMM"))});
    }

    // 登录: the super user's name, Enter, the password, Enter (to 确定), Enter.
    void logIn()
    {
        const QString step = QStringLiteral("step 1: 登录");
        frmLogin* login = DefaultInstance<frmLogin>();
        login->Load(QString());
        // The window manager's part at start-up: the new window gets the focus (xvfb runs none).
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
        login->activateWindow();
        ASSERT_TRUE(reach(step, QStringLiteral("登录窗口没有得到焦点"), [login] { return login->isActiveWindow(); }));
        ASSERT_TRUE(type(step, kWalkSuperUser) && key(step, Qt::Key_Return)
                    && type(step, kWalkSuperPassword) && key(step, Qt::Key_Return)
                    && key(step, Qt::Key_Return));
        ASSERT_TRUE(reach(step, QStringLiteral("主窗口没有打开"),
                          [] { return IsLoaded<MDIForm1>() && DefaultInstance<MDIForm1>()->isActiveWindow(); }));
    }

    // Logged in by keys, the walk's steps; then no message came that no step asked for.
    void walkAfterLogin(bool (*steps)(KeyboardWalk&))
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        logIn();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(steps(*this));
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'|').toStdString();
    }

    // The attendance month by keys: build the sheet, save it, match it, submit it, and approve it as the
    // approver; then the super user logs in again, on the main window, for what follows.
    void doTheAttendanceMonth();

    static inline const QString kApproverPassword = QStringLiteral("approve2026");
    QDate month;
    qint64 unitId = 0;
    QStringList members;
    int workingDays = 0;
    QString approver;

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
        if (mods == Qt::ControlModifier && k >= Qt::Key_A && k <= Qt::Key_Z) {
            // Ctrl and a letter carries its control character, as the window system hands it over (the test
            // library would give the plain letter, which a box taking digits only refuses).
            const QString control(QChar(char16_t(k - Qt::Key_A + 1)));
            QTest::sendKeyEvent(QTest::Press, target, k, control, mods);
            QTest::sendKeyEvent(QTest::Release, target, k, control, mods);
        } else {
            QTest::keyClick(target, k, mods);
        }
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
        QStringList passed;  // the stops of the round, for the reader of a failed step
        for (int i = 0; i < most; ++i) {
            QWidget* w = QApplication::focusWidget();
            if (w && w->objectName() == name)
                return true;
            if (w && !passed.contains(w->objectName()))
                passed << w->objectName();
            if (!key(step, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier))
                return false;
        }
        fail(step, QStringLiteral("Tab 到不了 %1，只到 %2").arg(name, passed.join(u' ')));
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
        if (!modal || !modal->isActiveWindow() || qobject_cast<QProgressDialog*>(modal))
            return;
        if (modal == answered) {
            // Still up a while after its keys: they did not close it. The step fails; Esc closes it (a login
            // left so ends the program, which here only says so), else the run would wait for ever.
            if (answeredAt.elapsed() > 4000) {
                unexpected << QStringLiteral("%1（按键后没有关闭）").arg(modal->windowTitle());
                answeredAt.restart();
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Escape);
            }
            return;
        }
        answered = modal;
        answeredAt.start();
        owner = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
        if (modalKeys.empty()) {
            // Nothing expected it: the step stops here, saying what was asked, and Esc closes it.
            auto* box = qobject_cast<QMessageBox*>(modal);
            unexpected << (box ? box->text() : modal->windowTitle());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Escape);
            return;
        }
        // Sent from the event loop, not from this timer's own call: keys that open another message wait in
        // its loop, where this timer must go on answering.
        QTimer::singleShot(0, modal, std::move(modalKeys.front()));
        modalKeys.pop_front();
    }

    // The next message must say `words` (a part of its text); the key answers it (Enter: its first button).
    // Another message is named as unexpected and closed by Esc.
    void answer(const QString& step, const QString& words, Qt::Key k = Qt::Key_Return) override
    {
        whenModal([this, step, words, k] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            const QString said = box ? box->text() : modal->windowTitle();
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
            if (!said.contains(words)) {
                unexpected << QStringLiteral("%1：等的是“%2”，来的是“%3”").arg(step, words, said);
                QTest::keyClick(target, Qt::Key_Escape);
                return;
            }
            QTest::keyClick(target, k);
        });
    }
    // The step's messages have all come and been answered, none is left open, and the focus is back in a
    // window (the window system hands it back after a message closes).
    bool allAnswered(const QString& step) override
    {
        if (!reach(step, QStringLiteral("等的提示没有出现或没有关闭"),
                   [this] { return modalKeys.empty() && !QApplication::activeModalWidget(); }))
            return false;
        // The window manager's part (xvfb runs none): a closed message that left no window active gives the
        // focus to the window it belonged to. A window the program activated itself is left as it is.
        QTest::qWait(50);
        if (!QApplication::activeWindow() && owner)
            owner->activateWindow();
        return reach(step, QStringLiteral("提示关闭后焦点没有回到它的窗口"), [this] {
            return QApplication::activeWindow() && (!owner || QApplication::activeWindow() == owner);
        });
    }
    // Tab to the button, Space, and the messages that follow answered by Enter (each must say its words).
    bool press(const QString& step, const QString& button, const QStringList& messages = {}) override
    {
        for (const QString& words : messages)
            answer(step, words);
        return tabTo(step, button) && key(step, Qt::Key_Space) && allAnswered(step);
    }
    // A query's single value on a connection of the test's own.
    QVariant dbValue(const QString& sql, const SqlParams& params = {}) const
    {
        return Database::open(db)->scalar(sql, params);
    }

    // 注销, then the login in its place: the user's name, Enter, the password, Enter (to 确定), Enter. A user
    // with one post goes straight in.
    bool logInAgain(const QString& step, const QString& user, const QString& password) override
    {
        whenModal([this, step, user, password] {
            auto* login = dynamic_cast<frmLogin*>(QApplication::activeModalWidget());
            if (!login) {
                unexpected << QStringLiteral("%1：等的是登录窗口").arg(step);
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
                return;
            }
            type(step, user) && key(step, Qt::Key_Return) && type(step, password) && key(step, Qt::Key_Return)
                && key(step, Qt::Key_Return);
        });
        if (!runMenu(step, QStringLiteral("退出"), QStringLiteral("注销")))
            return false;
        const QString staffNo = IsSuperUserName(user) ? SuperUserStaffNo() : user;
        return allAnswered(step) && reach(step, QStringLiteral("没有以 %1 重新登录").arg(user), [staffNo] {
            return CurrentStaffNo() == staffNo && DefaultInstance<MDIForm1>()->isActiveWindow();
        });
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
        // What the clerk saw.
        QWidget* shown = a ? a : IsLoaded<MDIForm1>() ? static_cast<QWidget*>(DefaultInstance<MDIForm1>()) : nullptr;
        if (shown) {
            const QDir shots(QStringLiteral(HR_SWEEP_SHOTS));
            shots.mkpath(QStringLiteral("."));
            QString file = QStringLiteral("键盘-%1-%2.png").arg(db.engine == SqlEngine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres"), step);
            file.replace(QRegularExpression(QStringLiteral("[/\\\\:, ]+")), QStringLiteral("_"));
            shown->grab().save(shots.filePath(file));
        }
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
    QElapsedTimer answeredAt;
    QPointer<QWidget> owner;  // the window the last answered dialog or message belonged to
    QString failedStep;
    QStringList unexpected;  // messages and dialogs no step expected
};

void KeyboardMonth::doTheAttendanceMonth()
{
    const QString yyyymm = month.toString(QStringLiteral("yyyyMM"));
    frm考勤表* sheetScreen = nullptr;

    // 建立考勤表: 考勤表, the group in 考勤类型, the month typed into 考勤年月, 新建考勤表.
    {
        const QString step = QStringLiteral("step 3: 建立考勤表");
        // The message before gave the focus back to the main window.
        ASSERT_TRUE(reach(step, QStringLiteral("主窗口没有得到焦点"), [] { return DefaultInstance<MDIForm1>()->isActiveWindow(); }));
        ASSERT_TRUE(runMenu(step, QStringLiteral("考勤管理"), QStringLiteral("考勤表")));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤表没有打开"), [this, &sheetScreen] {
            sheetScreen = dynamic_cast<frm考勤表*>(screen(QStringLiteral("考勤表")));
            return sheetScreen && sheetScreen->isActiveWindow();
        }));
        auto* unitBox = sheetScreen->findChild<QComboBox*>(QStringLiteral("Combo2"));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Combo2")));
        for (int i = 0; i < unitBox->count() && unitBox->currentData().toLongLong() != unitId; ++i)
            ASSERT_TRUE(key(step, Qt::Key_Down));
        ASSERT_TRUE(reach(step, QStringLiteral("方向键没有在考勤类型选中一组"),
                          [&] { return sheetScreen->selectedGroupId() == unitId; }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Text6")) && type(step, yyyymm) && key(step, Qt::Key_Tab));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤年月没有换成 %1").arg(yyyymm), [&] {
            return sheetScreen->findChild<QLineEdit*>(QStringLiteral("Text6"))->text() == month.toString(QStringLiteral("yyyy-MM"));
        }));
        ASSERT_TRUE(press(step, QStringLiteral("Command4")));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤表没有建立"), [&] {
            return sheetScreen->sheet().year == month.year() && sheetScreen->sheet().month == month.month()
                   && static_cast<int>(sheetScreen->sheet().lines.size()) == members.size();
        }));
    }

    // 保存考勤表: the question answered 是, then 保存成功.
    {
        const QString step = QStringLiteral("step 4: 保存考勤表");
        ASSERT_TRUE(press(step, QStringLiteral("Command11"), {QStringLiteral("是否要保存") + yyyymm + QStringLiteral("月的考勤表"),
                                                             QStringLiteral("保存成功")}));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤表没有存入"), [&] {
            const auto stored = storedSheet();
            return stored && stored->integer(u"考勤表ID") == sheetScreen->openSheetId()
                   && dbValue(QStringLiteral("SELECT COUNT(*) FROM 考勤表详细 WHERE 考勤表编号 = ?"), {stored->text(u"考勤表编号")}).toInt()
                          == members.size();
        }));
    }

    // 考勤数据匹配: the sheet opened from the tree, 考勤处理 shows the day grid, 考勤数据匹配 its options,
    // 只匹配未匹配的记录, 确定.
    {
        const QString step = QStringLiteral("step 5: 考勤数据匹配");
        // The saved sheet from the tree: Up to its month closes it, Down to its node opens it again.
        const qint64 sheetId = storedSheet()->integer(u"考勤表ID");
        ASSERT_TRUE(tabTo(step, QStringLiteral("TreeView1")) && key(step, Qt::Key_Up));
        ASSERT_TRUE(reach(step, QStringLiteral("方向键到月份没有关闭考勤表"), [&] { return sheetScreen->openSheetId() == 0; }));
        ASSERT_TRUE(key(step, Qt::Key_Down));
        ASSERT_TRUE(reach(step, QStringLiteral("方向键没有从树打开考勤表"), [&] {
            return sheetScreen->openSheetId() == sheetId && static_cast<int>(sheetScreen->sheet().lines.size()) == members.size();
        }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Command2")) && key(step, Qt::Key_Space));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤处理没有显示匹配表"),
                          [&] { return sheetScreen->matchingGrid()->isVisible() && sheetScreen->matchingGrid()->Rows() == members.size() + 1; }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Command3")) && key(step, Qt::Key_Space));
        // Tab reaches the options' group (none chosen yet), the arrows move in it, Space chooses.
        ASSERT_TRUE(tabTo(step, QStringLiteral("Option3_0")) && key(step, Qt::Key_Down) && key(step, Qt::Key_Space));
        ASSERT_TRUE(reach(step, QStringLiteral("方向键没有选中 只匹配未匹配的记录"), [&] {
            auto* option = sheetScreen->findChild<QRadioButton*>(QStringLiteral("Option3_1"));
            return option->isChecked() && option->hasFocus();
        }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Label7_1")) && key(step, Qt::Key_Space));
        ASSERT_TRUE(allAnswered(step));
        // Every working day of every member matched, on time.
        ASSERT_TRUE(reach(step, QStringLiteral("考勤数据没有匹配"), [&] {
            return dbValue(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据匹配信息 m INNER JOIN 员工考勤部门设置 s ON s.员工编号 = m.工号 "
                                          "WHERE s.考勤ID = ? AND m.考勤日期 >= ? AND m.考勤日期 <= ? AND m.实际上班 IS NOT NULL "
                                          "AND m.实际下班 IS NOT NULL AND m.考勤情况 = 0"),
                           {unitId, month, month.addDays(month.daysInMonth() - 1)})
                       .toInt()
                   == members.size() * workingDays;
        }));
    }

    // 提交考勤表: confirmed, the matched sheet saved, 提交审批成功.
    {
        const QString step = QStringLiteral("step 6: 提交考勤表");
        ASSERT_TRUE(press(step, QStringLiteral("Command10"),
                          {QStringLiteral("确认要考勤表提交审批吗"), QStringLiteral("是否要保存") + yyyymm + QStringLiteral("月的考勤表"),
                           QStringLiteral("提交审批成功")}));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤表没有提交"), [&] {
            const auto stored = storedSheet();
            return stored && !stored->isNull(u"提交日期")
                   && dbValue(QStringLiteral("SELECT COUNT(*) FROM 考勤表审批 WHERE 考勤表编号 = ? AND 审批日期 IS NULL"),
                              {stored->text(u"考勤表编号")})
                              .toInt() == 1;
        }));
    }

    // 审批: the approver logs in, opens 考勤表审批, the waiting sheet by the arrows, 审批, an opinion, 同意.
    {
        const QString step = QStringLiteral("step 7: 审批考勤表");
        const qint64 sheetId = storedSheet()->integer(u"考勤表ID");
        ASSERT_TRUE(logInAgain(step, approver, kApproverPassword));
        ASSERT_TRUE(runMenu(step, QStringLiteral("考勤管理"), QStringLiteral("考勤表审批")));
        frm考勤表审批* approval = nullptr;
        ASSERT_TRUE(reach(step, QStringLiteral("考勤表审批没有打开"), [this, &approval] {
            approval = dynamic_cast<frm考勤表审批*>(screen(QStringLiteral("考勤表审批")));
            return approval && approval->isActiveWindow();
        }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("TreeView1")));
        for (int i = 0; i < 6 && !(approval->openSheet() && approval->openSheet()->id == sheetId); ++i)
            ASSERT_TRUE(key(step, Qt::Key_Down));
        ASSERT_TRUE(reach(step, QStringLiteral("方向键没有打开待审批的考勤表"),
                          [&] { return approval->openSheet() && approval->openSheet()->id == sheetId; }));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Command7")) && key(step, Qt::Key_Space));
        answer(step, QStringLiteral("确认同意本考勤表"));
        ASSERT_TRUE(tabTo(step, QStringLiteral("Text1")) && type(step, QStringLiteral("同意"))
                    && tabTo(step, QStringLiteral("Command1")) && key(step, Qt::Key_Space));
        ASSERT_TRUE(allAnswered(step));
        ASSERT_TRUE(reach(step, QStringLiteral("考勤表没有审批通过"), [&] {
            const auto stored = storedSheet();
            return stored && !stored->isNull(u"审批日期") && stored->integer(u"审批通过") == 1;
        }));
    }

    // Back to the super user, on the main window, for the pay.
    {
        const QString step = QStringLiteral("step 8: 超级用户重新登录");
        ASSERT_TRUE(logInAgain(step, kWalkSuperUser, kWalkSuperPassword));
    }
}

TEST_F(KeyboardMonth, AClerkDoesTheMonthByKeysAlone)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";

    logIn();
    if (HasFatalFailure())
        return;

    // 录入员工: 员工档案信息, 新增, the record's boxes, 保存.
    {
        const QString step = QStringLiteral("step 2: 录入员工");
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
                    && tabTo(step, QStringLiteral("txtGWXZ")) && type(step, QStringLiteral("3500")));
        answer(step, QStringLiteral("保存成功"));
        ASSERT_TRUE(key(step, Qt::Key_S, Qt::AltModifier) && allAnswered(step));
        ASSERT_TRUE(reach(step, QStringLiteral("员工没有存入"), [this] {
            return Database::open(db)->scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ?"), {QStringLiteral("K001")}).toInt() == 1;
        }));
    }

    // The attendance month: sheet built, saved, matched, submitted and approved.
    doTheAttendanceMonth();
    if (HasFatalFailure())
        return;

    // The pay: payslip built, saved, submitted and approved, confirmed, paid, exported and printed.
    ASSERT_TRUE(DoThePayByKeys(*this));
    // No message came that no step asked for.
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'|').toStdString();
}

// The personnel side of the day, on the same company, after the same login.
class KeyboardPersonnel : public KeyboardMonth {};

TEST_F(KeyboardPersonnel, AClerkDoesThePersonnelSideByKeysAlone)
{
    walkAfterLogin(DoThePersonnelByKeys);
}

// The payroll and approvals office, on the same company, after the same login.
class KeyboardPayroll : public KeyboardMonth {};

TEST_F(KeyboardPayroll, TheOfficeDoesThePayrollByKeysAlone)
{
    walkAfterLogin(DoThePayrollOfficeByKeys);
}

} // namespace
