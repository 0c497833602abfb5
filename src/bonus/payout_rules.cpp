/*
 * Connects the bonus payout with the budget accounts through one replaceable source. The source
 * yields a lookup for booking and a flat account list for the chooser, and the default one takes
 * them from the rule book and the subject tree. PayOutForm loads the lookup from the current
 * source and passes it to the overload that books the form.
 */
#include "bonus/SubjectSource.h"

#include "payout/SubjectRules.h"
#include "platform/AppError.h"


#include <memory>

namespace Bonus {

namespace {

SubjectSource& source()
{
    static SubjectSource s = PaymentSubjectSource();
    return s;
}

// Adds a node before its children, so a parent's index is always smaller than theirs, as
// FillAccountTree needs. A root with two leaves gives the parents -1, 0, 0.
void addAccounts(const SubjectTree& tree, int node, int parent, std::vector<AccountEntry>& out)
{
    const SubjectNode& n = tree.nodes[static_cast<size_t>(node)];
    out.push_back({n.code, n.name, n.budget, parent});
    const int self = static_cast<int>(out.size()) - 1;
    for (const int child : n.children)
        addAccounts(tree, child, self, out);
}

} // namespace

SubjectSource PaymentSubjectSource()
{
    SubjectSource s;
    s.loadRuleBook = [](Database& db) -> SubjectLookup {
        // The returned lambda shares ownership, so the book lives as long as any copy of the
        // lookup.
        const auto book = std::make_shared<const SubjectRuleBook>(SubjectRuleBook::Load(db));
        return [book](const QString& item, const QString& staffCategory, const QString& postCategory) {
            return book->subjectFor(item, staffCategory, postCategory);
        };
    };
    s.loadAccounts = [](Database& db) {
        const SubjectTree tree = LoadSubjectTree(db);
        std::vector<AccountEntry> out;
        out.reserve(tree.nodes.size());
        for (const int root : tree.roots)
            addAccounts(tree, root, -1, out);
        return out;
    };
    return s;
}

void SetSubjectSource(SubjectSource s)
{
    source() = std::move(s);
}

const SubjectSource& CurrentSubjectSource()
{
    return source();
}

int PayOutForm(Database& db, const QString& number, const QDate& today)
{
    // The one rule book of both payouts, loaded once for the whole form; asked only under the
    // employee-department choice.
    const SubjectLookup lookup = source().loadRuleBook
                                     ? source().loadRuleBook(db)
                                     : SubjectLookup([](const QString&, const QString&, const QString&) -> QString {
                                           // Throws when a line asks for an account, not before,
                                           // so forms under the other budget choices need no rule
                                           // book.
                                           throw AppError(kNoRuleBookMessage);
                                       });
    return PayOutForm(db, number, today, lookup);
}

} // namespace Bonus
