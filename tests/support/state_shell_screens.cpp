// The shell's widget state, put back after every test (compiled into every test program that links the
// shell's screens): the grid the wheel scrolls, and the screens' default instances (a screen a test opened
// through its default instance is deleted after it).
#include "support/ProcessState.h"

#include "platform/screens/FlexGrid.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/GridHelpers.h"

#include <vector>

namespace {

const bool registered = TestProcessState::Register([] {
    const QPointer<FlexGrid> wheelGrid = WheelGrid();
    std::vector<QPointer<QWidget>> instances;
    for (const DefaultInstanceSlotAccess& slot : DefaultInstanceSlots())
        instances.emplace_back(slot.get());
    return [=] {
        WheelGrid() = wheelGrid;
        // Slots first used during the test come after the ones saved, and held nothing before it.
        const std::vector<DefaultInstanceSlotAccess>& listed = DefaultInstanceSlots();
        for (size_t i = 0; i < listed.size(); ++i) {
            QWidget* before = i < instances.size() ? instances[i].data() : nullptr;
            QWidget* now = listed[i].get();
            if (now == before)
                continue;
            delete now;
            listed[i].set(before);
        }
    };
});

} // namespace
