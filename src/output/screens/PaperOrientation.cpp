/*
 * Shows the printer's current orientation as one of two radio buttons and writes the chosen one
 * back when OK is pressed. Each show reloads the state from the printer. OK reports "1" only after
 * the printer has taken the setting, while reject() reports "0"; both set the answer before the
 * dialog closes, so the caller finds it there afterwards.
 */
#include "output/screens/PaperOrientation.h"

#include "shell/screens/FormHelpers.h"

#include "platform/Dialogs.h"
#include "platform/screens/Printer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frm纸张方向设置::frm纸张方向设置(QObject* answerTo, Printer& printer, QWidget* parent)
    : Form(parent), answerTo_(answerTo), printer_(printer)
{
    setObjectName(QStringLiteral("frm纸张方向设置"));
    setWindowTitle(QStringLiteral("纸张方向设置"));
    setModal(true);

    const char16_t* texts[] = {u"纵向打印", u"横向打印"};
    auto* options = new QVBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromUtf16(texts[i]), this);
        option->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        // The index carries the meaning: 0 is upright, 1 is sideways. load() and confirm() both
        // rely on this order.
        option1_[static_cast<size_t>(i)] = option;
        options->addWidget(option);
    }
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));

    okButton_ = new QPushButton(QStringLiteral("确定"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, [this] { confirm(); });
    cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(options);
    top->addStretch();
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(label1_);
}

void frm纸张方向设置::showEvent(QShowEvent* event)
{
    load();
    QDialog::showEvent(event);
}

void frm纸张方向设置::load()
{
    label1_->setText(QStringLiteral("当前打印机是：\n") + printer_.DeviceName());
    // Anything other than portrait selects button 1. The buttons share one parent, so Qt unchecks
    // the other, and confirm() needs to look only at button 0.
    Option1(printer_.Orientation() == Printer::vbPRORPortrait ? 0 : 1)->setChecked(true);
}

void frm纸张方向设置::confirm()
{
    const bool portrait = Option1(0)->isChecked();
    if (!printer_.setOrientation(portrait ? Printer::vbPRORPortrait : Printer::vbPRORLandscape)) {
        Dialogs::Message(portrait ? QStringLiteral("不能把打印机纸张设置成纵向") : QStringLiteral("不能把打印机纸张设置成横向"),
                         MsgButtons::Ok, MsgIcon::None, Dialogs::AppTitle());
        // The dialog stays open with no answer given, so the user can choose again or cancel.
        return;
    }
    answer("1");
    accept();
}

void frm纸张方向设置::reject()
{
    answer("0");
    QDialog::reject();
}

void frm纸张方向设置::answer(const char* value)
{
    // The QPointer turns null once the caller's object is destroyed; the answer is then dropped.
    if (answerTo_)
        SetTag(answerTo_, QString::fromLatin1(value));
}
