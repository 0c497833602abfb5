// What the last agreement writes: the staff record of a hire and an approved record change.
#include "hr_approval_fixture.h"

#include "platform/Database.h"
#include "shell/CurrentUser.h"
#include "shell/Login.h"
#include "shell/Passwords.h"
#include "staff/record_saves.h"

#include <algorithm>

using namespace HrApproval;

namespace {

// Tests of the last agreement on a hire. hireAtLastStep brings an item to the point where one more
// agreement creates the record, and footprint lets a test show that a refused agreement added
// nothing.
class HireApproval : public HrApprovalTest {
protected:
    // A hire into P22 with two education rows, a relation, a work entry, a licence and a photo,
    // agreed at step 1; returns its ID with the last step open.
    qint64 hireAtLastStep()
    {
        const qint64 id = stageHire(QStringLiteral("王五"), QStringLiteral("P22"));
        // Two rows instead of one, so that a copy which stops after the first row is noticed.
        for (const char16_t* school : {u"一中", u"大学"})
            db().exec(QStringLiteral("INSERT INTO 教育经历new_Temp (TempID, 开始时间, 毕业学校, 脱产) VALUES (?, '2000', ?, 1)"),
                      {id, QString::fromUtf16(school)});
        db().exec(QStringLiteral("INSERT INTO 社会关系new_temp (TempID, 姓名, 关系) VALUES (?, '王父', '父亲')"), {id});
        db().exec(QStringLiteral("INSERT INTO 工作经历new_Temp (TempID, 公司名称) VALUES (?, '旧公司')"), {id});
        db().exec(QStringLiteral("INSERT INTO 操作证New_temp (TempID, 操作证, 有效期限) VALUES (?, '电工证', ?)"), {id, QDate(2026, 1, 1)});
        // The photo hangs on the provisional staff number, not on TempID like the other staged
        // rows, so that number is read from the staged hire first. The length of 10 is the byte
        // 0x89 plus the nine characters after it.
        db().exec(QStringLiteral("INSERT INTO 员工录用照片 (工号, 照片) VALUES (?, ?)"),
                  {value(QStringLiteral("SELECT 工号 FROM 员工档案Temp WHERE ID = ?"), {id}), QByteArray("\x89PNG-photo", 10)});
        submit(id);
        AgreeStep(db(), openStep(ApprovalFlow::Hire, id), approverA(), QString(), std::nullopt, {});
        return id;
    }

    // Everything a hire's approval writes, counted.
    QString footprint()
    {
        // Joins the row counts in a fixed order with the number counter and the count of open hire
        // steps, so that comparing two strings compares them all. Counts show rows added or
        // removed but not values changed inside a row; tests that care about those read them
        // separately.
        QStringList n;
        for (const char* t : {"员工档案", "社会关系new", "教育经历new", "工作经历new", "操作证New", "员工照片", "岗位员工new",
                              "员工岗位调动信息"})
            n << QString::number(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(t))));
        // The counter is part of it because a refused agreement must not use up a number.
        n << value(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则")).toString();
        n << value(QStringLiteral("SELECT COUNT(*) FROM 员工录用审批 WHERE 审批日期 IS NULL")).toString();
        return n.join(u',');
    }
};

// Tests of the last agreement on a change to E100's record: approve takes a staged change through
// its whole path, and live reads what has reached the record.
class RecordChange : public HrApprovalTest {
protected:
    // Agrees both steps of the change.
    AgreeResult approve(qint64 change)
    {
        // The order is fixed: submit opens the first step, and only the agreement to it opens the
        // second, so openStep is called anew for each.
        submit(change);
        AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverA(), QString(), std::nullopt, {});
        return AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverB(), QString(), std::nullopt, {});
    }
    // The column name is put into the SQL text because a name cannot be bound as a parameter. An
    // empty column comes back as a null QVariant, which callers test with isNull.
    QVariant live(const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM 员工档案 WHERE 工号 = 'E100'").arg(QString::fromUtf8(column)));
    }
};

}  // namespace

