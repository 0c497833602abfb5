// The two screens of named approval paths with numbered steps: contract paths (with the employee
// categories that follow them) and resignation paths (one per employee category).
#pragma once

#include "approvals/ApprovalPaths.h"
#include "shell/screens/Form.h"

#include <QWidget>

#include <memory>
#include <vector>

class ApproverPicker;
class FlexGrid;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class NamedPathScreen : public Form<> {
public:
    ~NamedPathScreen() override;

    // Swaps the step with its neighbour above (up) or below; reports its own failures.
    void UpdateHJXH(qint64 stepId, qint64 neighbourId, bool up);

protected:
    NamedPathScreen(const QString& formName, const QString& caption, NamedPathKind kind, QWidget* parent);

    void LoadPathList();
    void LoadPathSteps();
    void 显示对应员工类别(const QString& pathCode);

private:
    void LoadEmployeeCategories();
    const NamedPath* selectedPath() const;
    const PathStep* currentStep() const;
    void selectPath(qint64 id);
    void pathClick();
    void showPathFields(const NamedPath* p);
    void addOrCancelPath();
    void savePath();
    void deletePath();
    void applyCategories();
    void stepClick();
    void showStepRow(int row);
    void addOrCancelStep();
    void saveStep();
    void deleteStep();
    void MoveStep(bool up);
    bool addingPath() const;
    bool addingStep() const;
    void clearStepFields();

    NamedPathKind kind_;
    StepTable table_;
    std::vector<NamedPath> paths_;
    std::vector<PathStep> steps_;
    qint64 selectedId_ = 0;  // the path the step area works on; 0 before one is picked
    std::unique_ptr<ApproverPicker> picker_;

    FlexGrid* pathGrid_;
    QLineEdit* code_;
    QLineEdit* name_;
    QPlainTextEdit* remark_;
    QCheckBox* single_;
    QComboBox* category_ = nullptr;  // resignation
    QPushButton* add_;
    QPushButton* save_;
    QPushButton* delete_;
    QGroupBox* stepFrame_;
    FlexGrid* stepGrid_;
    QLineEdit* number_;
    QLineEdit* dept_;
    QAbstractButton* drop_;
    QComboBox* posts_;
    QTreeWidget* tree_;
    QPushButton* stepAdd_;
    QPushButton* stepSave_;
    QPushButton* stepDelete_;
    QPushButton* up_;
    QPushButton* down_;
    QLabel* stepNo_ = nullptr;        // contract: laXH
    QFrame* categoryPanel_ = nullptr; // contract: Picture2
    QListWidget* categoryList_ = nullptr;
    QPushButton* applyCategories_ = nullptr;
    QCheckBox* showEnded_ = nullptr;
};

class frm员工合同审批路径设置 : public NamedPathScreen {
public:
    explicit frm员工合同审批路径设置(QWidget* parent = nullptr);
};

class frm员工离职审批路径设置 : public NamedPathScreen {
public:
    explicit frm员工离职审批路径设置(QWidget* parent = nullptr);
};
