-- Attendance memberships that end before they start (two moves of one employee in a month, or one move
-- with the pay box unticked) never hold a day. Compared as days: a start stored with a time of day on its
-- last day still holds that day.
@REPORT@ SELECT '删除不含任何一天的考勤成员记录（终止日期早于设置日期）' AS 内容,
    m.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工,
    COALESCE(m.岗位编号, '') || COALESCE(' ' || p.岗位名称, '') AS 岗位,
    SUBSTR(CAST(m.设置日期 AS VARCHAR(30)), 1, 7) AS 月份,
    '考勤部门 ' || COALESCE(u.部门名称, CAST(m.考勤ID AS VARCHAR(20))) || '，设置日期 ' || CAST(m.设置日期 AS VARCHAR(30))
        || '，终止日期 ' || CAST(m.终止日期 AS VARCHAR(30)) AS 说明
FROM 员工考勤部门设置 m
LEFT JOIN 员工档案 e ON e.工号 = m.员工编号
LEFT JOIN 岗位信息new p ON p.岗位代号 = m.岗位编号
LEFT JOIN 考勤部门设置 u ON u.考勤ID = m.考勤ID
WHERE date(m.设置日期) > date(m.终止日期)
ORDER BY m.员工编号, m.ID;
DELETE FROM 员工考勤部门设置 WHERE date(设置日期) > date(终止日期);
