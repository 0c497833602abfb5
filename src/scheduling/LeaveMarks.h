// Leave and substitutes of a team member (the leave panel, the substitute picker of the scheduling screen).
#pragma once

#include "attendance/ClosedSheets.h"
#include "platform/Revision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Database;

// The leave kinds offered, in order; the last one, 调休, opens the slip viewer.
QStringList LeaveTypes();

// The day text followed by its weekday: "20240506 星期一".
QString 工作日期(const QString& day);

// The first leave row of the member's team rows in the range (休假 = 1), as the reminder shows it.
struct LeaveState {
    bool found = false;
    QString leaveType;
    QString range;
    bool covered = false;
};
LeaveState LoadLeaveState(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from,
                          const QDate& to);
// Marks the leave on the member's rows of the team in the range, in one transaction ("请确定休假的类别" without
// a kind; days under approval refused). Returns the number of days marked. This writer and SaveCovers
// check the schedule days they change as GuardScheduleChange does.
int SaveLeave(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from, const QDate& to,
              const QString& leaveType, bool covered, const ClosedDaysConsent& consent = {});

// One line of the substitute picker: one schedule row of the member.
struct CoverLine {
    qint64 rowId = 0;
    QString day;        // 'YYYYMMDD'
    QString start;      // 'HH:MM'
    QString end;
    QString coverNo;    // the substitute; empty for none
    QString coverName;
    bool compTime = false;
};
std::vector<CoverLine> LoadCoverLines(Database& db, const QString& staffNo, const QString& teamCode, const QDate& from,
                                      const QDate& to);
inline const QString kCoverChangedMessage = ChangedByOtherMessage(QStringLiteral("顶班设置"));
// Saves the lines in one transaction: per line the covered shift of (team, member, day) is replaced in
// 员工顶班设置 (none without a substitute) and the schedule row gets the substitute and the tick. Refused
// with kCoverChangedMessage when a row no longer holds the times, substitute and tick `shown` (the lines as
// LoadCoverLines read them).
void SaveCovers(Database& db, const QString& staffNo, const QString& teamCode, const std::vector<CoverLine>& shown,
                const std::vector<CoverLine>& lines, const ClosedDaysConsent& consent = {});
