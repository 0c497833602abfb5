// Automatic-processing settings and the run.
#include "settlement_fixture.h"

#include "timesheets/AutoProcessing.h"
#include "attendance/CompSlips.h"
#include "timesheets/screens/SettlementPanels.h"
#include "support/FileSizeLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// The clock handed to each run. Its date equals the QDate(2024, 3, 20) passed beside it as today,
// so change both together.
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));

// AutoSection is a scoped enum and does not convert to an index by itself; choice and item are
// both indexed by this value.
size_t at(AutoSection s)
{
    return static_cast<size_t>(s);
}

// Five sections count, each with an item of its own, and the two others carry no item. Because an
// item is written only beside 计数, these settings survive a save and a load unchanged; an item set
// beside another choice would be lost.
AutoSettings fullSettings()
{
    AutoSettings s;
    for (AutoSection sec : {AutoSection::OrdinaryOvertime, AutoSection::Late, AutoSection::HolidayOvertime,
                            AutoSection::EarlyLeave, AutoSection::RestDayOvertime})
        s.choice[at(sec)] = kChoiceCount;
    s.item[at(AutoSection::OrdinaryOvertime)] = QStringLiteral("J1 平时加班");
    s.item[at(AutoSection::Late)] = QStringLiteral("C1 迟到");
    s.item[at(AutoSection::HolidayOvertime)] = QStringLiteral("J3 国定假加班");
    s.item[at(AutoSection::EarlyLeave)] = QStringLiteral("Z1 早退");
    s.item[at(AutoSection::RestDayOvertime)] = QStringLiteral("J2 双休日加班");
    s.choice[at(AutoSection::Irregular)] = kChoiceNormal;
    s.choice[at(AutoSection::NoRecord)] = kChoiceNone;
    s.nightCount = true;
    s.nightItemsCount = true;
    // The night items are one string with commas inside, unlike a section's item, which is cut at
    // its first comma when read.
    s.nightItems = QStringLiteral("N1 夜餐,N2 夜班津贴");
    return s;
}

// Compares field by field, so a failure names the part that differs. A field added to AutoSettings
// has to be added here too, or the round-trip tests will not notice its loss.
void expectSame(const AutoSettings& a, const AutoSettings& b)
{
    EXPECT_EQ(a.choice, b.choice);
    EXPECT_EQ(a.item, b.item);
    EXPECT_EQ(a.nightCount, b.nightCount);
    EXPECT_EQ(a.nightItemsCount, b.nightItemsCount);
    EXPECT_EQ(a.nightItems, b.nightItems);
}

TEST(AutoSettingsFile, WritesTheEightSectionsInTheirOrderAndReadsThemBack)
{
    AutoSettings s = fullSettings();
    s.choice[at(AutoSection::OrdinaryOvertime)] = kChoiceSlip;  // keeps its item box but does not write it
    s.choice[at(AutoSection::Late)] = kChoiceNormal;
    const QString text = AutoSettingsText(s);
    // A comma follows every caption, even with no item after it. The night section writes a line
    // for each ticked box, and its item line keeps the commas of its list. The whole text is
    // compared, so the order of sections and the CRLF line ends are fixed as well.
    EXPECT_EQ(text, QStringLiteral("[平时加班]\r\n签发调休单,\r\n[迟到]\r\n正常,\r\n[早退]\r\n计数,Z1 早退\r\n[不正常考勤]\r\n正常,\r\n"
                                   "[双休日加班]\r\n计数,J2 双休日加班\r\n[国定假加班]\r\n计数,J3 国定假加班\r\n[未考勤]\r\n不处理,\r\n"
                                   "[夜班处理]\r\n夜班计数,\r\n考勤项目计数,N1 夜餐,N2 夜班津贴\r\n"));
    // Starts from defaults, so whatever is found here afterwards came from the text.
    AutoSettings back;
    ApplyAutoSettingsText(text, back);
    AutoSettings expected = s;
    expected.item[at(AutoSection::OrdinaryOvertime)].clear();  // an item box beside another choice comes back empty
    expected.item[at(AutoSection::Late)].clear();
    expectSame(back, expected);

    // Here nothing is dropped: every item stands beside 计数, so the settings come back equal
    // without any adjustment.
    AutoSettings full = fullSettings();
    AutoSettings again;
    ApplyAutoSettingsText(AutoSettingsText(full), again);
    expectSame(again, full);
}

