/*
 * Fills a benchmark database with synthetic rows and opens the empty database they go into. The
 * generators build on each other: the company comes first, and the teams and the HR history then
 * read its open main holdings back by staff number. Dates and values come from the loop index and
 * fixed start dates, with no random source, so equal shapes give equal rows. Each generator writes
 * in a single transaction and sends most of its rows through a small batching helper, which has to
 * be flushed before the commit.
 */
#include "company_generator.h"

#include "engine_load.h"

#include "platform/Database.h"
#include "platform/SchemaLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Rows of one table sent as multi-row INSERTs: one round trip per batch instead of one per row, which
// decides the generator's time on a server. Rows keep their order; the last batch goes on flush().
class RowBatch {
public:
    // head: "INSERT INTO t (a, b) VALUES "; row: one row's values text, e.g. "(?, ?, 0)".
    RowBatch(Database& db, QString head, QString row)
        : db_(db), head_(std::move(head)), row_(std::move(row)), columns_(static_cast<int>(row_.count(u'?')))
    {
        // Well under the bound-value limits of both engines.
        perBatch_ = std::max(1, kMaxValues / std::max(1, columns_));
    }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    // The values of consecutive rows are joined into one flat list, in the order of the
    // placeholders that textFor() repeats. Each call must therefore pass exactly as many values as
    // the row text has question marks; literals in that text, such as a fixed 0, take none.
    void add(const SqlParams& values)
    {
        pending_ << values;
        if (++rows_ == perBatch_)
            send();
    }

    // Must be called before the commit: there is no destructor that sends the rest, so rows still
    // pending would be dropped silently. With nothing pending it does nothing, so an empty table
    // or an exact multiple of the batch size sends no empty INSERT.
    void flush()
    {
        if (rows_ > 0)
            send();
    }

private:
    // Bound values per statement, not rows: a row of 8 placeholders goes 250 to a batch, one of 6
    // goes 333 and one of 3 goes 666.
    static constexpr int kMaxValues = 2000;

    QString textFor(int rows) const
    {
        QString sql = head_;
        // One extra character per row leaves room for the comma between rows.
        sql.reserve(head_.size() + rows * (row_.size() + 1));
        for (int i = 0; i < rows; ++i) {
            if (i)
                sql += u',';
            sql += row_;
        }
        return sql;
    }

    // Full batches all have the same text, so one statement is prepared at the first of them and
    // reused. The shorter last batch has a text of its own and runs once; a table that never fills
    // a batch prepares no reusable statement.
    void send()
    {
        if (rows_ == perBatch_) {
            if (!full_)
                full_ = std::make_unique<SqlStatement>(db_, textFor(perBatch_));
            full_->exec(pending_);
        } else {
            db_.exec(textFor(rows_), pending_);
        }
        pending_.clear();
        rows_ = 0;
    }

    Database& db_;
    // row_ has to stay declared before columns_: members are initialised in this order, and the
    // constructor counts the placeholders in row_ after the text has been moved into it.
    QString head_, row_;
    int columns_ = 0;
    int perBatch_ = 1;
    int rows_ = 0;
    SqlParams pending_;
    std::unique_ptr<SqlStatement> full_;
};

} // namespace

