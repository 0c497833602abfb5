-- Scheduling: shifts, teams and their duty, the per-employee daily schedule, shift rules,
-- department shift offers, the working calendar and attendance-time settings.

-- Team categories of a department; the code is unique over all departments.
CREATE TABLE IF NOT EXISTS 班组类别 (
    班组类别编号 VARCHAR(50) NOT NULL,
    班组类别名称 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    说明 TEXT,
    PRIMARY KEY (班组类别编号)
);
CREATE INDEX IF NOT EXISTS ix_scheduling_team_cat_dept ON 班组类别 (部门编号);

-- Teams; a team is current while 终止日期 is Null and keeps its code after termination.
CREATE TABLE IF NOT EXISTS 班组设置 (
    ID @IDENTITY@,
    班组编号 VARCHAR(50) NOT NULL,
    班组名称 VARCHAR(50) NOT NULL,
    班组类别编号 VARCHAR(50) NOT NULL,
    工作时间长度 NUMERIC(18,4) NOT NULL,
    人数 INTEGER NOT NULL,
    颜色 INTEGER,
    起始日期 DATE NOT NULL,
    备注 TEXT,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_team_code ON 班组设置 (班组编号);
CREATE INDEX IF NOT EXISTS ix_scheduling_team_cat ON 班组设置 (班组类别编号, 终止日期);

-- Team memberships; open while 终止日期 is Null, 终止日期 is the first day off the team.
CREATE TABLE IF NOT EXISTS 班组人员设置 (
    ID @IDENTITY@,
    班组ID INTEGER NOT NULL,
    工号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    班长 INTEGER,
    起始日期 DATE NOT NULL,
    终止日期 DATE,
    备注 TEXT
);
CREATE INDEX IF NOT EXISTS ix_scheduling_member_team ON 班组人员设置 (班组ID, 终止日期);
CREATE INDEX IF NOT EXISTS ix_scheduling_member_staff ON 班组人员设置 (工号);

-- Time slots of a team category; never deleted, ended by 终止日期. Times of day 'HH:MM:SS' or 'HH:MM'.
CREATE TABLE IF NOT EXISTS 班组时间段设置 (
    ID @IDENTITY@,
    班组类别编号 VARCHAR(50) NOT NULL,
    上班时间 VARCHAR(8) NOT NULL,
    下班时间 VARCHAR(8) NOT NULL,
    间隔天数 INTEGER NOT NULL,
    容量 INTEGER,
    起始日期 TIMESTAMP NOT NULL,
    终止日期 TIMESTAMP,
    班次代号 VARCHAR(50),
    班次名称 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_scheduling_slot_cat ON 班组时间段设置 (班组类别编号, 终止日期);

-- Daily schedule: one row per employee and day. 日期 'YYYYMMDD'; times 'YYYYMMDD HH:MM', Null on a rest day.
-- Writers leave 休假 unset on working days, so it must read 0.
CREATE TABLE IF NOT EXISTS 员工工作时间表 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    日期 VARCHAR(8) NOT NULL,
    上班时间 VARCHAR(14),
    下班时间 VARCHAR(14),
    班组编号 VARCHAR(50),
    班组类别编号 VARCHAR(50),
    班组ID INTEGER,
    班次代号 VARCHAR(50),
    休假 INTEGER NOT NULL DEFAULT 0,
    休假类型 VARCHAR(50),
    休假日期范围 VARCHAR(23),
    顶班 INTEGER,
    顶班人工号 VARCHAR(50),
    顶班人 VARCHAR(50),
    调休 INTEGER,
    审批 INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_work_day ON 员工工作时间表 (工号, 日期);
CREATE INDEX IF NOT EXISTS ix_scheduling_work_team_day ON 员工工作时间表 (班组编号, 日期);
-- Whether a shift code is in use is asked of the stored days too.
CREATE INDEX IF NOT EXISTS ix_scheduling_work_shift ON 员工工作时间表 (班次代号);

-- Team duty: one row per team, time slot and day; times 'HH:MM' as the slot had them.
CREATE TABLE IF NOT EXISTS 班组上岗设置 (
    ID @IDENTITY@,
    班组编号 VARCHAR(50) NOT NULL,
    时间段ID INTEGER NOT NULL,
    日期 VARCHAR(8) NOT NULL,
    上班时间 VARCHAR(5) NOT NULL,
    下班时间 VARCHAR(5) NOT NULL,
    设置日期 DATE,
    终止日期 TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_duty_cell ON 班组上岗设置 (班组编号, 日期, 时间段ID);
CREATE INDEX IF NOT EXISTS ix_scheduling_duty_slot ON 班组上岗设置 (时间段ID);

-- Shift catalogue; the code identifies a shift everywhere, "01" (rest) is never a row.
CREATE TABLE IF NOT EXISTS 班次设置 (
    ID @IDENTITY@,
    班次代号 VARCHAR(50) NOT NULL,
    班次名称 VARCHAR(50),
    上班时间 VARCHAR(8) NOT NULL,
    下班时间 VARCHAR(8) NOT NULL,
    间隔天数 INTEGER NOT NULL,
    容量 INTEGER NOT NULL,
    颜色 INTEGER,
    起始日期 DATE NOT NULL,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_shift_code ON 班次设置 (班次代号);

-- Covered shifts: 工号 is the substitute, 顶班人工号 the absent member.
CREATE TABLE IF NOT EXISTS 员工顶班设置 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    班组编号 VARCHAR(50) NOT NULL,
    日期 VARCHAR(8) NOT NULL,
    上班时间 VARCHAR(5),
    下班时间 VARCHAR(5),
    顶班人工号 VARCHAR(50) NOT NULL,
    调休 INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_cover_shift ON 员工顶班设置 (班组编号, 顶班人工号, 日期);

-- Shifts offered to a department's schedulers.
CREATE TABLE IF NOT EXISTS 部门班次 (
    ID @IDENTITY@,
    部门编号 VARCHAR(50) NOT NULL,
    班次代号 VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_dept_shift ON 部门班次 (部门编号, 班次代号);

-- Day-shift hours, at most one row; times 'hh:mm:ss'.
CREATE TABLE IF NOT EXISTS 常日班上下班时间设置 (
    ID @IDENTITY@,
    上班时间 VARCHAR(8) NOT NULL,
    下班时间 VARCHAR(8) NOT NULL
);

-- Non-working days: 年月 YYYYMM, 日期 day of the month; working days have no row.
CREATE TABLE IF NOT EXISTS 年度假期设置 (
    ID @IDENTITY@,
    年月 INTEGER NOT NULL,
    日期 INTEGER NOT NULL,
    类型 VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_holiday_day ON 年度假期设置 (年月, 日期);

-- Attendance tolerances per department and item (迟到, 早退, 休息, 早到, 晚退); a missing item counts 0.
CREATE TABLE IF NOT EXISTS 考勤上下班时间区间设置 (
    ID @IDENTITY@,
    考勤部门编号 VARCHAR(50) NOT NULL,
    项目 VARCHAR(50) NOT NULL,
    值 NUMERIC(18,4),
    UpdateDate TIMESTAMP,
    CZYDH VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_tolerance_item ON 考勤上下班时间区间设置 (考勤部门编号, 项目);

-- Annual leave entitlement of an employee for a year.
CREATE TABLE IF NOT EXISTS 员工公休假设置 (
    ID @IDENTITY@,
    年度 INTEGER NOT NULL,
    工号 VARCHAR(50) NOT NULL,
    公休天数 NUMERIC(18,4),
    已休天数 NUMERIC(18,4)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_leave_year_staff ON 员工公休假设置 (年度, 工号);

-- Shift rules: codes joined by ","; the live rule of an employee has 终止日期 Null.
CREATE TABLE IF NOT EXISTS 班次规则设置 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    班次规则 TEXT NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE,
    CZYDH VARCHAR(50),
    updatedate TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_scheduling_rule_live ON 班次规则设置 (工号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_scheduling_rule_staff ON 班次规则设置 (工号, 终止日期);
