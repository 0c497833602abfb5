/*
 * Lets the user pick an approver in two steps, a department from the tree and then one of its
 * posts, and keeps the codes behind the texts shown. Choosing a department refills the posts from
 * the database and replaces the earlier choice of post, so the two codes stay a pair. With a post
 * box the picked code lives in postCode_; with a drop-down it is read from the current item.
 * loadTree() has to run before the tree can offer anything.
 */
#include "approvals/screens/ApproverPicker.h"

#include "organisation/screens/DepartmentTreeWidget.h"
#include "organisation/PostHoldersView.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/screens/KeyboardDefaults.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

std::vector<ApproverPost> ApproverPosts(Database& db, const QString& dept)
{
    std::vector<ApproverPost> out;
    // The holder's name counts only when the row has a staff number; otherwise the post is taken
    // as vacant, whatever staffName holds.
    for (const PostHolderRow& r : DepartmentPostHolders(db, dept))
        out.push_back({r.postCode, r.postName.trimmed(), r.staffNo.isEmpty() ? QString() : r.staffName, r.reserved});
    return out;
}

QString ApproverPostText(const ApproverPost& post, PostEntryStyle style)
{
    const QString base = post.code + u' ' + post.name;
    // A reservation hides the holder. A vacant post "A1 Clerk" stays "A1 Clerk" with Parentheses
    // but becomes "A1 Clerk [无]" with Brackets.
    const QString who = post.reserved ? QStringLiteral("已预留") : post.holder;
    switch (style) {
    case PostEntryStyle::Parentheses:
        return who.isEmpty() ? base : base + u'(' + who + u')';
    case PostEntryStyle::Brackets:
        return base + QStringLiteral(" [") + (who.isEmpty() ? QStringLiteral("无") : who) + u']';
    case PostEntryStyle::Plain:
        break;
    }
    return base;
}

QString PostTextWithoutHolder(const QString& entry)
{
    qsizetype cut = entry.indexOf(u'(');
    const qsizetype bracket = entry.indexOf(QStringLiteral(" ["));
    // The earlier mark wins: in "A1 Clerk [B(C)]" the " [" is at 8 and the "(" at 11, so the
    // result is "A1 Clerk". An entry with neither mark comes back whole.
    if (bracket >= 0 && (cut < 0 || bracket < cut))
        cut = bracket;
    return cut < 0 ? entry : entry.left(cut);
}

ApproverPicker::ApproverPicker(const Controls& controls, PostEntryStyle style) : c_(controls), style_(style)
{
    c_.deptBox->setReadOnly(true);
    if (c_.postBox)
        c_.postBox->setReadOnly(true);
    if (c_.postCombo)
        c_.postCombo->setEditable(false);
    // Both drop down over the screen and take the keys while shown: Esc closes without choosing, the focus
    // back on the "…" that opened them.
    TakeKeysAsDropDown(c_.tree, [tree = c_.tree] { tree->hide(); });
    // The connection ends with the tree, not with the picker, and the handler uses this: the
    // picker must live as long as the tree can be clicked.
    QObject::connect(c_.tree, &QTreeWidget::itemClicked, c_.tree, [this](QTreeWidgetItem* node) { departmentChosen(node); });
    if (c_.postList) {
        TakeKeysAsDropDown(c_.postList, [list = c_.postList] { list->hide(); });
        QObject::connect(c_.postList, &QListWidget::itemClicked, c_.postList,
                         [this](QListWidgetItem* item) { postChosen(item); });
    }
}

void ApproverPicker::loadTree(Database& db, SiblingOrder order)
{
    FillDepartmentTree(c_.tree, DepartmentTree::Load(db, order));
    hidePanels();
}

void ApproverPicker::hidePanels()
{
    c_.tree->hide();
    if (c_.postList)
        c_.postList->hide();
}

