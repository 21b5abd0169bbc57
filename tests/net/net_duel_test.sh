#!/usr/bin/env bash
# Two headless machines of a network duel over the loopback, each playing
# its own player's keys, in one of these cases:
#   same-run DELAY   through a relay of DELAY ms one way (with jitter and
#                    loss; 0: no relay): every duel key of the scripts read
#                    at the poll it names, the run in round 2 when it ends;
#                    both end with the same state, screen, tone log and
#                    agreed stream, and a replay of the stream gives them too
#   ahead DELAY      as same-run, both sides playing the duel 8 ticks ahead
#                    (--rollback 8): the duel corrected where the other's
#                    keys came late, still every key at the poll it names
#   diverge [ahead]  one side draws one extra random number: both report it
#                    within half a second (of what both agree on, playing
#                    ahead)
#   stall            the guest is stopped for 5 s in round 1's duel (both at
#                    the window's pace) and goes on:
#                    the host counts the silence down, and both end as in
#                    same-run
#   kill host|guest  one side is killed in the duel: the other counts the
#                    silence down, reports it after 20 seconds and keeps its
#                    stream
#   goodbye host|guest  one side gets SIGTERM in the duel: the other says
#                    the other player has left within a second
#   bad-peers        garbage and bad calls at the host's port while it waits
#                    and during the game: refused, the game as without them
#   bad-host         a host with the code that sends the guest messages
#                    unsealed, and sealed streams that do not fit, then falls
#                    silent: each dropped with a line, and the guest reports
#                    the silence
#   wrong-code       a guest with another code is refused, both say so, and
#                    the host plays the next guest, who has the right one
#   flood            a burst of 100 calls that never go through, then the
#                    guest joins within 2 seconds
#   no-answer        a guest calling a port where nobody listens says so
#                    after 3 seconds, keeps calling, and gives up with 3
#   port-taken       a second host on a taken port says so and ends with 3
#   by-name          a guest that names the host plays as one that gives its
#                    address
# usage: net_duel_test.sh NET_SIDE RELAY REPLAY BAD_PEER CASE [ARG]
set -euo pipefail
side=$1 relay=$2 replay=$3 badpeer=$4 case=$5 arg=${6:-}
source "$(dirname "$0")/net_session.sh"
relayport=$((port + 1))

# start NAME SEAT [more options]: one side in the background, the host or
# the guest calling $joinport.
start() {
    local name=$1 seat=$2; shift 2
    local where=(--host "$port" --code "$code")
    [ "$seat" = 2 ] && where=(--join "127.0.0.1:$joinport" --code "$code")
    start_side "$name" "$seat" "${where[@]}" "$@"
}

# A key script's time to run, in ms of real time, from a report line.
ms_now() { date +%s%3N; }

