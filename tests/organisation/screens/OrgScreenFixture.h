// The screen tests' helpers over OrgFixture.h: controls found by their names.
#pragma once

#include "OrgFixture.h"

#include "support/ControlLookup.h"

// Selects the department's node in the form's tree "TreeView1" and clicks it.
void ClickDepartment(QWidget* form, const QString& code);

class OrgScreenTest : public OrgTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
