#include <QString>
#include <QtWidgets/QTableWidget>
