// frm班组人员设置: employees of a department join and leave its teams.
#pragma once

#include "shell/screens/Form.h"

#include <QWidget>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frm班组人员设置 : public Form<> {
public:
    explicit frm班组人员设置(QWidget* parent = nullptr);

    // Refills the list of employees available for joining.
    void 员工列表();
    // Copies the chosen team's saved duty from the day on into the employee's schedule, in one transaction.
    void 员工上班时间设置(const QString& 工号, const QDate& 起始日期);
    // The chosen team's ID (Text2's Tag), 0 when none.
    qint64 teamId() const { return teamId_; }

private:
    void takeDepartment(QTreeWidgetItem* node);
    void loadTeamTree();
    void takeTeam(QTreeWidgetItem* node);
    void refresh();
    void gridClick();
    void join();
    void leave();
    void toggleLeader();
    QString deptCode() const;

    QLineEdit* dept_;
    QPushButton* deptButton_;
    QTreeWidget* deptTree_;
    QDateEdit* date_;
    QLineEdit* team_;
    QTreeWidget* teamTree_;
    QListWidget* list_;
    QPushButton* join_;
    QPushButton* leave_;
    FlexGrid* grid_;
    QCheckBox* openOnly_;
    qint64 teamId_ = 0;
};
