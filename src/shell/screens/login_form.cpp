#include "shell/screens/login_form.h"

#include "shell/CurrentUser.h"
#include "shell/screens/FormHelpers.h"
#include "shell/Login.h"
#include "shell/LoginThrottle.h"
#include "shell/screens/Screens.h"
#include "shell/screens/password_change.h"

#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/startup/ErrorLog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace {

const QString kSwitchTag = QStringLiteral("切换");

} // namespace

frmLogin::frmLogin(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("禾川系统"));

    TxtUser_ = new QLineEdit(this);
    TxtUser_->setObjectName(QStringLiteral("TxtUser"));
    TxtUser_->setPlaceholderText(QStringLiteral("用户名"));
    txtPassword_ = new QLineEdit(this);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setPlaceholderText(QStringLiteral("密码"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    cmdOk_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QString(), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    // Enter on a focused button presses it; on the post list it chooses the post (see eventFilter).
    cmdOk_->setDefault(true);

    Label2_ = new QLabel(QStringLiteral("请您选择要登录的岗位"), this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    List1_ = new QListWidget(this);
    List1_->setObjectName(QStringLiteral("List1"));
    Label1_ = new QLabel(QStringLiteral("V%1.%2版").arg(kVersionMajor).arg(kVersionMinor), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label2_->hide();
    List1_->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(TxtUser_, 0, 0, 1, 2);
    grid->addWidget(txtPassword_, 1, 0, 1, 2);
    grid->addWidget(cmdOk_, 2, 0);
    grid->addWidget(cmdCancel_, 2, 1);
    grid->addWidget(Label2_, 3, 0, 1, 2);
    grid->addWidget(List1_, 4, 0, 1, 2);
    grid->addWidget(Label1_, 5, 1, Qt::AlignRight);

    setTabOrder(TxtUser_, txtPassword_);
    setTabOrder(txtPassword_, cmdOk_);
    setTabOrder(cmdOk_, cmdCancel_);
    setTabOrder(cmdCancel_, List1_);
    TxtUser_->installEventFilter(this);
    txtPassword_->installEventFilter(this);
    List1_->installEventFilter(this);
    // Wide enough for the caption and a post line of a long department name.
    setMinimumWidth(320);

    connect(cmdOk_, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [] { EndProgram(); });
    // Activation is a double click, or Enter from the keyboard.
    connect(List1_, &QListWidget::itemActivated, this, [this] { List1_DblClick(); });
}

void frmLogin::Load(const QString& commandLine)
{
    // Said before anything else: such a file disables the super user and names no database.
    if (const std::optional<QString> problem = SettingsProblemMessage()) {
        WriteErrorLog(*problem);
        Dialogs::Message(*problem, MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("连接提示"));
    }
    if (!commandLine.isEmpty()) {
        const auto handover = ParseHandover(commandLine);
        if (handover && ConnectDatabase(handover->connection)) {
            bool accepted = false;
            try {
                accepted = TakeOverHandover(MainConnection(), handover->strings);
            } catch (const AppError&) {
                accepted = false;  // an unreadable hand-over is refused like a wrong one
            }
            if (accepted) {
                ShowMainWindow();
                finish();
                return;
            }
            ClearCurrentUser();
        }
    }
    show();
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1_) {
        // The list activates its item on Enter and lets the key go on to the dialog's default button,
        // which would log in again instead of choosing the post.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                List1_DblClick();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (watched == TxtUser_ ? static_cast<QWidget*>(txtPassword_) : cmdOk_)->setFocus();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        static_cast<QLineEdit*>(watched)->selectAll();
        // A changed user name must pass a new check before a post can be chosen.
        if (watched == TxtUser_) {
            List1_->hide();
            Label2_->hide();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::reject()
{
    // Leaving the login without a post (cancel, Escape, the window's close box) ends the program,
    // also at a log-off, so that nobody works on under the previous user's rights.
    if (!done_)
        EndProgram();
    QDialog::reject();
}

void frmLogin::cmdOk_Click()
{
    if (TxtUser_->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("用户名不能为空!"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    if (txtPassword_->text().isEmpty()) {
        Dialogs::Message(QStringLiteral("密码不能为空!"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    ClearCurrentUser();
    // Refused before any connection or query.
    if (const QString problem = LoginTextProblem(TxtUser_->text(), txtPassword_->text()); !problem.isEmpty()) {
        Dialogs::Message(problem, MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    // After several wrong passwords the name's next try is refused until its wait is over; the
    // password is not even checked.
    if (const qint64 wait = WorkstationLoginThrottle().remainingWait(TxtUser_->text()); wait > 0) {
        Dialogs::Message(QStringLiteral("密码错误次数过多，请%1秒后再试!").arg((wait + 999) / 1000), MsgButtons::Ok,
                         MsgIcon::Information);
        return;
    }
    switch (ConnectDatabaseForLogin(QString())) {
    case MainConnectionOutcome::Opened:
        break;
    case MainConnectionOutcome::SchemaRefused:
        return;  // the message names what the owner must do; 登录 again once he has
    case MainConnectionOutcome::Failed:
        EndProgram();
        return;
    }
    try {
        attemptLogin();
    } catch (const AppError& e) {
        Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::Information,
                         Dialogs::ExeTitle());
    }
}

void frmLogin::attemptLogin()
{
    const QString user = TxtUser_->text();
    LoginThrottle& throttle = WorkstationLoginThrottle();
    // The super user's name is checked against his password alone, so that each try verifies one hash
    // and its time shows no name.
    const bool superUser = IsSuperUserName(user);
    LoginCheck check = LoginCheck::Wrong;
    if (superUser)
        check = IsSuperUserLogin(user, txtPassword_->text()) ? LoginCheck::Right : LoginCheck::Wrong;
    else
        check = CheckLoginPassword(MainConnection(), user, txtPassword_->text());
    if (check == LoginCheck::Wrong) {
        throttle.recordWrong(user);
        Dialogs::Message(QStringLiteral("用户名或密码不正确,请重新输入!"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    throttle.recordRight(user);
    if (superUser) {
        UseSuperUserLogin();
        if (Tag(this).isEmpty())
            ShowMainWindow();
        finish();
        return;
    }
    if (check == LoginCheck::MustChange) {
        askNewPassword(user);
        return;
    }
    offerPosts(user);
}

void frmLogin::askNewPassword(const QString& user)
{
    // The login goes on only once a new password is stored; cancelling leaves the login as it was.
    auto* dialog = new PasswordChangeDialog(user, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, user] {
        txtPassword_->clear();
        try {
            offerPosts(user);
        } catch (const AppError& e) {
            Dialogs::Message(ErrorText(e), MsgButtons::Ok, MsgIcon::Information,
                             Dialogs::ExeTitle());
        }
    });
    dialog->show();
}

void frmLogin::offerPosts(const QString& user)
{
    Database& db = MainConnection();
    std::vector<LoginPost> posts = LoadLoginPosts(db, user);
    if (posts.empty()) {
        Dialogs::Message(QStringLiteral("对不起，您没有岗位，请选择系统管理员"));
        return;
    }
    List1_->clear();
    LoginPosts_ = std::move(posts);
    for (const LoginPost& p : LoginPosts_)
        List1_->addItem(p.text());
    if (LoginPosts_.size() == 1) {
        List1_->setCurrentRow(0);
        choosePost(0);
        return;
    }
    List1_->setCurrentRow(0);
    // Every post line whole, without a horizontal scroll bar.
    const int wanted = List1_->sizeHintForColumn(0) + 2 * List1_->frameWidth() + 8;
    List1_->setMinimumWidth(wanted);
    Label2_->show();
    List1_->show();
    adjustSize();
}

void frmLogin::List1_DblClick()
{
    const int index = List1_->currentRow();
    if (index >= 0 && index < static_cast<int>(LoginPosts_.size()))
        choosePost(index);
}

void frmLogin::choosePost(int index)
{
    UseLoginPost(LoginPosts_[static_cast<size_t>(index)]);
    if (Tag(this).isEmpty())
        ShowMainWindow();
    finish();
}

void frmLogin::finish()
{
    done_ = true;
    accept();
    if (Tag(this) != kSwitchTag)
        close();
}
