-- The functions that the steps' triggers call, each defined here alone: the loader applies this file
-- before the steps and again wherever its text changed, so that a new database and an upgraded one hold
-- the same definition.
-- 修订号 raised on every UPDATE of a row, whoever writes it; past 2147483647 it starts again at 0 (saves
-- compare it for equality), so it stays an integer on both engines.
@POSTGRESQL@CREATE OR REPLACE FUNCTION hr_raise_revision() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.修订号 := CASE WHEN OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END; RETURN NEW; END $$;
-- The revision trigger of every versioned table that has the column (platform/Revision.h lists them), made
-- again wherever this file, the list or the triggers' text changed; the steps that add the column write
-- them too.
@REVISION_TRIGGERS@;
