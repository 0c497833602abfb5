// The one writer of the daily schedule (员工工作时间表), used inside the caller's transaction by every
// screen that plans, marks or moves schedule days.
//
// - One row per employee and day: a write updates that day's row or inserts one, decided at write time.
// - Times in the long form 'YYYYMMDD HH:MM'; the end is dated 日期 plus the slot's or shift's 间隔天数.
// - A day whose 审批 is 1 is never changed or deleted: the whole action is refused.
// - The rows an action touches are read once; new rows go in one bulk insert and stored ones change
//   through one set statement, whatever the number of employees and days.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

class Database;

// 'YYYYMMDD', the form of 日期 in the scheduling tables.
QString ScheduleDayText(const QDate& day);
// The date of an eight-digit day text; invalid for anything else.
QDate ScheduleDayOf(QStringView text);
// 'YYYYMMDD HH:MM'.
QString ScheduleTimeText(const QDateTime& moment);
// The moment of a long-form time; nullopt for anything else (a short 'HH:MM' included).
std::optional<QDateTime> ParseScheduleTime(const QString& text);
// A time of day as the slot and shift tables hold it: 'HH:MM' or 'HH:MM:SS'; invalid otherwise.
QTime TimeOfDayOf(const QString& text);
// 'HH:MM' of a stored time of day ('HH:MM:SS' or 'HH:MM'); the text itself when it is neither.
QString ShortTimeText(const QString& text);

// The message of a refused write on a day under attendance approval.
QString ApprovedDayMessage(const QString& name);

// One day of one employee as a writer hands it over.
struct ScheduleDay {
    QString staffNo;
    QDate day;
    QTime start;          // invalid for a rest day (休假 = 1, no times)
    QTime end;
    int dayOffset = 0;    // days from the start's date to the end's
    QString teamCode;     // 班组编号, empty when none
    QString categoryCode; // 班组类别编号, empty when none
    QString shiftCode;    // 班次代号, empty when none

    bool rest() const { return !start.isValid(); }
    QString startText() const;  // long form, empty for a rest day
    QString endText() const;
};

// A row of the daily schedule as readers see it.
struct ScheduleRow {
    qint64 id = 0;
    QString staffNo;
    QString day;          // 'YYYYMMDD'
    QString start;        // long form or empty
    QString end;
    QString teamCode;
    bool leave = false;
    QString leaveType;
    QString leaveRange;
    bool covered = false;
    QString coverStaffNo;
    QString coverName;
    bool compTime = false;
    bool approved = false;
};

// One day of one employee as the per-person editor writes it: only the columns it names change.
struct PersonScheduleDay {
    QString staffNo;
    QDate day;
    QDateTime start;                   // invalid for a rest day (休假 = 1, no times)
    QDateTime end;
    std::optional<QString> shiftCode;  // nullopt: the row's stays (Null on insert); empty: Null
    std::optional<QString> teamCode;   // the same for 班组编号

    bool rest() const { return !start.isValid(); }
};

// An employee and one of his teams.
struct StaffTeam {
    QString staffNo;
    QString teamCode;
    bool operator==(const StaffTeam&) const = default;
    friend size_t qHash(const StaffTeam& k, size_t seed = 0) { return qHashMulti(seed, k.staffNo, k.teamCode); }
};

// The substitute of one schedule row as the picker saves it: empty texts clear it.
struct SubstituteMark {
    qint64 rowId = 0;
    QString coverStaffNo;
    QString coverName;
    bool compTime = false;
};

// The days written for a set of teams over a range (the month of one team category).
struct TeamRangeDays {
    QStringList teamCodes;
    std::vector<ScheduleDay> days;
};

class ScheduleWriter {
public:
    // Throws unless db is inside a transaction. Its users run inside GuardScheduleChange, which holds the
    // submissions' lock, so that the approval marks read here stay as read until the commit.
    explicit ScheduleWriter(Database& db);