// Tables are batched separately, so their rows reach the database interleaved rather than parents
// first. With one post per employee, for example, the first 250 posts are sent before the first
// 333 employees they name.
CompanyStats GenerateCompany(Database& db, const CompanyShape& shape)
{
    CompanyStats stats;
    const QDate start(2020, 1, 1);
    const QDateTime startMoment = start.startOfDay();
    Transaction t(db);

    // Departments: a tree of the given depth, filled breadth first; codes grow by two digits per level.
    RowBatch dept(db, QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 级别, 编制人数, 起始日期, "
                                     "显示协调位置) VALUES "),
                  QStringLiteral("(?, ?, ?, ?, ?, ?)"));
    RowBatch link(db, QStringLiteral("INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期) VALUES "), QStringLiteral("(?, ?, ?)"));
    std::vector<QString> codes;
    std::vector<int> levels;
    codes.reserve(static_cast<size_t>(shape.departments));
    // 1000 departments at depth 6 give 166 per level. The division leaves 4 over, and the min()
    // below keeps those on level 6 instead of opening a seventh. With fewer departments than
    // levels this is 1, which makes a chain.
    const int perLevel = std::max(1, shape.departments / std::max(1, shape.depth));
    for (int i = 0; i < shape.departments; ++i) {
        const int level = std::min(shape.depth, i / perLevel + 1);
        QString parent;
        if (level > 1) {
            // Parent: a department of the previous level, spread evenly.
            const int prevStart = (level - 2) * perLevel;
            const int prevCount = std::min(perLevel, i);
            // Reads a code pushed in an earlier round, which is why the levels must be filled in
            // order. With 166 per level, i = 170 is on level 2 and takes codes[170 % 166], that is
            // codes[4].
            parent = codes[static_cast<size_t>(prevStart + (i % std::max(1, prevCount)))];
        }
        // The parent's code is the prefix, followed by i % 100 + 1 and then i itself, which tells
        // siblings apart. Department 4 is "050004", and department 170 below it is "050004710170".
        const QString code = parent + QStringLiteral("%1").arg(i % 100 + 1, 2, 10, QLatin1Char('0')) +
                             QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        dept.add({code, QStringLiteral("部门%1").arg(i), level, 100, start, i});
        // Top-level departments get a link row too, with a null string as their superior.
        link.add({code, parent, startMoment});
        codes.push_back(code);
        levels.push_back(level);
    }
    dept.flush();
    link.flush();
    stats.departments = shape.departments;

    RowBatch post(db, QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, "
                                     "起始日期, 部门主管, 工号) VALUES "),
                  QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"));
    RowBatch person(db, QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 性别, 员工类别, 入职日期, 岗位编号) VALUES "),
                    QStringLiteral("(?, ?, ?, ?, ?, ?)"));
    RowBatch holding(db, QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期) VALUES "),
                     QStringLiteral("(?, ?, ?, ?)"));
    for (int e = 0; e < shape.employees; ++e) {
        const QString staffNo = QStringLiteral("%1").arg(e + 1, 6, 10, QLatin1Char('0'));
        // Employees are dealt to the departments in turn, over every level of the tree. The
        // remainder needs at least one department as soon as there are employees.
        const QString& deptCode = codes[static_cast<size_t>(e % shape.departments)];
        // The post code written here ends in "-0" and must match the code built for p = 0 below,
        // which is the holding marked as main.
        person.add({staffNo, QStringLiteral("员工%1").arg(e), e % 2 ? QStringLiteral("女") : QStringLiteral("男"),
                     QStringLiteral("正式工"), start, deptCode + QStringLiteral("-%1-0").arg(e)});
        for (int p = 0; p < shape.postsPerEmployee; ++p) {
            const QString postCode = deptCode + QStringLiteral("-%1-%2").arg(e).arg(p);
            // The serial number runs on across employees: with 2 posts each, employee 3 gets 7 and
            // 8.
            post.add({postCode, e * shape.postsPerEmployee + p + 1, QStringLiteral("岗位%1").arg(e), deptCode,
                       QStringLiteral("01"), start, 0, staffNo});
            holding.add({postCode, staffNo, p == 0 ? 1 : 0, start});
            ++stats.posts;
        }
    }
    person.flush();
    post.flush();
    holding.flush();
    stats.employees = shape.employees;
    t.commit();
    return stats;
}

