/*
 * Loads staff records and writes them in three ways: a new row with its first post holding, an
 * update in place, and a staged row in 员工档案Temp. A save turns the page's fields into a column and
 * value list, adds columns of its own, and binds the list by name to a statement built once per
 * save. The list must therefore hold exactly the statement's columns. The update first compares
 * the loaded row with the locked current one; the staged save stores its base values as JSON text,
 * which can be read back for a later comparison.
 */
#include "staff/record_saves.h"

#include "attendance/DayHolders.h"
#include "organisation/OrgCommon.h"
#include "staff/ApprovalSubmission.h"
#include "organisation/PostHoldings.h"
#include "shell/ClerkUser.h"
#include "shell/Login.h"
#include "shell/Passwords.h"
#include "shell/Rights.h"
#include "shell/TextChecks.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace StaffRecord {

namespace {

// The left join keeps an employee without a bank card; the three card columns are then Null. Both
// loaders append their WHERE directly, so the text has to end in a blank.
const QString kRecordSelect = QStringLiteral(
    "SELECT 员工档案.*, 银行卡设置.银行, 银行卡设置.卡名, 银行卡设置.卡号 FROM 员工档案 "
    "LEFT JOIN 银行卡设置 ON 员工档案.工号 = 银行卡设置.员工编号 ");

// Whether two stored values of a column are the same value (engines return dates and numbers differently).
bool sameValue(const Column& column, const QVariant& a, const QVariant& b)
{
    // Except for flags, Null is told apart from a value that converts to the same date, number or
    // text, so filling in an empty column counts as a change. Flags compare by IntegerOf alone.
    switch (column.type) {
    case ValueType::Date:
        return DateOf(a) == DateOf(b) && a.isNull() == b.isNull();
    case ValueType::Number:
        // The tolerance absorbs rounding between storage forms: 0.1 + 0.2 and 0.3 count as equal,
        // while 12.50 and 12.51 do not.
        return a.isNull() == b.isNull() && std::abs(NumberOf(a) - NumberOf(b)) < 1e-9;
    case ValueType::Flag:
    case ValueType::YesNo:
        return IntegerOf(a) == IntegerOf(b);
    default:
        return a.isNull() == b.isNull() && TextOf(a) == TextOf(b);
    }
}

// Column names become statement text, so only the catalogue's columns and the saves' own columns pass.
bool isWritableColumn(const QString& column)
{
    // A column that a save adds itself must be listed here unless the catalogue has it; otherwise
    // add() and the RowWrite constructor throw.
    static const QStringList own{QStringLiteral("CzyDH"), QStringLiteral("Updatedate"), QStringLiteral("临时工号"),
                                 QStringLiteral("岗位编号"), QStringLiteral("工号"), QStringLiteral("帐号密码"),
                                 QStringLiteral("序"), QStringLiteral("提交部门"), QStringLiteral("类型"),
                                 QStringLiteral("部门"), QStringLiteral("修改前数据")};
    return FindColumn(column) != nullptr || own.contains(column);
}

// Two parallel lists: params[i] is the value of columns[i]. add() appends without looking for an
// earlier entry of the same name.
struct Assignments {
    QStringList columns;
    SqlParams params;

    void add(const QString& column, const QVariant& value)
    {
        if (!isWritableColumn(column))
            throw AppError(QStringLiteral("无效的列名：%1").arg(column));
        columns << column;
        params << value;
    }
};

// The page's values in page order, as the save stores them.
Assignments pageValues(const RecordFields& fields, SaveKind kind)
{
    // A name that StoredValues does not supply still gets an entry, with an invalid QVariant, so
    // the list keeps the column count its statement expects.
    const QHash<QString, QVariant> values = StoredValues(fields, kind);
    Assignments a;
    for (const QString& name : WrittenColumns(kind))
        a.add(name, values.value(name));
    return a;
}

// Replaces the value when the page already supplied the column and appends it otherwise. A second
// entry for one column would make the list longer than the statement, and RowWrite::params would
// throw.
void set(Assignments& a, const QString& column, const QVariant& value)
{
    const qsizetype i = a.columns.indexOf(column);
    if (i >= 0)
        a.params[i] = value;
    else
        a.add(column, value);
}

// One statement per table and save: its text is written once, from the catalogue's columns of that save
// and the save's own, and never changes while the program runs; a save's values are bound by column name.
class RowWrite {
public:
    enum class Kind { Insert, UpdateById };

