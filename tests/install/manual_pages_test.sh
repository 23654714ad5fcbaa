#!/usr/bin/env bash
# manual_pages_test.sh PREFIX PROGRAM...
# The installed tree under PREFIX holds each PROGRAM, its manual page, which man finds by name
# and renders without a warning, with every section a page of it has, and its bash completion.
set -u
prefix=$1
shift
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

export LC_ALL=C.UTF-8 MANWIDTH=80
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO")
for program in "$@"; do
    [[ -x $prefix/bin/$program ]] || fail "$program is not installed in $prefix/bin"
    [[ -f $prefix/share/bash-completion/completions/$program ]] ||
        fail "no bash completion for $program in $prefix/share/bash-completion/completions"

    page=$prefix/share/man/man1/$program.1
    if [[ ! -f $page ]]; then
        fail "no manual page $page"
        continue
    fi
    found=$(man --manpath="$prefix/share/man" -w "$program" 2>&1)
    [[ $found == "$page" ]] || fail "man -w $program finds '$found', not $page"

    # All of groff's warnings (w): a page must give none.
    warnings=$(man --warnings=w -l "$page" 2>&1 > /dev/null)
    [[ $warnings ]] && fail "$program.1 renders with warnings: $warnings"
    text=$(man -l "$page" 2> /dev/null)
    for section in "${sections[@]}"; do
        grep -qx "$section" <<< "$text" || fail "$program.1 has no section $section"
    done
    grep -q "^       $program - " <<< "$text" || fail "$program.1 names no '$program - ' in NAME"
done
exit $((failures > 0))
