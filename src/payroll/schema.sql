-- Payroll: pay set-up, payslip types and approval, employee pay items, rosters,
-- payslips, payout, payment and bank-file settings.

CREATE TABLE IF NOT EXISTS 工资分类 (
    分类编号 VARCHAR(50) NOT NULL,
    分类名称 VARCHAR(50) NOT NULL,
    备注 TEXT,
    奖金类 INTEGER,
    PRIMARY KEY (分类编号)
);

-- 分类编号 "GDS" marks the income-tax item; that category is not a row of 工资分类.
CREATE TABLE IF NOT EXISTS 工资项目 (
    ID @IDENTITY@,
    项目编号 VARCHAR(50) NOT NULL,
    项目名称 VARCHAR(50) NOT NULL,
    分类编号 VARCHAR(50),
    备注 TEXT,
    公司代缴 INTEGER,
    对应属性 INTEGER,
    允许修改 INTEGER,
    人事费用 INTEGER,
    合同约定项 INTEGER,
    顺序 INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_item_code ON 工资项目 (项目编号);
CREATE INDEX IF NOT EXISTS ix_payroll_item_category ON 工资项目 (分类编号);

-- The same attendance item may be mapped twice; each row counts, so no uniqueness.
-- 固定 .. 双休日 belong to the older calculation, still read by the payslip screen.
CREATE TABLE IF NOT EXISTS 工资项目对应考勤项目 (
    ID @IDENTITY@,
    结构编号 VARCHAR(50) NOT NULL,
    工资项目编号 VARCHAR(50) NOT NULL,
    考勤项目编号 VARCHAR(50) NOT NULL,
    设定公式 TEXT,
    精度 VARCHAR(50),
    固定 INTEGER,
    固定金额 NUMERIC(18,4),
    小时工资 INTEGER,
    日工资 INTEGER,
    工资项目名称 VARCHAR(50),
    工资项目 INTEGER,
    计算比例 NUMERIC(18,4),
    国定假 INTEGER,
    双休日 INTEGER
);
CREATE INDEX IF NOT EXISTS ix_payroll_attmap_item ON 工资项目对应考勤项目 (结构编号, 工资项目编号);
CREATE INDEX IF NOT EXISTS ix_payroll_attmap_att ON 工资项目对应考勤项目 (考勤项目编号);

CREATE TABLE IF NOT EXISTS 所得税设置 (
    ID @IDENTITY@,
    基数开始值 NUMERIC(18,4),
    基数结束值 NUMERIC(18,4),
    适用税率 NUMERIC(18,4),
    速算扣除数 NUMERIC(18,4),
    备注 TEXT
);

CREATE TABLE IF NOT EXISTS 系统设置表 (
    名称 VARCHAR(50) NOT NULL,
    值 VARCHAR(255),
    PRIMARY KEY (名称)
);

CREATE TABLE IF NOT EXISTS 工资结构 (
    ID @IDENTITY@,
    结构编号 VARCHAR(50) NOT NULL,
    结构名称 VARCHAR(50) NOT NULL,
    工资类别编号 VARCHAR(50),
    说明 TEXT,
    最低工资 NUMERIC(18,4),
    终止日期 DATE,
    日工资计算公式 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_structure_code ON 工资结构 (结构编号);

CREATE TABLE IF NOT EXISTS 工资结构明细 (
    ID @IDENTITY@,
    结构ID INTEGER NOT NULL,
    项目编号 VARCHAR(50) NOT NULL,
    项目名称 VARCHAR(50),
    显示项 INTEGER,
    应发项 INTEGER,
    计税项 INTEGER,
    扣项 INTEGER,
    参数项 INTEGER,
    金额 NUMERIC(18,4),
    发放日期 INTEGER,
    公式 TEXT,
    精度 VARCHAR(50),
    顺序 INTEGER,
    打印 INTEGER,
    设置日期 DATE,
    终止日期 DATE,
    说明 TEXT,
    备注 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_structline_item ON 工资结构明细 (结构ID, 项目编号);
CREATE INDEX IF NOT EXISTS ix_payroll_structline_code ON 工资结构明细 (项目编号);

-- 类型编号 stays unique over ended types too: other tables keep referring to it.
CREATE TABLE IF NOT EXISTS 工资单类型 (
    ID @IDENTITY@,
    类型编号 VARCHAR(50) NOT NULL,
    类型名称 VARCHAR(50) NOT NULL,
    说明 TEXT,
    开始日期 DATE NOT NULL,
    终止日期 DATE,
    部门编号 VARCHAR(50),
    部门名称 VARCHAR(50),
    岗位编号 VARCHAR(50),
    岗位名称 VARCHAR(50),
    员工编号 VARCHAR(50),
    姓名 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_sliptype_code ON 工资单类型 (类型编号);

-- 部门编号 may hold the pseudo-department "未入岗员工".
CREATE TABLE IF NOT EXISTS 工资单类型对应部门范围 (
    ID @IDENTITY@,
    工资单类型 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_scope_dept ON 工资单类型对应部门范围 (工资单类型, 部门编号);
CREATE INDEX IF NOT EXISTS ix_payroll_scope_dept_code ON 工资单类型对应部门范围 (部门编号);

CREATE TABLE IF NOT EXISTS 工资单类型对应员工类别范围 (
    工资单类别 VARCHAR(50) NOT NULL,
    员工类别编号 VARCHAR(50) NOT NULL,
    PRIMARY KEY (工资单类别, 员工类别编号)
);

CREATE TABLE IF NOT EXISTS 工资单类型对应岗位类别范围 (
    工资单类别 VARCHAR(50) NOT NULL,
    岗位类别编号 VARCHAR(50) NOT NULL,
    PRIMARY KEY (工资单类别, 岗位类别编号)
);

CREATE TABLE IF NOT EXISTS 工资事务处理人设置 (
    ID @IDENTITY@,
    工资单类型编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    员工编号 VARCHAR(50),
    开始日期 DATE NOT NULL,
    终止日期 DATE
);
CREATE INDEX IF NOT EXISTS ix_payroll_clerk_type ON 工资事务处理人设置 (工资单类型编号, 终止日期);
CREATE INDEX IF NOT EXISTS ix_payroll_clerk_post ON 工资事务处理人设置 (部门编号, 岗位编号);
CREATE INDEX IF NOT EXISTS ix_payroll_clerk_staff ON 工资事务处理人设置 (员工编号);

-- Steps are renumbered by swapping neighbours, so (type, step) is not a unique index.
CREATE TABLE IF NOT EXISTS 工资审批路径 (
    ID @IDENTITY@,
    工资单类别编号 VARCHAR(50) NOT NULL,
    审批环节序号 INTEGER NOT NULL,
    部门代号 VARCHAR(50) NOT NULL,
    岗位代号 VARCHAR(50) NOT NULL,
    起始日期 DATE,
    终止日期 DATE,
    备注 TEXT
);
CREATE INDEX IF NOT EXISTS ix_payroll_path_type ON 工资审批路径 (工资单类别编号, 审批环节序号);

CREATE TABLE IF NOT EXISTS 工资单审批 (
    ID @IDENTITY@,
    工资单编号 VARCHAR(50) NOT NULL,
    审批环节 INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    审批人 VARCHAR(50),
    审批日期 DATE,
    审批意见 TEXT,
    同意 INTEGER
);
CREATE INDEX IF NOT EXISTS ix_payroll_slipappr_slip ON 工资单审批 (工资单编号);
CREATE INDEX IF NOT EXISTS ix_payroll_slipappr_post ON 工资单审批 (部门编号, 岗位编号, 审批日期);
-- One open step per payslip: a second workstation cannot open a step beside another.
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_slipappr_open ON 工资单审批 (工资单编号) WHERE 审批日期 IS NULL;

-- History rows are never deleted; at most one current row per assignment and item.
CREATE TABLE IF NOT EXISTS 工资福利待遇 (
    ID @IDENTITY@,
    对应ID INTEGER NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    项目编号 VARCHAR(50) NOT NULL,
    项目名称 VARCHAR(50),
    金额 NUMERIC(18,4),
    执行年月 VARCHAR(6) NOT NULL,
    设置日期 DATE,
    终止日期 DATE,
    发放日期 INTEGER,
    打印 INTEGER,
    计税项 INTEGER,
    显示项 INTEGER,
    应发项 INTEGER,
    参数项 INTEGER,
    公式 TEXT,
    说明 TEXT,
    扣项 INTEGER,
    备注 TEXT,
    顺序 INTEGER,
    精度 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_payitem_current ON 工资福利待遇 (对应ID, 项目编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_payroll_payitem_assign ON 工资福利待遇 (对应ID, 执行年月);
CREATE INDEX IF NOT EXISTS ix_payroll_payitem_staff ON 工资福利待遇 (员工编号);
CREATE INDEX IF NOT EXISTS ix_payroll_payitem_code ON 工资福利待遇 (项目编号);

-- 工资结构 holds "结构编号 结构名称" as text; 员工类别 holds the category name.
CREATE TABLE IF NOT EXISTS 工资单类型对应员工 (
    对应ID @IDENTITY@,
    工资单类型编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    员工类别 VARCHAR(50),
    开始日期 DATE NOT NULL,
    终止日期 DATE,
    岗位情况 VARCHAR(50),
    岗位员工ID INTEGER,
    工资结构 VARCHAR(101),
    计税 INTEGER,
    卡号 VARCHAR(50),
    全部入卡 INTEGER,
    入卡金额 NUMERIC(18,4),
    划账金额 NUMERIC(18,4),
    对方账号 VARCHAR(50),
    单位名称 VARCHAR(50),
    去年平均工资 NUMERIC(18,4),
    日工资 NUMERIC(18,4)
);
CREATE INDEX IF NOT EXISTS ix_payroll_roster_type ON 工资单类型对应员工 (工资单类型编号, 部门编号);
CREATE INDEX IF NOT EXISTS ix_payroll_roster_staff ON 工资单类型对应员工 (员工编号, 终止日期);
CREATE INDEX IF NOT EXISTS ix_payroll_roster_holding ON 工资单类型对应员工 (岗位员工ID);
CREATE INDEX IF NOT EXISTS ix_payroll_roster_structure ON 工资单类型对应员工 (工资结构);
-- The new-employee list asks per holder whether he is on the type's roster for the post's department.
CREATE INDEX IF NOT EXISTS ix_payroll_roster_staff_type ON 工资单类型对应员工 (员工编号, 工资单类型编号, 部门编号);

-- 财务处理 must read 0 until finance pays the payslip; the payslip save never writes it.
CREATE TABLE IF NOT EXISTS 工资单 (
    ID @IDENTITY@,
    工资单编号 VARCHAR(50) NOT NULL,
    工资单类别编号 VARCHAR(50) NOT NULL,
    年月 VARCHAR(6) NOT NULL,
    发放日期 INTEGER NOT NULL,
    金额 NUMERIC(18,4),
    实发金额 NUMERIC(18,4),
    说明 TEXT,
    流水号 INTEGER NOT NULL,
    提交审批日期 DATE,
    审批日期 TIMESTAMP,
    审批通过 INTEGER,
    所得税计算日期 TIMESTAMP,
    提交财务日期 TIMESTAMP,
    财务处理 INTEGER NOT NULL DEFAULT 0,
    财务处理日期 TIMESTAMP,
    支付表编号 VARCHAR(20),
    已报税 INTEGER,
    代缴所得税 NUMERIC(18,4),
    作废日期 DATE,
    作废人 VARCHAR(50),
    作废原因 TEXT,
    修订号 INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_slip_number ON 工资单 (工资单编号);
CREATE INDEX IF NOT EXISTS ix_payroll_slip_type ON 工资单 (工资单类别编号, 年月, 发放日期);
CREATE INDEX IF NOT EXISTS ix_payroll_slip_month ON 工资单 (年月, 审批通过);

CREATE TABLE IF NOT EXISTS 工资单明细 (
    明细ID @IDENTITY@,
    工资单编号 VARCHAR(50) NOT NULL,
    工资结构 VARCHAR(101),
    对应ID INTEGER,
    部门编号 VARCHAR(50),
    岗位编号 VARCHAR(50),
    员工编号 VARCHAR(50) NOT NULL,
    姓名 VARCHAR(50),
    应发金额 NUMERIC(18,4),
    实发金额 NUMERIC(18,4),
    入卡金额 NUMERIC(18,4),
    实际入卡金额 NUMERIC(18,4),
    全部入卡 INTEGER,
    卡号 VARCHAR(50),
    划账金额 NUMERIC(18,4),
    对方账号 VARCHAR(50),
    单位名称 VARCHAR(50),
    所得税 NUMERIC(18,4),
    计税日期 DATE,
    所得税代扣日期 DATE
);
CREATE INDEX IF NOT EXISTS ix_payroll_slipline_slip ON 工资单明细 (工资单编号, 员工编号);
CREATE INDEX IF NOT EXISTS ix_payroll_slipline_staff ON 工资单明细 (员工编号);
CREATE INDEX IF NOT EXISTS ix_payroll_slipline_assign ON 工资单明细 (对应ID);

-- A line holds at most 201 items (序 0..200, one item per position); flags are 0/1 only.
CREATE TABLE IF NOT EXISTS 工资单项目明细 (
    明细ID INTEGER NOT NULL,
    工资单编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50),
    岗位编号 VARCHAR(50),
    员工编号 VARCHAR(50),
    工资项目编号 VARCHAR(50) NOT NULL,
    工资项目名称 VARCHAR(50),
    基础金额 NUMERIC(18,4),
    金额 NUMERIC(18,4),
    计税项 INTEGER,
    扣项 INTEGER,
    显示项 INTEGER,
    应发项 INTEGER,
    参数项 INTEGER,
    公式 TEXT,
    精度 VARCHAR(50),
    序 INTEGER NOT NULL,
    计税日期 DATE,
    PRIMARY KEY (明细ID, 工资项目编号),
    CONSTRAINT ck_payroll_slipitem_seq CHECK (序 >= 0 AND 序 <= 200),
    CONSTRAINT ck_payroll_slipitem_flags CHECK (计税项 IN (0, 1) AND 扣项 IN (0, 1) AND 显示项 IN (0, 1) AND 应发项 IN (0, 1) AND 参数项 IN (0, 1))
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_slipitem_seq ON 工资单项目明细 (明细ID, 序);
CREATE INDEX IF NOT EXISTS ix_payroll_slipitem_slip ON 工资单项目明细 (工资单编号);
CREATE INDEX IF NOT EXISTS ix_payroll_slipitem_dept ON 工资单项目明细 (部门编号);

-- Clerk corrections kept per payslip type, sheet date (YYYYMMDD) and staff number.
CREATE TABLE IF NOT EXISTS 工资入卡划账信息修改 (
    ID @IDENTITY@,
    工资单类别 VARCHAR(50) NOT NULL,
    日期 VARCHAR(8) NOT NULL,
    工号 VARCHAR(50) NOT NULL,
    入卡金额 NUMERIC(18,4),
    卡号 VARCHAR(50),
    划账金额 NUMERIC(18,4),
    实际入卡金额 NUMERIC(18,4),
    对方账号 VARCHAR(50),
    单位名称 VARCHAR(50),
    CzyDH VARCHAR(50),
    UpdateDate TIMESTAMP,
    对应ID INTEGER
);
-- A kept correction belongs to one line: an employee on two posts keeps one row per roster row.
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_cardfix_line ON 工资入卡划账信息修改 (工资单类别, 日期, 工号, 对应ID);

CREATE TABLE IF NOT EXISTS 工资修改值 (
    ID @IDENTITY@,
    工资单类别 VARCHAR(50) NOT NULL,
    日期 VARCHAR(8) NOT NULL,
    工号 VARCHAR(50) NOT NULL,
    工资项目 VARCHAR(50) NOT NULL,
    值 NUMERIC(18,4),
    CzyDH VARCHAR(50),
    UpdateDate TIMESTAMP,
    对应ID INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_itemfix_line ON 工资修改值 (工资单类别, 日期, 工号, 对应ID, 工资项目);

-- One tax record per employee and payslip, so a second payslip of the month keeps its own.
CREATE TABLE IF NOT EXISTS 员工个人所得税 (
    ID @IDENTITY@,
    员工编号 VARCHAR(50) NOT NULL,
    月份 VARCHAR(6) NOT NULL,
    工资单编号 VARCHAR(50) NOT NULL,
    收入合计 NUMERIC(18,4),
    应纳税所得额 NUMERIC(18,4),
    税率 NUMERIC(18,4),
    速算扣除数 NUMERIC(18,4),
    金额 NUMERIC(18,4),
    计算日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_tax_slip ON 员工个人所得税 (工资单编号, 员工编号);
CREATE INDEX IF NOT EXISTS ix_payroll_tax_month ON 员工个人所得税 (员工编号, 月份);

CREATE TABLE IF NOT EXISTS 工资项目对应财务科目索引 (
    ID @IDENTITY@,
    流水号 INTEGER NOT NULL,
    财务科目编号 VARCHAR(50) NOT NULL,
    说明 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_subjrule_no ON 工资项目对应财务科目索引 (流水号);

-- 员工类别 .. 财务科目 serve direct item-to-subject rows read by the bonus payout;
-- rule lines leave them Null.
CREATE TABLE IF NOT EXISTS 工资项目对应财务科目 (
    ID @IDENTITY@,
    流水号 INTEGER,
    工资项目编号 VARCHAR(50) NOT NULL,
    工资项目 VARCHAR(50),
    员工类别 VARCHAR(50),
    岗位类别 VARCHAR(50),
    财务科目编号 VARCHAR(50),
    财务科目 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_payroll_subjitem_rule ON 工资项目对应财务科目 (流水号);
CREATE INDEX IF NOT EXISTS ix_payroll_subjitem_item ON 工资项目对应财务科目 (工资项目编号);

CREATE TABLE IF NOT EXISTS 工资项目对应岗位 (
    ID @IDENTITY@,
    流水号 INTEGER NOT NULL,
    岗位类别 VARCHAR(50) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_payroll_subjpost_rule ON 工资项目对应岗位 (流水号);

CREATE TABLE IF NOT EXISTS 工资项目对应员工 (
    ID @IDENTITY@,
    流水号 INTEGER NOT NULL,
    员工类别 VARCHAR(50) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_payroll_subjstaff_rule ON 工资项目对应员工 (流水号);

-- Chart of accounts, maintained outside the system.
CREATE TABLE IF NOT EXISTS 财务科目 (
    ID @IDENTITY@,
    科目代号 VARCHAR(50) NOT NULL,
    科目名称 VARCHAR(50) NOT NULL,
    上级科目代号 VARCHAR(50),
    预算 INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_subject_code ON 财务科目 (科目代号);
CREATE INDEX IF NOT EXISTS ix_payroll_subject_parent ON 财务科目 (上级科目代号);

-- 编号 is YYYYMM-serial with at least eight serial digits.
CREATE TABLE IF NOT EXISTS 工资支付表 (
    ID @IDENTITY@,
    编号 VARCHAR(20) NOT NULL,
    生成日期 DATE NOT NULL,
    支付日期 DATE,
    总金额 NUMERIC(18,4),
    支付人 VARCHAR(50),
    流水号 INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_payroll_payment_number ON 工资支付表 (编号);

CREATE TABLE IF NOT EXISTS 工资支付入卡表 (
    ID @IDENTITY@,
    支付表编号 VARCHAR(20) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    姓名 VARCHAR(50),
    入卡金额 NUMERIC(18,4),
    卡号 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_payroll_paycard_payment ON 工资支付入卡表 (支付表编号);

CREATE TABLE IF NOT EXISTS 工资支付现金表 (
    ID @IDENTITY@,
    支付表编号 VARCHAR(20) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    姓名 VARCHAR(50),
    金额 NUMERIC(18,4)
);
CREATE INDEX IF NOT EXISTS ix_payroll_paycash_payment ON 工资支付现金表 (支付表编号);

CREATE TABLE IF NOT EXISTS 工资支付划账表 (
    ID @IDENTITY@,
    支付表编号 VARCHAR(20) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    姓名 VARCHAR(50),
    单位名称 VARCHAR(50),
    对方账号 VARCHAR(50),
    划账金额 NUMERIC(18,4)
);
CREATE INDEX IF NOT EXISTS ix_payroll_paytransfer_payment ON 工资支付划账表 (支付表编号);

-- A new bank row holds only 银行; the name is not checked for repeats.
CREATE TABLE IF NOT EXISTS 银行入卡文件格式 (
    ID @IDENTITY@,
    银行 VARCHAR(50) NOT NULL,
    头文件格式 VARCHAR(255),
    分隔符 VARCHAR(50),
    合并生成 INTEGER,
    置顶 INTEGER,
    保留小数 INTEGER,
    头金额格式 VARCHAR(50),
    日期格式 VARCHAR(50),
    头后缀 VARCHAR(50),
    数据格式 VARCHAR(255),
    数据分隔符 VARCHAR(50),
    金额格式 VARCHAR(50),
    数据保留小数 INTEGER,
    数据后缀 VARCHAR(50),
    总数格式 VARCHAR(50)
);
-- An item's rows of a month, and of the months before it (the pay raises of a month).
CREATE INDEX IF NOT EXISTS ix_payroll_payitem_code_month ON 工资福利待遇 (项目编号, 执行年月);
-- A membership's rows of an item, latest first (the amount before a raise).
CREATE INDEX IF NOT EXISTS ix_payroll_payitem_assign_item ON 工资福利待遇 (对应ID, 项目编号, 执行年月, 设置日期);
