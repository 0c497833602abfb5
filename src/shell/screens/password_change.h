// The small dialog a login with the initial (or a legacy plain) password must pass: the new password
// twice, stored hashed. Accepted only once the new password is stored.
#pragma once

#include "shell/screens/Form.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class PasswordChangeDialog : public Form<QDialog> {
public:
    PasswordChangeDialog(const QString& staffNo, QWidget* parent = nullptr);

private:
    void cmdOk_Click();

    QString staffNo_;
    QLineEdit* txtNewPassword_;
    QLineEdit* txtConfirmPassword_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancel_;
};
