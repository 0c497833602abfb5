/*
 * Asks the approver for a staff number in a modal dialog, typed by hand or proposed by rule, and
 * hands it back through Ask(). Ticking 自动获取 fetches a proposal and locks the box; unticking it
 * returns to typing. 确定 checks the number, and only an accepted one is stored in choice_ and
 * closes the dialog.
 */
#include "approvals/screens/hr_approval_number_dialog.h"

#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace HrApproval;

frm请确定新录用员工工号::frm请确定新录用员工工号(const NumberSubject& subject, StaffNumberKind kind, QWidget* parent)
    : Form(parent), subject_(subject), kind_(kind)
{
    setObjectName(QStringLiteral("frm请确定新录用员工工号"));
    setWindowTitle(QStringLiteral("请确定新录用员工工号"));
    // These flags leave a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    const bool regular = kind == StaffNumberKind::Formal;
    label2_ = new QLabel(regular ? QStringLiteral("转正员工：%1  系统编号【%2】").arg(subject.name, subject.staffNo)
                                 : QStringLiteral("新员工姓名：") + subject.name,
                         this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label1_ = new QLabel(regular ? QStringLiteral("正式工号") : QStringLiteral("员工编号"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    check1_ = new QCheckBox(QStringLiteral("自动获取"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    command1_ = new QPushButton(QStringLiteral("确定"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    // Keeps Enter in the number box from pressing 确定.
    command1_->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label2_, 0, 0, 1, 3);
    grid->addWidget(label1_, 1, 0);
    grid->addWidget(text1_, 1, 1);
    grid->addWidget(check1_, 1, 2);
    grid->addWidget(command1_, 2, 2);

    // clicked rather than toggled: the setChecked(false) in Check1_Click() must not run the
    // handler again.
    connect(check1_, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    text1_->setFocus();
}

std::optional<NumberChoice> frm请确定新录用员工工号::Ask(const NumberSubject& subject, StaffNumberKind kind, QWidget* parent)
{
    frm请确定新录用员工工号 dialog(subject, kind, parent);
    dialog.exec();
    return dialog.Choice();
}

void frm请确定新录用员工工号::propose()
{
    // With no proposal the text in the box is left as it was.
    proposal_ = ProposeStaffNumber(MainConnection(), subject_.category, subject_.postCode, kind_);
    if (proposal_)
        text1_->setText(proposal_->number);
}

void frm请确定新录用员工工号::Check1_Click()
{
    // The proposed number stays in the box as a start for typing; Command1_Click() ignores
    // proposal_ while the box is unticked.
    if (!check1_->isChecked()) {
        text1_->setReadOnly(false);
        text1_->setFocus();
        return;
    }
    text1_->setReadOnly(true);
    try {
        propose();
    } catch (const AppError& e) {
        // A proposal from an earlier tick may still be held; dropping it makes the code below go
        // back to typing.
        proposal_.reset();
        Dialogs::Message(e.message());
    }
    if (proposal_)
        return;
    Dialogs::Message(kNoNumberRule);
    check1_->setChecked(false);
    text1_->setReadOnly(false);
    text1_->setFocus();
}

void frm请确定新录用员工工号::Command1_Click()
{
    try {
        // A proposal is made afresh, past numbers stored meanwhile; the approval takes it for good.
        if (check1_->isChecked() && proposal_)
            propose();
        // Read after propose(), which may have put a newer number in the box.
        NumberChoice choice{text1_->text(), std::nullopt};
        // The proposal goes along only when it matches the number being confirmed; otherwise the
        // number counts as typed.
        if (check1_->isChecked() && proposal_ && proposal_->number == choice.number)
            choice.proposal = proposal_;
        const QString message = CheckNumberChoice(MainConnection(), choice, kind_);
        if (!message.isEmpty()) {
            Dialogs::Message(message);
            return;
        }
        // Set only after the check, so a refused number keeps the dialog open and Choice() empty.
        choice_ = choice;
        accept();
    } catch (const AppError& e) {
        Dialogs::Message(e.message());
    }
}