// Needs the holdings of GenerateCompany to be committed or visible on this connection. Employees
// are taken in blocks of one category each, and a last block that is not full gets no teams:
// 20,010 employees in blocks of 40 make 500 categories and leave 10 people out. Teams and members
// per category must be positive, since the block size is also the loops' step.
TeamStats GenerateTeams(Database& db, const TeamShape& shape)
{
    struct Holder {
        QString staffNo, post, dept;
    };
    std::vector<Holder> holders;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.员工代号, h.岗位代号, p.职能部门代号 FROM 岗位员工new h "
                                                  "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                                                  "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL ORDER BY h.员工代号")))
        holders.push_back({r.text(u"员工代号"), r.text(u"岗位代号"), r.text(u"职能部门代号")});

    static const qint64 colours[] = {255, 33023, 65535, 65280, 16776960, 16711680, 32896, 16512, 4210752};
    const QDate start(2020, 1, 1);
    const int perCategory = shape.teamsPerCategory * shape.membersPerTeam;
    // Rounded up so that the slots together hold every team: 4 teams over 2 slots need 2 each, 5
    // teams need 3.
    const int slotCapacity = (shape.teamsPerCategory + shape.slotsPerCategory - 1) / shape.slotsPerCategory;
    TeamStats stats;
    Transaction t(db);
    // The teams first, by the engine's own load with their ids given, for the memberships to refer to.
    std::vector<size_t> firsts;
    for (size_t first = 0; first + static_cast<size_t>(perCategory) <= holders.size(); first += static_cast<size_t>(perCategory))
        firsts.push_back(first);
    // One id per team, ordered by category and then by team. The load below and the membership
    // loop both index this list, so they must walk it in the same order.
    const std::vector<qint64> teamIds =
        db.newIds(QStringLiteral("班组设置"), QStringLiteral("ID"), qsizetype(firsts.size()) * shape.teamsPerCategory);
    {
        // The values of each row below must follow this column list exactly, in number and order.
        // The block ends the load before the other inserts begin.
        EngineLoad team(db, QStringLiteral("班组设置"), QStringLiteral("ID 班组编号 班组名称 班组类别编号 工作时间长度 人数 颜色 起始日期").split(u' '));
        for (size_t c = 0; c < firsts.size(); ++c) {
            const QString code = QStringLiteral("K%1").arg(int(c) + 1, 5, 10, QLatin1Char('0'));
            for (int k = 0; k < shape.teamsPerCategory; ++k)
                team.integer(teamIds[c * size_t(shape.teamsPerCategory) + size_t(k)]).text(code + QStringLiteral("-%1").arg(k + 1))
                    .text(QStringLiteral("班组%1").arg(k + 1)).text(code).integer(8).integer(shape.membersPerTeam).integer(colours[k % 9])
                    .text(LoadDate(start)).endRow();
        }
        team.finish();
    }
    RowBatch category(db, QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号) VALUES "),
                      QStringLiteral("(?, ?, ?)"));
    RowBatch slot(db, QStringLiteral("INSERT INTO 班组时间段设置 (班组类别编号, 上班时间, 下班时间, 间隔天数, 容量, 起始日期) VALUES "),
                  QStringLiteral("(?, ?, ?, ?, ?, ?)"));
    RowBatch member(db, QStringLiteral("INSERT INTO 班组人员设置 (班组ID, 工号, 岗位编号, 班长, 起始日期) VALUES "),
                    QStringLiteral("(?, ?, ?, 0, ?)"));
    for (size_t first = 0; first + static_cast<size_t>(perCategory) <= holders.size(); first += static_cast<size_t>(perCategory)) {
        // Must give the same code as the load above did for this category, because the team rows
        // already carry it.
        const QString code = QStringLiteral("K%1").arg(stats.categories + 1, 5, 10, QLatin1Char('0'));
        category.add({code, QStringLiteral("类别%1").arg(stats.categories + 1), holders[first].dept});
        ++stats.categories;
        for (int s = 0; s < shape.slotsPerCategory; ++s) {
            const bool night = s % 2 == 1;
            slot.add({code, night ? QStringLiteral("20:00:00") : QStringLiteral("08:00:00"),
                       night ? QStringLiteral("08:00:00") : QStringLiteral("16:00:00"), night ? 1 : 0, slotCapacity,
                       start.startOfDay()});
            ++stats.timeSlots;
        }
        for (int k = 0; k < shape.teamsPerCategory; ++k) {
            // stats.teams doubles as the running index into teamIds, so it may only be raised
            // after this read.
            const qint64 team = teamIds[size_t(stats.teams)];
            ++stats.teams;
            for (int m = 0; m < shape.membersPerTeam; ++m) {
                // Each team takes the next run of people in the block: team 2, member 3 of teams
                // of ten is holder first + 23.
                const Holder& h = holders[first + static_cast<size_t>(k * shape.membersPerTeam + m)];
                member.add({team, h.staffNo, h.post, start});
                ++stats.memberships;
            }
        }
    }
    category.flush();
    slot.flush();
    member.flush();
    t.commit();
    return stats;
}

