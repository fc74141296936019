#!/usr/bin/env bash
# Seed data shared by scripts/bench and scripts/load. Source this file; it
# defines functions and runs nothing. Each function prints SQL for the
# counselling database, to be sent as UTF-8 (the server stores EUC-KR).
#
#   labels_sql                          the result labels the list's subqueries read
#   calls_sql TOTAL UCODE_SQL DONE_SQL  TOTAL calls, made by the server from its
#                                       sequence engine
#
# In calls_sql, UCODE_SQL and DONE_SQL are SQL expressions over seq (1 to
# TOTAL) giving each call's counsellor and done flag. The calls spread over
# 300 days; the multipliers scatter the values so that neighbouring rows
# differ, with Korean fields and notes of the lengths counsellors write.

labels_sql() {
    cat <<'SQL'
INSERT INTO result (Id, item) VALUES
    (1, '상담완료'), (2, '재상담필요'), (3, '기관연계'), (4, '부재중'),
    (5, '단순문의'), (6, '정서지원'), (7, '위기개입'), (8, '정보제공');
INSERT INTO result2 (Id, item) VALUES
    (1, '상담완료'), (2, '재상담필요'), (3, '기관연계'), (4, '부재중');
SQL
}

calls_sql() {
    local total="$1" ucode="$2" done="$3" per_day
    per_day=$((total / 300 + 1))
    cat <<SQL
SET SESSION sql_mode = 'STRICT_ALL_TABLES';
INSERT INTO admit (date, time, uCode, number, infor1, infor2, infor3, infor4, count, result1, result2, done, note)
SELECT
    DATE_SUB('2026-12-12', INTERVAL ($total - seq) DIV $per_day DAY),
    SEC_TO_TIME(25200 + (seq * 7919) % 54000),
    $ucode,
    CASE
        WHEN seq % 10 < 8 THEN CONCAT('010', 2 + (seq * 7901) % 8, LPAD((seq * 2654435761) % 10000000, 7, '0'))
        WHEN seq % 10 = 8 THEN CONCAT('02', 2 + (seq * 613) % 8, LPAD((seq * 40503) % 10000000, 7, '0'))
        ELSE CONCAT(ELT(1 + seq % 6, '031', '032', '051', '053', '062', '064'),
                    2 + (seq * 389) % 8, LPAD((seq * 92821) % 1000000, 6, '0'))
    END,
    IF(seq % 17 = 0, '미상',
       CONCAT(ELT(1 + seq % 2, '여', '남'), '/',
              ELT(1 + (seq DIV 2) % 7, '10대', '20대', '30대', '40대', '50대', '60대', '70대 이상'))),
    ELT(1 + (seq * 7) % 16, '서울 관악구', '서울 강남구', '부산 해운대구', '인천 연수구', '경기 안산시',
        '경기 수원시', '대전 유성구', '광주 북구', '강원 춘천시', '전북 전주시', '경남 창원시', '제주 제주시',
        '대구 수성구', '울산 남구', '충북 청주시', '인천 부평구'),
    ELT(1 + (seq * 11) % 12, '배우자와의 갈등', '진로 고민', '경제적 어려움', '이혼 후 정서적 어려움',
        '건강 염려', '우울감 및 불면', '가족 관계 문제', '대인관계 어려움', '실직 후 무기력',
        '외로움, 고립감', '층간소음 분쟁으로 인한 스트레스', '자녀 양육 스트레스'),
    ELT(1 + (seq * 5) % 8, '', '재통화 시 같은 상담원 희망', '보호자 통화 희망', '직장 근무 중 통화 어려움',
        '문자 회신 요청', '통화 중 울먹임', '천천히 말씀드려야 함', '야간 통화만 가능'),
    CAST(1 + seq % 3 AS CHAR),
    1 + (seq * 3) % 8,
    CASE seq % 3 WHEN 0 THEN NULL WHEN 1 THEN 2 ELSE 4 END,
    $done,
    CASE seq % 6
        WHEN 0 THEN NULL
        WHEN 1 THEN ''
        ELSE CONCAT(
            '/', ELT(1 + seq % 9, '내일 오전 재통화 약속', '부재중, 문자 남김', '통화 완료, 정서적 지지 제공',
                     '전화 연결 불량으로 끊김', '1차 통화 후 재연락 요청', '지난 상담 내용 재확인',
                     '고용복지센터 연계 안내', '위기 상황 아님 확인', '보호자와 통화함'),
            IF(seq % 4 = 0,
               CONCAT('/', ELT(1 + (seq DIV 4) % 6, '상담 종결 동의', '112 신고 필요 없음 확인',
                               '정신건강복지센터 안내', '다음 주 재통화 예정', '본인 요청으로 통화 종료',
                               '안전 계획 함께 세움')),
               ''),
            IF(seq % 5 = 0, CONCAT('/', 1 + seq % 4, '회 통화 시도'), ''))
    END
FROM seq_1_to_$total;
SQL
}
