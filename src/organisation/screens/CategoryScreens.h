// The three category screens: department categories, position categories, employee categories.
#pragma once

#include "shell/screens/Form.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Asked when a category is chosen over typed input not yet saved.
inline const QString kReopenDepartmentCategoryQuestion =
    QStringLiteral("部门类别有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kReopenPositionCategoryQuestion =
    QStringLiteral("岗位类别有未保存的修改，重新打开将放弃这些修改，是否继续？");
inline const QString kReopenEmployeeCategoryQuestion =
    QStringLiteral("员工类别有未保存的修改，重新打开将放弃这些修改，是否继续？");

// What the three screens share: the list of categories at the left, the code and name boxes, the
// memo, and the same steps for adding, changing and deleting. Each screen adds its own boxes and
// reads and writes its own kind of category.
class CategoryScreen : public Form<> {
protected:
    struct Words {
        const char* formName;
        QString caption;
        QString listFrame;  // the list's frame caption
        QString label;      // field labels and notes: label + "编号", label + "名称"
        QString kind;       // messages: kind + "编号不能为空!", "是否要删除  " + kind + "编号为..."
        QString saveTitle;  // title of the messages of saving
        bool withUser;      // the status bar shows the user's department and post
        bool askToGoOn;     // after adding, asks whether to go on adding
        QString reopenQuestion;  // asked when another category is chosen over typed input
    };
    CategoryScreen(QWidget* parent, const Words& words);

    // The memo row, after the screen's own rows above it.
    void addMemo(const QString& label);
    bool adding() const;
    void clearBoxes();

    virtual void reload() = 0;
    virtual void showSelected() = 0;
    // The boxes' values as one text, to tell typed input from what was shown.
    virtual QString boxValues() const;
    virtual void addCategory() = 0;
    virtual void updateCategory(const QString& code) = 0;
    virtual void deleteCategory(const QString& code) = 0;
    // The screen's own steps when adding starts and when it is cancelled.
    virtual void addStarted() {}
    virtual void addCancelled() {}

    QListWidget* list_;
    QFormLayout* fields_;
    QLineEdit* number_;
    QLineEdit* name_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* add_;
    qint64 shownRevision_ = 0;  // the revision of the row shown, which a save carries

    // The category and boxes as shown now count as untyped.
    void markShown();

private:
    void choose();
    void toggleAdd();
    void save();
    void remove();

    Words words_;
    QString shownCode_;    // the category the boxes show; empty while adding
    QString shownValues_;  // the boxes as shown, saved or cleared
};

// Department categories (职能部门类别).
class frm部门类别 : public CategoryScreen {
public:
    explicit frm部门类别(QWidget* parent = nullptr);
    void CategoryListReLoad();

private:
    void reload() override { CategoryListReLoad(); }
    void showSelected() override;
    void addCategory() override;
    void updateCategory(const QString& code) override;
    void deleteCategory(const QString& code) override;
    void addCancelled() override;
    QString boxValues() const override;

    QDateEdit* date_;
};

// Position categories (岗位类别).
class frm岗位设置 : public CategoryScreen {
public:
    explicit frm岗位设置(QWidget* parent = nullptr);
    void LoadPositionCategoryList();

private:
    void reload() override { LoadPositionCategoryList(); }
    void showSelected() override;
    void addCategory() override;
    void updateCategory(const QString& code) override;
    void deleteCategory(const QString& code) override;
    QString boxValues() const override;

    QCheckBox* headForHire_;
    QCheckBox* headForChange_;
};

// Employee categories (员工类别).
class frm员工类别 : public CategoryScreen {
public:
    explicit frm员工类别(QWidget* parent = nullptr);
    void LoadEmployeeCategoryList();

private:
    void reload() override { LoadEmployeeCategoryList(); }
    void showSelected() override;
    void addCategory() override;
    void updateCategory(const QString& code) override;
    void deleteCategory(const QString& code) override;
    void addStarted() override;
    void addCancelled() override;
    QString boxValues() const override;

    QCheckBox* hrOnly_;
};
