-- Staff records, bank cards, sub-records and photos.

-- The staff record, current and former employees; 工号 is the business key every table refers to.
CREATE TABLE IF NOT EXISTS 员工档案 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    临时工号 VARCHAR(50),
    序 INTEGER,
    帐号密码 VARCHAR(255),
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    姓名 VARCHAR(50),
    英文名 VARCHAR(50),
    性别 VARCHAR(50),
    证件名 VARCHAR(50),
    身份证号码 VARCHAR(50),
    外籍 INTEGER,
    出生日期 DATE,
    民族 VARCHAR(50),
    籍贯 VARCHAR(50),
    婚姻状况 VARCHAR(50),
    政治面貌 VARCHAR(50),
    入党日期 DATE,
    宗教信仰 VARCHAR(50),
    户口所在地 TEXT,
    户口所在地街道 VARCHAR(50),
    户口所在地邮编 VARCHAR(50),
    户口类型 VARCHAR(50),
    家庭地址 TEXT,
    居住所在地街道 VARCHAR(50),
    邮政编码 VARCHAR(50),
    家庭电话 VARCHAR(50),
    手机号码 VARCHAR(50),
    学历 VARCHAR(50),
    毕业院校 VARCHAR(50),
    专业 VARCHAR(50),
    语言能力 VARCHAR(50),
    职称 VARCHAR(50),
    技能等级 VARCHAR(50),
    工种 VARCHAR(50),
    参加工作日期 DATE,
    累计工龄 VARCHAR(50),
    身高 VARCHAR(50),
    体重 VARCHAR(50),
    视力 VARCHAR(50),
    血型 VARCHAR(50),
    健康状况 VARCHAR(50),
    传染病 VARCHAR(50),
    健康证 VARCHAR(50),
    临时居住证 VARCHAR(50),
    兵役 INTEGER,
    军种 VARCHAR(50),
    残疾人 INTEGER,
    残疾等级 VARCHAR(50),
    残疾证 VARCHAR(50),
    社保卡号 VARCHAR(50),
    社保缴费基数 NUMERIC(18,4),
    公积金账户 VARCHAR(50),
    公积金基数 NUMERIC(18,4),
    员工类别 VARCHAR(50) NOT NULL,
    合同类型 VARCHAR(50),
    岗位编号 VARCHAR(50),
    入职日期 DATE,
    试用期 INTEGER,
    试用期截止日期 DATE,
    转正日期 DATE,
    -- The regularisation date asked for; it becomes 转正日期 when the approval agrees.
    拟转正日期 DATE,
    录用日期 DATE,
    岗位薪金 NUMERIC(18,4),
    福利待遇 TEXT,
    工作小时制 VARCHAR(50),
    年休假天数 VARCHAR(50),
    社保缴纳日期 DATE,
    公积金缴纳日期 DATE,
    补充公积金缴纳日期 DATE,
    社保转出日期 DATE,
    公积金转出日期 DATE,
    补充公积金转出日期 DATE,
    退工日期 DATE,
    入档日期 DATE,
    档案保管起始日期 DATE,
    档案保管结束日期 DATE,
    员工登记表 VARCHAR(50),
    面试评价表 VARCHAR(50),
    存档流水号 VARCHAR(50),
    入司培训 INTEGER,
    政审 INTEGER,
    劳动手册 INTEGER,
    培训协议 INTEGER,
    原单位 VARCHAR(50),
    职务职位 VARCHAR(50),
    备注 TEXT,
    劳务代理公司 VARCHAR(50),
    开户银行L VARCHAR(50),
    银行账号L VARCHAR(50),
    划账金额 NUMERIC(18,4),
    紧急联系人 VARCHAR(50),
    紧急联系电话 VARCHAR(50),
    户籍地址 TEXT,
    开户银行 VARCHAR(50),
    银行帐号 VARCHAR(50),
    员工卡号 VARCHAR(50),
    离职日期 DATE,
    离职类别 VARCHAR(50),
    离职原因 TEXT,
    正式工号 VARCHAR(50),
    提交部门 VARCHAR(50),
    提交时间 DATE,
    试用情况 TEXT,
    审批日期 DATE,
    审批结果 INTEGER,
    退回管理处 INTEGER,
    复转 VARCHAR(50),
    社保账户类型 VARCHAR(50),
    公积金账户类型 VARCHAR(50),
    最低标准缴纳 INTEGER,
    最高标准缴纳 INTEGER,
    停薪日期 DATE,
    残疾 INTEGER,
    昵称 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_staff_ygda_gh ON 员工档案 (工号);
