// The department tree every screen shows: each open department under its current superior.
//
// A department's tree superior is the 上级部门编号 of its 上级部门new row with the latest 起始日期; when two
// rows share that date the open one wins, then the later row. A department without a row, or whose
// superior is empty, is a root. Departments whose superior is not an open department of the tree (ended,
// missing, or a loop of superiors) are left out, with everything below them.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

class Database;

// One open department and its tree superior.
struct DepartmentLink {
    QString code;
    QString name;
    QString superior;      // empty for a root
    qint64 position = 0;   // 显示协调位置; Null reads 0
};

// How siblings are ordered; every order ends in the code so that the tree is the same every time.
enum class SiblingOrder {
    DisplayPosition,  // 显示协调位置, then length and code
    Code,             // the code as text
    LengthThenCode,   // the code's length, then the code
};

struct DepartmentTreeEntry {
    int link = -1;    // index into links()
    int parent = -1;  // index into entries() of the parent node, -1 for a root
    int depth = 0;    // 0 for a root
};

class DepartmentTree {
public:
    DepartmentTree() = default;

    // Reads the open departments and their tree superiors in one statement and builds the tree.
    static DepartmentTree Load(Database& db, SiblingOrder order);
    // The open departments with their tree superiors, in no particular order.
    static std::vector<DepartmentLink> LoadLinks(Database& db);
    // Builds the tree from links (a code given twice counts once); linear apart from sorting siblings.
    static DepartmentTree Build(std::vector<DepartmentLink> links, SiblingOrder order);

    const std::vector<DepartmentLink>& links() const { return links_; }
    // Nodes depth first, siblings in order, every parent before its children.
    const std::vector<DepartmentTreeEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    // Index into entries() of the department's node, -1 when it is not in the tree.
    int entryOf(const QString& code) const;
    const DepartmentLink& linkOf(int entry) const { return links_[static_cast<size_t>(entries_[static_cast<size_t>(entry)].link)]; }
    // Whether the department is ancestor itself or lies below it in the tree.
    bool isWithin(const QString& code, const QString& ancestor) const;
    // The codes of the department and of every department below it, the department first.
    std::vector<QString> subtree(const QString& code) const;
    // Index into entries() of each child of a node, in sibling order; -1 lists the roots.
    std::vector<int> children(int entry) const;

private:
    std::vector<DepartmentLink> links_;
    std::vector<DepartmentTreeEntry> entries_;
    std::vector<int> end_;             // per entry: one past its last descendant
    QHash<QString, int> entryByCode_;
};
