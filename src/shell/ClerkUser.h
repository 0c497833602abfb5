// Who does a piece of work: the user a logic function acts for, handed in by the caller. Screens build it
// from the logged-in user (CurrentClerkUser); logic never reads the login itself.
#pragma once

#include <QString>

struct ClerkUser {
    QString deptCode;
    QString postCode;
    QString staffNo;
    bool superUser = false;  // the built-in super user: every right and every payslip type, whatever the rows say
    QString staffName{};  // stamped as the payer where rows keep a name; empty in {dept, post, staff} lists
    bool hrAuditRight = false;  // the '人事' right of the chosen post, as loaded at login
};

// The logged-in user as a clerk.
ClerkUser CurrentClerkUser();
