// Staged hires without the screen: the provisional number, the earlier-employment check, the first and
// later saves with their post reservation, a record change reopened, the lock of a submitted item,
// submission and resubmission, and the identity-document types.
#include "HiringFixture.h"

#include "staff/ApprovalSubmission.h"
#include "staff/record_checks.h"

#include "platform/Connections.h"
#include "shell/CurrentUser.h"
#include "shell/ClerkUser.h"

#include <gtest/gtest.h>

using namespace Hiring;

namespace {

// Reads 工号 through TextOf, and tests compare the result with an empty QString to show that a post
// is vacant. This is one of two columns a hire's save fills, so a release is only proved when
// postReservation is checked as well.
QString postHolder(Database& db, const char* post)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = ?"), {QString::fromLatin1(post)}));
}

// Reads 拟入岗员工编号, which tells a hire's claim from an employee's. A post taken by a hire carries the
// provisional number here and in 工号, while P0001, held by the clerk, has only 工号 set.
QString postReservation(Database& db, const char* post)
{
    return TextOf(db.scalar(QStringLiteral("SELECT 拟入岗员工编号 FROM 岗位信息new WHERE 岗位代号 = ?"),
                            {QString::fromLatin1(post)}));
}

}  // namespace

// The digits are padded with zeros to a width of six, so 42 gives LS-000042. Six is a minimum: the
// seven digits of 1234567 are kept in full, since cutting them would make two IDs share one
// number.
TEST(ProvisionalNumbers, AreSixDigitsOrMore)
{
    EXPECT_EQ(ProvisionalNumber(42), QStringLiteral("LS-000042"));
    EXPECT_EQ(ProvisionalNumber(1), QStringLiteral("LS-000001"));
    EXPECT_EQ(ProvisionalNumber(1234567), QStringLiteral("LS-1234567"));
}

// Walks one identity number through the three outcomes in turn: no record, a record with a leaving
// date, then a second record without one. The steps build on each other because the rows stay in
// the database.
TEST_F(HiringTest, EarlierEmploymentCountsAnyCurrentRecord)
{
    const QString id = QStringLiteral("320101198505051234");
    EXPECT_EQ(FindEarlierEmployment(db(), id).kind, EarlierEmployment::Kind::None);

    employee(QStringLiteral("E001"), QStringLiteral("李四"), id, QDate(2019, 5, 31));
    // The blanks around the number must not hide the match, since the number can come straight
    // from a text field.
    const EarlierEmployment former = FindEarlierEmployment(db(), QStringLiteral(" ") + id + QStringLiteral(" "));
    EXPECT_EQ(former.kind, EarlierEmployment::Kind::Former);
    EXPECT_EQ(former.name, QStringLiteral("李四"));
    // The entry date is the fixed 2015-03-01 that employee() writes for every record. Both dates
    // come back as ISO text, not as QDate.
    EXPECT_EQ(former.entryDate, QStringLiteral("2015-03-01"));
    EXPECT_EQ(former.leftDate, QStringLiteral("2019-05-31"));
    EXPECT_EQ(former.reason, QStringLiteral("个人原因"));
    EXPECT_EQ(former.category, QStringLiteral("辞职"));

    // A second record of the same person who is still employed wins, whatever order the rows come in.
    employee(QStringLiteral("E002"), QStringLiteral("李四"), id);
    EXPECT_EQ(FindEarlierEmployment(db(), id).kind, EarlierEmployment::Kind::Employed);
}

