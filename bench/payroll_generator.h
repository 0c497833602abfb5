// Payroll over a generated company (GenerateCompany): pay items, pay structures, payslip types with their
// scopes, clerks and approval paths, one roster membership per main holding with its pay items, and one
// stored payslip of a month with a line per member, submitted for approval. One transaction; the rows that
// grow with the staff go by the engine's own load (EngineLoad), so the statements stay few at any size.
#pragma once

#include "company_generator.h"

#include <QString>

class Database;

struct PayrollShape {
    int structures = 4;          // members are spread over them in runs, so a payslip has this many groups
    int itemsPerStructure = 30;  // items "0001".. of which the first eight are contract-agreed
    bool payItems = true;        // 工资福利待遇 rows for every member and item
    bool storedPayslip = true;   // the payslip of `month` with its lines and items
    QString month = QStringLiteral("202405");
};

struct PayrollStats {
    int types = 0;
    int structures = 0;
    int items = 0;
    int memberships = 0;
    int payItems = 0;
    int slipLines = 0;
    QString typeCode;    // the type every member belongs to
    QString slipNo;      // the stored payslip; empty without one
    QString approverDept;  // the post of the payslip's open first step
    QString approverPost;
};

PayrollStats GeneratePayroll(Database& db, const CompanyStats& company, const PayrollShape& shape = {});