TEST(AutoSettingsFile, LinesItsSectionCannotReadAreSkipped)
{
    AutoSettings s;
    // Mixes LF and lone CR line ends. The blank line and the 计数 without a comma do not end the 迟到
    // section, since the full line after them is still read. The Z1 line under the misspelt header
    // reaches neither 早退 nor 迟到.
    ApplyAutoSettingsText(QStringLiteral("junk before any section\n[迟到]\n\n计数\n计数,C1 迟到,extra\n"
                                         " [早退]\n计数,Z1 早退\n[平时加班]\r正常,\r谁知道,X9 x\n[夜班处理]\n"
                                         "考勤项目计数,\n"),
                          s);
    EXPECT_EQ(s.choiceOf(AutoSection::Late), kChoiceCount);
    EXPECT_EQ(s.itemOf(AutoSection::Late), QStringLiteral("C1 迟到"));  // cut at its first comma
    EXPECT_EQ(s.choiceOf(AutoSection::EarlyLeave), kChoiceNone);        // " [早退]" names no section
    EXPECT_EQ(s.itemOf(AutoSection::EarlyLeave), QString());
    EXPECT_EQ(s.choiceOf(AutoSection::OrdinaryOvertime), kChoiceNormal); // an unknown caption keeps the choice
    // The caption alone ticks the box, and an empty list after the comma is accepted. 夜班计数 has no
    // line here, so its box stays unticked.
    EXPECT_TRUE(s.nightItemsCount);
    EXPECT_FALSE(s.nightCount);
    EXPECT_EQ(s.nightItems, QString());
}

