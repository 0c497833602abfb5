// frm招聘员工信息: the recruitment register, with its modal post dialog frm招聘人员岗位编辑. No menu command
// opens it; it is registered under its own name.
#pragma once

#include "hiring/Recruitment.h"
#include "shell/screens/DefaultInstance.h"
#include "shell/screens/Form.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QVariant>
#include <QWidget>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SubRecordTab;

class frm招聘员工信息 : public Form<>, public ActivatedScreen {
public:
    explicit frm招聘员工信息(QWidget* parent = nullptr);

    // Refreshes the candidate list, keeping the row of the candidate shown, unless he is being entered.
    void Form_Activate() override;

    void LoadCandidateList();
    // Shows the candidate of the list's current row (a click on the list).
    void MSFlexGrid1_Click();
    void comAdd_Click();
    void comSave_Click();
    void comDel_Click();
    void comRG_Click();
    void comSH_Click();
    void comSH_Save_Click();
    void labEdit_Click(int index);
    void comAdd_B_Click();
    void comDel_B_Click();
    void comImage_Click(int index);

    // The candidate shown and loaded (the key saves act on); empty while none is.
    QString shownCandidate() const { return loadedNo_; }
    bool inNewMode() const;
    // What the pages hold now, by column.
    Recruitment::CandidateFields pageFields() const;
    // The photo file chosen with 搜索 and not yet stored.
    QString pendingPhotoFile() const { return pendingPath_; }

private:
    void buildUi();
    QWidget* buildBasicPage();
    QWidget* buildExtraPage();
    // A control of the record's column, known to the page's fields (and a list to the combos).
    QLineEdit* fieldEdit(const char16_t* column, const char* control, QWidget* page);
    QComboBox* fieldCombo(const char16_t* column, const char* control, QWidget* page);
    void buildPanes(QWidget* frame);
    void connectHandlers();

    void showPage(int index);
    void clearRecord();
    // The record cleared, nothing shown, and the candidates listed again.
    void dropRecord();
    void showCandidate(const SqlRow& row);
    void showSubRecords();
    void showPhoto(const QByteArray& data);
    void setShown(const QString& number, const SqlRow& row);
    void closeReviewPane();
    void updateButtons();
    int currentCandidateRow() const;
    void selectCandidateRow(const QString& number);
    void fillCombo(QComboBox* box, const QStringList& values);
    void reloadComboList();
    void maritalClicked(QCheckBox* clicked);
    void choosePhoto();
    void storePhoto();
    void deletePhoto();
    void showError(const std::exception& e);

    QTabWidget* TabStrip1 = nullptr;
    QWidget* Picture[5] = {};
    FlexGrid* MSFlexGrid1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* comAdd = nullptr;
    QPushButton* comSave = nullptr;
    QPushButton* comDel = nullptr;
    QPushButton* comRG = nullptr;
    QPushButton* comSH = nullptr;
    QPushButton* comClose = nullptr;
    QLineEdit* txtNumber = nullptr;
    QLabel* laNumber = nullptr;
    QRadioButton* optMan = nullptr;
    QRadioButton* optWomen = nullptr;
    QCheckBox* chWH = nullptr;
    QCheckBox* chYH = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* comImage[3] = {};
    QPlainTextEdit* Text1 = nullptr;
    QHash<QString, QWidget*> fields_;  // by column of 招聘人员信息
    QHash<QString, QComboBox*> combos_;  // by objectName
    SubRecordTab* panes_[3] = {};      // 社会关系, 教育经历, 工作经历
    QStatusBar* StatusBar1 = nullptr;

    // The review pane
    QGroupBox* Frame8 = nullptr;
    QLineEdit* txtSH_Number = nullptr;
    QLineEdit* txtSH_Name = nullptr;
    QLineEdit* txtSH_GWFL = nullptr;
    QLineEdit* txtSH_GWMC = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QLabel* labSH = nullptr;
    QLineEdit* txtSH_YGKH = nullptr;
    QPushButton* comSH_Save = nullptr;
    QPushButton* comSH_Close = nullptr;

    // The lookup-list pane
    QGroupBox* Frame4 = nullptr;
    QListWidget* List1 = nullptr;
    QCheckBox* chAdd = nullptr;
    QLineEdit* txtAdd = nullptr;
    QPushButton* comAdd_B = nullptr;
    QPushButton* comDel_B = nullptr;
    QPushButton* comClose_B = nullptr;

    bool newMode_ = false;
    QString loadedNo_;       // the candidate loaded; saves, panes and the photo act on him
    SqlRow loaded_;          // his row as loaded or last saved: the version a save goes over
    QString reviewNo_;       // the candidate the review pane was opened for
    int editedLink_ = -1;    // the "编 辑" link whose list the lookup pane edits
    QString pendingPath_;    // chosen with 搜索, not yet stored
    QByteArray pendingPhoto_;
    QByteArray storedPhoto_;  // the candidate's picture as read or last stored here: what a store goes over
    bool photoShown_ = false;
};

class frm招聘人员岗位编辑 : public Form<QDialog> {
public:
    explicit frm招聘人员岗位编辑(QWidget* parent = nullptr);

    QString CandidateNo;

    // The load: today's date, the candidate, the department tree, his live applications.
    void Form_Load();
    // The staff record's name of the number; empty when there is none (a candidate before his pass).
    QString GetName(const QString& staffNo) const;
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void cmdSave_Click();
    void cmdWithdraw_Click();
    bool saved() const { return saved_; }

private:
    void loadLiveApplications();
    void showTree(bool on);

    QLineEdit* txtNumber = nullptr;
    QDateEdit* dtpIn = nullptr;
    QLineEdit* txtBM = nullptr;
    QToolButton* comOK = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPlainTextEdit* txtRGSM = nullptr;
    QPlainTextEdit* txtMemo = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdExit = nullptr;
    QListWidget* List2 = nullptr;
    QPushButton* cmdWithdraw = nullptr;
    QString deptCode_;
    bool saved_ = false;
};

// Registers the register under its own name (frm招聘员工信息).
void RegisterRecruitmentScreens();
