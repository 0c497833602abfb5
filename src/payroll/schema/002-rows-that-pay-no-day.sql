-- Roster rows that end before they start (two moves of one employee in a month, or one move with the pay
-- box unticked) never pay a day: they go with their pay items, unless a payslip line holds them. Compared
-- as days, whatever time of day a date was stored with.
@REPORT@ SELECT '删除不发放任何一天的工资名单记录及其工资项目（终止日期早于开始日期）' AS 内容,
    r.员工编号 || COALESCE(' ' || e.姓名, '') AS 员工,
    r.岗位编号 || COALESCE(' ' || p.岗位名称, '') AS 岗位,
    SUBSTR(CAST(r.开始日期 AS VARCHAR(30)), 1, 7) AS 月份,
    '工资单类型 ' || r.工资单类型编号 || '，开始日期 ' || CAST(r.开始日期 AS VARCHAR(30)) || '，终止日期 '
        || CAST(r.终止日期 AS VARCHAR(30)) || '，工资项目 '
        || CAST((SELECT COUNT(*) FROM 工资福利待遇 w WHERE w.对应ID = r.对应ID) AS VARCHAR(20)) || ' 条' AS 说明
FROM 工资单类型对应员工 r
LEFT JOIN 员工档案 e ON e.工号 = r.员工编号
LEFT JOIN 岗位信息new p ON p.岗位代号 = r.岗位编号
WHERE date(r.开始日期) > date(r.终止日期)
  AND NOT EXISTS (SELECT 1 FROM 工资单明细 m WHERE m.对应ID = r.对应ID)
ORDER BY r.员工编号, r.对应ID;
DELETE FROM 工资福利待遇 WHERE 对应ID IN (
    SELECT r.对应ID FROM 工资单类型对应员工 r WHERE date(r.开始日期) > date(r.终止日期)
    AND NOT EXISTS (SELECT 1 FROM 工资单明细 m WHERE m.对应ID = r.对应ID));
DELETE FROM 工资单类型对应员工 WHERE date(开始日期) > date(终止日期)
    AND NOT EXISTS (SELECT 1 FROM 工资单明细 m WHERE m.对应ID = 工资单类型对应员工.对应ID);
