-- Stored sheet lines get the membership row they were built from: the one row of their unit, employee
-- and post in force for the sheet's month, where their sheet has no other line of that employee and post.
-- A line of a worker moved away and back to one post (two rows, two lines that both counted every day of
-- that post) is left without one and keeps holding the days of its post's rows.
-- Each line looks up its sheet's other lines of its employee and post, and the unit's rows of them: two
-- indexes for these lookups alone keep the step's time linear in the lines, and go with its end, so that
-- the database ends as it would without them.
CREATE INDEX ix_step_place_line ON 考勤表详细 (考勤表编号, 员工编号, 岗位编号);
CREATE INDEX ix_step_place_member ON 员工考勤部门设置 (考勤ID, 员工编号, 岗位编号);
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
-- Two such lines of one employee are told apart by their figures and the dates of the post's rows they both
-- count; a sheet not yet submitted is rebuilt by its clerk.
@REPORT@ SELECT '考勤表 ' || s.考勤表编号 || ' 的明细未能对应到员工考勤部门设置，仍按其考勤部门和岗位计算天数'
      || CASE WHEN s.提交日期 IS NULL THEN '；该考勤表尚未提交，请重新生成' ELSE '' END AS 内容,
    l.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工, l.岗位编号 AS 岗位, s.考勤年月 AS 月份,
    '出勤天数 ' || COALESCE(CAST(CAST(l.出勤天数 AS NUMERIC(18,2)) AS VARCHAR(30)), '0') || COALESCE((
        SELECT '，日期 ' || SUBSTR(CAST(MIN(m.设置日期) AS VARCHAR(30)), 1, 10) || ' 至 '
            || CASE WHEN COUNT(m.终止日期) < COUNT(*) THEN '今' ELSE SUBSTR(CAST(MAX(m.终止日期) AS VARCHAR(30)), 1, 10) END
        FROM 员工考勤部门设置 m WHERE m.考勤ID = s.考勤ID AND m.员工编号 = l.员工编号 AND m.岗位编号 = l.岗位编号
          AND REPLACE(SUBSTR(CAST(m.设置日期 AS VARCHAR(10)), 1, 7), '-', '') <= s.考勤年月
          AND (m.终止日期 IS NULL OR REPLACE(SUBSTR(CAST(m.终止日期 AS VARCHAR(10)), 1, 7), '-', '') >= s.考勤年月)
        HAVING COUNT(*) > 0), '') AS 说明
FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 LEFT JOIN 员工档案 e ON e.工号 = l.员工编号
WHERE l.成员ID IS NULL ORDER BY s.考勤年月, s.考勤表编号, l.员工编号;
DROP INDEX ix_step_place_line;
DROP INDEX ix_step_place_member;
