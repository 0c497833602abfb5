-- Management sites: a few current ones and one ended site that must not be listed.
INSERT INTO 设置管理处 (GYD_DH, GYD_Name, 终止日期) VALUES ('GY01', '东区管理处', NULL) ON CONFLICT DO NOTHING;
INSERT INTO 设置管理处 (GYD_DH, GYD_Name, 终止日期) VALUES ('GY02', '西区管理处', NULL) ON CONFLICT DO NOTHING;
INSERT INTO 设置管理处 (GYD_DH, GYD_Name, 终止日期) VALUES ('GY03', '南区管理处', NULL) ON CONFLICT DO NOTHING;
INSERT INTO 设置管理处 (GYD_DH, GYD_Name, 终止日期) VALUES ('GY04', '北区管理处', '2020-06-30') ON CONFLICT DO NOTHING;
