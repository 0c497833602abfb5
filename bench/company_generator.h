// A synthetic company for benchmarks: departments in a tree with their superior links, posts,
// employees and their post holdings, written in one transaction.
#pragma once

#include <QString>

#include <memory>

class Database;

struct CompanyShape {
    int employees = 20000;
    int departments = 1000;
    int depth = 6;                 // levels of the department tree
    int postsPerEmployee = 1;      // posts made per employee (all held)
};

struct CompanyStats {
    int departments = 0;
    int posts = 0;
    int employees = 0;
};

CompanyStats GenerateCompany(Database& db, const CompanyShape& shape);

// Teams over the generated employees: each category takes the next teamsPerCategory x membersPerTeam
// employees (by staff number, main posts) in the department of its first one, with its time slots
// (a day slot and a night slot ending the next day, alternately, capacity enough for every team) and
// open memberships from 2020-01-01.
struct TeamShape {
    int membersPerTeam = 10;
    int teamsPerCategory = 4;
    int slotsPerCategory = 2;
};

struct TeamStats {
    int categories = 0;
    int teams = 0;
    int timeSlots = 0;
    int memberships = 0;
};

TeamStats GenerateTeams(Database& db, const TeamShape& shape);

// HR history over a generated company: birth, work-start and probation dates on every employee, an
// ended second holding for every tenth, leavers without a post, an approved contract per employee
// (some ending soon or ended) and certificates for every third (two reviews each).
struct HrHistoryStats {
    int endedHoldings = 0;
    int leavers = 0;
    int contracts = 0;
    int certificates = 0;
};

HrHistoryStats GenerateHrHistory(Database& db, int leavers = 2000);

// A database for a benchmark run: a fresh SQLite file with the schema, or the PostgreSQL database named
// by $HR_BENCH_PG ("host:port/database", user postgres) emptied of the generated tables. Without the
// upgrade steps it holds the base scripts' tables alone, as a database made before any step.
std::unique_ptr<Database> OpenBenchDatabase(bool withSteps = true);
