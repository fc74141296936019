-- Sign-in guard for the directory server: optional, MariaDB 10.4 or later
-- (MySQL has no PROCESSLIST.INFO_BINARY, which the guard reads).
--
-- The program signs in with one statement on the directory database:
--
--   SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S
--       ON S.scode=M.scode WHERE user='<id>' AND password='<password>';
--
-- so its account must be able to read `manager`, passwords included, and the
-- account's password is compiled into every copy of the program. Whoever gets
-- it out of the program can run SELECT user,password FROM manager and list
-- every manager's password. This file puts a guard database, @GUARD@, in
-- front of the directory database, @DIRECTORY@: two views with the tables'
-- names and columns, through which the account sees a manager only while the
-- statement it is running names that manager's id and password. A centre
-- builds the program with @GUARD@ as its directory database
-- (ORVANE_DIRECTORY_DATABASE); the program's statements stay as they are and
-- a sign-in finds exactly what it finds without the guard.
--
-- Run it as an administrator on the directory server, with the placeholders
-- put in:
--   @ACCOUNT@    the program's directory account, e.g. 'tarnwell'@'%'
--   @DIRECTORY@  the directory database, e.g. velt
--   @GUARD@      the guard database, e.g. veltsign
--
--   sed -e "s/@ACCOUNT@/'tarnwell'@'%'/g" -e 's/@DIRECTORY@/velt/g' \
--       -e 's/@GUARD@/veltsign/g' db/signin-guard.sql | mariadb -u root -p
--
-- What it does not do: the sign-in statement carries the password as text,
-- and MariaDB shows an account the statements its own other sessions run
-- (information_schema.PROCESSLIST, no privilege needed). Someone holding the
-- program's account who watches that list while managers sign in still
-- collects their passwords one by one; the guard stops listing them all at
-- once. docs/deployment.md says what limits the rest.
--
-- Running it again does no harm: it replaces what it made before. The last
-- statement lists the account's grants; nothing in that list may reach
-- @DIRECTORY@ (see "What is left to check" at the end).

-- The views below are written with backslash escapes in their string
-- literals, which NO_BACKSLASH_ESCAPES would change; NO_AUTO_CREATE_USER
-- makes a mistyped @ACCOUNT@ an error instead of a new account without a
-- password.
SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION';

CREATE DATABASE IF NOT EXISTS `@GUARD@`
    CHARACTER SET euckr COLLATE euckr_korean_ci;

-- The views run as this account: it may read the directory's two tables,
-- which the program's account no longer may. Nobody ever signs in with it,
-- so it is locked and has no usable password (as MariaDB's own mariadb.sys,
-- which plays the same part for mysql.user). Do not unlock it.
--
-- It needs no PROCESS privilege. While one of its views runs, the server
-- counts the running session as this account's, and every account sees its
-- own sessions in information_schema.PROCESSLIST: so the views see the
-- session that runs them, and no other (not even the program's other
-- sessions). The guard reads only that one.
CREATE USER IF NOT EXISTS '@GUARD@_definer'@'localhost' ACCOUNT LOCK PASSWORD EXPIRE;
ALTER USER '@GUARD@_definer'@'localhost' ACCOUNT LOCK PASSWORD EXPIRE;
GRANT SELECT (`user`, `password`, `scode`) ON `@DIRECTORY@`.`manager` TO '@GUARD@_definer'@'localhost';
GRANT SELECT (`scode`, `ip`, `company`) ON `@DIRECTORY@`.`server` TO '@GUARD@_definer'@'localhost';

