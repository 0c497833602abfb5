/*
 * Stores and looks up the slips in 员工调休单, from issue through offsetting against a day to release
 * or deletion. A slip is open while it has no offset day, no write-off time and is not voided; one
 * SQL condition states this for listing, candidate search and taking. Issuing picks the number
 * inside its own transaction and retries on a clash. The other writers open no transaction, so a
 * caller who needs several changes to stand or fall together has to supply one.
 */
#include "attendance/CompSlips.h"

#include "platform/Database.h"

#include <QDate>

namespace {

// Columns are looked up by name, so the queries feeding this select the whole row. A non-zero 作废
// counts as voided, but 双倍 has to be exactly 1: a 2 there reads as not doubled.
CompSlip slipOf(const SqlRow& r)
{
    CompSlip s;
    s.id = r.integer(u"ID");
    s.number = r.text(u"调休单编号");
    s.staffNo = r.text(u"工号");
    s.day = r.date(u"日期");
    s.start = r.dateTime(u"上班时间");
    s.end = r.dateTime(u"下班时间");
    s.usedOn = r.date(u"调休日期");
    s.writtenOff = r.dateTime(u"核销时间");
    s.voided = r.integer(u"作废") != 0;
    s.doubled = r.integer(u"双倍") == 1;
    s.reason = r.text(u"加班原因");
    s.issuedAt = r.dateTime(u"签发日期");
    s.issuer = r.text(u"签发人");
    s.hours = r.number(u"加班数量");
    return s;
}

// Counts the first try too: a clash on attempt 20 is thrown to the caller.
constexpr int kNumberAttempts = 20;

} // namespace


// Binds no parameters, so adding it to a query does not shift the placeholders. It is a bare chain
// of ANDs and needs parentheses next to an OR.
QString OpenSlipCondition()
{
    return QStringLiteral("核销时间 IS NULL AND 调休日期 IS NULL AND 作废 = 0");
}

std::vector<CompSlip> LoadOpenSlips(Database& db, const QString& staffNo)
{
    std::vector<CompSlip> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT * FROM 员工调休单 WHERE 工号 = ? AND ") + OpenSlipCondition() +
                                       QStringLiteral(" ORDER BY 日期 DESC, ID"),
                                   {staffNo}))
        out.push_back(slipOf(r));
    return out;
}

QString SlipPrefix(Database& db)
{
    return TextOf(db.scalar(QStringLiteral("SELECT Value FROM SystemSetup WHERE Code = ?"), {QStringLiteral("调休单字")}));
}

QString SlipNumberText(const QString& prefix, int year, qint64 serial)
{
    // Prefix "A", year 2024 and serial 37 give "A2024-000037". A serial over 999999 is not cut,
    // the number just grows longer.
    return prefix + QString::number(year).rightJustified(4, u'0') + u'-' + QString::number(serial).rightJustified(6, u'0');
}