TEST(AutoSettingsFile, SavesAsUtf8AndAMissingFileLeavesTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("考勤自动处理设置.Ini"));
    AutoSettings s;
    // Nothing has been written yet: a missing file is no error and changes nothing, which is the
    // state of a first start.
    LoadAutoSettings(s, path);
    expectSame(s, AutoSettings());
    SaveAutoSettings(fullSettings(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file begins directly with the first header, so it has no byte order mark.
    EXPECT_TRUE(f.readAll().startsWith(QStringLiteral("[平时加班]\r\n计数,J1 平时加班").toUtf8()));
    LoadAutoSettings(s, path);
    expectSame(s, fullSettings());
    // The folder is not created on the way; the save fails with a message instead of passing
    // silently.
    EXPECT_NE(messageOf([&] { SaveAutoSettings(s, dir.filePath(QStringLiteral("无此目录/x.Ini"))); }), QString());
}

TEST(AutoSettingsFile, ASaveThatCannotBeWrittenWholeKeepsTheEarlierSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("考勤自动处理设置.Ini"));
    // Differs from fullSettings(), so the comparison at the end can tell the kept file from a
    // replaced one.
    AutoSettings earlier;
    earlier.choice[at(AutoSection::Late)] = kChoiceNormal;
    SaveAutoSettings(earlier, path);
    QString message;
    {
        // Room for a few bytes only: the settings' text is far longer.
        FileSizeLimit limit(16);
        // Without a limit in force the save would simply succeed, and the test would show nothing
        // about a failed write.
        ASSERT_TRUE(limit.active());
        message = messageOf([&] { SaveAutoSettings(fullSettings(), path); });
    }
    EXPECT_EQ(message, QStringLiteral("自动处理设置无法保存：无法写入文件“%1”：文件超过了允许的大小").arg(QDir::toNativeSeparators(path)));
    AutoSettings back;
    LoadAutoSettings(back, path);
    expectSame(back, earlier);
    // Hidden files are counted too, so a temporary file left behind by the failed save would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AutoProcessingRules, EachDayCollectsWhatItsRulesAsk)
{
    // N1 and N2 are left out on purpose of the table below: the night items come out in 次数
    // although this map has no unit for them.
    const ItemUnitMap units{{QStringLiteral("C1"), QStringLiteral("分钟")}, {QStringLiteral("Z1"), QStringLiteral("次数")},
                            {QStringLiteral("J1"), QStringLiteral("小时")}};
    // The base day has status 1 and nothing to settle. Each case sets only what its rule looks at;
    // those about night shifts mostly set status 0 as well.
    auto day = [](auto change) {
        AutoDay d;
        d.resultId = 1;
        d.day = QDate(2024, 3, 5);
        d.status = 1;
        change(d);
        return d;
    };
    // Writes code:quantity:unit in the order collected. An item without a unit ends in a bare
    // colon, as in "00:1:".
    auto codes = [](const std::vector<PendingItem>& items) {
        QStringList out;
        for (const PendingItem& p : items)
            out << QStringLiteral("%1:%2:%3").arg(p.code).arg(p.quantity).arg(p.unit);
        return out.join(u' ');
    };
    AutoSettings count = fullSettings();
    // 正常 for lateness yields the item 00 with quantity 1, whatever the minutes, while the overtime
    // of the same day is still counted in its own item.
    AutoSettings normal;
    normal.choice[at(AutoSection::Late)] = kChoiceNormal;
    normal.choice[at(AutoSection::OrdinaryOvertime)] = kChoiceCount;
    normal.item[at(AutoSection::OrdinaryOvertime)] = QStringLiteral("J1 平时加班");
    AutoSettings slips;
    slips.choice[at(AutoSection::RestDayOvertime)] = kChoiceSlip;
    AutoSettings night;
    night.nightCount = true;
    night.nightItemsCount = true;
    night.nightItems = QStringLiteral("N1 夜餐,N2 夜班津贴");
    night.choice[at(AutoSection::Irregular)] = kChoiceNormal;
    AutoSettings emptyItem;
    emptyItem.choice[at(AutoSection::Late)] = kChoiceCount;

    struct Case {
        const char* what;
        // A reference, so one settings object serves several cases. The AutoSettings() written
        // inside the table lives as long as the array, because brace initialisation of an
        // aggregate extends it; a constructor on Case would end that and leave the reference
        // dangling.
        const AutoSettings& settings;
        AutoDay day;
        // The codes already on the day. A rule whose code is among them adds nothing, which keeps
        // a repeated run from doubling an item or a slip.
        QSet<QString> held;
        QString expected;
    };
    // The order is part of what is expected: lateness comes before overtime, and 00 before YB
    // before the night items. With three punches on a night of status 0, the rule for irregular
    // days gives 00, the night count YB, and the list N1 and N2. A late night of status 1 gets
    // none of these, not even YB.
    const Case cases[] = {
        {"late in minutes", count, day([](AutoDay& d) { d.lateMinutes = 35; }), {}, QStringLiteral("C1:35:分钟")},
        {"early counted once", count, day([](AutoDay& d) { d.earlyLeaveMinutes = 12; }), {}, QStringLiteral("Z1:1:次数")},
        {"item already held", count, day([](AutoDay& d) { d.lateMinutes = 35; }), {QStringLiteral("C1")}, {}},
        {"late normal with overtime counted", normal,
         day([](AutoDay& d) { d.lateMinutes = 5; d.overtimeHours = 1.5; d.overtimeKind = QStringLiteral("平时加班"); }), {},
         QStringLiteral("00:1: J1:1.5:小时")},
        {"rest-day overtime slip", slips,
         day([](AutoDay& d) { d.overtimeHours = 4; d.overtimeKind = QStringLiteral("双休日加班"); }), {}, QStringLiteral("99:4:小时")},
        {"slip already on the day", slips,
         day([](AutoDay& d) { d.overtimeHours = 4; d.overtimeKind = QStringLiteral("双休日加班"); }), {QStringLiteral("99")}, {}},
        {"night shift, status 0", night, day([](AutoDay& d) { d.status = 0; d.nightShift = true; }), {QStringLiteral("N2")},
         QStringLiteral("YB:1: N1:1:次数")},
        {"odd punches on a night shift", night,
         day([](AutoDay& d) { d.status = 0; d.nightShift = true; d.punchCount = 3; }), {},
         QStringLiteral("00:1: YB:1: N1:1:次数 N2:1:次数")},
        {"late night shift without rule 6 or 7", night, day([](AutoDay& d) { d.nightShift = true; d.lateMinutes = 3; }), {}, {}},
        {"nothing chosen", AutoSettings(), day([](AutoDay& d) { d.lateMinutes = 3; }), {}, {}},
        {"count without an item", emptyItem, day([](AutoDay& d) { d.lateMinutes = 3; }), {}, {}},
        {"two rules, one item", count,
         day([](AutoDay& d) { d.overtimeHours = 2; d.overtimeKind = QStringLiteral("平时加班"); d.lateMinutes = 1; }), {},
         QStringLiteral("C1:1:分钟 J1:2:小时")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(CollectAutoItems(c.settings, units, c.day, c.held)), c.expected) << c.what;
}

// Late and early minutes and overtime hours go into the counted item's own unit; a day is the shift's
// working hours (8 when the day has no shift).
TEST(AutoProcessingRules, QuantitiesAreStoredInTheItemsUnit)
{
    // One code for each unit the conversion knows here, so the code picked for a section decides
    // which conversion a case exercises.
    const ItemUnitMap units{{QStringLiteral("SJ"), QStringLiteral("小时")}, {QStringLiteral("BJ"), QStringLiteral("天数")},
                            {QStringLiteral("HB"), QStringLiteral("半天")},  {QStringLiteral("JM"), QStringLiteral("分钟")},
                            {QStringLiteral("JC"), QStringLiteral("次数")}};
    // An item's text is its code, a space and its name. Units are looked up by the code alone, so
    // the space must stay.
    const auto settings = [](const char* late, const char* early, const char* overtime) {
        AutoSettings s;
        for (auto [sec, code] : {std::pair{AutoSection::Late, late}, std::pair{AutoSection::EarlyLeave, early},
                                 std::pair{AutoSection::OrdinaryOvertime, overtime}}) {
            s.choice[at(sec)] = kChoiceCount;
            s.item[at(sec)] = QString::fromUtf8(code) + QStringLiteral(" 项目");
        }
        return s;
    };
    struct Case {
        AutoSettings settings;
        // 0 means the day has no shift, and then a day counts as 8 hours.
        double shiftHours;
        double late, early, overtimeHours;
        std::vector<double> expected;  // late, early, overtime
    };
    // Row 1: 12 minutes are 12/60 = 0.2 hours, 20 minutes of an 8-hour day are 20/480 = 0.0417
    // rounded to four places, and 1.5 hours are 90 minutes. Row 3: half of a 9-hour shift is 270
    // minutes, so 270 late minutes make 1 半天, and 54/540 = 0.1 day. Row 4: 次数 gives 1 for 20
    // minutes, and 3.75 of 7.5 hours is 0.5 day.
    const Case cases[] = {
        {settings("SJ", "BJ", "JM"), 0, 12, 20, 1.5, {0.2, 0.0417, 90}},
        {settings("SJ", "BJ", "JM"), 8, 12, 240, 2, {0.2, 0.5, 120}},
        {settings("HB", "BJ", "SJ"), 9, 270, 54, 1.5, {1, 0.1, 1.5}},
        {settings("JM", "JC", "BJ"), 7.5, 12, 20, 3.75, {12, 1, 0.5}},
    };
    for (const Case& c : cases) {
        AutoDay d;
        d.resultId = 1;
        d.day = QDate(2024, 3, 5);
        d.status = 1;
        d.shiftHours = c.shiftHours;
        d.lateMinutes = c.late;
        d.earlyLeaveMinutes = c.early;
        d.overtimeHours = c.overtimeHours;
        d.overtimeKind = QStringLiteral("平时加班");
        const std::vector<PendingItem> items = CollectAutoItems(c.settings, units, d, {});
        // Stops here if a rule yielded nothing, since the loop below indexes three items and
        // relies on the order late, early, overtime.
        ASSERT_EQ(items.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The tolerance is far below the fourth decimal, so an unrounded 0.041666… would fail
            // against 0.0417.
            EXPECT_NEAR(items[i].quantity, c.expected[i], 1e-9) << items[i].code.toStdString() << " shift " << c.shiftHours;
            EXPECT_EQ(items[i].unit, units.value(items[i].code));
        }
    }

    // The shift's working hours: its length less the break; a day without a shift has none.
    AttendanceSheet sheet;
    sheet.tolerances.breakHours = 1;
    SheetLine line;
    DayRecord shift;
    shift.scheduledStart = QDateTime(QDate(2024, 3, 5), QTime(7, 56));
    shift.scheduledEnd = QDateTime(QDate(2024, 3, 5), QTime(17, 32));
    // The second day keeps default, invalid scheduled times, which is how a day without a shift
    // looks.
    line.days = {shift, DayRecord()};
    sheet.lines.push_back(line);
    const std::vector<AutoDay> days = AutoDaysOf(sheet);
    ASSERT_EQ(days.size(), 2u);
    // 07:56 to 17:32 is 9 hours 36 minutes, or 9.6 hours; less the break of 1 hour that leaves
    // 8.6.
    EXPECT_NEAR(days[0].shiftHours, 8.6, 1e-9);
    // Exactly 0 and not -1: the break is not taken from a day without a shift. This 0 is what
    // makes the conversion fall back to 8 hours.
    EXPECT_EQ(days[1].shiftHours, 0);
}

class AutoProcessingTest : public SettlementTest {
protected:
    // Lateness and overtime reach the run through this in-memory day, while id names the stored
    // result it settles. The staff number has to match the sheet's line, because the ownership of
    // days is looked up there.
    AutoDay day(qint64 id, const QDate& date, auto change)
    {
        AutoDay d;
        d.resultId = id;
        d.staffNo = QStringLiteral("E1");
        d.day = date;
        d.status = 1;
        change(d);
        return d;
    }
    // Reads the mark from the database rather than from the run's return value, so the tests see
    // what was really stored.
    int processed(qint64 id)
    {
        return count(QStringLiteral("SELECT 已处理 FROM 考勤机数据匹配信息 WHERE ID = ?"), {id});
    }
};

TEST_F(AutoProcessingTest, LeavesTheDaysAnotherSheetHolds)
{
    AutoSettings s;
    s.choice[at(AutoSection::Late)] = kChoiceNormal;
    SheetLine l;
    l.staffNo = QStringLiteral("E1");
    // The line holds the 4th only. Both days below are equally late and belong to the same worker,
    // so ownership is the one thing that separates them.
    l.ownedDays = DaySet{QDate(2024, 3, 4)};
    scope.lines.push_back(l);
    const qint64 own = result(QStringLiteral("E1"), QDate(2024, 3, 4));
    const qint64 other = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    auto isLate = [](AutoDay& d) { d.lateMinutes = 10; };
    const std::vector<AutoDay> days = {day(own, QDate(2024, 3, 4), isLate), day(other, QDate(2024, 3, 5), isLate)};
    // The return value lists the results settled, not those offered.
    EXPECT_EQ(RunAutomaticProcessing(db(), scope, CurrentClerkUser(), s, {}, days, QDate(2024, 3, 20), {}, kNow), std::vector<qint64>{own});
    EXPECT_EQ(processed(other), 0);
    EXPECT_TRUE(codesOf(other).isEmpty());
}

TEST_F(AutoProcessingTest, SettlesQualifyingDaysWithTheirSlipItemsAndMark)
{
    AutoSettings s;
    s.choice[at(AutoSection::Late)] = kChoiceNormal;
    s.choice[at(AutoSection::RestDayOvertime)] = kChoiceSlip;
    const qint64 late = result(QStringLiteral("E1"), QDate(2024, 3, 4));
    const qint64 lateWithItems = result(QStringLiteral("E1"), QDate(2024, 3, 5));
    const qint64 restDay = result(QStringLiteral("E1"), QDate(2024, 3, 9));
    const qint64 regular = result(QStringLiteral("E1"), QDate(2024, 3, 11));
    // This day and the next sit on both sides of the cut-off: a day dated today is still settled,
    // a later one is not.
    const qint64 today = result(QStringLiteral("E1"), QDate(2024, 3, 20));
    const qint64 tomorrow = result(QStringLiteral("E1"), QDate(2024, 3, 21));
    // This day already has an item, so it is marked as processed but gets no 00 beside A1.
    item(lateWithItems, QStringLiteral("A1"));
    auto isLate = [](AutoDay& d) { d.lateMinutes = 10; };
    // The status 0 day shows that its 10 late minutes alone do not qualify it. The last entry has
    // id 0, a day without a stored result, and is passed over.
    const std::vector<AutoDay> days = {
        day(late, QDate(2024, 3, 4), isLate),
        day(lateWithItems, QDate(2024, 3, 5), isLate),
        day(restDay, QDate(2024, 3, 9), [](AutoDay& d) { d.overtimeHours = 4; d.overtimeKind = QStringLiteral("双休日加班"); }),
        day(regular, QDate(2024, 3, 11), [](AutoDay& d) { d.status = 0; d.lateMinutes = 10; }),
        day(today, QDate(2024, 3, 20), isLate),
        day(tomorrow, QDate(2024, 3, 21), isLate),
        day(0, QDate(2024, 3, 12), isLate),
    };
    const auto done = RunAutomaticProcessing(db(), scope, CurrentClerkUser(), s, {}, days, QDate(2024, 3, 20), QStringLiteral("考勤员"), kNow);
    // The ids come back in the order the days were given.
    EXPECT_EQ(done, (std::vector<qint64>{late, lateWithItems, restDay, today}));
    // The marks are 0 or 1, so a sum of 0 means that neither day was touched.
    EXPECT_EQ(processed(regular) + processed(tomorrow), 0);
    EXPECT_EQ(codesOf(late), QStringList{QStringLiteral("00")});
    EXPECT_EQ(codesOf(lateWithItems), QStringList{QStringLiteral("A1")});
    // 双休日加班 is set to a slip, so the day gets the item 99, and its slip number leads to the slip
    // issued in the same run with the day's 4 hours and date.
    const auto items = LoadDayItems(db(), restDay);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].code, QStringLiteral("99"));
    EXPECT_EQ(items[0].remark, QStringLiteral("自动处理"));
    const auto slip = SlipByNumber(db(), items[0].slipNumber);
    ASSERT_TRUE(slip);
    EXPECT_DOUBLE_EQ(slip->hours, 4);
    EXPECT_EQ(slip->day, QDate(2024, 3, 9));
    // The unit of a 00 item is stored as NULL, not as an empty string.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 单位 FROM 考勤机数据匹配信息详细 WHERE 匹配ID = ?"), {late}).isNull());

    // A second run finds nothing left; a submitted sheet is refused as a whole.
    EXPECT_TRUE(RunAutomaticProcessing(db(), scope, CurrentClerkUser(), s, {}, days, QDate(2024, 3, 20), {}, kNow).empty());
    submitSheet();
    // The same call returned an empty list just before, so the refusal comes from the state of the
    // sheet and not from a day left to settle.
    EXPECT_EQ(messageOf([&] { RunAutomaticProcessing(db(), scope, CurrentClerkUser(), s, {}, days, QDate(2024, 3, 20), {}, kNow); }),
              QStringLiteral("考勤表已经提交，不能再修改！"));
}

} // namespace

