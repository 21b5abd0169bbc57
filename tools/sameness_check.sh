#!/usr/bin/env bash
# Plays the same fuzzed key scripts with two builds of spaceduel-replay and
# reports every way their runs differ: exit status, standard output and
# error, and each output file byte for byte.
#   tools/sameness_check.sh OLD_REPLAY NEW_REPLAY FUZZER [COUNT] [FIRST_SEED]
# COUNT scripts (300 unless given) from seeds FIRST_SEED (0 unless given)
# upwards; FUZZER is spaceduel-key-fuzz. About a third of the runs also stop
# early with --until-poll. Exit 0 when the runs are all the same, 1 when any
# differ, 2 for a bad command line.
set -euo pipefail

usage="usage: sameness_check.sh OLD_REPLAY NEW_REPLAY FUZZER [COUNT] [FIRST_SEED]"
refuse() {
    echo "sameness_check.sh: $1" >&2
    exit 2
}

if [ $# -lt 3 ] || [ $# -gt 5 ]; then refuse "needs 3 to 5 arguments; $usage"; fi
count=${4:-300}
first=${5:-0}
[[ $count =~ ^[0-9]{1,9}$ ]] || refuse "COUNT '$count' is not a whole number below 10^9"
[[ $first =~ ^[0-9]{1,15}$ ]] || refuse "FIRST_SEED '$first' is not a whole number below 10^15"
count=$((10#$count))
first=$((10#$first))

# The runs happen in scratch folders, so the programs are named absolutely.
tool() {
    local path
    path=$(command -v -- "$1" 2>/dev/null) || refuse "$2 '$1' is not a program"
    if [ ! -f "$path" ] || [ ! -x "$path" ]; then refuse "$2 '$1' is not a program"; fi
    realpath -- "$path"
}
old=$(tool "$1" OLD_REPLAY)
new=$(tool "$2" NEW_REPLAY)
fuzz=$(tool "$3" FUZZER)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/old" "$work/new"

outputs=(state.json screen.png sound.txt)
differences=0
declare -A phases=() rounds=()

say() {
    echo "seed $seed$until_note: $1"
    differences=$((differences + 1))
}

# One run in its own folder. The outputs have the same names in both
# folders, so messages naming them can be compared too.
play() {
    local side=$1 program=$2
    rm -f "$work/$side"/*
    (
        cd "$work/$side"
        set +e
        "$program" ../keys.txt --state state.json --screen screen.png --sound sound.txt "${until_args[@]}" \
            >../"$side.out" 2>../"$side.err"
        echo $? >../"$side.rc"
    )
}

for ((seed = first; seed < first + count; seed++)); do
    until_note=
    until_args=()
    if ! "$fuzz" "$seed" >"$work/keys.txt" 2>"$work/fuzz.err"; then
        say "the fuzzer failed: $(head -n1 "$work/fuzz.err")"
        continue
    fi

    # A third of the runs stop at a poll drawn from the seed, somewhere up to
    # a little past the script's last poll.
    mix=$((((seed % 4294967296) * 1103515245 + 12345) % 4294967296 >> 8))
    if ((mix % 3 == 0)); then
        last=$(awk '$1 ~ /^[0-9]+$/ { p = $1 } END { print p + 0 }' "$work/keys.txt")
        until_poll=$(((mix / 3) % (last + 5000)))
        until_args=(--until-poll "$until_poll")
        until_note=" (--until-poll $until_poll)"
    fi

    play old "$old"
    play new "$new"

    rc_old=$(cat "$work/old.rc")
    rc_new=$(cat "$work/new.rc")
    [ "$rc_old" = "$rc_new" ] || say "exit status $rc_old vs $rc_new"
    cmp -s "$work/old.out" "$work/new.out" || say "standard output differs"
    cmp -s "$work/old.err" "$work/new.err" || say "standard error differs"
    for f in "${outputs[@]}"; do
        if [ -e "$work/old/$f" ] && [ -e "$work/new/$f" ]; then
            if ! cmp -s "$work/old/$f" "$work/new/$f"; then
                where=$(cmp "$work/old/$f" "$work/new/$f" 2>&1 | head -n1 | sed "s|^.* differ: ||; s|^cmp: EOF on $work/|EOF on |") || true
                say "$f differs: $where"
            fi
        elif [ -e "$work/old/$f" ]; then
            say "$f written only by the old tool"
        elif [ -e "$work/new/$f" ]; then
            say "$f written only by the new tool"
        fi
    done

    # Where the old tool's run stopped, and in which round.
    phase=none round=none
    if [ -f "$work/old/state.json" ]; then
        phase=$(sed -n 's/.*"phase": *"\([a-z-]*\)".*/\1/p' "$work/old/state.json" | head -n1)
        round=$(sed -n 's/.*"round": *\([0-9]*\).*/\1/p' "$work/old/state.json" | head -n1)
    fi
    phases[${phase:-unreadable}]=$((${phases[${phase:-unreadable}]:-0} + 1))
    rounds[${round:-unreadable}]=$((${rounds[${round:-unreadable}]:-0} + 1))
done

list() {
    local -n counts=$1
    local k line=
    for k in $(printf '%s\n' "${!counts[@]}" | sort -n); do line+=" $k ${counts[$k]},"; done
    echo "${line%,}"
}
((count == 0)) || {
    echo "phases:$(list phases)"
    echo "rounds:$(list rounds)"
}
echo "$count scripts, $differences differences"
((differences == 0))
