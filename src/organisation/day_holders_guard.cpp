/*
 * Keeps one guard object for the whole program, handed out by reference.
 */
#include "organisation/DayHoldersGuard.h"

DayHoldersGuard& InstalledDayHoldersGuard()
{
    static DayHoldersGuard guard;
    return guard;
}
