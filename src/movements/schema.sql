-- Post movements: the register of post holdings and the split of personnel cost over an employee's posts.

-- A holding is open while 离岗日期 is Null; rows are ended, never deleted.
-- At most one open holding per post and one open main holding per employee.
CREATE TABLE IF NOT EXISTS 岗位员工new (
    岗位员工ID @IDENTITY@,
    岗位代号 VARCHAR(50) NOT NULL,
    员工代号 VARCHAR(50) NOT NULL,
    主要岗位 INTEGER NOT NULL,
    入岗日期 DATE,
    入岗说明 TEXT,
    备注 TEXT,
    离岗日期 DATE,
    离岗说明 TEXT,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    入职日期 DATE,
    入职说明 TEXT,
    离职日期 DATE
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_movements_holding_post_open ON 岗位员工new (岗位代号) WHERE 离岗日期 IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS uq_movements_holding_main_open ON 岗位员工new (员工代号) WHERE 离岗日期 IS NULL AND 主要岗位 = 1;
CREATE INDEX IF NOT EXISTS ix_movements_holding_staff ON 岗位员工new (员工代号, 离岗日期);
CREATE INDEX IF NOT EXISTS ix_movements_holding_post ON 岗位员工new (岗位代号, 离岗日期);

-- Cost split header; the one with 终止日期 Null is in force.
CREATE TABLE IF NOT EXISTS 人事费用分摊表 (
    ID @IDENTITY@,
    员工编号 VARCHAR(50) NOT NULL,
    设置日期 DATE NOT NULL,
    终止日期 DATE,
    工资单号 VARCHAR(50),
    年月 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_movements_cost_split_open ON 人事费用分摊表 (员工编号) WHERE 终止日期 IS NULL;
CREATE INDEX IF NOT EXISTS ix_movements_cost_split_staff ON 人事费用分摊表 (员工编号, 终止日期);

-- Cost split lines: share of one post in percent.
CREATE TABLE IF NOT EXISTS 人事费用分摊明细表 (
    ID @IDENTITY@,
    分摊ID INTEGER NOT NULL,
    部门编号 VARCHAR(50) NOT NULL,
    岗位编号 VARCHAR(50) NOT NULL,
    分摊系数 NUMERIC(18,4) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_movements_cost_line_split ON 人事费用分摊明细表 (分摊ID);
