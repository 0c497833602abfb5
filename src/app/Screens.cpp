/*
 * Gathers the registration calls of the feature folders in one function, which start-up runs once
 * the application object exists and the shell's own screens are registered, and before
 * StartProgram. The calls take no arguments, return nothing used here and run unconditionally, one
 * after another. A new set of screens needs both its header above and its call below; with the
 * include alone the program still builds, but nothing here registers them.
 */
#include "Screens.h"

#include "approvals/screens/HrApprovalScreens.h"
#include "approvals/screens/Screens.h"
#include "attendance/screens/SettingsScreens.h"
#include "attendance/screens/CaptureScreens.h"
#include "timesheets/screens/MatchingScreen.h"
#include "timesheets/screens/SheetApprovalScreen.h"
#include "timesheets/screens/HoursSheetScreen.h"
#include "timesheets/screens/SettlementPanels.h"
#include "contracts/screens/Screens.h"
#include "hiring/screens/Screens.h"
#include "movements/screens/Screens.h"
#include "organisation/screens/Screens.h"
#include "payroll/screens/Screens.h"
#include "payroll/screens/PayslipApprovalScreens.h"
#include "staff/screens/PaySetupLink.h"
#include "scheduling/screens/PersonScheduleScreen.h"
#include "scheduling/screens/CalendarMenu.h"
#include "reports/screens/Screens.h"
#include "reports/screens/QueryScreens.h"
#include "reports/screens/HrSummaryScreens.h"
#include "reports/screens/PayrollSummaryScreens.h"
#include "scheduling/screens/Screens.h"
#include "scheduling/screens/ShiftRuleScreens.h"
#include "staff/screens/Screens.h"
#include "payroll/screens/RosterScreen.h"
#include "payroll/screens/BatchPayPanels.h"
#include "payout/screens/PaymentScreens.h"
#include "payslips/screens/PayslipScreen.h"
#include "bonus/screens/BonusScreens.h"
#include "reports/screens/PayrollPeriodScreens.h"

// Each folder's Register<Folder>Screens() is called here once the folder has screens.
void RegisterAllScreens()
{
    RegisterOrganisationScreens();
    RegisterStaffScreens();
    RegisterApprovalScreens();
    RegisterMovementScreens();
    RegisterSchedulingScreens();
    RegisterPersonScheduleScreens();
    RegisterCalendarScreens();
    RegisterShiftRuleScreens();
    RegisterHrApprovalScreens();
    RegisterHiringScreens();
    RegisterContractScreens();
    RegisterPayrollScreens();
    RegisterReportScreens();
    RegisterAttendanceSettingsScreens();
    RegisterCaptureScreens();
    RegisterMatchingScreens();
    RegisterSheetApprovalScreens();
    RegisterHoursSheetScreens();
    // This call, InstallPaySetupOpener and RegisterBatchPayPanels do not end in "Screens", so a
    // search for that pattern misses them.
    RegisterDaySettlement();
    RegisterPayslipApprovalScreens();
    InstallPaySetupOpener();
    // A folder may have several calls, and they need not stand together, so look through the whole
    // list before adding or removing one.
    RegisterQueryScreens();
    RegisterHrSummaryScreens();
    RegisterRosterScreens();
    RegisterBatchPayPanels();
    RegisterPayrollSummaryScreens();
    RegisterPaymentScreens();
    RegisterBonusScreens();
    RegisterPayrollPeriodScreens();
    RegisterPayslipScreens();
}
