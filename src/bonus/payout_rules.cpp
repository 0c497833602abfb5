#include "bonus/SubjectSource.h"

#include "payroll/SubjectRules.h"
#include "platform/AppError.h"
#include "shell/TreeHelpers.h"

#include <QColor>
#include <QTreeWidget>

#include <memory>

namespace Bonus {

namespace {

constexpr int kNotChoosableRole = Qt::UserRole + 1;

SubjectSource& source()
{
    static SubjectSource s = PaymentSubjectSource();
    return s;
}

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
                                           throw AppError(kNoRuleBookMessage);
                                       });
    return PayOutForm(db, number, today, lookup);
}

void FillAccountTree(QTreeWidget* control, const std::vector<AccountEntry>& accounts)
{
    control->clear();
    std::vector<QTreeWidgetItem*> nodes;
    nodes.reserve(accounts.size());
    for (const AccountEntry& a : accounts) {
        QTreeWidgetItem* parent = a.parent >= 0 && a.parent < static_cast<int>(nodes.size()) ? nodes[a.parent] : nullptr;
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(control);
        node->setText(0, a.code + u' ' + a.name);
        node->setData(0, kNodeKeyRole, QString(u'K' + a.code));
        node->setData(0, kNotChoosableRole, !a.budget);
        if (!a.budget)
            node->setForeground(0, QColor(128, 128, 128));
        nodes.push_back(node);
    }
    control->collapseAll();
}

bool IsChoosableAccount(const QTreeWidget*, const QTreeWidgetItem* node)
{
    return node && !node->data(0, kNotChoosableRole).toBool();
}

} // namespace Bonus
