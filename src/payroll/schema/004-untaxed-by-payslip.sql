-- Untaxed item rows are found through the payslips that may still hold them, not by an index naming the
-- tax date: such an index turns every stamp of a row into a write of all the item table's indexes on
-- PostgreSQL. 计税完毕 = 1 marks an approved payslip none of whose taxable item rows is left untaxed (a
-- submitted payslip takes no new rows, and a stamp is never taken back).
ALTER TABLE 工资单 ADD COLUMN 计税完毕 INTEGER;
UPDATE 工资单 SET 计税完毕 = 1 WHERE 审批通过 = 1 AND 审批日期 IS NOT NULL AND 提交审批日期 IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM 工资单项目明细 i WHERE i.工资单编号 = 工资单.工资单编号 AND i.计税项 = 1 AND i.计税日期 IS NULL);
DROP INDEX IF EXISTS ix_payroll_slipitem_untaxed;
