// frm人事参数设置: the lookup lists, one tab per kind.
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabBar;

class frm人事参数设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm人事参数设置(QWidget* parent = nullptr);

    // Activation re-reads the selected kind, unless a value is being typed.
    void Form_Activate() override;
    // Shows the kind of the selected tab.
    void ShowKind();

private:
    QString kind() const;
    void entryClicked();
    void save();
    void remove();

    QTabBar* tabs_;
    QLabel* label_;
    QLineEdit* text_;
    QListWidget* list_;
    QCheckBox* adding_;
};
