#!/usr/bin/env bash
# The remote control, end to end: Debian's rigctl (Hamlib's own client) and
# plain sockets against the real rastel on the simulated tuner.
# Usage: e2e_remote.sh RASTEL_BINARY VERSION
set -u
rastel=$1
version=$2
. "$(dirname "$0")/e2e_lib.sh"
command -v rigctl >/dev/null || fail "needs rigctl (Debian package libhamlib-utils)"

# Starts rastel with remote control on a free port; sets port and pid.
start_remote() {  # start_remote NAME EXTRA-CONFIG
    remote_name=$1 remote_extra=$2
    on_free_port launch_remote "$work/$1.out" "listening on 127.0.0.1:PORT"
}
launch_remote() {
    start "$remote_name" "$sim_config
[Simulator]
Stations=182.25, 400.25
$remote_extra
[RemoteControl]
Listen=127.0.0.1:$port"
}
# Waits for a window with this title of that process; prints its id.
wait_window_of() { wait_for 20 window_of "$@"; }  # wait_window_of TITLE PID
window_of() {
    local w
    w=$(xdotool search --all --pid "$2" --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$w" ] && echo "$w"
}
# One rigctl call, as a script would make it; a server that does not close on
# "q" would keep it for 10 s, so five are plenty.
rig() {
    local t0 t1 out
    t0=$(date +%s%N)
    out=$(timeout 5 rigctl -m 2 -r "127.0.0.1:$port" "$@" 2>&1); local rc=$?
    t1=$(date +%s%N)
    echo "  rigctl $* -> $(echo "$out" | tr '\n' ' ')($(( (t1 - t0) / 1000000 )) ms)" >&2
    [ $rc -ne 124 ] || out="TIMEOUT"
    printf '%s\n' "$out"
}
# Sends lines over a socket of our own and prints the first N answer lines.
raw() {  # raw N LINES
    local n=$1 line
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf '%b' "$2" >&3
    for _ in $(seq "$n"); do IFS= read -r -t 30 line <&3 || break; printf '%s\n' "$line"; done
    exec 3<&- 3>&-
}

echo "== rigctl tunes and reads back; the programming message reaches the bus"
if start_remote tune "" && id=$(wait_window_of "$main_title" $pid); then
    label="F then f" check [ "$(rig F 175250000 f)" = "175250000" ]
    label="message for 175.25 MHz" check grep -q '^W C0 \[0D 62 8E 91\] ok$' "$work/tune.log"
    label="mode" check [ "$(rig m | tr '\n' ' ')" = "AM 7000000 " ]
    label="version" check [ "$(raw 1 '_\nq\n')" = "Rastel $version" ]

    echo "== F 900000000 is refused and nothing is sent"
    before=$(messages "$work/tune.log")
    label="rigctl hears the refusal" check grep -q "Invalid parameter" <<<"$(rig F 900000000)"
    label="refused over a plain socket" check [ "$(raw 1 'F 900000000\nq\n')" = "RPRT -1" ]
    label="nothing sent" check [ "$(messages "$work/tune.log")" -eq "$before" ]
    label="frequency kept" check [ "$(rig f)" = "175250000" ]

    echo "== a search settles on the carrier, then lock and AFC read centred"
    settled=$(raw 1 'rastel_scan up\nq\n')
    label="search answer $settled" check [ "$settled" -ge 182200000 -a "$settled" -le 182300000 ]
    label="strength at the carrier" check [ "$(rig l STRENGTH)" = "0" ]
    label="status" check grep -q '^lock=1$' <<<"$(raw 5 'rastel_status\nq\n')"

    echo "== clients as they are: input ended at once, CQRLOG's poll, gpredict's loop, rigctl's M"
    for run in 1 2 3 4 5; do
        label="nc -N run $run" check [ "$(printf 'F 182250000\nf\n' | timeout 5 nc -N 127.0.0.1 "$port" | tr '\n' ' ')" = "RPRT 0 182250000 " ]
    done
    cqrlog=$(raw 60 '+\\chk_vfo\n+\\dump_caps\n+f +m +v\nq\n')
    label="CQRLOG: VFO check" check [ "$(sed -n 1p <<<"$cqrlog")" = "ChkVFO: 0" ]
    label="CQRLOG: caps" check grep -q '^dump_caps:$' <<<"$cqrlog"
    label="CQRLOG: poll" check grep -q '^Frequency: 182250000$' <<<"$cqrlog"
    label="CQRLOG: every answer reported" check [ "$(grep -c '^RPRT 0$' <<<"$cqrlog")" -eq 5 ]
    label="gpredict: VFO option, F %10.0f, f" check \
        [ "$(raw 3 "\\\\set_vfo_opt 1\n$(printf 'F %10.0f' 175250000)\nf\nq\n" | tr '\n' ' ')" = "RPRT -11 RPRT 0 175250000 " ]
    label="rigctl M AM 8000000" check [ "$(rig M AM 8000000)" = "" ]

    echo "== a second rastel on the same port runs without remote control"
    taken_port=$port tune_pid=$pid
    start second "$sim_config
[RemoteControl]
Listen=127.0.0.1:$taken_port"
    if id2=$(wait_window_of "$main_title" $pid); then
        label="said once on stderr" check [ "$(grep -c "cannot listen on 127.0.0.1:$taken_port" "$work/second.out")" -eq 1 ]
        press "$id2" Escape
        label="second exits" check wait_exit $pid
    else
        miss "the second window did not appear"; stop $pid
    fi
    press "$id" Escape
    label="exit code" check wait_exit $tune_pid
else
    miss "rastel with remote control did not start"; stop $pid
fi

echo "== STOP in the window ends a remote search, which answers where it stopped"
if start_remote stop "BusClock=2000" && id=$(wait_window_of "$main_title" $pid); then
    exec 4<>"/dev/tcp/127.0.0.1/$port"
    printf 'rastel_scan up\n' >&4
    label="the search started" check wait_log "$work/stop.log" '^W C0 ' 6
    click "$id" 204 164   # STOP
    if IFS= read -r -t 30 stopped <&4; then
        label="stopped short of the carrier ($stopped)" check [ "$stopped" -gt 180000000 -a "$stopped" -lt 182200000 ]
    else
        miss "no answer after STOP"
    fi
    exec 4<&- 4>&-
    label="where the window shows it" check [ "$(rig f)" = "$stopped" ]
    press "$id" Escape
    label="exit code" check wait_exit $pid
else
    miss "rastel with remote control did not start"; stop $pid
fi

finish