-- `signin`: the id and password the running statement signs in with, read
-- from its own text; one row, or none when the text has no such pair. The
-- program's account cannot read this view; `manager` below does.
--
-- The text is INFO_BINARY of this session's row of PROCESSLIST: the bytes the
-- program sent, in the connection's character set (euckr, which in MariaDB
-- also holds code page 949's extra Hangul), so they are taken as euckr, the
-- way the server itself reads the statement's literals.
--
-- The pattern finds the first user='...' AND password='...' in the text. Each
-- '...' is what mysql_real_escape_string makes of a value: any byte but ' and
-- \, or \ and the byte after it. That also skips a ' escaped as \', so the id
-- ends where the program's literal ends, whatever the id holds. The pattern
-- works on bytes, case-sensitively, and only the first pair counts: a
-- statement tries one id and password, as a sign-in does, however many pairs
-- it is made to hold.
--
-- The REPLACE chain undoes mysql_real_escape_string, which writes \ ' " NUL
-- newline, carriage return and Ctrl-Z as \\ \' \" \0 \n \r \Z. First every
-- \\ becomes the stand-in \q (mysql_real_escape_string never writes \q), so
-- that no later step takes the second backslash of \\ for the start of an
-- escape (\\n is a backslash and n, not a newline); then each escape becomes
-- its character, and \q a backslash. The same chain is written out twice,
-- for \1 (the id) and \2 (the password).
--
-- Both values get euckr_korean_ci, the collation schema.sql gives the
-- directory's columns, so `manager` compares them exactly as the sign-in
-- statement's own WHERE does: an id or password differing only in the case
-- of Latin letters or in trailing spaces matches, as it does without the
-- guard.
--
-- TEMPTABLE: the text is read and taken apart once per statement, not again
-- for every manager the statement looks at.
CREATE OR REPLACE ALGORITHM=TEMPTABLE DEFINER='@GUARD@_definer'@'localhost' SQL SECURITY DEFINER
VIEW `@GUARD@`.`signin` AS
SELECT
    CONVERT(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
            REGEXP_REPLACE(P.INFO_BINARY,
                '(?s)^.*?user=''((?:[^''\\\\]|\\\\.)*)'' AND password=''((?:[^''\\\\]|\\\\.)*)''.*$',
                '\\1'),
            '\\\\', '\\q'), '\\0', '\0'), '\\n', '\n'), '\\r', '\r'),
            '\\''', ''''), '\\"', '"'), '\\Z', '\Z'), '\\q', '\\')
        USING euckr) COLLATE euckr_korean_ci AS `user`,
    CONVERT(
        REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
            REGEXP_REPLACE(P.INFO_BINARY,
                '(?s)^.*?user=''((?:[^''\\\\]|\\\\.)*)'' AND password=''((?:[^''\\\\]|\\\\.)*)''.*$',
                '\\2'),
            '\\\\', '\\q'), '\\0', '\0'), '\\n', '\n'), '\\r', '\r'),
            '\\''', ''''), '\\"', '"'), '\\Z', '\Z'), '\\q', '\\')
        USING euckr) COLLATE euckr_korean_ci AS `password`
FROM information_schema.PROCESSLIST P
WHERE P.ID = CONNECTION_ID()
  -- Without a pair REGEXP_REPLACE would hand back the whole text.
  AND P.INFO_BINARY REGEXP 'user=''((?:[^''\\\\]|\\\\.)*)'' AND password=''((?:[^''\\\\]|\\\\.)*)''';

GRANT SELECT ON `@GUARD@`.`signin` TO '@GUARD@_definer'@'localhost';

-- `manager`: the directory's managers, each visible only to a statement that
-- names its id and password. The join finds the manager through the index
-- on `user`, as the sign-in statement does today.
--
-- Every column is also wrapped in IF(that manager is the one named, value,
-- NULL). The server is free to test a statement's own conditions on a row
-- before the view's join condition has thrown the row out, and a condition
-- can make a value show in a warning or an error (CAST(password AS SIGNED)
-- warns "Truncated incorrect INTEGER value: '<password>'"); with the join
-- alone, a statement naming an id and any password could read that
-- manager's password from its warnings. Through IF, such a condition only
-- ever sees NULL for a manager the statement has not named correctly.
CREATE OR REPLACE ALGORITHM=MERGE DEFINER='@GUARD@_definer'@'localhost' SQL SECURITY DEFINER
VIEW `@GUARD@`.`manager` AS
SELECT
    IF(M.`user` = S.`user` AND M.`password` = S.`password`, M.`user`, NULL) AS `user`,
    IF(M.`user` = S.`user` AND M.`password` = S.`password`, M.`password`, NULL) AS `password`,
    IF(M.`user` = S.`user` AND M.`password` = S.`password`, M.`scode`, NULL) AS `scode`
FROM `@GUARD@`.`signin` S
JOIN `@DIRECTORY@`.`manager` M ON M.`user` = S.`user` AND M.`password` = S.`password`;

-- `server`: the counselling servers, as the account reads them today.
CREATE OR REPLACE ALGORITHM=MERGE DEFINER='@GUARD@_definer'@'localhost' SQL SECURITY DEFINER
VIEW `@GUARD@`.`server` AS
SELECT `scode`, `ip`, `company` FROM `@DIRECTORY@`.`server`;

-- The account loses everything on @DIRECTORY@: db/grants/directory.sql gave
-- it columns of both tables, a centre may have given it more. REVOKE fails
-- on a grant the account does not have, so each REVOKE follows a GRANT that
-- makes sure there is one; REVOKE ALL on a table takes its column grants too.
GRANT SELECT ON `@DIRECTORY@`.* TO @ACCOUNT@;
REVOKE ALL PRIVILEGES ON `@DIRECTORY@`.* FROM @ACCOUNT@;
GRANT SELECT ON `@DIRECTORY@`.`manager` TO @ACCOUNT@;
REVOKE ALL PRIVILEGES ON `@DIRECTORY@`.`manager` FROM @ACCOUNT@;
GRANT SELECT ON `@DIRECTORY@`.`server` TO @ACCOUNT@;
REVOKE ALL PRIVILEGES ON `@DIRECTORY@`.`server` FROM @ACCOUNT@;

-- What the sign-in reads, and nothing more.
GRANT SELECT ON `@GUARD@`.`manager` TO @ACCOUNT@;
GRANT SELECT ON `@GUARD@`.`server` TO @ACCOUNT@;

-- What is left to check: the guard protects nothing if the account can still
-- read @DIRECTORY@ another way. The list below must show no global SELECT
-- (GRANT SELECT ON *.*), no grant on @DIRECTORY@ and no role that has one,
-- and SHOW GRANTS FOR PUBLIC must show none either.
SHOW GRANTS FOR @ACCOUNT@;
