/*
 * Chooses the server's or workstation's date for output.
 */
#include "PrintDate.h"

#include "platform/Connections.h"

QDate OutputToday(Database* db)
{
    // Guards the dereference below.
    if (!db)
        return QDate::currentDate();
    return GetServerDate(*db).date();
}
