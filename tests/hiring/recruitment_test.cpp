// The recruitment register's rules: the save checks, candidates, posts applied for, the review, the
// register's lookup values and photo, and what the staff side makes of candidates' numbers and rows; and
// the saves of candidates and staged hires over another workstation's.
#include "HiringFixture.h"

#include "hiring/HireRecords.h"
#include "hiring/Recruitment.h"
#include "staff/PhotoStore.h"
#include "organisation/StaffNumbers.h"
#include "platform/Connections.h"
#include "shell/CurrentUser.h"
#include "staff/record_lists.h"
#include "staff/SubRecords.h"
#include "staff/record_saves.h"
#include "shell/ClerkUser.h"

using namespace Recruitment;

namespace {

// Runs the Recruitment functions on the test database and checks what they return, what they
// refuse and which rows they leave. The helpers build on one another: fields() makes a set that
// passes the save checks, candidate() stores it, apply() adds an application for a post, and
// refusal() turns a thrown AppError into text that can be compared. The posts P0001 to P0006 in
// D01 and the staff member H001, who is also the user at the start, are there before a test body
// runs. Tests that need a user without the HR right call loginDepartment() after their set-up.
class RecruitmentTest : public HiringTest {
protected:
    // The result passes CheckCandidate as it stands, so a test can spoil or fill one column and
    // know that any difference comes from that column.
    static CandidateFields fields(const QString& number, const QString& name = QStringLiteral("李四"))
    {
        CandidateFields f;
        // Each known column gets an entry, empty at first. The seven set below are overwritten,
        // and the others reach the save as emptied boxes.
        for (const CandidateColumn& c : CandidateColumns())
            f.insert(c.name, QString());
        f.insert(QStringLiteral("工号"), number);
        f.insert(QStringLiteral("姓名"), name);
        f.insert(QStringLiteral("性别"), QStringLiteral("男"));
        f.insert(QStringLiteral("婚姻状况"), QStringLiteral("未婚"));
        f.insert(QStringLiteral("员工类别"), QStringLiteral("正式工"));
        f.insert(QStringLiteral("身份证号码"), QString::fromLatin1(validId()));
        f.insert(QStringLiteral("岗位薪金"), QStringLiteral("3000"));
        return f;
    }
    // Goes through InsertCandidate, not plain SQL, so the number checks and the HR right apply and
    // the call may throw. The user is read at each call, so a login made just before it counts.
    // The returned row is the stored state, which a later UpdateCandidate needs.
    SqlRow candidate(const QString& number, const QString& name = QStringLiteral("李四"))
    {
        return InsertCandidate(db(), CurrentClerkUser(), fields(number, name), now());
    }
    // With the defaults this is a main application starting on 2024-07-01. A candidate can have
    // one live main application, so a second call for him must pass main as false or expect a
    // refusal.
    void apply(const QString& number, const QString& post, bool main = true, QDate start = QDate(2024, 7, 1))
    {
        Application a;
        a.candidate = number;
        a.post = post;
        a.main = main;
        a.start = start;
        AddApplication(db(), CurrentClerkUser(), a, now());
    }
    // Returns an empty text when f throws nothing, so a comparison with a message also fails if
    // the refusal did not happen. Only AppError is caught; any other exception leaves the helper
    // and fails the test.
    template <class F>
    QString refusal(F&& f)
    {
        try {
            f();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }
    // Keeps the order in which FreePostsOf returns the posts, so comparing the result with a list
    // checks the order as well as the codes.
    QStringList freePosts(const QString& dept = QStringLiteral("D01"))
    {
        QStringList codes;
        for (const FreePost& p : FreePostsOf(db(), dept))
            codes << p.code;
        return codes;
    }
};

// Each case spoils one column of an accepted set. The last check spoils two, which shows that the
// test for a missing name runs before the search for blanks in the number.
TEST_F(RecruitmentTest, SaveChecksStopAtTheFirstFailureInOrder)
{
    struct Case {
        const char* column;
        const char* value;
        const char* message;  // empty: accepted
    };
    // Identity numbers of 15 or 18 characters fit, so 16 and 17 are refused by length, while the
    // one with an A inside has 18 and fails on the character. An X in either case is accepted at
    // the end. A number of blanks counts as containing blanks, not as empty, and a name of blanks
    // is accepted. 1990-02-30 is refused because there is no such day, but 1990/3/7 needs neither
    // dashes nor leading zeros.
    const Case cases[] = {
        {"工号", "", "员工编号号不能为空!"},
        {"姓名", "", "员工姓名不能为空!"},
        {"身份证号码", "1101011990030745", "身份证号输入不正确,不符合规范长度!"},
        {"身份证号码", "11010119900307451", "身份证号输入不正确,不符合规范长度!"},
        {"身份证号码", "11010A199003074514", "身份证中有非法字符输入,请重新输入!"},
        {"身份证号码", "11010119900307451X", ""},
        {"身份证号码", "11010119900307451x", ""},
        {"身份证号码", "110101900307451", ""},
        {"身份证号码", "", ""},
        {"员工类别", "", "员工类别不能为空!"},
        {"手机号码", "138-0000", "手机号码中有非法字符输入,请重新输入!"},
        {"手机号码", "+8613800", "手机号码中有非法字符输入,请重新输入!"},
        {"家庭电话", "021 1234", "家庭电话中有非法字符输入,请重新输入!"},
        {"出生日期", "1990-02-30", "出生日期输入不正确,请重新输入!"},
        {"出生日期", "1990/3/7", ""},
        {"入职日期", "下周一", "入职日期输入不正确,请重新输入!"},
        {"工号", "   ", "员工编号中不能输入空格,请重新输入!"},
        {"工号", "A 1", "员工编号中不能输入空格,请重新输入!"},
        {"工号", "O'1", ""},
        {"姓名", "  ", ""},
    };
    for (const Case& c : cases) {
        // A new set for each case keeps the value spoiled in one case out of the next.
        CandidateFields f = fields(QStringLiteral("C1"));
        f.insert(QString::fromUtf8(c.column), QString::fromUtf8(c.value));
        const std::optional<Refusal> r = CheckCandidate(f);
        // No refusal is turned into an empty text, which matches the empty message of an accepted
        // case. The column and value are printed because all cases share this line.
        EXPECT_EQ(r ? r->message : QString(), QString::fromUtf8(c.message)) << c.column << "=" << c.value;
    }
    // A missing name and a blank inside the number: the name's message comes first.
    CandidateFields both = fields(QStringLiteral("A 1"), QString());
    EXPECT_EQ(CheckCandidate(both)->message, QStringLiteral("员工姓名不能为空!"));
}

TEST_F(RecruitmentTest, NewCandidatesRefuseTakenNumbersAndNeedTheHrRight)
{
    candidate(QStringLiteral("O'1"));
    // The quote must come through both the insert and the search for duplicates, or the first row
    // would not be found again.
    EXPECT_EQ(refusal([&] { candidate(QStringLiteral("O'1")); }), kDuplicateNumber);
    // A staff record's number is refused: his sub-records and photo live under it.
    EXPECT_EQ(refusal([&] { candidate(QStringLiteral("H001")); }), kNumberIsStaff);
    loginDepartment();
    // C9 is used by nobody, so the missing right is the only reason left for a refusal.
    EXPECT_EQ(refusal([&] { candidate(QStringLiteral("C9")); }), kNoHrRight);
    // The one row is the first O'1; none of the three refused inserts left anything behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘人员信息")), 1);
}

// Trimming goes by column: 户口所在地 and 备注 lose their outer blanks, while 政治面貌 keeps them.
TEST_F(RecruitmentTest, InsertTrimsThreeTextsAndLeavesEmptyDatesNull)
{
    CandidateFields f = fields(QStringLiteral("C1"));
    f.insert(QStringLiteral("户口所在地"), QStringLiteral("  上海  "));
    f.insert(QStringLiteral("备注"), QStringLiteral(" 备 "));
    f.insert(QStringLiteral("政治面貌"), QStringLiteral(" 群众 "));
    InsertCandidate(db(), CurrentClerkUser(), f, now());
    const SqlRow r = *LoadCandidate(db(), QStringLiteral("C1"));
    EXPECT_EQ(r.text(u"户口所在地"), QStringLiteral("上海"));
    EXPECT_EQ(r.text(u"备注"), QStringLiteral("备"));
    EXPECT_EQ(r.text(u"政治面貌"), QStringLiteral(" 群众 "));
    EXPECT_TRUE(r.isNull(u"出生日期"));
    // The date stays Null until somebody decides on the candidate; a new row has the result 0 and
    // no date.
    EXPECT_TRUE(r.isNull(u"审核日期"));
    EXPECT_EQ(r.integer(u"审核情况"), 0);
    EXPECT_EQ(r.text(u"CzyDH"), QStringLiteral("H001"));
}

// UpdateCandidate takes the row the screen loaded as well as the new fields. The loaded row
// decides which candidate is written, whatever number the fields hold, and it is also what shows
// whether somebody saved in between.
TEST_F(RecruitmentTest, UpdateWritesTheLoadedCandidateOnlyAndGuardsAgainstOtherSaves)
{
    CandidateFields f = fields(QStringLiteral("C1"));
    f.insert(QStringLiteral("出生日期"), QStringLiteral("1990-03-07"));
    // This row is read before RefuseCandidate runs, and the update made with it further down is
    // still accepted.
    const SqlRow inserted = InsertCandidate(db(), CurrentClerkUser(), f, now());
    candidate(QStringLiteral("C2"), QStringLiteral("王五"));
    RefuseCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), now());
    // Read before the update, so that the test can show the update leaves this date alone.
    const QVariant reviewed = db().scalar(QStringLiteral("SELECT 审核日期 FROM 招聘人员信息 WHERE 工号 = 'C1'"));

