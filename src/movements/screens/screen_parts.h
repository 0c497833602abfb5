// What the two movement screens share: the failure box, the stamp and the questions before a move.
#pragma once

#include "organisation/OrgCommon.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class Database;
class QListWidget;
struct MainPostChange;

namespace MovementUi {


// A refusal shows its sentence, a database failure "错误号：…" + "错误描述：…"; title "提示", information icon.
void ReportFailure(const std::exception& error);
// The operator and the server's time for the rows a movement writes.
Stamp CurrentStamp();

// Asks before a movement drops memberships it cannot carry over; true when there are none or the user goes on.
bool ConfirmDrops(const QStringList& warnings);
// The holding picked in the posts list (its key at holdingRole) to become the main post; nullopt, after telling
// the user, when nothing is picked or the pick is the main post already.
std::optional<qint64> PickedNewMainHolding(const QListWidget* list, int holdingRole);
// After a move's own message: for each moved membership on the posts named whose working-time flags
// differ from those the post's other members hold, asks whether to take theirs (是 sets them).
void AskFlagsAgainstPost(Database& db, const QString& staffNo, const QStringList& posts);
// Moves the main post after naming the memberships it cannot carry over; false when the user stops.
bool ChangeMainPostAfterAsking(Database& db, const MainPostChange& change);

} // namespace MovementUi