// Follows the values of one page into the row. Blanks are treated by kind of field: a name loses
// its inner ones too, ordinary text is trimmed, blank text becomes NULL and an empty amount
// becomes 0.
TEST_F(HiringTest, FirstSaveStoresTheRowItsNumberAndTheReservation)
{
    Hiring::HireValues v{validFields(), QStringLiteral("P0002")};
    v.fields.insert(QStringLiteral("姓名"), QStringLiteral(" 张 三 "));
    v.fields.insert(QStringLiteral("宗教信仰"), QStringLiteral("   "));
    v.fields.insert(QStringLiteral("社保缴费基数"), QString());
    v.fields.insert(QStringLiteral("公积金账户"), QStringLiteral(" 123 "));
    const SavedHire saved = InsertStagedHire(db(), CurrentClerkUser(), v, QStringLiteral("人事部"), QStringLiteral("D01"), now());

    // The number is derived from the row's ID, so the number returned, the 工号 in the row and both
    // columns of the post must all agree.
    EXPECT_EQ(saved.number, ProvisionalNumber(saved.id));
    const std::optional<SqlRow> row = LoadStagedItem(db(), saved.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(u"类型"), QStringLiteral("员工录用"));
    EXPECT_EQ(row->text(u"工号"), saved.number);
    EXPECT_EQ(row->text(u"部门"), QStringLiteral("人事部"));
    EXPECT_EQ(row->text(u"提交部门"), QStringLiteral("D01"));
    EXPECT_EQ(row->text(u"岗位编号"), QStringLiteral("P0002"));
    EXPECT_EQ(row->text(u"CzyDH"), QStringLiteral("H001"));
    EXPECT_EQ(row->dateTime(u"Updatedate"), QDateTime(today(), QTime(10, 0)));
    // The name was entered as " 张 三 ", so the blank between the two characters is removed as well
    // as the outer ones.
    EXPECT_EQ(row->text(u"姓名"), QStringLiteral("张三"));
    EXPECT_TRUE(row->isNull(u"宗教信仰"));
    // Both checks are needed, because a NULL column could also read as 0.0. Together they show
    // that a real zero was stored.
    EXPECT_EQ(row->number(u"社保缴费基数"), 0.0);
    EXPECT_FALSE(row->isNull(u"社保缴费基数"));
    EXPECT_EQ(row->text(u"公积金账户"), QStringLiteral("123"));
    // The page holds the date as the text 2024-07-01; the row must give it back as a date.
    EXPECT_EQ(row->date(u"入职日期"), QDate(2024, 7, 1));
    // Saving does not submit. The submission time stays NULL until SubmitStagedItem is called, and
    // the item can be edited until then.
    EXPECT_TRUE(row->isNull(u"提交时间"));
    EXPECT_EQ(postHolder(db(), "P0002"), saved.number);
    EXPECT_EQ(postReservation(db(), "P0002"), saved.number);
}

