// The program's run from start-up to its end, shared by main() and the test that runs a whole session.
#pragma once

#include <functional>

// Starts the program with its command line and runs it until it ends; returns the exit status.
// started, when given, runs once the login is up (a test drives the session from there).
int RunProgram(int& argc, char** argv, const std::function<void()>& started = {});
