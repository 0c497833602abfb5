// The personnel side of a clerk's day by keys alone: a department and its posts, an employee with a
// sub-record, and what follows. After each step the database holds exactly the rows the step asked for:
// a row in any other table fails the step, naming the table.
#pragma once

class KeyboardWalk;

// Logged in as the super user on the main window: the personnel steps; false at the first that fails (named).
bool DoThePersonnelByKeys(KeyboardWalk& walk);
