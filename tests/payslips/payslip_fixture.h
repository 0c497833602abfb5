// A payslip type with two structures, four employees (one on two posts), pay items in force and ended,
// approved and unapproved attendance, bonuses, tax settings and a clerk.
#pragma once

#include "payroll/payroll_fixture.h"

#include "payslips/PayslipComputation.h"
#include "payslips/PayslipSave.h"
#include "payroll/TaxSettings.h"

// One pay item for items() to store. It is filled by position, so the order of the four flags
// matters: {true, true, true, false} is a taxed deduction within gross. The texts are bare
// pointers, so the strings behind them must live until items() has run.
struct ItemSpec {
    const char* code;
    const char* name;
    double amount;
    // An empty text means no formula; items() stores it as NULL.
    const char* formula;
    const char* precision;
    bool gross, taxed, deduction, parameter;
    bool shown = true;
};

class PayslipTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        dept("D1", QStringLiteral("一部"));
        dept("D2", QStringLiteral("二部"));
        post("P1", "D1", "C1");
        post("P2", "D1", "C2");
        post("P3", "D2", "C1");
        employee("E1", QStringLiteral("甲"));
        employee("E2", QStringLiteral("乙"));
        employee("E3", QStringLiteral("丙"));
        employee("E4", QStringLiteral("丁"));
        // E1 has 13 full years of service in May 2024, above the 10 that the formula of item 002
        // asks for.
        db().exec("UPDATE 员工档案 SET 参加工作日期 = '2010-07-01' WHERE 工号 = 'E1'");
        type("T1");
        type("T2");
        db().exec("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('S1', '管理')");
        db().exec("INSERT INTO 工资结构 (结构编号, 结构名称) VALUES ('S2', '操作')");
        // The same department, post and employee that clerk() returns; a save under another
        // identity is refused with kNotClerkMessage.
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) VALUES ('T1', 'D1', 'P1', 'E9', '2020-01-01')");
        db().exec("INSERT INTO 工资事务处理人设置 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 开始日期) VALUES ('T2', 'D1', 'P1', 'E9', '2020-01-01')");
        // The brackets join without a jump: at 1500 both 3% and 10% less 105 give 45, at 4500 both
        // 10% less 105 and 20% less 555 give 345.
        for (const char* sql : {"INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (0, 1500, 3, 0)",
                                "INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (1500, 4500, 10, 105)",
                                "INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (4500, 9000, 20, 555)"})
            db().exec(QString::fromUtf8(sql));
        WriteSystemSetting(db(), kTaxThresholdSetting, "3500");
        // Both item lists below carry their tax item under this code; change them together.
        WriteSystemSetting(db(), kTaxItemSetting, "007");
        // Each unit of A1 is worth half a day's wage: 1 unit at a day wage of 100 gives 50. The
        // items fed this way, 004 and 102, have neither an amount nor a formula in the lists
        // below.
        db().exec("INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度) VALUES ('S1', '004', 'A1', '{日工资}*0.5', '分')");
        db().exec("INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度) VALUES ('S2', '102', 'A1', '{日工资}*0.5', '分')");
    }

    // In May, with 001 at 3000, item 003 gives 300 and item 005 gives 99.9 before its precision is
    // applied. Both follow 001, so correcting 001 moves them too.
    static std::vector<ItemSpec> s1Items()
    {
        return {
            {"001", "基本工资", 3000, "", "分", true, true, false, false},
            {"002", "工龄工资", 0, "if {工龄} >= 10 then\r\n200\r\nelse\r\n100\r\nend", "元", true, true, false, false},
            {"003", "月份补贴", 0, "if {月份} = 5 then\r\n[001]*0.1\r\nelse\r\n0\r\nend", "角", true, true, false, false},
            {"004", "病假扣款", 0, "", "分", true, true, true, false},
            {"005", "交通费", 0, "[001]*0.0333", "元", true, true, false, false},
            {"006", "参考", 50, "", "分", true, false, false, true},
            {"007", "个税", 0, "", "分", false, false, true, false},
            {"008", "扣款", 20, "", "分", false, false, true, false},
        };
    }
    static std::vector<ItemSpec> s2Items()
    {
        return {
            {"101", "岗位工资", 1000, "", "分", true, true, false, false},
            {"102", "加班费", 0, "", "分", true, true, false, false},
            {"007", "个税", 0, "", "分", false, false, true, false},
        };
    }

    // Returns the 对应ID that items() and rowOf() work with. The structure is code and name in one
    // text, such as "S1 管理", while the attendance links hold the code alone. A null end leaves the
    // membership open, and the card fields start at 0 for a test to update.
    qint64 member(const QString& type, const QString& staffNo, const QString& dept, const QString& post,
                  const QString& structure, double dayWage, int taxed, const QDate& start = QDate(2020, 1, 1),
                  const QVariant& end = QVariant())
    {
        return db().insert("INSERT INTO 工资单类型对应员工 (工资单类型编号, 部门编号, 岗位编号, 员工编号, 员工类别, 开始日期, 终止日期, 工资结构, "
                           "日工资, 计税, 全部入卡, 入卡金额, 划账金额) VALUES (?, ?, ?, ?, '正式工', ?, ?, ?, ?, ?, 0, 0, 0)",
                           {type, dept, post, staffNo, start, end, structure, dayWage, taxed}, QStringLiteral("对应ID"));
    }
    void items(qint64 membership, const std::vector<ItemSpec>& specs, const QString& month = QStringLiteral("202001"),
               int payDay = 10)
    {
        // Taken from the roster row, so that an item cannot name another employee than its
        // membership does.
        const QString staff = db().scalar("SELECT 员工编号 FROM 工资单类型对应员工 WHERE 对应ID = ?", {membership}).toString();
        int order = 0;
        for (const ItemSpec& s : specs) {
            db().exec("INSERT INTO 工资福利待遇 (对应ID, 员工编号, 项目编号, 项目名称, 金额, 执行年月, 发放日期, 计税项, 显示项, 应发项, 参数项, "
                      "公式, 扣项, 顺序, 精度) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {membership, staff, s.code, QString::fromUtf8(s.name), s.amount, month, payDay, s.taxed ? 1 : 0,
                       s.shown ? 1 : 0, s.gross ? 1 : 0, s.parameter ? 1 : 0,
                       *s.formula ? QVariant(QString::fromUtf8(s.formula)) : QVariant(), s.deduction ? 1 : 0, ++order,
                       QString::fromUtf8(s.precision)});
        }
    }
    // An attendance sheet of the month, each of a unit of its own (a unit has one live sheet a month);
    // returns its number.
    QString sheet(bool approved, const QString& month = QStringLiteral("202405"))
    {
        // The counter runs on through all tests of the process and is not reset by SetUp, so a
        // test must use the returned number and not expect a fixed one.
        static int serial = 0;
        const QString no = QStringLiteral("K%1").arg(++serial, 7, 10, QLatin1Char('0'));
        db().exec("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 审批日期, 审批通过, 流水号, 按小时) VALUES (?, ?, ?, ?, ?, ?, 0)",
                  {no, serial, month, approved ? QVariant(QDateTime(QDate(2024, 5, 31), QTime(9, 0))) : QVariant(), approved ? 1 : 0,
                   serial});
        return no;
    }
    // Every call adds a detail line of its own, in D1, even for the same employee and post. The
    // attended days belong to that line, the quantity to its single record.
    void quantity(const QString& sheetNo, const QString& staffNo, const QString& post, const QString& code, double qty,
                  double days = 21)
    {
        const qint64 line = db().insert("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 出勤天数) VALUES (?, ?, 'D1', ?, ?)",
                                        {sheetNo, staffNo, post, days}, QStringLiteral("详细ID"));
        db().exec("INSERT INTO 考勤记录 (详细ID, 考勤项目编号, 数量) VALUES (?, ?, ?)", {line, code, qty});
    }
    // A null settled date marks a bonus whose tax is still to be computed; one with a date is left
    // out of the month's sum.
    void bonus(const QString& staffNo, double amount, const QDate& day, int taxed, int spread, const QVariant& settled = QVariant())
    {
        db().exec("INSERT INTO 奖金单详细 (奖金单编号, 员工编号, 日期, 金额, 计算所得税, 全年分摊, 计税日期) VALUES ('B1', ?, ?, ?, ?, ?, ?)",
                  {staffNo, day, amount, taxed, spread, settled});
    }

    // Pay day 10 matches the default of items(). The result of Of is dereferenced unchecked, so
    // the type passed in must make a valid period.
    static PayslipPeriod may(const QString& type = QStringLiteral("T1"))
    {
        return *PayslipPeriod::Of(type, 2024, 5, 10);
    }
    static ClerkUser clerk() { return {QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("E9")}; }

    // Looks up by 对应ID because one employee can have a line for each post. The reference points
    // into the sheet, so fetch it again after a rebuild.
    static const PayslipRow& rowOf(const PayslipSheet& s, qint64 membership)
    {
        for (const PayslipRow& r : s.rows) {
            if (r.对应ID == membership)
                return r;
        }
        throw AppError(QStringLiteral("no line"));
    }
    // The codes of the membership's line's items, in the line's order.
    static QStringList itemCodes(const PayslipSheet& s, qint64 membership)
    {
        QStringList out;
        for (const PayslipItem& it : rowOf(s, membership).items)
            out << it.项目编号();
        return out;
    }
    static double amountOf(const PayslipRow& r, const char* code)
    {
        const int j = r.ItemIndex(QString::fromUtf8(code));
        // An absent item gives a value no test expects, so it cannot pass for an item of amount 0.
        return j < 0 ? -999999 : r.items[size_t(j)].金额;
    }
    // The counter behind asked is bumped whenever the build puts the keep question; it must
    // outlive the request, which holds only the pointer.
    static PayslipBuildRequest request(const PayslipPeriod& p, bool keep = true, int* asked = nullptr)
    {
        PayslipBuildRequest r;
        r.period = p;
        r.today = fixedNow().date();
        r.keepCorrections = [keep, asked] {
            if (asked)
                ++*asked;
            return keep;
        };
        return r;
    }
    int count(const char* table)
    {
        return int(IntegerOf(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(table)))));
    }
};