// An empty department and an empty post are stored as NULL, not as empty text, and no post may
// carry the new number.
TEST_F(HiringTest, FirstSaveWithoutPostOrDepartmentTouchesNoPost)
{
    const SavedHire saved = InsertStagedHire(db(), CurrentClerkUser(), {validFields(), QString()}, QString(), QStringLiteral("D01"), now());
    const std::optional<SqlRow> row = LoadStagedItem(db(), saved.id);
    EXPECT_TRUE(row->isNull(u"部门"));
    EXPECT_TRUE(row->isNull(u"岗位编号"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 拟入岗员工编号 = ?"), {saved.number}), 0);
}

// Each refusal must leave nothing behind: no staged row and no change to a post. The cases share
// one database, so a row left by one case would also fail the count of the next.
TEST_F(HiringTest, FirstSaveIsRefusedWholeForATakenPostOrAnEmployedPerson)
{
    // The employed person comes last because the record added for that case stays for the rest of
    // the test. P0002 is vacant, so only the person can be the reason for that refusal.
    const struct {
        const char* what;
        const char* post;
        bool employed;
        QString message;
    } cases[] = {
        {"post reserved for another hire", "P0003", false, kPostTaken.arg(QStringLiteral("P0003"))},
        {"post held", "P0001", false, kPostTaken.arg(QStringLiteral("P0001"))},
        {"post ended", "P0004", false, kPostTaken.arg(QStringLiteral("P0004"))},
        {"person still employed", "P0002", true, kStillEmployed},
    };
    for (const auto& c : cases) {
        // The record gets the same identity number as validFields(), which is what ties the hire
        // to the employed person.
        if (c.employed)
            employee(QStringLiteral("E009"), QStringLiteral("在职"), QString::fromLatin1(validId()));
        try {
            InsertStagedHire(db(), CurrentClerkUser(), {validFields(), QString::fromLatin1(c.post)}, QString(), QStringLiteral("D01"), now());
            ADD_FAILURE() << c.what;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        // Counting the whole table works because SetUp stages no hire.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp")), 0) << c.what;
    }
    // The refused saves must not have overwritten the earlier claims: P0003 keeps the other hire's
    // number and P0001 keeps H001.
    EXPECT_EQ(postHolder(db(), "P0003"), QStringLiteral("LS-999999"));
    EXPECT_EQ(postHolder(db(), "P0001"), QStringLiteral("H001"));
    EXPECT_EQ(postReservation(db(), "P0002"), QString());
}

// Checks the reservation against the database and not against what one connection remembers. The
// loser is refused both on a first save and on a later one, and its row stays as it was.
TEST_F(HiringTest, TwoWorkstationsReservingOnePostOnlyTheFirstGetsIt)
{
    std::unique_ptr<Database> second = openSecondConnection();
    const SavedHire first = InsertStagedHire(db(), CurrentClerkUser(), {validFields(), QStringLiteral("P0002")}, QString(), QStringLiteral("D01"), now());
    Hiring::HireValues other{validFields(), QStringLiteral("P0002")};
    // A different person, so the refusal can only come from the post and not from two hires
    // sharing an identity number.
    other.fields.insert(QStringLiteral("身份证号码"), QStringLiteral("110101199103074512"));
    EXPECT_THROW(InsertStagedHire(*second, CurrentClerkUser(), other, QString(), QStringLiteral("D01"), now()), AppError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案Temp")), 1);
    EXPECT_EQ(postHolder(db(), "P0002"), first.number);

    // A later save of the second hire cannot take it either.
    const SavedHire later = InsertStagedHire(*second, CurrentClerkUser(), {other.fields, QString()}, QString(), QStringLiteral("D01"), now());
    // later.stored is the row as the first save returned it, without a post. The update asks for
    // P0002, which the first hire still holds.
    EXPECT_THROW(UpdateStagedItem(*second, CurrentClerkUser(), later.stored, other, now()), AppError);
    EXPECT_EQ(postHolder(db(), "P0002"), first.number);
    // The refused update must not leave P0002 in the row, or the row would name a post that is
    // reserved for someone else.
    EXPECT_TRUE(LoadStagedItem(db(), later.id)->isNull(u"岗位编号"));
}

// Moves one hire from P0002 to P0006, saves it again unchanged, then clears the post. After each
// save the row and the two post columns must tell the same story.
TEST_F(HiringTest, LaterSaveReleasesAndTakesThePostAgain)
{
    const qint64 id = stagedHire(QStringLiteral("P0002"));
    const QString number = ProvisionalNumber(id);
    Hiring::HireValues v{validFields(), QStringLiteral("P0006")};
    v.fields.insert(QStringLiteral("姓名"), QStringLiteral("张 三丰"));
    // The stored row is loaded afresh before each update, so the save starts from the post the
    // hire has now and not from an older copy.
    UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), v, now());
    // Both columns of the old post must be emptied. With either one left filled, P0002 would still
    // look taken.
    EXPECT_EQ(postHolder(db(), "P0002"), QString());
    EXPECT_EQ(postReservation(db(), "P0002"), QString());
    EXPECT_EQ(postHolder(db(), "P0006"), number);
    EXPECT_EQ(postReservation(db(), "P0006"), number);
    const std::optional<SqlRow> row = LoadStagedItem(db(), id);
    EXPECT_EQ(row->text(u"岗位编号"), QStringLiteral("P0006"));
    EXPECT_EQ(row->text(u"姓名"), QStringLiteral("张三丰"));
    EXPECT_EQ(row->text(u"工号"), number);
    // HireValues carries no department, so the name stored by the first save has to survive the
    // update.
    EXPECT_EQ(row->text(u"部门"), QStringLiteral("人事部"));

    // The same post again: the same end state.
    UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), v, now());
    // At this point P0006 is occupied by the hire itself. Its own reservation must not count as
    // taken, or saving an unchanged page would be refused.
    EXPECT_EQ(postReservation(db(), "P0006"), number);
    // No post: released.
    UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), {validFields(), QString()}, now());
    // Searches both columns over all posts, so a number left behind in either one is caught.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 拟入岗员工编号 = ? OR 工号 = ?"), {number, number}), 0);
}

