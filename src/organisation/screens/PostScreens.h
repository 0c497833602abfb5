// frm部门岗位设置 (the posts of a department) and its dialog frm部门岗位编辑 (adding and changing posts).
#pragma once

#include "organisation/Posts.h"
#include "shell/screens/Form.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <vector>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Asked when another post is chosen over a closing date or reason typed and not confirmed.
inline const QString kReopenPostQuestion = QStringLiteral("岗位有未保存的修改，重新打开将放弃这些修改，是否继续？");

class frm部门岗位设置 : public Form<> {
public:
    explicit frm部门岗位设置(QWidget* parent = nullptr);

    // Read and written by the dialog.
    QString EditMode;  // "添加" or "修改"
    QString DeptCode;
    QString DeptName;
    QString PostCode;
    QString PostText;  // code, blank, name of the clicked post

    // Refills the post grid and the category counts for the department selected in the tree.
    void MSFlexGridReLoad();
    // Closes the post on the date with the reason in one transaction; false when nothing was written.
    bool CancelInformation(const QString& postCode, const QDate& date, const QString& reason);

    void NodeClick(QTreeWidgetItem* node);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void loadTree();
    void postClicked();
    void categoryTickClicked();
    void nameCountsClicked();
    void addPost();
    void editPost();
    void deletePost();
    void openClosingPanel();
    void confirmClosing();
    void closeClosingPanel();
    void setEditingEnabled(bool enabled);
    void placePanels();
    void openDialog();

    QTreeWidget* tree_;
    FlexGrid* posts_;
    FlexGrid* categoryCounts_;
    FlexGrid* nameCounts_;
    QFrame* categoryPanel_;
    QFrame* namePanel_;
    QFrame* closingPanel_;
    QLabel* quota_;
    QDateEdit* closingDate_;
    QPlainTextEdit* closingReason_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* cancel_;
    QPushButton* del_;
    int closingRow_ = 0;        // the grid row of the post the closing panel was opened for
    QDate closingShownDate_;    // the panel's date and reason as opened
    QString closingShownReason_;
};

class frm部门岗位编辑 : public Form<QDialog> {
public:
    // Reads the posts screen's variables as they are now, as the dialog's load does.
    explicit frm部门岗位编辑(frm部门岗位设置* owner, QWidget* parent = nullptr);

    // The code of the category with the name; empty when there is none.
    QString GetNumber(const QString& categoryName);
    void PostCategoryListReLoad();

private:
    void categoryChosen();
    void save();
    bool checkPostInformation();
    void addPosts();
    bool updatePostInformation();
    QString level() const;

    frm部门岗位设置* owner_;
    QLabel* dept_;
    QLineEdit* code_;
    QLineEdit* category_;
    QPushButton* categoryButton_;
    QListWidget* categories_;
    QLineEdit* name_;
    QDateEdit* start_;
    QLineEdit* duties_;
    QPlainTextEdit* remark_;
    QCheckBox* head_;
    std::vector<QRadioButton*> levels_;
    QCheckBox* batch_;
    QLineEdit* batchCount_;
    QStringList CategoryRemarks;
    QString categoryCode_;  // the code of the category chosen or loaded
    PostRecord opened_;     // the post as loaded: the version a save goes over
};