    // The boxes name C2, the loaded candidate is C1: C1 is written, C2 stays.
    CandidateFields page = fields(QStringLiteral("C2"), QStringLiteral("改名"));
    // The page has C2 as its number and an empty birth date. Neither reaches the record: C1 keeps
    // his number and the date 1990-03-07.
    const SqlRow saved = UpdateCandidate(db(), CurrentClerkUser(), inserted, page, now());
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 招聘人员信息 WHERE 工号 = 'C1'")).toString(), QStringLiteral("改名"));
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 招聘人员信息 WHERE 工号 = 'C2'")).toString(), QStringLiteral("王五"));
    // An emptied date box keeps the date; the save resets the result and keeps the review date.
    const SqlRow r = *LoadCandidate(db(), QStringLiteral("C1"));
    EXPECT_EQ(r.date(u"出生日期"), QDate(1990, 3, 7));
    EXPECT_EQ(r.integer(u"审核情况"), 0);
    EXPECT_EQ(DateTimeOf(r.value(u"审核日期")), DateTimeOf(reviewed));

    // Another workstation saved him since: refused, nothing written.
    UpdateCandidate(db(), CurrentClerkUser(), saved, fields(QStringLiteral("C1"), QStringLiteral("别处")), now().addSecs(3600));
    // The save above was stamped an hour later, so the state in `saved` is out of date. The name
    // 别处 checked next shows that the refused save did not overwrite the other one.
    EXPECT_EQ(refusal([&] { UpdateCandidate(db(), CurrentClerkUser(), saved, page, now()); }), kChangedElsewhere);
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 招聘人员信息 WHERE 工号 = 'C1'")).toString(), QStringLiteral("别处"));
    // Loaded before the delete, as a screen left open would hold it. A deleted candidate gets a
    // message of his own, different from the one for a changed record.
    const SqlRow gone = *LoadCandidate(db(), QStringLiteral("C2"));
    DeleteCandidate(db(), CurrentClerkUser(), QStringLiteral("C2"));
    EXPECT_EQ(refusal([&] { UpdateCandidate(db(), CurrentClerkUser(), gone, page, now()); }), kCandidateGone);
}

