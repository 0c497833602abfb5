/*
 * Turns the clerk's choices for late arrival, overtime, odd punches and the like into attendance
 * items, and stores them on the days of a sheet that are not yet processed. The choices are kept
 * as a small sectioned text whose writer and line parser share the same titles, so the two must
 * change together. AutoDaysOf flattens a sheet into one AutoDay per day, CollectAutoItems decides
 * without the database what a day gets, and RunAutomaticProcessing writes the result. The run
 * checks all its days first and then commits day by day.
 */
#include "timesheets/AutoProcessing.h"

#include "timesheets/neighbour_shifts.h"

#include "attendance/CompSlips.h"
#include "platform/AppPaths.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "platform/TextLines.h"
#include "platform/startup/ErrorLog.h"
#include "platform/TypedText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// These texts are both written to the settings file and compared when it is read. With a changed
// text, the night lines of files already saved would no longer be recognised.
const QString kNightTitle = QStringLiteral("夜班处理");
const QString kNightCount = QStringLiteral("夜班计数");
const QString kNightItemsCount = QStringLiteral("考勤项目计数");
const QString kUnitTimes = QStringLiteral("次数");

// The order of the sections in the file, which is not the panel's.
constexpr std::array<AutoSection, kAutoSections> kFileOrder = {
    AutoSection::OrdinaryOvertime, AutoSection::Late,           AutoSection::EarlyLeave, AutoSection::Irregular,
    AutoSection::RestDayOvertime,  AutoSection::HolidayOvertime, AutoSection::NoRecord};

// The index into the choice and item arrays of AutoSettings. The parser casts 0 to kAutoSections -
// 1 back to sections, so the enumerators have to stay contiguous from zero.
size_t idx(AutoSection s)
{
    return static_cast<size_t>(s);
}

// Minutes in the item's unit; a day (or half a day) is the shift's working hours. An item whose unit is not
// known keeps the minutes.
double inUnit(double minutes, const QString& unit, double shiftHours)
{
    // A shift of zero hours, as AutoDaysOf yields when the break uses up the shift, would divide
    // by zero below, so it counts as 8 hours.
    const double dayMinutes = (shiftHours > 0 ? shiftHours : 8.0) * 60.0;
    double v = minutes;
    // An item counted by occurrence is one, however many minutes lie behind it.
    if (unit == kUnitTimes)
        return 1;
    // With a 7.5 hour shift, 225 minutes come to 3.75 小时, 1 半天 or 0.5 天数. 100 minutes come to
    // 1.6667 小时 after the rounding to four places.
    if (unit == QStringLiteral("小时"))
        v = minutes / 60.0;
    else if (unit == QStringLiteral("半天"))
        v = minutes / (dayMinutes / 2.0);
    else if (unit == QStringLiteral("天数"))
        v = minutes / dayMinutes;
    return std::round(v * 10000.0) / 10000.0;  // what the quantity column holds
}

} // namespace

// The titles are also the section captions in the settings file, compared exactly on reading. The
// three overtime titles spell the same words that CollectAutoItems compares with the day's
// overtime kind, as separate literals there.
QString AutoSectionTitle(AutoSection s)
{
    switch (s) {
    case AutoSection::OrdinaryOvertime: return QStringLiteral("平时加班");
    case AutoSection::Late: return QStringLiteral("迟到");
    case AutoSection::Irregular: return QStringLiteral("不正常考勤");
    case AutoSection::HolidayOvertime: return QStringLiteral("国定假加班");
    case AutoSection::EarlyLeave: return QStringLiteral("早退");
    case AutoSection::RestDayOvertime: return QStringLiteral("双休日加班");
    case AutoSection::NoRecord: return QStringLiteral("未考勤");
    }
    return {};
}

