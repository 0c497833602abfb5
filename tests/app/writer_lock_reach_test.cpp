// Each writer of who holds a day locks the counted days only from the first day its write can change: on a
// server one dated after a sheet being submitted goes on beside the submission, one dated into the sheet's
// month waits for it; on both engines, once the sheet is submitted, the one reaching it is refused as before
// and the other goes through.
#include "small_company_fixture.h"

#include "attendance/ClosedSheets.h"
#include "attendance/DayHolders.h"
#include "movements/CarryOver.h"
#include "organisation/Departments.h"
#include "staff/ApprovalSubmission.h"
#include "staff/record_saves.h"

namespace {

// The workshop unit K2: 3001 (P21) and 3002 (P22) members since February, on the March sheet; 3005 (P23) a
// member from May; 3006 (P24) hired in February, no member. 3007 (P15 of the office) hired in May.
class WriterLockReach : public SmallCompany {
protected:
    // Order matters here. The organisation comes first, then the three extra posts and the
    // approval path, then the employees hired into posts, then their pay set-ups, and last the
    // March sheet, which is built from the memberships those set-ups left.
    void SetUp() override
    {
        SmallCompany::SetUp();
        organisation();
        // Incremented before each use, so P23, P24 and P15 get the serials 51, 52 and 53.
        int serial = 50;
        for (const auto& [post, dept] : {std::pair{"P23", "D2"}, std::pair{"P24", "D2"}, std::pair{"P15", "D1"}})
            exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 流水号, 岗位名称, 职能部门代号, 岗位类别代号, 起始日期) "
                                "VALUES (?, ?, ?, ?, 'C1', ?)"),
                 {QString::fromLatin1(post), ++serial, QStringLiteral("岗") + QString::fromLatin1(post), QString::fromLatin1(dept),
                  QDate(2020, 1, 1)});
        // One step for category C1, at P01 of D1. agree() signs as exactly that post, so a single
        // agreement completes a staged change.
        exec(QStringLiteral("INSERT INTO ") + PathTableOf(ApprovalFlow::RecordChange) +
             QStringLiteral(" (岗位类别, 序号, 部门编号, 岗位编号) VALUES ('C1', 1, 'D1', 'P01')"));
        attendanceSetUp();
        payrollSetUp();
        for (const Hire& h : {Hire{"3001", "孙一", "P21", "19900101", "2024-02-01"}, Hire{"3002", "孙二", "P22", "19900102", "2024-02-01"},
                              Hire{"3005", "孙五", "P23", "19900105", "2024-02-01"}, Hire{"3006", "孙六", "P24", "19900106", "2024-02-01"},
                              Hire{"3007", "孙七", "P15", "19900107", "2024-05-01"}})
            hire(h);
        // paySetUp takes no start date as an argument. The start comes from this member, so it has
        // to be assigned before the calls it is meant for.
        setUpFrom = QStringLiteral("2024-02-01");
        paySetUp(QStringLiteral("3001"), QStringLiteral("P21"), QStringLiteral("5000"), false, QString(), QString());
        paySetUp(QStringLiteral("3002"), QStringLiteral("P22"), QStringLiteral("5000"), false, QString(), QString());
        setUpFrom = QStringLiteral("2024-05-01");
        paySetUp(QStringLiteral("3005"), QStringLiteral("P23"), QStringLiteral("5000"), false, QString(), QString());
        at(QDate(2024, 4, 1));
        AttendanceSheet march = BuildMonthSheet(db(), units[QStringLiteral("K2")], 2024, 3, false);
        // Only 3001 and 3002 belong on the sheet: 3005's membership starts after March and 3006
        // has none. A different count would make the reachesMarch values below meaningless, so the
        // test stops here.
        ASSERT_EQ(march.lines.size(), 2u);
        SaveNewAttendanceSheet(db(), march, CurrentClerkUser(), today());
        // Read after the save, because the sheet gets its number there.
        marchId = march.sheetId;
    }

    // Looks the row up by employee number alone, so it relies on each employee having a single
    // membership row.
    qint64 memberRow(const char* staffNo)
    {
        return value(QStringLiteral("SELECT ID FROM 员工考勤部门设置 WHERE 员工编号 = ?"), {QString::fromLatin1(staffNo)}).toLongLong();
    }
    // Reads the list through the connection that will do the write, so the row handed to
    // ChangeShownMember is the one that connection sees.
    MemberListRow listed(Database& on, const char* staffNo)
    {
        for (const MemberListRow& m : LoadMemberList(on, units[QStringLiteral("K2")]))
            if (m.staffNo == QLatin1String(staffNo))
                return m;
        // A non-fatal failure, since a fatal assertion cannot be used in a function that returns a
        // value. The empty row only lets the case run on to its end.
        ADD_FAILURE() << staffNo << " not listed";
        return {};
    }
    FlagsAgainstPost flagsOf(Database& on, const char* staffNo)
    {
        FlagsAgainstPost f;
        f.rowId = memberRow(staffNo);
        // Taken at the moment of the call and on the writing connection, so the flags are offered
        // against the row's current revision.
        f.revision = on.scalar(QStringLiteral("SELECT 修订号 FROM 员工考勤部门设置 WHERE ID = ?"), {f.rowId}).toLongLong();
        f.staffNo = QString::fromLatin1(staffNo);
        f.members.flexible = true;
        f.members.standardHours = 160;
        return f;
    }
    // Loads the whole record, replaces two fields and hands over both the loaded row and the new
    // fields. The phone number gives the save something to change when the hire date stays as it
    // was, as in the case that must not touch March. The employee must exist.
    void correctHire(Database& on, const char* staffNo, const QString& hired, const QString& phone, const ClosedDaysConsent& c)
    {
        const std::optional<SqlRow> loaded = StaffRecord::LoadRecordByStaffNo(on, QString::fromLatin1(staffNo));
        StaffRecord::RecordFields f = StaffRecord::FieldsOfRow(*loaded);
        f.insert(QStringLiteral("入职日期"), hired);
        f.insert(QStringLiteral("手机号码"), phone);
        StaffRecord::UpdateStaffRecord(on, CurrentClerkUser(), *loaded, f, now, c);
    }
    // A record change of the employee's hire date, staged and submitted; its only step is agreed by the case.
    qint64 stagedHire(const char* staffNo, const QString& hired)
    {
        const SqlRow loaded = *StaffRecord::LoadRecordByStaffNo(db(), QString::fromLatin1(staffNo));
        StaffRecord::StagedChange c;
        c.fields = StaffRecord::FieldsOfRow(loaded);
        c.fields.insert(QStringLiteral("入职日期"), hired);
        c.staffNo = QString::fromLatin1(staffNo);
        c.deptCode = QStringLiteral("D1");
        c.postCode = loaded.text(u"岗位编号");
        c.loaded = loaded;
        // Staged through db() and outside any transaction of the test, so that a second connection
        // can find the change as well.
        const qint64 id = StaffRecord::StageRecordChange(db(), CurrentClerkUser(), c);
        // Submitting creates the undecided step that agree() looks up by TempID.
        SubmitStagedItem(db(), id, QStringLiteral("D1"), today());
        return id;
    }
    // Decides the change's open step, found by its missing 审批日期. The path has one step, so at most
    // one row fits, and it is open again for the next run once the agreement is rolled back.
    void agree(Database& on, qint64 change, const ClosedDaysConsent& c)
    {
        const HrApproval::StepRef step{
            ApprovalFlow::RecordChange,
            on.scalar(QStringLiteral("SELECT ID FROM ") + StepTableOf(ApprovalFlow::RecordChange) +
                          QStringLiteral(" WHERE TempID = ? AND 审批日期 IS NULL"),
                      {change})
                .toLongLong(),
            change};
        // Department and post must match the path row put in by SetUp.
        const HrApproval::Approver approver{QStringLiteral("H001"), QStringLiteral("D1"), QStringLiteral("P01"), QStringLiteral("人事甲"), now};
        HrApproval::AgreeStep(on, step, approver, QStringLiteral("同意"), std::nullopt, QString(), c);
    }
    // The day passed in is the only thing that varies between the cases: 10 May stays clear of the
    // March sheet, 10 March falls inside it.
    void cancelWorkshop(Database& on, const QDate& day, const ClosedDaysConsent& c)
    {
        CancelDepartment(on, CurrentClerkUser(), QStringLiteral("D2"), QDateTime(day, QTime(15, 0)), QStringLiteral("合并"), true, now, c);
    }

    // Whether `waiter` had to wait while the March sheet's submission stood, unfinished, on another
    // connection. Both are rolled back.
    bool waitsForTheSubmission(const std::function<void(Database&)>& waiter)
    {
        return waitsWhile([&](Database& on) { SubmitAttendanceSheet(on, marchId, CurrentClerkUser(), now); }, waiter);
    }

    qint64 marchId = 0;
    // The same day SetUp sets before it builds the March sheet, so submissions, approvals and
    // corrections are dated just after the month they concern.
    const QDateTime now{QDate(2024, 4, 1), QTime(9, 0)};
};

