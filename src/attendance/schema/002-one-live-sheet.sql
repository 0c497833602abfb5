-- One live sheet per unit, month and kind (a refused sheet is no longer live and a new one may stand beside
-- it). Two workstations could store two live sheets of one month before: of each such set the step keeps
-- the furthest along (approved, then in approval, then unsubmitted). Of approved ones it keeps the first
-- approved: the one the month's pay was computed from (a payslip built while both stood read both, and the
-- report says where their figures differ); else the first saved. The others are closed as refused at the
-- upgrade's own time, with their open approval steps, so that nothing is deleted, no approver keeps a step
-- he cannot decide, payroll reads the month once and the index can be built.
CREATE TEMPORARY TABLE upgrade_live_sheet AS
SELECT 考勤表ID, 考勤表编号, 考勤ID, 考勤年月, 按小时,
       CASE WHEN 审批日期 IS NOT NULL THEN 2 WHEN 提交日期 IS NOT NULL THEN 1 ELSE 0 END AS 进度,
       date(审批日期) AS 批准日
FROM 考勤表 WHERE 审批日期 IS NULL OR 审批通过 = 1;
-- Each sheet looks up the others of its unit, month and kind through an index, not by reading them all.
CREATE INDEX ix_upgrade_live_sheet ON upgrade_live_sheet (考勤ID, 考勤年月, 按小时);
CREATE TEMPORARY TABLE upgrade_closed_sheet AS
SELECT s.考勤表ID, s.考勤表编号, s.考勤ID, s.考勤年月, s.按小时, s.进度
FROM upgrade_live_sheet s
WHERE EXISTS (SELECT 1 FROM upgrade_live_sheet k
              WHERE k.考勤ID = s.考勤ID AND k.考勤年月 = s.考勤年月 AND k.按小时 = s.按小时 AND k.考勤表ID <> s.考勤表ID
                AND (k.进度 > s.进度
                     OR (k.进度 = s.进度 AND k.批准日 < s.批准日)
                     OR (k.进度 = s.进度 AND (k.批准日 IS NULL OR k.批准日 = s.批准日) AND k.考勤表ID < s.考勤表ID)));
-- The sheet kept beside each closed one.
CREATE TEMPORARY TABLE upgrade_kept_sheet AS
SELECT c.考勤表ID AS 关闭ID, k.考勤表ID AS 保留ID, k.考勤表编号 AS 保留编号, k.进度 AS 保留进度
FROM upgrade_closed_sheet c
JOIN upgrade_live_sheet k ON k.考勤ID = c.考勤ID AND k.考勤年月 = c.考勤年月 AND k.按小时 = c.按小时
WHERE k.考勤表ID NOT IN (SELECT 考勤表ID FROM upgrade_closed_sheet);
@REPORT@ SELECT '关闭同一考勤部门同月的第二份有效考勤表 ' || c.考勤表编号 || '（记为审批未通过）' AS 内容,
    c.考勤年月 AS 月份,
    '考勤部门 ' || COALESCE(u.部门名称, CAST(c.考勤ID AS VARCHAR(20)))
        || CASE c.进度 WHEN 2 THEN '，原为审批通过' WHEN 1 THEN '，原为审批中' ELSE '，原为未提交' END
        || '；保留考勤表 ' || COALESCE(k.保留编号, '')
        || CASE WHEN c.进度 = 0 THEN '；提交日期和审批日期记为升级时间' ELSE '；审批日期记为升级时间' END
        || CASE WHEN EXISTS (SELECT 1 FROM 考勤表审批 a WHERE a.考勤表编号 = c.考勤表编号 AND a.审批日期 IS NULL)
                THEN '；其待审批环节一并关闭' ELSE '' END AS 说明