TEST_F(HireApproval, CreatesTheRecordWithSubRecordsPhotoAndMainHolding)
{
    const qint64 id = hireAtLastStep();
    // Kept for the end of the test, where the staged photo is looked up under it after the hire
    // has received its final number.
    const QString provisional = value(QStringLiteral("SELECT 工号 FROM 员工档案Temp WHERE ID = ?"), {id}).toString();
    // The counter stands at 41, so the rule proposes serial 42, written A0042.
    const std::optional<StaffNumberProposal> p =
        ProposeStaffNumber(db(), QStringLiteral("正式工"), QStringLiteral("P22"), StaffNumberKind::Ordinary);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->number, QStringLiteral("A0042"));
    // Another workstation stores that number meanwhile: the approval moves on to the next one.
    db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 员工类别) VALUES ('A0042', '别人', '正式工')"));

    // The choice holds the proposal as well as the number. This marks A0042 as coming from the
    // rule, so the agreement may replace it when it is taken; a typed number in use is refused
    // instead.
    const AgreeResult r = AgreeStep(db(), openStep(ApprovalFlow::Hire, id), approverB(), QString(), NumberChoice{p->number, p},
                                    HashPassword(InitialStaffPassword()));
    EXPECT_EQ(r.outcome, AgreeOutcome::Finished);
    EXPECT_EQ(r.staffNo, QStringLiteral("A0043"));
    // The counter follows the number really given, 43 and not the proposed 42, so the next
    // proposal does not run into this record.
    EXPECT_EQ(value(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则")).toInt(), 43);

    const SqlRow rec = *db().row(QStringLiteral("SELECT * FROM 员工档案 WHERE ID = ?"), {r.recordId});
    EXPECT_EQ(rec.text(u"工号"), QStringLiteral("A0043"));
    // 序 keeps the serial inside the number: 43 for A0043.
    EXPECT_EQ(rec.integer(u"序"), 43);
    EXPECT_EQ(rec.text(u"姓名"), QStringLiteral("王五"));
    EXPECT_EQ(rec.text(u"证件名"), QStringLiteral("护照"));
    EXPECT_EQ(rec.integer(u"外籍"), 1);
    EXPECT_EQ(rec.text(u"复转"), QStringLiteral("复员"));
    EXPECT_EQ(rec.text(u"银行帐号"), QStringLiteral("6222-1"));
    EXPECT_EQ(rec.text(u"职务职位"), QStringLiteral("经理"));
    EXPECT_EQ(rec.number(u"岗位薪金"), 3000);
    EXPECT_EQ(rec.text(u"CzyDH"), QStringLiteral("H001"));  // who staged the hire
    EXPECT_EQ(rec.text(u"岗位编号"), QStringLiteral("P22"));
    // The hash is made by the caller and handed to AgreeStep. The first check rules out a password
    // stored as plain text, the second proves that the stored hash belongs to the initial
    // password.
    EXPECT_TRUE(IsPasswordHash(rec.text(u"帐号密码")));
    EXPECT_TRUE(VerifyPasswordHash(rec.text(u"帐号密码"), InitialStaffPassword()));

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 教育经历new WHERE 工号 = 'A0043'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 社会关系new WHERE 工号 = 'A0043' AND 关系 = '父亲'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 工作经历new WHERE 工号 = 'A0043'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 操作证New WHERE 工号 = 'A0043' AND 操作证 = '电工证'")), 1);
    // The photo has moved from the provisional to the final number. It is compared byte by byte,
    // including the first byte, which is not plain text.
    EXPECT_EQ(db().row(QStringLiteral("SELECT 照片 FROM 员工照片 WHERE 工号 = 'A0043'"))->bytes(u"照片"), QByteArray("\x89PNG-photo", 10));

    // While reserved, the post holds the provisional number in both columns. The hire must put the
    // final number into 工号 and clear the reservation, or the post would still look reserved.
    const SqlRow post = *db().row(QStringLiteral("SELECT 工号, 拟入岗员工编号 FROM 岗位信息new WHERE 岗位代号 = 'P22'"));
    EXPECT_EQ(post.text(u"工号"), QStringLiteral("A0043"));
    EXPECT_TRUE(post.isNull(u"拟入岗员工编号"));
    // The holding is open, as 离岗日期 is empty, and begins on the entry date of the hire rather than
    // on the day of approval.
    const SqlRow holding = *db().row(QStringLiteral("SELECT * FROM 岗位员工new WHERE 员工代号 = 'A0043'"));
    EXPECT_EQ(holding.text(u"岗位代号"), QStringLiteral("P22"));
    EXPECT_EQ(holding.integer(u"主要岗位"), 1);
    EXPECT_EQ(holding.date(u"入岗日期"), QDate(2024, 6, 1));
    EXPECT_TRUE(holding.isNull(u"离岗日期"));
    // Taking up the post is also logged as a movement of the kind 入岗, under the final number and
    // with the same date as the holding.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工岗位调动信息 WHERE 工号 = 'A0043' AND 类别 = '入岗' AND 新岗位 = 'P22' "
                                   "AND 日期 = ?"),
                    {QDate(2024, 6, 1)}),
              1);
    // The staged rows stay.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 教育经历new_Temp WHERE TempID = ?"), {id}), 2);
    // The staged photo must still be found under the provisional number, so the approval copies it
    // and does not rename it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工录用照片 WHERE 工号 = ?"), {provisional}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {id}).toInt(), 1);
}

