#include "seeded_company.h"

#include "company_generator.h"
#include "payroll_generator.h"

#include "platform/Database.h"

#include <QDate>

void SeedSmallCompany(Database& db)
{
    CompanyShape shape;
    shape.employees = 60;
    shape.departments = 8;
    shape.depth = 2;
    const CompanyStats company = GenerateCompany(db, shape);
    TeamShape teams;
    teams.membersPerTeam = 4;
    teams.teamsPerCategory = 2;
    GenerateTeams(db, teams);
    GenerateHrHistory(db, 4);
    PayrollShape pay;
    pay.structures = 2;
    pay.itemsPerStructure = 12;
    pay.month = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyyMM"));
    GeneratePayroll(db, company, pay);
}
