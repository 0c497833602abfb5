// The one save of a versioned row and the update of a row the screen showed: what they write, what they
// compare, and what they refuse, on one row of a versioned table.
#include "support/DbFixture.h"

#include "platform/AppError.h"
#include "platform/Revision.h"

#include <QThread>

namespace {

class VersionedUpdateTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO 班组类别 (班组类别编号, 班组类别名称, 部门编号, 说明) VALUES ('C1', '甲', 'D1', '旧')"));
    }

    static VersionedRow row(qint64 revision)
    {
        return {QStringLiteral("班组类别"), QStringLiteral("班组类别编号 = ?"), {QStringLiteral("C1")}, revision};
    }
    qint64 revision() { return IntegerOf(db().scalar(QStringLiteral("SELECT 修订号 FROM 班组类别 WHERE 班组类别编号 = 'C1'"))); }
    QString stored()
    {
        const auto r = db().row(QStringLiteral("SELECT 班组类别名称, 部门编号, 说明 FROM 班组类别 WHERE 班组类别编号 = 'C1'"));
        return r->text(u"班组类别名称") + u'/' + r->text(u"部门编号") + u'/' + (r->isNull(u"说明") ? QStringLiteral("<null>") : r->text(u"说明"));
    }
    // The editor's save: name and remark as the screen showed them (甲, 旧), typed anew.
    std::optional<qint64> save(qint64 opened, Database* on = nullptr)
    {
        return UpdateVersioned(on ? *on : db(), row(opened),
                               {SavedColumn::shown(QStringLiteral("班组类别名称"), QStringLiteral("乙"), QStringLiteral("甲")),
                                SavedColumn::shown(QStringLiteral("说明"), QStringLiteral("新"), QStringLiteral("旧"))},
                               QStringLiteral("班组类别"));
    }
};

TEST_F(VersionedUpdateTest, AtTheRevisionOpenedTheColumnsAreWrittenAndTheNewRevisionReturned)
{
    const qint64 opened = revision();
    EXPECT_EQ(save(opened), NextRevision(opened));
    EXPECT_EQ(revision(), NextRevision(opened));
    EXPECT_EQ(stored(), QStringLiteral("乙/D1/新"));
    // Only the revision raised: what a save of rows under the record goes over.
    EXPECT_EQ(UpdateVersioned(db(), row(revision()), {}, QStringLiteral("班组类别")), NextRevision(NextRevision(opened)));
    EXPECT_EQ(messageOf([&] { UpdateVersioned(db(), row(opened), {}, QStringLiteral("班组类别")); }),
              ChangedByOtherMessage(QStringLiteral("班组类别")));
    EXPECT_EQ(stored(), QStringLiteral("乙/D1/新"));
}

