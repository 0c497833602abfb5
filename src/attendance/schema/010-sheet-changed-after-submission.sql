-- The employees whose days a change went on past (是 to its question) on a sheet already submitted: the
-- sheet's 同意 is refused while they are here, as the question said; a refusal ends the sheet.
CREATE TABLE IF NOT EXISTS 考勤表提交后变动 (
    ID @IDENTITY@,
    考勤表编号 VARCHAR(8) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    日期 DATE NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_sheet_changes_sheet ON 考勤表提交后变动 (考勤表编号);
