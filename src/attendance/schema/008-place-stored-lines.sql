-- Stored sheet lines get the membership row they were built from: the one row of their unit, employee
-- and post in force for the sheet's month, where their sheet has no other line of that employee and post.
-- A line of a worker moved away and back to one post (two rows, two lines that both counted every day of
-- that post) is left without one and keeps holding the days of its post's rows.
UPDATE 考勤表详细 SET 成员ID = (
    SELECT MIN(m.ID) FROM 考勤表 s JOIN 员工考勤部门设置 m ON m.考勤ID = s.考勤ID
    WHERE s.考勤表编号 = 考勤表详细.考勤表编号 AND m.员工编号 = 考勤表详细.员工编号 AND m.岗位编号 = 考勤表详细.岗位编号
      AND REPLACE(SUBSTR(CAST(m.设置日期 AS VARCHAR(10)), 1, 7), '-', '') <= s.考勤年月
      AND (m.终止日期 IS NULL OR REPLACE(SUBSTR(CAST(m.终止日期 AS VARCHAR(10)), 1, 7), '-', '') >= s.考勤年月)
      AND (m.终止日期 IS NULL OR date(m.设置日期) <= date(m.终止日期)))
WHERE 成员ID IS NULL
  AND (SELECT COUNT(*) FROM 考勤表 s JOIN 员工考勤部门设置 m ON m.考勤ID = s.考勤ID
       WHERE s.考勤表编号 = 考勤表详细.考勤表编号 AND m.员工编号 = 考勤表详细.员工编号 AND m.岗位编号 = 考勤表详细.岗位编号
         AND REPLACE(SUBSTR(CAST(m.设置日期 AS VARCHAR(10)), 1, 7), '-', '') <= s.考勤年月
         AND (m.终止日期 IS NULL OR REPLACE(SUBSTR(CAST(m.终止日期 AS VARCHAR(10)), 1, 7), '-', '') >= s.考勤年月)
         AND (m.终止日期 IS NULL OR date(m.设置日期) <= date(m.终止日期))) = 1
  AND (SELECT COUNT(*) FROM 考勤表详细 x WHERE x.考勤表编号 = 考勤表详细.考勤表编号 AND x.员工编号 = 考勤表详细.员工编号
         AND x.岗位编号 = 考勤表详细.岗位编号) = 1;
@REPORT@ SELECT '考勤表明细未能对应到员工考勤部门设置，仍按其考勤部门和岗位计算天数' AS 内容,
    l.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工, l.岗位编号 AS 岗位, s.考勤年月 AS 月份,
    '考勤表 ' || s.考勤表编号 AS 说明
FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 LEFT JOIN 员工档案 e ON e.工号 = l.员工编号
WHERE l.成员ID IS NULL ORDER BY s.考勤年月, s.考勤表编号, l.员工编号;