// Runs every write of the table twice where the engine locks by key: once against an unfinished
// submission, to see whether it waits, and once after the submission, to see whether it is
// refused. Both answers must equal reachesMarch.
TEST_F(WriterLockReach, AWriterWaitsForASubmissionOnlyWhenItsFirstChangedDayReachesTheSheet)
{
    const QDate mar10(2024, 3, 10), may10(2024, 5, 10), may20(2024, 5, 20);
    // Both changes are staged once, before the loop. Each run of a case is rolled back, so their
    // steps are still undecided when the next run needs them.
    const qint64 intoMarch = stagedHire("3001", QStringLiteral("2024-03-10"));
    const qint64 withinMay = stagedHire("3007", QStringLiteral("2024-05-10"));
    // Runs a write with an empty guard installed. The two cases using it expect the same results
    // as with the guard, so there the wait and the refusal have to come from the cancellation
    // itself.
    const auto withoutSheetsGuard = [](const std::function<void()>& write) {
        // A copy, because the function returns the installed guard by reference and the next line
        // overwrites it.
        const DayHoldersGuard installed = InstalledDayHoldersGuard();
        InstalledDayHoldersGuard() = {};
        try {
            write();
        } catch (...) {
            // Put back before the exception goes on: messageOf needs the refusal, and the guard is
            // installed only once for the whole loop.
            InstalledDayHoldersGuard() = installed;
            throw;
        }
        InstalledDayHoldersGuard() = installed;
    };
    struct Case {
        const char* name;
        // Takes its connection as a parameter, so the same write can run on the waiting connection
        // and on db().
        std::function<void(Database&, const ClosedDaysConsent&)> write;
        bool reachesMarch;
    };
    // For a moved start, the earlier of the old and new day decides. From 1 May to 10 May the
    // first changed day is 1 May, clear of March; from 1 May to 10 March it is 10 March; from 1
    // February to 10 May it is 1 February, so March is reached although the new day is later.
    const std::vector<Case> cases{
        {"a May start moved within May", [&](Database& on, const ClosedDaysConsent& c) { SetMemberStart(on, memberRow("3005"), may10, c); },
         false},
        {"a May start moved back into March",
         [&](Database& on, const ClosedDaysConsent& c) { SetMemberStart(on, memberRow("3005"), mar10, c); }, true},
        {"a February start moved later", [&](Database& on, const ClosedDaysConsent& c) { SetMemberStart(on, memberRow("3001"), may10, c); },
         true},
        {"a membership from May deleted", [&](Database& on, const ClosedDaysConsent& c) { DeleteMember(on, memberRow("3005"), c); }, false},
        {"a membership from February deleted", [&](Database& on, const ClosedDaysConsent& c) { DeleteMember(on, memberRow("3001"), c); },
         true},
        {"the day-shift flag of the May membership",
         [&](Database& on, const ClosedDaysConsent& c) { SetMemberFlag(on, {memberRow("3005")}, MemberFlag::DayShift, false, c); }, false},
        {"the day-shift flag of both memberships",
         [&](Database& on, const ClosedDaysConsent& c) {
             // Several rows count from their earliest start: 1 May and 1 February give 1 February,
             // so the pair reaches March though 3005 alone does not.
             SetMemberFlag(on, {memberRow("3005"), memberRow("3001")}, MemberFlag::DayShift, false, c);
         },
         true},
        {"standard hours of the May membership",
         [&](Database& on, const ClosedDaysConsent& c) { SetStandardHours(on, {memberRow("3005")}, 160, c); }, false},
        {"the listed May membership's start moved within May",
         [&](Database& on, const ClosedDaysConsent& c) {
             ChangeShownMember(on, listed(on, "3005"), [&] { SetMemberStart(on, memberRow("3005"), may20, c); }, may20);
         },
         false},
        {"the listed May membership's start moved into March",
         [&](Database& on, const ClosedDaysConsent& c) {
             // The new start is given to the outer call as well. The listed row starts on 1 May,
             // so without it the outer call would have no sign that March is touched.
             ChangeShownMember(on, listed(on, "3005"), [&] { SetMemberStart(on, memberRow("3005"), mar10, c); }, mar10);
         },
         true},
        {"the listed May membership ended in May",
         [&](Database& on, const ClosedDaysConsent& c) {
             // 20 May is still a day of membership, so the first day that changes is 21 May. The
             // outer call gets that day, EndMembers the last day itself.
             ChangeShownMembers(on, {listed(on, "3005")}, [&] { EndMembers(on, {memberRow("3005")}, may20, c); }, may20.addDays(1));
         },
         false},
        {"the listed February membership's flag",
         [&](Database& on, const ClosedDaysConsent& c) {
             // No new day is passed: a flag changes the membership from its stored start, and 1
             // February already lies before the sheet's month.
             ChangeShownMember(on, listed(on, "3001"), [&] { SetMemberFlag(on, {memberRow("3001")}, MemberFlag::DayShift, false, c); });
         },
         true},
        {"the post's flags taken on the May membership",
         [&](Database& on, const ClosedDaysConsent& c) { TakePostMembersFlags(on, flagsOf(on, "3005"), c); }, false},
        {"the post's flags taken on the February membership",
         [&](Database& on, const ClosedDaysConsent& c) { TakePostMembersFlags(on, flagsOf(on, "3001"), c); }, true},
        {"a pay set-up with attendance from May",
         [&](Database& on, const ClosedDaysConsent& c) {
             // Set inside the write, since paySetupInput is called at that point and the other pay
             // case leaves a different date behind. 3006 has no membership, so only this start
             // decides the reach.
             setUpFrom = QStringLiteral("2024-05-01");
             SavePaySetup(on, paySetupInput(QStringLiteral("3006"), QStringLiteral("P24"), QStringLiteral("5000"), false, QString(), QString()),
                          today(), c);
         },
         false},
        {"a pay set-up with attendance from March",
         [&](Database& on, const ClosedDaysConsent& c) {
             setUpFrom = QStringLiteral("2024-03-10");
             SavePaySetup(on, paySetupInput(QStringLiteral("3006"), QStringLiteral("P24"), QStringLiteral("5000"), false, QString(), QString()),
                          today(), c);
         },
         true},
        {"a record saved with its hire date as it was",
         [&](Database& on, const ClosedDaysConsent& c) { correctHire(on, "3001", QStringLiteral("2024-02-01"), QStringLiteral("13800000001"), c); },
         false},
        {"a May hire corrected within May",
         [&](Database& on, const ClosedDaysConsent& c) { correctHire(on, "3007", QStringLiteral("2024-05-10"), QString(), c); }, false},
        {"a February hire corrected into March",
         [&](Database& on, const ClosedDaysConsent& c) { correctHire(on, "3001", QStringLiteral("2024-03-10"), QString(), c); }, true},
        {"an approved change of a May hire within May", [&](Database& on, const ClosedDaysConsent& c) { agree(on, withinMay, c); }, false},
        {"an approved change of a February hire into March", [&](Database& on, const ClosedDaysConsent& c) { agree(on, intoMarch, c); },
         true},
        {"the workshop cancelled with its staff in May",
         [&](Database& on, const ClosedDaysConsent& c) { cancelWorkshop(on, may10, c); }, false},
        {"the workshop cancelled with its staff in March",
         [&](Database& on, const ClosedDaysConsent& c) { cancelWorkshop(on, mar10, c); }, true},
        {"the workshop cancelled with its staff in May, without the sheets' guard",
         [&](Database& on, const ClosedDaysConsent& c) { withoutSheetsGuard([&] { cancelWorkshop(on, may10, c); }); }, false},
        {"the workshop cancelled with its staff in March, without the sheets' guard",
         [&](Database& on, const ClosedDaysConsent& c) { withoutSheetsGuard([&] { cancelWorkshop(on, mar10, c); }); }, true},
    };
    InstallDayHoldersGuard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SQLite lets one writer at a time in.
        if (db().keyLocksApart()) {
            EXPECT_EQ(waitsForTheSubmission([&](Database& on) { c.write(on, {}); }), c.reachesMarch);
        }
        // With the sheet submitted, one reaching it is refused without the clerk's 是, any other goes through.
        Transaction undone(db());
        SubmitAttendanceSheet(db(), marchId, CurrentClerkUser(), now);
        // The empty consent stands for a clerk who has not agreed. An empty message means the
        // write threw nothing.
        const QString refusal = messageOf([&] { c.write(db(), {}); });
        if (c.reachesMarch)
            EXPECT_TRUE(refusal.contains(QStringLiteral("已在已提交或已审批的考勤表中"))) << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString());
    }
}

