-- Shell: post-movement log and the rights tables (the rights tables are maintained outside the program).

-- One row per start or end of a post holding; append-only.
CREATE TABLE IF NOT EXISTS 员工岗位调动信息 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    类别 VARCHAR(50) NOT NULL,
    原岗位 VARCHAR(50),
    新岗位 VARCHAR(50),
    日期 DATE NOT NULL,
    UpdateDate TIMESTAMP,
    CzyDH VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_shell_ygdd_gh ON 员工岗位调动信息 (工号);
CREATE INDEX IF NOT EXISTS ix_shell_ygdd_lb_rq ON 员工岗位调动信息 (类别, 日期);
CREATE INDEX IF NOT EXISTS ix_shell_ygdd_xgw_rq ON 员工岗位调动信息 (新岗位, 日期);

-- Special rights; duplicate rows for one post are allowed and harmless.
CREATE TABLE IF NOT EXISTS 专项审核权限表 (
    ID @IDENTITY@,
    类型 VARCHAR(50) NOT NULL,
    部门代号 VARCHAR(50) NOT NULL,
    岗位代号 VARCHAR(50) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_shell_zxsh_bm_gw_lx ON 专项审核权限表 (部门代号, 岗位代号, 类型);
CREATE INDEX IF NOT EXISTS ix_shell_zxsh_lx ON 专项审核权限表 (类型);

-- Grants of right groups to posts; only 授权 = 1 counts.
CREATE TABLE IF NOT EXISTS 岗位权限设置 (
    id @IDENTITY@,
    组代号 VARCHAR(50) NOT NULL,
    岗位代号 VARCHAR(50) NOT NULL,
    授权 INTEGER
);
CREATE INDEX IF NOT EXISTS ix_shell_gwqx_gw ON 岗位权限设置 (岗位代号);

-- Menu items of each right group; FormName is a menu item name.
CREATE TABLE IF NOT EXISTS GroupPrivilege (
    GroupID VARCHAR(50) NOT NULL,
    FormName VARCHAR(50) NOT NULL,
    Popedom INTEGER,
    PRIMARY KEY (GroupID, FormName)
);
