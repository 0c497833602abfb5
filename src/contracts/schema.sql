-- Labour contracts: contracts, the path snapshot and step records of their approval, and attachments.

-- The status is derived from 提交日期, 退回日期, 流转结束日期, 通过 and 合同中止日期; it is never stored.
CREATE TABLE IF NOT EXISTS 员工合同信息 (
    ID @IDENTITY@,
    合同编号 VARCHAR(50) NOT NULL,
    员工编号 VARCHAR(50) NOT NULL,
    合同起始日期 DATE NOT NULL,
    合同终止日期 DATE NOT NULL,
    试用期起始日期 DATE,
    试用期结束日期 DATE,
    合同签订日期 DATE NOT NULL,
    劳动合同类型 VARCHAR(50) NOT NULL,
    主要条款 TEXT,
    CzyDH VARCHAR(50),
    Updatedate TIMESTAMP,
    提交日期 DATE,
    退回日期 TIMESTAMP,
    退回原因 TEXT,
    流转结束日期 TIMESTAMP,
    通过 INTEGER,
    合同中止日期 DATE,
    中止原因 TEXT,
    存档合同编号 VARCHAR(50)
);
CREATE UNIQUE INDEX IF NOT EXISTS uq_contracts_contract_no ON 员工合同信息 (合同编号);
CREATE INDEX IF NOT EXISTS ix_contracts_contract_staff ON 员工合同信息 (员工编号);

-- Path of a contract as it stood at its first submission; 序 is 0 for every step of a single-level path.
CREATE TABLE IF NOT EXISTS 员工合同审批路径 (
    ID @IDENTITY@,
    合同ID INTEGER NOT NULL,
    序 INTEGER NOT NULL,
    部门 VARCHAR(50) NOT NULL,
    岗位 VARCHAR(50) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_contracts_path_contract ON 员工合同审批路径 (合同ID, 序);

-- One record per approver post asked; pending while 审批日期 is Null.
CREATE TABLE IF NOT EXISTS 员工合同审批情况 (
    ID @IDENTITY@,
    合同ID INTEGER NOT NULL,
    环节序号 INTEGER NOT NULL,
    部门代号 VARCHAR(50) NOT NULL,
    岗位代号 VARCHAR(50) NOT NULL,
    审批内容 TEXT,
    同意 INTEGER,
    审批日期 TIMESTAMP,
    审批人 VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS ix_contracts_step_contract ON 员工合同审批情况 (合同ID);
CREATE INDEX IF NOT EXISTS ix_contracts_step_post ON 员工合同审批情况 (部门代号, 岗位代号, 审批日期);

-- Attached files; 类别 is "文件" or "图片".
CREATE TABLE IF NOT EXISTS 员工合同信息附件 (
    ID @IDENTITY@,
    合同ID INTEGER NOT NULL,
    名称 TEXT NOT NULL,
    附件 @BLOB@,
    类别 VARCHAR(50) NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_contracts_attachment_contract ON 员工合同信息附件 (合同ID);