    // Writes each day: the employee's row of that day is updated, or inserted when there is none. A row
    // of the same team keeps its leave and substitution marks; a row of another writer is replaced whole.
    // Refused at the first day, in the order given, whose row is approved.
    void writeDays(const std::vector<ScheduleDay>& days);
    // Inserts days whose rows the caller has just deleted in this transaction: nothing to read first. A day
    // that still has a row fails on the one-row-per-day index and the caller's transaction rolls back.
    void insertFreedDays(const std::vector<ScheduleDay>& days);
    // Replaces the rows of the teams in [from, to] by days: rows of those teams that no day rewrites
    // are deleted; the days are written as writeDays does.
    void replaceTeamRange(const QStringList& teamCodes, const QDate& from, const QDate& to,
                          const std::vector<ScheduleDay>& days);
    // As replaceTeamRange for each group in turn, the rows read once for all: a day that several groups
    // write ends as the last one leaves it. Each team belongs to one group.
    void replaceTeamRanges(const std::vector<TeamRangeDays>& groups, const QDate& from, const QDate& to);
    // Deletes the employee's rows of the team from the day on; the number deleted.
    int removeTeamDays(const QString& staffNo, const QString& teamCode, const QDate& from);
    // Deletes each employee's rows of his team from the day on, refused at the first pair in the order given
    // that holds an approved row; the number deleted.
    int removeTeamDays(const std::vector<StaffTeam>& staffTeams, const QDate& from);
    // Deletes every row of the team from the day on.
    int removeAllTeamDays(const QString& teamCode, const QDate& from);
    // Marks leave on the employee's rows of the team in [from, to]; the number marked.
    int markLeave(const QString& staffNo, const QString& teamCode, const QDate& from, const QDate& to,
                  const QString& leaveType, bool covered);
    // Names the substitute of each row and its 调休 tick; refused at the first mark, in their order, whose
    // row is gone or approved.
    void markSubstitutes(const std::vector<SubstituteMark>& marks);
    // Exchanges the rows of two employees' own teams in [from, to]: a's rows of teamA go to b and b's rows
    // of teamB go to a. Refused when either keeps another row on a day the other's row moves to.
    void swapRows(const QString& staffA, const QString& teamA, const QString& staffB, const QString& teamB,
                  const QDate& from, const QDate& to);
    // Sets or clears the approval mark of the employees' rows in [from, to] (the attendance sheets).
    void setApproval(const QStringList& staffNos, const QDate& from, const QDate& to, bool approved);
    // Writes each day of the per-person editor: times, 休假 and the named columns of the employee's row
    // of that day, or a new row. One day per employee and date.
    void writePersonDays(const std::vector<PersonScheduleDay>& days);

private:
    struct Existing {
        qint64 id = 0;
        QString staffNo;
        QString day;
        QString teamCode;
        bool approved = false;
    };
    // The columns of a stored row that a write sets, when a read took them: a row already holding its
    // change is not written.
    struct Stored {
        QString start, end, category, shift;
        int rest = 0;
        bool marked = false;  // any leave, substitution or team-ID mark
    };
    // One employee's day, by staff number and Julian day: cheaper to hash than a joined text.
    struct DayKey {
        QString staffNo;
        qint64 day = 0;
        bool operator==(const DayKey&) const = default;
        friend size_t qHash(const DayKey& k, size_t seed = 0) { return qHashMulti(seed, k.staffNo, k.day); }
    };
    static DayKey keyOf(const Existing& e);
    static DayKey keyOf(const ScheduleDay& d) { return {d.staffNo, d.day.toJulianDay()}; }
    std::vector<Existing> readStaffRows(const QStringList& staffNos, const QDate& from, const QDate& to);
    // The rows in [from, to] whose column holds one of the keys.
    std::vector<Existing> readRows(const QString& column, const QStringList& keys, const QDate& from, const QDate& to);
    void refuseApproved(const std::vector<Existing>& rows);
    // Writes the days over the existing rows of their days; a day whose key is in replacedDays replaces
    // its row whole whatever team it holds. newRowsWithCommit: the new rows, when few, go out with the
    // next statement or the commit rather than in an exchange of their own.
    void write(const std::vector<const ScheduleDay*>& days, const std::vector<Existing>& existing,
               const QSet<DayKey>& replacedDays = {}, const QHash<qint64, Stored>& stored = {},
               bool newRowsWithCommit = false);

    Database& db_;
};

// The employee's rows of one team in [from, to], by day.
std::vector<ScheduleRow> LoadTeamScheduleRows(Database& db, const QString& staffNo, const QString& teamCode,
                                              const QDate& from, const QDate& to);
