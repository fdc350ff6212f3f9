-- hcperson personnel database persondata41: tables

CREATE TABLE IF NOT EXISTS `schema_version` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `version` INT NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `operator` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `username` VARCHAR(100) NOT NULL,
  `userpass` VARCHAR(255) NOT NULL DEFAULT '',
  `likai` TINYINT(1) NOT NULL DEFAULT 0,
  `relogin` TINYINT(1) NOT NULL DEFAULT 0,
  `modifypass` TINYINT(1) NOT NULL DEFAULT 0,
  `addordeloper` TINYINT(1) NOT NULL DEFAULT 0,
  `quanxianset` TINYINT(1) NOT NULL DEFAULT 0,
  `infoset` TINYINT(1) NOT NULL DEFAULT 0,
  `zidingyiset` TINYINT(1) NOT NULL DEFAULT 0,
  `qitaset` TINYINT(1) NOT NULL DEFAULT 0,
  `birthalert` TINYINT(1) NOT NULL DEFAULT 0,
  `grid_set` TINYINT(1) NOT NULL DEFAULT 0,
  `grid_save` TINYINT(1) NOT NULL DEFAULT 0,
  `nationset` TINYINT(1) NOT NULL DEFAULT 0,
  `marrset` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengset` TINYINT(1) NOT NULL DEFAULT 0,
  `wengset` TINYINT(1) NOT NULL DEFAULT 0,
  `zhuanyeset` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhiset` TINYINT(1) NOT NULL DEFAULT 0,
  `techset` TINYINT(1) NOT NULL DEFAULT 0,
  `bussset` TINYINT(1) NOT NULL DEFAULT 0,
  `workset` TINYINT(1) NOT NULL DEFAULT 0,
  `depaset` TINYINT(1) NOT NULL DEFAULT 0,
  `addnew` TINYINT(1) NOT NULL DEFAULT 0,
  `modify` TINYINT(1) NOT NULL DEFAULT 0,
  `modify_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `isdelete` TINYINT(1) NOT NULL DEFAULT 0,
  `printinfo` TINYINT(1) NOT NULL DEFAULT 0,
  `searchinfo` TINYINT(1) NOT NULL DEFAULT 0,
  `export` TINYINT(1) NOT NULL DEFAULT 0,
  `fromexcel` TINYINT(1) NOT NULL DEFAULT 0,
  `jisuangl` TINYINT(1) NOT NULL DEFAULT 0,
  `hetong` TINYINT(1) NOT NULL DEFAULT 0,
  `hetong_add` TINYINT(1) NOT NULL DEFAULT 0,
  `hetong_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `hetong_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `hetong_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `pexun` TINYINT(1) NOT NULL DEFAULT 0,
  `pexun_add` TINYINT(1) NOT NULL DEFAULT 0,
  `pexun_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `pexun_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `pexun_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengjian` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengjian_add` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengjian_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengjian_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengjian_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `gangwei` TINYINT(1) NOT NULL DEFAULT 0,
  `gangwei_add` TINYINT(1) NOT NULL DEFAULT 0,
  `gangwei_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `gangwei_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `gangwei_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `gongzi` TINYINT(1) NOT NULL DEFAULT 0,
  `gongzi_add` TINYINT(1) NOT NULL DEFAULT 0,
  `gongzi_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `gongzi_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `gongzi_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `gongshang` TINYINT(1) NOT NULL DEFAULT 0,
  `gongshang_add` TINYINT(1) NOT NULL DEFAULT 0,
  `gongshang_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `gongshang_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `gongshang_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `qingjia` TINYINT(1) NOT NULL DEFAULT 0,
  `qingjia_add` TINYINT(1) NOT NULL DEFAULT 0,
  `qingjia_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `qingjia_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `qingjia_xiaojia` TINYINT(1) NOT NULL DEFAULT 0,
  `qingjia_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `dangfei` TINYINT(1) NOT NULL DEFAULT 0,
  `dangfei_add` TINYINT(1) NOT NULL DEFAULT 0,
  `dangfei_edit` TINYINT(1) NOT NULL DEFAULT 0,
  `dangfei_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `dangfei_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `diaodong` TINYINT(1) NOT NULL DEFAULT 0,
  `diaodongsearch` TINYINT(1) NOT NULL DEFAULT 0,
  `diaodongsearch_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `diaodongsearch_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhi` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhisearch` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhisearch_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhisearch_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhihistory` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhihistory_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `lizhihistory_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `fuzhi` TINYINT(1) NOT NULL DEFAULT 0,
  `fuzhisearch` TINYINT(1) NOT NULL DEFAULT 0,
  `fuzhisearch_delete` TINYINT(1) NOT NULL DEFAULT 0,
  `fuzhisearch_edit_report` TINYINT(1) NOT NULL DEFAULT 0,
  `depatong` TINYINT(1) NOT NULL DEFAULT 0,
  `techtong` TINYINT(1) NOT NULL DEFAULT 0,
  `busstong` TINYINT(1) NOT NULL DEFAULT 0,
  `worktong` TINYINT(1) NOT NULL DEFAULT 0,
  `zhengtong` TINYINT(1) NOT NULL DEFAULT 0,
  `marrtong` TINYINT(1) NOT NULL DEFAULT 0,
  `wengtong` TINYINT(1) NOT NULL DEFAULT 0,
  `zhuanyetong` TINYINT(1) NOT NULL DEFAULT 0,
  `sextong` TINYINT(1) NOT NULL DEFAULT 0,
  `nationtong` TINYINT(1) NOT NULL DEFAULT 0,
  `agetong` TINYINT(1) NOT NULL DEFAULT 0,
  `gonglintong` TINYINT(1) NOT NULL DEFAULT 0,
  `zonggonglintong` TINYINT(1) NOT NULL DEFAULT 0,
  `databuckup` TINYINT(1) NOT NULL DEFAULT 0,
  `datarestore` TINYINT(1) NOT NULL DEFAULT 0,
  `datastart` TINYINT(1) NOT NULL DEFAULT 0,
  `datacomp` TINYINT(1) NOT NULL DEFAULT 0,
  `tongxunlu` TINYINT(1) NOT NULL DEFAULT 0,
  `richangjishi` TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY uq_operator_username (username)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `zdsz` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `biao` VARCHAR(50) NOT NULL,
  `zd` VARCHAR(50) NOT NULL,
  `zd_name` VARCHAR(100) NULL,
  `old_name` VARCHAR(100) NULL,
  `sm` VARCHAR(50) NULL,
  `sg` TINYINT(1) NOT NULL DEFAULT 1,
  PRIMARY KEY (id),
  KEY idx_zdsz_biao_zd (biao, zd)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `fieldshow` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `table_name` VARCHAR(50) NOT NULL,
  `field_name` VARCHAR(50) NOT NULL,
  `f_name` VARCHAR(100) NULL,
  `f_width` INT NOT NULL DEFAULT 80,
  `is_show` TINYINT(1) NOT NULL DEFAULT 1,
  `index_id` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_fieldshow_table_field (table_name, field_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `baseinfo` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Name` VARCHAR(100) NULL,
  `Sex` VARCHAR(20) NULL,
  `BirthDate` DATE NULL,
  `NativePlace` VARCHAR(100) NULL,
  `Nation` VARCHAR(50) NULL,
  `Polity` VARCHAR(50) NULL,
  `PolityDate` DATE NULL,
  `Marriage` VARCHAR(50) NULL,
  `Literacy` VARCHAR(50) NULL,
  `School` VARCHAR(200) NULL,
  `Specialty` VARCHAR(100) NULL,
  `bysj` DATE NULL,
  `Hukou` VARCHAR(200) NULL,
  `JobDate` DATE NULL,
  `gl` INT NULL,
  `Phone1` VARCHAR(50) NULL,
  `Mobile` VARCHAR(50) NULL,
  `CodeID` VARCHAR(30) NULL,
  `Email` VARCHAR(100) NULL,
  `Address` VARCHAR(255) NULL,
  `Interest` VARCHAR(255) NULL,
  `cym` VARCHAR(100) NULL,
  `dah` VARCHAR(50) NULL,
  `regdate` DATE NULL,
  `reguser` VARCHAR(100) NULL,
  `Department` VARCHAR(800) NULL,
  `Technical` VARCHAR(100) NULL,
  `TechnicalDate` DATE NULL,
  `Business` VARCHAR(100) NULL,
  `BusinessDate` DATE NULL,
  `WorkType` VARCHAR(100) NULL,
  `EmployDate` DATE NULL,
  `bdwgl` INT NULL,
  `Gongzi` VARCHAR(100) NULL,
  `Zhufang` VARCHAR(100) NULL,
  `Yanglao` VARCHAR(100) NULL,
  `Yiliao` VARCHAR(100) NULL,
  `hkgk` VARCHAR(10) NULL,
  `hkgksj` DATE NULL,
  `zzdjqk` VARCHAR(255) NULL,
  `jhsyqk` VARCHAR(255) NULL,
  `hkqcsj` DATE NULL,
  `ndkhqk` VARCHAR(255) NULL,
  `grjl` MEDIUMTEXT NULL,
  `jtcy` MEDIUMTEXT NULL,
  `xljy` MEDIUMTEXT NULL,
  `jckh` MEDIUMTEXT NULL,
  `gzjl` MEDIUMTEXT NULL,
  `p_type` VARCHAR(10) NULL,
  `photo` MEDIUMBLOB NULL,
  `sflz` TINYINT(1) NOT NULL DEFAULT 0,
  `df_scjfsj` DATE NULL,
  `df_ljjfcs` INT NULL,
  `back1` VARCHAR(255) NULL,
  `back2` VARCHAR(255) NULL,
  `back3` VARCHAR(255) NULL,
  `back4` VARCHAR(255) NULL,
  `bid_active` VARCHAR(50) AS (IF(sflz=0, NULLIF(BID,''), NULL)) PERSISTENT INVISIBLE,
  PRIMARY KEY (id),
  KEY idx_baseinfo_bid (BID),
  UNIQUE KEY uq_baseinfo_bid_active (bid_active),
  KEY idx_baseinfo_sflz (sflz)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `ldht` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `StartDate` DATE NULL,
  `EndDate` DATE NULL,
  `Start1` DATE NULL,
  `End1` DATE NULL,
  `Start2` DATE NULL,
  `End2` DATE NULL,
  `Start3` DATE NULL,
  `End3` DATE NULL,
  `Start4` DATE NULL,
  `End4` DATE NULL,
  `Start5` DATE NULL,
  `End5` DATE NULL,
  `Cizhi` VARCHAR(500) NULL,
  PRIMARY KEY (id),
  KEY idx_ldht_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `gongzi` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Gz1` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz2` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz3` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz4` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz5` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz6` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz7` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz8` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz9` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz10` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz11` DECIMAL(12,2) NOT NULL DEFAULT 0,
  `Gz12` DECIMAL(12,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_gongzi_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `qingjia` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Qjrq` DATE NULL,
  `Qjts` INT NULL,
  `Yuanyin` VARCHAR(500) NULL,
  `Pizhunren` VARCHAR(100) NULL,
  `Xjrq` DATE NULL,
  `Zt` VARCHAR(20) NULL,
  PRIMARY KEY (id),
  KEY idx_qingjia_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `dfgl` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `JF_StartDate` DATE NULL,
  `JF_EndDate` DATE NULL,
  `JF_Money` DECIMAL(12,2) NULL,
  `Pre_Jfsj` DATE NULL,
  `Ljjfcs` INT NULL,
  `Bz` VARCHAR(500) NULL,
  PRIMARY KEY (id),
  KEY idx_dfgl_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `peixun` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Px_Name` VARCHAR(200) NULL,
  `Px_StartDate` DATE NULL,
  `Px_EndDate` DATE NULL,
  `Px_Score` VARCHAR(100) NULL,
  `Px_Money` DECIMAL(12,2) NULL,
  `Px_Memo` VARCHAR(500) NULL,
  PRIMARY KEY (id),
  KEY idx_peixun_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `zhengjian` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Z_Name` VARCHAR(200) NULL,
  `Z_ID` VARCHAR(100) NULL,
  `Z_Limit` VARCHAR(100) NULL,
  `Z_Fa` VARCHAR(200) NULL,
  `Z_Fu1` DATE NULL,
  `Z_Fu2` DATE NULL,
  `Z_Fu3` DATE NULL,
  `Z_Fu4` DATE NULL,
  `Z_GL` VARCHAR(500) NULL,
  PRIMARY KEY (id),
  KEY idx_zhengjian_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `gangwei` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `G_XinZhi` VARCHAR(200) NULL,
  `G_Date` VARCHAR(100) NULL,
  `G_Shuming` VARCHAR(500) NULL,
  `G_Memo` VARCHAR(500) NULL,
  PRIMARY KEY (id),
  KEY idx_gangwei_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `gongshang` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Shang_Date` DATE NULL,
  `Shang_Degree` VARCHAR(200) NULL,
  `Xiuyang_Date` VARCHAR(200) NULL,
  `Hui_Degree` VARCHAR(200) NULL,
  `SG_Date` DATE NULL,
  PRIMARY KEY (id),
  KEY idx_gongshang_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `personchang` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `ChangDate` DATE NULL,
  `Operator` VARCHAR(100) NULL,
  `OldDeaPart` VARCHAR(800) NULL,
  `NewDeaPart` VARCHAR(800) NULL,
  `OldWorkType` VARCHAR(100) NULL,
  `NewWorkType` VARCHAR(100) NULL,
  `OldTech` VARCHAR(100) NULL,
  `NewTech` VARCHAR(100) NULL,
  `OldBuss` VARCHAR(100) NULL,
  `NewBuss` VARCHAR(100) NULL,
  `Memo` VARCHAR(500) NULL,
  PRIMARY KEY (id),
  KEY idx_personchang_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `lzda` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `LZ_Date` DATE NULL,
  `LZ_Dept1` VARCHAR(800) NULL,
  `LZ_GZ` VARCHAR(100) NULL,
  `LZ_ZW` VARCHAR(100) NULL,
  `LZ_ZC` VARCHAR(100) NULL,
  `LZ_YY` VARCHAR(200) NULL,
  `LZ_Reg` VARCHAR(100) NULL,
  PRIMARY KEY (id),
  KEY idx_lzda_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `fzda` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `BID` VARCHAR(50) NULL,
  `Lz_Date` DATE NULL,
  `Lz_Dept1` VARCHAR(800) NULL,
  `Lz_WorkType` VARCHAR(100) NULL,
  `Lz_Zc` VARCHAR(100) NULL,
  `Lz_Zw` VARCHAR(100) NULL,
  `Lz_Reson` VARCHAR(200) NULL,
  `Lz_Reg` VARCHAR(100) NULL,
  `Fz_Dept1` VARCHAR(800) NULL,
  `Fz_WorkType` VARCHAR(100) NULL,
  `Fz_Zc` VARCHAR(100) NULL,
  `Fz_Zw` VARCHAR(100) NULL,
  `Fz_Date` DATE NULL,
  `Fz_Reson` VARCHAR(500) NULL,
  `Fz_Reg` VARCHAR(100) NULL,
  PRIMARY KEY (id),
  KEY idx_fzda_bid (BID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `nation_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `nation` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_nation_set_nation (nation)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `marriage_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `hyzk` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_marriage_set_hyzk (hyzk)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `polity_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `polity` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_polity_set_polity (polity)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `literacy_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `literacy` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_literacy_set_literacy (literacy)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `specialty_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `specialty` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_specialty_set_specialty (specialty)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `technical_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `technical` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_technical_set_technical (technical)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `business_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `business` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_business_set_business (business)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `worktype_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `worktype` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_worktype_set_worktype (worktype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `ligang_set` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `ligang` VARCHAR(100) NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_ligang_set_ligang (ligang)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `department_set` (
  `id` INT NOT NULL,
  `department` VARCHAR(100) NOT NULL,
  `pid` INT NOT NULL DEFAULT 0,
  `department_bak` VARCHAR(201) NULL,
  `haschild` TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_department_set_pid (pid),
  KEY idx_department_set_department (department),
  KEY idx_department_set_bak (department_bak)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `baseset` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `left_width` INT NOT NULL DEFAULT 200,
  `IsBirth` TINYINT(1) NOT NULL DEFAULT 1,
  `AlerDays` INT NOT NULL DEFAULT 7,
  `ishetong` TINYINT(1) NOT NULL DEFAULT 1,
  `alerhetong` INT NOT NULL DEFAULT 30,
  `iszhen` TINYINT(1) NOT NULL DEFAULT 1,
  `alerzhen` INT NOT NULL DEFAULT 30,
  `isjia` TINYINT(1) NOT NULL DEFAULT 1,
  `alerjia` INT NOT NULL DEFAULT 7,
  `isadd` TINYINT(1) NOT NULL DEFAULT 1,
  `id_length` INT NOT NULL DEFAULT 5,
  `fr` VARCHAR(100) NULL,
  `yx` VARCHAR(100) NULL,
  `dh` VARCHAR(50) NULL,
  `cz` VARCHAR(50) NULL,
  `dz` VARCHAR(255) NULL,
  `jj` TEXT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `address` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `Name` VARCHAR(100) NOT NULL,
  `Sex` VARCHAR(20) NULL,
  `OfficePhone` VARCHAR(50) NULL,
  `HomePhone` VARCHAR(50) NULL,
  `MobilePhone` VARCHAR(50) NULL,
  `OICQ` VARCHAR(50) NULL,
  `Email` VARCHAR(100) NULL,
  `Memo` VARCHAR(1000) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `daily` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `DailyDate` DATE NULL,
  `DailyType` VARCHAR(100) NULL,
  `DailyTitle` VARCHAR(200) NOT NULL,
  `Memo` MEDIUMTEXT NULL,
  PRIMARY KEY (id),
  KEY idx_daily_date (DailyDate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE IF NOT EXISTS `ybqh` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `province` VARCHAR(50) NOT NULL,
  `city` VARCHAR(50) NOT NULL,
  `tel_id` VARCHAR(20) NULL,
  `post_id` VARCHAR(20) NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_ybqh_province_city (province, city)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;
