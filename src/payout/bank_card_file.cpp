/*
 * Turns a bank's stored layout and the card rows into encoded text lines, then into files.
 * ReadBankLayout supplies the templates, BuildBankFiles fills them token by token in memory, and
 * WriteBankFiles puts the finished bytes on disk, so a layout or data error surfaces before a file
 * is opened. On the editor's side CheckBankLayout holds the rules for a layout, and SaveBankLayout
 * runs the same rules again before it updates the row.
 */
#include "payout/BankCardFile.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/DisplayFormat.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QStringEncoder>

#include <memory>

namespace {

QStringList Tokens(const QString& text, const QString& separator)
{
    // Splitting by an empty separator would cut the text into single characters, so the whole
    // template becomes one token; it is then replaced only if it is exactly one field name.
    // Otherwise empty parts are kept: "卡号,,金额" gives three tokens, and the middle one is written
    // as an empty field.
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString Picture(double value, const QString& picture, const QString& what)
{
    const auto text = FormatNumberPicture(value, picture);
    if (!text)
        throw AppError(QStringLiteral("%1“%2”无法使用，请在银行入卡文件格式设置中修改").arg(what, picture));
    return *text;
}

QString FileAmount(qint64 cents, bool keepsDecimals, const QString& picture, const QString& what)
{
    // 12345 fen goes to the picture as 123.45 when decimals are kept, otherwise as the whole
    // number 12345.
    return keepsDecimals ? Picture(double(cents) / 100.0, picture, what) : Picture(double(cents), picture, what);
}

QByteArray Encode(QStringEncoder& gbk, const QString& line, const QString& whose)
{
    QByteArray bytes = gbk.encode(line);
    // An empty `whose` marks the header line, which belongs to no employee. The throw also ends
    // the build, so the encoder is not used again after an error.
    if (gbk.hasError())
        throw AppError(whose.isEmpty()
                           ? QStringLiteral("文件头中有银行文件的字符集无法写入的字符：%1").arg(line)
                           : QStringLiteral("员工%1的资料中有银行文件的字符集无法写入的字符：%2").arg(whose, line));
    return bytes + "\r\n";
}

// A stored text holding a line break, a NUL or a separator of the layout would add or shift lines and
// fields of the bank file; the file is refused, naming the employee.
const QString& FieldValue(const QString& value, const QString& field, const BankCardRow& row, const BankLayout& layout)
{
    bool breaks = value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0));
    // Both separators are tested for each value, although a data line is joined with the data
    // separator alone. An empty separator must be skipped, because every string contains the empty
    // string and each row would be refused.
    for (const QString& separator : {layout.headerSeparator, layout.dataSeparator})
        breaks = breaks || (!separator.isEmpty() && value.contains(separator));
    if (breaks)
        throw AppError(QStringLiteral("员工%1 %2的%3中有回车、换行、空字符或银行文件的分隔符，不能生成银行文件，请先修改")
                           .arg(row.staffNo, row.name, field));
    return value;
}

} // namespace

std::vector<BankChoice> ReadBanks(Database& db)
{
    std::vector<BankChoice> out;
    for (const SqlRow& r : db.rows(QStringLiteral("SELECT ID, 银行 FROM 银行入卡文件格式 ORDER BY ID")))
        out.push_back({r.integer(u"ID"), r.text(u"银行")});
    return out;
}

std::optional<BankLayout> ReadBankLayout(Database& db, qint64 id)
{
    const auto r = db.row(QStringLiteral("SELECT ID, 银行, 头文件格式, 分隔符, 合并生成, 置顶, 保留小数, 头金额格式, 日期格式, "
                                         "头后缀, 数据格式, 数据分隔符, 金额格式, 数据保留小数, 数据后缀, 总数格式 "
                                         "FROM 银行入卡文件格式 WHERE ID = ?"),
                          {id});
    if (!r)
        return std::nullopt;
    BankLayout l;
    l.id = r->integer(u"ID");
    l.bank = r->text(u"银行");
    l.headerTemplate = r->text(u"头文件格式");
    l.headerSeparator = r->text(u"分隔符");
    l.oneFile = r->integer(u"合并生成") != 0;
    l.headerFirst = r->integer(u"置顶") != 0;
    l.headerKeepsDecimals = r->integer(u"保留小数") != 0;
    l.headerAmountPicture = r->text(u"头金额格式");
    l.datePicture = r->text(u"日期格式");
    l.headerSuffix = r->text(u"头后缀");
    l.dataTemplate = r->text(u"数据格式");
    l.dataSeparator = r->text(u"数据分隔符");
    l.dataAmountPicture = r->text(u"金额格式");
    l.dataKeepsDecimals = r->integer(u"数据保留小数") != 0;
    l.dataSuffix = r->text(u"数据后缀");
    l.countPicture = r->text(u"总数格式");
    // Null in 合并生成 is the mark of a row that was never saved: AddBank does not write the column,
    // and SaveBankLayout stores 0 or 1 in it.
    l.saved = !r->isNull(u"合并生成");
    return l;
}

