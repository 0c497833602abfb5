/*
 * Puts messages and questions around the movement routines, which do the database work.
 * ChangeMainPostAfterAsking shows the whole course: settle the closed days, confirm the
 * memberships that would be dropped, save, then ask about differing working-time flags. A refusal
 * before the save ends the course with false; an answer to the flag questions no longer affects
 * the move.
 */
#include "movements/screens/screen_parts.h"

#include "movements/PostMovements.h"

#include "attendance/screens/ClosedDaysPrompt.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/ClerkUser.h"

#include <QListWidget>

namespace MovementUi {

void ReportFailure(const std::exception& error)
{
    const QString title = QStringLiteral("提示");
    // Finding the concrete type here lets the screens catch std::exception in one place; other
    // types show their what() text read as UTF-8.
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return ShowNumberedError(*db, title);
    if (const auto* app = dynamic_cast<const AppError*>(&error))
        Dialogs::Message(app->message(), MsgButtons::Ok, MsgIcon::Information, title);
    else
        Dialogs::Message(QString::fromUtf8(error.what()), MsgButtons::Ok, MsgIcon::Information, title);
}

Stamp CurrentStamp()
{
    return Stamp{CurrentStaffNo(), GetServerDate()};
}

bool ConfirmDrops(const QStringList& warnings)
{
    if (warnings.isEmpty())
        return true;
    return Dialogs::Message(warnings.join(u'\n') + QStringLiteral("\n\n是否继续？"), MsgButtons::YesNo, MsgIcon::Question) ==
           MsgResult::Yes;
}

std::optional<qint64> PickedNewMainHolding(const QListWidget* list, int holdingRole)
{
    const QListWidgetItem* item = list->currentItem();
    if (!item) {
        Dialogs::Message(QStringLiteral("请先确定新的主要岗位。"));
        return std::nullopt;
    }
    // The main post is recognised by its displayed text, so this depends on the wording of
    // OpenPost::text().
    if (item->text().contains(QStringLiteral("主要"))) {
        Dialogs::Message(QStringLiteral("您选择的新主要岗位已经是主要岗位，不必调整。"));
        return std::nullopt;
    }
    return item->data(holdingRole).toLongLong();
}

void AskFlagsAgainstPost(Database& db, const QString& staffNo, const QStringList& posts)
{
    // Each yes is saved by itself, so a no to one question leaves the others unaffected.
    for (const FlagsAgainstPost& f : MovedFlagsAgainstPost(db, staffNo, posts))
        if (Dialogs::Message(FlagsAgainstPostQuestion(f), MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
            SaveWithClosedDays([&](const ClosedDaysConsent& consent) { TakePostMembersFlags(db, f, consent); });
}

bool ChangeMainPostAfterAsking(Database& db, const MainPostChange& change)
{
    // Read once: the trial save and the save after the question stamp the same time.
    const QDateTime now = GetServerDate();
    if (!SaveAfterClosedDays([&] { return MainPostChangeClosedDays(db, change); },
                             [&](const ClosedDaysConsent& consent) {
                                 const QStringList warnings = MainPostChangeWarnings(db, change);
                                 if (!ConfirmDrops(warnings))
                                     return false;
                                 ChangeMainPostWithCarryOver(db, CurrentClerkUser(), change, !warnings.isEmpty(), now, consent);
                                 return true;
                             }))
        return false;
    // The change names only the holding, so its post code is looked up among the open posts after
    // the save.
    for (const OpenPost& p : OpenPostsOf(db, change.staffNo))
        if (p.holdingId == change.newMainHolding)
            AskFlagsAgainstPost(db, change.staffNo, {p.post});
    return true;
}

} // namespace MovementUi
