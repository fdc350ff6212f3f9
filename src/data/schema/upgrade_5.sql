-- hcperson personnel database persondata41: version 5

-- Each table linked by personnel number gets the person's record beside the
-- number: pid = baseinfo.id (invisible, so select * stays as it was). A number
-- can be reused once its holder has resigned, and the link keeps each row with the
-- person it was written for.
ALTER TABLE `dfgl` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_dfgl_pid (`pid`);
ALTER TABLE `fzda` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_fzda_pid (`pid`);
ALTER TABLE `gangwei` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_gangwei_pid (`pid`);
ALTER TABLE `gongshang` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_gongshang_pid (`pid`);
ALTER TABLE `gongzi` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_gongzi_pid (`pid`);
ALTER TABLE `ldht` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_ldht_pid (`pid`);
ALTER TABLE `lzda` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_lzda_pid (`pid`);
ALTER TABLE `peixun` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_peixun_pid (`pid`);
ALTER TABLE `personchang` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_personchang_pid (`pid`);
ALTER TABLE `qingjia` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_qingjia_pid (`pid`);
ALTER TABLE `zhengjian` ADD COLUMN IF NOT EXISTS `pid` INT NULL INVISIBLE AFTER `BID`, ADD INDEX IF NOT EXISTS idx_zhengjian_pid (`pid`);

-- Existing rows get the link where their number names exactly one record
-- (active or resigned). Rows of a number that several records share stay
-- unlinked and keep being matched by number alone.
UPDATE `dfgl` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `fzda` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `gangwei` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `gongshang` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `gongzi` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `ldht` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `lzda` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `peixun` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `personchang` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `qingjia` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;
UPDATE `zhengjian` t JOIN (SELECT BID, MIN(id) AS id FROM baseinfo WHERE BID IS NOT NULL GROUP BY BID HAVING COUNT(*) = 1) b
  ON b.BID = t.BID SET t.pid = b.id WHERE t.pid IS NULL;

-- One open leave per person, kept by a unique key that every node of a
-- cluster checks: open_pid holds the person only while the leave is open.
-- Older data may already hold several open leaves of one person: they all
-- stay open and unchanged, and all but the newest get their own id in open_dup,
-- which sets them apart in the key. New rows have open_dup 0.
ALTER TABLE `qingjia` ADD COLUMN IF NOT EXISTS `open_dup` INT NOT NULL DEFAULT 0 INVISIBLE;
UPDATE `qingjia` q JOIN (SELECT pid, MAX(id) AS keep_id FROM qingjia WHERE Zt = '未销假' AND pid IS NOT NULL
  GROUP BY pid HAVING COUNT(*) > 1) d ON d.pid = q.pid
  SET q.open_dup = q.id WHERE q.Zt = '未销假' AND q.id <> d.keep_id AND q.open_dup = 0;
ALTER TABLE `qingjia` ADD COLUMN IF NOT EXISTS `open_pid` INT AS (IF(`Zt` = '未销假', `pid`, NULL)) PERSISTENT INVISIBLE,
  ADD UNIQUE KEY IF NOT EXISTS uq_qingjia_open (`open_pid`, `open_dup`);
