/*
 * Walks the whole payroll office by key presses, from a new pay item to money on a card, then
 * three set-up screens for bonus forms and approval paths. A run first picks the approver, the
 * department and the employee from the seeded data, then goes through ten steps in a fixed order,
 * since the steps up to the payout build on what earlier ones stored. Keys go in through the walk,
 * while a database connection of its own reads back what the screens saved. A step ends by
 * comparing the rows added per table with the rows it asked for. The first failure is named, and
 * the steps after it are not run.
 */
#include "keyboard_payroll_steps.h"

#include "keyboard_pay_steps.h"
#include "keyboard_walk_aids.h"

#include "platform/Connections.h"
#include "platform/Database.h"
#include "platform/screens/FlexGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// Carries the choices and results that pass from step to step: who approves, whose pay moves, and
// the number of the payslip made on the way. One object serves one run, because the steps create
// records under fixed numbers (0090, JP01, T00, K9) and count them as new; a database that already
// holds them does not fit the checks.
class OfficeSteps {
public:
    // The database is opened before the row census, which dereferences it. Members are initialised
    // in the order they are declared, not in the order written here, so db_ has to stay declared
    // ahead of rows_.
    explicit OfficeSteps(KeyboardWalk& walk) : w_(walk), db_(Database::open(walk.connection())), rows_(*db_) {}

