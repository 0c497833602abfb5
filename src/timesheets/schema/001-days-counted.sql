-- The days each line of a submitted sheet counted, written at its submission: its approval compares them
-- with the days the line holds by then, its refusal releases only them, and a day counted on an approved
-- sheet is never counted on another. Submissions and every writer that changes members' days lock this
-- table first, so that one of them sees the other.
CREATE TABLE IF NOT EXISTS 考勤表计入日期 (
    ID @IDENTITY@,
    考勤表编号 VARCHAR(8) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50),
    日期 DATE NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_sheet_days_sheet ON 考勤表计入日期 (考勤表编号);
CREATE INDEX IF NOT EXISTS ix_sheet_days_staff ON 考勤表计入日期 (员工编号, 日期);
