-- What the program's account may do on a counselling server, and nothing
-- more. @ACCOUNT@ is the account ('name'@'host'), @DATABASE@ the counselling
-- database. scripts/lib/servers.sh gives the test, demo and cluster servers
-- exactly these.
--
-- The list reads every column of the calls (SELECT *) and the names and
-- labels beside them; the sign-in finds the counsellor by mobile number
-- (user2, every column) and reads the result choices (result2). A result or
-- a done mark reads the call's row locked (SELECT ... FOR UPDATE) and
-- updates three columns of it; the write also reads the calls table's engine
-- from information_schema, which shows a table to an account with any
-- privilege on it.
GRANT SELECT ON `@DATABASE@`.`admit` TO @ACCOUNT@;
GRANT UPDATE (`result2`, `done`, `note`) ON `@DATABASE@`.`admit` TO @ACCOUNT@;
GRANT SELECT ON `@DATABASE@`.`user2` TO @ACCOUNT@;
GRANT SELECT ON `@DATABASE@`.`result2` TO @ACCOUNT@;
GRANT SELECT (`ucode`, `name`) ON `@DATABASE@`.`user` TO @ACCOUNT@;
GRANT SELECT (`Id`, `item`) ON `@DATABASE@`.`result` TO @ACCOUNT@;
