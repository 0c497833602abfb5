// frm工号规则设置: staff-number rules, their composition, detail rows and employee categories.
#pragma once

#include "organisation/StaffNumberRules.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <vector>

class FlexGrid;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// Asked when a rule is shown again over a typed mask, new rule or detail row not saved.
inline const QString kReopenStaffNumberRuleQuestion =
    QStringLiteral("工号规则有未保存的修改，重新打开将放弃这些修改，是否继续？");

class frm工号规则设置 : public Form<> {
public:
    explicit frm工号规则设置(QWidget* parent = nullptr);

    // Refills the list of employee categories without a rule.
    void 员工类别列表();
    // Refills the detail grid with the rows of the rule's category code.
    void 列表(const QString& categoryCode);
    QString 获取部门名称(const QString& deptCode) const;
    QString 获取岗位名称(const QString& postCategoryCode) const;

    void SelectRule(QTreeWidgetItem* node);

private:
    StaffNumberRule ruleOf(const QTreeWidgetItem* node) const;
    void storeRule(QTreeWidgetItem* node, const StaffNumberRule& rule);
    QTreeWidgetItem* addRuleNode(const StaffNumberRule& rule);
    int markedComposition() const;
    void markComposition(int composition);
    void showComposition(int composition);
    void compositionClicked(int composition);
    void showExample(const QString& dept, const QString& category, const QString& post);
    void newRule();
    void saveRule();
    void deleteRule();
    void assignCategory();
    void detachCategory();
    void hideEditors();
    void gridClicked();
    void addDetailRow();
    void saveDetailRow();
    void deleteDetailRow();
    void chooseDepartment();
    void choosePostCategory();
    void maskChanged();
    // True when the clerk typed anything not saved: the mask, a new rule, a detail row.
    bool HasTypedInput() const;
    // True when a detail row holds typing not saved.
    bool HasTypedDetails() const;
    // True when nothing typed is lost or the clerk agrees to lose it; otherwise the list shows again the
    // rule the typing belongs to.
    bool mayReload();

    QTreeWidget* rules_;
    QLineEdit* name_;
    QLineEdit* code_;
    QLineEdit* mask_;
    QLabel* digits_;
    QPushButton* addRule_;
    QPushButton* deleteRule_;
    QPushButton* saveRule_;
    QTreeWidget* ruleCategories_;
    QPushButton* addCategory_;
    QPushButton* removeCategory_;
    QGroupBox* detailFrame_;
    std::vector<QRadioButton*> options_;
    QLabel* exampleDept_;
    QLabel* exampleCategory_;
    QLabel* examplePost_;
    QLabel* exampleSerial_;
    QLabel* exampleNumber_;
    std::vector<QLabel*> headings_;
    FlexGrid* grid_;
    QPushButton* addRow_;
    QPushButton* deleteRow_;
    QPushButton* saveRow_;
    QLineEdit* cellEditor_;
    QPushButton* deptButton_;
    QPushButton* postButton_;
    QListWidget* postCategories_;
    QFrame* categoryPanel_;
    QTreeWidget* freeCategories_;
    QPushButton* confirmCategory_;
    QFrame* deptPanel_;
    QTreeWidget* departments_;
    std::vector<StaffNumberDetail> rows_;  // the grid's data rows, with their keys
    std::vector<StaffNumberDetail> shownRows_;  // the same rows as read or saved, what a save compares
    bool newRuleEntered_ = false;
    QTreeWidgetItem* shownRule_ = nullptr;  // the rule the boxes and the grid show
};