TEST_F(HireApproval, TypedNumberHasSerialZeroAndEmptyEntryDateStartsToday)
{
    const qint64 id = hireAtLastStep();
    // The date is cleared only after the first agreement, so the last step alone has to cope with
    // the gap.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 入职日期 = NULL WHERE ID = ?"), {id});
    // The blanks around the number are trimmed before it is stored, so X7 is both the result and
    // the key of the record.
    const AgreeResult r = AgreeStep(db(), openStep(ApprovalFlow::Hire, id), approverB(), QString(), typed(QStringLiteral(" X7 ")), QStringLiteral("h"));
    EXPECT_EQ(r.staffNo, QStringLiteral("X7"));
    // A typed number has no serial from the rule. It gets 0 and leaves the counter at 41.
    EXPECT_EQ(value(QStringLiteral("SELECT 序 FROM 员工档案 WHERE 工号 = 'X7'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT 流水号 FROM 员工工号编码规则")).toInt(), 41);
    EXPECT_EQ(DateOf(value(QStringLiteral("SELECT 入岗日期 FROM 岗位员工new WHERE 员工代号 = 'X7'"))), today());
}

TEST_F(HireApproval, AnyRefusalOfTheLastStepLeavesNothingBehind)
{
    const qint64 id = hireAtLastStep();
    const StepRef last = openStep(ApprovalFlow::Hire, id);
    // Taken once before the loop: as every case must leave nothing behind, the same string holds
    // for all of them.
    const QString before = footprint();
    const QString provisional = value(QStringLiteral("SELECT 工号 FROM 员工档案Temp WHERE ID = ?"), {id}).toString();
    // One proposal serves all the cases that need a valid number, since a refused agreement does
    // not use it up.
    const std::optional<StaffNumberProposal> p =
        ProposeStaffNumber(db(), QStringLiteral("正式工"), QStringLiteral("P22"), StaffNumberKind::Ordinary);

    // Each case names the change to make to the post, the number to offer and the exact message
    // expected. The message about the super user comes from RefuseReservedStaffNumber itself, so
    // its wording is not repeated here.
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::optional<NumberChoice> number;
        QString message;
    } cases[] = {
        {"no number: the dialog was cancelled", [] {}, std::nullopt, kStateChangedMessage},
        {"typed number in use", [] {}, typed(QStringLiteral("A001")), kNumberInUse},
        {"empty number", [] {}, typed(QStringLiteral("  ")), kNumberRequired},
        {"the super user's name", [] {}, typed(SuperUserStaffNo()),
         messageOf([] { RefuseReservedStaffNumber(SuperUserStaffNo()); })},
        // The refusal says what became of the reserved post.
        {"reservation released",
         [&] { db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL, 拟入岗员工编号 = NULL WHERE 岗位代号 = 'P22'")); },
         NumberChoice{p->number, p}, QStringLiteral("为该新员工预留的岗位[P22 业务员]已被释放，不能同意录用！请退回提交者重新选择岗位。")},
        {"post given to someone else",
         [&] { db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'B001', 拟入岗员工编号 = NULL WHERE 岗位代号 = 'P22'")); },
         NumberChoice{p->number, p}, QStringLiteral("拟录用的岗位[P22 业务员]已由员工[B001]任职，不能同意录用！请退回提交者重新选择岗位。")},
        {"post reserved for another hire",
         [&] { db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = 'LS-9', 拟入岗员工编号 = 'LS-9' WHERE 岗位代号 = 'P22'")); },
         NumberChoice{p->number, p},
         QStringLiteral("拟录用的岗位[P22 业务员]已预留给其他新员工[LS-9]，不能同意录用！请退回提交者重新选择岗位。")},
        {"post closed",
         [&] {
             // The post is emptied just as in the released case, and only the end date is added.
             // The different message shows that a closed post is reported as closed and not as
             // released.
             db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = NULL, 拟入岗员工编号 = NULL, 终止日期 = ? WHERE 岗位代号 = 'P22'"),
                       {QDate(2024, 5, 1)});
         },
         NumberChoice{p->number, p}, QStringLiteral("拟录用的岗位[P22 业务员]已撤销，不能同意录用！请退回提交者重新选择岗位。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the post back to reserved for this hire, without an end date, before every case.
        // Otherwise the state left by one case would decide the message of the next.
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ?, 拟入岗员工编号 = ?, 终止日期 = NULL WHERE 岗位代号 = 'P22'"),
                  {provisional, provisional});
        c.arrange();
        // The call goes through the right approver on an open step, so the number or the state of
        // the post is all that can stop it.
        EXPECT_EQ(messageOf([&] { AgreeStep(db(), last, approverB(), QString(), c.number, QStringLiteral("h")); }), c.message);
        EXPECT_EQ(footprint(), before);
        // Tested with isNull because toInt would turn an open result into 0, which stands for a
        // refusal.
        EXPECT_TRUE(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {id}).isNull());
        // The step must still be open, also because the following case uses the same StepRef.
        EXPECT_EQ(openStep(ApprovalFlow::Hire, id).stepId, last.stepId);
    }
}

// A hire staged without a proposed post is hired without a holding; no post is touched.
TEST_F(HireApproval, AHireWithoutAProposedPostIsHiredWithoutAHolding)
{
    const qint64 id = stageHire(QStringLiteral("赵六"), QString());
    submit(id);
    AgreeStep(db(), openStep(ApprovalFlow::Hire, id), approverA(), QString(), std::nullopt, {});
    // The number of occupied posts is noted just before the last agreement and compared
    // afterwards, so a post filled or emptied by mistake would show.
    const QString posts = value(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 工号 IS NOT NULL")).toString();
    const AgreeResult r = AgreeStep(db(), openStep(ApprovalFlow::Hire, id), approverB(), QString(), typed(QStringLiteral("N1")),
                                    HashPassword(InitialStaffPassword()));
    EXPECT_EQ(r.outcome, AgreeOutcome::Finished);
    EXPECT_EQ(value(QStringLiteral("SELECT 姓名 FROM 员工档案 WHERE 工号 = 'N1'")).toString(), QStringLiteral("赵六"));
    // The record exists without a row in 岗位员工new, and the item still ends as approved.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 员工代号 = 'N1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM 岗位信息new WHERE 工号 IS NOT NULL")).toString(), posts);
    EXPECT_EQ(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {id}).toInt(), 1);
}

TEST_F(HireApproval, TwoWorkstationsApprovingOneHireCreateOneRecord)
{
    const qint64 id = hireAtLastStep();
    const StepRef last = openStep(ApprovalFlow::Hire, id);
    // The two typed numbers differ, W0 and W1, so a clash of numbers cannot be what stops the
    // second workstation; the state of the step has to do it.
    const std::array<QString, 2> failures = onTwoWorkstations([&](Database& d, int w) {
        AgreeStep(d, last, approverB(), QString(), typed(QStringLiteral("W%1").arg(w)), QStringLiteral("h"));
    });
    // Exactly one message is empty: one approval went through and the other was refused.
    EXPECT_EQ(failures[0].isEmpty() + failures[1].isEmpty(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 工号 IN ('W0', 'W1')")), 1);
    // Counted by post, not by staff number, so that a second holding under either number would be
    // found.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 岗位代号 = 'P22'")), 1);
}

TEST_F(HireApproval, EveryCopiedColumnExistsInBothTables)
{
    // The columns are read from the database itself, so the check follows the real tables on the
    // engine in use.
    const QStringList live = db().columns(QStringLiteral("员工档案"));
    const QStringList staged = db().columns(QStringLiteral("员工档案Temp"));
    // A listed column that is missing from one of the tables could not be copied, and every hire
    // would fail at its last step.
    for (const QString& c : HireRecordColumns()) {
        EXPECT_TRUE(live.contains(c, Qt::CaseInsensitive)) << c.toStdString();
        EXPECT_TRUE(staged.contains(c, Qt::CaseInsensitive)) << c.toStdString();
    }
    // The loop above sees only what is listed. A column left out of the list would be lost without
    // an error, so these are named one by one.
    for (const char16_t* c : {u"证件名", u"外籍", u"复转", u"开户银行", u"银行帐号", u"职务职位", u"提交部门", u"CzyDH"})
        EXPECT_TRUE(HireRecordColumns().contains(QString::fromUtf16(c)));
}

TEST_F(RecordChange, WritesOnlyWhatTheDepartmentChanged)
{
    // The staged columns: the bank account, the document and nationality count; 复转 is never staged.
    const std::vector<QString> staged = StaffRecord::StagedChangeColumns();
    // Compares the names exactly, including upper and lower case.
    auto has = [&](const char16_t* c) { return std::find(staged.begin(), staged.end(), QString::fromUtf16(c)) != staged.end(); };
    for (const char16_t* c : {u"开户银行", u"银行帐号", u"职务职位", u"证件名", u"外籍"})
        EXPECT_TRUE(has(c));
    // As 工号 and 岗位编号 are not staged, an approved change can neither renumber an employee nor move
    // him to another post.
    for (const char16_t* c : {u"复转", u"工号", u"岗位编号"})
        EXPECT_FALSE(has(c));

    // Two fields get a new value and the third is emptied, so clearing a field is covered as a
    // change of its own.
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("银行帐号"), QStringLiteral("6222-new")},
                                                               {QStringLiteral("证件名"), QStringLiteral("护照")},
                                                               {QStringLiteral("手机号码"), QString()}});
    // Meanwhile HR corrects another column the department left alone.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 英文名 = 'Tom' WHERE 工号 = 'E100'"));
    // Approved after the correction by HR: writing back the whole staged row would undo the 英文名
    // set in between.
    const AgreeResult r = approve(change);
    EXPECT_EQ(r.outcome, AgreeOutcome::Finished);
    EXPECT_EQ(live("银行帐号").toString(), QStringLiteral("6222-new"));
    EXPECT_EQ(live("证件名").toString(), QStringLiteral("护照"));
    EXPECT_TRUE(live("手机号码").isNull());  // a cleared field clears the record
    EXPECT_EQ(live("复转").toString(), QStringLiteral("复员"));
    EXPECT_EQ(live("英文名").toString(), QStringLiteral("Tom"));
    // The post and the staff number come through the approval unchanged.
    EXPECT_EQ(live("岗位编号").toString(), QStringLiteral("P24"));
    EXPECT_EQ(live("工号").toString(), QStringLiteral("E100"));
}

