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

// Asked when another kind or entry is shown over a value typed and not saved.
inline const QString kReopenLookupListQuestion = QStringLiteral("列表有未保存的修改，重新打开将放弃这些修改，是否继续？");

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
    // True when nothing typed is lost or the clerk agrees to lose it.
    bool mayReload();
    void save();
    void remove();

    QTabBar* tabs_;
    QLabel* label_;
    QLineEdit* text_;
    QListWidget* list_;
    QCheckBox* adding_;
    int shownTab_ = 0;    // the kind the list shows
    qint64 shownEntry_ = 0;  // the entry the box shows; 0 for none
    QString shownText_;   // the box as shown or saved
};