// Another workstation moves the May membership's start into March after the writer read its first day and
// before it took the lock: read again under the lock, the earlier day refuses the write, which would
// otherwise change March's days under a lock that leaves March out.
TEST_F(WriterLockReach, ADayMovedEarlierBeforeTheLockRefusesTheWrite)
{
    if (!db().keyLocksApart())
        GTEST_SKIP() << "SQLite lets one writer at a time in";
    InstallDayHoldersGuard();
    const qint64 row = memberRow("3005");
    const std::unique_ptr<Database> other = openSecondConnection();
    // The real reader for this row and its wanted start. The stored start of 1 May is earlier than
    // 20 May, so the first read gives 1 May.
    const FirstDayRead stored = MemberRowsFirstDay(db(), {row}, QDate(2024, 5, 20));
    int reads = 0;
    const FirstDayRead raced{[&](const QString& lockRows) {
                                 // Read before the other workstation's move, so the first call
                                 // returns 1 May, which is out of date as soon as it is handed
                                 // back. The second call finds 5 March.
                                 const QDate first = stored.read(lockRows);
                                 // Only the first call moves the row. The second read takes place
                                 // under the lock and must merely look.
                                 if (reads++ == 0)
                                     SetMemberStart(*other, row, QDate(2024, 3, 5));
                                 return first;
                             },
                             stored.what};
    bool written = false;
    const QString refusal = messageOf([&] {
        GuardDayHoldersFrom(db(), {QStringLiteral("3005")}, raced, {}, [&] {
            // Set before the write, so it shows whether the guard entered the body at all, even if
            // the write itself had failed.
            written = true;
            SetMemberStart(db(), row, QDate(2024, 5, 20));
        });
    });
    EXPECT_EQ(refusal, kMemberChangedMessage);
    EXPECT_FALSE(written);
    // One read to choose the lock and one beneath it. A single read would mean the day was not
    // checked again.
    EXPECT_EQ(reads, 2);
    // The other workstation's day stands and 20 May was not written over it.
    EXPECT_EQ(DateOf(value(QStringLiteral("SELECT 设置日期 FROM 员工考勤部门设置 WHERE ID = ?"), {row})), QDate(2024, 3, 5));
}

} // namespace