// Another writer changed the row since it was opened: a column the save writes refuses it, written or
// not by the save the screen showed; another column does not, and stays as that writer left it.
TEST_F(VersionedUpdateTest, OverAnotherWritersChangeOnlyTheColumnsWrittenCount)
{
    struct Case {
        const char* label;
        const char* change;  // the other writer's, of the row opened at 甲/D1/旧
        std::function<std::optional<qint64>(qint64 opened)> save;
        QString stored;      // empty: refused, the other's change alone stands
    };
    const auto unshown = [this](qint64 opened) {
        return UpdateVersioned(db(), row(opened),
                               {SavedColumn::unshown(QStringLiteral("班组类别名称"), QStringLiteral("乙"))}, QStringLiteral("班组类别"));
    };
    const auto stamped = [this](qint64 opened) {
        return UpdateVersioned(db(), row(opened),
                               {SavedColumn::shown(QStringLiteral("班组类别名称"), QStringLiteral("乙"), QStringLiteral("甲")),
                                SavedColumn::stamp(QStringLiteral("部门编号"), QStringLiteral("D9"))},
                               QStringLiteral("班组类别"));
    };
    const auto editor = [this](qint64 opened) { return save(opened); };
    const std::vector<Case> cases{
        {"another column", "UPDATE 班组类别 SET 部门编号 = 'D2'", editor, QStringLiteral("乙/D2/新")},
        {"the same values written again", "UPDATE 班组类别 SET 班组类别名称 = '甲', 说明 = '旧'", editor, QStringLiteral("乙/D1/新")},
        {"a written column", "UPDATE 班组类别 SET 班组类别名称 = '丙'", editor, {}},
        {"the other written column", "UPDATE 班组类别 SET 说明 = '另'", editor, {}},
        {"a written text made Null", "UPDATE 班组类别 SET 说明 = NULL", editor, {}},
        {"a stamp over another's stamp", "UPDATE 班组类别 SET 部门编号 = 'D2'", stamped, QStringLiteral("乙/D9/旧")},
        {"a save that does not know what it opened", "UPDATE 班组类别 SET 部门编号 = 'D2'", unshown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        db().exec(QStringLiteral("UPDATE 班组类别 SET 班组类别名称 = '甲', 部门编号 = 'D1', 说明 = '旧'"));
        const qint64 opened = revision();
        db().exec(QString::fromUtf8(c.change));
        const QString theirs = stored();
        const qint64 raised = revision();
        std::optional<qint64> saved;
        const QString refusal = messageOf([&] { saved = c.save(opened); });
        if (c.stored.isEmpty()) {
            EXPECT_EQ(refusal, ChangedByOtherMessage(QStringLiteral("班组类别")));
            EXPECT_EQ(stored(), theirs);
            EXPECT_EQ(revision(), raised);
        } else {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(stored(), c.stored);
            EXPECT_EQ(saved, NextRevision(raised));
        }
    }
    db().exec(QStringLiteral("DELETE FROM 班组类别"));
    EXPECT_EQ(save(0), std::nullopt) << "no row: the caller says it is gone";
}

// The comparison is made at the write, under the row's lock: a holder written by another workstation in
// a transaction still open when the save comes is kept, and the save goes through once it commits.
TEST_F(VersionedUpdateTest, AChangeOfAnotherColumnCommittedWhileTheSaveWaitsIsKept)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        db().exec(QStringLiteral("UPDATE 班组类别 SET 班组类别名称 = '甲', 部门编号 = 'D1', 说明 = '旧'"));
        const qint64 opened = revision();
        const auto failures = onTwoWorkstations([&](Database& on, int ws) {
            if (ws == 0) {
                Transaction t(on);
                on.exec(QStringLiteral("UPDATE 班组类别 SET 部门编号 = 'D2' WHERE 班组类别编号 = 'C1'"));
                QThread::msleep(30);
                t.commit();
            } else {
                QThread::msleep(10);
                save(opened, &on);
            }
        });
        EXPECT_EQ(failures[0] + failures[1], QString());
        EXPECT_EQ(stored(), QStringLiteral("乙/D2/新"));
        EXPECT_EQ(revision(), NextRevision(NextRevision(opened)));
    }
}

// A row without a revision is written only while every column it writes but the stamps still holds what
// the screen showed: what is compared is what is set.
TEST_F(VersionedUpdateTest, AShownRowIsWrittenWhileItsWrittenColumnsHoldWhatWasShown)
{
    db().exec(QStringLiteral("INSERT INTO 系统设置表 (名称, 值) VALUES ('测试项', '一')"));
    const auto write = [&](const QString& shown, const QString& value) {
        return UpdateShownRow(db(), QStringLiteral("系统设置表"), {SavedColumn::shown(QStringLiteral("值"), value, shown)},
                              QStringLiteral("名称 = ?"), {QStringLiteral("测试项")});
    };
    EXPECT_EQ(write(QStringLiteral("二"), QStringLiteral("三")), 0);
    EXPECT_EQ(write(QStringLiteral("一"), QStringLiteral("二")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 值 FROM 系统设置表 WHERE 名称 = '测试项'")).toString(), QStringLiteral("二"));
    EXPECT_EQ(UpdateShownRow(db(), QStringLiteral("系统设置表"), {SavedColumn::stamp(QStringLiteral("值"), QStringLiteral("四"))},
                             QStringLiteral("名称 = ?"), {QStringLiteral("测试项")}),
              1)
        << "a stamp is written over whatever stands";
}

} // namespace
