-- Prefix of compensatory-time slip numbers (TX gives TX2022-000042).
INSERT INTO SystemSetup (Code, Value) VALUES ('调休单字', 'TX') ON CONFLICT (Code) DO NOTHING;