// A corrected 入职日期 approved takes days of a submitted sheet off his row: the last step is refused,
// nothing written, until the approver goes on past the sheet.
TEST_F(RecordChange, AHireDateMovedIntoASubmittedSheetWaitsForTheApproversYes)
{
    // Places E100 on the attendance list since 2020, so that the sheet below has a row for him.
    db().exec(QStringLiteral("INSERT INTO 员工考勤部门设置 (考勤ID, 部门编号, 岗位编号, 员工编号, 岗位情况, 设置日期) "
                             "VALUES (1, 'D2', 'P24', 'E100', '主要岗位', ?)"),
              {QDate(2020, 1, 1)});
    // The sheet covers March 2024 and counts as submitted because its 提交日期 is filled.
    db().exec(QStringLiteral("INSERT INTO 考勤表 (考勤表编号, 考勤ID, 考勤年月, 提交日期, 流水号, 按小时) VALUES ('24030001', 1, '202403', ?, 1, 0)"),
              {QDateTime(QDate(2024, 4, 2), QTime(9, 0))});
    // With 10 March as the entry date, 1 to 9 March fall before his employment, though the
    // submitted sheet already covers them.
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("入职日期"), QStringLiteral("2024-03-10")}});
    submit(change);
    AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverA(), QString(), std::nullopt, {});
    // Read before the attempt, so the comparison after the refusal does not depend on the date the
    // fixture uses.
    const QVariant hired = live("入职日期");
    QStringList named;
    // The exception carries the sheets concerned, which the second attempt needs. If nothing is
    // thrown, the list stays empty and the size check below ends the test.
    try {
        AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverB(), QString(), std::nullopt, {});
    } catch (const ClosedDaysRefused& e) {
        named = e.closed().sheets;
    }
    ASSERT_EQ(named.size(), 1);
    // An entry starts with the number of the sheet and an opening bracket; what follows is left
    // open here.
    EXPECT_TRUE(named.front().startsWith(QStringLiteral("24030001（")));
    EXPECT_EQ(live("入职日期"), hired) << "nothing written";
    // The consent names the very sheets that the refusal reported. The step is looked up again and
    // found, as the refused attempt left it open.
    const AgreeResult r =
        AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverB(), QString(), std::nullopt, {}, ClosedDaysConsent{named});
    EXPECT_EQ(r.outcome, AgreeOutcome::Finished);
    EXPECT_EQ(DateOf(live("入职日期")), QDate(2024, 3, 10));
}

