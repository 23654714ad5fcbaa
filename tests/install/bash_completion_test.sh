#!/usr/bin/env bash
# bash_completion_test.sh PREFIX BINDIR FIXTURES PROGRAM...
# The bash completion installed under PREFIX, loaded by bash-completion by each PROGRAM's name,
# run as bash runs it at a Tab: the options (those of the program's manual page), their values,
# database files, and the table names of a real file and of a generated one with blanks in its
# names, read through the kova-list in BINDIR.
set -u
prefix=$1 bindir=$2 fixtures=$3
shift 3
programs=("$@")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8 MANWIDTH=200 HOME=$scratch
export PATH=$bindir:$PATH XDG_DATA_DIRS=$prefix/share BASH_COMPLETION_USER_DIR=$scratch/none
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion

# Each program's completion comes from its own file, found by bash-completion's loader.
for program in "${programs[@]}"; do
    complete -r kova kova-list kova-export kova-schema kova-convert kova-cmd 2> /dev/null
    __load_completion "$program" || fail "bash-completion loads no completion for $program"
    [[ $(complete -p "$program" 2> /dev/null) == "complete -F _"*" $program" ]] ||
        fail "$program completes with '$(complete -p "$program" 2>&1)'"
done

# tab CWORD WORD...: COMPREPLY as a Tab after word CWORD of the command line WORD... gives
# it (the words as the shell splits them, quotes and backslashes as typed). An empty word being
# completed stands last: bash-completion reads one between two blanks as a blank.
tab() {
    local cword=$1 function before
    shift
    COMP_WORDS=("$@") COMP_CWORD=$cword
    before=${COMP_WORDS[*]:0:cword+1}
    COMP_LINE=${COMP_WORDS[*]} COMP_POINT=${#before}
    function=$(complete -p "$1")
    function=${function#*-F }
    function=${function%% *}
    COMPREPLY=()
    "$function" "$1" "${COMP_WORDS[cword]}" "${COMP_WORDS[cword - 1]}" 2> /dev/null
}

# expect WANTED... @ CWORD WORD...: the completion at CWORD is WANTED, in any order.
expect() {
    local wanted=() got
    while [[ $1 != @ ]]; do
        wanted+=("$1")
        shift
    done
    shift
    tab "$@"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    wanted=$(printf '%s\n' "${wanted[@]}" | sort)
    [[ $got == "$wanted" ]] || fail "completion of [${*:2}] at word $1: [${got//$'\n'/|}], not [${wanted//$'\n'/|}]"
}

# A database of tables whose names share their starts, and one written here whose names have
# blanks and a character outside ASCII.
real=$fixtures/real/jet4/jackcess-testIndexPropertiesV2000.mdb
protected=$fixtures/real/protected/mdbreader-password-V2000_with-password.mdb
generated=$scratch/names.mdb
printf '%s\n' 'table "Customers" rows=2 columns=Id:long' 'table "Order Details" rows=2 columns=Id:long' \
    'table "Café Orders" rows=1 columns=Id:long' > "$scratch/names.txt"
"$bindir/kova-gen" "$generated" "$scratch/names.txt" || fail "kova-gen cannot write $generated"
all=(TableIgnoreNulls1 TableIgnoreNulls1_temp TableIgnoreNulls2 TableIgnoreNulls2_temp TableUnique1_temp
    TableUnique2_temp)

# Table names of the database on the line, wherever the cursor stands.
expect "${all[@]}" @ 2 kova-list "$real" ''
expect TableUnique1_temp TableUnique2_temp @ 2 kova-list "$real" TableU
expect TableUnique1_temp TableUnique2_temp @ 4 kova-list --password-stdin -- "$real" TableU
expect @ 3 kova-list --salvage "$real" ''
expect @ 3 kova-list "$real" Table1 ''
expect TableIgnoreNulls2 TableIgnoreNulls2_temp @ 7 kova-export --format jsonl --limit 5 --quiet "$real" TableIgnoreNulls2
cp "$real" "$scratch/a copy.mdb"
expect TableIgnoreNulls1 TableIgnoreNulls1_temp @ 2 kova-export "$scratch/a\ copy.mdb" TableIgnoreNulls1
expect TableIgnoreNulls1 TableIgnoreNulls1_temp @ 2 kova-export "'$scratch/a copy.mdb'" TableIgnoreNulls1
expect @ 2 kova-export "$protected" ''
expect @ 2 kova-export "$scratch/missing.mdb" ''

# Names with blanks: escaped for the shell, or as they are after an opening quote (other
# names, and what a real bash does with all of them: completion_names_test.py).
expect 'Order\ Details' @ 2 kova-export "$generated" Or
expect 'Order\ Details' @ 2 kova-export "$generated" 'Order\ D'
expect 'Order Details' @ 2 kova-export "$generated" "'Ord"
expect 'Order Details' @ 2 kova-list "$generated" '"Or'
expect 'Café\ Orders' @ 2 kova-list "$generated" Ca

# kova-convert --tables: the names after the last comma, those already given left out.
expect Customers 'Order\ Details' 'Café\ Orders' @ 4 kova-convert "$generated" out.sqlite --tables ''
expect 'Customers,Order\ Details' 'Customers,Café\ Orders' @ 2 kova-convert --tables Customers, "$generated" out.sqlite
expect 'Order\ Details,Customers' @ 4 kova-convert "$generated" out.sqlite --tables 'Order\ Details,Cu'
expect "Customers,Order Details" @ 2 kova-convert --tables "'Customers,Ord" "$generated" out.sqlite
expect TableUnique1_temp,TableUnique2_temp @ 2 kova-convert --tables TableUnique1_temp,TableU "$real" out.sqlite
expect @ 4 kova-convert "$protected" out.sqlite --tables ''
expect @ 2 kova-convert --tables Customers,O

# Values of options.
expect text json @ 2 kova-list --format ''
expect jsonl json @ 2 kova-export --format j
expect sqlite postgresql @ 2 kova-convert --to ''
expect @ 4 kova-convert --to postgresql "$real" ''

# Database files in any letter case, and folders; not other files.
mkdir -p "$scratch/files/sub folder"
touch "$scratch/files/"{a.mdb,B.MDB,c.Accdb,d.txt,e.mdb.bak}
files=("$scratch/files/"{a.mdb,B.MDB,c.Accdb,'sub folder'})
expect "${files[@]}" @ 1 kova-list "$scratch/files/"
expect "${files[@]}" @ 3 kova-export --format csv "$scratch/files/"
expect "${files[@]}" @ 2 kova-convert --no-verify "$scratch/files/"
expect "${files[@]}" @ 1 kova-schema "$scratch/files/"
expect "$scratch/files/"{a.mdb,B.MDB,c.Accdb,d.txt,e.mdb.bak,'sub folder'} @ 2 kova-convert "$real" "$scratch/files/"
expect "${files[@]}" @ 2 kova-list -- "$scratch/files/"
# Readline puts a file name in place of what follows the last `=` or `:` (COMP_WORDBREAKS).
mkdir "$scratch/a:b"
touch "$scratch/a:b/k=v.mdb" "$scratch/a:b/k=w.txt"
expect v.mdb @ 1 kova-list "$scratch/a:b/k="
expect b/k=v.mdb @ 2 kova-export --quiet "$scratch/a:b/k"

# The options of each program are those of its manual page, and complete by their start.
for program in "${programs[@]}"; do
    [[ $program == kova ]] && continue
    page=$(man -l "$prefix/share/man/man1/$program.1" 2> /dev/null | sed -n '/^OPTIONS$/,/^[A-Z]/p')
    options=($(grep -oE '^       --[a-z-]*' <<< "$page"))
    expect "${options[@]}" @ 1 "$program" --
    [[ ${#options[@]} -ge 2 ]] || fail "$program.1 lists the options [${options[*]}]"
done
expect --salvage @ 1 kova-list --sa
expect @ 3 kova-list -- "$real" --

exit $((failures > 0))
