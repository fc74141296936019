-- What the program's account may do on the directory server, and nothing
-- more: the sign-in's one statement reads these columns of these two tables.
-- @ACCOUNT@ is the account ('name'@'host'), @DATABASE@ the directory database.
-- scripts/lib/servers.sh gives the test and demo servers exactly these.
GRANT SELECT (`user`, `password`, `scode`) ON `@DATABASE@`.`manager` TO @ACCOUNT@;
GRANT SELECT (`scode`, `ip`, `company`) ON `@DATABASE@`.`server` TO @ACCOUNT@;
