// The three screens that keep one approval path per position category: record changes,
// regularisation and hiring. One design; each screen names its flow.
#pragma once

#include "approvals/ApprovalPaths.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <memory>
#include <vector>

class ApproverPicker;
class FlexGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class CategoryPathScreen : public Form<> {
public:
    ~CategoryPathScreen() override;

    // Loads the path of the category chosen in Combo1 and sets the mode.
    void 审批路径();

protected:
    CategoryPathScreen(const QString& formName, const QString& caption, ApprovalFlow flow, QWidget* parent);

private:
    void loadPath(bool warnAboutGoneApprovers);
    bool adding() const;
    void setAdding(bool on);
    QString category() const;
    const PathStep* currentStep() const;
    void showRow(int row);
    void selectStep(qint64 id);
    void gridClick();
    void addOrCancel();
    void save();
    void remove();
    void move(bool up);
    // How many items of the category are in flight, as a sentence before a question; empty for none.
    QString pendingNote();
    void enableSteps(bool on);

    ApprovalFlow flow_;
    StepTable table_;
    std::vector<PathStep> steps_;
    std::unique_ptr<ApproverPicker> picker_;
    QComboBox* categories_;
    FlexGrid* grid_;
    QLabel* number_;
    QLineEdit* dept_;
    QLineEdit* post_;
    QPushButton* deptButton_;
    QPushButton* postButton_;
    QPushButton* add_;
    QPushButton* ok_;
    QPushButton* delete_;
    QPushButton* up_;
    QPushButton* down_;
    QTreeWidget* tree_;
    QListWidget* posts_;
};

class frm员工信息修改审批路径设置 : public CategoryPathScreen {
public:
    explicit frm员工信息修改审批路径设置(QWidget* parent = nullptr);
};

class frm员工转正审批路径设置 : public CategoryPathScreen {
public:
    explicit frm员工转正审批路径设置(QWidget* parent = nullptr);
};

class frm员工录用审批路径设置 : public CategoryPathScreen {
public:
    explicit frm员工录用审批路径设置(QWidget* parent = nullptr);
};
