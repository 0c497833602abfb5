/*
 * Puts a pay-setup handler into the shared table of browser openers: it copies the request field
 * by field into the payroll screen's subject and opens it, leaving the browser argument unused.
 */
#include "staff/screens/PaySetupLink.h"

#include "payroll/screens/PayslipApprovalScreens.h"
#include "staff/StaffBrowserLink.h"

void InstallPaySetupOpener()
{
    BrowserOpeners().paySetup = [](StaffBrowserLink&, const PaySetupRequest& request) {
        frm员工对应工资项目设置::Subject s;
        s.staffNo = request.staffNo;
        s.name = request.name;
        s.deptName = request.deptName;
        s.postName = request.postName;
        s.postCode = request.postCode;
        s.postCategoryName = request.postCategoryName;
        s.categoryName = request.category;
        OpenEmployeePaySetup(s);
    };
}
