// The three saves of the staff record: a new record with its first post, the edit in place and the
// staged department-side change.
#include "record_fixture.h"

#include "staff/record_saves.h"

#include "organisation/StaffNumbers.h"
#include "platform/Connections.h"
#include "shell/CurrentUser.h"
#include "shell/Login.h"
#include "shell/Passwords.h"
#include "shell/ClerkUser.h"

#include <gtest/gtest.h>

using namespace StaffRecord;

namespace {

// Runs the three writers against the fixture's database and reads the tables back, so a test
// judges the stored rows and not just what a call returns. One class inserts new records from a
// page of valid fields, one loads a row and hands it back with edited fields, and one stages
// changes for approval. Refusals are mostly checked twice, by the error thrown and by the rows
// that must not have changed. A second connection, or a direct UPDATE between loading and saving,
// plays the other workstation. The writers take the current user, so the login has to be in place
// before the call.
class NewStaffRecord : public RecordTest {
protected:
    // Builds a page that passes the checks of the save. No proposal is set, so a test that wants
    // its number from the counter has to fill r.proposal and typedNumber itself; an empty number
    // is only a placeholder until then.
    NewRecord record(const QString& number, const QString& post = QStringLiteral("P0002"))
    {
        NewRecord r;
        r.fields = validFields();
        r.typedNumber = number;
        r.postCode = post;
        return r;
    }
    // The last serial given out for category code A. It stands at 7 after the fixture's setup, so
    // the first proposal is A0008 and a counter still at 7 shows that no number was used up.
    int counter() { return count(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则 WHERE 类别代码 = 'A'")); }
    int staffCount() { return count(QStringLiteral("SELECT COUNT(*) FROM 员工档案")); }
};

// The ordinary hire from end to end. Employee row, post, holding, log and counter are written by
// one call and must all agree on the same number.
TEST_F(NewStaffRecord, StoresRowFirstPostLogAndCounterTogether)
{
    NewRecord r = record(QString());
    // Proposing does not move the counter. The insert does that, and only when the typed number is
    // the proposed one.
    r.proposal = ProposeStaffNumber(db(), QStringLiteral("正式工"), QStringLiteral("P0002"), StaffNumberKind::Ordinary);
    ASSERT_TRUE(r.proposal);
    ASSERT_EQ(r.proposal->number, QStringLiteral("A0008"));
    r.typedNumber = r.proposal->number;
    // The blanks around the remark must be gone in the stored row.
    r.fields.insert(QStringLiteral("备注"), QStringLiteral(" 新员工 "));
    const StoredRecord stored = InsertStaffRecord(db(), CurrentClerkUser(), r, now());

    EXPECT_EQ(stored.staffNo, QStringLiteral("A0008"));
    const SqlRow row = *LoadRecordById(db(), stored.id);
    EXPECT_EQ(row.text(u"工号"), QStringLiteral("A0008"));
    // The serial behind the number: 8 for A0008. A number typed by hand gets 0 here.
    EXPECT_EQ(row.integer(u"序"), 8);
    EXPECT_EQ(row.text(u"临时工号"), QStringLiteral("A0008"));
    EXPECT_EQ(row.text(u"岗位编号"), QStringLiteral("P0002"));
    EXPECT_EQ(row.text(u"备注"), QStringLiteral("新员工"));
    EXPECT_EQ(row.text(u"CzyDH"), QStringLiteral("H001"));
    EXPECT_EQ(row.dateTime(u"Updatedate"), QDateTime(today(), QTime(10, 0)));
    // The hire date, two weeks before the save on 2024-06-15. The holding and the log below must
    // carry this date and not the day of the save.
    EXPECT_EQ(row.date(u"入职日期"), QDate(2024, 6, 1));
    // Only a hash is stored, so the test cannot compare texts and has to verify the initial
    // password against it.
    const QString password = row.text(u"帐号密码");
    EXPECT_TRUE(IsPasswordHash(password));
    EXPECT_TRUE(VerifyPasswordHash(password, InitialStaffPassword()));
    EXPECT_EQ(InitialStaffPassword().size(), 3);

    // Post and holding point at each other: the post row names its holder, the holding row names
    // the post. Both sides have to be written.
    EXPECT_EQ(value(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P0002'")).toString(), QStringLiteral("A0008"));
    const SqlRow holding = *db().row(QStringLiteral("SELECT * FROM 岗位员工new WHERE 员工代号 = 'A0008'"));
    EXPECT_EQ(holding.text(u"岗位代号"), QStringLiteral("P0002"));
    EXPECT_EQ(holding.integer(u"主要岗位"), 1);
    EXPECT_EQ(holding.date(u"入岗日期"), QDate(2024, 6, 1));
    // The log row carries the holding's own date, so readers can join it to the holding.
    const SqlRow log = *db().row(QStringLiteral("SELECT * FROM 员工岗位调动信息 WHERE 工号 = 'A0008'"));
    EXPECT_EQ(log.text(u"类别"), QStringLiteral("入岗"));
    // A first post has no predecessor, which is stored as null.
    EXPECT_TRUE(log.isNull(u"原岗位"));
    EXPECT_EQ(log.text(u"新岗位"), QStringLiteral("P0002"));
    EXPECT_EQ(log.date(u"日期"), QDate(2024, 6, 1));
    // One step, from 7 to 8, taken by the same save that stored the row.
    EXPECT_EQ(counter(), 8);
}

// A number typed by hand without a proposal. For " A 9 9 " the staff number drops every blank and
// becomes A99, while 临时工号 keeps the typed form with only its ends trimmed, "A 9 9".
TEST_F(NewStaffRecord, TypedNumberLosesItsBlanksAndLeavesTheCounter)
{
    const StoredRecord stored = InsertStaffRecord(db(), CurrentClerkUser(), record(QStringLiteral(" A 9 9 ")), now());
    EXPECT_EQ(stored.staffNo, QStringLiteral("A99"));
    const SqlRow row = *LoadRecordById(db(), stored.id);
    EXPECT_EQ(row.text(u"临时工号"), QStringLiteral("A 9 9"));
    EXPECT_EQ(row.integer(u"序"), 0);
    EXPECT_EQ(counter(), 7);
    // Holding and log must use the cleaned number too, otherwise they could not be joined to the
    // employee row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = 'A99'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 工号 FROM 员工岗位调动信息 WHERE 新岗位 = 'P0002'")).toString(), QStringLiteral("A99"));
}

// A0008 is offered but X1 is typed. The counter stays at 7, so A0008 is still there for the next
// hire.
TEST_F(NewStaffRecord, NumberOtherThanTheProposalTakesNothing)
{
    NewRecord r = record(QStringLiteral("X1"));
    r.proposal = ProposeStaffNumber(db(), QStringLiteral("正式工"), QStringLiteral("P0002"), StaffNumberKind::Ordinary);
    InsertStaffRecord(db(), CurrentClerkUser(), r, now());
    EXPECT_EQ(counter(), 7);
    EXPECT_EQ(value(QStringLiteral("SELECT 序 FROM 员工档案 WHERE 工号 = 'X1'")).toInt(), 0);
}

// Both pages are offered A0008 while the counter is 7. The first save takes it and moves the
// counter to 8; the second finds it gone and stores A0009 although its page still says A0008.
TEST_F(NewStaffRecord, ProposalTakenMeanwhileGivesTheNextFreeNumber)
{
    NewRecord mine = record(QString());
    mine.proposal = ProposeStaffNumber(db(), QStringLiteral("正式工"), QStringLiteral("P0002"), StaffNumberKind::Ordinary);
    mine.typedNumber = mine.proposal->number;
    // Another workstation stores the same proposal first.
    auto other = openSecondConnection();
    // A different post, so that the second save competes for the number alone and is not refused
    // over the post.
    NewRecord theirs = record(mine.typedNumber, QStringLiteral("P0005"));
    theirs.proposal = mine.proposal;
    // Two employed people may not share an ID number, and validFields() gives every page the same
    // one.
    theirs.fields.insert(QStringLiteral("身份证号码"), QStringLiteral("110101199003074530"));  // another person
    EXPECT_EQ(InsertStaffRecord(*other, CurrentClerkUser(), theirs, now()).staffNo, QStringLiteral("A0008"));
    const StoredRecord stored = InsertStaffRecord(db(), CurrentClerkUser(), mine, now());
    EXPECT_EQ(stored.staffNo, QStringLiteral("A0009"));
    // The result reports the serial really used, not the one of the proposal the page was holding.
    EXPECT_EQ(stored.serial, 9);
    EXPECT_EQ(counter(), 9);
}

// A record may be stored without a post. Nothing is taken up then, so neither a holding nor a log
// row may appear.
TEST_F(NewStaffRecord, WithoutAPostWritesNoHolding)
{
    NewRecord r = record(QStringLiteral("N1"), QString());
    // The absence of a post is stated by this flag beside the empty post code.
    r.noPost = true;
    const StoredRecord stored = InsertStaffRecord(db(), CurrentClerkUser(), r, now());
    EXPECT_TRUE(LoadRecordById(db(), stored.id)->isNull(u"岗位编号"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = 'N1'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = 'N1'")), 0);
}

// The number and the fields are good and only the post is at fault, so a half-finished save would
// show up as an extra employee, a counter at 8 or a log row.
TEST_F(NewStaffRecord, AllOrNothingWhenThePostCannotBeTaken)
{
    // A held post, a closed one, one reserved for a pending hire: no record, no counter step, no log.
    for (const char* post : {"P0001", "P0004", "P0003"}) {
        NewRecord r = record(QString(), QString::fromLatin1(post));
        // Each round is offered A0008 again because the failed round before it left the counter at
        // 7. That is why the log query below can name the number outright.
        r.proposal = ProposeStaffNumber(db(), QStringLiteral("正式工"), r.postCode, StaffNumberKind::Ordinary);
        r.typedNumber = r.proposal->number;
        // The whole table is counted, so a stray row would show whatever number it was stored
        // under.
        const int before = staffCount();
        EXPECT_THROW(InsertStaffRecord(db(), CurrentClerkUser(), r, now()), AppError) << post;
        EXPECT_EQ(staffCount(), before) << post;
        EXPECT_EQ(counter(), 7) << post;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = 'A0008'")), 0) << post;
    }
}

// The state of the post must be looked up again when saving, since the list on the page may be out
// of date by then.
TEST_F(NewStaffRecord, TwoWorkstationsOnOneVacantPostOneWins)
{
    // Both filled their lists while P0002 was vacant; the other workstation saves first.
    auto other = openSecondConnection();
    NewRecord theirs = record(QStringLiteral("W1"));
    theirs.fields.insert(QStringLiteral("身份证号码"), QStringLiteral("110101199003074530"));  // another person
    InsertStaffRecord(*other, CurrentClerkUser(), theirs, now());
    try {
        InsertStaffRecord(db(), CurrentClerkUser(), record(QStringLiteral("W2")), now());
        FAIL() << "the post was taken";
    } catch (const AppError& e) {
        // The message has to name the post, so that the clerk knows which choice to replace.
        EXPECT_TRUE(e.message().contains(QStringLiteral("P0002"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'W2'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P0002'")).toString(), QStringLiteral("W1"));
    // One holding, the winner's. A second row would give the post two holders.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 岗位代号 = 'P0002'")), 1);
}

// The number is compared after its blanks are removed: "H 001" becomes H001, which the HR clerk
// already has.
TEST_F(NewStaffRecord, NumberInUseIsRefused)
{
    try {
        InsertStaffRecord(db(), CurrentClerkUser(), record(QStringLiteral("H 001")), now());
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kNumberInUse);
    }
    // The post named on the page must still be vacant after the refusal.
    EXPECT_TRUE(value(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P0002'")).isNull());
}

// The super user's names are no staff numbers: refused as typed, with blanks or another case, or in
// look-alike letters and blanks; nor is a number with invisible or broken characters taken.
TEST_F(NewStaffRecord, TheSuperUsersNameIsRefused)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM 员工档案"));
    // Adding 0xFEE0 to a printable ASCII character gives its full-width form: 'h' is U+0068 and
    // becomes U+FF48.
    QString fullWidth;  // "ｈｃ" for "hc"
    for (QChar c : SuperUserName())
        fullWidth += QChar(c.unicode() + 0xFEE0);
    // U+3000 is the ideographic space and U+00A0 the no-break space. Both must count as blanks, or
    // the name would get through with one of them inside or in front.
    for (const QString& typed : {QStringLiteral("超级用户"), QStringLiteral(" 超级 用户"), SuperUserName(),
                                 SuperUserName().toUpper(), QStringLiteral("超级\u3000用户"),
                                 QStringLiteral("\u00A0超级用户"), fullWidth}) {
        try {
            InsertStaffRecord(db(), CurrentClerkUser(), record(typed), now());
            // Records the failure and lets the loop go on, where FAIL() would leave the test and
            // skip the remaining spellings.
            ADD_FAILURE() << typed.toStdString();
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("系统保留"))) << e.message().toStdString();
        }
    }
    // A zero-width space, a left-to-right mark and half of a surrogate pair. The first sits inside
    // the reserved name, yet the answer is the one about invalid characters.
    for (const QString& typed :
         {QStringLiteral("超级\u200B用户"), QStringLiteral("B\u200E1"), QStringLiteral("B1") + QChar(0xD800)}) {
        try {
            InsertStaffRecord(db(), CurrentClerkUser(), record(typed), now());
            ADD_FAILURE() << typed.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("员工编号中含有无效字符，请重新输入!")) << typed.toStdString();
        }
    }
    // Neither loop may have stored anything, under any spelling.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案")), before);
    EXPECT_TRUE(value(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = 'P0002'")).isNull());
}

// An ID number of a former employee is the caller's question, naming the latest departure; one of an
// employee still employed is refused, with nothing written.
TEST_F(NewStaffRecord, IdNumberOfAFormerEmployeeIsNamedAndOneStillEmployedRefused)
{
    const QString id = QStringLiteral("110101198501011234");
    // Two departures under one ID number, in 2019 and 2023. The later one, X2, is the one to be
    // named.
    db().exec("INSERT INTO 员工档案 (工号, 姓名, 员工类别, 身份证号码, 离职日期) VALUES "
              "('X1', '旧甲', '正式工', ?, '2019-03-31'), ('X2', '旧乙', '正式工', ?, '2023-06-30')",
              {id, id});
    // Blanks around the ID number must not hide the match.
    const std::optional<FormerEmployee> former = FormerEmployeeWithIdNumber(db(), QStringLiteral(" ") + id + QStringLiteral(" "));
    ASSERT_TRUE(former);
    EXPECT_EQ(former->staffNo, QStringLiteral("X2"));
    EXPECT_EQ(former->left, QDate(2023, 6, 30));
    EXPECT_EQ(FormerEmployeeQuestion(*former),
              QStringLiteral("该身份证号码属于已离职员工X2 旧乙（离职日期：2023-06-30）。\n是否仍要为其新建员工档案？"));
    // The ID number of the standard page belongs to no former employee, so there is nothing to
    // ask.
    EXPECT_FALSE(FormerEmployeeWithIdNumber(db(), validFields().value(QStringLiteral("身份证号码")).toString()));
    // An empty ID number must not match anybody.
    EXPECT_FALSE(FormerEmployeeWithIdNumber(db(), QString()));

    // The clerk said yes: the former employee comes back under a new record.
    NewRecord back = record(QStringLiteral("N1"));
    back.fields.insert(QStringLiteral("身份证号码"), id);
    // The insert accepts the ID number of someone who has left without asking. Putting the
    // question to the clerk beforehand is up to the caller.
    InsertStaffRecord(db(), CurrentClerkUser(), back, now());
    NewRecord twice = record(QStringLiteral("N2"));
    // N1 holds P0002 by now. Leaving the post out makes sure that the refusal can only come from
    // the ID number.
    twice.noPost = true;
    // The trailing blank must not make this look like a different ID number.
    twice.fields.insert(QStringLiteral("身份证号码"), id + QStringLiteral(" "));
    try {
        InsertStaffRecord(db(), CurrentClerkUser(), twice, now());
        ADD_FAILURE() << "a second record for an employee still employed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kIdNumberOfStaff);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'N2'")), 0);
}

// "12abc" starts with digits but is not a number. It must be refused as a whole and not stored as
// 12.
TEST_F(NewStaffRecord, BadValuesAreRefusedBeforeAnythingIsWritten)
{
    NewRecord r = record(QStringLiteral("B1"));
    r.fields.insert(QStringLiteral("公积金基数"), QStringLiteral("12abc"));
    EXPECT_THROW(InsertStaffRecord(db(), CurrentClerkUser(), r, now()), AppError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 = 'B1'")), 0);
}

// Every test starts from the stored employee E1 on post P0002, with a card number, a remark and an
// ethnic group set, so that columns the save writes can be told from those it must leave alone.
class EditInPlace : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        id = employee(QStringLiteral("E1"), QStringLiteral("赵六"), QStringLiteral("正式工"), QStringLiteral("P0002"));
        // Written straight into the table because employee() has no parameters for these columns.
        db().exec(QStringLiteral("UPDATE 员工档案 SET 员工卡号 = 'K1', 备注 = '旧', 民族 = '满族' WHERE ID = ?"), {id});
    }
    // Reads the row afresh on every call. A test that needs the state its page was loaded with has
    // to keep its own copy.
    SqlRow loaded() { return *LoadRecordById(db(), id); }
    qint64 id = 0;
};

// A page may hand over more fields than the save writes. Changed values for 工号 and 员工卡号 are passed
// in on purpose and must be ignored.
TEST_F(EditInPlace, WritesThePageButNotTheKeysPostOrCard)
{
    // Serves twice: the page's fields are made from it, and the save compares it with the stored
    // row to notice changes made elsewhere.
    const SqlRow before = loaded();
    RecordFields f = FieldsOfRow(before);
    // A blank inside a name is kept, while the blanks at the ends of the remark below are trimmed.
    f.insert(QStringLiteral("姓名"), QStringLiteral("赵 六"));
    f.insert(QStringLiteral("工号"), QStringLiteral("ZZ"));
    f.insert(QStringLiteral("员工卡号"), QStringLiteral("K9"));
    f.insert(QStringLiteral("备注"), QStringLiteral(" 新 "));
    f.insert(QStringLiteral("公积金基数"), QStringLiteral("12.5"));
    // A date typed with slashes and without leading zeros is understood as 1990-03-07.
    f.insert(QStringLiteral("出生日期"), QStringLiteral("1990/3/7"));
    // An emptied box is stored as null, not as empty text.
    f.insert(QStringLiteral("性别"), QString());
    UpdateStaffRecord(db(), CurrentClerkUser(), before, f, now());
    const SqlRow after = loaded();
    EXPECT_EQ(after.text(u"姓名"), QStringLiteral("赵 六"));
    EXPECT_EQ(after.text(u"工号"), QStringLiteral("E1"));
    EXPECT_EQ(after.text(u"员工卡号"), QStringLiteral("K1"));
    EXPECT_EQ(after.text(u"岗位编号"), QStringLiteral("P0002"));
    EXPECT_EQ(after.text(u"备注"), QStringLiteral("新"));
    // Passed back as loaded, so it must come out unchanged.
    EXPECT_EQ(after.text(u"民族"), QStringLiteral("满族"));
    EXPECT_DOUBLE_EQ(after.number(u"公积金基数"), 12.5);
    EXPECT_EQ(after.date(u"出生日期"), QDate(1990, 3, 7));
    EXPECT_TRUE(after.isNull(u"性别"));
    EXPECT_EQ(after.text(u"CzyDH"), QStringLiteral("H001"));
    EXPECT_EQ(after.dateTime(u"Updatedate"), QDateTime(today(), QTime(10, 0)));
}

// The other workstation changes the phone and this clerk only the name, yet the save is refused:
// the page still holds the old phone number and would write it back over 139.
TEST_F(EditInPlace, ChangeMadeElsewhereMeanwhileIsNotOverwritten)
{
    const SqlRow before = loaded();
    auto other = openSecondConnection();
    other->exec(QStringLiteral("UPDATE 员工档案 SET 手机号码 = '139' WHERE ID = ?"), {id});
    RecordFields f = FieldsOfRow(before);
    f.insert(QStringLiteral("姓名"), QStringLiteral("新名"));
    try {
        UpdateStaffRecord(db(), CurrentClerkUser(), before, f, now());
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kChangedElsewhere);
    }
    EXPECT_EQ(loaded().text(u"姓名"), QStringLiteral("赵六"));
    EXPECT_EQ(loaded().text(u"手机号码"), QStringLiteral("139"));
}

// The counterpart of the refusal above. Card number and leaving date are not written by this save,
// so a change to them is no conflict and the new card K2 survives.
TEST_F(EditInPlace, ColumnsThisSaveDoesNotWriteMayChangeMeanwhile)
{
    const SqlRow before = loaded();
    db().exec(QStringLiteral("UPDATE 员工档案 SET 员工卡号 = 'K2', 离职日期 = ? WHERE ID = ?"), {QDate(2024, 6, 1), id});
    RecordFields f = FieldsOfRow(before);
    f.insert(QStringLiteral("姓名"), QStringLiteral("新名"));
    UpdateStaffRecord(db(), CurrentClerkUser(), before, f, now());
    EXPECT_EQ(loaded().text(u"姓名"), QStringLiteral("新名"));
    EXPECT_EQ(loaded().text(u"员工卡号"), QStringLiteral("K2"));
}

// A corrected hire date takes days off his row that a submitted sheet holds: refused, nothing written,
// until the clerk goes on past the sheet; a date before the sheet's month asks nothing.
TEST_F(EditInPlace, AHireDateCorrectionIntoASubmittedSheetWaitsForTheClerksYes)
{
    // Puts E1 on attendance group 1 from 2023 on, which is how the sheet below comes to hold his
    // days.
    db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                             "VALUES (1, 'D1', 'P0002', 'E1', '主要岗位', ?)"),
              {QDate(2023, 1, 1)});
    // The sheet for March 2024, submitted on 2 April.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24030001', 1, '202403', ?, 1, 0)"),
              {QDateTime(QDate(2024, 4, 2), QTime(9, 0))});
    // Loads the row anew for each save, so the comparison with the stored row passes and only the
    // submitted sheet can stop it.
    const auto save = [&](const QString& hired, const ClosedDaysConsent& consent) {
        const SqlRow before = loaded();
        RecordFields f = FieldsOfRow(before);
        f.insert(QStringLiteral("入职日期"), hired);
        UpdateStaffRecord(db(), CurrentClerkUser(), before, f, now(), consent);
    };
    QStringList named;
    try {
        save(QStringLiteral("2024-03-10"), {});
    } catch (const ClosedDaysRefused& e) {
        // The refusal lists the sheets concerned. The clerk's yes is given by handing this same
        // list back.
        named = e.closed().sheets;
        // Hired on 10 March, he would lose the days before it, so the closed days begin on the
        // first of the sheet's month.
        EXPECT_EQ(e.closed().from, QDate(2024, 3, 1));
    }
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(named.front().startsWith(QStringLiteral("24030001（")));
    EXPECT_NE(loaded().date(u"入职日期"), QDate(2024, 3, 10)) << "nothing written";
    // The same date goes through once the consent names the sheet.
    save(QStringLiteral("2024-03-10"), ClosedDaysConsent{named});
    EXPECT_EQ(loaded().date(u"入职日期"), QDate(2024, 3, 10));
    // Back to a date before March: the sheet's days come back to his row, asked again.
    EXPECT_THROW(save(QStringLiteral("2023-06-01"), {}), ClosedDaysRefused);
    save(QStringLiteral("2023-06-01"), ClosedDaysConsent{named});
    // Both the old date, 2023-06-01, and the new one lie before March 2024. His days on the sheet
    // stay as they are, so no consent is needed.
    save(QStringLiteral("2023-05-01"), {});
    EXPECT_EQ(loaded().date(u"入职日期"), QDate(2023, 5, 1));
}

TEST_F(EditInPlace, DeletedRecordAndMissingRightAreRefused)
{
    const SqlRow before = loaded();
    // The row was loaded under the HR login and the user changes only afterwards, so this shows
    // that the right is checked at the save itself.
    loginDepartment();
    try {
        UpdateStaffRecord(db(), CurrentClerkUser(), before, FieldsOfRow(before), now());
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kNoHrRight);
    }
    // Gives the right back, so that the deleted row is the only reason left for a refusal.
    loginHr();
    db().exec(QStringLiteral("DELETE FROM 员工档案 WHERE ID = ?"), {id});
    try {
        UpdateStaffRecord(db(), CurrentClerkUser(), before, FieldsOfRow(before), now());
        FAIL();
    } catch (const AppError& e) {
        // A row that is gone has its own message, distinct from the one for a row changed
        // elsewhere.
        EXPECT_EQ(e.message(), kRecordLost);
    }
}

// The check for the '人事' right has to let the super user through as well.
TEST_F(EditInPlace, SuperUserMayEdit)
{
    const SqlRow before = loaded();
    UseSuperUserLogin();
    RecordFields f = FieldsOfRow(before);
    f.insert(QStringLiteral("姓名"), QStringLiteral("超管改"));
    UpdateStaffRecord(db(), CurrentClerkUser(), before, f, now());
    EXPECT_EQ(loaded().text(u"姓名"), QStringLiteral("超管改"));
}

class StagedChange_ : public RecordTest {
protected:
    // Fills the page from the stored record, so staffNo must belong to an existing employee. The
    // key travels beside the fields, and c.loaded stays unset unless a test sets it.
    StagedChange change(const QString& staffNo)
    {
        StagedChange c;
        c.fields = FieldsOfRow(*LoadRecordByStaffNo(db(), staffNo));
        c.staffNo = staffNo;
        c.deptCode = QStringLiteral("D02");
        c.postCode = QStringLiteral("P0101");
        return c;
    }
};

// The number box is made to show H001 while the change belongs to D201. The staged row must follow
// c.staffNo, or the change would land on another employee.
TEST_F(StagedChange_, CarriesTheLoadedRecordsKeyNotTheNumberBox)
{
    loginDepartment();
    StagedChange c = change(QStringLiteral("D201"));
    c.fields.insert(QStringLiteral("工号"), QStringLiteral("H001"));  // whatever the box shows
    c.fields.insert(QStringLiteral("姓名"), QStringLiteral("部门乙改"));
    // An emptied number has to be staged as null, not as 0.
    c.fields.insert(QStringLiteral("公积金基数"), QString());
    c.fields.insert(QStringLiteral("证件名"), QStringLiteral("护照"));
    c.fields.insert(QStringLiteral("外籍"), 1);
    const qint64 id = StageRecordChange(db(), CurrentClerkUser(), c);
    const SqlRow row = *db().row(QStringLiteral("SELECT * FROM 员工档案Temp WHERE ID = ?"), {id});
    EXPECT_EQ(row.text(u"工号"), QStringLiteral("D201"));
    EXPECT_EQ(row.text(u"姓名"), QStringLiteral("部门乙改"));
    EXPECT_EQ(row.text(u"类型"), QStringLiteral("档案信息修改"));
    EXPECT_EQ(row.text(u"部门"), QStringLiteral("D02"));
    EXPECT_EQ(row.text(u"提交部门"), QStringLiteral("D02"));
    EXPECT_EQ(row.text(u"CzyDH"), QStringLiteral("D201"));
    EXPECT_EQ(row.text(u"岗位编号"), QStringLiteral("P0101"));
    EXPECT_EQ(row.text(u"证件名"), QStringLiteral("护照"));
    EXPECT_EQ(row.integer(u"外籍"), 1);
    EXPECT_TRUE(row.isNull(u"公积金基数"));
    // Staging and submitting are separate steps: a row without a submission time has not been
    // handed in yet.
    EXPECT_TRUE(row.isNull(u"提交时间"));
    EXPECT_TRUE(row.isNull(u"Updatedate"));
    // The live record is untouched until the change is approved.
    EXPECT_EQ(LoadRecordByStaffNo(db(), QStringLiteral("D201"))->text(u"姓名"), QStringLiteral("部门乙"));
    // H001, whose number stood in the box, must be untouched too.
    EXPECT_EQ(LoadRecordByStaffNo(db(), QStringLiteral("H001"))->text(u"姓名"), QStringLiteral("人事甲"));
}

// The page loads the name 部门乙, then somebody else changes it to 别人改. The staged base must keep
// 部门乙, so that the clerk's own edit, the phone number, can be told from changes made by others.
TEST_F(StagedChange_, KeepsTheValuesThePageLoadedAsTheBaseOfTheApproval)
{
    loginDepartment();
    StagedChange c = change(QStringLiteral("D201"));
    c.loaded = LoadRecordByStaffNo(db(), QStringLiteral("D201"));
    c.fields.insert(QStringLiteral("手机号码"), QStringLiteral("13800000000"));
    // Another workstation changes the record after the page loaded it.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 姓名 = '别人改' WHERE 工号 = 'D201'"));
    const qint64 id = StageRecordChange(db(), CurrentClerkUser(), c);
    // The base is kept as a single text in 修改前数据, and StagedBaseValues turns it back into columns
    // and values.
    const QHash<QString, QVariant> base =
        StagedBaseValues(value(QStringLiteral("SELECT 修改前数据 FROM 员工档案Temp WHERE ID = ?"), {id}).toString());
    EXPECT_EQ(base.value(QStringLiteral("姓名")).toString(), QStringLiteral("部门乙"));
    // Checks that the column is present, whatever its value. The staff number and the post do not
    // belong to the base.
    EXPECT_TRUE(base.contains(QStringLiteral("银行帐号")));
    EXPECT_FALSE(base.contains(QStringLiteral("工号")));
    EXPECT_FALSE(base.contains(QStringLiteral("岗位编号")));
    // One entry for each column a staged change covers, no more and no fewer.
    EXPECT_EQ(base.size(), static_cast<int>(StagedChangeColumns().size()));

    // Without the loaded record the base is the record as stored when staging.
    c.loaded.reset();
    // The same change staged again now records 别人改, the name stored at that moment.
    const qint64 second = StageRecordChange(db(), CurrentClerkUser(), c);
    EXPECT_EQ(StagedBaseValues(value(QStringLiteral("SELECT 修改前数据 FROM 员工档案Temp WHERE ID = ?"), {second}).toString())
                  .value(QStringLiteral("姓名"))
                  .toString(),
              QStringLiteral("别人改"));
}

// Staging adds a row and does not replace an earlier one that is still unsubmitted, so two saves
// leave two rows. A cleared post code is stored as null.
TEST_F(StagedChange_, EverySaveAddsAnUnsubmittedRowAndNoPostStaysNull)
{
    loginDepartment();
    StagedChange c = change(QStringLiteral("D201"));
    StageRecordChange(db(), CurrentClerkUser(), c);
    c.postCode.clear();
    const qint64 second = StageRecordChange(db(), CurrentClerkUser(), c);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp WHERE 工号 = 'D201' AND 提交时间 IS NULL")), 2);
    EXPECT_TRUE(value(QStringLiteral("SELECT 岗位编号 FROM 员工档案Temp WHERE ID = ?"), {second}).isNull());
}

TEST_F(StagedChange_, HrOnlyCategoryIsRefusedFromTheDatabase)
{
    employee(QStringLiteral("M1"), QStringLiteral("经理"), QStringLiteral("管理人员"));
    loginDepartment();
    // Two ways into the HR-only category: M1 already belongs to it, and D201 would be moved into
    // it by the choice on the page. Both must be refused.
    StagedChange stored = change(QStringLiteral("M1"));
    StagedChange chosen = change(QStringLiteral("D201"));
    chosen.fields.insert(QStringLiteral("员工类别"), QStringLiteral("管理人员"));
    for (const StagedChange& c : {stored, chosen}) {
        try {
            StageRecordChange(db(), CurrentClerkUser(), c);
            FAIL();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), kHrOnlyCategory);
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp")), 0);
}

} // namespace