// The parser also uses this list to drop a choice the section does not offer. A slip can be chosen
// for ordinary and rest-day overtime but not for holiday overtime, which falls under the default.
QStringList AutoSectionChoices(AutoSection s)
{
    switch (s) {
    case AutoSection::OrdinaryOvertime: return {kChoiceNone, kChoiceSlip, kChoiceNormal, kChoiceCount};
    case AutoSection::RestDayOvertime: return {kChoiceCount, kChoiceNormal, kChoiceNone, kChoiceSlip};
    case AutoSection::Irregular:
    case AutoSection::NoRecord: return {kChoiceNone, kChoiceNormal};
    default: return {kChoiceNone, kChoiceNormal, kChoiceCount};
    }
}

QString AutoSettingsText(const AutoSettings& s)
{
    const QString eol = QStringLiteral("\r\n");
    QString out;
    for (AutoSection sec : kFileOrder) {
        out += u'[' + AutoSectionTitle(sec) + u']' + eol;
        const QString& choice = s.choiceOf(sec);
        // The caption stands alone then. On reading, no value line follows it, so the section
        // keeps the choice it had before.
        if (choice.isEmpty())
            continue;
        // The comma is written even with no item after it, because the parser skips lines with
        // fewer than two fields. The item itself is written only for the counting choice, so under
        // another choice it reads back empty.
        out += choice + u',';
        if (choice == kChoiceCount && AutoSectionHasItem(sec))
            out += s.itemOf(sec);
        out += eol;
    }
    out += u'[' + kNightTitle + u']' + eol;
    // A night option that is off has no line at all. Reading relies on clearNight to turn a
    // missing line into false.
    if (s.nightCount)
        out += kNightCount + u',' + eol;
    if (s.nightItemsCount)
        out += kNightItemsCount + u',' + s.nightItems + eol;
    return out;
}

namespace {

// Applies one line of the file; current is the section line last seen.
void applyAutoSettingsLine(const QString& line, QString& current, AutoSettings& s)
{
    // The whole line is kept, brackets included, and compared with '[' + title + ']' below. A
    // caption with extra text matches no section, and the value lines under it have no effect.
    if (line.contains(u'[')) {
        current = line;
        return;
    }
    const QStringList fields = line.split(u',');
    if (fields.size() < 2)
        return;  // no value line: a section line needs its caption and ","
    if (current == u'[' + kNightTitle + u']') {
        // "夜班计数," splits into the title and an empty second field, which is enough to pass the
        // size check above.
        if (fields[0] == kNightCount) {
            s.nightCount = true;
        } else if (fields[0] == kNightItemsCount) {
            s.nightItemsCount = true;
            // The night items are themselves a comma list, so the split is undone from the second
            // field on: "考勤项目计数,A1,B2" gives "A1,B2".
            s.nightItems = fields.mid(1).join(u',');
        }
        return;
    }
    for (int i = 0; i < kAutoSections; ++i) {
        const auto sec = static_cast<AutoSection>(i);
        if (current != u'[' + AutoSectionTitle(sec) + u']')
            continue;
        // The item is taken over whether or not the choice beside it is one the section offers. A
        // choice that is not offered leaves the earlier one standing.
        if (AutoSectionHasItem(sec))
            s.item[idx(sec)] = fields[1];
        if (AutoSectionChoices(sec).contains(fields[0]))
            s.choice[idx(sec)] = fields[0];
    }
}

// The parser only ever sets the night flags, so they have to be cleared before a text is applied,
// or an option switched off in the text would stay on.
void clearNight(AutoSettings& s)
{
    s.nightCount = false;
    s.nightItemsCount = false;
    s.nightItems.clear();
}

} // namespace

void ApplyAutoSettingsText(const QString& text, AutoSettings& s)
{
    // The text is laid over the given settings: sections it does not mention keep their choice and
    // item, while the night options start from off.
    clearNight(s);
    QString normalised = text;
    // The pair goes first so that it becomes one line break. A carriage return left over after
    // that is a break of its own.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QString current;
    for (const QString& line : normalised.split(u'\n'))
        applyAutoSettingsLine(line, current, s);
}

QString AutoSettingsPath()
{
    return QDir(AppPaths::DataFolder()).filePath(QStringLiteral("考勤自动处理设置.Ini"));
}

