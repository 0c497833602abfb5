/*
 * Walks the personnel screens with key presses alone, from a new department through its posts, an
 * employee, a transfer, a shift, a team, a clock file and an exported query to the employee's
 * departure. One object carries the run: a method per step, chained so that the first failure ends
 * the walk. Later steps lean on what earlier ones left behind, both rows (the department, its two
 * posts, the employee) and open windows. A step sends its keys, waits for focus or a window where
 * the next key depends on it, and finishes by comparing the rows added per table with those it
 * names.
 */
#include "keyboard_personnel_steps.h"

#include "keyboard_pay_steps.h"
#include "keyboard_walk_aids.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"
#include "shell/MenuCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// Good for one run on a database that does not yet hold its fixed codes: the checks look for
// exactly one department K9 named 键盘部 and exactly two posts, so leftovers of an earlier run would
// upset them.
class PersonnelSteps {
public:
    explicit PersonnelSteps(KeyboardWalk& walk) : w_(walk), db_(Database::open(walk.connection())), rows_(*db_) {}

    // The order matters. posts() needs the department, employee() a post in it, move() the second
    // post and the browser window employee() opened, and clockImport() the employee's number.
    // leave() comes last because it takes the employee out of the post.
    bool run()
    {
        return department() && posts() && employee() && move() && shift() && team() && clockImport() && queryExported() &&
               leave();
    }

private:
    // The map gives the number of rows added per table, not of rows changed: move() rewrites the
    // employee's 岗位编号 in 员工档案 yet does not list that table. An empty map means that nothing may be
    // added.
    bool rowsAsAsked(const QString& step, const std::map<QString, qint64>& asked) { return rows_.rowsAsAsked(w_, step, asked); }

    // The statement should yield a single number, its ? marks filled from params in order. A
    // result without a value converts to 0.
    qint64 count(const QString& sql, const SqlParams& params = {}) { return db_->scalar(sql, params).toLongLong(); }

    // The item and the caption are separate arguments because they can differ: 部门岗位信息 opens a
    // window called 部门岗位设置.
    bool openScreen(const QString& step, const QString& top, const QString& item, const QString& caption)
    {
        return OpenScreen(w_, step, top, item, caption);
    }

    // The arrows go to whatever has the focus, so callers first tab to the tree or wait until it
    // has the focus.
    bool downTo(const QString& step, const QString& text) { return DownTo(w_, step, text); }