// Each record of the folder a screen reads and saves later: a save from a screen that read it before another
// workstation's save is refused, the other's kept; of two saves at once one stands.
TEST_F(RecruitmentTest, SavesOverAnotherWorkstationsSaveAreRefused)
{
    // Both workstations save as the same user, so a refusal can only come from the changed record
    // and not from a difference in rights.
    const ClerkUser clerk = CurrentClerkUser();
    const qint64 hire = stagedHire(QStringLiteral("P0002"));
    employee(QStringLiteral("E001"), QStringLiteral("王五"), QStringLiteral("320101198505051234"));
    // A change to an existing staff record waits in the same table as a staged hire, told apart by
    // 类型. It is saved through the same UpdateStagedItem, here with an empty post.
    const qint64 change = db().insert(QStringLiteral("INSERT INTO 员工档案Temp (类型, 工号, 部门, 提交部门, 姓名, 员工类别, 岗位编号) "
                                                     "VALUES ('档案信息修改', 'E001', 'D01', 'D01', '王五', '正式工', 'P0001')"));
    candidate(QStringLiteral("C1"));
    // Each opening saves names of its own, one per workstation.
    int openings = 0;
    // The first call gives 甲1 and 乙1, the second 甲2 and 乙2; index 0 is for workstation 0 and index
    // 1 for workstation 1. Since no name comes twice, a value left by an earlier opening cannot
    // pass for the save being checked.
    const auto names = [&] {
        ++openings;
        return std::array<QString, 2>{QStringLiteral("甲%1").arg(openings), QStringLiteral("乙%1").arg(openings)};
    };
    // Returns a function that opens the item, rather than opening it here, so every opening reads
    // the state stored at that moment. id and post are copied because the parameters are gone by
    // the time it runs.
    const auto stagedSave = [&](qint64 id, const QString& post) {
        return [&, id, post] {
            const SqlRow opened = *Hiring::LoadStagedItem(db(), id);
            const auto n = names();
            // Both workstations save from the same copy of `opened`, which is what makes the
            // second save a conflict. Each writes through the connection it is given, not through
            // db().
            return OpenedSave{[=](Database& on, int ws) {
                                  Hiring::HireValues v{validFields(), post};
                                  v.fields.insert(QStringLiteral("姓名"), n[size_t(ws)]);
                                  Hiring::UpdateStagedItem(on, clerk, opened, v, now());
                              },
                              n};
        };
    };
    // Loads the item anew at each call, so the name is the one stored now and shows whose save
    // stood.
    const auto stagedName = [&](qint64 id) {
        return [&, id] { return Hiring::LoadStagedItem(db(), id)->text(u"姓名"); };
    };
    // A family row of the owner, named in its first column.
    const auto familyRow = [&](const SubRecords::Table* table, const QVariant& owner) {
        // The varying name goes into the first of the six columns, the one the reader below
        // returns through value(0).
        const auto row = [](const QString& name) { return QVariantList{name, QStringLiteral("父子"), {}, {}, {}, {}}; };
        // The row is inserted once, when familyRow is called. All later openings work on this id
        // and find whatever the last accepted save left in it.
        const qint64 id = SubRecords::InsertRow(db(), clerk, *table, owner, row(QStringLiteral("起")), now());
        // Everything is captured by value because this function lives on inside the two returned
        // ones, after familyRow has ended.
        const auto read = [this, table, id, owner] { return SubRecords::LoadRows(db(), *table, owner).value(id); };
        // The first function opens the row, the second reads the stored name. Both keep copies of
        // the table, id and owner; clerk may be a reference because it belongs to the test body,
        // which outlives them.
        return std::pair{std::function<OpenedSave()>([=, &clerk] {
                             const SubRecords::StoredRow opened = read();
                             const auto n = names();
                             return OpenedSave{[=](Database& on, int ws) {
                                                   SubRecords::UpdateRow(on, clerk, *table, id, owner, opened, row(n[size_t(ws)]), now());
                                               },
                                               n};
                         }),
                         std::function<QString()>([=] { return read().value(0).toString(); })};
    };
    // A staged hire's family rows hang on the id of the staged item, a candidate's on his number,
    // so the two differ in both table and owner.
    const auto stagedFamily = familyRow(&Hiring::StagedRelationsTable(), hire);
    const auto candidateFamily = familyRow(&RelationsTable(), QStringLiteral("C1"));
    // Each entry gives a label, a function that opens the record and returns the two rival saves
    // with the values they store, a function that reads the stored value, and the message the
    // losing save must get.
    expectSavesOverAnotherRefused({
        {"staged hire", stagedSave(hire, QStringLiteral("P0002")), stagedName(hire), Hiring::kItemChangedElsewhere},
        {"staged record change", stagedSave(change, QString()), stagedName(change), Hiring::kItemChangedElsewhere},
        {"recruitment candidate",
         [&] {
             // Read at each opening. Both saves carry the number C1 and differ only in the name.
             const SqlRow opened = *LoadCandidate(db(), QStringLiteral("C1"));
             const auto n = names();
             return OpenedSave{[=](Database& on, int ws) {
                                   UpdateCandidate(on, clerk, opened, fields(QStringLiteral("C1"), n[size_t(ws)]), now());
                               },
                               n};
         },
         [&] { return LoadCandidate(db(), QStringLiteral("C1"))->text(u"姓名"); }, kChangedElsewhere},
        {"staged hire's family row", stagedFamily.first, stagedFamily.second, SubRecords::kRowChanged},
        {"candidate's family row", candidateFamily.first, candidateFamily.second, SubRecords::kRowChanged},
        // One workstation stores another picture over the one shown, the other deletes the one shown.
        {"candidate's photo, stored or deleted",
         [&] {
             // A delete in an earlier round may have left no picture. One is stored again so that
             // there is something to replace or delete; the empty last argument says that none was
             // shown.
             if (PhotoOf(db(), QStringLiteral("C1")).isEmpty())
                 StorePhoto(db(), clerk, QStringLiteral("C1"), QByteArray("起"), QStringLiteral(".png"), {});
             const QByteArray shown = PhotoOf(db(), QStringLiteral("C1"));
             // Only one name is needed, and its text stands in for the picture's bytes. The other
             // workstation deletes, so its expected value is the empty text that the reader gives
             // for no picture.
             const QString stored = names()[0];
             return OpenedSave{[=](Database& on, int ws) {
                                   // Both branches pass the same `shown` picture, so whichever
                                   // comes second finds something else stored and must be refused.
                                   if (ws == 0)
                                       StorePhoto(on, clerk, QStringLiteral("C1"), stored.toUtf8(), QStringLiteral(".png"), shown);
                                   else
                                       DeletePhoto(on, clerk, QStringLiteral("C1"), shown);
                               },
                               {stored, QString()}};
         },
         [&] { return QString::fromUtf8(PhotoOf(db(), QStringLiteral("C1"))); }, kPhotoChangedMessage},
    });
}

