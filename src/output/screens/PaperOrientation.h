// frm纸张方向设置: before payslips are printed, asks whether the paper is printed upright or sideways,
// sets the printer accordingly and answers its caller through the caller's button: its "Tag" property
// becomes "1" (go on) or "0" (do not print).
#pragma once

#include "platform/screens/Printer.h"
#include "shell/screens/Form.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

class frm纸张方向设置 : public Form<QDialog> {
public:
    explicit frm纸张方向设置(QObject* answerTo, Printer& printer = Printer::Current(), QWidget* parent = nullptr);

    QRadioButton* Option1(int index) const { return option1_.at(static_cast<size_t>(index)); }
    QLabel* Label1() const { return label1_; }
    QPushButton* OKButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

    // Closing the dialog any other way than with OKButton answers "0".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void confirm();
    void answer(const char* value);

    QPointer<QObject> answerTo_;
    Printer& printer_;
    std::array<QRadioButton*, 2> option1_{};
    QLabel* label1_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