void LoadAutoSettings(AutoSettings& s, const QString& path)
{
    // Without a file the settings stay as the caller passed them, night options included.
    if (!QFile::exists(path))
        return;
    // Read into a copy: a file that cannot be read leaves the settings as they were, the reason logged.
    AutoSettings read = s;
    try {
        TextLineReader lines(path, QStringLiteral("自动处理设置文件") + QDir::toNativeSeparators(path));
        clearNight(read);
        QString current, line;
        while (lines.next(line))
            applyAutoSettingsLine(line, current, read);
    } catch (const AppError& e) {
        // The error is logged and then passed on, so the caller still has to handle it. Its
        // settings have not been touched at that point.
        WriteErrorLog(e.message());
        throw;
    }
    // Reached only when the whole file was read, so the caller sees either all of the file's
    // settings or none of them.
    s = std::move(read);
}

void SaveAutoSettings(const AutoSettings& s, const QString& path)
{
    try {
        WriteWholeFile(path, AutoSettingsText(s).toUtf8());
    } catch (const AppError& e) {
        // The reason is wrapped in a message that says what could not be saved, and the type stays
        // AppError for the callers that catch it.
        throw AppError(QStringLiteral("自动处理设置无法保存：%1").arg(e.message()));
    }
}

// ---- The run

std::vector<PendingItem> CollectAutoItems(const AutoSettings& s, const ItemUnitMap& units, const AutoDay& day,
                                          const QSet<QString>& held)
{
    std::vector<PendingItem> out;
    // A code is added once per day, and only when the day does not hold it already.
    auto isNew = [&](const QString& code) {
        // An empty code, as an item setting left blank gives, is never new and so adds nothing.
        if (code.isEmpty() || held.contains(code))
            return false;
        return std::none_of(out.begin(), out.end(), [&](const PendingItem& p) { return p.code == code; });
    };
    // The normal item skips the isNew test, so a day can collect it several times.
    // RunAutomaticProcessing stores it once at most, and not at all beside other items.
    auto normal = [&] { out.push_back({kItemNormal, 1, {}, false}); };
    auto counted = [&](AutoSection sec, double minutes) {
        const QString code = CodeBeforeBlank(s.itemOf(sec));
        if (!isNew(code))
            return;
        const QString unit = units.value(code);
        out.push_back({code, inUnit(minutes, unit, day.shiftHours), unit, false});
    };
    auto apply = [&](AutoSection sec, double minutes) {
        // An empty choice or kChoiceNone matches no branch and adds nothing. A slip takes the
        // day's overtime hours as its quantity, not the minutes passed in, and its last field
        // tells the run to issue the slip.
        const QString& c = s.choiceOf(sec);
        if (c == kChoiceNormal)
            normal();
        else if (c == kChoiceCount)
            counted(sec, minutes);
        else if (c == kChoiceSlip && isNew(kItemSlip))
            out.push_back({kItemSlip, day.overtimeHours, QStringLiteral("小时"), true});
    };
    // Three steps below can call for the night items. The flag makes the later ones hold back once
    // an earlier one has added them.
    bool nightDone = false;
    auto night = [&] {
        nightDone = true;
        if (s.nightCount && isNew(kItemNightShift))
            out.push_back({kItemNightShift, 1, {}, false});
        // Each entry of the list counts once, and a code that is repeated, blank or already on the
        // day is dropped by isNew.
        if (s.nightItemsCount)
            for (const QString& entry : s.nightItems.split(u','))
                if (const QString code = CodeBeforeBlank(entry.trimmed()); isNew(code))
                    out.push_back({code, 1, kUnitTimes, false});
    };

    if (day.lateMinutes != 0)
        apply(AutoSection::Late, day.lateMinutes);
    if (day.earlyLeaveMinutes != 0)
        apply(AutoSection::EarlyLeave, day.earlyLeaveMinutes);
    // The sections work in minutes, and inUnit converts back: 2.5 hours become 150 minutes and
    // again 2.5 where the item's unit is 小时.
    const double overtimeMinutes = day.overtimeHours * 60.0;
    if (day.overtimeKind == QStringLiteral("国定假加班"))
        apply(AutoSection::HolidayOvertime, overtimeMinutes);
    if (day.overtimeKind == QStringLiteral("双休日加班"))
        apply(AutoSection::RestDayOvertime, overtimeMinutes);
    if (day.overtimeKind == QStringLiteral("平时加班"))
        apply(AutoSection::OrdinaryOvertime, overtimeMinutes);
    // An odd number means a punch without its partner, for example 3 punches. No punches at all is
    // even and is left to the step for days without a record.
    if (day.punchCount % 2 != 0 && s.choiceOf(AutoSection::Irregular) == kChoiceNormal) {
        normal();
        if (day.nightShift)
            night();
    }
    if (day.scheduled && day.noActualTimes && s.choiceOf(AutoSection::NoRecord) == kChoiceNormal) {
        normal();
        if (day.nightShift && !nightDone)
            night();
    }
    // A night day with a non-zero status gets its night items only through the two steps above,
    // that is when its section is set to normal.
    if (day.status == 0 && day.nightShift && !nightDone)
        night();
    return out;
}