// Shorter numbers come first, and those of equal length go by their text: 2, 9, 10. Plain text
// order would put 10 in front. The refused candidate 9 stays on the list with his own status.
TEST_F(RecruitmentTest, ListShowsCandidatesNotPassedByLengthThenNumber)
{
    for (const char* n : {"10", "2", "9"})
        candidate(QString::fromLatin1(n));
    RefuseCandidate(db(), CurrentClerkUser(), QStringLiteral("9"), now());
    const std::vector<QStringList> rows = CandidateListRows(db());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], QStringLiteral("2"));
    EXPECT_EQ(rows[1][1], QStringLiteral("9"));
    EXPECT_EQ(rows[2][1], QStringLiteral("10"));
    EXPECT_EQ(rows[0][0], kNotReviewed);
    EXPECT_EQ(rows[1][0], kRefused);
    EXPECT_EQ(rows[0][5], QString());  // no birth date
}

// The same delete is tried twice with only the withdrawal in between, so the live application is
// what held it back.
TEST_F(RecruitmentTest, DeleteIsRefusedWithALiveApplicationAndTakesEverythingOtherwise)
{
    candidate(QStringLiteral("C1"));
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    SubRecords::InsertRow(db(), CurrentClerkUser(), WorkHistoryTable(), QStringLiteral("C1"),
                          {QStringLiteral("2010-2015"), QStringLiteral("会计"), QStringLiteral("甲公司"), QVariant(), QVariant()}, now());
    StorePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("GIF89a"), QStringLiteral(".gif"), {});
    // The message is built from the candidate's number, hence a function instead of a constant.
    EXPECT_EQ(refusal([&] { DeleteCandidate(db(), CurrentClerkUser(), QStringLiteral("C1")); }), LiveApplicationRefusal(QStringLiteral("C1")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘人员信息")), 1);

    // Withdrawing ends the application. The last check shows that the delete clears ended
    // applications too.
    WithdrawApplication(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("P0002"), now());
    DeleteCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"));
    // These three tables hold the number in 工号. The applications hold it in 员工代号, so they are
    // counted separately.
    for (const char* table : {"招聘人员信息", "工作经历new", "员工照片"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 工号 = 'C1'").arg(QString::fromUtf8(table))), 0) << table;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘岗位员工new WHERE 员工代号 = 'C1'")), 0);
}

