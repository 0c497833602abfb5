-- Attendance memberships that end before they start (two moves of one employee in a month) never hold
-- a day.
DELETE FROM 员工考勤部门设置 WHERE 设置日期 > 终止日期;
