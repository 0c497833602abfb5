// frmAbout: the About box, a fixed child window of the main window.
#pragma once

#include "shell/screens/Form.h"

#include <QWidget>

class QLabel;

class frmAbout : public Form<> {
public:
    explicit frmAbout(QWidget* parent = nullptr);
    // Starts the system-information program named in the settings (section "Shell", key "SysInfo"),
    // or says that it is not available.
    void StartSysInfo();
};

// The command of the menu item 关于软件.
void OpenAboutBox();
