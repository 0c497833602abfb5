// A team category's month plan: which team covers which time slot on which day, kept by keys (team ID,
// slot ID, day); colours are only how the grids show it. The click rules, the month save and the
// continuation of last month's rotation work on this model.
#pragma once

#include "attendance/ClosedSheets.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

class Database;

// One grid row: a team of the category paired with one of its time slots.
struct PlanRow {
    qint64 teamId = 0;
    QString teamCode;
    QString teamName;
    std::uint32_t colour = 0;
    qint64 slotId = 0;
    QString onTime;     // 'HH:MM'
    QString offTime;
    int dayOffset = 0;
    QDate slotFrom;     // the slot's first day
    QDate slotTo;       // its end day, invalid while current
    int capacity = 1;   // an empty capacity counts as 1
    int band = 0;       // 0 for the first, third … slot of the build, 1 for the others

    QString teamText() const { return teamCode + u' ' + teamName; }
    QString timeText() const { return onTime + u'-' + offTime; }
};

class TeamPlan {
public:
    TeamPlan() = default;
    TeamPlan(int year, int month, std::vector<PlanRow> rows);
    // The team and slot rows of the category in the month and the duty saved for it.
    static TeamPlan Load(Database& db, const QString& categoryCode, int year, int month);

    int year() const { return year_; }
    int month() const { return month_; }
    int days() const;
    QDate date(int day) const { return QDate(year_, month_, day); }
    const std::vector<PlanRow>& rows() const { return rows_; }
    // The row of a team and slot, -1 when the plan has none.
    int rowOf(qint64 teamId, qint64 slotId) const;

    bool isPlanned(int row, int day) const;
    // Why the cell may not be planned, as the grids say it; empty when it may.
    QString refusal(int row, int day) const;
    // A click on a day cell: unplans a planned cell, plans an unplanned one when the rules allow;
    // returns the refusal, empty when the cell changed.
    QString click(int row, int day);
    void plan(int row, int day);
    void unplan(int row, int day);
    // The planned cells in save order: day by day, rows in grid order.
    std::vector<std::pair<int, int>> plannedCells() const;

    // The month's duty rows as they were stored when the plan was loaded or last saved, each as
    // "team code|slot ID|day"; a save refuses when the stored month no longer matches them.
    const std::set<QString>& storedDuty() const { return stored_; }
    void setStoredDuty(std::set<QString> duty) { stored_ = std::move(duty); }
    // The duty rows a save of this plan stores, in the same form.
    std::set<QString> plannedDuty() const;

private:
    int year_ = 2000;
    int month_ = 1;
    std::vector<PlanRow> rows_;
    std::set<std::tuple<qint64, qint64, int>> planned_;  // (team ID, slot ID, day)
    std::set<QString> stored_;
};

// Saves the plan as the category's month, in one transaction: the whole plan is checked first (slot
// dates, one slot per team and day, capacity, a member on every planned day, no member planned twice a
// day; the first offending cell's message is thrown), then the month's duty rows and the members' schedule
// rows of the category's teams are replaced. Members are read at save time. When another save changed
// the month since the plan was loaded, nothing is written and the user is told; after a save the plan
// counts as loaded again.
// Refused (ClosedDaysRefused, nothing written) when the days it changes lie on closed sheets the consent
// does not name, as every writer of schedule rows is.
void SaveMonth(Database& db, const QString& categoryCode, TeamPlan& plan, const ClosedDaysConsent& consent = {});
inline const QString kMonthPlanChangedMessage = ChangedByOtherMessage(QStringLiteral("月排班"));
// The month of several categories saved as SaveMonth saves each in turn, in one transaction, the stored
// duty, teams, members and schedule rows read once for all. The plans are of one month.
struct CategoryMonth {
    QString categoryCode;
    TeamPlan* plan = nullptr;
};
void SaveMonths(Database& db, const std::vector<CategoryMonth>& months, const ClosedDaysConsent& consent = {});

// The rotation length p of a team's previous month, 0 when it ends in none. daySlots[d] is the slot the
// team covered on day d (0: no duty), for d = 1 .. D; daySlots[0] is not used.
int FindRotationLength(const std::vector<qint64>& daySlots);
// The slot of each day 1 .. days of the next month when the last p days are repeated ([0] unused).
std::vector<qint64> RepeatRotation(const std::vector<qint64>& daySlots, int p, int days);

// Continues each team's rotation of the previous month into the plan. Only cells the click rules allow
// are planned; the result is the number of cells the rules refused.
int ContinueLastMonth(Database& db, const QString& categoryCode, TeamPlan& plan);

// Whether the category's last saved duty day covers every live slot, so that its rotation can be
// continued; message is what to show otherwise, nextDay the day after the last duty day.
struct LastDutyCheck {
    bool complete = false;
    QString message;
    QDate nextDay;
};
LastDutyCheck CheckLastDuty(Database& db, const QString& categoryCode, const QString& categoryText);
