-- Identity-document types, in list order: the ID card is the default rule, the foreigner's document has no checks.
INSERT INTO 证件类型 (名称, 长度, 生日验证, 外籍) VALUES ('身份证', 18, '7|8', 0) ON CONFLICT (名称) DO NOTHING;
INSERT INTO 证件类型 (名称, 长度, 生日验证, 外籍) VALUES ('旧版身份证', 15, '7|6', 0) ON CONFLICT (名称) DO NOTHING;
INSERT INTO 证件类型 (名称, 长度, 生日验证, 外籍) VALUES ('护照', 0, '0|0', 1) ON CONFLICT (名称) DO NOTHING;
