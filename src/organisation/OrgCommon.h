// Small helpers shared by the organisation logic.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <vector>

class Database;

// Who writes a row and when: CzyDH and Updatedate of the rows an action writes.
struct Stamp {
    QString operatorNo;
    QDateTime at;
};

// A code and its name, as lists show them ("code name"); position is the department's display position.
struct CodeName {
    QString code;
    QString name;
    qint64 position = 0;

    QString text() const { return code + u' ' + name; }
};

// The text as a bound value that is '' rather than Null when empty (a null QString binds as Null).
inline QString NotNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The text as a bound value that is Null when empty.
inline QVariant TextOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The code and name columns (and the position column when named) of every row of the select.
std::vector<CodeName> LoadCodeNames(Database& db, const QString& sql, const QVariantList& params, QStringView code,
                                    QStringView name, QStringView position = {});

// Refuses writes that only make sense inside the caller's transaction.
void RequireTransaction(Database& db, const char* what);

// Codes are compared and listed by their length, then their text ("9" before "10").
bool CodeLess(const QString& a, const QString& b);
