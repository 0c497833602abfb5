-- A sheet's revision: every save of its lines counts it up, so that a save from a screen opened before
-- another workstation's save is refused instead of writing over it.
ALTER TABLE 考勤表 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
