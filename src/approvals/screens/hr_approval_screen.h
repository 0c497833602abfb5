// frm人事审核: the approver's in-box of the three HR approval flows, the review of the selected item,
// and the decisions on it (同意, 不同意, 退回提交者).
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include "approvals/HrApprovals.h"

#include <QWidget>

#include <array>
#include <optional>

class AppError;
class FlexGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class frm人事审核 : public Form<>, public ActivatedScreen {
public:
    explicit frm人事审核(QWidget* parent = nullptr);

    // Every activation rebuilds the tree, keeping the item on show selected while it is still listed.
    void Form_Activate() override;
    void LoadInboxTree();
    void NodeClick(QTreeWidgetItem* node);

    void Command1_Click();  // 同意
    void Command2_Click();  // 不同意
    void Command5_Click();  // 退回提交者

    bool AskRegularNumber() const { return askRegularNumber_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The selected item node: its flow, step and item.
    std::optional<HrApproval::StepRef> selectedItem() const;
    HrApproval::Approver approver() const;
    void clearPanel();
    void showReview(const HrApproval::StepRef& item);
    void showPage(int i);
    void reportFailure(const AppError& e);
    void refreshBrowser(const HrApproval::StepRef& item, const HrApproval::AgreeResult& result);
    std::optional<HrApproval::NumberChoice> askNumber(const HrApproval::StepRef& item, bool& cancelled);

    QRadioButton* option1_;
    QRadioButton* option2_;
    QTreeWidget* tree_;
    FlexGrid* steps_;   // MSFlexGrid2
    FlexGrid* fields_;  // MSFlexGrid1
    QLineEdit* text1_;
    QLineEdit* text2_;
    QLineEdit* text3_;
    QLineEdit* text5_;
    QLineEdit* text6_;
    QPlainTextEdit* text4_;
    std::array<QPushButton*, 4> pageButtons_{};
    std::array<FlexGrid*, 4> pages_{};
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command5_;
    QFrame* picture1_;
    QLabel* pageTitle_;
    QString itemPostCode_;  // ItemPostCode: the post of the item on show
    QString shownKey_;      // the key of the item the panel shows
    bool askRegularNumber_ = false;
};