TEST_F(RecordChange, RefusedNamingColumnsChangedSinceStaging)
{
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("银行帐号"), QStringLiteral("6222-new")},
                                                               {QStringLiteral("手机号码"), QStringLiteral("13800000000")}});
    // Changed after staging but before submit: the record is compared with what it held when the
    // change was staged, so it does not matter that the path had not yet begun.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 手机号码 = '13700000000' WHERE 工号 = 'E100'"));
    submit(change);
    AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverA(), QString(), std::nullopt, {});
    const StepRef last = openStep(ApprovalFlow::RecordChange, change);
    const QString message = messageOf([&] { AgreeStep(db(), last, approverB(), QString(), std::nullopt, {}); });
    // The message has to name the column in conflict and only that one, so that the approver knows
    // what to look at.
    EXPECT_TRUE(message.contains(QStringLiteral("手机号码"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("银行帐号")));
    // The bank account has no conflict but is not written either: a change is applied as a whole
    // or not at all.
    EXPECT_EQ(live("银行帐号").toString(), QStringLiteral("6222-old"));
    EXPECT_EQ(openStep(ApprovalFlow::RecordChange, change).stepId, last.stepId);
    EXPECT_TRUE(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {change}).isNull());

    // The same value written meanwhile is no conflict.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 手机号码 = '13800000000' WHERE 工号 = 'E100'"));
    // The record now holds the staged new value, 13800000000, so nobody's entry would be
    // overwritten. The same StepRef goes through, and the bank account follows.
    AgreeStep(db(), last, approverB(), QString(), std::nullopt, {});
    EXPECT_EQ(live("银行帐号").toString(), QStringLiteral("6222-new"));
}

