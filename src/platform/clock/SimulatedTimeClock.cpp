/*
 * Plays attendance clocks in memory, standing in for the device, and keeps them between runs in a
 * JSON state file. Each device call but close() first asks scripted() whether it must fail; calls
 * addressed to a machine then go through reach(), which finds the clock on the port open() chose,
 * and only then act on it. Changes set dirty_, and writeState() writes nothing without it. Some
 * calls save at once, others leave the write to a later save, close() or the destructor. The setup
 * methods need no open port and meet no scripted failure.
 */
#include "platform/clock/SimulatedTimeClock.h"

#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "platform/TextLines.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <random>

namespace {

// The position of a name is its ClockCall value: callOf() and callName() cast between the two, so
// the order must follow the enum. The names are also written to the state file; after a rename,
// load() skips failures stored under the old one.
const char* const kCallNames[] = {"Open",      "Link",      "Initialise", "Renumber",  "WriteTime", "ReadTime",
                                  "PunchCount", "ReadPunch", "ClearPunch", "ReadCard", "ClearUsers", "WriteUser"};

constexpr int kCallCount = static_cast<int>(sizeof(kCallNames) / sizeof(kCallNames[0]));

// Case is ignored, so a state file edited by hand may say "clearpunch". An unknown name gives
// nullopt, and load() then skips that failure.
std::optional<ClockCall> callOf(const QString& name)
{
    for (int i = 0; i < kCallCount; ++i)
        if (name.compare(QLatin1String(kCallNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<ClockCall>(i);
    return std::nullopt;
}

// Shared by punch files and the state file, so changing it makes the times already stored
// unreadable. It holds whole seconds: a fraction in a punch time is lost on saving.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

QString SimulatedTimeClock::callName(ClockCall call)
{
    return QLatin1String(kCallNames[static_cast<int>(call)]);
}

// An empty path means a clock without a file: it starts with no clocks and is never written. An
// existing file wins over the settings, which are read only when there is none yet; the state
// built from them is saved at once, so the next start loads it.
SimulatedTimeClock::SimulatedTimeClock(QString stateFile) : stateFile_(std::move(stateFile))
{
    if (stateFile_.isEmpty())
        return;
    if (QFile::exists(stateFile_)) {
        load();
        return;
    }
    // A new demo clock: one clock, the punches and cards the settings name.
    addClock(1, 1);
    const QString punchFile = SettingsStore::Get(QStringLiteral("TimeClock"), QStringLiteral("SimulatedPunchFile"));
    if (!punchFile.isEmpty()) {
        try {
            loadPunches(1, 1, punchFile);
        } catch (const AppError&) {
            // A bad demo file leaves the clock empty; loading it by hand reports the line.
        }
    }
    const QString cards = SettingsStore::Get(QStringLiteral("TimeClock"), QStringLiteral("SimulatedCards"));
    for (const QString& c : cards.split(u',', Qt::SkipEmptyParts))
        queueCard(c.trimmed());
    dirty_ = true;
    save();
}

// Writes what calls that only set dirty_, such as clearPunch() or addPunch(), left unsaved.
SimulatedTimeClock::~SimulatedTimeClock()
{
    // The device may outlive the application object: no message box here.
    if (const QString failure = writeState(); !failure.isEmpty())
        qWarning("%s", qUtf8Printable(failure));
}

// A clock already there keeps its punches, users and time, so callers may use this to make sure
// one exists before find().
void SimulatedTimeClock::addClock(int port, int machine)
{
    if (find(port, machine))
        return;
    Clock c;
    c.port = port;
    c.machine = machine;
    clocks_.push_back(std::move(c));
    dirty_ = true;
}

void SimulatedTimeClock::addPunch(int port, int machine, const QString& cardCode, const QDateTime& time)
{
    addClock(port, machine);
    find(port, machine)->punches.push_back({cardCode, time});
    dirty_ = true;
}

// Appends the punches of a file with lines such as "1A2B3C4D,2011-03-01 08:00:00"; blank lines are
// skipped and the code may be in lower case. Punches are neither sorted nor checked for
// duplicates.
void SimulatedTimeClock::loadPunches(int port, int machine, const QString& path)
{
    TextLineReader lines(path, QStringLiteral("模拟考勤机打卡文件"));
    // Collected apart from the clock, so that a bad line throws before anything is added: a file
    // is taken whole or not at all.
    std::vector<ClockPunch> read;
    QString line;
    while (lines.next(line)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(u',');
        const QString where = lines.where();
        if (parts.size() != 2)
            throw AppError(where + QStringLiteral("应为“卡号,时间”两项"));
        const QString code = parts[0].trimmed().toUpper();
        if (!IsClockCardCode(code))
            throw AppError(where + QStringLiteral("卡号应为8位十六进制数字"));
        const QDateTime t = QDateTime::fromString(parts[1].trimmed(), kTimeFormat);
        if (!t.isValid())
            throw AppError(where + QStringLiteral("时间格式应为 yyyy-MM-dd hh:mm:ss"));
        read.push_back({code, t});
    }
    addClock(port, machine);
    Clock* c = find(port, machine);
    c->punches.insert(c->punches.end(), read.begin(), read.end());
    dirty_ = true;
}

// The seed fixes the jitter, so the same arguments repeat the same punches with the same standard
// library. They are stored by day, then card, then punch, hence not in time order across cards.
// Returns how many were added.
int SimulatedTimeClock::generatePunches(int port, int machine, const QStringList& cards, const QDate& first, int days,
                                        int punchesPerDay, std::uint32_t seed)
{
    addClock(port, machine);
    Clock* c = find(port, machine);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> jitter(0, 59 * 60);
    int n = 0;
    for (int d = 0; d < days; ++d)
        for (const QString& card : cards)
            for (int p = 0; p < punchesPerDay; ++p) {
                // Spread over the working day: from 07:00, one punch every few hours.
                const int secs = 7 * 3600 + p * (10 * 3600 / std::max(1, punchesPerDay)) + jitter(gen);
                c->punches.push_back({card, QDateTime(first.addDays(d), QTime(0, 0)).addSecs(secs)});
                ++n;
            }
    dirty_ = true;
    return n;
}

// Cards wait in one queue for all ports; readCard() hands them out in the order queued.
void SimulatedTimeClock::queueCard(const QString& code)
{
    cards_ << code;
    dirty_ = true;
}

void SimulatedTimeClock::failOnce(ClockCall call, int code)
{
    failures_.push_back({call, code, Failure::Mode::Once, 0});
}

void SimulatedTimeClock::failAlways(ClockCall call, int code)
{
    failures_.push_back({call, code, Failure::Mode::Always, 0});
}

// k counts calls of this kind from 1, including those made before the failure was added: with k =
// 3 on a fresh count, two calls pass and the third and later ones fail.
void SimulatedTimeClock::failFrom(ClockCall call, int code, int k)
{
    failures_.push_back({call, code, Failure::Mode::From, k});
}

// The counts go too, so a failFrom() added afterwards counts from the next call.
void SimulatedTimeClock::clearFailures()
{
    failures_.clear();
    calls_.clear();
}

// Counts the call and returns the code it must fail with. The first failure in the list that
// applies wins: a Once added before an Always for the same call gives its code first, the Always
// from then on. A From whose k is not reached lets later entries decide. Callers test the result
// as a condition, which relies on Ok being 0.
int SimulatedTimeClock::scripted(ClockCall call)
{
    const int n = ++calls_[call];
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->call != call)
            continue;
        if (it->mode == Failure::Mode::Once) {
            // Copied before erase() destroys the entry.
            const int code = it->code;
            failures_.erase(it);
            return code;
        }
        if (it->mode == Failure::Mode::Always || n >= it->k)
            return it->code;
    }
    return ClockResult::Ok;
}

SimulatedTimeClock::Clock* SimulatedTimeClock::find(int port, int machine)
{
    for (Clock& c : clocks_)
        if (c.port == port && c.machine == machine)
            return &c;
    return nullptr;
}

const SimulatedTimeClock::Clock* SimulatedTimeClock::find(int port, int machine) const
{
    for (const Clock& c : clocks_)
        if (c.port == port && c.machine == machine)
            return &c;
    return nullptr;
}

// Sets clock exactly when it returns Ok. Without an open port the answer is PortFailure, whatever
// the machine; with one, a number no clock there has is WrongMachine.
int SimulatedTimeClock::reach(int machine, Clock*& clock)
{
    clock = nullptr;
    if (port_ == 0)
        return ClockResult::PortFailure;
    clock = find(port_, machine);
    return clock ? ClockResult::Ok : ClockResult::WrongMachine;
}

int SimulatedTimeClock::open(int port)
{
    // Dropped first, so a failed open leaves no port open, not the previous one.
    port_ = 0;
    if (const int r = scripted(ClockCall::Open))
        return r;
    for (const Clock& c : clocks_)
        if (c.port == port) {
            port_ = port;
            return ClockResult::Ok;
        }
    return ClockResult::PortFailure;
}

void SimulatedTimeClock::close()
{
    port_ = 0;
    save();
}

// Only checks that the machine answers; nothing is remembered, and the other calls do not depend
// on it.
int SimulatedTimeClock::link(int machine)
{
    if (const int r = scripted(ClockCall::Link))
        return r;
    Clock* c = nullptr;
    return reach(machine, c);
}

// Empties the clock and makes it machine 1, the number later calls must use; its time offset
// stays.
int SimulatedTimeClock::initialise(int machine)
{
    if (const int r = scripted(ClockCall::Initialise))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    // Two clocks with one number on a port would leave the second out of reach, as find() returns
    // the first match.
    if (machine != 1 && find(c->port, 1))
        return ClockResult::ReceiveError;
    c->punches.clear();
    c->firstPunch = 0;
    c->users.clear();
    c->machine = 1;
    dirty_ = true;
    save();
    return ClockResult::Ok;
}

int SimulatedTimeClock::renumber(int machine, int newMachine)
{
    if (const int r = scripted(ClockCall::Renumber))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    // A clock may be given its own number again, but not one another clock on the port has.
    if (newMachine < 1 || newMachine > 255 || (newMachine != machine && find(c->port, newMachine)))
        return ClockResult::ReceiveError;
    c->machine = newMachine;
    dirty_ = true;
    save();
    return ClockResult::Ok;
}

int SimulatedTimeClock::writeTime(int machine, const QByteArray& record)
{
    if (const int r = scripted(ClockCall::WriteTime))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    const QDateTime t = DecodeClockTimeWritten(record);
    if (!t.isValid())
        return ClockResult::ReceiveError;
    // Kept as a difference from the computer's time, so the clock runs on: set 10 minutes ahead,
    // it stores 600 and still reads 10 minutes ahead an hour later.
    c->offsetSecs = QDateTime::currentDateTime().secsTo(t);
    dirty_ = true;
    save();
    return ClockResult::Ok;
}

int SimulatedTimeClock::readTime(int machine, QByteArray& record)
{
    if (const int r = scripted(ClockCall::ReadTime))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    record = EncodeClockTimeRead(QDateTime::currentDateTime().addSecs(c->offsetSecs));
    return ClockResult::Ok;
}

int SimulatedTimeClock::punchCount(int machine, int& count)
{
    if (const int r = scripted(ClockCall::PunchCount))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    // Punches before firstPunch are cleared ones not yet dropped from memory.
    count = static_cast<int>(c->punches.size() - c->firstPunch);
    return ClockResult::Ok;
}

// Returns the oldest uncleared punch and leaves it there: reading again gives the same one until
// clearPunch() succeeds. With none left the answer is ReceiveError.
int SimulatedTimeClock::readPunch(int machine, QByteArray& record)
{
    if (const int r = scripted(ClockCall::ReadPunch))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    if (c->firstPunch >= c->punches.size())
        return ClockResult::ReceiveError;
    const ClockPunch& p = c->punches[c->firstPunch];
    record = EncodeClockEvent(p.cardCode, p.time);
    return ClockResult::Ok;
}

// Moves past the punch readPunch() returns; with none left it still answers Ok. It only sets
// dirty_, as saving here would rewrite the whole file for each punch of a long reading.
int SimulatedTimeClock::clearPunch(int machine)
{
    if (const int r = scripted(ClockCall::ClearPunch))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    if (c->firstPunch < c->punches.size())
        ++c->firstPunch;
    // Cleared punches are dropped in batches so a long reading stays linear.
    if (c->firstPunch >= 4096 && c->firstPunch * 2 >= c->punches.size()) {
        // With 10000 punches the first drop comes after 5000 clears and the next after 4096 more;
        // the last 904 stay below the limit. A drop never moves more punches than it removes.
        c->punches.erase(c->punches.begin(), c->punches.begin() + static_cast<std::ptrdiff_t>(c->firstPunch));
        c->firstPunch = 0;
    }
    dirty_ = true;
    return ClockResult::Ok;
}

// Goes by the port given, not the one open() chose, so no open port is needed. An empty queue
// answers TimeOut, as if no card had been presented.
int SimulatedTimeClock::readCard(int port, QString& code)
{
    if (const int r = scripted(ClockCall::ReadCard))
        return r;
    bool known = false;
    for (const Clock& c : clocks_)
        known = known || c.port == port;
    if (!known)
        return ClockResult::PortFailure;
    if (cards_.isEmpty())
        return ClockResult::TimeOut;
    code = cards_.takeFirst();
    dirty_ = true;
    save();
    return ClockResult::Ok;
}

int SimulatedTimeClock::clearUsers(int machine)
{
    if (const int r = scripted(ClockCall::ClearUsers))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    c->users.clear();
    dirty_ = true;
    return ClockResult::Ok;
}

// Records may come in any order: writing index 5 to an empty list makes six entries, the first
// five empty. Saving is left for later, since a list is sent record by record.
int SimulatedTimeClock::writeUser(int machine, int index, const QByteArray& record)
{
    if (const int r = scripted(ClockCall::WriteUser))
        return r;
    Clock* c = nullptr;
    if (const int r = reach(machine, c))
        return r;
    if (index < 0 || index > 65535 || record.size() != kClockUserSize)
        return ClockResult::ReceiveError;
    if (c->users.size() <= static_cast<size_t>(index))
        c->users.resize(static_cast<size_t>(index) + 1);
    c->users[static_cast<size_t>(index)] = record;
    dirty_ = true;
    return ClockResult::Ok;
}

std::vector<ClockPunch> SimulatedTimeClock::punches(int port, int machine) const
{
    const Clock* c = find(port, machine);
    if (!c)
        return {};
    return {c->punches.begin() + static_cast<std::ptrdiff_t>(c->firstPunch), c->punches.end()};
}

std::vector<QByteArray> SimulatedTimeClock::userRecords(int port, int machine) const
{
    const Clock* c = find(port, machine);
    return c ? c->users : std::vector<QByteArray>{};
}

// Decodes the user list up to its end record; whatever lies behind that is ignored. endCount
// receives the count the end record carries, or -1 when there is no such record or no such clock.
std::vector<ClockUser> SimulatedTimeClock::readBackUsers(int port, int machine, int* endCount) const
{
    std::vector<ClockUser> out;
    if (endCount)
        *endCount = -1;
    for (const QByteArray& r : userRecords(port, machine)) {
        if (IsClockEndOfList(r)) {
            // Through unsigned char, since a plain char may be signed and a count of 200 would
            // then read as -56.
            if (endCount)
                *endCount = static_cast<unsigned char>(r[7]);
            break;
        }
        out.push_back(DecodeClockUser(r));
    }
    return out;
}

QDateTime SimulatedTimeClock::clockTime(int port, int machine) const
{
    const Clock* c = find(port, machine);
    return c ? QDateTime::currentDateTime().addSecs(c->offsetSecs) : QDateTime();
}

// Fills the lists directly, not through addClock() or queueCard(), so that loading alone does not
// mark the state as changed. firstPunch stays 0, because cleared punches are never written.
void SimulatedTimeClock::load()
{
    QFile f(stateFile_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    for (const QJsonValue& v : root.value(QStringLiteral("clocks")).toArray()) {
        const QJsonObject o = v.toObject();
        Clock c;
        c.port = o.value(QStringLiteral("port")).toInt(1);
        c.machine = o.value(QStringLiteral("machine")).toInt(1);
        c.offsetSecs = static_cast<qint64>(o.value(QStringLiteral("offset")).toDouble());
        for (const QJsonValue& p : o.value(QStringLiteral("punches")).toArray()) {
            const QJsonArray a = p.toArray();
            c.punches.push_back({a.at(0).toString(), QDateTime::fromString(a.at(1).toString(), kTimeFormat)});
        }
        for (const QJsonValue& u : o.value(QStringLiteral("users")).toArray())
            c.users.push_back(QByteArray::fromHex(u.toString().toLatin1()));
        clocks_.push_back(std::move(c));
    }
    for (const QJsonValue& v : root.value(QStringLiteral("cards")).toArray())
        cards_ << v.toString();
    // Failures by script: {"call": "ClearPunch", "code": 3, "mode": "once|always|from", "k": 3}.
    for (const QJsonValue& v : root.value(QStringLiteral("failures")).toArray()) {
        const QJsonObject o = v.toObject();
        const auto call = callOf(o.value(QStringLiteral("call")).toString());
        const int code = o.value(QStringLiteral("code")).toInt();
        // A missing code reads as 0, which would mean success, so it is skipped like other codes
        // outside 1 to 4.
        if (!call || code < 1 || code > 4)
            continue;
        // A missing or unknown mode counts as "once".
        const QString mode = o.value(QStringLiteral("mode")).toString();
        if (mode == QStringLiteral("always"))
            failAlways(*call, code);
        else if (mode == QStringLiteral("from"))
            failFrom(*call, code, std::max(1, o.value(QStringLiteral("k")).toInt(1)));
        else
            failOnce(*call, code);
    }
}

// Shows one message for a run of failed writes: the flag stays set until a save no longer fails,
// and then a new failure is shown again.
void SimulatedTimeClock::save()
{
    const QString failure = writeState();
    if (failure.isEmpty() || failureShown_) {
        failureShown_ = !failure.isEmpty();
        return;
    }
    // Set before the box opens, so that a save made while it is up does not open another.
    failureShown_ = true;
    Dialogs::Message(failure, MsgButtons::Ok, MsgIcon::Critical);
}

// Returns the failure text, empty when written or when there was nothing to write. dirty_ is
// cleared only after the write succeeds, so a failed one is tried again at the next save.
QString SimulatedTimeClock::writeState()
{
    if (stateFile_.isEmpty() || !dirty_)
        return {};
    QJsonArray clocks;
    for (const Clock& c : clocks_) {
        QJsonObject o;
        o.insert(QStringLiteral("port"), c.port);
        o.insert(QStringLiteral("machine"), c.machine);
        o.insert(QStringLiteral("offset"), static_cast<double>(c.offsetSecs));
        QJsonArray punches;
        for (size_t i = c.firstPunch; i < c.punches.size(); ++i)
            punches.append(QJsonArray{c.punches[i].cardCode, c.punches[i].time.toString(kTimeFormat)});
        o.insert(QStringLiteral("punches"), punches);
        QJsonArray users;
        for (const QByteArray& u : c.users)
            users.append(QString::fromLatin1(u.toHex()));
        o.insert(QStringLiteral("users"), users);
        clocks.append(o);
    }
    QJsonArray failures;
    // Written in list order, which scripted() depends on. The call counts are not stored: after a
    // reload, a "from" with k = 3 lets two calls pass again.
    for (const Failure& f : failures_) {
        QJsonObject o;
        o.insert(QStringLiteral("call"), callName(f.call));
        o.insert(QStringLiteral("code"), f.code);
        o.insert(QStringLiteral("mode"), f.mode == Failure::Mode::Once     ? QStringLiteral("once")
                                         : f.mode == Failure::Mode::Always ? QStringLiteral("always")
                                                                           : QStringLiteral("from"));
        o.insert(QStringLiteral("k"), f.k);
        failures.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("clocks"), clocks);
    root.insert(QStringLiteral("cards"), QJsonArray::fromStringList(cards_));
    root.insert(QStringLiteral("failures"), failures);
    try {
        WriteWholeFile(stateFile_, QJsonDocument(root).toJson(QJsonDocument::Indented));
    } catch (const AppError& e) {
        return e.message();
    }
    dirty_ = false;
    return {};
}
