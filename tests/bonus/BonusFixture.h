// A small company for the bonus tests: two departments, posts of two categories, holders (one of them
// on two posts, one who left), bonus and other pay items, and a few accounts.
#pragma once

#include "support/DbFixture.h"

#include "bonus/BonusForms.h"
#include "bonus/SubjectSource.h"

#include <QDate>

class BonusTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the installed rule book was asked: "item|employee category|post category code".
    QStringList ruleBookQuestions;

    static QDate Today() { return {2026, 3, 10}; }
    static Bonus::Approver ApproverOf(const QString& post, const QString& name = QStringLiteral("审批人"));

    // A saved form of department D1 with item B01 under the tax method.
    Bonus::SavedForm NewForm(const QString& title = QStringLiteral("三月奖金"),
                             const QString& taxMethod = QStringLiteral("一般计税"),
                             Bonus::BudgetChoice budget = Bonus::BudgetChoice::None, const QString& account = {});
    // Lines for E1 on P1 (主职), E1 on P4 (兼职) and E2 on P2 (主职).
    void AddStandardLines(const QString& number);
    // Submits along the posts given (department of each looked up).
    void Submit(const QString& number, const QStringList& posts);
    QString State(const QString& number);
    QVariant Value(const QString& sql, const SqlParams& params = {});
};
