// The record page of the staff record screen (frm员工信息编辑) and of the hire screen (frm员工录用信息):
// the columns' controls in their frames, the document types dropping down under 证件, and the showing
// and reading of a record. The screens add what stands beside it and decide what a save does.
#pragma once

#include "staff/record_catalogue.h"
#include "staff/record_checks.h"
#include "staff/record_lists.h"
#include "staff/screens/screen_parts.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class Database;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QPushButton;
class QRadioButton;
class QWidget;

class RecordForm {
public:
    struct Options {
        QString pageName;             // objectName of the page
        bool hireColumns = false;     // only the columns a hire enters, and the frames holding them
        bool typedLists = true;       // the typed lists take typed text; otherwise every list is pick only
        bool dischargeKinds = true;   // 复员 / 转业 in the panel beside 兵役
        // A stored value the lists or the document types no longer offer shows as stored; otherwise the
        // list shows none and the document type shows "身份证".
        bool keepsUnoffered = true;
        // A chosen document type the list no longer holds refuses every number and derives nothing;
        // otherwise the default rule checks it.
        bool unlistedTypeRefused = true;
        QHash<QString, QWidget*> beside;  // more widgets after a column's control, by column name
        // Lays out what stands right of the main grid (the photo frame is made by then).
        std::function<void(QHBoxLayout* top)> side;
    };

    // Makes the page with its controls, named as the screens' design names them.
    QWidget* build(const Options& options);
    // Typing marks the page edited; the 兵役 and 残疾 panels follow their boxes while writable.
    void connectHandlers(QObject* context, const std::function<void()>& edited, const std::function<bool()>& writable);

    // A column of the panels beside 兵役 and 残疾; its caption as the page shows it (red * when required).
    static bool inPanel(const StaffRecord::Column& column);
    static QString captionText(const StaffRecord::Column& column);

    QWidget* control(const QString& column) const { return controls_.value(column); }
    QLabel* caption(const QString& column) const { return captions_.value(column); }
    QString typed(const char16_t* column) const;

    // The lookup lists, the categories and the fixed marital states; the post list is left alone.
    void fillLists();
    void fillFixedLists();
    void fillPosts(const std::vector<StaffRecord::PostItem>& posts);
    // Empties every box, list choice and check box and the sex; no document type is chosen.
    void clear();
    // keepUnofferedPost: a post the list does not offer is added to it and shown.
    void show(const StaffRecord::RecordFields& fields, bool keepUnofferedPost);
    // What the page holds now, by column.
    StaffRecord::RecordFields fields() const;
    QString chosenPost() const;

    void loadIdTypes(Database& db);
    StaffRecord::IdType currentIdType(bool* known = nullptr) const;
    bool idNumberInvalid(const QString& number) const;
    void showDocumentType(const QString& name);
    void chooseDocumentType(int index);
    void idNumberEdited(const QString& text);

    QWidget* page = nullptr;
    StaffUi::PhotoFrame photo;  // Frame2 with Image1, Label13, Label25 and Label4
    QLineEdit* txtNumber = nullptr;
    QLineEdit* Text36 = nullptr;
    QComboBox* Combo1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command10 = nullptr;
    QRadioButton* optMan = nullptr;
    QRadioButton* optWomen = nullptr;
    QWidget* Picture3 = nullptr;
    QWidget* Picture4 = nullptr;
    QDate today;  // the server's date of the last opening

private:
    QWidget* makeControl(const StaffRecord::Column& column);
    bool shown(const StaffRecord::Column& column) const;

    Options options_;
    QHash<QString, QWidget*> controls_;  // by column name
    QHash<QString, QLabel*> captions_;   // by column name
    std::vector<StaffRecord::IdType> idTypes_;
    int idTypeIndex_ = -1;  // the chosen document type; -1 for the default rule
};
