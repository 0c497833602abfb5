/*
 * Wraps a QApplication call in a function with no Qt types.
 */
#include <QApplication>

void WallsBeep() { QApplication::beep(); }
