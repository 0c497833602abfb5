-- A unit's revision: every save of its settings counts it up, so that a save from a screen that listed
-- the unit before another workstation's save is refused instead of writing over it.
ALTER TABLE 考勤部门设置 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
