// The lookup lists (编辑列表信息): one table, one kind per list; entries are unique within their kind.
#pragma once

#include <QString>

#include <vector>

class Database;

struct LookupTab {
    QString caption;  // the tab's caption
    QString kind;     // the Index_Text its entries are stored under
};
// The fourteen lists the personnel-parameter screen edits, in tab order.
const std::vector<LookupTab>& LookupTabs();

struct LookupEntry {
    qint64 id = 0;
    QString text;
    qint64 revision = 0;  // 修订号 as read; a change or deletion refuses an entry changed since
};
// The entries of a kind, in the order they were made.
std::vector<LookupEntry> LookupEntries(Database& db, const QString& kind);

// Adds the value (trimmed) to the kind; refuses an empty value ("请输入内容！") and one the kind already
// holds ("新增信息已存在！"). Returns the new ID.
qint64 AddLookupEntry(Database& db, const QString& kind, const QString& value);
// Changes an entry's text; the duplicate check includes the entry itself, so its own unchanged text is
// refused as well. Throws when the entry was deleted or changed since it was read at revision.
void UpdateLookupEntry(Database& db, qint64 id, qint64 revision, const QString& kind, const QString& value);
// Throws when the entry was deleted or changed since it was read at revision (the question named its old text).
void DeleteLookupEntry(Database& db, qint64 id, qint64 revision);