namespace {

class AutoSettingsPanelTest : public UiTest {};

TEST_F(AutoSettingsPanelTest, TheControlsAreTheSettingsAndSurviveASaveAndALoad)
{
    AutoSettingsPanel panel;
    // The entries fill the pick lists, so this comes before any row is picked or ticked below.
    panel.setItemEntries({QStringLiteral("C1 迟到"), QStringLiteral("N1 夜餐"), QStringLiteral("N2 夜班津贴")});
    EXPECT_EQ(panel.settings().choiceOf(AutoSection::Late), kChoiceNone);  // the first state: 不处理 everywhere
    panel.findChild<QRadioButton*>(QStringLiteral("Option1_6"))->click();  // 迟到: 计数
    panel.findChild<QRadioButton*>(QStringLiteral("Option1_18"))->click(); // 双休日加班: 签发调休单
    // Opens the list for the 迟到 box. Several boxes share List1, so this click decides which
    // section receives the pick.
    panel.Command5_Click(1);
    auto* list1 = panel.findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_TRUE(list1);
    list1->setCurrentRow(0);
    // Setting the current row in code does not emit itemClicked, so the signal is sent by hand to
    // act as the user's click.
    emit list1->itemClicked(list1->item(0));
    EXPECT_TRUE(list1->isHidden());
    auto* list2 = panel.findChild<QListWidget*>(QStringLiteral("List2"));
    // Ticked from the bottom up, so that the list order expected below cannot be the order of
    // ticking.
    list2->item(2)->setCheckState(Qt::Checked);
    list2->item(1)->setCheckState(Qt::Checked);
    panel.findChild<QCheckBox*>(QStringLiteral("Check3_1"))->click();

    const AutoSettings s = panel.settings();
    EXPECT_EQ(s.choiceOf(AutoSection::Late), kChoiceCount);
    EXPECT_EQ(s.itemOf(AutoSection::Late), QStringLiteral("C1 迟到"));
    EXPECT_EQ(s.choiceOf(AutoSection::RestDayOvertime), kChoiceSlip);
    EXPECT_EQ(s.choiceOf(AutoSection::EarlyLeave), kChoiceNone);
    EXPECT_TRUE(s.nightItemsCount);
    EXPECT_EQ(s.nightItems, QStringLiteral("N1 夜餐,N2 夜班津贴"));  // in list order

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("考勤自动处理设置.Ini"));
    panel.save(path);
    // This panel is given no entries, so the item texts must come back from the file alone.
    AutoSettingsPanel other;
    other.load(path);
    expectSame(other.settings(), s);
}