TEST_F(RecordChange, MissingLiveRecordIsReportedAndRolledBack)
{
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("手机号码"), QStringLiteral("1")}});
    submit(change);
    AgreeStep(db(), openStep(ApprovalFlow::RecordChange, change), approverA(), QString(), std::nullopt, {});
    const StepRef last = openStep(ApprovalFlow::RecordChange, change);
    // The staged row is pointed at a staff number that does not exist, and only after the first
    // agreement, so the last step is the first to miss the record.
    db().exec(QStringLiteral("UPDATE 员工档案Temp SET 工号 = 'GONE' WHERE ID = ?"), {change});
    EXPECT_EQ(messageOf([&] { AgreeStep(db(), last, approverB(), QString(), std::nullopt, {}); }), kStaffRecordLost);
    // Neither the stamp on the step nor the result on the item remains, so the item can be decided
    // again later.
    EXPECT_EQ(openStep(ApprovalFlow::RecordChange, change).stepId, last.stepId);
    EXPECT_TRUE(value(QStringLiteral("SELECT 审批结果 FROM 员工档案Temp WHERE ID = ?"), {change}).isNull());
}

TEST_F(RecordChange, ReviewListsTheDifferingFieldsOnly)
{
    const qint64 change = stageChange(QStringLiteral("E100"), {{QStringLiteral("银行帐号"), QStringLiteral("6222-new")},
                                                               {QStringLiteral("岗位薪金"), QStringLiteral("1200")}});
    // The record now has the staged salary, 1200, so this field no longer differs and must drop
    // out of the review, leaving the bank account alone.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位薪金 = 1200 WHERE 工号 = 'E100'"));
    submit(change);
    const ItemReview r = LoadChangeReview(db(), change, QStringLiteral("甲"));
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].label, QStringLiteral("银行帐号"));
    EXPECT_EQ(r.fields[0].newValue, QStringLiteral("6222-new"));
    EXPECT_EQ(r.fields[0].oldValue, QStringLiteral("6222-old"));
    EXPECT_EQ(r.staffNo, QStringLiteral("E100"));
    EXPECT_EQ(r.dept, QStringLiteral("业务部"));
    // Only the first step has a row so far; the next one is added when this one is agreed to.
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].text, QStringLiteral("人事部 甲"));  // undecided: the viewer's name
}