HrHistoryStats GenerateHrHistory(Database& db, int leavers)
{
    std::vector<std::pair<QString, QString>> staff;  // staff number, department
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT h.员工代号, p.职能部门代号 FROM 岗位员工new h "
                                                  "INNER JOIN 岗位信息new p ON h.岗位代号 = p.岗位代号 "
                                                  "WHERE h.主要岗位 = 1 AND h.离岗日期 IS NULL ORDER BY h.员工代号")))
        staff.emplace_back(r.text(u"员工代号"), r.text(u"职能部门代号"));
    HrHistoryStats stats;
    // Fixed rather than the clock's date, so that the spread of due and expired dates is the same
    // on every run.
    const QDate today(2026, 3, 15);
    Transaction t(db);
    SqlStatement dates(db, QStringLiteral("UPDATE 员工档案 SET 出生日期 = ?, 参加工作日期 = ?, 试用期截止日期 = ?, 学历 = ? "
                                          "WHERE 工号 = ?"));
    RowBatch post(db, QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期, "
                                     "部门主管) VALUES "),
                  QStringLiteral("(?, ?, ?, ?, '01', ?, 0)"));
    RowBatch holding(db, QStringLiteral("INSERT INTO 岗位员工new (岗位代号, 员工代号, 主要岗位, 入岗日期, 离岗日期) VALUES "),
                     QStringLiteral("(?, ?, 0, ?, ?)"));
    RowBatch contract(db, QStringLiteral("INSERT INTO 员工合同信息 (合同编号, 员工编号, 合同起始日期, 合同终止日期, 合同签订日期, "
                                         "劳动合同类型, 通过) VALUES "),
                      QStringLiteral("(?, ?, ?, ?, ?, '固定期限', 1)"));
    RowBatch certificate(db, QStringLiteral("INSERT INTO 操作证New (工号, 操作证, 审证日期, 有效期限) VALUES "), QStringLiteral("(?, ?, ?, ?)"));
    // Keeps the serials of the old posts clear of the small ones GenerateCompany counts up from 1.
    const int serialBase = 10000000;
    for (size_t i = 0; i < staff.size(); ++i) {
        const int e = static_cast<int>(i);
        const QString& no = staff[i].first;
        dates.exec({QDate(1960, 1, 1).addDays(e * 7 % 16000), QDate(1985, 1, 1).addDays(e * 11 % 14000),
                    today.addDays(e % 200 - 100), e % 3 ? QStringLiteral("本科") : QStringLiteral("大专"), no});
        if (e % 10 == 0) {
            const QString code = staff[i].second + QStringLiteral("-old-%1").arg(e);
            post.add({code, serialBase + e, QStringLiteral("旧岗位%1").arg(e), staff[i].second, QDate(2015, 1, 1)});
            // Written as a non-main holding, so the queries for main posts still return this
            // employee once. Only multiples of ten get here, so the end date lies 0 to 290 days
            // after 2025-06-01.
            holding.add({code, no, QDate(2015, 1, 1), QDate(2025, 6, 1).addDays(e % 300)});
            ++stats.endedHoldings;
        }
        // End dates run from 200 days before today to 529 after: e = 0 has long ended, e = 200
        // ends today, e = 230 ends in 30 days.
        contract.add({QStringLiteral("HR%1").arg(e), no, QDate(2023, 1, 1), today.addDays(e % 730 - 200), QDate(2023, 1, 1)});
        ++stats.contracts;
        if (e % 3 == 0) {
            // The first certificate's date lies up to 60 days back or up to 27 ahead, the second's
            // from today to 87 days ahead; for e = 30 they are 30 days before and 30 days after
            // today.
            certificate.add({no, QStringLiteral("电工证"), today.addDays(e % 90 - 60), today.addYears(1)});
            certificate.add({no, QStringLiteral("焊工证"), today.addDays(e % 90), today.addYears(1)});
            stats.certificates += 2;
        }
    }
    RowBatch leaver(db, QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 性别, 员工类别, 入职日期, 离职日期, 出生日期, 学历) VALUES "),
                    QStringLiteral("(?, ?, ?, '正式工', ?, ?, ?, ?)"));
    // Leavers get no holding, so the main-post queries above and in GenerateTeams never return
    // them. The "L" prefix keeps their numbers apart from the purely numeric ones of the company.
    for (int l = 0; l < leavers; ++l) {
        leaver.add({QStringLiteral("L%1").arg(l + 1, 6, 10, QLatin1Char('0')), QStringLiteral("离职%1").arg(l),
                     l % 2 ? QStringLiteral("女") : QStringLiteral("男"), QDate(2010, 1, 1), QDate(2015, 1, 1).addDays(l),
                     QDate(1970, 1, 1).addDays(l * 5), QStringLiteral("本科")});
        ++stats.leavers;
    }
    post.flush();
    holding.flush();
    contract.flush();
    certificate.flush();
    leaver.flush();
    t.commit();
    return stats;
}

