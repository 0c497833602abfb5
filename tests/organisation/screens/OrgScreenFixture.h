// The screen tests' helpers over OrgFixture.h: controls found by their names.
#pragma once

#include "OrgFixture.h"

#include "support/ControlLookup.h"

// Selects the department's node in the form's tree "TreeView1" and clicks it.
void ClickDepartment(QWidget* form, const QString& code);

// Runs `act` on the modal dialog that `open` shows, once it is up; the dialog must close itself.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act);

class OrgScreenTest : public OrgTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