TEST_F(HireApproval, ReviewsShowTheItemsFields)
{
    const qint64 id = hireAtLastStep();
    const ItemReview hire = LoadHireReview(db(), id, QStringLiteral("乙"));
    // Later checks reach fields by position, so a label added or moved in these lists shifts the
    // indexes used below.
    EXPECT_EQ(HireFieldLabels().size(), 86);
    EXPECT_EQ(ChangeFieldLabels().size(), 91);
    // Unlike the review of a change, that of a hire shows one field for each label, whether filled
    // or not.
    ASSERT_EQ(hire.fields.size(), 86u);
    EXPECT_EQ(hire.fields[0].label, QStringLiteral("工号"));
    // Before the last agreement there is no final number, so the field shows the provisional one.
    EXPECT_EQ(hire.fields[0].newValue, hire.provisionalNo);
    EXPECT_EQ(hire.fields[48].newValue, QStringLiteral("业务员"));  // 拟入岗位
    EXPECT_EQ(hire.fields[53].newValue, QStringLiteral("3000"));    // 基本工资
    EXPECT_EQ(hire.dept, QStringLiteral("业务部"));
    EXPECT_EQ(hire.postCode, QStringLiteral("P22"));
    // The first step is decided and keeps the name of its approver, 甲. The second is open and
    // shows the viewer passed in, 乙.
    ASSERT_EQ(hire.steps.size(), 2u);
    EXPECT_EQ(hire.steps[0].text, QStringLiteral("人事部 甲"));
    EXPECT_EQ(hire.steps[1].text, QStringLiteral("人事部 乙"));
    const StagedSubRecords sub = LoadStagedSubRecords(db(), id);
    EXPECT_EQ(sub.education.size(), 2u);
    // Only the start was staged, so the period ends in an open dash; the 1 in 脱产 is shown as 是.
    EXPECT_EQ(sub.education[0][0], QStringLiteral("2000 - "));
    EXPECT_EQ(sub.education[0][7], QStringLiteral("是"));
    EXPECT_EQ(sub.licences[0][2], QStringLiteral("2026-01-01"));

    submitRegularisation(QDate(2024, 7, 1));
    const ItemReview z = LoadRegularisationReview(db(), probationerId(), QStringLiteral("甲"));
    EXPECT_EQ(RegularisationFieldLabels(), (QStringList{QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("岗位名称"),
                                                        QStringLiteral("入司日期"), QStringLiteral("试用期截止日期"),
                                                        QStringLiteral("转正日期"), QStringLiteral("试用情况")}));
    EXPECT_EQ(z.fields[2].newValue, QStringLiteral("试用岗"));
    // The date asked for is already shown as the regularisation date while the item still waits
    // for its decision.
    EXPECT_EQ(z.fields[5].newValue, QStringLiteral("2024-07-01"));
    EXPECT_EQ(z.fields[6].newValue, QStringLiteral("表现良好"));
    EXPECT_EQ(z.dept, QStringLiteral("业务部"));
    db().exec(QStringLiteral("UPDATE 员工档案 SET 岗位编号 = NULL WHERE 工号 = 'E100'"));
    // The department is found by way of the post. Once that is cleared, the review says 未入岗
    // instead of showing an empty department.
    EXPECT_EQ(LoadRegularisationReview(db(), probationerId(), QStringLiteral("甲")).dept, QStringLiteral("未入岗"));
}
