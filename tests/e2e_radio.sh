#!/usr/bin/env bash
# FM radio from rastelctl on the simulated tuner playing an FM1216ME MK3 with
# FM stations of its own: tune, step, search and status with --radio, its
# RDS name, the survey's files (xawtv's own radio program loads the one
# written for it), and the remote control's WFM through Hamlib's rigctl.
# Usage: e2e_radio.sh RASTELCTL FAKE_RADIO_NODE_LIBRARY
set -u
ctl=$1
fake_radio=$2
. "$(dirname "$0")/e2e_common.sh"
command -v jq >/dev/null || fail "needs jq"
command -v rigctl >/dev/null || fail "needs rigctl (Debian package libhamlib-utils)"
command -v radio >/dev/null || fail "needs xawtv's radio (Debian package radio)"

config() {  # config NAME EXTRA-LINES
    mkdir -p "$work/$1"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Tuner]\nType=FM1216ME MK3\n[Simulator]\nStations=175.25\nLog=%s\n%s\n%s\n' \
        "$work/$1.log" 'RadioStations=88.5:7, 95.8:6, 100:7:mono' \
        'RadioRds=88.5:2201:10:"RADIO A"; 95.8:2202:1:"NEWS 24"' >"$work/$1/ativideo.ini"
    [ -z "${2:-}" ] || printf '%s\n' "$2" >>"$work/$1/ativideo.ini"
}
run() {  # run CONFIG ARGS...: sets out, err, rc
    local name=$1; shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ctl" --config "$work/$name/ativideo.ini" "$@" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
}

echo "== bad words: the usage line, exit 1, nothing sent"
config bad
while IFS= read -r line; do
    eval "set -- $line"
    rm -f "$work/bad.log"
    run bad "$@"
    label="'$line': exit $rc" check [ "$rc" -eq 1 ]
    label="'$line': said ($err)" check grep -q '^Usage: rastelctl' <<<"$err"
    label="'$line': nothing on the bus" check [ ! -s "$work/bad.log" ]
done <<'CASES'
"tune --radio 120"
"tune --radio 95000000"
"--radio step up"
"--radio search up --from 60"
"--radio probe"
"survey --radio --format xawtv"
"status --rds-wait 3"
CASES

echo "== tune, step and search with --radio, before or after the command's name"
config fm
run fm --radio tune 95.8
label="--radio tune 95.8: exit $rc ($err)" check [ "$rc" -eq 0 ]
label="--radio tune 95.8: its lines ($out)" check [ "$(sed -n '1p;3p' <<<"$out" | tr '\n' ' ')" = "frequency: 95.8 MHz stereo: yes " ]
# 95.8 MHz over the radio IF of 10.7 MHz in 50 kHz steps: 2130, 0x852.
label="the FM message on the bus: 50 kHz steps over 10.7 MHz, band byte 19" check grep -Eq '^W C0 \[(88 19 08 52|08 52 88 19)\] ok$' "$work/fm.log"
run fm --json tune 100 --radio
label="tune 100 --radio --json ($out)" check jq -e '.frequency_hz == 100000000 and .frequency_mhz == 100 and .stereo == false and .signal > 50' <<<"$out" >/dev/null
run fm --json step up2 --radio --from 95.8
label="step up2: 1 MHz ($out)" check jq -e '.frequency_hz == 96800000' <<<"$out" >/dev/null
run fm --json step down --radio --from 95.8
label="step down: 50 kHz ($out)" check jq -e '.frequency_hz == 95750000' <<<"$out" >/dev/null
run fm --json search up --radio --from 89
label="search up from 89 settles on 95.8: exit $rc ($out)" check jq -e '.frequency_hz == 95800000 and .stereo == true' <<<"$out" >/dev/null
run fm --json search down --radio --from 89
label="search down from 89 settles on 88.5 ($out)" check jq -e '.frequency_hz == 88500000' <<<"$out" >/dev/null
run fm search up --radio --from 101
label="search up from 101: the band's end, exit 5 ($rc)" check [ "$rc" -eq 5 ]
label="... said once ($err)" check [ "$err" = "rastelctl: no station up from 101 MHz on the radio's band, CCIR, 87.5 to 108 MHz" ]
label="... back where it started ($out)" check grep -qx 'frequency: 101 MHz' <<<"$out"
mkdir -p "$work/fi1216"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n' >"$work/fi1216/ativideo.ini"
run fi1216 tune --radio 95.8
label="the FI1216 module: exit 2 ($rc)" check [ "$rc" -eq 2 ]
label="... said once, plainly ($err)" check [ "$err" = "rastelctl: the FI1216 module has no FM radio; set Type= in [Tuner] to the card's tuner if it has one (rastelctl tuners lists the kernel's types with FM)" ]

