-- The membership row (员工考勤部门设置.ID) a sheet line was built from: a worker moved away and back to
-- one post in a month has two lines of that post, each holding the days of its own row.
ALTER TABLE 考勤表详细 ADD COLUMN 成员ID INTEGER;
