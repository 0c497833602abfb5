/*
 * Moves attachments between disk, stored bytes and the desktop. Reading goes through
 * WriteFileToField, which shows its own errors. Opening first judges the name: a runnable one goes
 * to a save dialog, while another is written out by SaveFieldToFile and handed to the desktop. The
 * outcome tells the caller which path was taken.
 */
#include "platform/AttachmentStore.h"

#include "platform/AppError.h"
#include "platform/Connections.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"

#include <QFileInfo>
#include <QSet>

QString AttachmentBaseName(const QString& path)
{
    QString p = path;
    // Both separators are unified first, so a path stored with backslashes is also split where "/"
    // is the native one.
    p.replace(u'\\', u'/');
    return p.section(u'/', -1);
}

std::optional<AttachmentFile> ReadAttachmentFile(const QString& path)
{
    AttachmentFile file;
    file.name = AttachmentBaseName(path);
    if (!WriteFileToField(file.content, path))
        return std::nullopt;
    return file;
}

bool IsRunnableFileName(const QString& name)
{
    static const QSet<QString> runnable = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("cpl"), QStringLiteral("dll"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("hta"), QStringLiteral("lnk"),
        QStringLiteral("url"), QStringLiteral("reg"), QStringLiteral("jar"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("app"),
        QStringLiteral("command"), QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("svg"),
    };
    // Trailing dots and blanks are dropped by Windows, so "a.exe." is still a program.
    QString base = AttachmentBaseName(name).trimmed();
    // Dots and blanks may alternate, so they are stripped one by one: "a.exe. ." becomes "a.exe".
    while (base.endsWith(u'.') || base.endsWith(u' '))
        base.chop(1);
    // The last suffix alone decides, in lower case: "report.pdf.EXE" gives "exe" and is runnable,
    // "run.exe.pdf" gives "pdf" and is not.
    return runnable.contains(QFileInfo(base).suffix().toLower());
}

namespace {

AttachmentOpening SaveWhereChosen(const QString& name, const QByteArray& bytes)
{
    const QString target = Dialogs::SaveFile(QStringLiteral("保存附件"), {}, AttachmentBaseName(name));
    // An empty path means the user left the dialog; nothing is written and no message appears.
    if (target.isEmpty())
        return AttachmentOpening::Cancelled;
    try {
        WriteWholeFile(target, bytes);
        return AttachmentOpening::Saved;
    } catch (const AppError& e) {
        Dialogs::Message(e.message(), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("下载文件出错!"));
        return AttachmentOpening::Failed;
    }
}

} // namespace

AttachmentOpening OpenAttachment(const QString& name, const QVariant& content)
{
    // The name is tested before the content, so a runnable attachment with few or no bytes is
    // still offered for saving rather than reported as empty.
    if (IsRunnableFileName(name)) {
        Dialogs::Message(QStringLiteral("该附件是可执行文件或脚本，不能直接打开，请选择保存位置。"), MsgButtons::Ok,
                         MsgIcon::Exclamation);
        return SaveWhereChosen(name, content.toByteArray());
    }
    // This is the same 8-byte bound SaveFieldToFile applies. Testing it here means an empty path
    // from that call can only be a failure whose message was already shown.
    if (content.isNull() || content.toByteArray().size() < 8) {
        Dialogs::Message(QStringLiteral("该附件没有可以打开的内容！"), MsgButtons::Ok, MsgIcon::Information);
        return AttachmentOpening::NothingToOpen;
    }
    const QString written = SaveFieldToFile(content, name);
    if (written.isEmpty())
        return AttachmentOpening::Failed;
    DesktopServices::OpenFile(written);
    return AttachmentOpening::Opened;
}