std::pair<QString, QString> SplitOutputPath(const QString& path)
{
    // lastIndexOf gives -1 when nothing is found, so a bare name gets cut + 1 = 0: an empty folder
    // and the whole text as base. "C:\pay/list" is cut at index 6, into "C:\pay/" and "list".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return {path.left(cut + 1), path.mid(cut + 1)};
}

std::vector<BankFileOutput> BuildBankFiles(const BankLayout& layout, const std::vector<BankCardRow>& rows,
                                           const QDate& today, const QString& outputPath)
{
    if (!layout.saved || layout.dataTemplate.isEmpty())
        throw AppError(QStringLiteral("银行“%1”的入卡文件格式尚未设置，请先在银行入卡文件格式设置中保存").arg(layout.bank));
    const bool hasHeader = !layout.headerTemplate.isEmpty();
    QStringEncoder gbk("GBK");  // the banks' code page 936

    QByteArray header;
    if (hasHeader) {
        // Summed in whole fen, so no rounding builds up over the rows: 12345 and 55 give 12400,
        // which FileAmount divides by 100 only if the header keeps decimals.
        qint64 total = 0;
        for (const BankCardRow& r : rows)
            total += r.cents;
        QStringList values;
        for (const QString& t : Tokens(layout.headerTemplate, layout.headerSeparator)) {
            if (t == u"总数") {
                values << Picture(double(rows.size()), layout.countPicture, QStringLiteral("总数格式"));
            } else if (t == u"日期") {
                const auto d = FormatDatePicture(today, layout.datePicture);
                if (!d)
                    throw AppError(QStringLiteral("日期格式“%1”无法使用，请在银行入卡文件格式设置中修改").arg(layout.datePicture));
                values << *d;
            } else if (t == u"金额") {
                values << FileAmount(total, layout.headerKeepsDecimals, layout.headerAmountPicture, QStringLiteral("头金额格式"));
            } else {
                // A token that is no field name goes into the line unchanged, which lets a
                // template hold fixed texts such as a company number.
                values << t;
            }
        }
        header = Encode(gbk, values.join(layout.headerSeparator), QString());
    }

    // Split once, since the tokens are the same for each row; only the values change.
    const QStringList dataTokens = Tokens(layout.dataTemplate, layout.dataSeparator);
    QByteArray data;
    for (const BankCardRow& r : rows) {
        QStringList values;
        for (const QString& t : dataTokens) {
            if (t == u"卡号")
                values << FieldValue(r.cardNo, QStringLiteral("卡号"), r, layout);
            else if (t == u"姓名")
                values << FieldValue(r.name, QStringLiteral("姓名"), r, layout);
            else if (t == u"金额")
                values << FileAmount(r.cents, layout.dataKeepsDecimals, layout.dataAmountPicture, QStringLiteral("金额格式"));
            else if (t == u"身份证")
                values << FieldValue(r.idCard, QStringLiteral("身份证号码"), r, layout);
            else
                values << t;
        }
        data += Encode(gbk, values.join(layout.dataSeparator), r.staffNo + QLatin1Char(' ') + r.name);
    }

    const auto [folder, base] = SplitOutputPath(outputPath);
    const QString dataPath = folder + base + layout.dataSuffix;
    // Each encoded line already ends with CR LF, so header and data can be joined in either order
    // with nothing between them. Without a header template the header is empty and the file holds
    // the data lines alone. The header suffix plays no part here.
    if (layout.oneFile)
        return {{dataPath, layout.headerFirst ? header + data : data + header}};
    std::vector<BankFileOutput> out;
    // The "D" before the base name keeps the two paths apart even when both suffixes are equal:
    // base "may" with ".txt" twice gives "Dmay.txt" and "may.txt".
    if (hasHeader)
        out.push_back({folder + QStringLiteral("D") + base + layout.headerSuffix, header});
    out.push_back({dataPath, data});
    return out;
}

std::optional<QString> WriteBankFiles(const std::vector<BankFileOutput>& files, const QStringList& replaceAgreed)
{
    // All paths are checked before the first file is opened. Only one path is returned per call,
    // so two existing files take two questions, and the caller must pass both paths in the last
    // call. They are compared as exact text.
    for (const BankFileOutput& f : files)
        if (QFile::exists(f.path) && !replaceAgreed.contains(f.path))
            return f.path;
    // Every file is complete before any replaces its earlier one.
    std::vector<std::unique_ptr<SafeFile>> open;
    for (const BankFileOutput& f : files) {
        open.push_back(std::make_unique<SafeFile>(f.path));
        open.back()->write(f.bytes);
    }
    for (auto& file : open)
        file->commit();
    return std::nullopt;
}

