-- hcperson personnel database persondata41: version 6

-- The department tree's high-water mark: the largest department id ever
-- handed out (invisible, so select * stays as it was). A new department takes
-- the next id above it and above the largest id, so a deleted department's id
-- is never given again. Every change of the tree's shape writes the mark, so
-- two such changes never commit side by side, on one server or across the
-- nodes of a cluster.
ALTER TABLE `baseset` ADD COLUMN IF NOT EXISTS `dept_seq` INT NOT NULL DEFAULT 0 INVISIBLE;
UPDATE `baseset` SET `dept_seq` = GREATEST(`dept_seq`, (SELECT COALESCE(MAX(`id`), 0) FROM `department_set`));

-- A department added under a parent deleted meanwhile could become its own
-- parent (or keep a parent that no longer exists) and vanish from every tree:
-- such rows become top-level departments again.
UPDATE `department_set` d LEFT JOIN `department_set` p ON p.`id` = d.`pid` AND p.`id` <> d.`id`
  SET d.`pid` = 0, d.`department_bak` = CONCAT('部门列表/', d.`department`)
  WHERE d.`pid` <> 0 AND p.`id` IS NULL;
UPDATE `department_set` d SET d.`haschild` = EXISTS (SELECT 1 FROM `department_set` c WHERE c.`pid` = d.`id`);