echo "== status --radio: signal, stereo and the RDS name once whole"
run fm -q tune --radio 95.8
run fm status --radio --from 95.8
label="status --radio: exit $rc ($err)" check [ "$rc" -eq 0 ]
label="status --radio: its lines ($out)" check [ "$(grep -v '^text: ' <<<"$out" | sed 2d | tr '\n' ' ')" = "frequency: 95.8 MHz stereo: yes station: NEWS 24 pi: 2202 " ]
run fm --json status --radio
label="status --radio --json: the name, the PI, no frequency without --from ($out)" check \
    jq -e '.ps == "NEWS 24" and .pi == "2202" and .frequency_mhz == null and .frequency_hz == null and .stereo == true' <<<"$out" >/dev/null
run fm -q tune --radio 100
run fm --json status --radio --rds-wait 0.5 --from 100
label="a station without RDS: null where nothing was received ($out)" check \
    jq -e '.ps == null and .radiotext == null and .pi == null and .frequency_hz == 100000000 and .stereo == false' <<<"$out" >/dev/null

echo "== survey --radio: every station with its name, in each format, and xawtv's radio loads its file"
run fm survey --radio --rds-wait 2
label="survey --radio: exit $rc ($err)" check [ "$rc" -eq 0 ]
# The MK3 family reads stereo as a level of 4: a stereo station's signal is that.
label="survey --radio: one line a station ($out)" check [ "$out" = $'88.5 MHz, signal 57 %, stereo, RADIO A\n95.8 MHz, signal 57 %, stereo, NEWS 24\n100 MHz, signal 100 %, mono' ]
mkdir -p "$work/home"
run fm survey --radio --rds-wait 2 -o "$work/home/.radio"
label="survey --radio -o ~/.radio: exit $rc ($err)" check [ "$rc" -eq 0 ]
label="... radio's own lines" check [ "$(cat "$work/home/.radio" | tail -n +2)" = $'[Stations]\n88500000=RADIO A\n95800000=NEWS 24\n100000000=100.00 MHz' ]
# radio draws its screen once and ends at the end of its input; its presets
# are the file's stations, by name.
HOME=$work/home TERM=xterm LD_PRELOAD=$fake_radio FAKE_RADIO_DEVICE=/fake/radio0 \
    timeout 20 radio -c /fake/radio0 -l 0 </dev/null >"$work/radio.screen" 2>"$work/radio.err"
rc=$?
label="radio ran: exit $rc ($(head -c 300 "$work/radio.err"))" check [ "$rc" -eq 0 ]
label="radio took every station: nothing ignored" check [ ! -s "$work/radio.err" ]
label="radio's presets are the file's stations ($(grep -ao 'F[0-9]: [A-Za-z0-9 .]*' "$work/radio.screen" | tr '\n' ','))" check \
    [ "$(grep -ao 'F[0-9]: [A-Za-z0-9 .]*' "$work/radio.screen" | tr '\n' ',')" = "F1: RADIO A,F2: NEWS 24,F3: 100.00 MHz," ]
run fm survey --radio --rds-wait 2 --format csv
label="csv ($out)" check [ "$(cut -d, -f1,2,4,5,6 <<<"$out")" = $'frequency_mhz,name,stereo,pi,ps\n88.5,RADIO A,1,2201,RADIO A\n95.8,NEWS 24,1,2202,NEWS 24\n100,100.00 MHz,0,,' ]
LC_ALL=de_DE.UTF-8 run fm --json survey --radio --rds-wait 2
label="json, in the C locale's digits under a German one ($out)" check \
    jq -e '[.stations[] | "\(.frequency_mhz) \(.ps)"] == ["88.5 RADIO A", "95.8 NEWS 24", "100 null"] and .band.name == "CCIR"' <<<"$out" >/dev/null
