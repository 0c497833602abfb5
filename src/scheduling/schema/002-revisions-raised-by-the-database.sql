-- The database raises 修订号 on every UPDATE of these rows, whoever writes them, so that no writer can
-- leave a save opened before it unrefused. Past 2147483647 it starts again at 0 (saves compare it for
-- equality), so it stays an integer on both engines.
-- The revision trigger of every versioned table that has the column by now, written from their list.
@REVISION_TRIGGERS@;