// A settings file that cannot be read (GBK from a Windows editor, a line over the limit) is said before
// the defaults are shown, and a save asks before it replaces the file.
TEST_F(AutoSettingsPanelTest, AnUnreadableFileIsSaidAndReplacedOnlyWhenTheUserSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("考勤自动处理设置.Ini"));
    const struct {
        const char* label;
        QByteArray bytes;
        // Counted from 1, as the message to the user says it. The long line is the second one,
        // after a header that is itself readable.
        int badLine;
    } cases[] = {
        {"GBK", QByteArray("[\xc6\xbd\xca\xb1\xbc\xd3\xb0\xe0]\r\n\xbc\xc6\xca\xfd,J1\r\n"), 1},
        {"a long line", QByteArray("[迟到]\r\n") + QByteArray(70 * 1024, 'x') + "\r\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            // Both cases use the same path, and the first leaves a readable file there, so the
            // content is truncated and written anew. The block closes the file, which gets the
            // bytes to disk before they are loaded.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        // Starts from settings unlike the defaults, so a load that cleared or half filled them
        // before failing would be seen.
        AutoSettings loaded = fullSettings();
        EXPECT_THROW(LoadAutoSettings(loaded, path), AppError);
        expectSame(loaded, fullSettings());

        dialogs().clear();
        AutoSettingsPanel panel;
        // The panel does not let the error out: it shows the defaults and keeps the message until
        // tellUnreadableFile() is called.
        panel.load(path);
        expectSame(panel.settings(), AutoSettings());
        EXPECT_TRUE(dialogs().messages().isEmpty());
        panel.tellUnreadableFile();
        ASSERT_EQ(dialogs().messages().size(), 1);
        const QString said = dialogs().lastMessage();
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(path)) && said.contains(QStringLiteral("第%1行").arg(c.badLine)))
            << said.toStdString();
        panel.tellUnreadableFile();  // once
        EXPECT_EQ(dialogs().messages().size(), 1);

        // The answer is set before the save, because the question is asked and answered inside
        // that call.
        dialogs().answer(MsgResult::No);
        // On No the save reports false and leaves the file byte for byte as it was, as the read
        // below proves.
        EXPECT_FALSE(panel.save(path));
        EXPECT_EQ(dialogs().shown().back().buttons, MsgButtons::YesNo);
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        // Closed before the next save replaces the file, since on Windows an open handle can block
        // that.
        kept.close();
        dialogs().answer(MsgResult::Yes);
        EXPECT_TRUE(panel.save(path));
        // Full settings again at the start: reading the saved defaults has to reset every field,
        // the night boxes and their list included.
        AutoSettings back = fullSettings();
        LoadAutoSettings(back, path);
        expectSame(back, AutoSettings());
        // Once replaced, a save asks nothing.
        dialogs().clear();
        EXPECT_TRUE(panel.save(path));
        EXPECT_TRUE(dialogs().messages().isEmpty());
    }
}

