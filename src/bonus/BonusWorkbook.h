// The workbook of one bonus form: sheet "清单" with the title, the number, the lines as the editor shows
// them, a signature column and the preparer's line. Written into the user's documents folder
// "奖金补贴单", never beside the program.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace Bonus {

// Excel's cell name of a column counted from 0 and a row counted from 1; empty from column 156 on.
QString RangeNom(int col, int row);

// A file name made from the title: characters a file name cannot hold become "_", and the form number
// keeps two forms of one title apart.
QString WorkbookFileName(const QString& title, const QString& number);
// The folder "奖金补贴单" in the user's documents folder (created when missing).
QString WorkbookFolder();

struct WorkbookLines {
    QStringList headers;           // the editor's column headers, trailing blanks kept
    std::vector<bool> numeric;     // per column: written as a number "0.00_ " (else text "@")
    std::vector<QStringList> rows; // the lines as shown
};

// Writes (or rewrites) the sheet "清单" of the workbook at path; the other sheets stay. Throws AppError.
void WriteBonusWorkbook(const QString& path, const QString& title, const QString& number, const WorkbookLines& lines,
                        const QDate& today);

} // namespace Bonus
