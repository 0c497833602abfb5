/*
 * Sets TZ only when absent, then has tzset() read it.
 */
#include "platform/startup/TimeZone.h"

#include <cstdlib>
#include <ctime>

void FixProcessTimeZone()
{
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
