// Pick lists filled from the lookup lists (编辑列表信息) and the employee categories, on MainConnection.
// Each helper reports its own failures (the error's description, information icon, application title).
#pragma once

#include <QString>

#include <Qt>

class QComboBox;
class QListWidget;

// Empties the control and adds the named column of every row of the table in ID order; with a kind,
// only the rows whose Index_Text is that kind. The table and column must be one of the known sources:
// 编辑列表信息.NewAdd_Text (with a kind) or 员工类别.类别名称 (without). Items carry no item data.
void FillListFromTable(QComboBox* box, const QString& table, const QString& column, const QString& kind);
void FillListFromTable(QListWidget* list, const QString& table, const QString& column, const QString& kind);

// The item data role of an entry's 修订号, which a change or deletion hands back.
inline constexpr int kLookupRevisionRole = Qt::UserRole + 1;

// Empties the list and adds the entries of one kind in ID order, each with its ID as item data
// (Qt::UserRole) and its revision (kLookupRevisionRole).
void FillLookupList(QListWidget* list, const QString& kind);

// Whether an entry with this exact text exists in the kind, leaving out the row excludedId (0: none).
bool LookupValueExists(const QString& text, const QString& kind, qint64 excludedId);

// Selects the first item whose text equals value, both trimmed of blanks; nothing stays selected
// when the value is empty or no item matches. The selection change raises currentIndexChanged.
void SelectComboItem(QComboBox* box, const QString& value);
