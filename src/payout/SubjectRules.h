// Pay items to accounting subjects: the rule book read by the payout confirmation and the bonus payout,
// the chart of accounts as a tree, and the rule editor's reads and writes. A category line may hold the
// wildcard kAnyCategory; no match gives kNoSubject.
#pragma once

#include "platform/Revision.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

class Database;

inline const QString kAnyCategory = QStringLiteral("全部（例外除外）");
inline const QString kNoSubject = QStringLiteral("未设置");

// Every rule expanded once into a map; the lookups then touch no database.
class SubjectRuleBook {
public:
    static SubjectRuleBook Load(Database& db);

    // One rule: its number, subject and lines (item codes, position-category codes, employee-category names).
    void addRule(int number, const QString& subject, const QStringList& items, const QStringList& postCategories,
                 const QStringList& staffCategories);

    // The subject of a cost of `item` for an employee of `staffCategory` on a post of `postCategory`:
    // both named; employee category with any position category; position category with any employee
    // category; both any. Within a level the lowest rule number. kNoSubject when nothing matches.
    QString subjectFor(const QString& item, const QString& staffCategory, const QString& postCategory) const;
    // The same without the level "position category with any employee category".
    QString subjectSkippingPostLevel(const QString& item, const QString& staffCategory,
                                     const QString& postCategory) const;

private:
    // (item lower-cased, employee category or wildcard, position category or wildcard) -> (number, subject)
    using Key = std::tuple<QString, QString, QString>;
    const QString* find(const QString& item, const QString& staff, const QString& post) const;
    std::map<Key, std::pair<int, QString>> rules_;
};

// The chart of accounts as a tree: parents from 上级科目代号 (trimmed; empty = top level).
struct SubjectRow {
    QString code;
    QString name;
    QString parentCode;
    bool budget = false;
};
struct SubjectNode {
    QString code;
    QString name;
    bool budget = false;
    int parent = -1;            // index into nodes; -1 at the top
    std::vector<int> children;  // in the order they were placed there
    QString text() const { return code + QLatin1Char(' ') + name; }
};
struct SubjectTree {
    std::vector<SubjectNode> nodes;  // in the order they were added
    std::vector<int> roots;
};
// Adds the rows ordered by code length, then code descending, and moves each under its parent in that
// order. A parent code naming no subject, or one that would close a loop, leaves the subject at the top.
SubjectTree BuildSubjectTree(std::vector<SubjectRow> rows);
SubjectTree LoadSubjectTree(Database& db);

// The rule editor's reads and writes. Heads and lines are listed also when their subject or position
// category is gone (names then empty), so that nothing hidden keeps a head from being deleted.
struct SubjectRuleHead {
    qint64 id = 0;
    int number = 0;  // 流水号
    QString subjectCode;
    QString subjectName;  // empty when the subject is gone
    QString remark;
};
std::vector<SubjectRuleHead> ReadSubjectRuleHeads(Database& db);
inline const QString kSubjectRuleChangedMessage = ChangedByOtherMessage(QStringLiteral("财务科目对应设置"));

// A list entry: its text and the stored line's ID (0 while not stored).
struct RuleEntry {
    QString text;
    qint64 id = 0;
};
struct RuleEntries {
    std::vector<RuleEntry> items;  // "code name"
    std::vector<RuleEntry> posts;  // "code name" (name empty when the category is gone)
    std::vector<RuleEntry> staff;  // the category name
};
RuleEntries ReadRuleEntries(Database& db, int number);

enum class RuleList { Items, Posts, Staff };
// Adds the entries with ID 0 under the rule, in one transaction; their IDs are set once it commits.
// Refuses a pay-item or position-category entry without a blank between code and name, and a rule deleted
// meanwhile.
void 工资项目保存(Database& db, int number, std::vector<RuleEntry>& entries);
void 岗位类别保存(Database& db, int number, std::vector<RuleEntry>& entries);
void 员工类别保存(Database& db, int number, std::vector<RuleEntry>& entries);
// Saves a rule's head (a new one when number is 0, numbered behind the unique index) and the new entries of
// its three lists in one transaction; returns the head. `opened` is the head as the list showed it: refused
// with kSubjectRuleChangedMessage, nothing written, when its subject or remark changed since.
SubjectRuleHead SaveSubjectRule(Database& db, int number, const QString& subjectCode, const QString& remark,
                                RuleEntries& entries, const std::optional<SubjectRuleHead>& opened = std::nullopt);
// Deletes a line; `listed` is its text as the list showed it: refused with kSubjectRuleChangedMessage,
// nothing deleted, when the stored line reads otherwise.
void DeleteRuleLine(Database& db, RuleList list, qint64 id, const std::optional<QString>& listed = std::nullopt);
// Refuses while the rule holds any line, shown or not ("请删除了所设置的对应关系后再删除").
void DeleteSubjectRule(Database& db, qint64 headId);