// The base schema goes in before the steps, which work on its tables. Passing false leaves the
// steps to the caller, as when each one is to be timed.
std::unique_ptr<Database> OpenBenchDatabase(bool withSteps)
{
    // Static, so the directory outlives the databases handed out and is removed when the program
    // ends.
    static QTemporaryDir dir;
    // When set, everything in the public schema of the named database is dropped on each call, so
    // it must name one kept for benchmarks alone. "host:5432/bench" splits at the slash into
    // server and database, then at the colon into host and port.
    const QString pg = qEnvironmentVariable("HR_BENCH_PG");
    if (!pg.isEmpty()) {
        ConnectionSettings s;
        s.engine = SqlEngine::PostgreSQL;
        const QString server = pg.section(u'/', 0, 0);
        s.host = server.section(u':', 0, 0);
        s.port = server.section(u':', 1, 1).toInt();
        s.database = pg.section(u'/', 1, 1);
        s.user = QStringLiteral("postgres");
        auto db = Database::open(s);
        // Every benchmark starts from an empty database, as on SQLite: what one left (and its dead rows)
        // neither collides with nor slows the next.
        db->exec(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"));
        db->exec(QStringLiteral("CREATE SCHEMA public"));
        SchemaLoader::ApplySchema(*db);
        if (withSteps)
            SchemaLoader::ApplySteps(*db);
        return db;
    }
    static int n = 0;
    ConnectionSettings s;
    // $HR_BENCH_SQLITE_DIR keeps the files, for checking a baseline with the sqlite3 shell afterwards.
    const QString kept = qEnvironmentVariable("HR_BENCH_SQLITE_DIR");
    // Process id and counter give each call a file of its own, so an earlier database that is
    // still open is not touched. The remove() below matters in a kept directory, where an earlier
    // process may have had the same id.
    s.file = (kept.isEmpty() ? dir.path() : kept) + QStringLiteral("/bench%1-%2.db").arg(QCoreApplication::applicationPid()).arg(++n);
    QFile::remove(s.file);
    auto db = Database::open(s);
    SchemaLoader::ApplySchema(*db);
    if (withSteps)
        SchemaLoader::ApplySteps(*db);
    return db;
}