std::vector<AutoDay> AutoDaysOf(const AttendanceSheet& sheet)
{
    // An employee can have several lines on one sheet, so they are grouped by staff number. The
    // pointers refer into sheet.lines, which must not change while they are used.
    QHash<QString, std::vector<const SheetLine*>> linesOf;
    for (const SheetLine& l : sheet.lines)
        linesOf[l.staffNo].push_back(&l);
    std::vector<AutoDay> days;
    for (const SheetLine& l : sheet.lines)
        for (const DayRecord& d : l.days) {
            // Each day once, as the line holding it matched it (its shift gives the day's hours).
            const std::vector<const SheetLine*>& lines = linesOf[l.staffNo];
            const SheetLine* holder = LineHoldingDay(lines, d.date);
            // If an employee has lines A and B and B holds the day, A's copy is skipped and B's is
            // taken. If neither holds it, the first line, A, supplies it.
            if (holder ? holder != &l : &l != lines.front())
                continue;
            AutoDay a;
            a.resultId = d.resultId;
            a.staffNo = l.staffNo;
            a.day = d.date;
            a.status = d.status;
            a.processed = d.processed;
            a.nightShift = d.nightShift;
            a.lateMinutes = d.lateMinutes;
            a.earlyLeaveMinutes = d.earlyLeaveMinutes;
            a.overtimeHours = d.overtimeHours;
            a.overtimeKind = d.overtimeKind;
            a.punchCount = d.punchCount;
            a.scheduled = d.scheduled();
            a.noActualTimes = !d.actualStart.isValid() && !d.actualEnd.isValid();
            // A shift from 08:00 to 16:30 with a break of 0.5 hours gives 8 hours. An unscheduled
            // day keeps the default of AutoDay.
            if (d.scheduled())
                a.shiftHours = std::max(0.0, d.scheduledStart.secsTo(d.scheduledEnd) / 3600.0 - sheet.tolerances.breakHours);
            days.push_back(a);
        }
    return days;
}