// Sub-records are found by number alone, so a candidate and a staff member with the same number
// would share them. The delete therefore removes the candidate's own row and leaves the work
// history.
TEST_F(RecruitmentTest, DeleteLeavesWhatAStaffRecordHoldsUnderTheSameNumber)
{
    // The candidate has to come first, since InsertCandidate refuses a number that already belongs
    // to staff.
    candidate(QStringLiteral("C1"));
    employee(QStringLiteral("C1"), QStringLiteral("老员工"), QStringLiteral("310101198001011235"));
    SubRecords::InsertRow(db(), CurrentClerkUser(), WorkHistoryTable(), QStringLiteral("C1"),
                          {QStringLiteral("2000-2005"), QVariant(), QStringLiteral("乙公司"), QVariant(), QVariant()}, now());
    DeleteCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘人员信息")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 工作经历new WHERE 工号 = 'C1'")), 1);
    // Nor may the register write them.
    EXPECT_TRUE(CandidateWriteRefusal(db(), CurrentClerkUser(), QStringLiteral("C1")).has_value());
}

TEST_F(RecruitmentTest, FreePostsAreOpenVacantUnreservedAndNotAppliedFor)
{
    // P0001 held, P0003 reserved for a hire, P0004 ended.
    EXPECT_EQ(freePosts(), (QStringList{QStringLiteral("P0002"), QStringLiteral("P0005"), QStringLiteral("P0006")}));
    candidate(QStringLiteral("C1"));
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    // P0002 disappears as soon as it is applied for, before anybody has decided on the candidate.
    EXPECT_EQ(freePosts(), (QStringList{QStringLiteral("P0005"), QStringLiteral("P0006")}));
    WithdrawApplication(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("P0002"), now());
    EXPECT_TRUE(freePosts().contains(QStringLiteral("P0002")));
    // A withdrawn post may be applied for again.
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    // Counts live applications only: the withdrawn one has its 离职日期 filled and must not be counted
    // beside the new one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘岗位员工new WHERE 离职日期 IS NULL")), 1);
    const auto text = FreePostsOf(db(), QStringLiteral("D01"));
    ASSERT_FALSE(text.empty());
    // P0002 is applied for again at this point, so the first free post is P0005.
    EXPECT_EQ(text.front().text, QStringLiteral("临时岗(无)"));
}

// A post a candidate has been passed into is no vacancy for a hire or a record either.
TEST_F(RecruitmentTest, APostACandidateWasPassedIntoIsNotVacant)
{
    // A live application is enough: P0002 leaves both lists below although PassCandidate is not
    // called here.
    candidate(QStringLiteral("C1"));
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    QStringList vacant;
    for (const StaffRecord::PostItem& p : StaffRecord::VacantPostsOf(db(), QStringLiteral("D01")))
        vacant << p.code;
    EXPECT_EQ(vacant, (QStringList{QStringLiteral("P0005"), QStringLiteral("P0006")}));
    QStringList hire;
    for (const StaffRecord::PostItem& p : Hiring::HirePostsOf(db(), QStringLiteral("D01"), QString()))
        hire << p.code;
    // The list for a hire is the narrower one. P0005 is vacant for a staff record but is not
    // offered here.
    EXPECT_EQ(hire, QStringList{QStringLiteral("P0006")});
}

TEST_F(RecruitmentTest, ApplicationsKeepOneMainPostAndRefuseAPostTakenMeanwhile)
{
    candidate(QStringLiteral("C1"));
    candidate(QStringLiteral("C2"), QStringLiteral("王五"));
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    // P0006 is free, so only the main flag is at fault. The next line applies for the same post as
    // a side post and succeeds.
    EXPECT_EQ(refusal([&] { apply(QStringLiteral("C1"), QStringLiteral("P0006")); }), QStringLiteral("李四 ") + kOneMainPost);
    apply(QStringLiteral("C1"), QStringLiteral("P0006"), false);
    EXPECT_EQ(refusal([&] { apply(QStringLiteral("C2"), QStringLiteral("P0002")); }), kPostNotFree.arg(QStringLiteral("P0002")));
    // Writing a holder straight into the post plays the part of another workstation that filled it
    // after the list of free posts was shown.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'H001' WHERE 岗位代号 = 'P0005'"));
    EXPECT_EQ(refusal([&] { apply(QStringLiteral("C2"), QStringLiteral("P0005")); }), kPostNotFree.arg(QStringLiteral("P0005")));
    // Empty notes are Null; the operator is the user.
    const SqlRow r = *db().row(QStringLiteral("SELECT * FROM 招聘岗位员工new WHERE 岗位代号 = 'P0002'"));
    EXPECT_TRUE(r.isNull(u"入职说明"));
    EXPECT_TRUE(r.isNull(u"备注"));
    EXPECT_EQ(r.text(u"CzyDH"), QStringLiteral("H001"));
    // One line per post, with the main post marked 主要 and the other 兼职. The last line ends in a
    // line break as well.
    EXPECT_EQ(CandidatePostsText(db(), QStringLiteral("C1")),
              QStringLiteral("人事部-文员(主要)\r\n人事部-操作员(兼职)\r\n"));
}

