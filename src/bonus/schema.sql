-- Bonus and allowance forms, their approval, and personnel-cost postings.

-- 编号 is "J" + year + "-" + eight-digit serial; the serial runs on across years.
CREATE TABLE IF NOT EXISTS 奖金单 (
    ID @IDENTITY@,
    编号 VARCHAR(14) NOT NULL,
    标题 TEXT NOT NULL,
    制单部门 VARCHAR(50),
    制单人 VARCHAR(50),
    日期 DATE,
    奖金项目 VARCHAR(50),
    总金额 NUMERIC(18,4),
    总人数 INTEGER,
    预算 INTEGER,
    所在部门预算 INTEGER,
    预算部门 VARCHAR(50),
    预算科目 VARCHAR(50),
    提交日期 DATE,
    同意 INTEGER,
    审批日期 DATE,
    退回 INTEGER,
    作废日期 DATE,
    说明 TEXT,
    发放日期 DATE,
    流水号 INTEGER NOT NULL,
    计税方式 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_bonus_form_number ON 奖金单 (编号);
CREATE INDEX IF NOT EXISTS ix_bonus_form_dept ON 奖金单 (制单部门);

CREATE TABLE IF NOT EXISTS 奖金单详细 (
    ID @IDENTITY@,
    奖金单编号 VARCHAR(14) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50),
    岗位编号 VARCHAR(50),
    日期 DATE,
    项目 VARCHAR(50),
    金额 NUMERIC(18,4),
    计算所得税 INTEGER,
    全年分摊 INTEGER,
    计税日期 DATE,
    主要岗位 INTEGER
);
CREATE INDEX IF NOT EXISTS ix_bonus_line_form ON 奖金单详细 (奖金单编号);
CREATE INDEX IF NOT EXISTS ix_bonus_line_staff ON 奖金单详细 (员工编号, 计税日期);

CREATE TABLE IF NOT EXISTS 奖金单审批流程 (
    ID @IDENTITY@,
    奖金单编号 VARCHAR(14) NOT NULL,
    序 INTEGER NOT NULL,
    部门 VARCHAR(50) NOT NULL,
    岗位 VARCHAR(50) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_bonus_route_form ON 奖金单审批流程 (奖金单编号, 序);

-- A step is open while both 审批日期 and 退回日期 are Null.
CREATE TABLE IF NOT EXISTS 奖金单审批 (
    ID @IDENTITY@,
    奖金单编号 VARCHAR(14) NOT NULL,
    序 INTEGER NOT NULL,
    部门 VARCHAR(50) NOT NULL,
    岗位 VARCHAR(50) NOT NULL,
    审批人 VARCHAR(50),
    审批日期 DATE,
    退回日期 DATE,
    审批意见 TEXT,
    退回原因 TEXT,
    审批结果 INTEGER
);
CREATE INDEX IF NOT EXISTS ix_bonus_step_form ON 奖金单审批 (奖金单编号, 序);
CREATE INDEX IF NOT EXISTS ix_bonus_step_post ON 奖金单审批 (部门, 岗位, 审批日期);

-- Written by the bonus payout and the payslip payout; never updated or deleted.
CREATE TABLE IF NOT EXISTS 人事费用 (
    ID @IDENTITY@,
    部门编号 VARCHAR(50),
    岗位编号 VARCHAR(50),
    员工编号 VARCHAR(50) NOT NULL,
    日期 TIMESTAMP NOT NULL,
    项目 VARCHAR(50) NOT NULL,
    对应科目 VARCHAR(50),
    金额 NUMERIC(18,4),
    预算 INTEGER,
    预算部门 VARCHAR(50),
    预算科目 VARCHAR(50),
    年月 VARCHAR(6),
    工资单号 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_bonus_cost_date ON 人事费用 (日期);
CREATE INDEX IF NOT EXISTS ix_bonus_cost_dept ON 人事费用 (部门编号);
CREATE INDEX IF NOT EXISTS ix_bonus_cost_staff ON 人事费用 (员工编号);
CREATE INDEX IF NOT EXISTS ix_bonus_cost_slip ON 人事费用 (工资单号);

-- A form has at most one open step.
CREATE UNIQUE INDEX IF NOT EXISTS uq_bonus_open_step ON 奖金单审批 (奖金单编号) WHERE 审批日期 IS NULL AND 退回日期 IS NULL;
