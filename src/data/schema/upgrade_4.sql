-- hcperson personnel database persondata41: version 4

-- Birthdays of active staff from the index alone: the start-up count reads
-- it instead of every (wide) record, and the reminder list fetches only the
-- records it finds.
ALTER TABLE `baseinfo` ADD INDEX IF NOT EXISTS idx_baseinfo_birth (sflz, BirthDate, BID);
