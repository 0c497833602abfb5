// Team memberships (班组人员设置): the one membership rule, joining with the team's duty, leaving,
// leaders, and the swap of two members of different teams.
#pragma once

#include "attendance/ClosedSheets.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

struct Membership {
    qint64 id = 0;
    qint64 teamId = 0;
    QString teamCode;
    QString staffNo;
    QString name;
    QString postCode;
    QString postName;
    bool leader = false;
    QDate start;
    QDate end;  // invalid while open
    QString remark;
};

// The one membership rule: a member on day D when 起始日期 ≤ D < 终止日期 (or no end date).
bool IsMemberOn(const Membership& m, const QDate& day);

// The members of a team with their names and posts, by staff number; a member without staff record or post
// is not listed. openOnly keeps the rows without 终止日期.
std::vector<Membership> LoadTeamMembers(Database& db, qint64 teamId, bool openOnly);
// Every membership of the teams of a category, ended ones included, by team ID and staff number.
std::vector<Membership> LoadCategoryMembers(Database& db, const QString& categoryCode);
// The same for several categories at once.
std::vector<Membership> LoadCategoryMembers(Database& db, const QStringList& categoryCodes);
// The open members of several teams (candidates for a swap or a substitution), each employee once.
std::vector<Membership> LoadOpenMembersOf(Database& db, const std::vector<qint64>& teamIds);

// A department's employee for joining: one per open post holding.
struct AvailableEmployee {
    QString staffNo;
    QString name;
    QString postCode;
    QString postName;
    bool mainPost = false;

    // staff number, blank, name, tab, " 【" post name "{主职}" or "{兼职}" "】"
    QString text() const;
};
// The open post holdings of the department's posts whose holder is in no team of the department on
// the day or later.
std::vector<AvailableEmployee> LoadAvailableEmployees(Database& db, const QString& deptCode, const QDate& day);

struct Joiner {
    QString staffNo;
    QString postCode;
};
// Joins the employees to the team from the day, in one transaction, and copies the team's saved duty from
// that day on into their schedules. Refused for an employee in a team of the department on or after that day.
// The writers of team membership check the schedule days they change as GuardScheduleChange does.
void JoinTeam(Database& db, qint64 teamId, const std::vector<Joiner>& joiners, const QDate& start,
              const ClosedDaysConsent& consent = {});
// Copies the team's saved duty from the day on into the employee's schedule (inside the caller's transaction).
void CopyTeamDuty(Database& db, qint64 teamId, const QString& staffNo, const QDate& start,
                  const ClosedDaysConsent& consent = {});
// Ends the open memberships on the day and removes their schedule rows of the team from that day on.
void LeaveTeam(Database& db, const std::vector<qint64>& membershipIds, const QDate& end,
               const ClosedDaysConsent& consent = {});
inline const QString kLeaderChangedMessage = ChangedByOtherMessage(QStringLiteral("班组人员"));
// Turns the leader mark of an open membership shown as `shownLeader` over; returns the new state. Refused
// with kLeaderChangedMessage when another workstation turned it since.
bool ToggleLeader(Database& db, qint64 membershipId, bool shownLeader);

struct SwapRequest {
    QString staffNo;        // the chosen member
    QString postCode;
    qint64 teamId = 0;
    QString partnerNo;      // the member of the other team
    QString partnerName;
    QString partnerPost;
    qint64 partnerTeamId = 0;
    QDate from;             // both days included
    QDate to;
};
// The swap, in one transaction: both open rows end on the first day, each member is in the other's team
// from the first day to the day after the last, and back in his own from then on; their schedule rows of
// their own teams in the range are exchanged.
void SwapMembers(Database& db, const SwapRequest& request, const ClosedDaysConsent& consent = {});