TEST_F(AutoSettingsPanelTest, APickListDropsOverThePanelAndSqueezesNoBox)
{
    AutoSettingsPanel panel;
    panel.setItemEntries({QStringLiteral("C1 迟到"), QStringLiteral("N1 夜餐")});
    // At its preferred size the panel has no room to spare, so a list taking part in the layout
    // would shrink the boxes.
    panel.resize(panel.sizeHint());
    panel.show();
    // Lets the layout settle before any size is read; without it the size noted as before could
    // still be provisional.
    QApplication::processEvents();
    const struct {
        int index;
        // Boxes 0 and 4 both open List1, while box 5, the night items, opens List2 with its tick
        // boxes.
        const char* list;
    } cases[] = {{0, "List1"}, {4, "List1"}, {5, "List2"}};
    for (const auto& c : cases) {
        auto* box = panel.findChild<QLineEdit*>(QStringLiteral("Text8_%1").arg(c.index));
        auto* list = panel.findChild<QListWidget*>(QString::fromLatin1(c.list));
        ASSERT_TRUE(box && list);
        const QSize before = box->size();
        panel.Command5_Click(c.index);
        QApplication::processEvents();
        EXPECT_TRUE(list->isVisible()) << c.index;
        EXPECT_EQ(box->size(), before) << c.index;
        EXPECT_GE(list->height(), 60) << c.index;
        // geometry() is in the coordinates of the list's parent, so this comparison has meaning
        // only while the list is a direct child of the panel.
        EXPECT_TRUE(panel.rect().contains(list->geometry())) << c.index;
        panel.Command5_Click(c.index);  // the same "…" again closes it
        EXPECT_TRUE(list->isHidden()) << c.index;
    }
}

} // namespace
