-- The days each day-sheet line's figures counted when its lines were last written (a build saved or a
-- rebuild), as runs of days: a submission refuses a line whose figures still count a day that another
-- sheet's approval has taken since.
CREATE TABLE IF NOT EXISTS 考勤表保存日期 (
    ID @IDENTITY@,
    详细ID INTEGER NOT NULL,
    起始日期 DATE NOT NULL,
    终止日期 DATE NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_sheet_saved_days_line ON 考勤表保存日期 (详细ID);
