-- Each page of payslip item rows keeps room for a new version of every row on it, so that an in-place save
-- rewriting every amount puts each new row beside the old one and writes no index entry. New pages only:
-- rows already stored stay as they are.
@POSTGRESQL@ ALTER TABLE 工资单项目明细 SET (fillfactor = 45);
