// The payroll and approvals office by keys alone: a pay item and its order, a structure with a formula, a
// payslip type with its scope and path, its roster filled and set up, its payslip corrected, approved and
// paid with the bank-card file written, a bonus form and an approval path. After each step the database
// holds exactly the rows the step asked for: a row in any other table fails the step, naming the table.
#pragma once

class KeyboardWalk;

// Logged in as the super user on the main window: the office's steps; false at the first that fails (named).
bool DoThePayrollOfficeByKeys(KeyboardWalk& walk);
