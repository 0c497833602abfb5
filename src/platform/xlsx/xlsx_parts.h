// Pieces of the .xlsx writer shared by the new-workbook path and the editing of an existing package.
#pragma once

#include "platform/xlsx/ExcelWorkbook.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace xlsx {

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* kStylesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* kWorksheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char* kStylesContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Appends text as UTF-8 XML content; inAttribute also escapes quotes. Characters XML cannot carry are
// written as Excel's _xHHHH_ escapes.
void AppendXml(std::string& out, QStringView text, bool inAttribute = false);
std::string XmlText(QStringView text, bool inAttribute = false);

// A finished part, deflated (raw deflate, as zip stores it) with its CRC and plain size.
struct DeflatedPart {
    std::string data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Where the new styles go among those a styles part already has.
struct StyleBases {
    std::string prefix;        // the element prefix the part uses ("" or "x:")
    int firstNumFmtId = 164;   // first free custom number-format id
    int fontBase = 1;
    int borderBase = 1;
    int xfBase = 1;            // first new cell format
};

// The elements to add to the styles part, and how many of each.
struct StyleAdditions {
    std::string numFmts, fonts, borders, xfs;
    int numFmtCount = 0, fontCount = 0, borderCount = 0, xfCount = 0;
};

StyleAdditions BuildStyleAdditions(const std::vector<ExcelWorkbook::CellFormat>& formats, const StyleBases& bases);
// A whole styles part for a workbook that has none: the default entries, then the additions.
std::string NewStylesPart(const StyleAdditions& add);

// Adds or replaces a zip entry. Buffers handed over are kept in store until the archive is closed.
void PutBuffer(zip* archive, const std::string& name, std::string bytes, std::deque<std::string>& store);
void PutDeflated(zip* archive, const std::string& name, const DeflatedPart& part);
QString ZipError(zip* archive);
// The reason of a failed zip_close, in words when the system gave one.
QString ZipWriteError(zip* archive);

struct SheetOutput {
    QString name;
    DeflatedPart part;
};

// An existing workbook opened as a package (a copy of the user's file, edited in place by libzip).
class Package {
public:
    // Throws AppError naming original when the file is not a workbook this writer can edit.
    Package(const QString& copyPath, const QString& original);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    int xfBase() const { return bases_.xfBase; }
    // Checks a sheet name against the workbook's sheets (throws AppError for a clash in other case).
    void checkSheetName(const QString& name) const;
    // Writes the sheets (each replacing its namesake or added after the others) and the new styles, and
    // closes the archive.
    void commit(const std::vector<SheetOutput>& sheets, const std::vector<ExcelWorkbook::CellFormat>& formats);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    StyleBases bases_;
};

} // namespace xlsx