// A pass writes in several tables: the staff record, the holding of the main post, the post's
// holder, the transfer entry and the end of the applications. Each is checked here, and afterwards
// a second decision on the same candidate must be refused.
TEST_F(RecruitmentTest, APassMakesTheStaffRecordWithItsHoldingAndEndsTheApplications)
{
    CandidateFields f = fields(QStringLiteral("C1"));
    // An identity number of 15 digits makes the staff record name the document 旧版身份证.
    f.insert(QStringLiteral("身份证号码"), QStringLiteral("110101900307451"));
    // The planned entry date differs from the post's start on purpose. The staff record must take
    // 2024-06-20, while the holding takes 2024-07-01.
    f.insert(QStringLiteral("入职日期"), QStringLiteral("2024-06-20"));
    InsertCandidate(db(), CurrentClerkUser(), f, now());
    apply(QStringLiteral("C1"), QStringLiteral("P0002"), true, QDate(2024, 7, 1));
    apply(QStringLiteral("C1"), QStringLiteral("P0006"), false);
    PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("0012"), now());

    const SqlRow staff = *db().row(QStringLiteral("SELECT * FROM 员工档案 WHERE 工号 = 'C1'"));
    // The card number is kept as text, so the leading zeros of 0012 remain.
    EXPECT_EQ(staff.text(u"员工卡号"), QStringLiteral("0012"));
    EXPECT_EQ(staff.text(u"证件名"), QStringLiteral("旧版身份证"));
    EXPECT_EQ(staff.text(u"岗位编号"), QStringLiteral("P0002"));
    EXPECT_EQ(staff.text(u"CzyDH"), QStringLiteral("H001"));
    EXPECT_EQ(staff.date(u"入职日期"), QDate(2024, 6, 20));
    EXPECT_FALSE(staff.text(u"帐号密码").isEmpty());
    EXPECT_NE(staff.text(u"帐号密码"), QStringLiteral("123"));
    const SqlRow holding = *db().row(QStringLiteral("SELECT * FROM 岗位员工new WHERE 员工代号 = 'C1'"));
    EXPECT_EQ(holding.text(u"岗位代号"), QStringLiteral("P0002"));
    EXPECT_EQ(holding.integer(u"主要岗位"), 1);
    EXPECT_EQ(holding.date(u"入岗日期"), QDate(2024, 7, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P0002'")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = 'C1'")), 1);
    // Both applications have ended, including the one for P0006, which he did not receive.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘岗位员工new WHERE 员工代号 = 'C1' AND 离职日期 IS NULL")), 0);
    EXPECT_TRUE(IsPassed(*LoadCandidate(db(), QStringLiteral("C1"))));
    EXPECT_TRUE(CandidateListRows(db()).empty());
    // Both applied-for posts are free for others again; P0002 is held now.
    EXPECT_TRUE(freePosts().contains(QStringLiteral("P0006")));
    EXPECT_FALSE(freePosts().contains(QStringLiteral("P0002")));

    // The card number is acceptable, so the refusal is about his status. The count at the end
    // confirms that no second staff record was made.
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1"), now()); }), kCandidatePassed);
    EXPECT_EQ(refusal([&] { RefuseCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), now()); }), kCandidatePassed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'C1'")), 1);
}

// Each failure comes from a different step of the pass, and after it the database must look as it
// did before the call. The cause is undone before the next attempt, so that every attempt fails
// for its own reason only.
TEST_F(RecruitmentTest, AFailedPassWritesNothing)
{
    candidate(QStringLiteral("C1"));
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    // Looks at four places a pass would change: the staff record, the holding, the review date and
    // the live application, which must still be there. The label tells which attempt failed the
    // check.
    const auto nothingWritten = [&](const char* what) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'C1'")), 0) << what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = 'C1'")), 0) << what;
        EXPECT_TRUE(value(QStringLiteral("SELECT 审核日期 FROM 招聘人员信息 WHERE 工号 = 'C1'")).isNull()) << what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 招聘岗位员工new WHERE 离职日期 IS NULL")), 1) << what;
    };
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QString(), now()); }), kCardRequired);
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("12a"), now()); }), kCardDigits);
    // Only digits count, so 1.5 is refused although it is a number.
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1.5"), now()); }), kCardDigits);
    nothingWritten("card");

    // The staff record cannot be written (a salary that is no number): the status stays as it was.
    db().exec(QStringLiteral("UPDATE 招聘人员信息 SET 岗位薪金 = '面议' WHERE 工号 = 'C1'"));
    // The test asks only for some message here, as its wording is not one of the register's
    // constants.
    EXPECT_FALSE(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1"), now()); }).isEmpty());
    nothingWritten("record");
    db().exec(QStringLiteral("UPDATE 招聘人员信息 SET 岗位薪金 = '3000' WHERE 工号 = 'C1'"));

    // The post was taken meanwhile.
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'H001' WHERE 岗位代号 = 'P0002'"));
    EXPECT_FALSE(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1"), now()); }).isEmpty());
    nothingWritten("post");
    db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL WHERE 岗位代号 = 'P0002'"));

    // A staff record took the number meanwhile.
    employee(QStringLiteral("C1"), QStringLiteral("别人"), QStringLiteral("310101198001011235"));
    // A staff record for C1 now exists, so nothingWritten would fail on its first count. Only the
    // candidate's own date is checked instead.
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1"), now()); }), kNumberIsStaff);
    EXPECT_TRUE(value(QStringLiteral("SELECT 审核日期 FROM 招聘人员信息 WHERE 工号 = 'C1'")).isNull());
}

TEST_F(RecruitmentTest, APassNeedsALiveMainApplicationAndARefusedCandidateMayBeReviewedAgain)
{
    candidate(QStringLiteral("C1"));
    apply(QStringLiteral("C1"), QStringLiteral("P0006"), false);
    // He has a live application, but only for a side post, which is not enough for a pass. The
    // refusal on the next line needs no main post.
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1"), now()); }), kNoLiveMainPost);
    RefuseCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), now());
    EXPECT_EQ(CandidateListRows(db()).front().front(), kRefused);
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    // With P0006 as a side post and P0002 as the main one, ReviewPostOf must pick P0002, whose
    // name is 文员.
    ASSERT_EQ(ReviewPostOf(db(), QStringLiteral("C1"))->name, QStringLiteral("文员"));
    EXPECT_EQ(ReviewPostOf(db(), QStringLiteral("C1"))->category, QStringLiteral("管理"));
    PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("7"), now());
    // Without a planned entry date he joins on his post's start.
    EXPECT_EQ(value(QStringLiteral("SELECT 入职日期 FROM 员工档案 WHERE 工号 = 'C1'")).toDate(), QDate(2024, 7, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT 证件名 FROM 员工档案 WHERE 工号 = 'C1'")).toString(), QStringLiteral("身份证"));
}

// The candidate and his application are made before the login changes, because making them needs
// the same right. The records being in place, the missing right is the reason for each refusal.
TEST_F(RecruitmentTest, ReviewNeedsTheHrRight)
{
    candidate(QStringLiteral("C1"));
    apply(QStringLiteral("C1"), QStringLiteral("P0002"));
    loginDepartment();
    EXPECT_EQ(refusal([&] { PassCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("1"), now()); }), kNoHrRight);
    EXPECT_EQ(refusal([&] { RefuseCandidate(db(), CurrentClerkUser(), QStringLiteral("C1"), now()); }), kNoHrRight);
    EXPECT_EQ(refusal([&] { WithdrawApplication(db(), CurrentClerkUser(), QStringLiteral("C1"), QStringLiteral("P0002"), now()); }), kNoHrRight);
    EXPECT_EQ(refusal([&] { AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral("北京")); }), kNoHrRight);
    // This function returns its refusal instead of throwing it, so refusal() is not needed. If it
    // returned none, the empty text would fail the comparison.
    EXPECT_EQ(CandidateWriteRefusal(db(), CurrentClerkUser(), QStringLiteral("C1")).value_or(QString()), kNoHrRight);
}

