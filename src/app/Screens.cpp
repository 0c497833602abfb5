#include "Screens.h"

#include "approvals/HrApprovalScreens.h"
#include "approvals/Screens.h"
#include "attendance/SettingsScreens.h"
#include "attendance/CaptureScreens.h"
#include "attendance/MatchingScreen.h"
#include "attendance/SheetApprovalScreen.h"
#include "attendance/HoursSheetScreen.h"
#include "attendance/SettlementPanels.h"
#include "contracts/Screens.h"
#include "hiring/Screens.h"
#include "movements/Screens.h"
#include "organisation/Screens.h"
#include "payroll/Screens.h"
#include "payroll/PayslipApprovalScreens.h"
#include "staff/PaySetupLink.h"
#include "scheduling/PersonScheduleScreen.h"
#include "scheduling/CalendarMenu.h"
#include "reports/Screens.h"
#include "reports/QueryScreens.h"
#include "reports/HrSummaryScreens.h"
#include "reports/PayrollSummaryScreens.h"
#include "scheduling/Screens.h"
#include "scheduling/ShiftRuleScreens.h"
#include "staff/Screens.h"
#include "payroll/RosterScreen.h"
#include "payroll/BatchPayPanels.h"
#include "payroll/PaymentScreens.h"
#include "payroll/PayslipScreen.h"
#include "bonus/BonusScreens.h"
#include "reports/PayrollPeriodScreens.h"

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
    RegisterDaySettlement();
    RegisterPayslipApprovalScreens();
    InstallPaySetupOpener();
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
