-- Hiring: staged hire records with their sub-records and photo, identity-document types, and the recruitment register.

-- Staged record: a hire ("员工录用", 工号 "LS-" + ID) or a record change ("档案信息修改", 工号 of the live record).
-- 部门 holds a department name for a hire and a department code for a change.
CREATE TABLE IF NOT EXISTS 员工档案Temp (
    ID @IDENTITY@,
    类型 VARCHAR(50) NOT NULL,
    工号 VARCHAR(50),
    部门 VARCHAR(255),
    提交部门 VARCHAR(50),
    姓名 VARCHAR(50),
    英文名 VARCHAR(50),
    性别 VARCHAR(50),
    员工类别 VARCHAR(50) NOT NULL,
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
    复转 VARCHAR(50),
    军种 VARCHAR(50),
    残疾人 INTEGER,
    残疾等级 VARCHAR(50),
    残疾证 VARCHAR(50),
    社保卡号 VARCHAR(50),
    社保缴费基数 NUMERIC(18,4),
    社保账户类型 VARCHAR(50),
    公积金账户 VARCHAR(50),
    公积金基数 NUMERIC(18,4),
    公积金账户类型 VARCHAR(50),
    最低标准缴纳 INTEGER,
    最高标准缴纳 INTEGER,
    合同类型 VARCHAR(50),
    岗位编号 VARCHAR(50),
    入职日期 DATE,
    试用期 INTEGER,
    试用期截止日期 DATE,
    转正日期 DATE,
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
    离职日期 DATE,
    离职类别 VARCHAR(50),
    离职原因 TEXT,
    提交时间 DATE,
    退回管理处 INTEGER,
    审批日期 DATE,
    审批结果 INTEGER,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    -- A record change: the staged columns as the department's page loaded them (JSON), so that the
    -- approval writes only what the department changed and sees what others changed since.
    修改前数据 TEXT
);
CREATE INDEX IF NOT EXISTS ix_hiring_staged_staff_no ON 员工档案Temp (工号);
CREATE INDEX IF NOT EXISTS ix_hiring_staged_submit_dept ON 员工档案Temp (提交部门);

-- Licences of a staged hire.
CREATE TABLE IF NOT EXISTS 操作证New_temp (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    操作证 VARCHAR(50) NOT NULL,
    有效期限 DATE,
    审证日期 DATE,
    审证单位 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_hiring_licence_temp ON 操作证New_temp (TempID);

-- Social relations of a staged hire.
CREATE TABLE IF NOT EXISTS 社会关系new_temp (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    姓名 VARCHAR(50),
    关系 VARCHAR(50),
    职业 VARCHAR(50),
    工作单位 VARCHAR(50),
    家庭地址 TEXT,
    联系电话 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_hiring_relation_temp ON 社会关系new_temp (TempID);

-- Education of a staged hire; the period is kept as typed.
CREATE TABLE IF NOT EXISTS 教育经历new_Temp (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    开始时间 VARCHAR(50),
    结束时间 VARCHAR(50),
    毕业学校 VARCHAR(50),
    专业 VARCHAR(50),
    学历 VARCHAR(50),
    学位 VARCHAR(50),
    证书名 VARCHAR(50),
    发证单位 VARCHAR(50),
    脱产 INTEGER NOT NULL,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS ix_hiring_education_temp ON 教育经历new_Temp (TempID);

-- Work history of a staged hire; the period is kept as typed.
CREATE TABLE IF NOT EXISTS 工作经历new_Temp (
    ID @IDENTITY@,
    TempID INTEGER NOT NULL,
    起始日期 VARCHAR(50),
    终止日期 VARCHAR(50),
    公司名称 VARCHAR(50),
    职位描述 TEXT,
    离职原因 TEXT,
    证明人 VARCHAR(50),
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS ix_hiring_work_temp ON 工作经历new_Temp (TempID);

-- Photo of a staged hire, one per provisional number.
CREATE TABLE IF NOT EXISTS 员工录用照片 (
    工号 VARCHAR(50) NOT NULL,
    照片 @BLOB@,
    PRIMARY KEY (工号)
);

-- Identity-document types, listed by ID; 生日验证 is "position|count" of the birth date.
CREATE TABLE IF NOT EXISTS 证件类型 (
    ID @IDENTITY@,
    名称 VARCHAR(50) NOT NULL,
    长度 INTEGER NOT NULL,
    生日验证 VARCHAR(50),
    外籍 INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_hiring_doc_type_name ON 证件类型 (名称);

-- Recruitment candidates; 审核情况 1 = passed, 审核日期 Null = not yet reviewed.
CREATE TABLE IF NOT EXISTS 招聘人员信息 (
    工号 VARCHAR(50) NOT NULL,
    审核情况 INTEGER NOT NULL,
    姓名 VARCHAR(50) NOT NULL,
    性别 VARCHAR(50) NOT NULL,
    员工类别 VARCHAR(50) NOT NULL,
    工种 VARCHAR(50),
    出生日期 DATE,
    身份证号码 VARCHAR(50),
    社保卡号 VARCHAR(50),
    家庭地址 TEXT,
    家庭电话 VARCHAR(50),
    手机号码 VARCHAR(50),
    民族 VARCHAR(50),
    籍贯 VARCHAR(50),
    户口所在地 TEXT,
    政治面貌 VARCHAR(50),
    宗教信仰 VARCHAR(50),
    血型 VARCHAR(50),
    视力 VARCHAR(50),
    身高 VARCHAR(50),
    体重 VARCHAR(50),
    婚姻状况 VARCHAR(50),
    专业 VARCHAR(50),
    学历 VARCHAR(50),
    语言能力 VARCHAR(50),
    开户银行 VARCHAR(50),
    银行帐号 VARCHAR(50),
    职称 VARCHAR(50),
    入职日期 DATE,
    合同类型 VARCHAR(50),
    岗位薪金 VARCHAR(50),
    福利待遇 TEXT,
    备注 TEXT,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    审核日期 TIMESTAMP,
    PRIMARY KEY (工号)
);

-- Posts a candidate applies for; a row with 离职日期 Null reserves its post.
CREATE TABLE IF NOT EXISTS 招聘岗位员工new (
    岗位代号 VARCHAR(50) NOT NULL,
    员工代号 VARCHAR(50) NOT NULL,
    主要岗位 INTEGER NOT NULL,
    入职日期 DATE NOT NULL,
    入职说明 TEXT,
    备注 TEXT,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    离职日期 DATE,
    PRIMARY KEY (员工代号, 岗位代号)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_hiring_applied_post_open ON 招聘岗位员工new (岗位代号) WHERE 离职日期 IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS uq_hiring_applied_main_open ON 招聘岗位员工new (员工代号) WHERE 离职日期 IS NULL AND 主要岗位 = 1;
