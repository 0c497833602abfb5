// frm员工档案详细显示: one staff record on a single scrolling page, read only, with the employee's
// current post, bank card, photo and seven lists. The user-defined list report opens it for a staff
// number; it writes nothing.
#pragma once

#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include "staff/record_lists.h"
#include "staff/screens/screen_parts.h"

#include <QHash>
#include <QWidget>

class FlexGrid;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QToolBar;

class frm员工档案详细显示 : public Form<>, public ActivatedScreen {
public:
    explicit frm员工档案详细显示(QWidget* parent = nullptr);

    // Every activation reloads the record of the staff number shown (the view holds no input).
    void Form_Activate() override { load(); }

    // Shows the record of the staff number (its fields, lists and photo).
    void ShowRecord(const QString& staffNo);
    // Empties every box.
    void ClearControl();
    // The post history list.
    void 岗位列表();

private:
    void buildUi();
    QWidget* buildPanel();
    QWidget* makeControl(const QString& name);
    void load();
    void clearAll();
    void fillList(StaffRecord::ViewList list);

    QToolBar* Toolbar1 = nullptr;
    QScrollArea* Picture1 = nullptr;
    QWidget* Picture2 = nullptr;
    StaffUi::PhotoFrame photo_;  // Frame2 with Image1, Label13, Label25 and Label4
    QLineEdit* txtNumber = nullptr;
    QLineEdit* Combo1 = nullptr;
    QRadioButton* optMan = nullptr;
    QRadioButton* optWomen = nullptr;
    QWidget* Picture3 = nullptr;
    QWidget* Picture4 = nullptr;
    QHash<QString, QWidget*> controls_;  // by objectName
    QHash<int, FlexGrid*> grids_;        // by ViewList
};

// Shows the read-only view of one staff record (for the screens that open it).
void ShowStaffRecordView(const QString& staffNo);
