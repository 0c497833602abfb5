-- The database raises 修订号 on every UPDATE of these rows, whoever writes them, so that no writer can
-- leave a save opened before it unrefused. Past 2147483647 it starts again at 0 (saves compare it for
-- equality), so it stays an integer on both engines.
@POSTGRESQL@CREATE TRIGGER rev_gzd BEFORE UPDATE ON 工资单 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision();
@SQLITE@CREATE TRIGGER rev_gzd AFTER UPDATE ON 工资单 FOR EACH ROW BEGIN UPDATE 工资单 SET 修订号 = CASE WHEN OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END WHERE rowid = NEW.rowid; END;
