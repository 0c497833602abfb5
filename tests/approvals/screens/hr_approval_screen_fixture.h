// The screen tests' helpers over hr_approval_fixture.h: controls found by their names.
#pragma once

#include "hr_approval_fixture.h"

#include "support/ControlLookup.h"

// Runs `act` on the modal dialog that `open` shows, once it is up; a dialog left open is closed.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget* dialog)>& act);
