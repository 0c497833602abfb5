// frm班组设置: the team categories and teams of a department.
#pragma once

#include "shell/screens/Form.h"

#include <QWidget>

#include <array>

inline const QString kReopenTeamQuestion = QStringLiteral("班组有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kReopenTeamCategoryQuestion =
    QStringLiteral("班组类别有未保存的修改，重新打开将放弃这些修改，是否继续？");

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class frm班组设置 : public Form<> {
public:
    explicit frm班组设置(QWidget* parent = nullptr);

    void LoadCategoriesAndTeams();
    void ReloadDepartmentTree();
    void 保存类别();
    void 保存组();
    // 1 while the category editor serves 保存, 2 while the team editor does.
    int activePanel() const { return activePanel_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showNode();
    QString typedValues() const;
    void keepTyped() { shownValues_ = typedValues(); }
    void takeDepartment(QTreeWidgetItem* node);
    void newCategory();
    void newTeam();
    void terminate();
    void remove();
    void showPanel(int panel);
    QString deptCode() const;
    bool addingCategory() const;
    bool addingTeam() const;
    qint64 selectedTeamId() const;
    QString selectedCategory() const;

    QTreeWidget* tree_;
    QTreeWidget* deptTree_;
    QStackedWidget* editors_;
    QLineEdit* dept_;
    QPushButton* deptButton_;
    QLineEdit* catCode_;
    QLineEdit* catName_;
    QPlainTextEdit* catRemark_;
    QLineEdit* teamCode_;
    QLineEdit* teamName_;
    QLineEdit* hours_;
    QLineEdit* count_;
    QDateEdit* start_;
    std::array<QRadioButton*, 9> colours_{};
    QPlainTextEdit* teamRemark_;
    QPushButton* addCategory_;
    QPushButton* addTeam_;
    QPushButton* terminate_;
    int activePanel_ = 1;
    bool hrRight_ = false;
    qint64 shownTeam_ = 0;  // the team loaded into the editor
    qint64 shownTeamRevision_ = 0;      // and its revision as read
    qint64 shownCategoryRevision_ = 0;  // the revision of the category shown
    QString shownNode_;    // the key of the node whose record the editors show
    QString shownValues_;  // the editors as a record was loaded, cleared or saved into them
};
