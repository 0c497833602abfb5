/*
 * Turns the departments' superior links into a tree stored as flat preorder arrays. Load reads one
 * link per open department through LoadLinks and passes them to Build, which sorts siblings and
 * lays the tree out depth first. Queries look a code up in entryByCode_ and then work on ranges of
 * entries bounded by end_, so a subtree is a run of neighbours and needs no recursion. An entry
 * number is a place in that run, not a place in links_.
 */
#include "organisation/DepartmentTree.h"

#include "organisation/OrgCommon.h"
#include "platform/Database.h"

#include <algorithm>

namespace {

// CodeLess puts shorter codes first, so "9" comes before "10"; SiblingOrder::Code compares plain
// text and gives "10" before "9".
bool siblingLess(const DepartmentLink& a, const DepartmentLink& b, SiblingOrder order)
{
    switch (order) {
    case SiblingOrder::DisplayPosition:
        if (a.position != b.position)
            return a.position < b.position;
        return CodeLess(a.code, b.code);
    case SiblingOrder::Code:
        return a.code < b.code;
    case SiblingOrder::LengthThenCode:
        return CodeLess(a.code, b.code);
    }
    return false;
}

// The order of two link starts (-1, 0, 1); they come as date-times or as their ISO text, alike per engine.
int compareStarts(const QVariant& a, const QVariant& b)
{
    // A missing start sorts before any real one, and two missing starts tie, so a dated link beats
    // an undated one.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString());
    const QDateTime x = DateTimeOf(a), y = DateTimeOf(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

std::vector<DepartmentLink> DepartmentTree::LoadLinks(Database& db)
{
    // Every link of every open department; the one that counts is kept: the latest start, the open row
    // on a tie, then the later row. Read by position: this runs for every tree of every screen. Only
    // whether a link is open is read, not its end: each timestamp read costs a conversion.
    static const QString sql = QStringLiteral(
        "SELECT d.职能部门编号, d.职能部门名称, d.显示协调位置, l.上级部门编号, l.起始日期, "
        "CASE WHEN l.终止日期 IS NULL THEN 1 ELSE 0 END, l.ID "
        "FROM 职能部门new d LEFT JOIN 上级部门new l ON l.职能部门编号 = d.职能部门编号 "
        "WHERE d.终止日期 IS NULL");
    // One Best per entry of links, at the same index: what the link kept so far won with.
    struct Best {
        QVariant start;
        bool open = false;
        qint64 id = -1;
    };
    std::vector<DepartmentLink> links;
    std::vector<Best> best;
    QHash<QString, int> index;
    db.forEach(sql, {}, [&](const SqlRow& r) {
        const QString code = TextOf(r.value(0));
        // A department without any link comes through the LEFT JOIN as a single row with Null link
        // columns. It takes id -1 and has no rival row.
        const Best candidate{r.value(4), IntegerOf(r.value(5)) != 0, r.value(6).isNull() ? -1 : IntegerOf(r.value(6))};
        const auto it = index.constFind(code);
        if (it == index.constEnd()) {
            index.insert(code, static_cast<int>(links.size()));
            links.push_back(DepartmentLink{code, TextOf(r.value(1)), TextOf(r.value(3)), IntegerOf(r.value(2))});
            best.push_back(candidate);
            return;
        }
        Best& b = best[static_cast<size_t>(*it)];
        const int c = compareStarts(candidate.start, b.start);
        // False sorts below true, so on equal starts an open link with ID 5 stays ahead of an
        // ended one with ID 9. The ID decides only when both are open or both ended.
        if (c < 0 || (c == 0 && (candidate.open < b.open || (candidate.open == b.open && candidate.id < b.id))))
            return;
        b = candidate;
        // Only the superior comes from the link row; code, name and position belong to the
        // department and are the same on each of its rows.
        links[static_cast<size_t>(*it)].superior = TextOf(r.value(3));
    });
    return links;
}

DepartmentTree DepartmentTree::Load(Database& db, SiblingOrder order)
{
    return Build(LoadLinks(db), order);
}

// Works in three passes: drop repeated codes, sort each department under its superior, then walk
// from the roots to number the entries.
DepartmentTree DepartmentTree::Build(std::vector<DepartmentLink> links, SiblingOrder order)
{
    DepartmentTree tree;
    QHash<QString, int> byCode;
    byCode.reserve(static_cast<qsizetype>(links.size()));
    tree.links_.reserve(links.size());
    for (DepartmentLink& l : links) {
        // The first link given for a code wins; later ones are dropped, so an index in byCode fits
        // exactly one link.
        if (byCode.contains(l.code))
            continue;
        byCode.insert(l.code, static_cast<int>(tree.links_.size()));
        tree.links_.push_back(std::move(l));
    }
    const int n = static_cast<int>(tree.links_.size());

    std::vector<int> roots;
    std::vector<std::vector<int>> kids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const DepartmentLink& l = tree.links_[static_cast<size_t>(i)];
        if (l.superior.isEmpty()) {
            roots.push_back(i);
            continue;
        }
        // A superior that is not among the links, or is the department itself, makes it neither
        // root nor child. It and everything below it then stay out of the tree.
        const auto it = byCode.constFind(l.superior);
        if (it != byCode.constEnd() && *it != i)
            kids[static_cast<size_t>(*it)].push_back(i);
    }
    const auto less = [&](int a, int b) {
        return siblingLess(tree.links_[static_cast<size_t>(a)], tree.links_[static_cast<size_t>(b)], order);
    };
    std::sort(roots.begin(), roots.end(), less);
    for (auto& k : kids)
        std::sort(k.begin(), k.end(), less);

    // Depth first from the roots only: a loop of superiors is never reached, so it is left out.
    struct Pending {
        int link;
        int parent;
        int depth;
    };
    std::vector<Pending> stack;
    std::vector<char> placed(static_cast<size_t>(n), 0);
    // Pushed in reverse because the stack hands back the last one first; this way the smallest
    // root, and below the smallest child, is numbered first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, -1, 0});
    tree.entries_.reserve(static_cast<size_t>(n));
    tree.entryByCode_.reserve(n);
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        if (placed[static_cast<size_t>(p.link)])
            continue;
        placed[static_cast<size_t>(p.link)] = 1;
        // Taken before the push, so it is the index the new entry is about to get; the children
        // carry it as their parent.
        const int entry = static_cast<int>(tree.entries_.size());
        tree.entries_.push_back({p.link, p.parent, p.depth});
        tree.entryByCode_.insert(tree.links_[static_cast<size_t>(p.link)].code, entry);
        const auto& k = kids[static_cast<size_t>(p.link)];
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            stack.push_back({*it, entry, p.depth + 1});
    }

    // Preorder: a node's subtree is the run of entries up to end_.
    const int count = static_cast<int>(tree.entries_.size());
    tree.end_.resize(static_cast<size_t>(count));
    for (int e = 0; e < count; ++e)
        tree.end_[static_cast<size_t>(e)] = e + 1;
    // Children stand after their parent, so going backwards each end is final before it is passed
    // up. For A with child B, B with child C, then a root D, the ends start as 1, 2, 3, 4 and
    // finish as 3, 3, 3, 4.
    for (int e = count - 1; e >= 0; --e) {
        const int parent = tree.entries_[static_cast<size_t>(e)].parent;
        if (parent >= 0)
            tree.end_[static_cast<size_t>(parent)] =
                std::max(tree.end_[static_cast<size_t>(parent)], tree.end_[static_cast<size_t>(e)]);
    }
    return tree;
}

int DepartmentTree::entryOf(const QString& code) const
{
    return entryByCode_.value(code, -1);
}

// A department counts as within itself. An unknown code is entry -1 and fails either the first or
// the second test.
bool DepartmentTree::isWithin(const QString& code, const QString& ancestor) const
{
    const int a = entryOf(ancestor);
    const int c = entryOf(code);
    return a >= 0 && c >= a && c < end_[static_cast<size_t>(a)];
}

// The department itself comes first, then all below it in display order; an unknown code gives an
// empty list.
std::vector<QString> DepartmentTree::subtree(const QString& code) const
{
    std::vector<QString> out;
    const int e = entryOf(code);
    if (e < 0)
        return out;
    for (int i = e; i < end_[static_cast<size_t>(e)]; ++i)
        out.push_back(linkOf(i).code);
    return out;
}

// A negative entry asks for the top level. Otherwise the first child is the next entry, and
// jumping to each child's end skips its descendants and lands on the next sibling.
std::vector<int> DepartmentTree::children(int entry) const
{
    std::vector<int> out;
    if (entry < 0) {
        for (int e = 0; e < static_cast<int>(entries_.size()); e = end_[static_cast<size_t>(e)])
            out.push_back(e);
        return out;
    }
    for (int c = entry + 1; c < end_[static_cast<size_t>(entry)]; c = end_[static_cast<size_t>(c)])
        out.push_back(c);
    return out;
}
