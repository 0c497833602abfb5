-- The taxable item rows not yet taxed: what a tax settlement gathers, found without reading the months
-- already taxed.
CREATE INDEX IF NOT EXISTS ix_payroll_slipitem_untaxed ON 工资单项目明细 (明细ID) WHERE 计税项 = 1 AND 计税日期 IS NULL;
