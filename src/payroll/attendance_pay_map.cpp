/*
 * Keeps the rows that tie an attendance item to a pay item of one pay structure, with a formula
 * and a precision, and checks such formulas. The check works on the text and the engine alone and
 * touches no row. Adding and updating store the formula as handed in, so a caller runs the check
 * before either. An update also needs the row as it was read, to notice a change made in between.
 */
#include "payroll/AttendancePayMap.h"

#include "formulas/FormulaEngine.h"
#include "platform/Database.h"

std::vector<AttendanceItemEntry> AttendanceItemsForPay(Database& db)
{
    // The two built-in codes come first and do not depend on the table, so the list has entries
    // even when 考勤项目 is empty.
    std::vector<AttendanceItemEntry> out{{kAttendedDaysCode, QStringLiteral("出勤天数")},
                                         {kAttendedHoursCode, QStringLiteral("出勤工时")}};
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT 考勤项目编号, 考勤项目 FROM 考勤项目 ORDER BY ID")))
        out.push_back({r.text(u"考勤项目编号").trimmed(), r.text(u"考勤项目").trimmed()});
    return out;
}

namespace {

// The columns the record is read with, joined into each statement that reads it at compile time, so the
// statement texts stay fixed.
#define ATTENDANCE_PAY_ROW_COLUMNS "ID, 设定公式, 精度, 考勤项目编号"
const QString kRowGoneMessage = QStringLiteral("该对应考勤项目已被其他用户删除");

// Codes and precision are trimmed but the formula is kept exactly. The update compares rows built
// here, so padding around a code is no change, while a blank added to the formula is one.
AttendancePayRow RowOf(const SqlRow& r)
{
    return {r.integer(u"ID"), r.text(u"考勤项目编号").trimmed(), r.text(u"设定公式"), r.text(u"精度").trimmed()};
}

} // namespace

std::vector<AttendancePayRow> ReadAttendancePayRows(Database& db, const QString& structureCode, const QString& itemCode)
{
    std::vector<AttendancePayRow> out;
    // The markers take the item code first, the reverse of the parameter order.
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT " ATTENDANCE_PAY_ROW_COLUMNS " FROM 工资项目对应考勤项目 WHERE 工资项目编号 = ? AND 结构编号 = ? "
                                                  "ORDER BY ID"),
                                   {itemCode, structureCode}))
        out.push_back(RowOf(r));
    return out;
}

// Returns the first objection found. A scan of the tokens line by line catches layout faults that
// get a wording of their own, then the engine's check decides the rest.
QString CheckAttendancePayFormula(FormulaEngine& engine, const QStringList& attendanceCodes, const QString& formula)
{
    if (formula.trimmed().isEmpty())
        return QStringLiteral("请输入设定公式");
    bool isIf = false;
    int openers = 0, closers = 0;
    bool personnel = false;
    static const QStringList personnelNames{"工龄", "司龄", "年龄", "学历", "职称", "试用期内", "按工时", "户口类型"};
    for (QString line : formula.split(u'\n')) {
        // Splitting at the line feed leaves the carriage return of a CR LF ending on the line.
        if (line.endsWith(u'\r'))
            line.chop(1);
        std::vector<FormulaToken> tokens;
        FormulaError error;
        if (!TokenizeFormulaLine(line, tokens, error))
            break;  // the compile below names it
        for (const FormulaToken& t : tokens) {
            if (t.kind == TokenKind::Word && (t.text == u"if" || t.text == u"elseif" || t.text == u"end"))
                isIf = true;
            if (t.kind == TokenKind::Param && personnelNames.contains(t.text))
                personnel = true;
        }
        if (tokens.empty() || tokens.front().kind != TokenKind::Word)
            continue;
        const QString& first = tokens.front().text;
        if (first == u"if" || first == u"elseif") {
            // The branch's content belongs on the next line: "if", a condition and "then" pass,
            // but one more token after "then" is refused.
            for (size_t k = 1; k < tokens.size(); ++k) {
                if (tokens[k].kind == TokenKind::Word && tokens[k].text == u"then" && k + 1 < tokens.size())
                    return QStringLiteral("then后面不应该有内容");
            }
            openers += first == u"if" ? 1 : 0;
        } else if (first == u"end") {
            // "end" alone and "end if" both close a block; "end if" with a third token is refused.
            const bool endIf = tokens.size() == 2 && tokens[1].kind == TokenKind::Word && tokens[1].text == u"if";
            if (tokens.size() > 1 && !endIf)
                return QStringLiteral("end后面不应该有内容");
            ++closers;
        }
    }
    // elseif raises neither count, so if, elseif, end compares 1 with 1 and passes, while two ifs
    // with one end are refused.
    if (isIf && openers != closers)
        return QStringLiteral("if …… end 不完整，请核对");
    // Personnel parameters are accepted only in a formula that contains an if block.
    if (!isIf && personnel)
        return QStringLiteral("计算公式中不能有“工龄”、“司龄”、“年龄”、“学历”、“职称”、“试用期内”、“按工时”、“户口类型”等人事参数项");
    return CheckAttendanceFormula(engine, attendanceCodes, formula).error;
}

qint64 AddAttendancePayRow(Database& db, const QString& structureCode, const QString& itemCode,
                           const QString& attendanceCode, const QString& formula, const QString& precision)
{
    Transaction t(db);
    // The structure must still be in force, whereas the pay item need only exist. Both are looked
    // up in the transaction of the insert, as either may have changed since the screen was opened.
    if (!db.row(QStringLiteral("SELECT ID FROM 工资结构 WHERE 结构编号 = ? AND 终止日期 IS NULL"), {structureCode}))
        throw AppError(QStringLiteral("工资结构“%1”已被删除或作废").arg(structureCode));
    if (!db.row(QStringLiteral("SELECT ID FROM 工资项目 WHERE 项目编号 = ?"), {itemCode}))
        throw AppError(QStringLiteral("工资项目“%1”已不存在").arg(itemCode));
    const qint64 id = db.insert(QStringLiteral("INSERT INTO 工资项目对应考勤项目 (结构编号, 工资项目编号, 考勤项目编号, 设定公式, 精度) "
                                               "VALUES (?, ?, ?, ?, ?)"),
                                {structureCode, itemCode, attendanceCode, formula, precision});
    t.commit();
    return id;
}

void UpdateAttendancePayRow(Database& db, const AttendancePayRow& opened, const QString& formula, const QString& precision)
{
    Transaction t(db);
    // The row is read with the database's locking clause, so that it cannot change between the
    // comparison with `opened` and the update.
    const auto r = db.row(QStringLiteral("SELECT " ATTENDANCE_PAY_ROW_COLUMNS " FROM 工资项目对应考勤项目 WHERE ID = ?") + db.forUpdate(),
                          {opened.id});
    if (!r)
        throw AppError(kRowGoneMessage);
    if (RowOf(*r) != opened)
        throw AppError(kAttendancePayRowChangedMessage);
    db.exec(QStringLiteral("UPDATE 工资项目对应考勤项目 SET 设定公式 = ?, 精度 = ? WHERE ID = ?"), {formula, precision, opened.id});
    t.commit();
}

void DeleteAttendancePayRow(Database& db, qint64 id)
{
    // The count of deleted rows shows whether someone else was faster, so no read is needed first.
    // The row's content is not compared: an edited row is deleted too.
    if (db.exec(QStringLiteral("DELETE FROM 工资项目对应考勤项目 WHERE ID = ?"), {id}) == 0)
        throw AppError(kRowGoneMessage);
}
