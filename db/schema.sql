-- Orvane Viewer database schema.
--
-- velt     lives on the directory server: manager accounts and the
--          counselling server each account belongs to.
-- veltdata lives on a counselling server: the calls and their results.
--
-- Both databases are created on every server; the unused one stays empty.
-- All text is stored in EUC-KR.

CREATE DATABASE IF NOT EXISTS `velt`
    CHARACTER SET euckr COLLATE euckr_korean_ci;

CREATE TABLE IF NOT EXISTS `velt`.`manager` (
    `user`     VARCHAR(40) NULL DEFAULT NULL,
    `password` VARCHAR(40) NULL DEFAULT NULL,
    `scode`    VARCHAR(20) NULL DEFAULT NULL,
    KEY `manager_user` (`user`)
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;

CREATE TABLE IF NOT EXISTS `velt`.`server` (
    `scode`   VARCHAR(20)  NULL DEFAULT NULL,
    `ip`      VARCHAR(100) NULL DEFAULT NULL,
    `company` VARCHAR(100) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;

CREATE DATABASE IF NOT EXISTS `veltdata`
    CHARACTER SET euckr COLLATE euckr_korean_ci;

CREATE TABLE IF NOT EXISTS `veltdata`.`admit` (
    `Id`      INT          NOT NULL AUTO_INCREMENT,
    `date`    DATE         NULL DEFAULT NULL,
    `time`    TIME         NULL DEFAULT NULL,
    `uCode`   VARCHAR(20)  NULL DEFAULT NULL,
    `number`  VARCHAR(20)  NULL DEFAULT NULL,
    `infor1`  VARCHAR(255) NULL DEFAULT NULL,
    `infor2`  VARCHAR(255) NULL DEFAULT NULL,
    `infor3`  VARCHAR(255) NULL DEFAULT NULL,
    `infor4`  VARCHAR(255) NULL DEFAULT NULL,
    `count`   VARCHAR(20)  NULL DEFAULT NULL,
    `result1` INT          NULL DEFAULT NULL,
    `result2` INT          NULL DEFAULT NULL,
    `done`    INT          NULL DEFAULT NULL,
    `note`    MEDIUMTEXT   NULL DEFAULT NULL,
    PRIMARY KEY (`Id`),
    KEY `admit_ucode` (`uCode`)
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;

-- First-line counsellors.
CREATE TABLE IF NOT EXISTS `veltdata`.`user` (
    `ucode` VARCHAR(20) NULL DEFAULT NULL,
    `name`  VARCHAR(40) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;

-- Second-line counsellors; phone is the mobile number they sign in with.
CREATE TABLE IF NOT EXISTS `veltdata`.`user2` (
    `ucode` VARCHAR(20) NULL DEFAULT NULL,
    `name`  VARCHAR(40) NULL DEFAULT NULL,
    `phone` VARCHAR(20) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;

-- Labels of admit.result1.
CREATE TABLE IF NOT EXISTS `veltdata`.`result` (
    `Id`   INT          NULL DEFAULT NULL,
    `item` VARCHAR(100) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;

-- Labels of admit.result2, the choices of the result entry dialog.
CREATE TABLE IF NOT EXISTS `veltdata`.`result2` (
    `Id`   INT          NULL DEFAULT NULL,
    `item` VARCHAR(100) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=euckr COLLATE=euckr_korean_ci;
