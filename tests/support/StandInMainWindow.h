// A main window for screen tests: screens without a status bar of their own leave their notes in its
// status bar. The main window the shell knew before is put back when it goes.
#pragma once

#include "shell/screens/DefaultInstance.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>

class StandInMainWindow {
public:
    StandInMainWindow() : previous_(MainWindowArea())
    {
        area_ = new QMdiArea(&window_);
        window_.setCentralWidget(area_);
        window_.statusBar();
        SetMainWindowArea(area_);
    }
    ~StandInMainWindow() { SetMainWindowArea(previous_); }
    StandInMainWindow(const StandInMainWindow&) = delete;
    StandInMainWindow& operator=(const StandInMainWindow&) = delete;

    QMainWindow& window() { return window_; }
    QMdiArea* area() const { return area_; }
    // The note the status bar shows now.
    QString note() const { return window_.statusBar()->currentMessage(); }

private:
    QPointer<QMdiArea> previous_;
    QMainWindow window_;
    QMdiArea* area_ = nullptr;
};
