/*
 * Fills the payroll tables of a benchmark database inside one transaction. It empties them, then
 * writes pay items, pay structures and three payslip types, and reads the current main holdings of
 * the existing company, which must already be in the database. Each holding becomes a membership
 * of type T01, optionally with its pay items and a line on one stored payslip. The small tables go
 * through ordinary statements and the large ones through EngineLoad, with ids drawn beforehand so
 * that later rows can refer to earlier ones. Amounts and flags follow from the item and member
 * indexes, so the same company and shape give the same values.
 */
#include "payroll_generator.h"

#include "engine_load.h"

#include "platform/Database.h"

#include <QDate>

#include <vector>

namespace {

// Turns a zero-based index into a four-digit code: 0 gives 0001 and 59 gives 0060. The zeros keep
// text order equal to number order up to 9999.
QString ItemCode(int i)
{
    return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// ItemName() and the 合同约定项 flag below both test i < 8, the length of this list, so all three
// change together.
const char* const kNamedItems[] = {"基本工资", "小计工资", "附加工资", "工龄工资", "岗位（职务）工资", "奖金", "合计工资", "津贴"};

QString ItemName(int i)
{
    if (i < 8)
        return QString::fromUtf8(kNamedItems[i]);
    return QStringLiteral("项目%1").arg(i + 1);
}

} // namespace

PayrollStats GeneratePayroll(Database& db, const CompanyStats& company, const PayrollShape& shape)
{
    PayrollStats stats;
    const QDate start(2024, 1, 1);
    // Has to be open before the first EngineLoad, which works inside a transaction of db.
    Transaction t(db);
    // A PostgreSQL bench database is reused: start from empty payroll tables.
    for (const char* table : {"工资项目", "工资结构", "工资结构明细", "工资单类型", "工资单类型对应部门范围", "工资单类型对应岗位类别范围",
                              "工资单类型对应员工类别范围", "工资事务处理人设置", "工资审批路径", "工资单类型对应员工", "工资福利待遇", "工资单",
                              "工资单审批", "工资单明细", "工资单项目明细"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));

    // The categories GenerateCompany gives every post and employee.
    if (IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工类别 WHERE 类别编号 = '01'"))) == 0)
        db.exec(QStringLiteral("INSERT INTO 员工类别 (类别编号, 类别名称) VALUES ('01', '正式工')"));
    // Neither category table is emptied above, so the row is added only where it is missing and a
    // second run does not insert it twice.
    if (IntegerOf(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位类别 WHERE 岗位类别编号 = '01'"))) == 0)
        db.exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '一般岗位')"));

    SqlStatement item(db, QStringLiteral("INSERT INTO 工资项目 (项目编号, 项目名称, 合同约定项, 顺序) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < shape.itemsPerStructure; ++i)
        item.exec({ItemCode(i), ItemName(i), i < 8 ? 1 : 0, i + 1});
    stats.items = shape.itemsPerStructure;

    std::vector<QString> structureTexts;
    SqlStatement line(db, QStringLiteral("INSERT INTO 工资结构明细 (结构ID, 项目编号, 项目名称, 显示项, 应发项, 计税项, 扣项, 参数项, "
                                         "金额, 发放日期, 精度, 顺序) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 10, ?, ?)"));
    for (int s = 0; s < shape.structures; ++s) {
        const QString code = QStringLiteral("JG%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("结构%1").arg(s + 1);
        const qint64 id = db.insert(QStringLiteral("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES (?, ?)"),
                                    {code, name});
        // Memberships and payslip lines name their structure by this text, such as "JG01 结构1",
        // while the structure's own item rows use its id.
        structureTexts.push_back(code + u' ' + name);
        // The flags come from the index: every fifth item (4, 9, 14, ...) is not shown, items 0 to
        // 19 are 应发项 and 计税项, those from 25 on are 扣项, and 20 to 24 are none of these three.
        // Amounts rise by 10 from 1000, so item 3 has 1030. The payslip's item rows below repeat
        // the same flag rules.
        for (int i = 0; i < shape.itemsPerStructure; ++i)
            line.exec({id, ItemCode(i), ItemName(i), i % 5 == 4 ? 0 : 1, i < 20 ? 1 : 0, i < 20 ? 1 : 0, i >= 25 ? 1 : 0,
                       1000 + 10 * i, i % 3 == 0 ? QStringLiteral("元") : QStringLiteral("分"), i + 1});
    }
    stats.structures = shape.structures;

    // Types: T01 covers every department; T02 the employees without a post; T03 ended.
    stats.typeCode = QStringLiteral("T01");
    db.exec(QStringLiteral("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期) VALUES ('T01', '全员工资', ?)"), {start});
    db.exec(QStringLiteral("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期) VALUES ('T02', '未入岗人员工资', ?)"), {start});
    db.exec(QStringLiteral("INSERT INTO 工资单类型 (类型编号, 类型名称, 开始日期, 终止日期) VALUES ('T03', '旧工资', ?, ?)"),
            {start, QDate(2024, 3, 1)});
    stats.types = 3;
    db.exec(QStringLiteral("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) SELECT 'T01', 职能部门编号 FROM 职能部门new"));
    db.exec(QStringLiteral("INSERT INTO 工资单类型对应部门范围 (工资单类型, 部门编号) VALUES ('T02', '未入岗员工')"));
    // T03 gets no scope rows at all, neither departments here above nor categories.
    for (const char* type : {"T01", "T02"}) {
        db.exec(QStringLiteral("INSERT INTO 工资单类型对应岗位类别范围 (工资单类别, 岗位类别编号) VALUES (?, '01')"), {QString::fromUtf8(type)});
        db.exec(QStringLiteral("INSERT INTO 工资单类型对应员工类别范围 (工资单类别, 员工类别编号) VALUES (?, '01')"), {QString::fromUtf8(type)});
    }

    // Main holdings in staff-number order: the clerk and the two approvers are the first three.
    struct Member {
        QString staffNo, name, post, dept;
        qint64 holding = 0;
    };
    std::vector<Member> members;
    // The employee count is only a size hint; what follows goes by the holdings the query really
    // returns.
    members.reserve(static_cast<size_t>(company.employees));
    // The inner joins leave out holdings without a post or a staff record. The order matters
    // beyond the first three: members, membershipIds and lineIds belong together by index, so
    // members must not be sorted or filtered later.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT H.岗位员工ID, H.员工代号, H.岗位代号, P.职能部门代号, E.姓名 FROM 岗位员工new H "
                                                  "INNER JOIN 岗位信息new P ON P.岗位代号 = H.岗位代号 "
                                                  "INNER JOIN 员工档案 E ON E.工号 = H.员工代号 "
                                                  "WHERE H.主要岗位 = 1 AND H.离岗日期 IS NULL ORDER BY H.员工代号")))
        members.push_back({r.text(u"员工代号"), r.text(u"姓名"), r.text(u"岗位代号"), r.text(u"职能部门代号"), r.integer(u"岗位员工ID")});
    // With fewer than three members there is no clerk, no approval path and no approver in the
    // stats, and the payslip below gets no approval row.
    if (members.size() >= 3) {
        db.exec(QStringLiteral("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) VALUES ('T01', ?, ?, ?, ?)"),
                {members[0].dept, members[0].post, members[0].staffNo, start});
        // s is both the step number and the member's index, as member 0 is the clerk. The stats
        // name the approver of step 1, the step at which the stored payslip is entered.
        for (int s = 1; s <= 2; ++s)
            db.exec(QStringLiteral("INSERT INTO 工资审批路径 (工资单类别编号, 审批环节序号, 部门代号, 岗位代号, 起始日期) VALUES ('T01', ?, ?, ?, ?)"),
                    {s, members[static_cast<size_t>(s)].dept, members[static_cast<size_t>(s)].post, start});
        stats.approverDept = members[1].dept;
        stats.approverPost = members[1].post;
    }

    // Memberships in runs of one structure each, with their items; rows by the engine's own load, the
    // memberships' ids given so that the items can refer to them.
    const size_t run = std::max<size_t>(1, (members.size() + structureTexts.size() - 1) / std::max<size_t>(1, structureTexts.size()));
    const QString startText = LoadDate(start);
    const std::vector<qint64> membershipIds = db.newIds(QStringLiteral("工资单类型对应员工"), QStringLiteral("对应ID"), qsizetype(members.size()));
    {
        EngineLoad roster(db, QStringLiteral("工资单类型对应员工"),
                          QStringLiteral("对应ID 工资单类型编号 部门编号 岗位编号 员工编号 员工类别 开始日期 岗位情况 岗位员工ID 工资结构 计税 全部入卡 "
                                         "入卡金额 卡号")
                              .split(u' '));
        // Values go in by position: the calls must match the column list above in number and
        // order, so a new column needs its call at the same place in the chain.
        for (size_t m = 0; m < members.size(); ++m) {
            const Member& e = members[m];
            roster.integer(membershipIds[m]).text(QStringLiteral("T01")).text(e.dept).text(e.post).text(e.staffNo);
            // run is the member count divided by the structures, rounded up, so m / run stays
            // within the list. Ten members and three structures give runs of 4: members 0 to 3
            // take the first, 4 to 7 the second, 8 and 9 the third.
            roster.text(QStringLiteral("正式工")).text(startText).text(QStringLiteral("主要岗位")).integer(e.holding).text(structureTexts[m / run]);
            roster.integer(1).integer(1).integer(0).text(QStringLiteral("6222%1").arg(e.staffNo)).endRow();
        }
        // On PostgreSQL the memberships reach their table only here, ahead of the item rows that
        // carry their ids.
        roster.finish();
    }
    if (shape.payItems) {
        EngineLoad payItem(db, QStringLiteral("工资福利待遇"),
                           QStringLiteral("对应ID 员工编号 项目编号 项目名称 金额 执行年月 设置日期 发放日期 显示项 应发项 计税项 扣项 参数项 精度 顺序")
                               .split(u' '));
        for (size_t m = 0; m < members.size(); ++m) {
            for (int i = 0; i < shape.itemsPerStructure; ++i) {
                payItem.integer(membershipIds[m]).text(members[m].staffNo).text(ItemCode(i)).text(ItemName(i));
                // The small term by member makes amounts differ between staff: member 8 has 1000 +
                // 20 + 1 = 1021 for item 2.
                payItem.integer(1000 + 10 * i + static_cast<int>(m % 7)).text(QStringLiteral("202401")).text(startText).integer(10);
                payItem.integer(1).integer(1).integer(1).integer(0).integer(0).text(QStringLiteral("分")).integer(i + 1).endRow();
                ++stats.payItems;
            }
        }
        payItem.finish();
    }
    stats.memberships = static_cast<int>(members.size());

    if (shape.storedPayslip && !members.empty()) {
        // A month of 202405 gives the number GZ20240501, which the approval, line and item rows
        // all carry.
        stats.slipNo = QStringLiteral("GZ") + shape.month + QStringLiteral("01");
        db.exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 说明, 提交审批日期) "
                               "VALUES (?, 'T01', ?, 10, 1, '生成的工资单', ?)"),
                {stats.slipNo, shape.month, QDate(2024, 5, 20)});
        if (members.size() >= 3)
            db.exec(QStringLiteral("INSERT INTO 工资单审批 (工资单编号, 审批环节, 部门编号, 岗位编号) VALUES (?, 1, ?, ?)"),
                    {stats.slipNo, stats.approverDept, stats.approverPost});
        // One id per member, used first for the payslip's line and again for each of that line's
        // items.
        const std::vector<qint64> lineIds = db.newIds(QStringLiteral("工资单明细"), QStringLiteral("明细ID"), qsizetype(members.size()));
        {
            // Within this block the name hides the prepared statement for structure items declared
            // further up.
            EngineLoad line(db, QStringLiteral("工资单明细"),
                            QStringLiteral("明细ID 工资单编号 工资结构 对应ID 部门编号 岗位编号 员工编号 姓名 应发金额 实发金额 入卡金额 实际入卡金额 "
                                           "全部入卡 卡号 划账金额")
                                .split(u' '));
            for (size_t m = 0; m < members.size(); ++m) {
                const Member& e = members[m];
                // A figure of its own, not the sum of the item rows: with 60 items member 123 gets
                // 60,000 + 23 = 60,023, and 54,020.7 after the factor 0.9.
                const double gross = 1000.0 * shape.itemsPerStructure + static_cast<double>(m % 100);
                line.integer(lineIds[m]).text(stats.slipNo).text(structureTexts[m / run]).integer(membershipIds[m]);
                line.text(e.dept).text(e.post).text(e.staffNo).text(e.name).number(gross).number(gross * 0.9).number(gross * 0.9);
                line.number(gross * 0.9).integer(1).text(QStringLiteral("6222%1").arg(e.staffNo)).integer(0).endRow();
                ++stats.slipLines;
            }
            line.finish();
        }
        EngineLoad slipItem(db, QStringLiteral("工资单项目明细"),
                            QStringLiteral("明细ID 工资单编号 部门编号 岗位编号 员工编号 工资项目编号 工资项目名称 基础金额 金额 计税项 扣项 显示项 "
                                           "应发项 参数项 精度 序")
                                .split(u' '));
        for (size_t m = 0; m < members.size(); ++m) {
            const Member& e = members[m];
            for (int i = 0; i < shape.itemsPerStructure; ++i) {
                // Gives up to three decimals, finer than 分: member 13 has 1000 + 20 + 1.368 =
                // 1021.368 for item 2.
                const double amount = 1000 + 10 * i + 0.456 * static_cast<double>(m % 10);
                slipItem.integer(lineIds[m]).text(stats.slipNo).text(e.dept).text(e.post).text(e.staffNo).text(ItemCode(i));
                slipItem.text(ItemName(i)).number(amount).number(amount).integer(i < 20 ? 1 : 0).integer(i >= 25 ? 1 : 0);
                slipItem.integer(i % 5 == 4 ? 0 : 1).integer(i < 20 ? 1 : 0).integer(0);
                slipItem.text(i % 3 == 0 ? QStringLiteral("元") : QStringLiteral("分")).integer(i).endRow();
            }
        }
        slipItem.finish();
    }
    // Comes after the last finish(), since on PostgreSQL a load's rows are not sent before it.
    t.commit();
    return stats;
}