IssuedSlip IssueSlip(Database& db, const SlipIssue& issue)
{
    const QString prefix = SlipPrefix(db);
    const int year = issue.issuedAt.date().year();
    for (int attempt = 1;; ++attempt) {
        // Each attempt is its own savepoint, so a clash undoes only the attempt.
        Transaction tx(db);
        try {
            IssuedSlip out;
            // The serial runs on over the whole table and does not restart with the year.
            out.serial = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 员工调休单"))) + 1;
            out.number = SlipNumberText(prefix, year, out.serial);
            // The text may be in use although the serial is new. Serial and number move on
            // together: if the number for 42 exists, 43 is tried and stored in both columns.
            while (!db.scalar(QStringLiteral("SELECT ID FROM 员工调休单 WHERE 调休单编号 = ?"), {out.number}).isNull())
                out.number = SlipNumberText(prefix, year, ++out.serial);
            // 作废 is written as 0 because a NULL would fail the open condition's "= 0". An unset
            // start or end goes in as NULL.
            out.id = db.insert(QStringLiteral("INSERT INTO 员工调休单 (调休单编号, 工号, 日期, 上班时间, 下班时间, 流水号, 作废, "
                                              "双倍, 加班原因, 签发日期, 签发人, 加班数量) "
                                              "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
                               {out.number, issue.staffNo, issue.day,
                                issue.start.isValid() ? QVariant(issue.start) : QVariant(),
                                issue.end.isValid() ? QVariant(issue.end) : QVariant(), out.serial, issue.doubled,
                                issue.reason, issue.issuedAt, issue.issuer, issue.hours});
            tx.commit();
            return out;
        } catch (const DbError& e) {
            // Another writer can take the number between the check and the insert; the next
            // attempt then reads the maximum afresh. Other errors are passed on at once.
            if (!e.isUniqueViolation() || attempt >= kNumberAttempts)
                throw;
        }
    }
}

IssuedSlip IssueAutomaticSlip(Database& db, const QString& staffNo, double hours, const QDate& day,
                              const QString& issuer, const QDateTime& now)
{
    SlipIssue s;
    s.staffNo = staffNo;
    s.day = day;
    s.hours = hours;
    s.reason = QStringLiteral("自动生成调休单");
    s.issuer = issuer;
    s.issuedAt = now;
    return IssueSlip(db, s);
}

std::optional<CompSlip> SlipByNumber(Database& db, const QString& number)
{
    const auto r = db.row(QStringLiteral("SELECT * FROM 员工调休单 WHERE 调休单编号 = ?"), {number});
    if (!r)
        return std::nullopt;
    return slipOf(*r);
}

bool ChangeSlip(Database& db, const QString& number, const QDate& day, double hours, const QString& reason,
                const QString& issuer, const QDateTime& now)
{
    return db.exec(QStringLiteral("UPDATE 员工调休单 SET 日期 = ?, 加班数量 = ?, 加班原因 = ?, 签发日期 = ?, 签发人 = ? "
                                  "WHERE 调休单编号 = ?"),
                   {day, hours, reason.isNull() ? QStringLiteral("") : reason, now, issuer, number}) > 0;
}

// Listed slips come back even when already offset or voided, provided they belong to this
// employee. Smaller slips come first.
std::vector<CompSlip> OffsetCandidates(Database& db, const QString& staffNo, const QStringList& listed)
{
    QVariantList params{staffNo};
    // The outer parentheses keep the later OR inside the employee test; without them a listed
    // number would match whoever owns it.
    QString sql = QStringLiteral("SELECT * FROM 员工调休单 WHERE 工号 = ? AND ((") + OpenSlipCondition() + u')';
    // An empty list must add nothing, since "IN ()" is not valid standard SQL.
    if (!listed.isEmpty()) {
        sql += QStringLiteral(" OR 调休单编号 IN (") + BoundList(listed.size()) + u')';
        for (const QString& n : listed)
            params << n;
    }
    sql += QStringLiteral(") ORDER BY 加班数量, 日期, ID");
    std::vector<CompSlip> out;
    for (const SqlRow& r : db.rows(sql, params))
        out.push_back(slipOf(r));
    return out;
}

void TakeSlips(Database& db, const QString& staffNo, const QStringList& numbers, const QDate& day)
{
    for (const QString& n : numbers) {
        // Test and change are one statement, so a slip taken since it was listed changes no row
        // and throws. A number listed twice throws as well, because its first update has already
        // closed it.
        const int changed = db.exec(QStringLiteral("UPDATE 员工调休单 SET 调休日期 = ? WHERE 调休单编号 = ? AND 工号 = ? AND ") +
                                        OpenSlipCondition(),
                                    {day, n, staffNo});
        if (changed != 1)
            throw AppError(QStringLiteral("调休单 %1 已被其他日期冲抵或已作废，请重新选择").arg(n));
    }
}

void ReleaseSlips(Database& db, const QStringList& numbers, const QDate& day)
{
    // Matching the day too leaves a slip alone that is now offset against another day.
    for (const QString& n : numbers)
        db.exec(QStringLiteral("UPDATE 员工调休单 SET 调休日期 = NULL WHERE 调休单编号 = ? AND 调休日期 = ?"), {n, day});
}

void DeleteUnusedSlip(Database& db, const QString& number)
{
    const auto s = SlipByNumber(db, number);
    if (!s)
        return;
    if (s->usedOn.isValid() || s->writtenOff.isValid())
        throw AppError(QStringLiteral("调休单 %1 已被冲抵使用，不能删除").arg(number));
    // Repeats the test above, so a slip taken between the read and this statement keeps its row.
    db.exec(QStringLiteral("DELETE FROM 员工调休单 WHERE ID = ? AND 调休日期 IS NULL AND 核销时间 IS NULL"), {s->id});
}

QStringList SlipList(const QString& joined)
{
    QStringList out;
    // "A1, ,B2" gives A1 and B2: the split drops empty parts, the trim drops blank ones.
    for (const QString& p : joined.split(u',', Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}
