-- A membership's revision: every edit of its flags, hours or start counts it up, so that an edit from a
-- list read before another workstation's edit is refused instead of writing over it.
ALTER TABLE 员工考勤部门设置 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