    // Columns A and B give "head (A, B) VALUES (?, ?)" for an insert and "head SET A = ?, B = ?
    // WHERE ID = ?" for an update. An own column that the catalogue's list already contains is not
    // repeated.
    RowWrite(Kind kind, const QString& head, SaveKind save, const QStringList& own)
    {
        for (const QString& c : WrittenColumns(save))
            columns_ << c;
        for (const QString& c : own)
            if (!columns_.contains(c))
                columns_ << c;
        // Checked before any name is joined into the text, so a name outside the lists never
        // reaches the statement.
        for (const QString& c : columns_)
            if (!isWritableColumn(c))
                throw AppError(QStringLiteral("无效的列名：%1").arg(c));
        QStringList parts;
        for (const QString& c : columns_)
            parts << (kind == Kind::Insert ? c : c + QStringLiteral(" = ?"));
        if (kind == Kind::Insert) {
            QStringList marks;
            for (qsizetype i = 0; i < columns_.size(); ++i)
                marks << QStringLiteral("?");
            sql_ = head + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + u')';
        } else {
            // The ID's placeholder comes last and is not in columns_, so params() does not fill
            // it: the caller appends the id itself.
            sql_ = head + QStringLiteral(" SET ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = ?");
        }
    }

    const QString& sql() const { return sql_; }

    // The save's values in the statement's order; a save holding other columns than the statement is a fault here.
    SqlParams params(const Assignments& a) const
    {
        // The equal count together with the lookup of each name proves that both sides hold the
        // same columns. For a statement with A and B, a save with A and C passes the count but
        // fails on B.
        if (a.columns.size() != columns_.size())
            throw AppError(QStringLiteral("内部错误：保存的列与语句不符"));
        SqlParams out;
        for (const QString& c : columns_) {
            const qsizetype i = a.columns.indexOf(c);
            if (i < 0)
                throw AppError(QStringLiteral("内部错误：保存的列与语句不符"));
            out << a.params[i];
        }
        return out;
    }

private:
    QStringList columns_;
    QString sql_;
};

// Built on the first call and kept from then on. The own columns listed here must match the ones
// InsertStaffRecord sets, or its params() call throws.
const RowWrite& staffInsert()
{
    static const RowWrite w(RowWrite::Kind::Insert, QStringLiteral("INSERT INTO 员工档案"), SaveKind::New,
                            {QStringLiteral("工号"), QStringLiteral("临时工号"), QStringLiteral("序"),
                             QStringLiteral("帐号密码"), QStringLiteral("Updatedate"), QStringLiteral("CzyDH")});
    return w;
}

const RowWrite& staffUpdate()
{
    static const RowWrite w(RowWrite::Kind::UpdateById, QStringLiteral("UPDATE 员工档案"), SaveKind::Edit,
                            {QStringLiteral("Updatedate"), QStringLiteral("CzyDH")});
    return w;
}

// 工号 and 岗位编号 are named here although the staged columns may already contain them; the constructor
// drops the repetition.
const RowWrite& stagedInsert()
{
    static const RowWrite w(RowWrite::Kind::Insert, QStringLiteral("INSERT INTO 员工档案Temp"), SaveKind::Staged,
                            {QStringLiteral("工号"), QStringLiteral("岗位编号"), QStringLiteral("部门"),
                             QStringLiteral("提交部门"), QStringLiteral("CzyDH"), QStringLiteral("类型"),
                             QStringLiteral("修改前数据")});
    return w;
}

}  // namespace

std::vector<QString> StagedChangeColumns()
{
    std::vector<QString> columns;
    for (const QString& name : WrittenColumns(SaveKind::Staged))
        if (name != u"工号" && name != u"岗位编号")
            columns.push_back(name);
    return columns;
}

