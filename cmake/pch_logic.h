// The logic's Qt headers, compiled once: Core and Sql only, so no widget is reachable unseen.
#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlError>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
