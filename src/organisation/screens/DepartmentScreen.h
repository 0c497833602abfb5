// frm部门设置: the department tree, the detail of the department on show and its commands (add, save,
// delete, superior change, display order, cancellation) and the management sites it looks after.
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Asked when a department is shown again over typed fields not saved.
inline const QString kReopenDepartmentQuestion = QStringLiteral("部门有未保存的修改，重新打开将放弃这些修改，是否继续？");

class frm部门设置 : public Form<>, public ActivatedScreen {
public:
    explicit frm部门设置(QWidget* parent = nullptr);

    // Takes in categories added on their own screen meanwhile; the category chosen stays chosen.
    void Form_Activate() override;

    // Rebuilds the department tree.
    void TreeViewReLoad();
    // Shows the node's department in the edit fields (edit mode).
    void NodeClick(QTreeWidgetItem* node);
    void DeptTypeReLoad();
    void ManagedItemReLoad();

private:
    bool adding() const;
    // The edit fields as one text, to tell typed input from what was shown.
    QString fieldValues() const;
    void markShown();
    // True when nothing typed is lost or the clerk agrees to lose it; otherwise the tree shows again the
    // department the typing belongs to.
    bool mayReload();
    void fillSuperiorList(QComboBox* box, const QString& except);
    void clearFields();
    void showFirstNode();
    void markSites(const QString& dept);
    void superiorChosen();
    void enterOrLeaveAdd();
    void save();
    void remove();
    void toggleMovePanel();
    void move();
    void closeMovePanel();
    void moveInOrder();
    void openCancelPanel();
    void confirmCancel();
    void closeCancelPanel();
    void siteTicked(QTreeWidgetItem* site);
    void setCommandsEnabled(bool enabled);

    QTreeWidget* tree_;
    QGroupBox* treeFrame_;
    QTreeWidget* sites_;
    QLineEdit* number_;
    QLineEdit* name_;
    QComboBox* type_;
    QComboBox* superior_;
    QLabel* level_;
    QLineEdit* address_;
    QLineEdit* phone_;
    QLineEdit* quota_;
    QDateEdit* start_;
    QCheckBox* invoices_;
    QPlainTextEdit* duties_;
    QPlainTextEdit* remark_;
    QPushButton* add_;
    QPushButton* ok_;
    QPushButton* del_;
    QPushButton* cancel_;
    QPushButton* change_;
    QGroupBox* order_;
    QComboBox* siblings_;
    QComboBox* beforeAfter_;
    QFrame* movePanel_;
    QLineEdit* oldSuperior_;
    QComboBox* newSuperior_;
    QLabel* newLevel_;
    QPlainTextEdit* moveReason_;
    QDateTimeEdit* moveStart_;
    QFrame* cancelPanel_;
    QDateTimeEdit* cancelDate_;
    QPlainTextEdit* cancelReason_;
    QString shown_;         // the code of the department on show
    qint64 shownRevision_ = 0;  // its revision as loaded, which a save carries
    QString shownValues_;       // the fields as shown, saved or cleared
};
