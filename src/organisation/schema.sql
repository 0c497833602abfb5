-- Organisation and reference data: departments, superior links, categories, posts, sites,
-- position and employee categories, staff-number rules and lookup lists.

-- Departments; a code is never reused, so it stays unique over cancelled rows too.
CREATE TABLE IF NOT EXISTS 职能部门new (
    职能部门ID @IDENTITY@,
    职能部门编号 VARCHAR(50) NOT NULL,
    职能部门名称 VARCHAR(255) NOT NULL,
    职能部门类别代号 VARCHAR(50),
    级别 INTEGER,
    办公地点 VARCHAR(50),
    电话 VARCHAR(50),
    编制人数 INTEGER,
    起始日期 DATE,
    主要职责 TEXT,
    发票领用 INTEGER,
    备注 VARCHAR(50),
    显示协调位置 INTEGER,
    终止日期 TIMESTAMP,
    终止原因 VARCHAR(50),
    序号 INTEGER,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_bm_bh ON 职能部门new (职能部门编号);
CREATE INDEX IF NOT EXISTS ix_organisation_bm_lb ON 职能部门new (职能部门类别代号);
CREATE INDEX IF NOT EXISTS ix_organisation_bm_zzrq ON 职能部门new (终止日期);

-- Dated superior links; 上级部门编号 is '' for a top-level department.
CREATE TABLE IF NOT EXISTS 上级部门new (
    ID @IDENTITY@,
    职能部门编号 VARCHAR(50) NOT NULL,
    上级部门编号 VARCHAR(50),
    起始日期 TIMESTAMP NOT NULL,
    终止日期 TIMESTAMP,
    设置原因 TEXT,
    备注 TEXT,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_sjbm_open ON 上级部门new (职能部门编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_organisation_sjbm_bh_qsrq ON 上级部门new (职能部门编号, 起始日期);
CREATE INDEX IF NOT EXISTS ix_organisation_sjbm_sjbh ON 上级部门new (上级部门编号);

CREATE TABLE IF NOT EXISTS 职能部门类别 (
    部门类别代号 VARCHAR(50) NOT NULL,
    部门类别名称 VARCHAR(50) NOT NULL,
    起始日期 DATE NOT NULL,
    备注 TEXT,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    PRIMARY KEY (部门类别代号)
);

-- Posts; 工号 is the current holder or a pending hire's provisional number.
CREATE TABLE IF NOT EXISTS 岗位信息new (
    岗位ID @IDENTITY@,
    岗位代号 VARCHAR(50) NOT NULL,
    流水号 INTEGER NOT NULL,
    岗位名称 VARCHAR(50) NOT NULL,
    职能部门代号 VARCHAR(50) NOT NULL,
    岗位类别代号 VARCHAR(50),
    主要职责 VARCHAR(255),
    起始日期 DATE,
    备注 VARCHAR(50),
    层次 VARCHAR(50),
    部门主管 INTEGER,
    工号 VARCHAR(50),
    拟入岗员工编号 VARCHAR(50),
    终止日期 TIMESTAMP,
    终止原因 VARCHAR(50),
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_gw_dh ON 岗位信息new (岗位代号);
-- At most one open head post per department.
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_gw_head ON 岗位信息new (职能部门代号) WHERE 部门主管 = 1 AND 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_organisation_gw_bm_zzrq ON 岗位信息new (职能部门代号, 终止日期);
CREATE INDEX IF NOT EXISTS ix_organisation_gw_gh ON 岗位信息new (工号);
CREATE INDEX IF NOT EXISTS ix_organisation_gw_nrg ON 岗位信息new (拟入岗员工编号);
CREATE INDEX IF NOT EXISTS ix_organisation_gw_lb ON 岗位信息new (岗位类别代号);

-- Management sites; maintained outside the program.
CREATE TABLE IF NOT EXISTS 设置管理处 (
    GYD_DH VARCHAR(50) NOT NULL,
    GYD_Name VARCHAR(50) NOT NULL,
    终止日期 DATE,
    PRIMARY KEY (GYD_DH)
);

-- Periods in which a department manages a site; one open row per department and site.
CREATE TABLE IF NOT EXISTS 职能部门对应管理项目设置 (
    ID @IDENTITY@,
    职能部门编号 VARCHAR(50) NOT NULL,
    管理处代号 VARCHAR(50) NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_glxm_open ON 职能部门对应管理项目设置 (职能部门编号, 管理处代号) WHERE 终止日期 IS NULL;

-- Position categories; '999' (no post) is not a row.
CREATE TABLE IF NOT EXISTS 岗位类别 (
    ID @IDENTITY@,
    岗位类别编号 VARCHAR(50) NOT NULL,
    岗位类别名称 VARCHAR(50) NOT NULL,
    备注 TEXT,
    部门主管审批L INTEGER,
    部门主管审批X INTEGER,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    Code VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_gwlb_bh ON 岗位类别 (岗位类别编号);
-- Names are looked up to find codes, so they must not repeat.
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_gwlb_mc ON 岗位类别 (岗位类别名称);

-- Employee categories; staff records hold the NAME, so names are unique too.
CREATE TABLE IF NOT EXISTS 员工类别 (
    ID @IDENTITY@,
    类别编号 VARCHAR(50) NOT NULL,
    类别名称 VARCHAR(50) NOT NULL,
    备注 TEXT,
    人事部门修改 INTEGER,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    类别码 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_yglb_bh ON 员工类别 (类别编号);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_yglb_mc ON 员工类别 (类别名称);
CREATE INDEX IF NOT EXISTS ix_organisation_yglb_lbm ON 员工类别 (类别码);

-- Staff-number rules and their detail rows with the serial counters.
CREATE TABLE IF NOT EXISTS 员工工号编码规则名称 (
    ID @IDENTITY@,
    类别码 VARCHAR(50),
    编码类别名称 VARCHAR(50) NOT NULL,
    编码规则 INTEGER,
    流水号位数 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_ghgz_lbm ON 员工工号编码规则名称 (类别码);

CREATE TABLE IF NOT EXISTS 员工工号编码规则 (
    ID @IDENTITY@,
    员工类别 VARCHAR(50),
    类别代码 VARCHAR(50),
    部门编号 VARCHAR(50),
    部门代码 VARCHAR(50),
    岗位类别 VARCHAR(50),
    岗位代码 VARCHAR(50),
    流水号位数 VARCHAR(50),
    流水号 INTEGER,
    正式流水号 INTEGER
);
-- One detail row per rule and combination; Null parts count as equal here.
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_ghgzmx_key ON 员工工号编码规则 ((COALESCE(类别代码, '')), (COALESCE(部门编号, '')), (COALESCE(岗位类别, '')));

-- Lookup lists: Index_Text is the kind, NewAdd_Text the value.
CREATE TABLE IF NOT EXISTS 编辑列表信息 (
    ID @IDENTITY@,
    Index_Text VARCHAR(50) NOT NULL,
    NewAdd_Text VARCHAR(50) NOT NULL,
    Code VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_organisation_bjlb_kind_val ON 编辑列表信息 (Index_Text, NewAdd_Text);