TEST_F(RecruitmentTest, CandidatesNumbersCountAsTakenUntilTheyPass)
{
    candidate(QStringLiteral("S0001"));
    // The check covers both registers: S0001 is only a candidate's number and H001 a staff
    // member's.
    EXPECT_TRUE(StaffNumberTaken(db(), QStringLiteral("S0001")));
    EXPECT_TRUE(StaffNumberTaken(db(), QStringLiteral("H001")));
    EXPECT_FALSE(StaffNumberTaken(db(), QStringLiteral("S0002")));
    // The record editor's new record refuses it.
    StaffRecord::NewRecord r;
    r.fields = validFields();
    r.typedNumber = QStringLiteral("S0001");
    // Without a post the new record cannot fail over one, which leaves the number as the reason.
    r.noPost = true;
    EXPECT_EQ(refusal([&] { StaffRecord::InsertStaffRecord(db(), CurrentClerkUser(), r, now()); }), StaffRecord::kNumberInUse);

    // The number rule skips it.
    db().exec(QStringLiteral("UPDATE 员工类别 SET 类别码 = 'S' WHERE 类别名称 = '正式工'"));
    db().exec(QStringLiteral("INSERT INTO 员工工号编码规则名称 (类别码, 编码类别名称, 编码规则, 流水号位数) VALUES ('S', '正式', 1, '0000')"));
    db().exec(QStringLiteral("INSERT INTO 员工工号编码规则 (类别代码, 流水号) VALUES ('S', 0)"));
    // The rule gives the letter S and a serial of four digits, and the last serial is 0. The next
    // would be S0001, which the candidate holds, so the proposal moves on to S0002.
    const std::optional<StaffNumberProposal> p =
        ProposeStaffNumber(db(), QStringLiteral("正式工"), QString(), StaffNumberKind::Ordinary);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->number, QStringLiteral("S0002"));
    // A refused candidate still keeps it.
    RefuseCandidate(db(), CurrentClerkUser(), QStringLiteral("S0001"), now());
    EXPECT_TRUE(StaffNumberTaken(db(), QStringLiteral("S0001")));
}

// Values are trimmed before they are stored and compared, and upper and lower case count as
// different. So o'hare is accepted beside O'Hare, while O'Hare with blanks around it is a
// duplicate.
TEST_F(RecruitmentTest, LookupValuesAreStoredOnceAndDeletedByValue)
{
    AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral("O'Hare"));
    AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral(" o'hare"));
    EXPECT_EQ(refusal([&] { AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral("O'Hare")); }), kLookupDuplicate);
    EXPECT_EQ(refusal([&] { AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral(" O'Hare  ")); }), kLookupDuplicate);
    EXPECT_EQ(refusal([&] { AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QString()); }), QStringLiteral("上传信息为空!"));
    EXPECT_EQ(refusal([&] { AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral("  ")); }), QStringLiteral("上传信息为空!"));
    // 上海 was there before the test. The second value appears without the leading blank it was
    // typed with.
    EXPECT_EQ(LookupValues(db(), QStringLiteral("籍贯")),
              (QStringList{QStringLiteral("上海"), QStringLiteral("O'Hare"), QStringLiteral("o'hare")}));
    // The same value of another kind stays.
    AddLookupValue(db(), CurrentClerkUser(), QStringLiteral("语言"), QStringLiteral("O'Hare"));
    // The result is the number of rows deleted. It is 1, so neither o'hare of the same kind nor
    // O'Hare under 语言 was taken along.
    EXPECT_EQ(DeleteLookupValue(db(), CurrentClerkUser(), QStringLiteral("籍贯"), QStringLiteral("O'Hare")), 1);
    EXPECT_EQ(LookupValues(db(), QStringLiteral("语言")), QStringList{QStringLiteral("O'Hare")});
    // An empty kind does not give an empty list; it returns 正式工 and 管理人员.
    EXPECT_EQ(LookupValues(db(), QString()), (QStringList{QStringLiteral("正式工"), QStringLiteral("管理人员")}));
}

