-- The membership row (员工考勤部门设置.ID) a day's result was matched for. On another line the day has no
-- result of its own: matching there takes the row over, unsettled, without the automatic items of the
-- line it was matched for. Null for rows stored before: they belong to whichever line holds their day.
ALTER TABLE 考勤机数据匹配信息 ADD COLUMN 成员ID INTEGER;
