-- Each page of schedule rows keeps room for a new version of every row on it, so that a sheet's submission
-- marking its days (and a refusal releasing them) puts each new row beside the old one and writes no index
-- entry. New pages only: rows already stored stay as they are.
@POSTGRESQL@ ALTER TABLE 员工工作时间表 SET (fillfactor = 50);