CREATE UNIQUE INDEX IF NOT EXISTS uq_staff_ygda_zsgh ON 员工档案 (正式工号) WHERE 正式工号 IS NOT NULL;
CREATE INDEX IF NOT EXISTS ix_staff_ygda_gwbh ON 员工档案 (岗位编号);
CREATE INDEX IF NOT EXISTS ix_staff_ygda_sfz ON 员工档案 (身份证号码);
CREATE INDEX IF NOT EXISTS ix_staff_ygda_tjbm ON 员工档案 (提交部门);
CREATE INDEX IF NOT EXISTS ix_staff_ygda_yglb ON 员工档案 (员工类别);
CREATE INDEX IF NOT EXISTS ix_staff_ygda_kh ON 员工档案 (员工卡号);

-- Bank card of an employee; at most one row per employee. Maintained outside the program.
CREATE TABLE IF NOT EXISTS 银行卡设置 (
    员工编号 VARCHAR(50) NOT NULL,
    银行 VARCHAR(50),
    卡名 VARCHAR(50),
    卡号 VARCHAR(50),
    PRIMARY KEY (员工编号)
);

-- Sub-records. Dates of the history tabs are free text as typed; rows copied at hire
-- approval carry no CzyDH/Updatedate.
CREATE TABLE IF NOT EXISTS 工作经历new (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    起始日期 VARCHAR(50),
    终止日期 VARCHAR(50),
    公司名称 VARCHAR(50),
    职位描述 TEXT,
    离职原因 TEXT,
    证明人 VARCHAR(50),
    工作时间 VARCHAR(50),
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS ix_staff_gzjl_gh ON 工作经历new (工号);

CREATE TABLE IF NOT EXISTS 教育经历new (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    开始时间 VARCHAR(50),
    结束时间 VARCHAR(50),
    学习时间 VARCHAR(50),
    毕业学校 VARCHAR(50),
    专业 VARCHAR(50),
    学历 VARCHAR(50),
    学位 VARCHAR(50),
    金额 NUMERIC(18,4),
    证书名 VARCHAR(50),
    发证单位 VARCHAR(50),
    脱产 INTEGER,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS ix_staff_jyjl_gh ON 教育经历new (工号);

CREATE TABLE IF NOT EXISTS 社会关系new (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    姓名 VARCHAR(50),
    关系 VARCHAR(50),
    职业 VARCHAR(50),
    工作单位 VARCHAR(50),
    家庭地址 TEXT,
    联系电话 VARCHAR(50),
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS ix_staff_shgx_gh ON 社会关系new (工号);

CREATE TABLE IF NOT EXISTS 操作证New (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    操作证 VARCHAR(50),
    审证日期 DATE,
    有效期限 DATE,
    审证单位 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_staff_czz_gh_szrq ON 操作证New (工号, 审证日期);

-- Rewards and punishments: the employee is 员工编号; kept when the staff record is deleted.
CREATE TABLE IF NOT EXISTS 奖惩记录 (
    ID @IDENTITY@,
    员工编号 VARCHAR(50) NOT NULL,
    档案编号 VARCHAR(50),
    奖惩名称 VARCHAR(50) NOT NULL,
    奖惩 INTEGER,
    奖惩原因 TEXT,
    奖惩办法 TEXT,
    奖惩日期 DATE,
    批准部门 VARCHAR(50),
    批准人 VARCHAR(50),
    Updatedate TIMESTAMP,
    CzyDH VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_staff_jcjl_ygbh ON 奖惩记录 (员工编号);

-- One photo per employee: the whole picture file.
CREATE TABLE IF NOT EXISTS 员工照片 (
    ID @IDENTITY@,
    工号 VARCHAR(50) NOT NULL,
    照片 @BLOB@,
    扩展名 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_staff_ygzp_gh ON 员工照片 (工号);
