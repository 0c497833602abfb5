-- One live sheet per unit, month and kind (a refused sheet is no longer live and a new one may stand beside
-- it). Two workstations could store two live sheets of one month before: of each such set the step keeps
-- the furthest along (approved, then in approval, then unsubmitted; then the first saved) and closes the
-- others as refused, so that nothing is deleted, payroll reads the month once and the index can be built.
UPDATE 考勤表 SET 提交日期 = COALESCE(提交日期, CURRENT_TIMESTAMP), 审批日期 = CURRENT_TIMESTAMP, 审批通过 = 0
WHERE (审批日期 IS NULL OR 审批通过 = 1)
  AND EXISTS (SELECT 1 FROM 考勤表 k
              WHERE k.考勤ID = 考勤表.考勤ID AND k.考勤年月 = 考勤表.考勤年月 AND k.按小时 = 考勤表.按小时
                AND k.考勤表ID <> 考勤表.考勤表ID AND (k.审批日期 IS NULL OR k.审批通过 = 1)
                AND (CASE WHEN k.审批日期 IS NOT NULL THEN 2 WHEN k.提交日期 IS NOT NULL THEN 1 ELSE 0 END
                         > CASE WHEN 考勤表.审批日期 IS NOT NULL THEN 2 WHEN 考勤表.提交日期 IS NOT NULL THEN 1 ELSE 0 END
                     OR (CASE WHEN k.审批日期 IS NOT NULL THEN 2 WHEN k.提交日期 IS NOT NULL THEN 1 ELSE 0 END
                         = CASE WHEN 考勤表.审批日期 IS NOT NULL THEN 2 WHEN 考勤表.提交日期 IS NOT NULL THEN 1 ELSE 0 END
                         AND k.考勤表ID < 考勤表.考勤表ID)));
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_sheet_live ON 考勤表 (考勤ID, 考勤年月, 按小时)
    WHERE 审批日期 IS NULL OR 审批通过 = 1;