run fm survey --radio --rds-wait 0 -o "$work/fm.html"
label="the sheet: exit $rc" check [ "$rc" -eq 0 ]
label="the sheet: three stations, no pictures" check [ "$(grep -c '^<tr><td class="number">' "$work/fm.html")" -eq 3 -a -z "$(grep -o '<img' "$work/fm.html")" ]
if command -v tidy >/dev/null; then
    tidy -errors -q "$work/fm.html" >"$work/tidy.out" 2>&1
    label="tidy finds nothing to mend ($(head -c 300 "$work/tidy.out"))" check [ $? -eq 0 ]
fi

echo "== a survey that fails leaves the file as it was, said once"
config failing "FailReadsFrom=30"
echo kept >"$work/kept.radio"
run failing survey --radio --rds-wait 0 -o "$work/kept.radio"
label="a failed read: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="... the file left as it was" check [ "$(cat "$work/kept.radio")" = kept ]
label="... no temporary file" check [ "$(ls "$work" | grep -c kept)" -eq 1 ]
label="... said once ($err)" check [ "$(grep -c . <<<"$err")" -eq 1 ]

echo "== the remote control's WFM, through Hamlib's rigctl"
config serve
launch_serve() {
    spawn env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$ctl" --config "$work/serve/ativideo.ini" serve --listen "127.0.0.1:$port" \
        >"$work/serve.out" 2>&1
}
rig() { timeout 10 rigctl -m 2 -r "127.0.0.1:$port" "$@" 2>&1; }
if on_free_port launch_serve "$work/serve.out" "listening on 127.0.0.1:PORT"; then
    serve_pid=$pid
    # rigctl learns the modes from the server's state (its caps are its own).
    label="the modes rigctl learnt: AM and WFM" check grep -q 'Mode list: AM WFM' <<<"$(rig 1)"
    label="M WFM 0" check [ -z "$(rig M WFM 0)" ]
    label="m in WFM" check [ "$(rig m | tr '\n' ' ')" = "WFM 230000 " ]
    label="F on the radio's band, f" check [ "$(rig F 95800000 f)" = "95800000" ]
    label="the FM message on the bus" check grep -Eq '^W C0 \[(88 19 08 52|08 52 88 19)\] ok$' "$work/serve.log"
    rig F 100000000 >/dev/null
    label="l STRENGTH on a full signal: S9 ($(rig l STRENGTH))" check [ "$(rig l STRENGTH)" = "0" ]
    rig F 101000000 >/dev/null
    label="l STRENGTH between stations ($(rig l STRENGTH))" check [ "$(rig l STRENGTH)" -lt -40 ]
    label="television's frequency refused in WFM" check grep -q "Invalid parameter" <<<"$(rig F 175250000)"
    label="M AM 0 back to television" check [ -z "$(rig M AM 0)" ]
    label="m in AM" check [ "$(rig m | tr '\n' ' ')" = "AM 7000000 " ]
    label="F in AM tunes television again" check [ "$(rig F 175250000 f)" = "175250000" ]
    label="television's message after it" check [ "$(grep '^W C0 ' "$work/serve.log" | tail -n 1)" = "W C0 [0D 63 8E 02] ok" ]
    kill -INT $serve_pid; wait_exit $serve_pid
else
    miss "serve did not listen"
fi
mkdir -p "$work/serve_fi1216"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n' >"$work/serve_fi1216/ativideo.ini"
launch_plain() {
    spawn env -u DISPLAY "$ctl" --config "$work/serve_fi1216/ativideo.ini" serve --listen "127.0.0.1:$port" >"$work/plain.out" 2>&1
}
if on_free_port launch_plain "$work/plain.out" "listening on 127.0.0.1:PORT"; then
    label="no WFM on the FI1216 module" check grep -q "Feature not available" <<<"$(rig M WFM 0)"
    label="... and none in what rigctl learnt" check grep -q 'Mode list: AM $' <<<"$(rig 1)"
    stop $pid
else
    miss "serve did not listen"
fi

finish
