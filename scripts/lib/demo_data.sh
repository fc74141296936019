#!/usr/bin/env bash
# The demo data on the two servers, and a copy of whatever they hold kept
# aside while the tour works on the demo data. Source this file (after
# servers.sh); it defines functions and runs nothing.
#
#   demo_data_load STATEDIR      load db/demo-seed-*.sql into both servers
#   demo_data_keep STATEDIR      copy both servers' tables aside
#   demo_data_restore STATEDIR   put the copy back and drop it
#
# The copy lies in a database of its own on each server, with a marker table
# written last: a keep cut short leaves no marker and is dropped at the next
# keep, while a complete one left by a tour that was killed is put back first.

set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/servers.sh"

_DEMO_KEEP_DB=orvane_tour_keep

# The database the demo seed fills on each server.
_demo_db_of() {
    case "$1" in
    directory) printf '%s' "$ORVANE_DIRECTORY_DATABASE" ;;
    counselling) printf '%s' "$ORVANE_COUNSELLING_DATABASE" ;;
    *)
        say "no demo data for a server named $1"
        return 1
        ;;
    esac
}

_demo_tables() {
    db_root "$1" "$2" -N -B -e "SELECT table_name FROM information_schema.tables
        WHERE table_schema = '$3' AND table_type = 'BASE TABLE' ORDER BY table_name"
}

# Prints complete, partial or none.
_demo_keep_state() {
    local n
    n="$(db_root "$1" "$2" -N -B -e "SELECT COUNT(*) FROM information_schema.tables
        WHERE table_schema = '$_DEMO_KEEP_DB' AND table_name = 'kept_complete'")"
    if ((n > 0)); then
        echo complete
    elif [[ -n "$(db_root "$1" "$2" -N -B -e "SHOW DATABASES LIKE '$_DEMO_KEEP_DB'")" ]]; then
        echo partial
    else
        echo none
    fi
}

_demo_restore_one() {
    local name="$1" statedir="$2" db table sql
    db="$(_demo_db_of "$name")"
    sql="SET FOREIGN_KEY_CHECKS = 0; START TRANSACTION;"
    while IFS= read -r table; do
        [[ "$table" == kept_complete ]] && continue
        sql+=" DELETE FROM \`$db\`.\`$table\`;"
        sql+=" INSERT INTO \`$db\`.\`$table\` SELECT * FROM \`$_DEMO_KEEP_DB\`.\`$table\`;"
    done < <(_demo_tables "$name" "$statedir" "$_DEMO_KEEP_DB")
    sql+=" COMMIT; DROP DATABASE \`$_DEMO_KEEP_DB\`;"
    db_root "$name" "$statedir" -e "$sql"
}

demo_data_load() {
    with_addresses <"$ORVANE_ROOT/db/demo-seed-directory.sql" | db_root directory "$1"
    db_root counselling "$1" <"$ORVANE_ROOT/db/demo-seed-counselling.sql"
}

demo_data_keep() {
    local statedir="$1" name db table sql
    for name in directory counselling; do
        case "$(_demo_keep_state "$name" "$statedir")" in
        complete)
            say "Putting back the $name server's data that an earlier tour kept aside"
            _demo_restore_one "$name" "$statedir"
            ;;
        partial) db_root "$name" "$statedir" -e "DROP DATABASE \`$_DEMO_KEEP_DB\`" ;;
        *) ;; # nothing kept aside
        esac
        db="$(_demo_db_of "$name")"
        sql="CREATE DATABASE \`$_DEMO_KEEP_DB\`;"
        while IFS= read -r table; do
            sql+=" CREATE TABLE \`$_DEMO_KEEP_DB\`.\`$table\` LIKE \`$db\`.\`$table\`;"
            sql+=" INSERT INTO \`$_DEMO_KEEP_DB\`.\`$table\` SELECT * FROM \`$db\`.\`$table\`;"
        done < <(_demo_tables "$name" "$statedir" "$db")
        sql+=" CREATE TABLE \`$_DEMO_KEEP_DB\`.kept_complete (x INT);"
        db_root "$name" "$statedir" -e "$sql"
    done
}

demo_data_restore() {
    local statedir="$1" name
    for name in directory counselling; do
        if [[ "$(_demo_keep_state "$name" "$statedir")" == complete ]]; then
            _demo_restore_one "$name" "$statedir"
        fi
    done
}
