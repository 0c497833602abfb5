/*
 * Holds the one shared set of browser openers and answers two questions for the record editor: its
 * caption per mode and whether a record is reserved for HR.
 */
#include "staff/StaffBrowserLink.h"

#include "platform/Database.h"

StaffBrowserOpeners& BrowserOpeners()
{
    // Created on the first call; callers get a reference to the same object and can change it.
    static StaffBrowserOpeners openers;
    return openers;
}

QString RecordEditorModeCaption(RecordEditorRequest::Mode mode)
{
    switch (mode) {
    case RecordEditorRequest::Mode::NewByHr: return QStringLiteral("您输入的新的员工信息，将立即生效");
    case RecordEditorRequest::Mode::EditByHr: return QStringLiteral("你修改的数据保存后立即生效");
    case RecordEditorRequest::Mode::EditByDepartment: return QStringLiteral("你修改的数据保存后，需经审核后才能生效");
    }
    return {};
}

bool StaffRecordIsHrOnly(Database& db, qint64 recordId)
{
    // The flag belongs to the employee's category, not to the record.
    const QVariant flag = db.scalar(QStringLiteral("SELECT B.人事部门修改 FROM 员工档案 A "
                                                   "INNER JOIN 员工类别 B ON A.员工类别 = B.类别名称 WHERE A.ID = ?"),
                                    {recordId});
    return IntegerOf(flag) == 1;
}