joinport=$port
case $case in
same-run | bad-peers | stall | ahead)
    delay=${arg:-0}
    ahead=()
    [ "$case" = ahead ] && ahead=(--rollback 8)
    if [ "$delay" != 0 ]; then
        "$relay" --listen "$relayport" --to "$port" --delay "$delay" --jitter $((delay / 10)) --loss 1 \
            --seconds 100 2>"$work/relay.err" &
        pids+=($!)
        joinport=$relayport
    fi
    # A stall is made in round 1's duel, played at the window's pace.
    pace=()
    [ "$case" = stall ] && pace=(--paced)
    # A silent caller holds its slot 10 s before it is refused.
    [ "$case" = bad-peers ] && pace=(--connect-timeout 30000)
    start host 1 "${pace[@]}" "${ahead[@]}"
    hostpid=${pids[-1]}
    if [ "$case" = bad-peers ]; then
        sleep 0.3
        "$badpeer" "$port"  # while the host waits
    fi
    sleep 0.2
    [ "$case" = bad-peers ] && pace=()
    start guest 2 "${pace[@]}" "${ahead[@]}"
    guestpid=${pids[-1]}
    if [ "$case" = bad-peers ]; then
        sleep 2
        "$badpeer" "$port"  # during the game
    fi
    if [ "$case" = stall ]; then
        sleep 7
        kill -STOP "$guestpid"
        sleep 5
        kill -CONT "$guestpid"
    fi
    wait "$hostpid" || fail "the host ended with status $?"
    wait "$guestpid" || fail "the guest ended with status $?"
    same_run_replayed
    # The scripts' duel keys at the polls they name, whatever D the line
    # called for: the run is the one the scripts were written for.
    if grep -h "came after the polls it names" "$work/host.err" "$work/guest.err"; then
        fail "keys of a script were read after their polls"
    fi
    grep -q '"round": 2' "$work/host.json" || fail "the run did not reach round 2: $(cat "$work/host.json")"
    if [ "$case" = bad-peers ]; then
        grep -q "refused a caller that does not speak spaceduel" "$work/host.err" || fail "no refusal of a stranger"
        grep -q "refused a caller running another version" "$work/host.err" || fail "no refusal of another version"
        grep -q "refused a third machine" "$work/host.err" || fail "no refusal of a third machine"
        grep -q "refused a caller that said nothing" "$work/host.err" || fail "no refusal of a silent caller"
    fi
    if [ "$case" = stall ]; then
        grep -q "waiting for the other machine: 1[0-9] s" "$work/host.err" || fail "the host did not count the silence down"
    fi
    if [ "$case" = ahead ]; then
        # Played ahead for real: through a slow line a key of the other
        # player came for polls already played, and the duel went back.
        corrections=$(sed -n 's/.*played ahead by up to 8 ticks: \([0-9]*\) corrections.*/\1/p' "$work/host.err" \
            "$work/guest.err" | awk '{ n += $1 } END { print n + 0 }')
        [ "$delay" = 0 ] || [ "$corrections" -gt 0 ] || fail "neither side corrected its duel"
    fi
    grep -h "round trip\|polls,\|played ahead" "$work/host.err" "$work/guest.err"
    ;;
diverge)
    ahead=() diverge_at=100000
    # Played ahead, a draw made as a key is agreed can be undone by a
    # correction that goes back past it: there the extra draw is made in
    # the hangar, where nothing goes back, and found in the duel.
    [ "$arg" = ahead ] && ahead=(--rollback 8) diverge_at=0
    start host 1 "${ahead[@]}"
    sleep 0.2
    start guest 2 --diverge-at-poll "$diverge_at" "${ahead[@]}"
    status=0
    wait "${pids[0]}" || status=$?
    [ $status = 5 ] || fail "the host ended with status $status, not 5"
    status=0
    wait "${pids[1]}" || status=$?
    [ $status = 5 ] || fail "the guest ended with status $status, not 5"
    for s in host guest; do
        grep -q "went different ways at poll" "$work/$s.err" || fail "$s did not report the difference"
    done
    # Found within half a second of duel of the extra draw (the first key
    # read from poll 100000 on is read at 690001), on both sides.
    for s in host guest; do
        at=$(sed -n 's/.*went different ways at poll \([0-9]*\).*/\1/p' "$work/$s.err" | head -1)
        [ "$at" -le $((690001 + 45000)) ] || fail "$s found the difference only at poll $at"
    done
    grep -h "different ways" "$work/host.err" "$work/guest.err"
    ;;
kill | goodbye)
    start host 1
    sleep 0.2
    start guest 2
    victim=${pids[0]} survivor=${pids[1]} name=guest
    [ "$arg" = guest ] && { victim=${pids[1]}; survivor=${pids[0]}; name=host; }
    # Into the duel: the hangar takes the scripts' waits, about 3 seconds.
    sleep 4.5
    if [ "$case" = kill ]; then kill -9 "$victim"; else kill -TERM "$victim"; fi
    killed=$(ms_now)
    status=0
    wait "$survivor" || status=$?
    took=$(($(ms_now) - killed))
    [ $status = 4 ] || fail "$name ended with status $status, not 4"
    if [ "$case" = kill ]; then
        [ $took -ge 19500 ] && [ $took -le 22000 ] || fail "$name took $took ms to give the other machine up"
        grep -q "waiting for the other machine: 1[0-9] s" "$work/$name.err" || fail "$name did not count down"
        grep -q "the other machine has gone silent" "$work/$name.err" || fail "$name did not say why"
    else
        [ $took -le 1000 ] || fail "$name took $took ms to notice"
        grep -q "the other player has left" "$work/$name.err" || fail "$name did not say the other player left"
    fi
    grep -q "^0 " "$work/$name.keys" || fail "$name kept no stream"
    "$replay" "$work/$name.keys" --state "$work/replay.json" >/dev/null || fail "$name's stream does not replay"
    echo "$name noticed in $took ms"
    ;;
