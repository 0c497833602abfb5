// A screen-level test whose files are handed to a recording opener instead of the desktop, with a folder of
// its own for the files it writes.
#pragma once

#include "support/DbFixture.h"

#include "platform/DesktopServices.h"

#include <QTemporaryDir>

#include <memory>

class OpenerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        auto rec = std::make_unique<RecordingOpener>();
        opener = rec.get();
        DesktopServices::SetOpener(std::move(rec));
    }
    void TearDown() override
    {
        DesktopServices::SetOpener(nullptr);
        UiTest::TearDown();
    }
    RecordingOpener* opener = nullptr;
    QTemporaryDir dir;
};
