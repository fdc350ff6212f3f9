-- hcperson local workstation file persontemp.mdb: tables and the workstation settings row

CREATE TABLE IF NOT EXISTS baseset (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Title TEXT,
  picpath TEXT DEFAULT '123',
  IsExit INTEGER DEFAULT 1,
  BackPath TEXT DEFAULT '123',
  back1 INTEGER DEFAULT 6,
  back2 INTEGER DEFAULT 30
);

CREATE TABLE IF NOT EXISTS basetemp (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Dah TEXT,
  BID TEXT,
  Name TEXT,
  Cym TEXT,
  Sex TEXT,
  Nation TEXT,
  BirthDate TEXT,
  Polity TEXT,
  PolityDate TEXT,
  Marriage TEXT,
  NativePlace TEXT,
  Address TEXT,
  Interest TEXT,
  Literacy TEXT,
  Specialty TEXT,
  School TEXT,
  Bysj TEXT,
  CodeID TEXT,
  WorkType TEXT,
  Technical TEXT,
  Business TEXT,
  Department TEXT,
  JobDate TEXT,
  gl INTEGER,
  EmployDate TEXT,
  bdwgl INTEGER,
  Yanglao TEXT,
  Yiliao TEXT,
  Zhufang TEXT,
  Phone1 TEXT,
  Mobile TEXT,
  Email TEXT,
  Zzdjqk TEXT,
  Jhsyqk TEXT,
  Ndkhqk TEXT,
  grjl TEXT,
  jtcy TEXT,
  xljy TEXT,
  jckh TEXT,
  gzjl TEXT,
  Photo BLOB,
  P_Type TEXT,
  Hukou TEXT,
  Hkgk TEXT,
  Hkgksj TEXT,
  Hkqcsj TEXT,
  BusinessDate TEXT,
  TechnicalDate TEXT,
  Gongzi TEXT,
  sflz INTEGER,
  regdate TEXT,
  reguser TEXT,
  back1 TEXT,
  back2 TEXT,
  back3 TEXT,
  back4 TEXT
);

CREATE TABLE IF NOT EXISTS tjfx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tjxm TEXT,
  rs_count TEXT,
  bfb TEXT
);

-- No company name: the program asks for it (Title stays null until then).
INSERT INTO baseset (Title, picpath, IsExit, BackPath, back1, back2) VALUES (NULL, '123', 1, '123', 6, 30);

-- 1: made after the shipped company name was dropped.
PRAGMA user_version = 1;