bad-host)
    "$badpeer" --as-host "$port" "$code" &
    pids+=($!)
    sleep 0.2
    start guest 2
    status=0
    wait "${pids[-1]}" || status=$?
    [ $status = 4 ] || fail "the guest ended with status $status, not 4"
    grep -q "failed the duel's check" "$work/guest.err" || fail "no line for an unsealed or bad message"
    grep -q "messages failed the duel's check" "$work/guest.err" || fail "the dropped messages were not counted"
    grep -q "does not fit" "$work/guest.err" || fail "no line for a stream that does not fit"
    grep -q "gone silent" "$work/guest.err" || fail "the silence was not reported"
    # The host's Enter that fitted, and none of those that did not.
    [ "$(grep -c ' 13$' "$work/guest.keys")" -le 1 ] || fail "keys that did not fit were read: $(cat "$work/guest.keys")"
    grep -c "dropped" "$work/guest.err"
    ;;
wrong-code)
    start host 1
    hostpid=${pids[-1]}
    sleep 0.2
    code=ABC-DEF start wrong 2
    status=0
    wait "${pids[-1]}" || status=$?
    [ $status = 3 ] || fail "the guest with the wrong code ended with status $status, not 3"
    grep -q "the code is wrong" "$work/wrong.err" || fail "the guest did not say its code is wrong"
    grep -q "^0 " "$work/wrong.keys" && fail "the guest with the wrong code read keys: $(cat "$work/wrong.keys")"
    start guest 2
    guestpid=${pids[-1]}
    wait "$hostpid" || fail "the host ended with status $?"
    wait "$guestpid" || fail "the guest ended with status $?"
    grep -q "refused a caller that gave the wrong code" "$work/host.err" || fail "the host did not say a code was wrong"
    cmp -s "$work/host.keys" "$work/guest.keys" || fail "the two sides' streams differ"
    grep -h "wrong" "$work/host.err" "$work/wrong.err"
    ;;
flood)
    start host 1
    hostpid=${pids[-1]}
    sleep 0.3
    "$badpeer" --flood "$port" 100
    begun=$(ms_now)
    start guest 2
    guestpid=${pids[-1]}
    until grep -q "round trip" "$work/guest.err"; do
        [ $(($(ms_now) - begun)) -le 5000 ] || fail "the guest did not get in"
        sleep 0.02
    done
    took=$(($(ms_now) - begun))
    [ $took -le 2000 ] || fail "the guest got in only after $took ms"
    wait "$hostpid" || fail "the host ended with status $?"
    wait "$guestpid" || fail "the guest ended with status $?"
    grep -q "dropped calls that did not go through" "$work/host.err" || fail "the host did not say it dropped calls"
    echo "the guest got in $took ms after 100 calls that never went through"
    ;;
no-answer)
    begun=$(ms_now)
    start guest 2 --connect-timeout 5000
    until grep -q "no answer from 127.0.0.1:$port yet" "$work/guest.err"; do
        [ $(($(ms_now) - begun)) -le 4500 ] || fail "no line that nobody answers"
        sleep 0.05
    done
    took=$(($(ms_now) - begun))
    [ $took -ge 2900 ] || fail "said nobody answers after $took ms already"
    status=0
    wait "${pids[-1]}" || status=$?
    [ $status = 3 ] || fail "the guest ended with status $status, not 3"
    echo "said nobody answers after $took ms"
    ;;
port-taken)
    start host 1 --connect-timeout 3000
    sleep 0.3
    second_host_refused
    cat "$work/second.err"
    ;;
by-name)
    start host 1
    hostpid=${pids[-1]}
    start_side guest 2 --join "localhost:$port" --code "$code"
    wait "$side_pid" || fail "the guest calling localhost ended with status $?"
    wait "$hostpid" || fail "the host ended with status $?"
    cmp -s "$work/host.keys" "$work/guest.keys" || fail "the two sides' streams differ"
    ;;
*)
    fail "no such case: $case"
    ;;
esac
