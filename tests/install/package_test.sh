#!/usr/bin/env bash
# package_test.sh PACKAGE_DIR BINDIR VERSION DEADLINE PROGRAM...
# The Debian package that CPack made in PACKAGE_DIR, as dpkg sees it: its name, the packages it
# depends on, its files, their owner and modes; then each PROGRAM run from the package unpacked
# into a scratch root: the command-line programs' --version, and the window, which has no options
# (its command line is a path), listing a database that kova-gen of BINDIR writes on the
# offscreen platform, within DEADLINE seconds.
set -u
dir=$1 bindir=$2 version=$3 deadline=$4
shift 4
programs=("$@")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

deb=$dir/kova_${version}_$(dpkg --print-architecture).deb
debs=("$dir"/*.deb)
if [[ ${debs[*]} != "$deb" ]]; then
    echo "FAIL: the package folder holds [${debs[*]}], not $deb" >&2
    exit 1
fi
scratch=$(mktemp -d)
window=
trap '[[ $window ]] && kill "$window" 2> /dev/null; rm -rf "$scratch"' EXIT
root=$scratch/root
if ! dpkg-deb -x "$deb" "$root"; then
    echo "FAIL: dpkg-deb cannot unpack $deb" >&2
    exit 1
fi

[[ $(dpkg-deb -f "$deb" Package) == kova ]] || fail "the package is named '$(dpkg-deb -f "$deb" Package)'"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package has version '$(dpkg-deb -f "$deb" Version)'"

# Every library a program needs belongs to a package that Depends names. One dpkg -S for all
# libraries: its lines are "package[:arch], ...: path".
depends=$(dpkg-deb -f "$deb" Depends)
named=" $(sed -E 's/ \([^)]*\)//g; s/[,|]/ /g' <<< "$depends") "
needed=$(for program in "${programs[@]}"; do
    readelf -d "$root/usr/bin/$program" | sed -n "s/.*(NEEDED).*\[\(.*\)\]/$program \1/p"
done)
declare -A owners
while IFS= read -r line; do
    library=${line##*/}
    packages=${line%%: /*}
    owners[$library]+=" ${packages//, / } "
done < <(dpkg -S $(awk '{print "*/" $2}' <<< "$needed" | sort -u) 2> /dev/null)
while read -r program library; do
    found=false
    for owner in ${owners[$library]:-}; do
        [[ $named == *" ${owner%:*} "* ]] && found=true
    done
    $found || fail "$program needs $library (of${owners[$library]:- no package}), which Depends '$depends' does not name"
done <<< "$needed"

# The files: those `cmake --install` installs, the manual pages compressed, and the copyright and
# changelog; nothing else. All are root's, the programs executable, nothing else writable but by root.
expected=(usr/share/doc/kova/copyright usr/share/doc/kova/changelog.gz)
for program in "${programs[@]}"; do
    expected+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz" "usr/share/bash-completion/completions/$program")
done
if [[ " ${programs[*]} " == *" kova "* ]]; then
    expected+=(usr/share/applications/kova.desktop usr/share/icons/hicolor/scalable/apps/kova.svg)
fi
want=$(printf '%s\n' "${expected[@]}" | sort)
got=$(cd "$root" && find . -type f -printf '%P\n' | sort)
[[ $got == "$want" ]] || fail "the package holds other files than it should:
$(diff <(echo "$want") <(echo "$got"))"
while read -r mode owner _ _ _ name; do
    name=${name#./}
    case $mode in
    d*) wanted=drwxr-xr-x ;;
    *) [[ $name == usr/bin/* ]] && wanted=-rwxr-xr-x || wanted=-rw-r--r-- ;;
    esac
    [[ $mode == "$wanted" && $owner == root/root ]] || fail "$name is $mode $owner, not $wanted root/root"
done < <(dpkg-deb -c "$deb")

export LC_ALL=C.UTF-8 MANWIDTH=80
for program in "${programs[@]}"; do
    man -l "$root/usr/share/man/man1/$program.1.gz" 2> /dev/null | grep -q "^       $program - " ||
        fail "$program.1.gz does not render as $program's manual page"
done
[[ $(zcat "$root/usr/share/doc/kova/changelog.gz" | head -n 1) == "kova ($version) "* ]] ||
    fail "the changelog starts '$(zcat "$root/usr/share/doc/kova/changelog.gz" | head -n 1)'"

# The programs run from the unpacked root, on the system's libraries alone.
unset LD_LIBRARY_PATH
for program in "${programs[@]}"; do
    [[ $program == kova ]] && continue
    out=$("$root/usr/bin/$program" --version 2>&1)
    [[ $out == "$program $version" ]] || fail "$program --version from the package: '$out'"
done

# The window lists a database of one table (a table name with a blank would stop it at a warning
# box) and records the listing in the usage counter file C:\KOVA.Cnt: one table, then the path.
if [[ " ${programs[*]} " == *" kova "* ]]; then
    drive=$scratch/drive-c
    mkdir -p "$drive" "$scratch/home"
    mkdir -m 700 "$scratch/runtime"
    echo 'table "Customers" rows=2 columns=Id:long' > "$scratch/one-table.txt"
    "$bindir/kova-gen" "$drive/one.mdb" "$scratch/one-table.txt" || fail "kova-gen cannot write $drive/one.mdb"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen KOVA_DRIVE_C="$drive" \
        HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
        "$root/usr/bin/kova" 'C:\one.mdb' > "$scratch/kova.log" 2>&1 &
    window=$!
    wanted=$(printf '\001\000C:\\one.mdb%190s' '' | od -An -c)
    listed=false end=$((SECONDS + deadline))
    while ((SECONDS < end)) && kill -0 "$window" 2> /dev/null; do
        [[ -f $drive/KOVA.Cnt && $(od -An -c "$drive/KOVA.Cnt") == "$wanted" ]] && listed=true && break
        sleep 0.1
    done
    kill "$window" 2> /dev/null
    wait "$window" 2> /dev/null
    window=
    $listed || fail "kova from the package did not list C:\\one.mdb within $deadline s: $(cat "$scratch/kova.log")"
fi

exit $((failures > 0))
