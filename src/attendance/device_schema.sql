-- Local tables of the time clock, each in its own SQLite file beside the program's data.

-- "Attendance.Ldf": the workstation's clock settings, one row (the first row is read).
CREATE TABLE IF NOT EXISTS Parameters (
    ID @IDENTITY@,
    ComNo INTEGER,
    EquipmentNo INTEGER
);

-- "Attendance.mdf": punches read from a clock, pending upload while UploadTime is Null.
-- Time is the punch as text "YYYY-MM-DD hh:mm:ss", CodeNo the card code of 8 hexadecimal digits.
CREATE TABLE IF NOT EXISTS AttData (
    ID @IDENTITY@,
    CodeNo VARCHAR(8) NOT NULL,
    Time VARCHAR(19) NOT NULL,
    UploadTime TIMESTAMP
);
CREATE INDEX IF NOT EXISTS ix_attendance_attdata_upload ON AttData (UploadTime);
