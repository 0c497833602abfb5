// A small organisation for the approval-path tests: departments D1 (head post P1, post P2 held by E2)
// and D2 under it (post P3 held by E3, P4 ended, P5 reserved for a pending hire), D9 ended with post P9;
// position categories 01 (no head step) and 02 (head step for every flow); employee categories 1..3.
#pragma once

#include "support/DbFixture.h"

#include <array>
#include <functional>

class ApprovalsTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    int count(const QString& sql, const SqlParams& params = {});
    // A step row written straight into a table, as an older program or another workstation left it.
    void rawStep(const QString& table, const QString& category, int number, const QString& dept, const QString& post);
    // 序号 of the category's steps in step order, as "post:number" texts.
    QStringList numbering(const QString& table, const QString& category);
    // A staged record change waiting at an undecided step; an empty post files it under '999'.
    void pendingChange(const QString& post, int stepNo);

};