    // Reads the seeded data first, before any key is pressed, and keeps what the steps share in
    // the fields. A failure here is reported as step 0, so that a lack of seeded data can be told
    // from a screen that does not obey its keys.
    bool run()
    {
        // The path's one step: the post that approves the seeded type's payslips first, whose holder logs in.
        const auto first = db_->row(QStringLiteral("SELECT 部门代号, 岗位代号 FROM 工资审批路径 WHERE 工资单类别编号 = ? AND 终止日期 IS NULL "
                                                   "ORDER BY 审批环节序号") + db_->limit(1),
                                    {kSeededType});
        // Without an open approval step of the seeded type there is no post to put on the new
        // type's path, and nobody who could approve the payslip in step 6, so the run ends here.
        if (!first) {
            w_.fail(QStringLiteral("工资 step 0"), QStringLiteral("没有工资审批路径"));
            return false;
        }
        // This department and post are used three times: for the new payslip type's approval path,
        // for the contract approval path and for the record change path. The post also keeps its
        // holders out of the choice of the employee below.
        approverDept_ = first->text(u"部门代号");
        approverPost_ = first->text(u"岗位代号");
        // The type's scope: the department of the most holders of a main post.
        scopeDept_ = db_->scalar(QStringLiteral("SELECT p.职能部门代号 FROM 岗位员工new h INNER JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                                                "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL GROUP BY p.职能部门代号 "
                                                "ORDER BY COUNT(*) DESC, p.职能部门代号") + db_->limit(1))
                         .toString();
        // The employee whose pay moves to the new type: a main holder there, neither the approver nor a clerk, his name
        // his own (快速定位 finds him by it).
        today_ = GetServerDate(*db_).date();
        // The name is compared as a part of other names, not as a whole: a name AB that also
        // occurs inside another employee's ABC counts 2 and is passed over, since a search for AB
        // could stop at the wrong row. He must also be on the seeded type with no end date,
        // because step 4 ends exactly that entry. Of those who fit, the highest number is taken,
        // so repeated runs on the same data choose the same employee.
        const auto mover = db_->row(QStringLiteral("SELECT e.工号, e.姓名 FROM 岗位员工new h INNER JOIN 岗位信息new p ON p.岗位代号 = h.岗位代号 "
                                                   "INNER JOIN 员工档案 e ON e.工号 = h.员工代号 WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL "
                                                   "AND p.职能部门代号 = ? AND p.岗位代号 <> ? "
                                                   "AND NOT EXISTS (SELECT 1 FROM 工资事务处理人设置 c WHERE c.员工编号 = e.工号) "
                                                   "AND (SELECT COUNT(*) FROM 员工档案 o WHERE o.姓名 LIKE '%' || e.姓名 || '%') = 1 "
                                                   "AND EXISTS (SELECT 1 FROM 工资单类型对应员工 r WHERE r.员工编号 = e.工号 AND r.工资单类型编号 = ? "
                                                   "AND r.终止日期 IS NULL) ORDER BY e.工号 DESC") + db_->limit(1),
                                    {scopeDept_, approverPost_, kSeededType});
        // The seeded data may have nobody who meets all the conditions; the steps from the roster
        // on are about this one employee, so there is nothing to go on with.
        if (!mover) {
            w_.fail(QStringLiteral("工资 step 0"), QStringLiteral("覆盖部门里没有可调的员工"));
            return false;
        }
        mover_ = mover->text(u"工号");
        moverName_ = mover->text(u"姓名");
        // The order follows the data: the structure needs the item, the roster needs the structure
        // and the type, the payslip needs the roster, and approval and payout need the payslip's
        // number. && stops at the first step that returns false, so no step works on what a failed
        // one left behind.
        return payItem() && structure() && payslipType() && roster() && payslip() && approve() && payout() && bonusForm() && approvalPath() &&
               recordChangePath();
    }

private:
    // The map gives, for each table a step adds rows to, how many rows it should have added. It is
    // asked at the end of a step, once the step's own queries have shown that the right values
    // were stored; an empty map stands for no added rows.
    bool rowsAsAsked(const QString& step, const std::map<QString, qint64>& asked) { return rows_.rowsAsAsked(w_, step, asked); }
    // Reads the first value of the query as a number, so it serves for a COUNT(*) as well as for a
    // single column such as a flag or a display order. A null or missing value becomes 0, which
    // makes a comparison with 1 fail instead of passing by accident.
    qint64 count(const QString& sql, const SqlParams& params = {}) { return db_->scalar(sql, params).toLongLong(); }
    bool openScreen(const QString& step, const QString& item, const QString& caption)
    {
        return OpenScreen(w_, step, QStringLiteral("工资管理"), item, caption);
    }
    // Builds the text by which a department is looked for in the trees: its code, a blank and its
    // name. The name is read from the database, so the walk follows whatever the seeded company
    // calls its departments.
    QString departmentText(const QString& code)
    {
        return code + u' ' + db_->scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {code}).toString();
    }
    // Hands the condition back so that a check can stand inside an && chain among the key presses.
    // The text in `why` is built by the caller before the call, even when the condition holds, so
    // whatever it reads must be valid by then.
    bool check(const QString& step, bool holds, const QString& why)
    {
        if (!holds)
            w_.fail(step, why);
        return holds;
    }

    // 工资项目设置: 基本工资 made correctable on the payslip; the allowances' category from the tree, 添加, number,
    // name, its kind, 保存; then the new item by the arrows, ▶ to the display order, 保存顺序.
    bool payItem()
    {
        const QString step = QStringLiteral("工资 step 1: 工资项目及顺序");
        // 基本工资 becomes correctable on the payslip: its box ticked, 保存.
        if (!(openScreen(step, QStringLiteral("工资项目设置"), QStringLiteral("工资项目")) && w_.tabTo(step, QStringLiteral("TreeView1")) &&
              DownTo(w_, step, QStringLiteral("0001 基本工资")) && w_.tabTo(step, QStringLiteral("Check2")) && w_.key(step, Qt::Key_Space) &&
              w_.press(step, QStringLiteral("Command1_4"))))
            return false;
        // count() reads the flag itself here, not a number of rows. Step 5 corrects this item's
        // amount on the payslip with F2, which is why the item is made correctable at the very
        // start.
        if (!check(step, count(QStringLiteral("SELECT 允许修改 FROM 工资项目 WHERE 项目编号 = ?"), {QStringLiteral("0001")}) == 1,
                   QStringLiteral("基本工资没有改为允许修改")))
            return false;
        // The category node is chosen before 添加, and the check below expects the item to be stored
        // under category 02. The focus is awaited in the number box before typing, since typed
        // text goes to whatever widget has the focus.
        if (!(w_.tabTo(step, QStringLiteral("TreeView1")) && DownTo(w_, step, QStringLiteral("02 津贴补贴")) &&
              w_.tabTo(step, QStringLiteral("Command1_6")) &&
              w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("添加后焦点不在项目编号"), [] { return HasFocus(QStringLiteral("Text1_3")); }) &&
              w_.type(step, kItem) && w_.tabTo(step, QStringLiteral("Text1_4")) && w_.type(step, kItemName) &&
              w_.tabTo(step, QStringLiteral("Option1_0")) &&
              w_.key(step, Qt::Key_Space) && w_.press(step, QStringLiteral("Command1_4"))))
            return false;
        if (!check(step,
                   count(QStringLiteral("SELECT COUNT(*) FROM 工资项目 WHERE 项目编号 = ? AND 项目名称 = ? AND 分类编号 = ? AND 对应属性 = 0"),
                         {kItem, kItemName, QStringLiteral("02")}) == 1,
                   QStringLiteral("工资项目没有按键入的存入")))
            return false;
        // Taken after the item is stored but before it is given a place, so it counts the items
        // that already have a display order. With 12 of them, the new item must be saved with
        // order 13. The row count that follows asks for one new row only, since the change to 0001
        // altered an existing one.
        const qint64 shown = count(QStringLiteral("SELECT COUNT(*) FROM 工资项目 WHERE 顺序 IS NOT NULL"));
        if (!(w_.tabTo(step, QStringLiteral("TreeView1")) && DownTo(w_, step, kItem + u' ' + kItemName) &&
              w_.press(step, QStringLiteral("Command4")) &&
              w_.press(step, QStringLiteral("Command2"), {QStringLiteral("保存顺序成功")})))
            return false;
        return check(step, count(QStringLiteral("SELECT 顺序 FROM 工资项目 WHERE 项目编号 = ?"), {kItem}) == shown + 1,
                     QStringLiteral("新项目没有排在显示顺序的最后")) &&
               rowsAsAsked(step, {{QStringLiteral("工资项目"), 1}});
    }

    // 工资结构设置: 编辑结构名称, 新增, number and name, 保存; the new structure by the arrows, 基本工资 and the new
    // item added; 基本工资's 标准 typed; every line's 发放日期 set at once; the new item's formula typed into its
    // editor; 保存.
    bool structure()
    {
        const QString step = QStringLiteral("工资 step 2: 工资结构及公式");
        if (!(openScreen(step, QStringLiteral("工资结构设置"), QStringLiteral("工资结构设置")) &&
              w_.press(step, QStringLiteral("Command7")) && w_.press(step, QStringLiteral("Command8")) &&
              w_.reach(step, QStringLiteral("新增后焦点不在工资结构编号"), [] { return HasFocus(QStringLiteral("Text1")); }) &&
              w_.type(step, kStructure) && w_.tabTo(step, QStringLiteral("Text2")) && w_.type(step, kStructureName) &&
              w_.press(step, QStringLiteral("Command9"))))
            return false;
        // The id is needed to pick the structure in the combo box, whose entries carry it as their
        // data. A structure that was not stored gives 0, and the check on the next statement stops
        // the step before any entry is looked for.
        const qint64 structureId =
            db_->scalar(QStringLiteral("SELECT ID FROM 工资结构 WHERE 结构编号 = ? AND 结构名称 = ?"), {kStructure, kStructureName}).toLongLong();
        if (!(check(step, structureId != 0, QStringLiteral("工资结构没有存入")) && w_.tabTo(step, QStringLiteral("Combo2")) &&
              DownToChoice(w_, step, [structureId](const QComboBox& b) { return b.currentData().toLongLong() == structureId; },
                           kStructureName)))
            return false;
        QWidget* form = w_.screen(QStringLiteral("工资结构设置"));
        auto* grid = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
        // Tabs back to the item list on each call, because pressing Command1 takes the focus away
        // from it. The order of the calls matters: 0001 is added first and so stands in column 1,
        // the new item in column 2, and the cell positions further down rely on that.
        const auto addLine = [&](const QString& entry) {
            return w_.tabTo(step, QStringLiteral("List1")) && DownTo(w_, step, entry) && w_.press(step, QStringLiteral("Command1"));
        };
        // Items are the columns of this grid and their properties the rows. Three columns are the
        // one with the row titles plus the two added items.
        if (!(addLine(QStringLiteral("0001 基本工资")) && addLine(kItem + u' ' + kItemName) &&
              w_.reach(step, QStringLiteral("两个项目没有加入结构"), [grid] { return grid->Cols() == 3; })))
            return false;
        // The grid by Tab: 基本工资's 标准 (row 7), Space opens its editor, the amount, Tab.
        const auto toCell = [&](int row, int col) { return ArrowsToCell(w_, step, grid, row, col); };
        // The typed 3200 has to come back as 3200.00, which shows that the grid took the value and
        // did not merely close the editor. Waiting for the focus as well matters, because the next
        // arrow keys are meant for the grid.
        if (!(toCell(7, 1) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("标准的编辑框没有得到焦点"), [] { return HasFocus(QStringLiteral("Text4")); }) &&
              w_.type(step, QStringLiteral("3200")) && w_.key(step, Qt::Key_Tab) &&
              w_.reach(step, QStringLiteral("Tab 没有把标准写入表格、焦点回到表格"),
                       [grid] { return grid->TextMatrix(7, 1) == QStringLiteral("3200.00") && HasFocus(QStringLiteral("MSFlexGrid1")); })))
            return false;
        // 发放日期 (row 8): Space shows its list, 统一设置 ticked, the first day chosen by an arrow.
        if (!(toCell(8, 1) && w_.key(step, Qt::Key_Space) && w_.tabTo(step, QStringLiteral("Check2")) && w_.key(step, Qt::Key_Space) &&
              w_.tabTo(step, QStringLiteral("List3")) && w_.key(step, Qt::Key_Down) &&
              w_.reach(step, QStringLiteral("发放日期没有统一设置、焦点没有回到表格"), [grid] {
                  // Only the cell in column 1 was opened, so a 1 in column 2 as well proves that
                  // the day was set for both items. Step 5 builds the payslip for day 1, and these
                  // two cells are what ties the structure to that day.
                  return grid->TextMatrix(8, 1) == QStringLiteral("1") && grid->TextMatrix(8, 2) == QStringLiteral("1") &&
                         HasFocus(QStringLiteral("MSFlexGrid1"));
              })))
            return false;
        // 公式 (row 9) of the new item: Space shows 公式…, its editor takes the typed formula, 确定.
        bool typed = false;
        // Has to be set before the key that opens the formula editor: a modal dialog runs its own
        // loop, and the call that opened it does not return until it is closed. `typed` is
        // captured by reference and stays false if the dialog does not come up or one of its keys
        // fails, so the check after it covers both.
        w_.whenModal([this, step, &typed] {
            if (!w_.tabTo(step, QStringLiteral("Text2")))
                return;
            // Line by line, Enter between.
            const QStringList lines = kFormula.split(u'\n');
            // The formula has five lines, so Enter is pressed four times; the last line is
            // followed by the save button instead. The first key that fails leaves the function,
            // and `typed` stays false.
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (!(w_.type(step, lines[i]) && (i + 1 == lines.size() || w_.key(step, Qt::Key_Return))))
                    return;
            typed = w_.tabTo(step, QStringLiteral("cmdSave_0")) && w_.key(step, Qt::Key_Space);
        });
        // The formula dialog comes up and is answered within this statement, by the keys handed to
        // whenModal above. Column 2 is the new item, so the base pay keeps its plain amount.
        if (!(toCell(9, 2) && w_.key(step, Qt::Key_Space) && w_.press(step, QStringLiteral("Command11"))))
            return false;
        // The formula was typed with the item's name in brackets, yet the cell must contain 0001:
        // the name has been turned into the item's number. This is checked before saving, so a
        // formula that was not taken over is reported as such and not as a failed save.
        if (!check(step, typed && grid->TextMatrix(9, 2).contains(QStringLiteral("0001")), QStringLiteral("公式没有按键写入")) ||
            !w_.press(step, QStringLiteral("Command5"), {QStringLiteral("操作成功")}))
            return false;
        // One query per item: the base pay must hold the amount 3200 and day 1, the new item a
        // formula that refers to 0001. Together they cover the three things typed or chosen in the
        // grid.
        if (!check(step,
                   count(QStringLiteral("SELECT COUNT(*) FROM 工资结构明细 WHERE 结构ID = ? AND 项目编号 = ? AND 金额 = 3200 AND 发放日期 = 1"),
                         {structureId, QStringLiteral("0001")}) == 1 &&
                       count(QStringLiteral("SELECT COUNT(*) FROM 工资结构明细 WHERE 结构ID = ? AND 项目编号 = ? AND 公式 LIKE ?"),
                             {structureId, kItem, QStringLiteral("%0001%")}) == 1,
                   QStringLiteral("结构的标准、发放日期或公式没有存入")))
            return false;
        return rowsAsAsked(step, {{QStringLiteral("工资结构"), 1}, {QStringLiteral("工资结构明细"), 2}});
    }

    // 工资单类型设置: 新增, number and name, 保存; 覆盖部门范围及员工类别设置: a department ticked by Space, every
    // staff and post category, 确定; the path's step: the department from the "…" tree, the post from the
    // "…" list, 保存.
    bool payslipType()
    {
        const QString step = QStringLiteral("工资 step 3: 工资单类型、范围及审批路径");
        if (!(openScreen(step, QStringLiteral("工资单类型设置"), QStringLiteral("工资单类别设置")) &&
              w_.press(step, QStringLiteral("Command1")) && w_.tabTo(step, QStringLiteral("Text1")) && w_.type(step, kType) &&
              w_.tabTo(step, QStringLiteral("Text2")) && w_.type(step, kTypeName) && w_.press(step, QStringLiteral("Command2"))))
            return false;
        // The type has to be there before its scope and its approval path are set, since the rows
        // of both refer to it by its number.
        if (!check(step, count(QStringLiteral("SELECT COUNT(*) FROM 工资单类型 WHERE 类型编号 = ? AND 类型名称 = ?"), {kType, kTypeName}) == 1,
                   QStringLiteral("工资单类型没有存入")))
            return false;
        QWidget* form = w_.screen(QStringLiteral("工资单类别设置"));
        // Makes a condition for reach(), which tests it repeatedly, so the panel and the focus are
        // looked up afresh at each test. It holds only when the panel is visible and the focus
        // lies inside it; a visible panel alone would not do, as the next keys would go elsewhere.
        const auto panelHasFocus = [form](const char* panel) {
            return [form, panel] {
                QWidget* f = QApplication::focusWidget();
                auto* p = form->findChild<QWidget*>(QString::fromLatin1(panel));
                return f && p && p->isVisible() && p->isAncestorOf(f);
            };
        };
        if (!(w_.press(step, QStringLiteral("Command21")) &&
              w_.reach(step, QStringLiteral("覆盖部门范围面板打开时没有焦点"), panelHasFocus("Picture3")) &&
              w_.tabTo(step, QStringLiteral("TreeView2")) && DownTo(w_, step, departmentText(scopeDept_)) && w_.key(step, Qt::Key_Space) &&
              w_.tabTo(step, QStringLiteral("Check1")) && w_.key(step, Qt::Key_Space) && w_.tabTo(step, QStringLiteral("Check2")) &&
              w_.key(step, Qt::Key_Space)))
            return false;
        // The department ticks its sub-departments with it: what the tree shows ticked is what is stored.
        QStringList ticked;
        // Read while the panel is still open and before 确定. The iterator visits sub-departments at
        // every depth, and the part of the text before the first blank is the code: "0102 Stores"
        // gives 0102.
        for (QTreeWidgetItemIterator it(form->findChild<QTreeWidget*>(QStringLiteral("TreeView2"))); *it; ++it)
            if ((*it)->checkState(0) == Qt::Checked)
                ticked << (*it)->text(0).section(u' ', 0, 0);
        // Space may have fallen on another node or done nothing, so the chosen department must be
        // among the ticked ones before the scope is saved.
        if (!(check(step, ticked.contains(scopeDept_), QStringLiteral("空格没有勾选部门")) && w_.press(step, QStringLiteral("Command22"))))
            return false;
        // Department first, then post, each with its own panel. After Enter the focus must be back
        // on the button that opened the panel, since the tabbing goes on from there. The post is
        // looked for by its code with a blank after it, which keeps a code P1 apart from P10.
        if (!(w_.press(step, QStringLiteral("Command14")) &&
              w_.reach(step, QStringLiteral("部门树打开时没有焦点"), panelHasFocus("Picture1")) &&
              DownTo(w_, step, departmentText(approverDept_)) && w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有选定部门、焦点没有回到…"), [form] {
                  return HasFocus(QStringLiteral("Command14")) && !form->findChild<QWidget*>(QStringLiteral("Picture1"))->isVisible();
              }) &&
              w_.press(step, QStringLiteral("Command15")) &&
              w_.reach(step, QStringLiteral("岗位列表打开时没有焦点"), panelHasFocus("Picture2")) && DownTo(w_, step, approverPost_ + u' ') &&
              w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有选定岗位、焦点没有回到…"), [] { return HasFocus(QStringLiteral("Command15")); }) &&
              w_.press(step, QStringLiteral("Command9"))))
            return false;
        if (!check(step,
                   count(QStringLiteral("SELECT COUNT(*) FROM 工资审批路径 WHERE 工资单类别编号 = ? AND 审批环节序号 = 1 AND 部门代号 = ? "
                                        "AND 岗位代号 = ? AND 终止日期 IS NULL"),
                         {kType, approverDept_, approverPost_}) == 1,
                   QStringLiteral("审批环节没有存入")))
            return false;
        // Both boxes for the categories were ticked as a whole, so one row is expected for each
        // category there is: 6 staff categories in the table mean 6 rows for the type. Counting
        // them here keeps the check right whatever the seeded data holds.
        const qint64 staffCategories = count(QStringLiteral("SELECT COUNT(*) FROM 员工类别"));
        const qint64 postCategories = count(QStringLiteral("SELECT COUNT(*) FROM 岗位类别"));
        QStringList stored;
        for (const SqlRow& r : db_->rows(QStringLiteral("SELECT 部门编号 FROM 工资单类型对应部门范围 WHERE 工资单类型 = ?"), {kType}))
            stored << r.text(u"部门编号");
        // The tree gives its own order and the query asks for none, so both lists are sorted
        // before they are compared. Comparing whole lists shows a department too many as well as
        // one that is lacking.
        ticked.sort();
        stored.sort();
        return check(step, stored == ticked,
                     QStringLiteral("存入的覆盖部门 %1 不是勾选的 %2").arg(stored.join(u' '), ticked.join(u' '))) &&
               rowsAsAsked(step, {{QStringLiteral("工资单类型"), 1},
                                  {QStringLiteral("工资单类型对应部门范围"), ticked.size()},
                                  {QStringLiteral("工资单类型对应员工类别范围"), staffCategories},
                                  {QStringLiteral("工资单类型对应岗位类别范围"), postCategories},
                                  {QStringLiteral("工资审批路径"), 1}});
    }

    // 员工工资福利待遇设定: the new type from the tree (its new employees announced), 当前新增员工, 全部添加确定;
    // 统一设置工资福利: the new structure by the arrows, every post, category and employee, 确定; one member's
    // row, F2 on its 详细 cell, his card number and 全部入卡 in the pay panel, 保存; 工资福利调整 opened and left.
    bool roster()
    {
        const QString step = QStringLiteral("工资 step 4: 工资名册新增及统一设置");
        if (!openScreen(step, QStringLiteral("员工工资福利待遇设定"), QStringLiteral("员工工资福利待遇设定")))
            return false;
        QWidget* form = w_.screen(QStringLiteral("员工工资福利待遇设定"));
        const auto panelHasFocus = [form](const QString& panel) {
            return [form, panel] {
                QWidget* f = QApplication::focusWidget();
                QWidget* p = form->findChild<QWidget*>(panel);
                return f && p && p->isVisible() && p->isAncestorOf(f);
            };
        };
        // An end first: the leaver's pay on the seeded type stops after last month, which makes him new to any other.
        const QDate lastMonthEnd = QDate(today_.year(), today_.month(), 1).addDays(-1);
        // The end date is the day before the first of this month: on 15 March 2024 it is 29
        // February. Choosing a type can bring messages, so allAnswered() is waited for before the
        // next key; otherwise that key would go to a message and not to the screen.
        if (!(w_.tabTo(step, QStringLiteral("TreeView2")) && DownTo(w_, step, kSeededType + u' ') && w_.allAnswered(step) &&
              w_.press(step, QStringLiteral("Command32")) &&
              w_.reach(step, QStringLiteral("快速定位面板打开时焦点不在姓名"), [] { return HasFocus(QStringLiteral("Text22")); }) &&
              w_.type(step, moverName_) && w_.press(step, QStringLiteral("Command33"))))
            return false;
        auto* roster = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
        // The search was made by name, but what counts is the employee number in column 3 of the
        // current row. The check comes before the ending of his pay, so that no other employee's
        // entry is ended.
        if (!check(step, roster->TextMatrix(roster->Row(), 3) == mover_, QStringLiteral("快速定位没有找到 %1").arg(moverName_)))
            return false;
        // Both replies are set before Command29 is pressed, in the order in which they are needed:
        // first the question that names the employee, then the dialog that asks for the date.
        w_.answer(step, QStringLiteral("确认要终止对") + mover_);
        // Ctrl+A selects what the date box already holds, so the typed date replaces it. The &&
        // chain only serves to stop at a key that fails; its result is not used, and the query
        // after the press shows whether the date was stored.
        w_.whenModal([this, step, lastMonthEnd] {
            w_.key(step, Qt::Key_A, Qt::ControlModifier) && w_.type(step, lastMonthEnd.toString(QStringLiteral("yyyy-MM-dd"))) &&
                w_.key(step, Qt::Key_Return);
        });
        if (!w_.press(step, QStringLiteral("Command29")))
            return false;
        if (!check(step,
                   count(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = ? AND 员工编号 = ? AND 终止日期 = ?"),
                         {kSeededType, mover_, lastMonthEnd}) == 1,
                   QStringLiteral("%1 的工资处理没有终止于 %2").arg(mover_, lastMonthEnd.toString(Qt::ISODate))))
            return false;
        // The new type: the leaver announced as its new employee.
        w_.answer(step, QStringLiteral("当月有1个新增员工"));
        // Home is needed because the tree still stands on T01 and the new type T00 lies above it,
        // while DownTo goes downwards. The answer set just before expects the message to say
        // exactly one new employee: the one whose pay was ended a moment ago.
        if (!(w_.tabTo(step, QStringLiteral("TreeView2")) && w_.key(step, Qt::Key_Home) && DownTo(w_, step, kType + u' ' + kTypeName) &&
              w_.allAnswered(step) &&
              w_.press(step, QStringLiteral("Command8")) &&
              w_.reach(step, QStringLiteral("新增员工面板打开时没有焦点"), panelHasFocus(QStringLiteral("Picture6")))))
            return false;
        // Row 0 of the grid is its heading, so two rows mean one new employee. The number read
        // here is what the later checks of the roster are measured by, with two 工资福利待遇 rows per
        // employee, one for each item of the structure.
        auto* fresh = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid3"));
        const int added = fresh->Rows() - 1;
        if (!(check(step, added > 0, QStringLiteral("新增员工面板是空的")) && w_.press(step, QStringLiteral("Command11")) &&
              w_.reach(step, QStringLiteral("全部添加后名册没有列出新增员工"), [roster, added] { return roster->Rows() == added + 1; })))
            return false;
        // The type was created in step 3 and had no employees, so all of its rows must be the ones
        // just added.
        if (!check(step, count(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = ?"), {kType}) == added,
                   QStringLiteral("新增员工没有存入名册")))
            return false;
        // Esc closes the panel with the focus back on its opener; 统一设置工资福利 opens its own.
        const auto escBackTo = [&](const QString& panel, const QString& opener) {
            // Both conditions are awaited together: the panel must be hidden and the focus on the
            // control that opened it. A panel that closes but leaves the focus nowhere would break
            // the keyboard path for the user, and the next Tab here would start from the wrong
            // place.
            return w_.key(step, Qt::Key_Escape) &&
                   w_.reach(step, QStringLiteral("Esc 没有关闭 %1、焦点没有回到 %2").arg(panel, opener), [form, panel, opener] {
                       return !form->findChild<QWidget*>(panel)->isVisible() && HasFocus(opener);
                   });
        };
        if (!(escBackTo(QStringLiteral("Picture6"), QStringLiteral("Command8")) && w_.press(step, QStringLiteral("Command1_0")) &&
              w_.reach(step, QStringLiteral("统一设置面板打开时没有焦点"), panelHasFocus(QStringLiteral("Picture2"))) &&
              w_.tabTo(step, QStringLiteral("Combo1")) &&
              DownToChoice(w_, step, [](const QComboBox& b) { return b.currentText().contains(kStructureName); }, kStructureName) &&
              w_.tabTo(step, QStringLiteral("Check13")) && w_.key(step, Qt::Key_Space) && w_.tabTo(step, QStringLiteral("Check14")) &&
              w_.key(step, Qt::Key_Space) && w_.tabTo(step, QStringLiteral("Check10")) && w_.key(step, Qt::Key_Space) &&
              w_.press(step, QStringLiteral("Command3_0"), {QStringLiteral("统一设置员工福利待遇处理完成")})))
            return false;
        // The roster keeps the structure as one text of number and name, JP01 and 键盘结构 with a
        // blank between. The count has to equal the number of employees added, so an employee who
        // was left out shows up.
        if (!check(step,
                   count(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = ? AND 工资结构 = ?"),
                         {kType, kStructure + u' ' + kStructureName}) == added,
                   QStringLiteral("统一设置没有给每个员工新结构")))
            return false;
        // The first member's card, from his 详细 cell.
        cardHolder_ = roster->TextMatrix(1, 3);
        // With a single new employee the first row is the same person whose pay moved to this
        // type. That matters in step 7, where the card number typed here is expected next to his
        // net pay in the bank file. Ctrl+A again replaces what the card box may hold.
        if (!(escBackTo(QStringLiteral("Picture2"), QStringLiteral("Command1_0")) && w_.tabTo(step, QStringLiteral("MSFlexGrid1")) &&
              ArrowsToRow(w_, step, roster, cardHolder_) &&
              w_.key(step, Qt::Key_Space) && w_.key(step, Qt::Key_F2) &&
              w_.reach(step, QStringLiteral("F2 没有打开工资福利面板"), panelHasFocus(QStringLiteral("Picture3"))) &&
              w_.tabTo(step, QStringLiteral("Text13")) && w_.key(step, Qt::Key_A, Qt::ControlModifier) && w_.type(step, kCard) &&
              w_.tabTo(step, QStringLiteral("Check12")) && w_.key(step, Qt::Key_Space) && w_.press(step, QStringLiteral("Command22"))))
            return false;
        if (!check(step,
                   count(QStringLiteral("SELECT COUNT(*) FROM 工资单类型对应员工 WHERE 工资单类型编号 = ? AND 员工编号 = ? AND 卡号 = ?"),
                         {kType, cardHolder_, kCard}) == 1,
                   QStringLiteral("卡号没有存入")))
            return false;
        // The pay panel closed by Esc, back on the grid; 工资福利调整's panel takes the keys too, and leaves by Esc.
        return escBackTo(QStringLiteral("Picture3"), QStringLiteral("MSFlexGrid1")) && w_.press(step, QStringLiteral("Command1_1")) &&
               w_.reach(step, QStringLiteral("工资福利调整面板打开时没有焦点"), panelHasFocus(QStringLiteral("Picture9"))) &&
               escBackTo(QStringLiteral("Picture9"), QStringLiteral("Command1_1")) &&
               rowsAsAsked(step, {{QStringLiteral("工资单类型对应员工"), added}, {QStringLiteral("工资福利待遇"), 2 * added}});
    }

    // 工资单: day 1 (the structure's pay day), the new type, the month's node, 新建工资单; the formula's 320 on the
    // mover's line; his 基本工资 corrected by F2 to 3300, Tab; 保存工资单, 提交审批.
    bool payslip()
    {
        const QString step = QStringLiteral("工资 step 5: 工资单修改及提交");
        const QString month = today_.toString(QStringLiteral("yyyyMM"));
        if (!BuildPayslipByKeys(w_, step, kType, QStringLiteral("1"), month))
            return false;
        QWidget* form = w_.screen(QStringLiteral("工资单"));
        auto* grid = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
        // Finds a cell by its texts, so the walk does not depend on where the payslip puts its
        // rows and columns. The row is the first with the given text in any column; the heading is
        // sought only in the fixed rows, or in row 0 if there are none. Each part is -1 when it is
        // not found.
        const auto cellOf = [grid](const QString& rowText, const QString& head) {
            int row = -1, col = -1;
            for (int r = 0; r < grid->Rows() && row < 0; ++r)
                for (int c = 0; c < grid->Cols() && row < 0; ++c)
                    if (grid->TextMatrix(r, c) == rowText)
                        row = r;
            for (int r = 0; r < std::max(1, grid->FixedRows()) && col < 0; ++r)
                for (int c = 0; c < grid->Cols() && col < 0; ++c)
                    if (grid->TextMatrix(r, c) == head)
                        col = c;
            return std::pair{row, col};
        };
        const std::pair<int, int> baseCell = cellOf(mover_, QStringLiteral("基本工资"));
        const int line = baseCell.first, base = baseCell.second;
        const int allowance = cellOf(mover_, kItemName).second;
        // The order of the two checks matters: the second reads the grid at these positions, so it
        // may run only when all of them were found. The amount is the formula at work: 3200 is
        // above 3000, so a tenth of it, 320.00, is due.
        if (!check(step, line > 0 && base > 0 && allowance > 0, QStringLiteral("工资单上没有 %1 的基本工资和%2").arg(mover_, kItemName)) ||
            !check(step, grid->TextMatrix(line, allowance) == QStringLiteral("320.00"),
                   QStringLiteral("公式算出的%1是 %2，不是 320.00").arg(kItemName, grid->TextMatrix(line, allowance))))
            return false;
        // The new amount is typed over the selected old one and must show as 3300.00 with the
        // focus back on the grid before the payslip is saved.
        if (!(ArrowsToCell(w_, step, grid, line, base) && w_.key(step, Qt::Key_F2) &&
              w_.reach(step, QStringLiteral("F2 没有打开基本工资的编辑框"), [] { return HasFocus(QStringLiteral("Text4")); }) &&
              w_.key(step, Qt::Key_A, Qt::ControlModifier) && w_.type(step, QStringLiteral("3300")) && w_.key(step, Qt::Key_Tab) &&
              w_.reach(step, QStringLiteral("Tab 没有写入改正的基本工资、焦点没有回到表格"), [grid, line, base] {
                  return grid->TextMatrix(line, base) == QStringLiteral("3300.00") && HasFocus(QStringLiteral("MSFlexGrid1"));
              })))
            return false;
        // Fills slipNo_, which the approval and the payout use to find this payslip, and the
        // queries just below as well.
        if (!SavePayslipByKeys(w_, step, kType, month, slipNo_))
            return false;
        // Reads the stored amount of one item for this employee. An item that was not stored reads
        // as 0 and so fails the comparison with 3300 or 330.
        const auto amount = [this](const QString& item) {
            return db_->scalar(QStringLiteral("SELECT 金额 FROM 工资单项目明细 WHERE 工资单编号 = ? AND 员工编号 = ? AND 工资项目编号 = ?"),
                               {slipNo_, mover_, item})
                .toDouble();
        };
        // Amounts are compared as floating-point numbers, hence the margin of half a hundredth.
        // The corrected base pay is checked before the payslip is submitted; the submission counts
        // as done once its date is in the database, not when the button has been pressed.
        if (!check(step, std::abs(amount(QStringLiteral("0001")) - 3300) < 0.005,
                   QStringLiteral("存入的基本工资是 %1").arg(amount(QStringLiteral("0001")))) ||
            !(w_.press(step, QStringLiteral("Command3")) &&
              w_.reach(step, QStringLiteral("工资单没有提交审批"), [this] {
                  return !db_->scalar(QStringLiteral("SELECT 提交审批日期 FROM 工资单 WHERE 工资单编号 = ?"), {slipNo_}).isNull();
              })))
            return false;
        // The formula follows the corrected base: a tenth of 3300.
        if (!check(step, std::abs(amount(kItem) - 330) < 0.005, QStringLiteral("存入的%1是 %2，不是 330").arg(kItemName).arg(amount(kItem))))
            return false;
        // The payslip covers one employee with two items: one payslip, one line, two item amounts.
        // Only the base pay was corrected by hand, so one correction is expected, although the
        // allowance moved from 320 to 330 with it. The submission adds the one approval row of the
        // path's single step.
        return rowsAsAsked(step, {{QStringLiteral("工资单"), 1},
                                  {QStringLiteral("工资单明细"), 1},
                                  {QStringLiteral("工资单项目明细"), 2},
                                  {QStringLiteral("工资修改值"), 1},
                                  {QStringLiteral("工资单审批"), 1}});
    }

    // 工资审批: the path's approver logs in, chooses the payslip and agrees; the approval changes rows only.
    bool approve()
    {
        const QString step = QStringLiteral("工资 step 6: 工资审批");
        // The approver's login stays in force after this, which is why the next step begins by
        // logging in again as the super user.
        return ApprovePayslipByKeys(w_, kType, slipNo_, step) && rowsAsAsked(step, {});
    }

    // Back as the super user: the payout confirmed and paid; 生成文件 the bank chosen by an arrow, "…" names a file
    // not there yet in the save dialog, 生成: the file holds the card and the net pay.
    bool payout()
    {
        const QString step = QStringLiteral("工资 step 7: 发放、支付及入卡文件");
        QString paymentNo;
        // PayOutByKeys needs the super user on the main window, so the login comes first. It
        // leaves the payment screen open, and the keys that follow go straight on there.
        if (!(w_.logInAgain(step, kWalkSuperUser, kWalkSuperPassword) &&
              PayOutByKeys(w_, kType, slipNo_, {QStringLiteral("一旦发放确认后")}, paymentNo)))
            return false;
        // A temporary folder can fail to be created, for instance on a full disk. Without it the
        // file name below would have no proper place, so the step stops with a reason of its own.
        if (!folder_.isValid()) {
            w_.fail(step, QStringLiteral("没有临时文件夹"));
            return false;
        }
        // The name is typed without a suffix, and the path box on the screen must show it the same
        // way. The suffix comes in only when the file is written, so two names are kept: this one
        // for the dialog and the box, the next for reading the file.
        const QString named = folder_.filePath(QStringLiteral("pay-cards"));
        const QString written = named + QStringLiteral(".txt");  // the bank's suffix
        bool chosen = false;
        if (!(w_.press(step, QStringLiteral("Command9")) && w_.tabTo(step, QStringLiteral("Combo1")) && w_.key(step, Qt::Key_Down) &&
              w_.tabTo(step, QStringLiteral("Command12"))))
            return false;
        // Set up before the Space that opens the save dialog, since that dialog holds up the call
        // until it is closed. `chosen` is looked at only after allAnswered(), when the dialog has
        // been dealt with.
        NameFileInNextDialog(w_, step, named, chosen);
        if (!(w_.key(step, Qt::Key_Space) && w_.allAnswered(step) && check(step, chosen, QStringLiteral("保存对话框没有按键取名 %1").arg(named)) &&
              w_.reach(step, QStringLiteral("文件路径没有取保存对话框的名字"), [this, named] {
                  // Both paths are cleaned before they are compared, so a doubled or redundant
                  // separator does not count as a difference. While the box is not found the
                  // condition is false and the waiting goes on.
                  auto* path = w_.screen(QStringLiteral("工资财务处理（支付）"))->findChild<QLineEdit*>(QStringLiteral("Text1"));
                  return path && QDir::cleanPath(path->text()) == QDir::cleanPath(named);
              }) &&
              w_.press(step, QStringLiteral("Command10"), {QStringLiteral("生成文件成功")})))
            return false;
        // A file that was not written cannot be opened; its content then counts as empty and the
        // comparison below reports it, together with the line that was expected.
        QFile file(written);
        const double net = db_->scalar(QStringLiteral("SELECT 实发金额 FROM 工资单明细 WHERE 工资单编号 = ? AND 员工编号 = ?"), {slipNo_, mover_}).toDouble();
        // One line of card number, comma and net pay with two decimals: a net pay of 3500.5 gives
        // 6222020900001,3500.50. The net pay is read from the payslip's line, so the file is
        // checked against the payslip and not against the payment made from it. Trimming drops the
        // line end, and any second line would make the comparison fail.
        const QString line = kCard + u',' + QString::number(net, 'f', 2);
        const QString held = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
        if (!check(step, held == line, QStringLiteral("入卡文件 %1 写的是“%2”，不是“%3”").arg(written, held, line)))
            return false;
        return rowsAsAsked(step, {{QStringLiteral("工资支付表"), 1}, {QStringLiteral("工资支付入卡表"), 1}});
    }

    // 奖金补贴处理: a new form, the title; Shift+Tab back to the budget's buttons, an arrow to 指定部门预算; its
    // department from the "…" tree, Enter; 表单保存.
    bool bonusForm()
    {
        const QString step = QStringLiteral("工资 step 8: 奖金补贴表单");
        if (!OpenScreen(w_, step, QStringLiteral("工资管理"), QStringLiteral("奖金补贴处理"), QStringLiteral("奖金补贴处理")))
            return false;
        // With no form yet the screen opens on a new one (its button says 取消); else 新表单 starts one.
        QWidget* form = w_.screen(QStringLiteral("奖金补贴处理"));
        if (form->findChild<QAbstractButton*>(QStringLiteral("Command3"))->text() == QStringLiteral("新表单") &&
            !(w_.press(step, QStringLiteral("Command3")) &&
              w_.reach(step, QStringLiteral("新表单后焦点不在标题"), [] { return HasFocus(QStringLiteral("Text2")); })))
            return false;
        // The buttons stand in a row: the arrow to the right chooses the next.
        if (!(w_.tabTo(step, QStringLiteral("Text2")) && w_.type(step, kBonusTitle) && w_.tabTo(step, QStringLiteral("Option1(0)"), true) &&
              w_.key(step, Qt::Key_Right)))
            return false;
        // After the arrow the button must be both chosen and focused: an arrow that only moved the
        // focus would leave the department's own budget in force.
        auto* designated = form->findChild<QAbstractButton*>(QStringLiteral("Option1(1)"));
        const QString dept = departmentText(scopeDept_);
        if (!(check(step, designated->isChecked() && designated->hasFocus(), QStringLiteral("方向键没有选中指定部门预算")) &&
              w_.tabTo(step, QStringLiteral("Command2")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("预算部门树打开时没有焦点"), [] { return HasFocus(QStringLiteral("TreeView1")); }) &&
              DownTo(w_, step, dept) && w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有选定预算部门、焦点没有回到…"), [form, dept] {
                  // The tree's text is code and name, while the box is compared with its end,
                  // where the name stands. Which department was really stored is settled by its
                  // code in the query below.
                  return HasFocus(QStringLiteral("Command2")) &&
                         dept.endsWith(form->findChild<QLineEdit*>(QStringLiteral("Text4"))->text().trimmed());
              }) &&
              w_.press(step, QStringLiteral("Command4"))))
            return false;
        // The title alone would not show that the arrow key had any effect; the two budget
        // columns, 1 and 0, and the department's code do.
        return check(step,
                     count(QStringLiteral("SELECT COUNT(*) FROM 奖金单 WHERE 标题 = ? AND 预算 = 1 AND 所在部门预算 = 0 AND 预算部门 = ?"),
                           {kBonusTitle, scopeDept_}) == 1,
                     QStringLiteral("表单没有按指定部门预算存入")) &&
               rowsAsAsked(step, {{QStringLiteral("奖金单"), 1}});
    }

    // 员工合同审批路径设置: 新增, code and name, 确定; the step's 新增, the department from the ▼ tree by the arrows,
    // Enter, the post from its list by the arrows, 确定; then the path's staff category.
    bool approvalPath()
    {
        const QString step = QStringLiteral("工资 step 9: 合同审批路径及审批人");
        if (!(OpenScreen(w_, step, QStringLiteral("芸台设置"), QStringLiteral("员工合同审批路径设置"), QStringLiteral("员工合同审批路径设置")) &&
              w_.press(step, QStringLiteral("comAdd")) &&
              w_.reach(step, QStringLiteral("新增后焦点不在路径代号"), [] { return HasFocus(QStringLiteral("Text1(0)")); }) &&
              w_.type(step, kPath) && w_.tabTo(step, QStringLiteral("Text1(1)")) && w_.type(step, kPathName) &&
              w_.press(step, QStringLiteral("comSave"))))
            return false;
        QWidget* form = w_.screen(QStringLiteral("员工合同审批路径设置"));
        // The path itself is saved first, then its one approval step is added. The tree has to be
        // closed, not only left, before the walk tabs on to the list of posts, which is chosen by
        // the post's code in the entry's data and not by its text.
        if (!(w_.press(step, QStringLiteral("comSAdd")) && w_.tabTo(step, QStringLiteral("Command2")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("部门树打开时没有焦点"), [] { return HasFocus(QStringLiteral("TreeView1")); }) &&
              DownTo(w_, step, departmentText(approverDept_)) && w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有选定部门、焦点没有回到▼"), [form] {
                  return HasFocus(QStringLiteral("Command2")) && !form->findChild<QWidget*>(QStringLiteral("TreeView1"))->isVisible();
              }) &&
              w_.tabTo(step, QStringLiteral("cobGW")) &&
              DownToChoice(w_, step, [this](const QComboBox& b) { return b.currentData().toString() == approverPost_; }, approverPost_) &&
              w_.press(step, QStringLiteral("comSSave"))))
            return false;
        // The path and its first step are checked before categories() goes on to work on that
        // path. The row count comes last because categories() adds the third of the rows it asks
        // for.
        return check(step,
                     count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径设置 WHERE 审批路径代号 = ? AND 审批路径名称 = ?"),
                           {kPath, kPathName}) == 1 &&
                         count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径 WHERE 审批路径代号 = ? AND 审批环节序号 = 1 "
                                              "AND 部门代号 = ? AND 岗位代号 = ?"),
                               {kPath, approverDept_, approverPost_}) == 1,
                     QStringLiteral("审批路径或审批人没有存入")) &&
               categories(step, form) &&
               rowsAsAsked(step, {{QStringLiteral("员工合同信息审批路径设置"), 1},
                                  {QStringLiteral("员工合同信息审批路径"), 1},
                                  {QStringLiteral("员工合同信息审批路径对应员工类别"), 1}});
    }

    // The path's 设置 cell, reached by the arrows along its row, opens 对应员工类别 with the focus in it; the list
    // by Tab, Space chooses its first category, Enter takes it, as 确定 does, and the focus is back on the list.
    bool categories(const QString& step, QWidget* form)
    {
        auto* paths = form->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
        auto* panel = form->findChild<QWidget*>(QStringLiteral("Picture2"));
        if (!w_.tabTo(step, QStringLiteral("MSFlexGrid1")))
            return false;
        // Column 1 holds the path's code. Row 0 is the heading, and a grid without a current row
        // gives a number below 1; neither may count as the path.
        const auto onPath = [paths] { return paths->Row() >= 1 && paths->TextMatrix(paths->Row(), 1) == kPath; };
        // The new path can lie above or below the current row, so the search first goes up and
        // then, in the next loop, down. From row 2 with the path in row 5, the first loop does not
        // find it and the second does. The limit of 20 keys each way keeps a grid that does not
        // move from holding the walk for ever; the check further down then fails.
        for (int i = 0; i < 20 && !onPath(); ++i)
            if (!w_.key(step, paths->Row() < 1 ? Qt::Key_Down : Qt::Key_Up))
                return false;
        for (int i = 0; i < 20 && !onPath(); ++i)
            if (!w_.key(step, Qt::Key_Down))
                return false;
        // Stops as soon as column 5 is reached: arriving there opens the panel, and one more arrow
        // would go to the panel's controls. It also stops if the row is lost, since the cell would
        // then belong to another path.
        for (int i = 0; i < 8 && onPath() && paths->Col() < 5; ++i)
            if (!w_.key(step, Qt::Key_Right))
                return false;
        // No key is pressed between reaching the cell and waiting for the panel, so this also
        // proves that the cell opens it by itself.
        if (!(check(step, onPath() && paths->Col() == 5, QStringLiteral("方向键到不了新路径的设置格")) &&
              w_.reach(step, QStringLiteral("对应员工类别面板打开时没有焦点"), [panel] {
                  QWidget* f = QApplication::focusWidget();
                  return f && panel->isVisible() && panel->isAncestorOf(f);
              }) &&
              w_.tabTo(step, QStringLiteral("List1"))))
            return false;
        // The list is taken from the focus, so it is certain that the following Space and Enter go
        // to the very list that is read here. If another kind of widget has the focus the cast
        // gives null, the category stays empty and the check below stops the step.
        auto* list = qobject_cast<QListWidget*>(QApplication::focusWidget());
        const QString category = list && list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
        if (!(check(step, !category.isEmpty(), QStringLiteral("员工类别列表得到焦点时没有当前项")) && w_.key(step, Qt::Key_Space) &&
              w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有取所选类别、焦点没有回到路径列表"),
                       [panel] { return !panel->isVisible() && HasFocus(QStringLiteral("MSFlexGrid1")); })))
            return false;
        // The category's code was read before the panel closed, so the stored row can be compared
        // with what the list showed as current.
        return check(step,
                     count(QStringLiteral("SELECT COUNT(*) FROM 员工合同信息审批路径对应员工类别 WHERE 审批路径代号 = ? AND 员工类别代号 = ?"),
                           {kPath, category}) == 1,
                     QStringLiteral("对应员工类别 %1 没有存入").arg(category));
    }

    // 员工信息修改审核路径设置: the second post category by the arrows (the seeded path holds the first), 添加;
    // the department from the "…" tree by the arrows, Enter; the post list that follows by the arrows, Enter,
    // the focus back on the department's "…" the choice began at, never on the category box; 确定.
    bool recordChangePath()
    {
        const QString step = QStringLiteral("工资 step 10: 信息修改审批路径及审批人");
        if (!(OpenScreen(w_, step, QStringLiteral("芸台设置"), QStringLiteral("员工信息修改审核路径设置"),
                         QStringLiteral("员工信息修改审批路径设置")) &&
              w_.tabTo(step, QStringLiteral("Combo1")) && w_.key(step, Qt::Key_Down) && w_.key(step, Qt::Key_Down)))
            return false;
        QWidget* form = w_.screen(QStringLiteral("员工信息修改审批路径设置"));
        auto* categories = form->findChild<QComboBox*>(QStringLiteral("Combo1"));
        // Kept from before the approver is chosen, for comparison afterwards: arrow keys that went
        // to this box and not to a tree or list would change the category unnoticed, and the
        // approver would be stored under the wrong one.
        const QString category = categories->currentData().toString();
        const auto shown = [form](const char* name) { return form->findChild<QWidget*>(QString::fromLatin1(name))->isVisible(); };
        // Unlike the payslip type's screen, no second button is pressed here: Enter on the
        // department closes the tree and brings up the list of posts. The walk therefore waits for
        // the focus in List2 before it sends arrows, and checks that the category is unchanged
        // before it confirms.
        if (!(check(step, !category.isEmpty(), QStringLiteral("方向键没有选中岗位类别")) && w_.press(step, QStringLiteral("Command9")) &&
              w_.tabTo(step, QStringLiteral("Command7")) && w_.key(step, Qt::Key_Space) &&
              w_.reach(step, QStringLiteral("部门树打开时没有焦点"), [] { return HasFocus(QStringLiteral("TreeView3")); }) &&
              DownTo(w_, step, departmentText(approverDept_)) && w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("选定部门后岗位列表没有焦点"),
                       [shown] { return !shown("TreeView3") && HasFocus(QStringLiteral("List2")); }) &&
              DownTo(w_, step, approverPost_ + u' ') && w_.key(step, Qt::Key_Return) &&
              w_.reach(step, QStringLiteral("回车没有选定岗位、焦点没有回到部门的…"),
                       [shown] { return !shown("List2") && HasFocus(QStringLiteral("Command7")); }) &&
              check(step, categories->currentData().toString() == category, QStringLiteral("选审批人时岗位类别变了")) &&
              w_.press(step, QStringLiteral("Command10"))))
            return false;
        // The query asks for the category together with department and post, so an approver stored
        // under another category would not be found.
        return check(step,
                     count(QStringLiteral("SELECT COUNT(*) FROM 员工信息修改审批路径 WHERE 岗位类别 = ? AND 部门编号 = ? AND 岗位编号 = ?"),
                           {category, approverDept_, approverPost_}) == 1,
                     QStringLiteral("审批人没有存入岗位类别 %1 的路径").arg(category)) &&
               rowsAsAsked(step, {{QStringLiteral("员工信息修改审批路径"), 1}});
    }

    // These numbers and names are both typed into the screens and used in the queries that check
    // them, so a change here carries through. They must be free in the seeded data.
    inline static const QString kItem = QStringLiteral("0090");
    // Also the heading by which the payslip's column for the allowance is found, so it must differ
    // from the other headings there.
    inline static const QString kItemName = QStringLiteral("键盘津贴");
    inline static const QString kStructure = QStringLiteral("JP01");
    inline static const QString kStructureName = QStringLiteral("键盘结构");
    // A tenth of the base pay above 3000: 320 on 3200.
    inline static const QString kFormula = QStringLiteral("if 【基本工资】>3000 then\n【基本工资】*0.1\nelse\n0\nend");
    // The seeded company's type that pays everyone.
    inline static const QString kSeededType = QStringLiteral("T01");
    // Ahead of the seeded types in every list, so that the arrows reach it first.
    inline static const QString kType = QStringLiteral("T00");
    inline static const QString kTypeName = QStringLiteral("键盘工资");
    inline static const QString kBonusTitle = QStringLiteral("键盘奖金");
    inline static const QString kPath = QStringLiteral("K9");
    inline static const QString kPathName = QStringLiteral("键盘合同路径");
    // Typed in step 4 and expected again at the start of the bank file's line in step 7.
    inline static const QString kCard = QStringLiteral("6222020900001");

    // Held by reference only; the walk belongs to the caller and has to outlive this object.
    KeyboardWalk& w_;
    // Declared before rows_, which is built on it; being destroyed in reverse order, the census
    // also goes before the connection does.
    std::unique_ptr<Database> db_;
    TableCensus rows_;
    // The first three and the employee's number and name are set by run(), cardHolder_ by roster()
    // and slipNo_ by payslip(). They are empty until then, so a step cannot be run on its own.
    QString approverDept_, approverPost_, scopeDept_, cardHolder_, mover_, moverName_, slipNo_;
    // The server's date, read once. The end of last month and the payslip's month both come from
    // it, so they fit together even if the run passes midnight at the end of a month.
    QDate today_;
    // Holds the bank file; the folder and the file in it are removed when this object is
    // destroyed.
    QTemporaryDir folder_;
};

} // namespace

// The caller must have the main window up with a user logged in, since the first step starts from
// its menu. After a full run the super user is logged in, whoever it was before. The connection
// and the temporary folder last only for this call.
bool DoThePayrollOfficeByKeys(KeyboardWalk& walk)
{
    return OfficeSteps(walk).run();
}