void ApproverPicker::toggleTree()
{
    if (c_.tree->isVisible()) {
        c_.tree->hide();
        return;
    }
    c_.tree->show();
    c_.tree->raise();
    if (QTreeWidgetItem* node = FindDepartmentNode(c_.tree, deptCode_)) {
        c_.tree->setCurrentItem(node);
        if (node->parent())
            node->parent()->setExpanded(true);
    }
}

void ApproverPicker::togglePostList()
{
    if (!c_.postList)
        return;
    if (c_.postList->isVisible()) {
        c_.postList->hide();
        return;
    }
    c_.postList->show();
    c_.postList->raise();
    // Cleared first, so that nothing is selected when postCode_ is empty or not among the listed
    // posts.
    c_.postList->setCurrentItem(nullptr);
    for (int i = 0; i < c_.postList->count(); ++i)
        if (c_.postList->item(i)->data(Qt::UserRole).toString() == postCode_) {
            c_.postList->setCurrentRow(i);
            break;
        }
}

void ApproverPicker::clear()
{
    deptCode_.clear();
    postCode_.clear();
    c_.deptBox->clear();
    if (c_.postBox)
        c_.postBox->clear();
    if (c_.postCombo) {
        c_.postCombo->clear();
        // Stays disabled until fillPosts() has a department to list.
        c_.postCombo->setEnabled(false);
    }
}

void ApproverPicker::fillPosts(const QString& dept)
{
    const std::vector<ApproverPost> posts = ApproverPosts(MainConnection(), dept);
    if (c_.postList) {
        c_.postList->clear();
        for (const ApproverPost& p : posts) {
            // Naming the list as parent adds the item and hands over its ownership; the clear()
            // above deletes the old items, so no item pointer may be kept across a refill.
            auto* item = new QListWidgetItem(ApproverPostText(p, style_), c_.postList);
            item->setData(Qt::UserRole, p.code);
        }
    }
    if (c_.postCombo) {
        c_.postCombo->clear();
        for (const ApproverPost& p : posts)
            c_.postCombo->addItem(ApproverPostText(p, style_), p.code);
        c_.postCombo->setEnabled(true);
        // The first post is preselected, so in this style choosing a department already yields a
        // post code. With no posts the index is -1 and postCode() is empty.
        c_.postCombo->setCurrentIndex(posts.empty() ? -1 : 0);
    }
}

void ApproverPicker::departmentChosen(QTreeWidgetItem* node)
{
    if (!node)
        return;
    deptCode_ = DepartmentCodeOf(node);
    c_.deptBox->setText(node->text(0));
    // A post of another department no longer fits.
    if (c_.postBox) {
        postCode_.clear();
        c_.postBox->clear();
    }
    fillPosts(deptCode_);
    c_.tree->hide();
    if (c_.postList) {
        c_.postList->show();
        c_.postList->raise();
    }
}

void ApproverPicker::postChosen(QListWidgetItem* item)
{
    if (!item || !c_.postBox)
        return;
    postCode_ = item->data(Qt::UserRole).toString();
    c_.postBox->setText(PostTextWithoutHolder(item->text()));
    c_.postList->hide();
}

void ApproverPicker::showApprover(const QString& deptCode, const QString& deptText, const QString& postCode,
                                  const QString& postText)
{
    deptCode_ = deptCode;
    c_.deptBox->setText(deptText);
    if (c_.postBox) {
        // The stored code is kept even when the list no longer offers the post, so the step can be
        // saved with the post it already had.
        postCode_ = postCode;
        c_.postBox->setText(postText);
        fillPosts(deptCode);
        return;
    }
    fillPosts(deptCode);
    // A post that is no longer open is not offered: nothing stays selected.
    c_.postCombo->setCurrentIndex(c_.postCombo->findData(postCode));
}

QString ApproverPicker::postCode() const
{
    if (c_.postCombo)
        return c_.postCombo->currentIndex() < 0 ? QString() : c_.postCombo->currentData().toString();
    return postCode_;
}
