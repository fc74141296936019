#!/usr/bin/env bash
# The house's own checks, run by scripts/test before it builds: the C++
# sources as clang-format writes them (.clang-format), and every shell script
# clean under shellcheck with the checks .shellcheckrc chose. Either fails the
# run on a finding. Source this file.

# shellcheck source-path=SCRIPTDIR source=say.sh
source "$(dirname "${BASH_SOURCE[0]}")/say.sh"

# The repository's files (tracked and new, not ignored), NUL-separated; in a
# copy without git's records, every file outside the build folders.
_checks_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard -- "$@"
        return
    fi
    local names=() pattern
    for pattern in "${@:-*}"; do
        names+=(-o -name "$pattern")
    done
    find . \( -path ./build -o -path ./.git -o -path ./.state \) -prune -o -type f \( "${names[@]:1}" \) -print0 |
        sed -z 's|^\./||'
}

# Whether a file is a shell script: its first line names sh or bash.
_checks_is_script() {
    local first
    IFS= read -r first <"$1" || true
    [[ "$first" =~ ^\#!(/usr/bin/env\ |/bin/|/usr/bin/)(ba)?sh([[:space:]]|$) ]]
}

house_checks() {
    local file cpp=() scripts=()
    while IFS= read -r -d '' file; do
        [[ -f "$file" ]] && cpp+=("$file")
    done < <(_checks_files '*.cpp' '*.h')
    while IFS= read -r -d '' file; do
        if [[ -f "$file" && ! -L "$file" ]] && { [[ "$file" == *.sh ]] || _checks_is_script "$file"; }; then
            scripts+=("$file")
        fi
    done < <(_checks_files)
    if ((${#cpp[@]} == 0 || ${#scripts[@]} == 0)); then
        say "No C++ files or scripts found to check"
        return 1
    fi
    say "Format: clang-format over ${#cpp[@]} C++ files"
    clang-format --dry-run --Werror "${cpp[@]}" || return 1
    say "Scripts: shellcheck over ${#scripts[@]} scripts"
    shellcheck "${scripts[@]}" || return 1
}
