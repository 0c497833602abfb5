#include "Screens.h"

#include "approvals/HrApprovalScreens.h"
#include "approvals/Screens.h"
#include "contracts/Screens.h"
#include "hiring/Screens.h"
#include "movements/Screens.h"
#include "organisation/Screens.h"
#include "scheduling/Screens.h"
#include "scheduling/ShiftRuleScreens.h"
#include "staff/Screens.h"

// Each folder's Register<Folder>Screens() is called here once the folder has screens.
void RegisterAllScreens()
{
    RegisterOrganisationScreens();
    RegisterStaffScreens();
    RegisterApprovalScreens();
    RegisterMovementScreens();
    RegisterSchedulingScreens();
    RegisterShiftRuleScreens();
    RegisterHrApprovalScreens();
    RegisterHiringScreens();
    RegisterContractScreens();
}
