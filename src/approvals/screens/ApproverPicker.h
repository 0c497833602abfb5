// The approver post picker of the path screens: a department from the tree of open departments, then
// one of its open posts. The boxes are read-only and keep the picked codes, so a step only ever names a
// post that was picked (or the one it already had).
#pragma once

#include "organisation/DepartmentTree.h"

#include <QString>

#include <vector>

class Database;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

// An open post of a department as the picker offers it.
struct ApproverPost {
    QString code;
    QString name;    // trimmed
    QString holder;  // the holder's name; empty when vacant or reserved
    bool reserved = false;  // held for a pending hire
};
// The open posts of a department, with their holders.
std::vector<ApproverPost> ApproverPosts(Database& db, const QString& dept);

enum class PostEntryStyle {
    Parentheses,  // "code name(holder)", "code name(已预留)"
    Brackets,     // "code name [holder]", "code name [无]", "code name [已预留]"
    Plain,        // "code name"
};
QString ApproverPostText(const ApproverPost& post, PostEntryStyle style);
// The text before the first "(" or " [": what a box shows of a picked post.
QString PostTextWithoutHolder(const QString& entry);

class ApproverPicker {
public:
    struct Controls {
        QLineEdit* deptBox = nullptr;
        QTreeWidget* tree = nullptr;
        // Either a post box with its list panel ...
        QLineEdit* postBox = nullptr;
        QListWidget* postList = nullptr;
        // ... or a drop-down list of posts.
        QComboBox* postCombo = nullptr;
    };

    ApproverPicker(const Controls& controls, PostEntryStyle style);

    // Builds the tree once; the panels start hidden.
    void loadTree(Database& db, SiblingOrder order);
    // The department button: shows the tree, or hides it when shown; a shown tree selects the box's
    // department and opens its superior.
    void toggleTree();
    // The post button: shows the list, or hides it; a shown list selects the box's post.
    void togglePostList();
    void hidePanels();
    void clear();
    // Puts a stored step's approver in the boxes (the drop-down is refilled with the department's posts).
    void showApprover(const QString& deptCode, const QString& deptText, const QString& postCode, const QString& postText);

    QString deptCode() const { return deptCode_; }
    QString postCode() const;

    // Handlers of the panels, also for tests.
    void departmentChosen(QTreeWidgetItem* node);
    void postChosen(QListWidgetItem* item);

private:
    void fillPosts(const QString& dept);

    Controls c_;
    PostEntryStyle style_;
    QString deptCode_;
    QString postCode_;  // list style
};
