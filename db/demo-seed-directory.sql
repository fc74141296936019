-- Demo data for the directory server (database velt).
-- UTF-8 text: load with mariadb --default-character-set=utf8mb4;
-- the server stores it in EUC-KR. The scripts put the addresses of
-- config/servers.env in for @ORVANE_..._ADDRESS@ when they load it.
--
-- Accounts: demo / demo1234 belongs to SEOUL01, the counselling server.
-- parkmk / busan3303 belongs to BUSAN03 at an address where no server runs:
-- signing in with it shows what a counselling server that cannot be reached
-- looks like.

SET NAMES utf8mb4;
USE `velt`;

DELETE FROM `server`;
DELETE FROM `manager`;

INSERT INTO `server` (`scode`, `ip`, `company`) VALUES
    ('SEOUL01', '@ORVANE_COUNSELLING_ADDRESS@', '서울마음건강상담센터'),
    ('GYEONGGI02', '@ORVANE_COUNSELLING_ADDRESS@', '경기남부정신건강상담센터'),
    ('BUSAN03', '@ORVANE_UNREACHABLE_ADDRESS@', '부산해오름상담센터');

INSERT INTO `manager` (`user`, `password`, `scode`) VALUES
    ('demo', 'demo1234', 'SEOUL01'),
    ('kimsh', 'sh2026!', 'SEOUL01'),
    ('leejw', 'jw5580', 'GYEONGGI02'),
    ('parkmk', 'busan3303', 'BUSAN03');
