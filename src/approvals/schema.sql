-- Approval paths and the steps of the HR approval flows.
-- Step numbers are unique per path: renumbering and swapping go through a temporary value in one transaction.

-- Paths per position category ('999' = staff without a post); 序号 runs 1..n.
CREATE TABLE IF NOT EXISTS 员工信息修改审批路径 (
    ID @IDENTITY@,
    岗位类别 VARCHAR(50) NOT NULL,
    序号 INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    起始日期 DATE,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_xgsplj_lb_xh ON 员工信息修改审批路径 (岗位类别, 序号);

CREATE TABLE IF NOT EXISTS 员工转正审批路径 (
    ID @IDENTITY@,
    岗位类别 VARCHAR(50) NOT NULL,
    序号 INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    起始日期 DATE,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_zzsplj_lb_xh ON 员工转正审批路径 (岗位类别, 序号);

CREATE TABLE IF NOT EXISTS 员工录用审批路径 (
    ID @IDENTITY@,
    岗位类别 VARCHAR(50) NOT NULL,
    序号 INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    起始日期 DATE,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_lysplj_lb_xh ON 员工录用审批路径 (岗位类别, 序号);

-- Contract approval paths, referenced by code.
CREATE TABLE IF NOT EXISTS 员工合同信息审批路径设置 (
    ID @IDENTITY@,
    审批路径代号 VARCHAR(50) NOT NULL,
    审批路径名称 VARCHAR(50) NOT NULL,
    单级流转 INTEGER,
    起始日期 DATE,
    终止日期 DATE,
    备注 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_htlj_dh ON 员工合同信息审批路径设置 (审批路径代号);

CREATE TABLE IF NOT EXISTS 员工合同信息审批路径 (
    ID @IDENTITY@,
    审批路径代号 VARCHAR(50) NOT NULL,
    审批环节序号 INTEGER NOT NULL,
    部门代号 VARCHAR(50) NOT NULL,
    岗位代号 VARCHAR(50) NOT NULL,
    起始日期 DATE,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_htljhj_dh_xh ON 员工合同信息审批路径 (审批路径代号, 审批环节序号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_approvals_htljhj_dh ON 员工合同信息审批路径 (审批路径代号);

-- An employee category follows at most one contract path.
CREATE TABLE IF NOT EXISTS 员工合同信息审批路径对应员工类别 (
    ID @IDENTITY@,
    审批路径代号 VARCHAR(50) NOT NULL,
    员工类别代号 VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_htljlb_lb ON 员工合同信息审批路径对应员工类别 (员工类别代号);
CREATE INDEX IF NOT EXISTS ix_approvals_htljlb_dh ON 员工合同信息审批路径对应员工类别 (审批路径代号);

-- Resignation approval paths: one current path per employee category.
CREATE TABLE IF NOT EXISTS 员工离职审批路径设置 (
    ID @IDENTITY@,
    审批路径代号 VARCHAR(50) NOT NULL,
    审批路径名称 VARCHAR(50) NOT NULL,
    员工类别代号 VARCHAR(50) NOT NULL,
    单级流转 INTEGER,
    起始日期 DATE,
    终止日期 DATE,
    备注 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_lzlj_dh_open ON 员工离职审批路径设置 (审批路径代号) WHERE 终止日期 IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_lzlj_lb_open ON 员工离职审批路径设置 (员工类别代号) WHERE 终止日期 IS NULL;

CREATE TABLE IF NOT EXISTS 员工离职审批路径 (
    ID @IDENTITY@,
    路径设置ID INTEGER NOT NULL,
    审批环节序号 INTEGER NOT NULL,
    部门代号 VARCHAR(50) NOT NULL,
    岗位代号 VARCHAR(50) NOT NULL,
    起始日期 DATE,
    终止日期 DATE,
    备注 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_lzljhj_id_xh ON 员工离职审批路径 (路径设置ID, 审批环节序号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_approvals_lzljhj_id ON 员工离职审批路径 (路径设置ID);

-- Step rows of the three HR flows. TempID is 员工档案Temp.ID for changes and hires,
-- 员工档案.ID for regularisations. A row inserted without 退回 must read as open (0).
-- An item has at most one open or returned row (审批日期 Null).
CREATE TABLE IF NOT EXISTS 员工档案信息修改审批 (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    序号 INTEGER NOT NULL,
    部门 VARCHAR(50) NOT NULL,
    岗位 VARCHAR(50) NOT NULL,
    审批人 VARCHAR(50),
    审批意见 TEXT,
    审批日期 DATE,
    同意 INTEGER,
    退回 INTEGER DEFAULT 0 NOT NULL,
    退回日期 DATE,
    退回原因 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_xgsp_open ON 员工档案信息修改审批 (TempID) WHERE 审批日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_approvals_xgsp_tempid ON 员工档案信息修改审批 (TempID);
CREATE INDEX IF NOT EXISTS ix_approvals_xgsp_inbox ON 员工档案信息修改审批 (部门, 岗位, 审批日期, 退回);

CREATE TABLE IF NOT EXISTS 员工录用审批 (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    序号 INTEGER NOT NULL,
    部门 VARCHAR(50) NOT NULL,
    岗位 VARCHAR(50) NOT NULL,
    审批人 VARCHAR(50),
    审批意见 TEXT,
    审批日期 DATE,
    同意 INTEGER,
    退回 INTEGER DEFAULT 0 NOT NULL,
    退回日期 DATE,
    退回原因 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_lysp_open ON 员工录用审批 (TempID) WHERE 审批日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_approvals_lysp_tempid ON 员工录用审批 (TempID);
CREATE INDEX IF NOT EXISTS ix_approvals_lysp_inbox ON 员工录用审批 (部门, 岗位, 审批日期, 退回);

CREATE TABLE IF NOT EXISTS 员工转正审批 (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    序号 INTEGER NOT NULL,
    部门 VARCHAR(50) NOT NULL,
    岗位 VARCHAR(50) NOT NULL,
    审批人 VARCHAR(50),
    审批意见 TEXT,
    审批日期 DATE,
    同意 INTEGER,
    退回 INTEGER DEFAULT 0 NOT NULL,
    退回日期 DATE,
    退回原因 TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_approvals_zzsp_open ON 员工转正审批 (TempID) WHERE 审批日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_approvals_zzsp_tempid ON 员工转正审批 (TempID);
CREATE INDEX IF NOT EXISTS ix_approvals_zzsp_inbox ON 员工转正审批 (部门, 岗位, 审批日期, 退回);
