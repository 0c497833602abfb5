-- Roster rows that end before they start (two moves of one employee in a month) never pay a day: they
-- go with their pay items, unless a payslip line holds them.
DELETE FROM 工资福利待遇 WHERE 对应ID IN (
    SELECT r.对应ID FROM 工资单类型对应员工 r WHERE r.开始日期 > r.终止日期
    AND NOT EXISTS (SELECT 1 FROM 工资单明细 m WHERE m.对应ID = r.对应ID));
DELETE FROM 工资单类型对应员工 WHERE 开始日期 > 终止日期
    AND NOT EXISTS (SELECT 1 FROM 工资单明细 m WHERE m.对应ID = 工资单类型对应员工.对应ID);
