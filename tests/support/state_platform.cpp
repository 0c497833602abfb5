// The platform's own registries around every test (compiled into every test program that links the
// platform): the upgrade runner (the screens install one) is put back.
#include "support/ProcessState.h"

#include "platform/Connections.h"

#include <memory>

namespace TestProcessState {

namespace {

const bool upgradeRunner = Register([] {
    auto saved = std::make_shared<UpgradeRunner>(SetUpgradeRunner(nullptr));
    SetUpgradeRunner(*saved);
    return [saved] { SetUpgradeRunner(*saved); };
});

} // namespace

} // namespace TestProcessState