FROM upgrade_closed_sheet c
LEFT JOIN upgrade_kept_sheet k ON k.关闭ID = c.考勤表ID
LEFT JOIN 考勤部门设置 u ON u.考勤ID = c.考勤ID
ORDER BY c.考勤年月, c.考勤表编号;
-- Two approved copies whose figures differ: the employees and posts whose lines or quantities differ.
CREATE TEMPORARY TABLE upgrade_sheet_pair AS
SELECT c.考勤表编号 AS 关闭编号, k.保留编号, c.考勤年月
FROM upgrade_closed_sheet c JOIN upgrade_kept_sheet k ON k.关闭ID = c.考勤表ID
WHERE c.进度 = 2 AND k.保留进度 = 2;
CREATE TEMPORARY TABLE upgrade_sheet_figure AS
SELECT d.考勤表编号, d.员工编号, COALESCE(d.岗位编号, '') AS 岗位编号, 'L' AS 项目,
       COALESCE(d.出勤天数, 0) AS 数1, COALESCE(d.工作日天数, 0) AS 数2, COALESCE(d.法定工作小时, 0) AS 数3,
       COALESCE(d.实际出勤小时, 0) AS 数4, COALESCE(d.夜班天数, 0) AS 数5, COALESCE(d.平时加班小时, 0) AS 数6,
       COALESCE(d.节日加班小时, 0) AS 数7, COALESCE(d.午餐补贴天数, 0) AS 数8
FROM 考勤表详细 d
WHERE d.考勤表编号 IN (SELECT 关闭编号 FROM upgrade_sheet_pair UNION SELECT 保留编号 FROM upgrade_sheet_pair)
UNION ALL
SELECT d.考勤表编号, d.员工编号, COALESCE(d.岗位编号, ''), 'R' || r.考勤项目编号, COALESCE(r.数量, 0), 0, 0, 0, 0, 0, 0, 0
FROM 考勤表详细 d JOIN 考勤记录 r ON r.详细ID = d.详细ID
WHERE d.考勤表编号 IN (SELECT 关闭编号 FROM upgrade_sheet_pair UNION SELECT 保留编号 FROM upgrade_sheet_pair)
  AND COALESCE(r.数量, 0) <> 0;
@REPORT@ SELECT DISTINCT '两份已审批考勤表 ' || p.保留编号 || '（保留）与 ' || p.关闭编号 || '（关闭）的数字不同' AS 内容,
    f.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工,
    f.岗位编号 || COALESCE(' ' || g.岗位名称, '') AS 岗位,
    p.考勤年月 AS 月份
FROM upgrade_sheet_pair p
JOIN upgrade_sheet_figure f ON f.考勤表编号 = p.关闭编号 OR f.考勤表编号 = p.保留编号
LEFT JOIN 员工档案 e ON e.工号 = f.员工编号
LEFT JOIN 岗位信息new g ON g.岗位代号 = f.岗位编号
WHERE NOT EXISTS (SELECT 1 FROM upgrade_sheet_figure o
                  WHERE o.考勤表编号 = CASE WHEN f.考勤表编号 = p.关闭编号 THEN p.保留编号 ELSE p.关闭编号 END
                    AND o.员工编号 = f.员工编号 AND o.岗位编号 = f.岗位编号 AND o.项目 = f.项目
                    AND o.数1 = f.数1 AND o.数2 = f.数2 AND o.数3 = f.数3 AND o.数4 = f.数4
                    AND o.数5 = f.数5 AND o.数6 = f.数6 AND o.数7 = f.数7 AND o.数8 = f.数8)
ORDER BY 月份, 员工, 岗位;
UPDATE 考勤表审批 SET 审批日期 = @TODAY@, 同意 = 0, 审批人 = '数据库升级',
    审批意见 = '数据库升级时关闭：本考勤表是同一考勤部门同月的第二份有效考勤表'
WHERE 审批日期 IS NULL AND 考勤表编号 IN (SELECT 考勤表编号 FROM upgrade_closed_sheet);
UPDATE 考勤表 SET 提交日期 = COALESCE(提交日期, @NOW@), 审批日期 = @NOW@, 审批通过 = 0
WHERE 考勤表ID IN (SELECT 考勤表ID FROM upgrade_closed_sheet);
DROP TABLE upgrade_sheet_figure;
DROP TABLE upgrade_sheet_pair;
DROP TABLE upgrade_kept_sheet;
DROP TABLE upgrade_closed_sheet;
DROP TABLE upgrade_live_sheet;
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_sheet_live ON 考勤表 (考勤ID, 考勤年月, 按小时)
    WHERE 审批日期 IS NULL OR 审批通过 = 1;
