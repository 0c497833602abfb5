-- A sheet ended without its approval (an earlier upgrade closed second live sheets of a month and left
-- their open steps) stayed in its approver's list for good, and every decision was refused. Its open steps
-- are closed as the sheet was: refused, at the upgrade's own time.
@REPORT@ SELECT '关闭已结束考勤表 ' || a.考勤表编号 || ' 的待审批环节' AS 内容,
    COALESCE(a.岗位代号, '') || COALESCE(' ' || p.岗位名称, '') AS 岗位,
    s.考勤年月 AS 月份,
    '考勤部门 ' || COALESCE(u.部门名称, CAST(s.考勤ID AS VARCHAR(20))) || '，环节 ' || CAST(a.审批环节序号 AS VARCHAR(20)) AS 说明
FROM 考勤表审批 a
JOIN 考勤表 s ON s.考勤表编号 = a.考勤表编号
LEFT JOIN 岗位信息new p ON p.岗位代号 = a.岗位代号
LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID
WHERE a.审批日期 IS NULL AND s.审批日期 IS NOT NULL
ORDER BY s.考勤年月, a.考勤表编号;
UPDATE 考勤表审批 SET 审批日期 = @TODAY@, 同意 = 0, 审批人 = '数据库升级',
    审批意见 = '数据库升级时关闭：本考勤表是同一考勤部门同月的第二份有效考勤表'
WHERE 审批日期 IS NULL
  AND EXISTS (SELECT 1 FROM 考勤表 s WHERE s.考勤表编号 = 考勤表审批.考勤表编号 AND s.审批日期 IS NOT NULL);
