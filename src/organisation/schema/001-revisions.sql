-- Revisions of the organisation's records that screens open and save later: the database raises 修订号 on
-- every UPDATE of a row, whoever writes it, so that a save opened before another workstation's change is
-- refused instead of writing over it. Past 2147483647 it starts again at 0 (saves compare it for equality).
ALTER TABLE 职能部门new ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 职能部门类别 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 岗位信息new ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 岗位类别 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 员工类别 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 员工工号编码规则名称 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE 编辑列表信息 ADD COLUMN 修订号 INTEGER NOT NULL DEFAULT 0;
-- The revision trigger of every versioned table that has the column by now, written from their list.
@REVISION_TRIGGERS@;
