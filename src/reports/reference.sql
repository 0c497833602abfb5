-- Hiring types; their departments and clerk posts depend on the organisation and are set there.
INSERT INTO 员工档案录用类型 (录用类型编号, 录用类型名称, 终止日期) VALUES ('01', '社会招聘', NULL);
INSERT INTO 员工档案录用类型 (录用类型编号, 录用类型名称, 终止日期) VALUES ('02', '校园招聘', NULL);
