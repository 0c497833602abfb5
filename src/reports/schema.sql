-- Saved column schemes of the staff query and the custom list report, and the
-- hiring-type scope tables that widen a non-HR post's query scope.

CREATE TABLE IF NOT EXISTS 自定义报表信息 (
    ID @IDENTITY@,
    报表名称 VARCHAR(50) NOT NULL,
    用户类型 VARCHAR(50),
    岗位代号 VARCHAR(50),
    默认启动 INTEGER,
    Updatedate TIMESTAMP,
    PositionNo VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_reports_scheme_name ON 自定义报表信息 (报表名称);

-- At most one content row per scheme; it outlives a deleted scheme (IDs are never reused).
CREATE TABLE IF NOT EXISTS 自定义报表详细信息 (
    自定义报表ID INTEGER NOT NULL,
    内容 TEXT,
    薪资内容 TEXT,
    条件 TEXT,
    updatedate TIMESTAMP,
    positionNo VARCHAR(50),
    PRIMARY KEY (自定义报表ID)
);

-- The three hiring-scope tables are maintained outside the system.
CREATE TABLE IF NOT EXISTS 员工档案录用类型 (
    录用类型编号 VARCHAR(50) NOT NULL,
    录用类型名称 VARCHAR(50),
    终止日期 DATE,
    PRIMARY KEY (录用类型编号)
);

CREATE TABLE IF NOT EXISTS 员工档案录用事务处理人设置 (
    岗位编号 VARCHAR(50) NOT NULL,
    录用类型编号 VARCHAR(50) NOT NULL,
    PRIMARY KEY (岗位编号, 录用类型编号)
);

CREATE TABLE IF NOT EXISTS 员工档案录用对应部门范围 (
    录用类型编号 VARCHAR(50) NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    PRIMARY KEY (录用类型编号, 部门编号)
);
CREATE INDEX IF NOT EXISTS ix_reports_hiring_dept ON 员工档案录用对应部门范围 (部门编号);
