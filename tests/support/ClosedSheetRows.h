// A sheet of another attendance unit that holds an employee's days as a submission records them, and the
// states it goes through, for the tests of a day's writers: a writer goes on while the sheet leaves the
// day open and is refused while it counts the day.
#pragma once

#include "platform/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace ClosedSheetRows {

// Unit K2 "二组" of department D2.
inline qint64 InsertUnit(Database& db)
{
    return db.insert(QStringLiteral("INSERT INTO 考勤部门设置 (考勤类型编号, 考勤类型名称, 考勤部门编号, 部门名称, 考勤截止日期) "
                                    "VALUES ('K2', '二组', 'D2', 'D2 二车间', 0)"),
                     {}, QStringLiteral("考勤ID"));
}

// Whose line holds the day on the other sheet: the employee's main post, moved off that unit since the
// submission (his row there gone), or his second post there, held beside the main post he has here.
struct Holder {
    const char* name;
    const char* post;
    const char* kind;  // empty: no membership row left
};
inline const std::vector<Holder>& Holders()
{
    static const std::vector<Holder> holders{
        {"a main post's line that counted the day at submission, its row gone since", "P9", ""},
        {"a line of his second post", "P8", "兼职岗位"},
    };
    return holders;
}

// Sheet `number` of the unit's month ("yyyyMM"), not yet submitted, with the employee's line of the holder's
// post counting [first, last], and his membership row there as the holder says.
inline void InsertSheetCounting(Database& db, const QString& number, qint64 unitId, const QString& month, const QString& staffNo,
                                const Holder& holder, const QDate& first, const QDate& last)
{
    const QString post = QString::fromUtf8(holder.post);
    QVariant memberId;
    if (*holder.kind)
        memberId = db.insert(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                                            "VALUES (?, 'D2', ?, ?, ?, ?)"),
                             {unitId, post, staffNo, QString::fromUtf8(holder.kind), QDate(2020, 1, 1)}, QStringLiteral("ID"));
    db.exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤部门编号, 考勤年月, 流水号, 按小时, 计入日期已记) "
                           "VALUES (?, ?, 'D2', ?, 1, 0, 1)"),
            {number, unitId, month});
    const qint64 line = db.insert(QStringLiteral("INSERT INTO 考勤表详细 (考勤表编号, 员工编号, 部门编号, 岗位编号, 成员ID) "
                                                 "VALUES (?, ?, 'D2', ?, ?)"),
                                  {number, staffNo, post, memberId}, QStringLiteral("详细ID"));
    db.exec(QStringLiteral("INSERT INTO 考勤表计入日期 (考勤表编号, 详细ID, 成员ID, 员工编号, 岗位编号, 起始日期, 终止日期) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {number, line, memberId, staffNo, post, first, last});
}

// The sheet, what was kept as changed since its submission, and the membership row InsertSheetCounting wrote.
inline void RemoveSheet(Database& db, const QString& number, qint64 unitId)
{
    db.exec(QStringLiteral("DELETE FROM 考勤表提交后变动 WHERE 考勤表编号 = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM 考勤表计入日期 WHERE 考勤表编号 = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM 考勤表详细 WHERE 考勤表编号 = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM 考勤表 WHERE 考勤表编号 = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM 员工考勤部门设置 WHERE 考勤ID = ?"), {unitId});
}

// The sheet's states in the order a case walks them.
struct State {
    const char* name;
    bool submitted;
    QVariant passed;  // 审批通过 once decided; Null while undecided
    bool closed;      // its days are closed
};
inline const std::vector<State>& States()
{
    static const std::vector<State> states{
        {"not yet submitted", false, {}, false},
        {"submitted", true, {}, true},
        {"refused (不同意)", true, 0, false},
        {"approved", true, 1, true},
    };
    return states;
}
inline void SetState(Database& db, const QString& number, const State& state, const QDate& on)
{
    db.exec(QStringLiteral("UPDATE 考勤表 SET 提交日期 = ?, 审批日期 = ?, 审批通过 = ? WHERE 考勤表编号 = ?"),
            {state.submitted ? QVariant(QDateTime(on, QTime(9, 0))) : QVariant(),
             state.passed.isNull() ? QVariant() : QVariant(QDateTime(on, QTime(10, 0))), state.passed, number});
}

// The refusal of a day's writer (RequireDaysOpen) naming the employee "工号 姓名", his first day and the sheet.
inline QString ClosedDayRefusal(const QString& staff, const QDate& day, const QString& sheet)
{
    return QStringLiteral("员工%1自%2起的考勤属于已提交或已审批的考勤表：%3，不能再修改！")
        .arg(staff, day.toString(QStringLiteral("yyyy-MM-dd")), sheet);
}

} // namespace ClosedSheetRows
