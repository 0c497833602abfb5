// The question every screen asks before a change of days that submitted or approved sheets hold.
#pragma once

struct ClosedDays;

// True when no such sheet holds them or the user goes on (是); 否 changes nothing.
bool ConfirmClosedDays(const ClosedDays& closed);
