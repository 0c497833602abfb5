-- Attendance: units and their set-up, items, cards, punches, daily results, slips and monthly sheets.

-- Attendance units, a unit is live while 终止日期 is Null.
-- 部门名称 is the department code, one blank and its name, as chosen.
CREATE TABLE IF NOT EXISTS 考勤部门设置 (
    考勤ID @IDENTITY@,
    考勤类型编号 VARCHAR(50) NOT NULL,
    考勤类型名称 VARCHAR(50) NOT NULL,
    考勤部门编号 VARCHAR(50) NOT NULL,
    部门名称 VARCHAR(310) NOT NULL,
    开始日期 DATE,
    终止日期 DATE,
    考勤截止日期 INTEGER,
    部门主管审批 INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_unit_live_code ON 考勤部门设置 (考勤类型编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_attendance_unit_dept ON 考勤部门设置 (考勤部门编号);
CREATE INDEX IF NOT EXISTS ix_attendance_unit_end ON 考勤部门设置 (终止日期);

-- Unit scope: departments ("未入岗人员" stands for staff without a post).
CREATE TABLE IF NOT EXISTS 考勤范围设置 (
    考勤范围ID @IDENTITY@,
    考勤ID INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_scope_dept_live ON 考勤范围设置 (考勤ID, 部门编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_attendance_scope_unit ON 考勤范围设置 (考勤ID, 终止日期);
CREATE INDEX IF NOT EXISTS ix_attendance_scope_dept ON 考勤范围设置 (部门编号, 终止日期);

-- Unit scope: position categories.
CREATE TABLE IF NOT EXISTS 考勤岗位类别范围设置 (
    ID @IDENTITY@,
    考勤ID INTEGER NOT NULL,
    岗位类别编号 VARCHAR(50) NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE,
    czydh VARCHAR(50),
    updatedate TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_scope_postcat_live ON 考勤岗位类别范围设置 (考勤ID, 岗位类别编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_attendance_scope_postcat ON 考勤岗位类别范围设置 (考勤ID, 终止日期);

-- Unit scope: employee categories (codes of 员工类别).
CREATE TABLE IF NOT EXISTS 考勤员工类别范围设置 (
    ID @IDENTITY@,
    考勤ID INTEGER NOT NULL,
    员工类别编号 VARCHAR(50) NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE,
    czydh VARCHAR(50),
    updatedate TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_scope_empcat_live ON 考勤员工类别范围设置 (考勤ID, 员工类别编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_attendance_scope_empcat ON 考勤员工类别范围设置 (考勤ID, 终止日期);

-- Clerk posts of a unit, 姓名 is the holder's name when the post was chosen.
CREATE TABLE IF NOT EXISTS 考勤人员设置 (
    ID @IDENTITY@,
    考勤ID INTEGER NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    姓名 VARCHAR(50),
    开始日期 DATE,
    终止日期 DATE
);
CREATE INDEX IF NOT EXISTS ix_attendance_clerk_unit ON 考勤人员设置 (考勤ID, 终止日期);
CREATE INDEX IF NOT EXISTS ix_attendance_clerk_post ON 考勤人员设置 (岗位编号, 终止日期);

-- Sheet approval steps of a unit, numbered 1..n.
-- Renumbering must pass through a temporary value: the unique index is checked row by row.
CREATE TABLE IF NOT EXISTS 考勤表审批路径设置 (
    ID @IDENTITY@,
    考勤ID INTEGER NOT NULL,
    序号 INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_path_step ON 考勤表审批路径设置 (考勤ID, 序号);

-- Membership of an employee's post in a unit, in force for a month by the year-month of its dates.
-- Inserts that leave the flags out rely on their defaults.
CREATE TABLE IF NOT EXISTS 员工考勤部门设置 (
    ID @IDENTITY@,
    考勤ID INTEGER NOT NULL,
    部门编号 VARCHAR(50),
    岗位编号 VARCHAR(50),
    员工编号 VARCHAR(50) NOT NULL,
    岗位情况 VARCHAR(50),
    设置日期 DATE,
    终止日期 DATE,
    常日班 INTEGER DEFAULT 0,
    综合工时 INTEGER DEFAULT 0,
    工时标准 NUMERIC(18,4)
);
CREATE INDEX IF NOT EXISTS ix_attendance_member_unit ON 员工考勤部门设置 (考勤ID, 终止日期);
CREATE INDEX IF NOT EXISTS ix_attendance_member_emp ON 员工考勤部门设置 (员工编号, 终止日期);
CREATE INDEX IF NOT EXISTS ix_attendance_member_post ON 员工考勤部门设置 (岗位编号, 终止日期);
CREATE INDEX IF NOT EXISTS ix_attendance_member_dept ON 员工考勤部门设置 (部门编号);

-- Attendance items, 考勤类别 holds the category code.
CREATE TABLE IF NOT EXISTS 考勤项目 (
    ID @IDENTITY@,
    考勤项目编号 VARCHAR(50) NOT NULL,
    考勤项目 VARCHAR(50) NOT NULL,
    考勤方式 VARCHAR(50) NOT NULL,
    考勤类别 VARCHAR(50) NOT NULL,
    备注 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_item_code ON 考勤项目 (考勤项目编号);
CREATE INDEX IF NOT EXISTS ix_attendance_item_category ON 考勤项目 (考勤类别);

CREATE TABLE IF NOT EXISTS 考勤类别 (
    ID @IDENTITY@,
    考勤类别编号 VARCHAR(50) NOT NULL,
    类别 VARCHAR(50) NOT NULL,
    扣减 INTEGER,
    调休单 INTEGER,
    备注 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_category_code ON 考勤类别 (考勤类别编号);

-- The system-wide cut-off day (0 = calendar month), one row.
CREATE TABLE IF NOT EXISTS 考勤截止日期设置 (
    ID @IDENTITY@,
    日期 INTEGER NOT NULL
);

-- Department and position-category pairs kept in hours-based attendance.
CREATE TABLE IF NOT EXISTS 工时考勤设置 (
    ID @IDENTITY@,
    职能部门编号 VARCHAR(50) NOT NULL,
    岗位类别编号 VARCHAR(50) NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE,
    CzyDH VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_hours_pair_live ON 工时考勤设置 (职能部门编号, 岗位类别编号) WHERE 终止日期 IS NULL;

-- Hours-sheet quantities mapped to attendance items, one row per quantity name.
CREATE TABLE IF NOT EXISTS 工时项目对应考勤项目设置 (
    ID @IDENTITY@,
    工时项目名称 VARCHAR(50) NOT NULL,
    考勤项目编号 VARCHAR(50) NOT NULL,
    备注 TEXT,
    CzyDH VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_hours_map_name ON 工时项目对应考勤项目设置 (工时项目名称);

-- First and last day of an attendance period, as day numbers, one row.
CREATE TABLE IF NOT EXISTS 考勤期设置 (
    ID @IDENTITY@,
    起始日期 INTEGER NOT NULL,
    截止日期 INTEGER NOT NULL
);

-- Late and early limits in minutes, one row per 名称 ("迟到", "早退").
CREATE TABLE IF NOT EXISTS 迟到早退期限表 (
    ID @IDENTITY@,
    名称 VARCHAR(50) NOT NULL,
    时限 INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_limit_name ON 迟到早退期限表 (名称);

-- Card history, keyed by 员工档案.工号, the current card has 终止日期 Null.
CREATE TABLE IF NOT EXISTS 员工考勤卡信息 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    CodeNo VARCHAR(50) NOT NULL,
    开始日期 DATE NOT NULL,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_card_current ON 员工考勤卡信息 (工号) WHERE 终止日期 IS NULL;
-- A card has one current holder.
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_card_code_current ON 员工考勤卡信息 (CodeNo) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_attendance_card_emp ON 员工考勤卡信息 (工号, 开始日期);
CREATE INDEX IF NOT EXISTS ix_attendance_card_code ON 员工考勤卡信息 (CodeNo);

-- Punches and hand entries. CodeNo always holds the staff number, a punch uploaded
-- from a clock keeps the card code it carried in 考勤卡号. Hand entries have 考勤项目名称 set.
CREATE TABLE IF NOT EXISTS 考勤机数据 (
    ID @IDENTITY@,
    CodeNo VARCHAR(50) NOT NULL,
    时间 TIMESTAMP NOT NULL,
    考勤机编号 INTEGER,
    是否工号 INTEGER,
    考勤项目编号 VARCHAR(50),
    考勤项目名称 VARCHAR(50),
    数量 NUMERIC(18,4),
    备注 TEXT,
    CZYDH VARCHAR(50),
    updatedate TIMESTAMP,
    读取 INTEGER NOT NULL DEFAULT 0,
    考勤卡号 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_attendance_punch_code_time ON 考勤机数据 (CodeNo, 时间);
CREATE INDEX IF NOT EXISTS ix_attendance_punch_card_time ON 考勤机数据 (考勤卡号, 时间);

-- Daily results: one row per employee and day, the day's items are rows of the detail table.
CREATE TABLE IF NOT EXISTS 考勤机数据匹配信息 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    考勤日期 DATE NOT NULL,
    考勤年月 VARCHAR(6),
    考勤情况 INTEGER,
    匹配情况 TEXT,
    上班时间 TIMESTAMP,
    下班时间 TIMESTAMP,
    实际上班 TIMESTAMP,
    实际下班 TIMESTAMP,
    夜班 INTEGER NOT NULL DEFAULT 0,
    加班类型 VARCHAR(50),
    加班时数 NUMERIC(18,4),
    考勤次数 INTEGER,
    已处理 INTEGER NOT NULL DEFAULT 0,
    考勤项目代号 VARCHAR(50),
    数量 NUMERIC(18,4),
    单位 VARCHAR(50),
    签发调休单 INTEGER,
    情况说明 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_result_emp_day ON 考勤机数据匹配信息 (工号, 考勤日期);

-- Public leave taken, one row per day.
CREATE TABLE IF NOT EXISTS 员工公休记录 (
    ID @IDENTITY@,
    年度 INTEGER NOT NULL,
    工号 VARCHAR(50) NOT NULL,
    日期 DATE NOT NULL,
    天数 NUMERIC(18,4) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_attendance_leave_emp_year ON 员工公休记录 (工号, 年度);

-- Files attached to a day result.
CREATE TABLE IF NOT EXISTS 考勤机数据匹配信息附件 (
    ID @IDENTITY@,
    匹配ID INTEGER NOT NULL,
    文件名 VARCHAR(255) NOT NULL,
    文件 @BLOB@
);
CREATE INDEX IF NOT EXISTS ix_attendance_attach_result ON 考勤机数据匹配信息附件 (匹配ID);

-- Items of a day result: fixed codes 00/99/DD/GX/YB or an attendance item code.
-- 抵充调休单编号 holds the offset slip numbers joined by ",".
CREATE TABLE IF NOT EXISTS 考勤机数据匹配信息详细 (
    ID @IDENTITY@,
    匹配ID INTEGER NOT NULL,
    考勤项目代号 VARCHAR(50) NOT NULL,
    数量 NUMERIC(18,4),
    单位 VARCHAR(50),
    签发调休单 INTEGER,
    情况说明 TEXT,
    调休单编号 VARCHAR(50),
    抵充调休单编号 TEXT
);
-- A day holds each item code once.
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_dayitem_code ON 考勤机数据匹配信息详细 (匹配ID, 考勤项目代号);

-- Compensatory-time slips. A slip is open while 调休日期 and 核销时间 are Null and 作废 is 0.
CREATE TABLE IF NOT EXISTS 员工调休单 (
    ID @IDENTITY@,
    调休单编号 VARCHAR(50) NOT NULL,
    工号 VARCHAR(50) NOT NULL,
    日期 DATE NOT NULL,
    上班时间 TIMESTAMP,
    下班时间 TIMESTAMP,
    调休日期 DATE,
    核销时间 TIMESTAMP,
    核销金额 NUMERIC(18,4),
    流水号 INTEGER NOT NULL,
    作废 INTEGER NOT NULL DEFAULT 0,
    作废日期 DATE,
    双倍 INTEGER,
    加班原因 TEXT,
    签发日期 TIMESTAMP,
    签发人 VARCHAR(50),
    加班数量 NUMERIC(18,4) NOT NULL,
    审核通过 INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_slip_number ON 员工调休单 (调休单编号);
CREATE INDEX IF NOT EXISTS ix_attendance_slip_serial ON 员工调休单 (流水号);
CREATE INDEX IF NOT EXISTS ix_attendance_slip_emp_day ON 员工调休单 (工号, 日期);
CREATE INDEX IF NOT EXISTS ix_attendance_slip_emp_used ON 员工调休单 (工号, 调休日期);

-- Named values kept outside the system, '调休单字' is the slip-number prefix.
CREATE TABLE IF NOT EXISTS SystemSetup (
    Code VARCHAR(50) NOT NULL,
    Value VARCHAR(255),
    PRIMARY KEY (Code)
);

-- Monthly sheets, day-based (按小时 0) and hours-based (按小时 1), one number series.
CREATE TABLE IF NOT EXISTS 考勤表 (
    考勤表ID @IDENTITY@,
    考勤表编号 VARCHAR(8) NOT NULL,
    考勤ID INTEGER NOT NULL,
    考勤部门编号 VARCHAR(50),
    考勤年月 VARCHAR(6) NOT NULL,
    考勤员 VARCHAR(50),
    提交日期 TIMESTAMP,
    审批日期 TIMESTAMP,
    审批通过 INTEGER,
    流水号 INTEGER NOT NULL,
    按小时 INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_sheet_number ON 考勤表 (考勤表编号);
CREATE INDEX IF NOT EXISTS ix_attendance_sheet_serial ON 考勤表 (流水号);
CREATE INDEX IF NOT EXISTS ix_attendance_sheet_unit_month ON 考勤表 (考勤ID, 考勤年月);
CREATE INDEX IF NOT EXISTS ix_attendance_sheet_month ON 考勤表 (考勤年月);

-- Sheet lines, one per employee and post, the hours sheet leaves 按工时 and 有排班 to their defaults.
CREATE TABLE IF NOT EXISTS 考勤表详细 (
    详细ID @IDENTITY@,
    考勤表编号 VARCHAR(8) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50),
    岗位编号 VARCHAR(50),
    出勤天数 NUMERIC(18,4),
    常日班 INTEGER,
    工作日天数 NUMERIC(18,4),
    法定工作小时 NUMERIC(18,4),
    实际出勤小时 NUMERIC(18,4),
    夜班天数 NUMERIC(18,4),
    平时加班小时 NUMERIC(18,4),
    节日加班小时 NUMERIC(18,4),
    午餐补贴天数 NUMERIC(18,4),
    按工时 INTEGER DEFAULT 0,
    有排班 INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_attendance_line_sheet ON 考勤表详细 (考勤表编号);
CREATE INDEX IF NOT EXISTS ix_attendance_line_emp ON 考勤表详细 (员工编号);

-- One quantity per sheet line and attendance item.
CREATE TABLE IF NOT EXISTS 考勤记录 (
    ID @IDENTITY@,
    详细ID INTEGER NOT NULL,
    考勤项目编号 VARCHAR(50) NOT NULL,
    考勤项目 VARCHAR(50),
    数量 NUMERIC(18,4),
    假条编号 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_record_line_item ON 考勤记录 (详细ID, 考勤项目编号);

-- Approval steps of a sheet, step 0 is the department head's.
CREATE TABLE IF NOT EXISTS 考勤表审批 (
    ID @IDENTITY@,
    考勤表编号 VARCHAR(8) NOT NULL,
    审批环节序号 INTEGER NOT NULL,
    部门代号 VARCHAR(50),
    岗位代号 VARCHAR(50),
    审批日期 DATE,
    审批意见 TEXT,
    同意 INTEGER,
    审批人 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_approval_step ON 考勤表审批 (考勤表编号, 审批环节序号);
CREATE INDEX IF NOT EXISTS ix_attendance_approval_post ON 考勤表审批 (部门代号, 岗位代号, 审批日期);

-- Public leave is taken once a day.
CREATE UNIQUE INDEX IF NOT EXISTS uq_attendance_leave_emp_day ON 员工公休记录 (工号, 日期);
