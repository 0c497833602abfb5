// A small company for the HR approval tests: an HR department D1 whose posts P11 and P12 approve, a
// business department D2 with a head post, vacant posts to hire into and an employee on probation;
// the three flows' paths; a staff-number rule; the staff of the posts.
#pragma once

#include "approvals/HrApprovals.h"
#include "support/DbFixture.h"

#include <QDate>
#include <QHash>
#include <QVariant>

#include <array>
#include <functional>

class HrApprovalTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2024, 6, 15); }

    // The approvers: A001 on P11 and B001 on P12 of D1, the head H001 on P21 of D2.
    static HrApproval::Approver approverA();
    static HrApproval::Approver approverB();
    static HrApproval::Approver head();

    // A staged hire of the department D2 into the post (reserved under its provisional number); its ID.
    qint64 stageHire(const QString& name, const QString& post);
    // Submits a staged hire or change as the department D2 does.
    void submit(qint64 stagedId);
    // A record change of the employee staged from D2 with the changed fields, from his record as stored.
    qint64 stageChange(const QString& staffNo, const QHash<QString, QVariant>& changes);
    // Submits the probation of E100 with the date asked for.
    void submitRegularisation(const QDate& proposed);
    qint64 probationerId();

    // The item's open step.
    HrApproval::StepRef openStep(ApprovalFlow flow, qint64 itemId);
    static HrApproval::NumberChoice typed(const QString& number) { return {number, std::nullopt}; }

    int count(const QString& sql, const SqlParams& params = {});
    QVariant value(const QString& sql, const SqlParams& params = {});
};