// The last argument of StorePhoto and DeletePhoto is the picture the screen was showing, empty for
// none. If the stored picture differs from it, the call is refused and the stored one stays.
TEST_F(RecruitmentTest, PhotosTakeImageTypesOnlyAndBelongToSavedCandidates)
{
    EXPECT_EQ(PhotoExtension(QStringLiteral("/tmp/a.b/photo.JPG")), QStringLiteral(".jpg"));
    // The dot in the folder name a.b must not be taken for the start of an extension.
    EXPECT_EQ(PhotoExtension(QStringLiteral("/tmp/a.b/photo")), QString());
    EXPECT_EQ(PhotoExtension(QStringLiteral("/tmp/x.exe")), QString());
    // C1 has not been saved yet, so there is no candidate to whom the photo could belong.
    EXPECT_FALSE(refusal([&] { StorePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("x"), QStringLiteral(".png"), {}); }).isEmpty());
    candidate(QStringLiteral("C1"));
    StorePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("first"), QStringLiteral(".png"), {});
    // Replacing is accepted because "first" is what is stored. The row is overwritten together
    // with its extension, so one row remains, now with .gif.
    StorePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("second"), QStringLiteral(".gif"), QByteArray("first"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工照片 WHERE 工号 = 'C1'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 扩展名 FROM 员工照片 WHERE 工号 = 'C1'")).toString(), QStringLiteral(".gif"));
    EXPECT_EQ(PhotoOf(db(), QStringLiteral("C1")), QByteArray("second"));
    // A store or delete over a picture another workstation stored since it was shown is refused.
    EXPECT_EQ(refusal([&] { StorePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("third"), QStringLiteral(".png"),
                                       QByteArray("first")); }),
              kPhotoChangedMessage);
    EXPECT_EQ(refusal([&] { DeletePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("first")); }),
              kPhotoChangedMessage);
    EXPECT_EQ(PhotoOf(db(), QStringLiteral("C1")), QByteArray("second"));
    // With no picture shown, the one another workstation stored meanwhile stays.
    EXPECT_EQ(refusal([&] { DeletePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), {}); }), kPhotoChangedMessage);
    EXPECT_EQ(PhotoOf(db(), QStringLiteral("C1")), QByteArray("second"));
    EXPECT_TRUE(DeletePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), QByteArray("second")));
    // Nothing shown and nothing stored agree with each other, so this is no refusal; false says
    // there was nothing to delete.
    EXPECT_FALSE(DeletePhoto(db(), CurrentClerkUser(), QStringLiteral("C1"), {}));
    // A staff member's photo is not the register's to change.
    EXPECT_FALSE(refusal([&] { StorePhoto(db(), CurrentClerkUser(), QStringLiteral("H001"), QByteArray("x"), QStringLiteral(".png"), {}); }).isEmpty());
}

// The register stores a period as one typed text, while other rows have a start and an end. The
// staff lists must show both kinds in their first column.
TEST_F(RecruitmentTest, StaffListsShowTheRegistersTypedPeriods)
{
    candidate(QStringLiteral("C1"));
    SubRecords::InsertRow(db(), CurrentClerkUser(), WorkHistoryTable(), QStringLiteral("C1"),
                          {QStringLiteral("2010年至2015年"), QStringLiteral("会计"), QStringLiteral("甲公司"), QVariant(), QVariant()}, now());
    SubRecords::InsertRow(db(), CurrentClerkUser(), EducationTable(), QStringLiteral("C1"),
                          {QStringLiteral("2006-2010"), QStringLiteral("某大学"), QVariant(), QVariant()}, now());
    // Written by SQL to get a row with both dates filled. They are joined to 2016 - 2018, and 旧
    // from 工作时间 does not appear as the period.
    db().exec(QStringLiteral("INSERT INTO 工作经历new (工号, 起始日期, 终止日期, 工作时间) VALUES ('C1', '2016', '2018', '旧')"));
    const auto work = StaffRecord::ViewListRows(db(), StaffRecord::ViewList::WorkHistory, QStringLiteral("C1"));
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0][0], QStringLiteral("2010年至2015年"));
    EXPECT_EQ(work[1][0], QStringLiteral("2016 - 2018"));
    const auto school = StaffRecord::ViewListRows(db(), StaffRecord::ViewList::Education, QStringLiteral("C1"));
    ASSERT_EQ(school.size(), 1u);
    EXPECT_EQ(school[0][0], QStringLiteral("2006-2010"));
}

}  // namespace