std::optional<BankLayoutCheck> CheckBankLayout(const BankLayout& l, const QStringList& agreed)
{
    // A question is identified by its own text. Once that text is in `agreed` this returns nullopt
    // and the check moves on to the next rule, so changing the wording between calls would make
    // the question come up again.
    auto ask = [&](const QString& question) -> std::optional<BankLayoutCheck> {
        if (agreed.contains(question))
            return std::nullopt;
        return BankLayoutCheck{question, true};
    };
    auto refuse = [](const QString& why) { return std::optional<BankLayoutCheck>(BankLayoutCheck{why, false}); };
    if (!l.headerTemplate.isEmpty()) {
        if (l.headerSeparator.isEmpty())
            if (auto q = ask(QStringLiteral("确定文件中无分隔符")))
                return q;
        if (!l.oneFile && l.headerSuffix.isEmpty())
            if (auto q = ask(QStringLiteral("确定头文件无后缀名")))
                return q;
        // The picture may be missing only when decimals are kept. The order matters to the user:
        // questions above this line are asked before this refusal appears.
        if (l.headerAmountPicture.isEmpty() && !l.headerKeepsDecimals)
            return refuse(QStringLiteral("请输入头文件金额格式"));
        if (l.datePicture.isEmpty())
            if (auto q = ask(QStringLiteral("确定日期格式采用计算机默认格式")))
                return q;
    }
    if (l.dataTemplate.isEmpty() || (l.dataAmountPicture.isEmpty() && !l.dataKeepsDecimals))
        return refuse(QStringLiteral("请输入数据金额格式"));
    // A picture the file writer cannot apply is refused here already.
    for (const auto& [picture, what] : {std::pair{l.headerAmountPicture, QStringLiteral("头金额格式")},
                                        {l.dataAmountPicture, QStringLiteral("金额格式")},
                                        {l.countPicture, QStringLiteral("总数格式")}}) {
        // The header and count pictures are tested even when there is no header template, so an
        // unusable one blocks the save although no header would be written.
        if (!IsNumberPicture(picture))
            return refuse(QStringLiteral("%1“%2”无法使用：数字格式只能由“0”、“#”和一个“.”组成").arg(what, picture));
    }
    if (!IsDatePicture(l.datePicture))
        return refuse(QStringLiteral("日期格式“%1”无法使用：只能使用yyyy、yy、mm、m、dd、d和其他非字母字符").arg(l.datePicture));
    // The last rule, so the result of ask() is returned directly: the question, or nullopt once it
    // was agreed.
    if (l.dataSuffix.isEmpty())
        return ask(QStringLiteral("确定数据文件无后缀名"));
    return std::nullopt;
}

qint64 AddBank(Database& db, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO 银行入卡文件格式 (银行) VALUES (?)"), {name});
}

void SaveBankLayout(Database& db, const BankLayout& l)
{
    QStringList asked;
    // Each pass either throws on a refusal or adds one question to the agreed ones, and an agreed
    // question is not returned again, so the loop ends. With only the data suffix empty, the first
    // pass returns that question, the second returns nullopt, and the update follows.
    while (const auto check = CheckBankLayout(l, asked)) {
        if (!check->question)
            throw AppError(check->text);
        asked << check->text;
    }
    // 银行 is not among the columns set, so saving a layout cannot rename the bank.
    const int n = db.exec(QStringLiteral("UPDATE 银行入卡文件格式 SET 头文件格式 = ?, 分隔符 = ?, 合并生成 = ?, 置顶 = ?, "
                                         "保留小数 = ?, 头金额格式 = ?, 日期格式 = ?, 头后缀 = ?, 数据格式 = ?, 数据分隔符 = ?, "
                                         "金额格式 = ?, 数据保留小数 = ?, 数据后缀 = ?, 总数格式 = ? WHERE ID = ?"),
                          {l.headerTemplate, l.headerSeparator, l.oneFile ? 1 : 0, l.headerFirst ? 1 : 0,
                           l.headerKeepsDecimals ? 1 : 0, l.headerAmountPicture, l.datePicture, l.headerSuffix,
                           l.dataTemplate, l.dataSeparator, l.dataAmountPicture, l.dataKeepsDecimals ? 1 : 0,
                           l.dataSuffix, l.countPicture, l.id});
    // No row matched the ID, which is how a deletion since the layout was read shows itself.
    if (n == 0)
        throw AppError(QStringLiteral("该银行已被其他用户删除，未能保存"));
}