QString StagedBaseText(const SqlRow& record)
{
    QJsonObject o;
    for (const QString& name : StagedChangeColumns()) {
        // A column the row does not carry is stored as Null, just like an empty one. Dates are
        // written in ISO form, such as "2024-03-01", so the text does not depend on how the engine
        // returned them. The lookup relies on each staged column being in the catalogue.
        const QVariant v = record.has(name) ? record.value(name) : QVariant();
        if (v.isNull())
            o.insert(name, QJsonValue::Null);
        else if (FindColumn(name)->type == ValueType::Date)
            o.insert(name, DateOf(v).toString(Qt::ISODate));
        else
            o.insert(name, TextOf(v));
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QHash<QString, QVariant> StagedBaseValues(const QString& text)
{
    QHash<QString, QVariant> values;
    // Text that is no JSON object yields an empty hash. Other values than Null come back as
    // strings, numbers included, so compare them through SameStoredValue, which converts by column
    // type.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        values.insert(it.key(), it.value().isNull() ? QVariant() : QVariant(it.value().toString()));
    return values;
}

bool SameStoredValue(const Column& column, const QVariant& a, const QVariant& b)
{
    return sameValue(column, a, b);
}

std::optional<SqlRow> LoadRecordById(Database& db, qint64 id)
{
    return db.row(kRecordSelect + QStringLiteral("WHERE 员工档案.ID = ?"), {id});
}

std::optional<SqlRow> LoadRecordByStaffNo(Database& db, const QString& staffNo)
{
    return db.row(kRecordSelect + QStringLiteral("WHERE 员工档案.工号 = ?"), {staffNo});
}

bool UserHasHrRight(Database& db, const ClerkUser& clerk)
{
    return ClerkPostHasRight(db, kRightHr, clerk);
}

bool CategoryIsHrOnly(Database& db, const QString& categoryName)
{
    return IntegerOf(db.scalar(QStringLiteral("SELECT 人事部门修改 FROM 员工类别 WHERE 类别名称 = ?"), {categoryName})) == 1;
}

std::optional<FormerEmployee> FormerEmployeeWithIdNumber(Database& db, const QString& idNumber)
{
    const QString number = TrimBlanks(idNumber);
    // An empty number stops here, so records that merely share a missing ID number are not taken
    // for the same person.
    if (number.isEmpty())
        return std::nullopt;
    std::optional<FormerEmployee> found;
    db.forEach(QStringLiteral("SELECT 工号, 姓名, 离职日期 FROM 员工档案 WHERE 身份证号码 = ? AND 离职日期 IS NOT NULL"),
               {number}, [&](const SqlRow& r) {
                   const QDate left = r.date(u"离职日期");
                   // Departures on 2020-05-31 and 2023-01-15 give the later one; on equal dates
                   // the row read first stays.
                   if (!found || left > found->left)
                       found = FormerEmployee{r.text(u"工号"), r.text(u"姓名"), left};
               });
    return found;
}

QString FormerEmployeeQuestion(const FormerEmployee& former)
{
    return QStringLiteral("该身份证号码属于已离职员工%1 %2（离职日期：%3）。\n是否仍要为其新建员工档案？")
        .arg(former.staffNo, former.name, former.left.toString(QStringLiteral("yyyy-MM-dd")));
}

StoredRecord InsertStaffRecord(Database& db, const ClerkUser& clerk, const NewRecord& record, const QDateTime& now)
{
    // Spaces are removed everywhere, so "A 12" is saved as "A12"; 临时工号 is filled from the text as
    // typed instead, through TrimBlanks.
    QString number = record.typedNumber;
    number.remove(u' ');
    if (number.isEmpty())
        throw AppError(QStringLiteral("请输入员工编号！"));
    if (!record.noPost && record.postCode.isEmpty())
        throw AppError(QStringLiteral("请选择岗位！"));
    Assignments a = pageValues(record.fields, SaveKind::New);
    // The holding's own start wins over 入职日期. Without a post the date is not used further, which
    // is why a missing one is refused only when there is a post.
    const QDate entry = record.holdingStart.isValid()
                            ? record.holdingStart
                            : a.params.value(a.columns.indexOf(QStringLiteral("入职日期"))).toDate();
    if (!record.noPost && !entry.isValid())
        throw AppError(QStringLiteral("请输入入司日期！"));
    // Hashing takes a while: done before the transaction starts.
    const QString password = HashPassword(InitialStaffPassword());
    const Stamp stamp{clerk.staffNo, now};

    // Each refusal from here on leaves before the commit, so the rule's counter, the record and
    // the holding are kept or dropped together.
    Transaction t(db);
    StoredRecord stored;
    // Compared with the number after its spaces are removed. The number returned replaces the
    // typed one, so the checks below test the one that will be stored. A number typed by hand
    // keeps serial 0.
    if (record.proposal && record.proposal->number == number) {
        const StaffNumberProposal taken = TakeStaffNumber(db, *record.proposal);
        number = taken.number;
        stored.serial = taken.serial;
    }
    RefuseReservedStaffNumber(number);
    if (StaffNumberTaken(db, number))
        throw AppError(kNumberInUse);
    const QString idNumber = TrimBlanks(record.fields.value(QStringLiteral("身份证号码")).toString());
    if (!idNumber.isEmpty() &&
        db.row(QStringLiteral("SELECT ID FROM 员工档案 WHERE 身份证号码 = ? AND 离职日期 IS NULL") + db.limit(1), {idNumber}))
        throw AppError(kIdNumberOfStaff);
    set(a, QStringLiteral("工号"), number);
    set(a, QStringLiteral("临时工号"), TrimBlanks(record.typedNumber));
    set(a, QStringLiteral("序"), stored.serial);
    set(a, QStringLiteral("帐号密码"), password);
    set(a, QStringLiteral("Updatedate"), stamp.at);
    set(a, QStringLiteral("CzyDH"), stamp.operatorNo);
    // Another session can insert the same number after the check above; the unique violation then
    // gives the same message as that check. Other database errors pass through unchanged.
    try {
        stored.id = db.insert(staffInsert().sql(), staffInsert().params(a));
    } catch (const DbError& e) {
        if (e.isUniqueViolation())
            throw AppError(kNumberInUse);
        throw;
    }
    if (!record.noPost) {
        // Locked, so the post cannot be reserved or taken between this look and the holding.
        const std::optional<SqlRow> post = db.row(
            QStringLiteral("SELECT 工号, 拟入岗员工编号, 终止日期 FROM 岗位信息new WHERE 岗位代号 = ?") + db.forUpdate(),
            {record.postCode});
        // The post is free only while it exists and all three columns are Null: no holder, no
        // reservation, no end date.
        if (!post || !post->isNull(u"工号") || !post->isNull(u"拟入岗员工编号") || !post->isNull(u"终止日期"))
            throw AppError(QStringLiteral("岗位%1已不再空缺，请重新选择岗位！").arg(record.postCode));
        PostHoldings::StartRequest start;
        start.staffNo = number;
        start.post = record.postCode;
        start.main = true;
        start.start = entry;
        start.note = record.holdingNote;
        start.remark = record.holdingRemark;
        PostHoldings::StartHolding(db, start, stamp);
    }
    t.commit();
    stored.staffNo = number;
    return stored;
}

namespace {

// Opens no transaction itself; it runs as the callback of GuardDayHolders. The row is read with a
// lock, so the values compared cannot change before the update. If another clerk changed a column
// this save writes, it is refused.
void UpdateStaffRecordWrites(Database& db, const ClerkUser& clerk, const SqlRow& loaded, Assignments& a, const QDateTime& now)
{
    const qint64 id = loaded.integer(u"ID");
    const std::optional<SqlRow> current =
        db.row(QStringLiteral("SELECT * FROM 员工档案 WHERE ID = ?") + db.forUpdate(), {id});
    if (!current)
        throw AppError(kRecordLost);
    // Only the columns this save writes matter: what others changed elsewhere in the row stays theirs.
    for (const QString& name : a.columns)
        if (!sameValue(*FindColumn(name), loaded.value(name), current->value(name)))
            throw AppError(kChangedElsewhere);
    // Added after the comparison, because the loop dereferences FindColumn and so expects
    // catalogue columns only, and because these stamps are not part of what the page loaded.
    a.add(QStringLiteral("Updatedate"), now);
    a.add(QStringLiteral("CzyDH"), clerk.staffNo);
    // The id follows the column values, matching the WHERE placeholder at the end of the
    // statement.
    SqlParams params = staffUpdate().params(a);
    params << id;
    if (db.exec(staffUpdate().sql(), params) != 1)
        throw AppError(kRecordLost);
}

} // namespace

void UpdateStaffRecord(Database& db, const ClerkUser& clerk, const SqlRow& loaded, const RecordFields& fields, const QDateTime& now,
                       const ClosedDaysConsent& consent)
{
    if (!UserHasHrRight(db, clerk))
        throw AppError(kNoHrRight);
    Assignments a = pageValues(fields, SaveKind::Edit);
    // 入职日期 and 离职日期 bound the days his rows hold: the lock reaches from the first day they move,
    // as loaded, which the write holds them to.
    const auto written = [&a](const QString& column, const QDate& loadedDay) {
        // A column the edit does not write keeps its loaded day and so counts as not moved. With
        // 入职日期 loaded as 2024-03-01 and entered as 2024-02-20, was.hired and is.hired hold those
        // two days.
        const qsizetype i = a.columns.indexOf(column);
        return i < 0 ? loadedDay : DateOf(a.params.value(i));
    };
    const Employment was{loaded.date(u"入职日期"), loaded.date(u"离职日期")};
    const Employment is{written(QStringLiteral("入职日期"), was.hired), written(QStringLiteral("离职日期"), was.left)};
    // The guard gets the 工号 of the loaded row, not one from the page. The write happens only
    // inside the callback, so a refusal before it leaves the record untouched.
    GuardDayHolders(db, {loaded.text(u"工号")}, FirstDayMoved(was, is), consent,
                    [&] { UpdateStaffRecordWrites(db, clerk, loaded, a, now); });
}


qint64 StageRecordChange(Database& db, const ClerkUser& clerk, const StagedChange& change)
{
    if (change.deptCode.isEmpty())
        throw AppError(QStringLiteral("请选择对应部门"));
    Assignments a = pageValues(change.fields, SaveKind::Staged);
    const std::optional<SqlRow> live = db.row(QStringLiteral("SELECT * FROM 员工档案 WHERE 工号 = ?"), {change.staffNo});
    if (change.staffNo.isEmpty() || !live)
        throw AppError(kRecordLost);
    const QString chosen = a.params.value(a.columns.indexOf(QStringLiteral("员工类别"))).toString();
    // Both categories count: the stored one keeps a department from changing a restricted record,
    // the chosen one from moving a record into a restricted category.
    if (CategoryIsHrOnly(db, live->text(u"员工类别")) || CategoryIsHrOnly(db, chosen))
        throw AppError(kHrOnlyCategory);
    set(a, QStringLiteral("工号"), change.staffNo);
    set(a, QStringLiteral("岗位编号"), TextOrNull(change.postCode));
    // These five are appended with add(), so they must stay out of the catalogue's staged columns;
    // a duplicate would make params() throw.
    a.add(QStringLiteral("部门"), change.deptCode);
    a.add(QStringLiteral("提交部门"), SubmittingDepartment(clerk, change.deptCode));
    a.add(QStringLiteral("CzyDH"), clerk.staffNo);
    a.add(QStringLiteral("类型"), kStagedChangeType);
    // The loaded row is preferred as the base: if a value was X when the page opened and is Y by
    // now, the base keeps X, and the approval can notice the difference.
    a.add(QStringLiteral("修改前数据"), StagedBaseText(change.loaded ? *change.loaded : *live));
    return db.insert(stagedInsert().sql(), stagedInsert().params(a));
}

}  // namespace StaffRecord