// UpdateStagedItem serves two types of row. For 档案信息修改 it writes the personal fields but leaves
// the post alone, although the values passed in name P0002.
TEST_F(HiringTest, RecordChangeReopenedKeepsTypeNumberDepartmentAndPosts)
{
    employee(QStringLiteral("E001"), QStringLiteral("王五"), QStringLiteral("320101198505051234"));
    // Written with plain SQL because InsertStagedHire creates rows of type 员工录用. Here 部门 holds the
    // code D01, whereas a hire's row holds the department's name.
    const qint64 id = db().insert(QStringLiteral("INSERT INTO 员工档案Temp (类型, 工号, 部门, 提交部门, 姓名, 员工类别, 岗位编号) "
                                                 "VALUES ('档案信息修改', 'E001', 'D01', 'D01', '王五', '正式工', 'P0001')"));
    Hiring::HireValues v{validFields(), QStringLiteral("P0002")};
    v.fields.insert(QStringLiteral("姓名"), QStringLiteral("王五一"));
    UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), v, now());
    const std::optional<SqlRow> row = LoadStagedItem(db(), id);
    EXPECT_EQ(row->text(u"类型"), QStringLiteral("档案信息修改"));
    EXPECT_EQ(row->text(u"工号"), QStringLiteral("E001"));
    EXPECT_EQ(row->text(u"部门"), QStringLiteral("D01"));
    EXPECT_EQ(row->text(u"岗位编号"), QStringLiteral("P0001"));
    EXPECT_EQ(row->text(u"姓名"), QStringLiteral("王五一"));
    // P0001 is the post of H001, not of E001. Its holder must not change just because the staged
    // row mentions it.
    EXPECT_EQ(postHolder(db(), "P0001"), QStringLiteral("H001"));
    EXPECT_EQ(postReservation(db(), "P0002"), QString());
    EXPECT_EQ(DepartmentCodeOf(db(), *row), QStringLiteral("D01"));

    // A category only HR may change is refused, as for every staged change.
    v.fields.insert(QStringLiteral("员工类别"), QStringLiteral("管理人员"));
    // The fixture gives 管理人员 the flag 人事部门修改 = 1, while 正式工, the category stored in the row, has
    // 0.
    EXPECT_THROW(UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), v, now()), AppError);
}

// Takes one hire through save, submit, return, edit and resubmit. Each step needs the state left
// by the one before, so the order is part of the test.
TEST_F(HiringTest, SubmittedItemIsLockedUntilReturned)
{
    const qint64 id = stagedHire(QStringLiteral("P0002"));
    EXPECT_FALSE(IsLocked(db(), id));
    EXPECT_EQ(SubmitStagedItem(db(), id, QStringLiteral("D01"), today()), SubmissionKind::First);
    EXPECT_TRUE(IsLocked(db(), id));

    Hiring::HireValues v{validFields(), QStringLiteral("P0006")};
    v.fields.insert(QStringLiteral("姓名"), QStringLiteral("改名"));
    // The message is compared too, so a refusal for another reason, such as the post, does not
    // pass as the lock.
    try {
        UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), v, now());
        ADD_FAILURE() << "a submitted hire was saved";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), kItemLocked);
    }
    // The refused save must have changed neither the row nor the reservation: the name is still 张三
    // and P0002 is still the hire's, although P0006 was asked for.
    EXPECT_EQ(LoadStagedItem(db(), id)->text(u"姓名"), QStringLiteral("张三"));
    EXPECT_EQ(postReservation(db(), "P0002"), ProvisionalNumber(id));

    returnItem(id);
    EXPECT_FALSE(IsLocked(db(), id));
    UpdateStagedItem(db(), CurrentClerkUser(), *LoadStagedItem(db(), id), v, now());
    EXPECT_EQ(LoadStagedItem(db(), id)->text(u"姓名"), QStringLiteral("改名"));
    // Submitting a day later makes the new submission time differ from the first, so the check of
    // 提交时间 below shows that it was written again.
    EXPECT_EQ(SubmitStagedItem(db(), id, QStringLiteral("D01"), today().addDays(1)), SubmissionKind::Resubmission);
    // The returned step is reopened in place, so there is still one row. Its return flag and date
    // are cleared, but the reason 缺照片 stays readable.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ?"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE TempID = ? AND 退回 = 0 AND 退回日期 IS NULL "
                                   "AND 退回原因 = '缺照片'"),
                    {id}),
              1);
    const std::optional<SqlRow> row = LoadStagedItem(db(), id);
    EXPECT_EQ(row->integer(u"退回管理处"), 0);
    EXPECT_EQ(row->date(u"提交时间"), today().addDays(1));
    EXPECT_TRUE(IsLocked(*row));

    // Decided: locked for good.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 审批日期 = ?, 审批结果 = 0 WHERE ID = ?"), {today(), id});
    EXPECT_TRUE(IsLocked(db(), id));
}

