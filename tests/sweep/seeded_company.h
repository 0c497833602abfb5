// A small company of every subsystem, for the screen sweep: departments, posts and staff, teams and
// their shifts, HR history, an attendance group with a month of schedule and punches, and a payroll
// set-up with a payslip of last month approved and paid; and the lists the settings screens show.
#pragma once

class Database;

void SeedSmallCompany(Database& db);
