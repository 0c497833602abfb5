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
-- Approved day lines whose 出勤天数 exceed the days their own membership row could give them in their
-- period (its working days by the calendar, or by the employee's schedule, the larger): figures older than
-- their row, as the previous release could leave them. Named for the clerk; nothing is changed. A line's
-- calendar days are its run's length less the holidays inside it (a holiday row naming no real day counts
-- none), read through the holidays' index, so that the step's time grows with the lines alone.
@SQLITE@ @REPORT@ WITH 线 AS (
    SELECT l.详细ID, l.员工编号, l.岗位编号, l.出勤天数, s.考勤表编号, s.考勤年月, COALESCE(m.常日班, 0) AS 常日班,
        date(m.设置日期) AS 始, date(m.终止日期) AS 终, date(e.入职日期) AS 入, date(e.离职日期) AS 离,
        SUBSTR(s.考勤年月, 1, 4) || '-' || SUBSTR(s.考勤年月, 5, 2) || '-01' AS 月初, COALESCE(u.考勤截止日期, 0) AS 截止
    FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 JOIN 员工考勤部门设置 m ON m.ID = l.成员ID
    LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID LEFT JOIN 员工档案 e ON e.工号 = l.员工编号
    WHERE s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND s.按小时 = 0 AND COALESCE(l.按工时, 0) = 0 AND l.出勤天数 > 0),
期 AS (SELECT 线.*,
        CASE WHEN 截止 BETWEEN 1 AND 31 THEN date(min(date(月初, '-1 month', '+' || (截止 - 1) || ' days'), date(月初, '-1 day')), '+1 day')
             ELSE 月初 END AS 期初,
        CASE WHEN 截止 BETWEEN 1 AND 31 THEN min(date(月初, '+' || (截止 - 1) || ' days'), date(月初, '+1 month', '-1 day'))
             ELSE date(月初, '+1 month', '-1 day') END AS 期末
    FROM 线),
段 AS (SELECT 期.*, max(期初, 始, COALESCE(入, 期初)) AS 自, min(期末, COALESCE(终, 期末), COALESCE(离, 期末)) AS 至 FROM 期)
SELECT '审批通过的考勤表明细所计的出勤天数多于其考勤部门设置记录可计的天数，请核对' AS 内容,
    段.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工, 段.岗位编号 AS 岗位, 段.考勤年月 AS 月份, '考勤表 ' || 段.考勤表编号 AS 说明
FROM 段 LEFT JOIN 员工档案 e ON e.工号 = 段.员工编号
WHERE 段.出勤天数 > max(
    CASE WHEN 段.自 <= 段.至 THEN CAST(julianday(段.至) - julianday(段.自) AS INTEGER) + 1 - (SELECT COUNT(*) FROM 年度假期设置 h
        WHERE h.年月 BETWEEN CAST(strftime('%Y%m', 段.自) AS INTEGER) AND CAST(strftime('%Y%m', 段.至) AS INTEGER)
          AND h.年月 % 100 BETWEEN 1 AND 12 AND h.日期 >= 1
          AND h.日期 <= CAST(strftime('%d', printf('%04d-%02d-01', h.年月 / 100, h.年月 % 100), '+1 month', '-1 day') AS INTEGER)
          AND printf('%04d-%02d-%02d', h.年月 / 100, h.年月 % 100, h.日期) BETWEEN 段.自 AND 段.至) ELSE 0 END,
    CASE WHEN 段.常日班 = 0 AND 段.自 <= 段.至 THEN (SELECT COUNT(*) FROM 员工工作时间表 w WHERE w.工号 = 段.员工编号
        AND COALESCE(w.休假, 0) = 0 AND w.日期 >= REPLACE(段.自, '-', '') AND w.日期 <= REPLACE(段.至, '-', '')) ELSE 0 END)
ORDER BY 段.考勤年月, 段.考勤表编号, 段.员工编号;
@POSTGRESQL@ @REPORT@ WITH 线 AS (
    SELECT l.详细ID, l.员工编号, l.岗位编号, l.出勤天数, s.考勤表编号, s.考勤年月, COALESCE(m.常日班, 0) AS 常日班,
        date(m.设置日期) AS 始, date(m.终止日期) AS 终, date(e.入职日期) AS 入, date(e.离职日期) AS 离,
        to_date(s.考勤年月 || '01', 'YYYYMMDD') AS 月初, COALESCE(u.考勤截止日期, 0) AS 截止
    FROM 考勤表详细 l JOIN 考勤表 s ON s.考勤表编号 = l.考勤表编号 JOIN 员工考勤部门设置 m ON m.ID = l.成员ID
    LEFT JOIN 考勤部门设置 u ON u.考勤ID = s.考勤ID LEFT JOIN 员工档案 e ON e.工号 = l.员工编号
    WHERE s.审批日期 IS NOT NULL AND s.审批通过 = 1 AND s.按小时 = 0 AND COALESCE(l.按工时, 0) = 0 AND l.出勤天数 > 0),
期 AS (SELECT 线.*,
        CASE WHEN 截止 BETWEEN 1 AND 31 THEN LEAST(CAST(月初 - INTERVAL '1 month' AS DATE) + (截止 - 1), 月初 - 1) + 1
             ELSE 月初 END AS 期初,
        CASE WHEN 截止 BETWEEN 1 AND 31 THEN LEAST(月初 + (截止 - 1), CAST(月初 + INTERVAL '1 month' AS DATE) - 1)
             ELSE CAST(月初 + INTERVAL '1 month' AS DATE) - 1 END AS 期末
    FROM 线),
段 AS (SELECT 期.*, GREATEST(期初, 始, 入) AS 自, LEAST(期末, 终, 离) AS 至 FROM 期)
SELECT '审批通过的考勤表明细所计的出勤天数多于其考勤部门设置记录可计的天数，请核对' AS 内容,
    段.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工, 段.岗位编号 AS 岗位, 段.考勤年月 AS 月份, '考勤表 ' || 段.考勤表编号 AS 说明
FROM 段 LEFT JOIN 员工档案 e ON e.工号 = 段.员工编号
WHERE 段.出勤天数 > GREATEST(
    (SELECT COUNT(*) FROM generate_series(段.自, 段.至, INTERVAL '1 day') g (d) WHERE NOT EXISTS (SELECT 1 FROM 年度假期设置 h
        WHERE h.年月 = CAST(to_char(g.d, 'YYYYMM') AS INTEGER) AND h.日期 = CAST(to_char(g.d, 'DD') AS INTEGER))),
    CASE WHEN 段.常日班 = 0 AND 段.自 <= 段.至 THEN (SELECT COUNT(*) FROM 员工工作时间表 w WHERE w.工号 = 段.员工编号
        AND COALESCE(w.休假, 0) = 0 AND w.日期 >= to_char(段.自, 'YYYYMMDD') AND w.日期 <= to_char(段.至, 'YYYYMMDD')) ELSE 0 END)
ORDER BY 段.考勤年月, 段.考勤表编号, 段.员工编号;
