/*
 * The connection is tested on each call, before the server's date is requested.
 */
#include "output/screens/PrintDate.h"

#include "platform/screens/MainConnection.h"

QDate OutputToday()
{
    if (!HasMainConnection())
        return QDate::currentDate();
    return GetServerDate().date();
}
