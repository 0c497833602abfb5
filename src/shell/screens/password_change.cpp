/*
 * Asks for a new password twice and closes as accepted only after ChangeLoginPassword has returned
 * without an exception. The dialog compares nothing itself: both texts go to that function with
 * the staff number fixed at construction, and a refusal comes back as an AppError. Cancel rejects
 * the dialog without calling it.
 */
#include "shell/screens/password_change.h"

#include "shell/Login.h"

#include "platform/AppError.h"
#include "platform/screens/MainConnection.h"
#include "platform/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordChangeDialog::PasswordChangeDialog(const QString& staffNo, QWidget* parent)
    : Form(parent), staffNo_(staffNo)
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowModality(Qt::WindowModal);

    auto* note = new QLabel(QStringLiteral("您使用的是初始密码，请先设置新密码。"), this);
    txtNewPassword_ = new QLineEdit(this);
    txtNewPassword_->setObjectName(QStringLiteral("txtNewPassword"));
    txtConfirmPassword_ = new QLineEdit(this);
    txtConfirmPassword_->setObjectName(QStringLiteral("txtConfirmPassword"));
    for (QLineEdit* box : {txtNewPassword_, txtConfirmPassword_})
        box->setEchoMode(QLineEdit::Password);
    cmdOk_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新密码："), txtNewPassword_);
    form->addRow(QStringLiteral("确认新密码："), txtConfirmPassword_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdOk_, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// A refusal keeps the dialog open for another try: the message is shown, both boxes are emptied so
// that neither entry is reused, and the focus goes back to the first. The early return keeps a
// failed change from reaching accept, which would tell the caller that the new password is stored.
void PasswordChangeDialog::cmdOk_Click()
{
    try {
        ChangeLoginPassword(MainConnection(), staffNo_, txtNewPassword_->text(), txtConfirmPassword_->text());
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Information);
        txtNewPassword_->clear();
        txtConfirmPassword_->clear();
        txtNewPassword_->setFocus();
        return;
    }
    accept();
}
