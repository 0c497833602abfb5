// frmLogin: the first screen; the launcher's hand-over or the login with the choice of a post.
#pragma once

#include "shell/screens/Form.h"
#include "shell/Login.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmLogin : public Form<QDialog> {
public:
    explicit frmLogin(QWidget* parent = nullptr);

    // The load step at start-up: the hand-over of a non-empty command line, else the login dialog.
    void Load(const QString& commandLine);
    // Leaving the login without a post ends the program.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOk_Click();
    void List1_DblClick();
    void choosePost(int index);
    void finish();
    void attemptLogin();
    void askNewPassword(const QString& user);
    void offerPosts(const QString& user);

    QLineEdit* TxtUser_;
    QLineEdit* txtPassword_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancel_;
    QListWidget* List1_;
    QLabel* Label2_;
    QLabel* Label1_;
    std::vector<LoginPost> LoginPosts_;
    bool done_ = false;
};
