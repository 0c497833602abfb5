// frm部门员工岗位: the posts of each department with their holders, vacant posts and post history.
#pragma once

#include "shell/screens/Form.h"

#include <QSet>
#include <QWidget>

class FlexGrid;
class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct PostHolderRow;

class frm部门员工岗位 : public Form<> {
public:
    explicit frm部门员工岗位(QWidget* parent = nullptr);

    // "0": the user's own department and those below it; "1": every department and the company list.
    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // Lists the department of the node.
    void NodeClick(QTreeWidgetItem* node);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void loadDepartmentTree();
    void fillHolders(FlexGrid* grid, const std::vector<PostHolderRow>& rows);
    void vacantClicked();
    void companyVacantClicked();
    void historyClicked();
    void headerPressed();
    void exportList();
    void placeOverlays();
    void resetList(FlexGrid* grid);

    QTreeWidget* tree_;
    FlexGrid* list_;
    FlexGrid* vacant_;
    FlexGrid* history_;
    QCheckBox* vacantBox_;
    QCheckBox* companyBox_;
    QPushButton* historyButton_;
    QString tag_;
    QSet<QString> reserved_;  // posts of the listed department held for pending hires
};
