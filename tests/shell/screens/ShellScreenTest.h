// Fixture of the screen tests: organisation rows, the login's settings store pointing at the test
// database, a recorded end of the program, and no windows left behind.
#pragma once

#include "ShellTestData.h"

#include "support/DbFixture.h"

#include <QString>

#include <functional>
#include <memory>

class frmLogin;

class ShellScreenTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Staff 1001 张三 (main post P1 人事经理, part-time P2 会计), 1002 李四 (P2 only), 1003 王五 (left),
    // 1004 赵六 (only an ended holding); passwords "pw1001" ..., stored hashed.
    void seedStaff();
    SettingsPointingAt& settingsStore() { return *settings_; }
    int programEnds() const { return ends_; }

    // Fills and submits a login screen; double-clicks post row postRow when the post list shows.
    static void submit(frmLogin& login, const QString& user, const QString& password, int postRow = -1);
    // Answers the next modal login (the log-off's) the same way; a login still open afterwards is cancelled.
    static void answerNextLogin(const QString& user, const QString& password, int postRow = -1);

private:
    std::unique_ptr<SettingsPointingAt> settings_;
    int ends_ = 0;
};
