// The three category screens: department categories, position categories, employee categories.
#pragma once

#include <QWidget>

// The classes below hold only pointers to these widgets, so forward declarations are enough; code
// that calls into them needs the full Qt headers.
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Department categories (职能部门类别).
class frm部门类别 : public QWidget {
public:
    explicit frm部门类别(QWidget* parent = nullptr);
    void CategoryListReLoad();

private:
    bool adding() const;
    void showSelected();
    void toggleAdd();
    void save();
    void remove();

    // These pointers have no initialisers, so the constructor must set them before another method
    // reads them.
    QListWidget* list_;
    QLineEdit* number_;
    QLineEdit* name_;
    // A QDateEdit cannot hold a null date, so a category without a setDate cannot be shown here as
    // blank.
    QDateEdit* date_;
    QPlainTextEdit* memo_;
    QPushButton* add_;
};

// Position categories (岗位类别).
class frm岗位设置 : public QWidget {
public:
    explicit frm岗位设置(QWidget* parent = nullptr);
    void LoadPositionCategoryList();

private:
    bool adding() const;
    void showSelected();
    void toggleAdd();
    void save();
    void remove();
    void clearBoxes();

    QListWidget* list_;
    QLineEdit* number_;
    QLineEdit* name_;
    QPlainTextEdit* memo_;
    // Independent flags, as in PositionCategory: either can be set without the other.
    QCheckBox* headForHire_;
    QCheckBox* headForChange_;
    QPushButton* add_;
};

// Employee categories (员工类别).
class frm员工类别 : public QWidget {
public:
    explicit frm员工类别(QWidget* parent = nullptr);
    // Public, so code outside the screen can ask for a refresh, while the editing steps stay
    // private.
    void LoadEmployeeCategoryList();

private:
    bool adding() const;
    void showSelected();
    void toggleAdd();
    void save();
    void remove();
    void clearBoxes();

    QListWidget* list_;
    QLineEdit* number_;
    QLineEdit* name_;
    QPlainTextEdit* memo_;
    QCheckBox* hrOnly_;
    QPushButton* add_;
};
