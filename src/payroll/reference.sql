-- Named settings read across the system. Neutral values: no tax threshold, no tax item,
-- card-reader port not set, regular-number question off, reminders off.
INSERT INTO 系统设置表 (名称, 值) VALUES ('起征基数', '0');
INSERT INTO 系统设置表 (名称, 值) VALUES ('个调税对应工资项目编号', '');
INSERT INTO 系统设置表 (名称, 值) VALUES ('发卡机串口', '0');
INSERT INTO 系统设置表 (名称, 值) VALUES ('转正工号处理', '0');
INSERT INTO 系统设置表 (名称, 值) VALUES ('退休人员提醒', '0');
INSERT INTO 系统设置表 (名称, 值) VALUES ('合同到期提醒', '0');
INSERT INTO 系统设置表 (名称, 值) VALUES ('证件到期提醒', '0');
INSERT INTO 系统设置表 (名称, 值) VALUES ('转正提醒', '0');

-- A small chart of accounts: two top subjects with budget and non-budget leaves.
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('2211', '应付职工薪酬', NULL, 0);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('221101', '工资', '2211', 1);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('221102', '奖金、津贴和补贴', '2211', 1);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('221103', '职工福利费', '2211', 0);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('221104', '社会保险费', '2211', 0);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('6602', '管理费用', NULL, 0);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('660201', '劳务费', '6602', 1);
INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算) VALUES ('660202', '职工教育经费', '6602', 0);
