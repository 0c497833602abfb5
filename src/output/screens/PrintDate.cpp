#include "output/screens/PrintDate.h"

#include "platform/Connections.h"

QDate OutputToday()
{
    if (!HasMainConnection())
        return QDate::currentDate();
    return GetServerDate().date();
}
