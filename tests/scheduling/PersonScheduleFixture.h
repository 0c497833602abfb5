// A department with position categories, holdings, shifts and schedule rows for the per-person editor.
#pragma once

#include "SchedFixture.h"

#include "scheduling/PersonSchedule.h"

// Tests build their rows through these helpers and read them back with stored, rowsOf or mayOf,
// the database being the only state they share. The right is granted in SetUp, so a test of the
// refused case calls revokeRight first.
class PersonScheduleTest : public SchedTest {
protected:
    void SetUp() override
    {
        SchedTest::SetUp();
        // These two codes are the ones company gives to its posts.
        db().exec(QStringLiteral("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '操作'), ('02', '管理')"));
        grantRight();
    }
    void grantRight()
    {
        db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('排班设置', 'D1', '0001')"));
    }
    // Clears the whole table, so rights a test added itself go as well.
    void revokeRight() { db().exec(QStringLiteral("DELETE FROM 专项审核权限表")); }
    void postOf(const QString& code, const QString& dept, const QString& category)
    {
        post(code, dept);
        // post takes no category, so it is set afterwards; the update relies on the row that post
        // has just added.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 岗位类别代号 = ? WHERE 岗位代号 = ?"), {category, code});
    }
    void holding(const QString& staffNo, const QString& post, const QDate& from, const QDate& to = {}, bool main = true)
    {
        // Without a valid leaving date the column is Null, which marks a holding that is still
        // open.
        db().exec(QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, ?, ?, ?)"),
                  {post, staffNo, main ? 1 : 0, from, to.isValid() ? QVariant(to) : QVariant()});
    }
    void shift(const QString& code, const QString& on, const QString& off, int offset, const QVariant& colour = {},
               const QDate& ended = {})
    {
        // The name is built from the code, so code A is named 班A. Capacity is 1 and the start date
        // 1 January 2020 for every shift made here.
        db().exec(QStringLiteral("INSERT INTO 班次设置 (班次代号, 班次名称, 上班时间, 下班时间, 间隔天数, 容量, 颜色, 起始日期, 终止日期) "
                                 "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                  {code, QStringLiteral("班") + code, on, off, offset, colour, QDate(2020, 1, 1),
                   ended.isValid() ? QVariant(ended) : QVariant()});
    }
    // A day as the editor stores it.
    qint64 day(const QString& staffNo, const QString& date, const QString& start, const QString& end,
               const QString& shiftCode = {}, int rest = 0, const QString& team = {}, int approved = 0)
    {
        // Empty text becomes Null, so a day can lack times, shift or team, as a rest day might.
        const auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        return db().insert(QStringLiteral("INSERT INTO 员工工作时间表 (工号, 日期, 上班时间, 下班时间, 班次代号, 休假, 班组编号, 审批) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {staffNo, date, orNull(start), orNull(end), orNull(shiftCode), rest, orNull(team), approved});
    }
    // Column values of an employee's day ("" for Null), joined by "|": 上班时间|下班时间|班次代号|班组编号|休假.
    QString stored(const QString& staffNo, const QString& date)
    {
        const auto r = db().row(QStringLiteral("SELECT * FROM 员工工作时间表 WHERE 工号 = ? AND 日期 = ?"), {staffNo, date});
        // A missing row gives "none", which stays distinct from a row whose texts are all Null and
        // whose rest flag is 0: that one gives "||||0".
        if (!r)
            return QStringLiteral("none");
        return QStringList{r->text(u"上班时间"), r->text(u"下班时间"), r->text(u"班次代号"), r->text(u"班组编号"),
                           QString::number(r->integer(u"休假"))}
            .join(u'|');
    }
    int rowsOf(const QString& staffNo)
    {
        // Counts over all dates, so it also reveals rows written outside the day a test looks at.
        return count(QStringLiteral("SELECT COUNT(*) FROM 员工工作时间表 WHERE 工号 = ?"), {staffNo});
    }
    // E1 holds P1 from 2021 and leaves on 10 May 2024; E2 holds P1 and P2; E3 holds P3 (category 02).
    void company()
    {
        // The posts come before the holdings that name them. P1 is not made here and has to exist
        // already.
        postOf(QStringLiteral("P2"), QStringLiteral("D1"), QStringLiteral("01"));
        postOf(QStringLiteral("P3"), QStringLiteral("D1"), QStringLiteral("02"));
        for (const char* s : {"E1", "E2", "E3", "E10"})
            employee(QString::fromUtf8(s));
        // P1 changes hands within May without a gap or overlap: E1 covers days 1 to 10 and E2 days
        // 11 to 31, as a secondary post beside the main post P2.
        holding(QStringLiteral("E1"), QStringLiteral("P1"), QDate(2021, 1, 1), QDate(2024, 5, 10));
        holding(QStringLiteral("E2"), QStringLiteral("P1"), QDate(2024, 5, 11), {}, false);
        holding(QStringLiteral("E2"), QStringLiteral("P2"), QDate(2021, 1, 1));
        holding(QStringLiteral("E3"), QStringLiteral("P3"), QDate(2021, 1, 1));
        holding(QStringLiteral("E10"), QStringLiteral("P2"), QDate(2021, 1, 1), QDate(2024, 4, 1));  // left before May
    }
    ScheduleRecords mayOf(const QStringList& categories = {QStringLiteral("01")}, bool byCategory = false)
    {
        // 31 days from 1 May end on 31 May. The default category is that of P2, not of P3, so a
        // test that wants E3's post must pass 02.
        return LoadScheduleRecords(db(), QStringLiteral("D1"), categories, QDate(2024, 5, 1), 31, byCategory);
    }
};
