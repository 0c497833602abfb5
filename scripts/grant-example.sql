-- Rights of one post, to adapt and run on the program's database (SQLite or PostgreSQL alike).
-- The program only reads these tables; see "Rights" in README.md.
--
-- Replace before running:
--   '0001'  the post's code (岗位信息new.岗位代号, shown on 部门岗位信息)
--   '01'    the code of the post's department (职能部门new.职能部门编号)
--   'HR'    a name of your choice for the menu group
-- Running the file again replaces what it granted before.

-- 1. A menu group: the items its posts may choose. Top-level menus must be named too, or their items
--    stay out of reach. Popedom 1 enables an item, 0 disables it.
DELETE FROM GroupPrivilege WHERE GroupID = 'HR';
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '芸台', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '职能部门信息', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '部门岗位信息', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '员工岗位查询', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '员工档案信息', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '员工信息审核', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '芸台设置', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '人事参数设置', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '员工类别设置', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '部门类别设置', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '岗位类别设置', 1);
INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('HR', '工号编号规则设置', 1);

-- 2. The post holds the group (授权 1; any other value is ignored).
DELETE FROM 岗位权限设置 WHERE 组代号 = 'HR' AND 岗位代号 = '0001';
INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('HR', '0001', 1);

-- 3. Special rights of the post (department and post together). The kinds:
--    人事              the HR office: every department in the staff browser, new records, edits in place
--    人事查看下级部门  a department's HR view of its own branch
--    排班设置          shift scheduling        班组人员设置  team members
--    工资管理          payroll management      工资支付      payroll payment
DELETE FROM 专项审核权限表 WHERE 部门代号 = '01' AND 岗位代号 = '0001';
INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('人事', '01', '0001');
