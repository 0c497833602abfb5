-- The days a submitted sheet counts name the line that counted them (详细ID) and its membership row, kept
-- as runs of days per line as 考勤表保存日期 keeps saved days: two lines of one post on one sheet (a worker
-- moved away and back) each keep their own days.
CREATE TEMPORARY TABLE 旧计入日期 AS SELECT 考勤表编号, 员工编号, 岗位编号, 日期 FROM 考勤表计入日期;
@REPORT@ SELECT '删除考勤表计入日期中已无对应考勤表明细的日期' AS 内容, o.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工,
    o.岗位编号 AS 岗位, SUBSTR(CAST(o.日期 AS VARCHAR(30)), 1, 10) AS 月份, '考勤表 ' || o.考勤表编号 AS 说明
FROM 旧计入日期 o LEFT JOIN 员工档案 e ON e.工号 = o.员工编号
WHERE NOT EXISTS (SELECT 1 FROM 考勤表详细 x WHERE x.考勤表编号 = o.考勤表编号 AND x.员工编号 = o.员工编号 AND x.岗位编号 = o.岗位编号)
ORDER BY o.考勤表编号, o.员工编号, o.日期;
DROP TABLE 考勤表计入日期;
CREATE TABLE 考勤表计入日期 (
    ID @IDENTITY@,
    考勤表编号 VARCHAR(8) NOT NULL,
    详细ID INTEGER NOT NULL,
    成员ID INTEGER,
    员工编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50),
    起始日期 DATE NOT NULL,
    终止日期 DATE NOT NULL
);
CREATE INDEX ix_sheet_days_sheet ON 考勤表计入日期 (考勤表编号);
CREATE INDEX ix_sheet_days_staff ON 考勤表计入日期 (员工编号, 起始日期);
CREATE INDEX ix_sheet_days_line ON 考勤表计入日期 (详细ID);
-- A day recorded for an employee and post goes to the line of that post whose membership row covers it,
-- else to the first line of that post; a run of one day each.
INSERT INTO 考勤表计入日期 (考勤表编号, 详细ID, 成员ID, 员工编号, 岗位编号, 起始日期, 终止日期)
SELECT o.考勤表编号, l.详细ID, l.成员ID, o.员工编号, o.岗位编号, o.日期, o.日期
FROM 旧计入日期 o JOIN 考勤表详细 l ON l.详细ID = COALESCE(
    (SELECT MIN(x.详细ID) FROM 考勤表详细 x JOIN 员工考勤部门设置 m ON m.ID = x.成员ID
     WHERE x.考勤表编号 = o.考勤表编号 AND x.员工编号 = o.员工编号 AND x.岗位编号 = o.岗位编号
       AND date(m.设置日期) <= date(o.日期) AND (m.终止日期 IS NULL OR date(m.终止日期) >= date(o.日期))),
    (SELECT MIN(x.详细ID) FROM 考勤表详细 x
     WHERE x.考勤表编号 = o.考勤表编号 AND x.员工编号 = o.员工编号 AND x.岗位编号 = o.岗位编号));
DROP TABLE 旧计入日期;
-- A sheet whose counted days are kept by line, even when it counts none: one without the mark and without
-- any counted day was submitted before days were counted, and counts those its lines' rows cover.
ALTER TABLE 考勤表 ADD COLUMN 计入日期已记 INTEGER;
UPDATE 考勤表 SET 计入日期已记 = 1 WHERE EXISTS (SELECT 1 FROM 考勤表计入日期 d WHERE d.考勤表编号 = 考勤表.考勤表编号);
-- Lines of sheets not yet decided whose saved days were never kept record the days their membership row
-- (a line without one: the rows of its unit and post) covers while the employee is employed, as the
-- upgrade finds them; the bounds are read within the sheet's period. A submission or an agreement then
-- takes the line's figures only while it still holds exactly those days.
CREATE TEMPORARY TABLE 补记保存日期 AS
SELECT l.详细ID, s.考勤表编号, s.考勤年月,
    date(CASE WHEN e.入职日期 IS NOT NULL AND date(e.入职日期) > date(m.设置日期) THEN e.入职日期 ELSE m.设置日期 END) AS 起始日期,
    date(CASE WHEN m.终止日期 IS NULL AND e.离职日期 IS NULL THEN '9999-12-31'
              WHEN m.终止日期 IS NULL THEN e.离职日期
              WHEN e.离职日期 IS NULL OR date(m.终止日期) < date(e.离职日期) THEN m.终止日期
              ELSE e.离职日期 END) AS 终止日期
FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号
JOIN 员工考勤部门设置 m ON (l.成员ID IS NOT NULL AND m.ID = l.成员ID)
    OR (l.成员ID IS NULL AND m.考勤ID = s.考勤ID AND m.员工编号 = l.员工编号 AND m.岗位编号 = l.岗位编号)
LEFT JOIN 员工档案 e ON e.工号 = l.员工编号
WHERE s.审批日期 IS NULL AND NOT EXISTS (SELECT 1 FROM 考勤表保存日期 d WHERE d.详细ID = l.详细ID);
@REPORT@ SELECT '考勤表的明细按升级时的员工考勤部门设置记录计算日期；日期与表中数字不符的，提交或审批时将被拒绝，请重新生成' AS 内容,
    s.考勤年月 AS 月份, '考勤表 ' || s.考勤表编号 AS 说明
FROM 考勤表 s WHERE s.审批日期 IS NULL AND EXISTS (SELECT 1 FROM 考勤表详细 l WHERE l.考勤表编号 = s.考勤表编号
    AND NOT EXISTS (SELECT 1 FROM 考勤表保存日期 d WHERE d.详细ID = l.详细ID))
ORDER BY s.考勤年月, s.考勤表编号;
INSERT INTO 考勤表保存日期 (详细ID, 起始日期, 终止日期)
SELECT 详细ID, 起始日期, 终止日期 FROM 补记保存日期 WHERE date(起始日期) <= date(终止日期);
DROP TABLE 补记保存日期;
