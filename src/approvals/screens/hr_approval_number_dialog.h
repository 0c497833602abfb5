// frm请确定新录用员工工号: the approver confirms the staff number of an approved hire, or the regular
// number of an approved regularisation; typed, or proposed by the category's rule (自动获取).
#pragma once

#include "approvals/HrApprovals.h"
#include "shell/screens/Form.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frm请确定新录用员工工号 : public Form<QDialog> {
public:
    // kind Ordinary: a hire (员工编号); Formal: a regularisation (正式工号).
    frm请确定新录用员工工号(const HrApproval::NumberSubject& subject, StaffNumberKind kind, QWidget* parent = nullptr);

    // The confirmed choice once 确定 closed the dialog; empty when it was closed otherwise.
    const std::optional<HrApproval::NumberChoice>& Choice() const { return choice_; }

    // Shows the dialog modally; the choice, or nothing when it was closed without 确定.
    static std::optional<HrApproval::NumberChoice> Ask(const HrApproval::NumberSubject& subject, StaffNumberKind kind,
                                                       QWidget* parent = nullptr);

private:
    void Check1_Click();
    void Command1_Click();
    void propose();

    HrApproval::NumberSubject subject_;
    StaffNumberKind kind_;
    QLabel* label1_;
    QLabel* label2_;
    QLineEdit* text1_;
    QCheckBox* check1_;
    QPushButton* command1_;
    std::optional<StaffNumberProposal> proposal_;
    std::optional<HrApproval::NumberChoice> choice_;
};
