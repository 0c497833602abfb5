-- The database raises 修订号 on every UPDATE of these rows, whoever writes them, so that no writer can
-- leave a save opened before it unrefused. Past 2147483647 it starts again at 0 (saves compare it for
-- equality), so it stays an integer on both engines.
@POSTGRESQL@CREATE TRIGGER rev_bzlb BEFORE UPDATE ON 班组类别 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision();
@SQLITE@CREATE TRIGGER rev_bzlb AFTER UPDATE ON 班组类别 FOR EACH ROW BEGIN UPDATE 班组类别 SET 修订号 = CASE WHEN OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END WHERE rowid = NEW.rowid; END;
@POSTGRESQL@CREATE TRIGGER rev_bzsz BEFORE UPDATE ON 班组设置 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision();
@SQLITE@CREATE TRIGGER rev_bzsz AFTER UPDATE ON 班组设置 FOR EACH ROW BEGIN UPDATE 班组设置 SET 修订号 = CASE WHEN OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END WHERE rowid = NEW.rowid; END;
@POSTGRESQL@CREATE TRIGGER rev_bzsjd BEFORE UPDATE ON 班组时间段设置 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision();
@SQLITE@CREATE TRIGGER rev_bzsjd AFTER UPDATE ON 班组时间段设置 FOR EACH ROW BEGIN UPDATE 班组时间段设置 SET 修订号 = CASE WHEN OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END WHERE rowid = NEW.rowid; END;
@POSTGRESQL@CREATE TRIGGER rev_bcsz BEFORE UPDATE ON 班次设置 FOR EACH ROW EXECUTE FUNCTION hr_raise_revision();
@SQLITE@CREATE TRIGGER rev_bcsz AFTER UPDATE ON 班次设置 FOR EACH ROW BEGIN UPDATE 班次设置 SET 修订号 = CASE WHEN OLD.修订号 >= 2147483647 THEN 0 ELSE OLD.修订号 + 1 END WHERE rowid = NEW.rowid; END;