    // 职能部门信息: 新增, number, name, category and superior by the arrows, head count, 确定; the question
    // whether to add another answered 否 (Esc).
    bool department()
    {
        const QString step = QStringLiteral("人事 step 2: 新增部门");
        // The && chain keeps keys from running ahead: nothing more is sent once a part fails. The
        // wait after Space is needed because the department number is typed without a Tab, into
        // whichever box has the focus.
        if (!(openScreen(step, QStringLiteral("芸台"), QStringLiteral("职能部门信息"), QStringLiteral("职能部门信息")) &&
              w_.tabTo(step, QStringLiteral("cmdAdd")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("新增后焦点不在部门编号"), [] {
                  // focusWidget() is null while no widget of the application has the focus, as can
                  // happen between windows, so the pointer is tested before its name.
                  QWidget* f = QApplication::focusWidget();
                  return f && f->objectName() == QStringLiteral("txtBM_Number");
              }) &&
              w_.type(step, kDept) && w_.tabTo(step, QStringLiteral("txtBM_Name")) && w_.type(step, kDeptName) &&
              w_.tabTo(step, QStringLiteral("cobBM_Type")) && w_.key(step, Qt::Key_Down) &&
              w_.tabTo(step, QStringLiteral("cobBM_Header")) && w_.key(step, Qt::Key_Down) &&
              w_.tabTo(step, QStringLiteral("txtBM_Count")) && w_.type(step, QStringLiteral("5"))))
            return false;
        // Arranged before the key that brings up the question: a modal box runs its own event loop
        // inside that key press, so code after it would come too late to answer.
        w_.answer(step, QStringLiteral("部门信息已经保存完毕"), Qt::Key_Escape);
        if (!(w_.tabTo(step, QStringLiteral("cmdOk")) && w_.key(step, Qt::Key_Space) && w_.allAnswered(step)))
            return false;
        // Matching number and name together shows that each text landed in its own box, not merely
        // that some row was saved.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ? AND 职能部门名称 = ?"), {kDept, kDeptName}) != 1) {
            w_.fail(step, QStringLiteral("部门没有存入"));
            return false;
        }
        // The superior picked with Down is stored as a row of its own in 上级部门new, hence two tables
        // for one department.
        return rowsAsAsked(step, {{QStringLiteral("职能部门new"), 1}, {QStringLiteral("上级部门new"), 1}});
    }

    // 部门岗位信息: the new department by the arrows, 新增, the category from its list by keys, a name, duties,
    // 批量添加 two, 确定, "岗位新增成功!".
    bool posts()
    {
        const QString step = QStringLiteral("人事 step 3: 新增岗位");
        if (!(openScreen(step, QStringLiteral("芸台"), QStringLiteral("部门岗位信息"), QStringLiteral("部门岗位设置")) &&
              w_.tabTo(step, QStringLiteral("TreeView1")) && downTo(step, kDeptName)))
            return false;
        // Set from inside the dialog's callback. It stays false if the dialog never opens or if a
        // key in it fails.
        bool typed = false;
        // The callback is registered here but runs once cmdAdd has opened the dialog further down,
        // since that key press does not return while the dialog is up.
        w_.whenModal([this, step, &typed] {
            typed = w_.tabTo(step, QStringLiteral("Command2")) && w_.key(step, Qt::Key_Space) &&
                    w_.reach(step, QStringLiteral("岗位类别列表打开时没有焦点"), [] {
                        QWidget* f = QApplication::focusWidget();
                        return f && f->objectName() == QStringLiteral("List1");
                    }) &&
                    w_.key(step, Qt::Key_Down) && w_.key(step, Qt::Key_Return) &&
                    w_.reach(step, QStringLiteral("回车没有选定岗位类别"), [] {
                        // Return has to hide the list and leave the focus on a visible widget;
                        // otherwise the next Tab would start from a control that is no longer
                        // shown.
                        auto* list = qobject_cast<QListWidget*>(QApplication::activeModalWidget()->findChild<QListWidget*>(QStringLiteral("List1")));
                        return list && list->isHidden() && QApplication::focusWidget() && QApplication::focusWidget()->isVisible();
                    }) &&
                    w_.tabTo(step, QStringLiteral("Text4")) && w_.key(step, Qt::Key_A, Qt::ControlModifier) && w_.type(step, kPostName) &&
                    w_.tabTo(step, QStringLiteral("Text2")) && w_.key(step, Qt::Key_A, Qt::ControlModifier) &&
                    w_.type(step, QStringLiteral("键盘操作")) && w_.tabTo(step, QStringLiteral("Check1")) && w_.key(step, Qt::Key_Space) &&
                    w_.reach(step, QStringLiteral("批量添加后焦点不在岗位数"), [] {
                        // Ticking the box must itself move the focus to Text5, because the 2 is
                        // typed with no Tab in between.
                        QWidget* f = QApplication::focusWidget();
                        return f && f->objectName() == QStringLiteral("Text5");
                    }) &&
                    w_.type(step, QStringLiteral("2")) && w_.tabTo(step, QStringLiteral("cmdOk")) && w_.key(step, Qt::Key_Space);
        });
        w_.answer(step, QStringLiteral("岗位新增成功"));
        if (!(w_.tabTo(step, QStringLiteral("cmdAdd")) && w_.key(step, Qt::Key_Space) && w_.allAnswered(step)))
            return false;
        // The callback cannot return its result through the key press that opened the dialog, so
        // it is tested here, before the database is read.
        if (!typed) {
            w_.fail(step, QStringLiteral("编辑部门岗位没有按键走完"));
            return false;
        }
        // Two rows share the one name because the batch count typed was 2. move() depends on the
        // second: with a single post there would be nowhere to transfer the employee.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 职能部门代号 = ? AND 岗位名称 = ?"), {kDept, kPostName}) != 2) {
            w_.fail(step, QStringLiteral("两个岗位没有存入"));
            return false;
        }
        return rowsAsAsked(step, {{QStringLiteral("岗位信息new"), 2}});
    }

    // 员工档案信息: the new department, 新增, the record's boxes, Alt+S; Ctrl+Tab to 主要社会关系, a relation
    // added and saved.
    bool employee()
    {
        const QString step = QStringLiteral("人事 step 4: 新增员工及社会关系");
        // The department is selected in the tree before 新增, and the check after saving requires
        // the employee's post to belong to it.
        if (!(openScreen(step, QStringLiteral("芸台"), QStringLiteral("员工档案信息"), QStringLiteral("员工档案")) &&
              w_.tabTo(step, QStringLiteral("TreeView1")) && downTo(step, kDeptName) && w_.tabTo(step, QStringLiteral("comAdd")) &&
              w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("员工信息编辑没有打开"), [] {
                  QWidget* f = QApplication::focusWidget();
                  return f && f->objectName() == QStringLiteral("txtNumber");
              }) &&
              w_.type(step, kStaff) && w_.tabTo(step, QStringLiteral("txtName")) && w_.type(step, QStringLiteral("李键")) &&
              w_.tabTo(step, QStringLiteral("txtID")) && w_.type(step, QStringLiteral("110101199003074514")) &&
              w_.tabTo(step, QStringLiteral("cobLB")) && w_.key(step, Qt::Key_Down) && w_.tabTo(step, QStringLiteral("Combo1")) &&
              w_.key(step, Qt::Key_Down) && w_.tabTo(step, QStringLiteral("txtRZDate")) && w_.type(step, QStringLiteral("2024-06-01")) &&
              w_.tabTo(step, QStringLiteral("txtGWXZ")) && w_.type(step, QStringLiteral("3500"))))
            return false;
        w_.answer(step, QStringLiteral("保存成功"));
        // Alt+S is sent from the last box typed in, so the shortcut is tried from within a field
        // and not from the button.
        if (!(w_.key(step, Qt::Key_S, Qt::AltModifier) && w_.allAnswered(step)))
            return false;
        // The post was picked with Down and its code is not known here. The join therefore asks
        // only that the post held is one of department K9's.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 e INNER JOIN 岗位信息new p ON p.岗位代号 = e.岗位编号 "
                                 "WHERE e.工号 = ? AND p.职能部门代号 = ?"),
                  {kStaff, kDept}) != 1) {
            w_.fail(step, QStringLiteral("员工没有存入新部门的岗位"));
            return false;
        }
        // The relations' page by Ctrl+Tab, from the box the focus is in.
        QWidget* editor = w_.screen(QStringLiteral("员工信息编辑"));
        // One null test covers both cases: the editor window is missing, or it has no SSTab1.
        auto* tabs = editor ? editor->findChild<QTabWidget*>(QStringLiteral("SSTab1")) : nullptr;
        if (!tabs) {
            w_.fail(step, QStringLiteral("员工信息编辑不在"));
            return false;
        }
        // Pages count from 0, so index 1 is the second page. Waiting for it matters because the
        // next Tabs look for comJAdd, which belongs to the relations.
        if (!(w_.key(step, Qt::Key_Tab, Qt::ControlModifier) &&
              w_.reach(step, QStringLiteral("Ctrl+Tab 没有换到主要社会关系"), [tabs] { return tabs->currentIndex() == 1; }) &&
              w_.tabTo(step, QStringLiteral("comJAdd")) && w_.key(step, Qt::Key_Space) && w_.tabTo(step, QStringLiteral("txtJName")) &&
              w_.type(step, QStringLiteral("李父")) && w_.tabTo(step, QStringLiteral("txtJGX")) && w_.type(step, QStringLiteral("父子")) &&
              w_.press(step, QStringLiteral("comJSave"))))
            return false;
        if (count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = ? AND 姓名 = ?"), {kStaff, QStringLiteral("李父")}) != 1) {
            w_.fail(step, QStringLiteral("社会关系没有存入"));
            return false;
        }
        // The hire holds its post and is logged as a move into it.
        return rowsAsAsked(step, {{QStringLiteral("员工档案"), 1},
                                  {QStringLiteral("岗位员工new"), 1},
                                  {QStringLiteral("员工岗位调动信息"), 1},
                                  {QStringLiteral("社会关系new"), 1}});
    }

    // 员工档案: the new employee's row, 入岗/调岗; the department from the "..." picker by keys, the other
    // post by the arrows, 确定, "员工入岗/调岗处理成功，请核对！".
    bool move()
    {
        const QString step = QStringLiteral("人事 step 4b: 调岗");
        // The browser is the window employee() opened and is not opened again here, so this step
        // cannot run on its own.
        QWidget* browser = w_.screen(QStringLiteral("员工档案"));
        if (!browser) {
            w_.fail(step, QStringLiteral("员工档案不在"));
            return false;
        }
        // Read before the transfer, since it is used twice: to pass over the current post in the
        // list, and afterwards to prove that the post changed.
        const QString held = db_->scalar(QStringLiteral("SELECT 岗位编号 FROM 员工档案 WHERE 工号 = ?"), {kStaff}).toString();
        // The record screen closed by its 关闭: the browser that opened it is in front again, the focus on
        // its 新增, never an earlier screen.
        if (!(w_.press(step, QStringLiteral("Command5")) &&
              w_.reach(step, QStringLiteral("员工信息编辑没有关闭"), [this] { return w_.screen(QStringLiteral("员工信息编辑")) == nullptr; }) &&
              w_.reach(step, QStringLiteral("关闭员工信息编辑后焦点没有回到员工档案的新增"), [browser] {
                  QWidget* f = QApplication::focusWidget();
                  return f && f->objectName() == QStringLiteral("comAdd") && browser->isAncestorOf(f) && browser->isActiveWindow();
              }) &&
              w_.tabTo(step, QStringLiteral("MSFlexGrid1")) &&
              rowOf(step, browser->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1")), kStaff) &&
              w_.tabTo(step, QStringLiteral("comRG"))))
            return false;
        // 员工入岗 waits in its own loop: its keys are sent from there.
        QString to;
        bool typed = false;
        // An early return leaves typed false and to empty, and the test after the dialog reports
        // either as a failed transfer.
        w_.whenModal([this, step, held, &to, &typed] {
            if (!(w_.tabTo(step, QStringLiteral("comOK")) && w_.key(step, Qt::Key_Return) &&
                  w_.reach(step, QStringLiteral("部门树打开时没有焦点"), [] { return focused(QStringLiteral("TreeView1")); }) &&
                  downTo(step, kDeptName) && w_.key(step, Qt::Key_Return) && w_.tabTo(step, QStringLiteral("Combo1"))))
                return;
            // If the focus is not on a combo box the cast gives null, the loop is skipped and to
            // stays empty, which fails the step below.
            auto* posts = qobject_cast<QComboBox*>(QApplication::focusWidget());
            // Down is pressed while nothing is chosen or the held post is shown. If the list
            // starts at -1 and the held post is entry 0, the first Down reaches 0, the second
            // reaches 1, and the loop stops. The limit of 10 ends it when no other post turns up.
            for (int i = 0; posts && i < 10 && (posts->currentIndex() < 0 || posts->currentData().toString() == held); ++i)
                if (!w_.key(step, Qt::Key_Down))
                    return;
            // The entry's data, not its visible text, is the post code, so it can be compared with
            // 岗位编号.
            to = posts ? posts->currentData().toString() : QString();
            typed = w_.tabTo(step, QStringLiteral("cmdSave")) && w_.key(step, Qt::Key_Space);
        });
        w_.answer(step, QStringLiteral("员工入岗/调岗处理成功"));
        // The focus is already on comRG from the last Tab above, so Space opens the dialog and the
        // callback runs within this call.
        if (!(w_.key(step, Qt::Key_Space) && w_.allAnswered(step)))
            return false;
        if (!typed || to.isEmpty() || to == held ||
            count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = ? AND 岗位编号 = ?"), {kStaff, to}) != 1) {
            w_.fail(step, QStringLiteral("员工没有调到新岗位"));
            return false;
        }
        // The new post adds a holding and a log entry. 员工档案 is updated in place and so gains no
        // row.
        return rowsAsAsked(step, {{QStringLiteral("岗位员工new"), 1}, {QStringLiteral("员工岗位调动信息"), 1}});
    }

    bool rowOf(const QString& step, FlexGrid* grid, const QString& text) { return ArrowsToRow(w_, step, grid, text); }

    // 员工档案: the department chosen again (Space lists it anew), the employee's row, 离职; in its panel the kind and
    // a reason typed, 确定, both questions answered 是.
    bool leave()
    {
        const QString step = QStringLiteral("人事 step 7: 离职");
        QWidget* browser = w_.screen(QStringLiteral("员工档案"));
        // The browser is still open from the earlier steps, so the menu only has to bring the
        // focus back into it. The wait also tests browser for null, and the parts of the chain
        // that use the pointer come after it.
        if (!(w_.runMenu(step, QStringLiteral("芸台"), QStringLiteral("员工档案信息")) &&
              w_.reach(step, QStringLiteral("员工档案没有得到焦点"), [browser] {
                  QWidget* f = QApplication::focusWidget();
                  return browser && f && browser->isAncestorOf(f);
              }) &&
              w_.tabTo(step, QStringLiteral("TreeView1")) && downTo(step, kDeptName) && w_.key(step, Qt::Key_Space) &&
              w_.tabTo(step, QStringLiteral("MSFlexGrid1")) &&
              rowOf(step, browser->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1")), kStaff) &&
              w_.tabTo(step, QStringLiteral("Command5")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("离职面板打开时没有焦点"), [browser] {
                  QWidget* f = QApplication::focusWidget();
                  // The panel is a child of the browser, not a dialog, so the keys carry on in
                  // sequence without a modal callback.
                  auto* panel = browser->findChild<QWidget*>(QStringLiteral("Picture1"));
                  return f && panel && panel->isVisible() && panel->isAncestorOf(f);
              }) &&
              w_.tabTo(step, QStringLiteral("Combo1")) && w_.type(step, QStringLiteral("辞职")) && w_.tabTo(step, QStringLiteral("Text2")) &&
              w_.type(step, QStringLiteral("个人原因")) &&
              w_.press(step, QStringLiteral("Command6"), {QStringLiteral("是否要将 ") + kStaff, QStringLiteral("确认是否要将 ") + kStaff})))
            return false;
        // A holding is open while its 离岗日期 is null. The hire and the transfer each added a holding
        // for this employee, and neither may still be open.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = ? AND 离岗日期 IS NULL"), {kStaff}) != 0) {
            w_.fail(step, QStringLiteral("离职后仍在岗"));
            return false;
        }
        // The leave is logged as a move out of the post.
        return rowsAsAsked(step, {{QStringLiteral("员工岗位调动信息"), 1}});
    }

    // Static, so that lambdas which capture nothing can call it.
    static bool focused(const QString& name) { return HasFocus(name); }

    // 班次设置: 新增, code, name, the times typed, 保存.
    bool shift()
    {
        const QString step = QStringLiteral("人事 step 5: 班次设置");
        // Only the hours, 08 and 17, are typed into the time boxes. The check below expects
        // 08:00:00 and 17:00:00, so minutes and seconds must stay at zero.
        if (!(openScreen(step, QStringLiteral("排班管理"), QStringLiteral("班次设置"), QStringLiteral("班次设置")) &&
              w_.tabTo(step, QStringLiteral("Command7")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("新增后焦点不在班次代号"), [] { return focused(QStringLiteral("Text3")); }) &&
              w_.type(step, kShift) && w_.tabTo(step, QStringLiteral("Text4")) && w_.type(step, QStringLiteral("键盘班")) &&
              w_.tabTo(step, QStringLiteral("DTPicker2")) && w_.type(step, QStringLiteral("08")) &&
              w_.tabTo(step, QStringLiteral("DTPicker3")) && w_.type(step, QStringLiteral("17")) &&
              w_.press(step, QStringLiteral("Command9"))))
            return false;
        if (count(QStringLiteral("SELECT COUNT(*) FROM 班次设置 WHERE 班次代号 = ? AND 班次名称 = ? AND 上班时间 = ? AND 下班时间 = ?"),
                  {kShift, QStringLiteral("键盘班"), QStringLiteral("08:00:00"), QStringLiteral("17:00:00")}) != 1) {
            w_.fail(step, QStringLiteral("班次没有按键入的时间存入"));
            return false;
        }
        return rowsAsAsked(step, {{QStringLiteral("班次设置"), 1}});
    }

    // 班组设置: the new department from the ▼ picker by keys, 新增类别, code, name, 保存; the category from the
    // tree, 新增班组, its boxes and colour, 保存.
    bool team()
    {
        const QString step = QStringLiteral("人事 step 5b: 班组设置");
        if (!(openScreen(step, QStringLiteral("排班管理"), QStringLiteral("班组设置"), QStringLiteral("班组设置")) &&
              w_.tabTo(step, QStringLiteral("Command6")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("部门树打开时没有焦点"), [] { return focused(QStringLiteral("TreeView2")); }) &&
              downTo(step, kDeptName) && w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有选定部门，焦点没有回到▼"), [this] {
                  // The text is read as a property, which works whatever class Text9 is, and
                  // contains() allows the box to show more than the bare name.
                  QWidget* dept = w_.screen(QStringLiteral("班组设置"))->findChild<QWidget*>(QStringLiteral("Text9"));
                  return focused(QStringLiteral("Command6")) && dept->property("text").toString().contains(kDeptName);
              }) &&
              w_.press(step, QStringLiteral("Command7")) && w_.tabTo(step, QStringLiteral("Text1")) && w_.type(step, kCategory) &&
              w_.tabTo(step, QStringLiteral("Text2")) && w_.type(step, QStringLiteral("键盘类")) && w_.press(step, QStringLiteral("Command2"))))
            return false;
        // Checked before going on, because the team is added under this category, found in the
        // tree by its code.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 班组类别 WHERE 班组类别编号 = ?"), {kCategory}) != 1) {
            w_.fail(step, QStringLiteral("班组类别没有存入"));
            return false;
        }
        // Command2 saves here as it did for the category. What it saves follows from the button
        // pressed before it: Command7 for a category, Command1 for a team.
        if (!(w_.tabTo(step, QStringLiteral("TreeView1")) && downTo(step, kCategory) && w_.press(step, QStringLiteral("Command1")) &&
              w_.tabTo(step, QStringLiteral("Text4")) && w_.type(step, kTeam) && w_.tabTo(step, QStringLiteral("Text5")) &&
              w_.type(step, QStringLiteral("键盘组")) && w_.tabTo(step, QStringLiteral("Text6")) && w_.type(step, QStringLiteral("8")) &&
              w_.tabTo(step, QStringLiteral("Text7")) && w_.type(step, QStringLiteral("1")) &&
              w_.tabTo(step, QStringLiteral("Option1_0")) && w_.key(step, Qt::Key_Space) && w_.press(step, QStringLiteral("Command2"))))
            return false;
        if (count(QStringLiteral("SELECT COUNT(*) FROM 班组设置 WHERE 班组编号 = ?"), {kTeam}) != 1) {
            w_.fail(step, QStringLiteral("班组没有存入"));
            return false;
        }
        // The rows are compared once for both saves, so the category and the team appear together.
        return rowsAsAsked(step, {{QStringLiteral("班组类别"), 1}, {QStringLiteral("班组设置"), 1}});
    }

    // 考勤数据读取 (its menu item is hidden: the screen is opened by the command the item runs, the rest by
    // keys): a group chosen by the arrows, 连接考勤服务器 and the clock file's path typed into the file
    // dialog, 读取, 数据核对 (the stranger's code listed as unmatched), 导入考勤数据 answered 是: the new
    // employee's two punches are stored, the stranger's are not.
    bool clockImport()
    {
        const QString step = QStringLiteral("人事 step 5c: 考勤数据读取");
        if (!folder_.isValid()) {
            w_.fail(step, QStringLiteral("没有临时文件夹"));
            return false;
        }
        if (!RunMenuCommand(QStringLiteral("考勤数据读取")) ||
            !w_.reach(step, QStringLiteral("考勤数据读取没有打开"), [this] { return w_.screen(QStringLiteral("考勤数据读取")) != nullptr; }))
            return false;
        QWidget* form = w_.screen(QStringLiteral("考勤数据读取"));
        auto* from = form->findChild<QDateTimeEdit*>(QStringLiteral("DTPicker1"));
        auto* to = form->findChild<QDateTimeEdit*>(QStringLiteral("DTPicker2"));
        // Choosing the group is what sets the two dates, so they are read only after this key.
        if (!(w_.tabTo(step, QStringLiteral("Combo1")) && w_.key(step, Qt::Key_Down)))
            return false;
        // The punches on the first day of the period the group gave.
        const QDate day = from->date();
        // A period of one day, with both dates equal, is accepted; only an invalid start or one
        // after the end is refused.
        if (!day.isValid() || day > to->date()) {
            w_.fail(step, QStringLiteral("选择考勤类型后时段不对"));
            return false;
        }
        const QString path = folder_.filePath(QStringLiteral("clock.txt"));
        {
            // The inner block closes the file, and so flushes it, before the screen is asked to
            // read it.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                w_.fail(step, QStringLiteral("写不了考勤记录文件"));
                return false;
            }
            const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
            // Each line holds code, name and time, such as K901,李键,2024-06-03 08:01:00 for a
            // period starting that day. Two lines are the employee's and one belongs to the
            // unknown code Z999.
            file.write(QStringLiteral("%1,李键,%2 08:01:00\r\nZ999,生人,%2 08:02:00\r\n%1,李键,%2 17:03:00\r\n")
                           .arg(kStaff, d)
                           .toUtf8());
        }
        bool chosen = false;
        // Set up before the Space that opens the file dialog, for the same reason as the message
        // answers; chosen reports whether the path was accepted.
        NameFileInNextDialog(w_, step, path, chosen);
        if (!(w_.tabTo(step, QStringLiteral("Command1")) && w_.key(step, Qt::Key_Space) && w_.allAnswered(step)))
            return false;
        if (!chosen) {
            w_.fail(step, QStringLiteral("文件对话框没有按键选定 %1").arg(path));
            return false;
        }
        auto* unmatched = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid2"));
        auto* read = form->findChild<QAbstractItemView*>(QStringLiteral("MSFlexGrid1"));
        // The two grids are counted differently. The model of the first gives 3 for three records,
        // while Rows() of the second includes the heading, so 2 means one unmatched code, found in
        // row 1.
        if (!(w_.reach(step, QStringLiteral("选定文件后焦点没有回到连接考勤服务器"), [] { return focused(QStringLiteral("Command1")); }) &&
              w_.press(step, QStringLiteral("Command2")) &&
              w_.reach(step, QStringLiteral("读取没有列出三条记录"), [read] { return read->model()->rowCount() == 3; }) &&
              w_.press(step, QStringLiteral("Command5"), {QStringLiteral("数据核对结束")}) &&
              w_.reach(step, QStringLiteral("数据核对没有列出未匹配的工号"),
                       [unmatched] { return unmatched->Rows() == 2 && unmatched->TextMatrix(1, 1) == QStringLiteral("Z999"); }) &&
              w_.press(step, QStringLiteral("Command3"), {QStringLiteral("确定要导入考勤数据吗"), QStringLiteral("数据导入成功")})))
            return false;
        // The range runs from midnight up to but not including the next midnight, which takes in
        // both 08:01 and 17:03.
        if (count(QStringLiteral("SELECT COUNT(*) FROM 考勤机数据 WHERE CodeNo = ? AND 时间 >= ? AND 时间 < ?"),
                  {kStaff, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))}) != 2) {
            w_.fail(step, QStringLiteral("两次打卡没有存入"));
            return false;
        }
        // Had the line for Z999 been stored as well, the table would have gained 3 rows instead of
        // 2.
        return rowsAsAsked(step, {{QStringLiteral("考勤机数据"), 2}});
    }

    // 人事信息查询: 部门名称 等于 the new department ticked in its panel by keys, 添加, 筛选; 输出EXCEL, a column unticked by Space in the
    // chooser, the path typed, 确定. A query writes nothing.
    bool queryExported()
    {
        const QString step = QStringLiteral("人事 step 6: 查询并导出");
        if (!folder_.isValid()) {
            w_.fail(step, QStringLiteral("没有临时文件夹"));
            return false;
        }
        // Tabs to the named box and presses Down until its current text matches. The last
        // argument, for instance "Combo2 部门名称", names the choice.
        const auto choose = [this, step](const QString& box, const QString& text) {
            return w_.tabTo(step, box) &&
                   DownToChoice(w_, step, [text](const QComboBox& b) { return b.currentText() == text; }, box + u' ' + text);
        };
        if (!(openScreen(step, QStringLiteral("芸台"), QStringLiteral("人事信息查询"), QStringLiteral("人事信息查询")) &&
              choose(QStringLiteral("Combo2"), QStringLiteral("部门名称")) &&
              w_.tabTo(step, QStringLiteral("Label13")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("部门面板打开时焦点不在部门树"), [] {
                  QWidget* f = QApplication::focusWidget();
                  return f && f->objectName() == QStringLiteral("TreeView1") && f->isVisible();
              }) &&
              downTo(step, kDeptName) && w_.key(step, Qt::Key_Space) && w_.press(step, QStringLiteral("Label14")) &&
              w_.reach(step, QStringLiteral("确定后焦点没有回到…"), [] {
                  QWidget* f = QApplication::focusWidget();
                  return f && f->objectName() == QStringLiteral("Label13");
              }) &&
              w_.press(step, QStringLiteral("Image3")) && w_.press(step, QStringLiteral("Label1"))))
            return false;
        QWidget* form = w_.screen(QStringLiteral("人事信息查询"));
        auto* grid = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
        // One heading row and one employee make 2, as the new department has a single member.
        if (!w_.reach(step, QStringLiteral("筛选没有列出新员工"), [grid] { return grid->Rows() == 2; }))
            return false;
        // The path is typed without an extension and the file is looked for with .xlsx, so the
        // export has to add it.
        const QString typed = folder_.filePath(QStringLiteral("staff-query"));
        const QString written = typed + QStringLiteral(".xlsx");
        FlexGrid* chooser = nullptr;
        if (!(w_.press(step, QStringLiteral("Label9")) && w_.reach(step, QStringLiteral("导出窗口没有打开"), [&chooser] {
                  for (QWidget* w : QApplication::topLevelWidgets())
                      if (w->objectName() == QStringLiteral("frmToExcel") && w->isVisible()) {
                          // The window manager's part: a new window gets the focus (xvfb runs none).
                          w->activateWindow();
                          chooser = w->findChild<FlexGrid*>(QStringLiteral("Grid1"));
                          return true;
                      }
                  return false;
              }) &&
              w_.reach(step, QStringLiteral("导出窗口没有得到焦点"), [] {
                  QWidget* f = QApplication::focusWidget();
                  return f && f->window()->objectName() == QStringLiteral("frmToExcel");
              }) &&
              w_.tabTo(step, QStringLiteral("Grid1"))))
            return false;
        // The column is noted before Space, so the test still looks at the right one should the
        // key move the cursor.
        const int col = chooser->Col();
        // Ctrl+A makes the typed path replace any text already in the box. The file test builds a
        // new QFileInfo each time, so no old size is reused, and a missing file counts as size 0
        // just like an empty one.
        if (!(w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("空格没有取消这一列"), [chooser, col] { return chooser->TextMatrix(1, col).isEmpty(); }) &&
              w_.tabTo(step, QStringLiteral("Text1(0)")) && w_.key(step, Qt::Key_A, Qt::ControlModifier) && w_.type(step, typed) &&
              w_.press(step, QStringLiteral("Command2")) &&
              w_.reach(step, QStringLiteral("没有写出 %1").arg(written), [written] { return QFileInfo(written).size() > 0; }) &&
              w_.reach(step, QStringLiteral("导出后焦点没有回到人事信息查询"), [form] {
                  QWidget* f = QApplication::focusWidget();
                  return f && form->isAncestorOf(f);
              })))
            return false;
        return rowsAsAsked(step, {});
    }

    inline static const QString kDept = QStringLiteral("K9");
    inline static const QString kDeptName = QStringLiteral("键盘部");
    inline static const QString kPostName = QStringLiteral("键盘员");
    inline static const QString kStaff = QStringLiteral("K901");
    // The same text as the department's code. They do not clash, because shifts are stored in a
    // table of their own.
    inline static const QString kShift = QStringLiteral("K9");
    inline static const QString kCategory = QStringLiteral("K9A");
    inline static const QString kTeam = QStringLiteral("K9A1");

    KeyboardWalk& w_;
    // Must stay above rows_: members are built in the order declared, and rows_ is constructed
    // from *db_.
    std::unique_ptr<Database> db_;
    TableCensus rows_;
    // Holds the clock file and the exported workbook. The folder and its contents are removed when
    // the object is destroyed.
    QTemporaryDir folder_;
};

} // namespace

bool DoThePersonnelByKeys(KeyboardWalk& walk)
{
    // The temporary object lives until run() has returned, and its database handle and folder go
    // with it. The rows stay: no step deletes the department, posts, shift, team or punches it
    // added.
    return PersonnelSteps(walk).run();
}
