// The program's process-wide state around every test: before a test (before its fixture is made) the
// program's clock is pinned to PinnedNow() and every registered registry or facade is saved; after it (once
// its fixture is gone) each is put back. A fixture may pin a date of its own in SetUp; no test sees what
// another one set, whatever the order or the machine's date.
#pragma once

#include <QDateTime>

#include <functional>

namespace TestProcessState {

// The program's "now" at the start of every test (what GetServerDate and the screens' Today read).
QDateTime PinnedNow();

// Saves one piece of state and returns what puts it back.
using Saver = std::function<std::function<void()>()>;
// Registers a piece of state (from a static object of the test support source of the library that keeps it).
bool Register(Saver saver);

// Saves every registered piece of state; the function returned puts them all back (last registered first).
std::function<void()> SaveAll();

// Closes every top-level window (screen test programs register the closing; a logic test program has none)
// and lets the events of the closing run.
void CloseWindows();
bool RegisterWindowCloser(std::function<void()> close);

// A check run at the end of every test, before the state is put back (from a test support source).
bool RegisterEndCheck(std::function<void()> check);

// Fails the running test for every visible dialog or message box (naming it), then closes it. Called after
// every test, once its fixture is gone, in every test program that links the platform's widgets.
void FailOnOpenDialogs();

// Installs the pinning, saving and restoring around every test; the test entry calls it once.
void InstallAroundEveryTest();

} // namespace TestProcessState