// Returns the result IDs of the days it settled. A day for which the settings yield no item is not
// among them and stays unprocessed.
std::vector<qint64> RunAutomaticProcessing(Database& db, const AttendanceSheet& sheet, const ClerkUser& clerk,
                                           const AutoSettings& s,
                                           const ItemUnitMap& units, const std::vector<AutoDay>& days,
                                           const QDate& today, const QString& issuer, const QDateTime& now)
{
    QHash<QString, std::vector<const SheetLine*>> linesOf;
    for (const SheetLine& l : sheet.lines)
        linesOf[l.staffNo].push_back(&l);
    // A day of the sheet's employee that none of his lines holds is another sheet's.
    const auto held = [&](const AutoDay& d) {
        const auto it = linesOf.constFind(d.staffNo);
        return it == linesOf.cend() ||
               std::any_of(it->begin(), it->end(), [&](const SheetLine* l) { return l->memberOn(d.day); });
    };
    // The membership row of the line holding the day: a result matched for another one is not settled here.
    const auto memberOf = [&](const AutoDay& d) {
        // Zero means that no line of the sheet holds the day, and the UPDATE below then leaves the
        // member out of its condition.
        const auto it = linesOf.constFind(d.staffNo);
        const SheetLine* l = it == linesOf.cend() ? nullptr : LineHoldingDay(*it, d.day);
        return l ? l->memberId : qint64(0);
    };
    std::vector<const AutoDay*> candidates;
    std::vector<qint64> ids;
    std::vector<StaffDay> touched;
    for (const AutoDay& d : days) {
        // A day qualifies with a stored result, not yet processed and not in the future, if it is
        // a night shift or has a non-zero status. The rest are passed over silently.
        if (d.resultId == 0 || d.processed || d.day > today || !(d.nightShift || d.status != 0) || !held(d))
            continue;
        candidates.push_back(&d);
        ids.push_back(d.resultId);
        touched.push_back({d.staffNo, d.day});
    }
    {
        // Refuse the whole run at once when the sheet or one of its days may not be changed.
        Transaction check(db);
        RequireDaysWritable(db, sheet, clerk, today);
        RequireDaysOpen(db, touched);
        check.commit();
    }
    const std::map<qint64, QSet<QString>> heldCodes = ItemCodesOfDays(db, ids);
    std::vector<qint64> done;
    for (const AutoDay* d : candidates) {
        const auto h = heldCodes.find(d->resultId);
        const QSet<QString> codes = h == heldCodes.end() ? QSet<QString>() : h->second;
        const std::vector<PendingItem> items = CollectAutoItems(s, units, *d, codes);
        if (items.empty())
            continue;
        // Each day has its own transaction, so the days already committed stay settled when a
        // later one throws.
        Transaction tx(db);
        RequireDaysWritable(db, sheet, clerk, today);
        // A sheet holding the day may have been submitted since the check above.
        RequireDaysOpen(db, {{d->staffNo, d->day}});
        const qint64 member = memberOf(*d);
        // The condition on 已处理 makes this the claim on the day: of two runs at once only one
        // changes the row, and the other gets a count of 0 and adds no items. It has to come
        // before the inserts.
        if (db.exec(QStringLiteral("UPDATE 考勤机数据匹配信息 SET 已处理 = 1 WHERE ID = ? AND 已处理 = 0 AND 工号 = ? "
                                   "AND (? = 0 OR 成员ID IS NULL OR 成员ID = ?)"),
                    {d->resultId, d->staffNo, member, member}) != 1)
            continue;  // settled meanwhile elsewhere, gone, or matched for another line since
        // Two normal items give a single row in the branch below, while a normal item next to a
        // late item leaves only the late one.
        const bool onlyNormal = std::all_of(items.begin(), items.end(), [](const PendingItem& p) { return p.code == kItemNormal; });
        const QString insert = QStringLiteral("INSERT INTO 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号, 数量, 单位, 签发调休单, 情况说明, "
                                              "调休单编号) VALUES (?, ?, ?, ?, ?, ?, ?)");
        if (onlyNormal) {
            // A day that already has items gets no normal row beside them but is still marked as
            // processed.
            if (codes.isEmpty())
                db.exec(insert, {d->resultId, kItemNormal, 1, QVariant(), 0, kAutoProcessedRemark, QVariant()});
        } else {
            for (const PendingItem& p : items) {
                if (p.code == kItemNormal)
                    continue;
                // The slip is issued in the day's transaction, so the slip and the item row that
                // carries its number are committed together.
                QVariant number;
                if (p.slip)
                    number = IssueAutomaticSlip(db, d->staffNo, d->overtimeHours, d->day, issuer, now).number;
                db.exec(insert, {d->resultId, p.code, p.quantity, p.unit.isEmpty() ? QVariant() : QVariant(p.unit),
                                 p.slip ? 1 : 0, kAutoProcessedRemark, number});
            }
        }
        tx.commit();
        done.push_back(d->resultId);
    }
    return done;
}