// Which step comes first depends on the post's category. C1 starts at step 1 of its path; C2 has
// 部门主管审批L = 1 and begins with a step 0 for the department head; a hire without a post has no
// category and uses path 999.
TEST_F(HiringTest, FirstApproverOfAHire)
{
    // The posts differ from case to case because the hires stay in the database and would
    // otherwise compete for one post. The last case expects D02 although D01 submits, which shows
    // that the approver comes from the path.
    const struct {
        const char* what;
        const char* post;
        int step;
        const char* dept;
        const char* approver;
    } cases[] = {
        {"the category's path", "P0002", 1, "D01", "P0001"},
        {"the head of the submitting department", "P0006", 0, "D01", "P0001"},
        {"no post: the path 999", "", 1, "D02", "P0101"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives the endings 03, 05 and 07, so every case has its own 18-character
        // number. For the first, 1 * 2 + 1 = 3 is padded to two digits.
        const QString id = QStringLiteral("1101011990030745%1").arg(++n * 2 + 1, 2, 10, QLatin1Char('0'));
        const qint64 staged = stagedHire(QString::fromLatin1(c.post), id);
        SubmitStagedItem(db(), staged, QStringLiteral("D01"), today());
        const std::optional<SqlRow> step = db().row(QStringLiteral("SELECT 序号, 部门, 岗位 FROM 员工录用审批 WHERE TempID = ?"), {staged});
        ASSERT_TRUE(step) << c.what;
        EXPECT_EQ(step->integer(u"序号"), c.step) << c.what;
        EXPECT_EQ(step->text(u"部门"), QString::fromLatin1(c.dept)) << c.what;
        EXPECT_EQ(step->text(u"岗位"), QString::fromLatin1(c.approver)) << c.what;
    }
}

// Of the six posts in D01 only P0002 and P0006 qualify: P0001 is held, P0003 reserved, P0004 ended
// and P0005 has no category.
TEST_F(HiringTest, PostsOfferedToAHire)
{
    const auto codes = [](const std::vector<StaffRecord::PostItem>& posts) {
        QStringList out;
        for (const auto& p : posts)
            out << p.code;
        return out.join(u' ');
    };
    // A new hire: open, vacant, unreserved posts with a category.
    EXPECT_EQ(codes(HirePostsOf(db(), QStringLiteral("D01"), QString())), QStringLiteral("P0002 P0006"));
    // Without a department the list is empty; it does not fall back to the posts of all
    // departments.
    EXPECT_EQ(codes(HirePostsOf(db(), QString(), QString())), QString());
    // A saved hire: its own post first, then the vacant ones; never another hire's.
    const qint64 id = stagedHire(QStringLiteral("P0006"));
    // P0006 comes before P0002 here, the reverse of the order above, so the hire's own post is
    // placed first and not sorted in by code.
    EXPECT_EQ(codes(HirePostsOf(db(), QStringLiteral("D01"), ProvisionalNumber(id))), QStringLiteral("P0006 P0002"));
    EXPECT_EQ(DepartmentCodeOf(db(), *LoadStagedItem(db(), id)), QStringLiteral("D01"));
    // Without a post the department is found by its stored name.
    const qint64 noPost = stagedHire(QString(), QStringLiteral("110101199103074512"));
    // stagedHire() stores the name 人事部, which has to lead back to the code D01.
    EXPECT_EQ(DepartmentCodeOf(db(), *LoadStagedItem(db(), noPost)), QStringLiteral("D01"));
}

// Rows go in as column values and come out as display text, so a grid column need not have the
// index of the value it came from.
TEST_F(HiringTest, StagedListsShowTheirRowsInTheGridLayout)
{
    const qint64 id = stagedHire();
    // The first two values, start and end, share one grid column. That moves the rest down by one:
    // the 1 at index 8 is shown as 是 at index 7. The missing end leaves the text "2008-09 - ".
    SubRecords::InsertRow(db(), CurrentClerkUser(), StagedEducationTable(), id,
                          {QStringLiteral("2008-09"), QVariant(), QStringLiteral(" 复旦大学 "), QVariant(), QVariant(),
                           QVariant(), QVariant(), QVariant(), 1}, now());
    SubRecords::InsertRow(db(), CurrentClerkUser(), StagedLicencesTable(), id,
                          {QStringLiteral("电工证"), QDate(2024, 1, 2), QDate(2027, 1, 1), QVariant()}, now());
    // Stored under id + 1, so the empty list expected below shows that rows are picked by their
    // staged ID.
    SubRecords::InsertRow(db(), CurrentClerkUser(), StagedRelationsTable(), id + 1, {QStringLiteral("别人"), QVariant(), QVariant(), QVariant(),
                                                                  QVariant(), QVariant()}, now());
    const std::vector<QStringList> education = StagedListRows(db(), StagedList::Education, id);
    // An ASSERT, because the next lines index the first row and must not run on an empty list.
    ASSERT_EQ(education.size(), 1u);
    EXPECT_EQ(education[0].mid(0, 2), (QStringList{QStringLiteral("2008-09 - "), QStringLiteral("复旦大学")}));
    EXPECT_EQ(education[0].value(7), QStringLiteral("是"));
    const std::vector<QStringList> licences = StagedListRows(db(), StagedList::Licences, id);
    ASSERT_EQ(licences.size(), 1u);
    EXPECT_EQ(licences[0].mid(0, 4), (QStringList{QStringLiteral("电工证"), QStringLiteral("2024-01-02"),
                                                  QStringLiteral("2027-01-01"), QString()}));
    EXPECT_TRUE(StagedListRows(db(), StagedList::Relations, id).empty());
    EXPECT_EQ(value(QStringLiteral("SELECT CzyDH FROM 教育经历new_Temp WHERE TempID = ?"), {id}).toString(),
              QStringLiteral("H001"));
}

// The rules come from the row of each type. A length or a birthday check applies only where the
// type asks for it, so E1234 passes as a 护照.
TEST_F(HiringTest, DocumentTypesWithAndWithoutRules)
{
    db().exec(QStringLiteral("INSERT INTO 证件类型 (名称, 长度, 生日验证, 外籍) VALUES ('港澳通行证', 9, NULL, 0)"));
    const std::vector<StaffRecord::IdType> types = StaffRecord::LoadIdTypes(db());
    // One type is added above, so the other three must already be in the test database.
    ASSERT_EQ(types.size(), 4u);
    // An unknown name records a failure and returns an empty type, because an ASSERT cannot be
    // used in a lambda that returns a value.
    const auto of = [&](const char* name) {
        for (const auto& t : types)
            if (t.name == QString::fromUtf8(name))
                return t;
        ADD_FAILURE() << name;
        return StaffRecord::IdType{};
    };
    // In 110101199013404514 the birthday digits are 19901340, month 13 and day 40. The 15-digit
    // form has a two-digit year, so 901307 fails on month 13. For 港澳通行证 only the length 9 counts:
    // C12345678 has nine characters, C1234567 eight.
    const struct {
        const char* type;
        const char* number;
        bool invalid;
    } cases[] = {
        {"身份证", "110101199003074514", false},  {"身份证", "110101199013404514", true},
        {"旧版身份证", "110101900307451", false}, {"旧版身份证", "110101901307451", true},
        {"护照", "E1234", false},                  {"港澳通行证", "C12345678", false},
        {"港澳通行证", "C1234567", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StaffRecord::IdNumberIsInvalid(QString::fromLatin1(c.number), of(c.type)), c.invalid)
            << c.type << ' ' << c.number;
    EXPECT_TRUE(of("护照").foreign);
}
