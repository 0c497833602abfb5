-- Revisions of the team categories, teams, time slots and shifts: every save counts the row's up, so that
-- a save from a screen opened before another workstation's save is refused instead of writing over it.
ALTER TABLE 班组类别 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 班组设置 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 班组时间段设置 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 班次设置 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
