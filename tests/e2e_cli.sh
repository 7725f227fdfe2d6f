#!/usr/bin/env bash
# rastelctl on the simulated tuner: each command's output and exit code,
# plain and --json; bad input refused before the bus is touched; the same bus
# log as the window's for the same actions; serve with Hamlib's rigctl and no
# display at all; Ctrl-C during a search and a survey.
# Usage: e2e_cli.sh RASTELCTL RASTEL VERSION
set -u
ctl=$1
rastel=$2
version=$3
. "$(dirname "$0")/e2e_common.sh"
command -v jq >/dev/null || fail "needs jq"

config() {  # config NAME EXTRA-SIMULATOR-LINES
    mkdir -p "$work/$1"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 182.25, 471.25\nLog=%s\n%s\n' \
        "$work/$1.log" "${2:-}" >"$work/$1/ativideo.ini"
}
run() {  # run CONFIG ARGS...: sets out, err, rc
    local name=$1; shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ctl" --config "$work/$name/ativideo.ini" "$@" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
}
messages() { local n=0; [ -f "$1" ] && n=$(grep -c '^W C0 \[.. .. .. ..\]' "$1"); echo "${n:-0}"; }
sent_at_least() { [ "$(messages "$2")" -ge "$1" ]; }

echo "== bad input: the usage line, exit 1, and nothing sent"
config bad
while IFS= read -r line; do
    eval "set -- $line"
    rm -f "$work/bad.log"
    run bad "$@"
    label="'$line': exit $rc" check [ "$rc" -eq 1 ]
    label="'$line': usage on stderr" check grep -q '^Usage: rastelctl' <<<"$err"
    label="'$line': nothing on the bus" check [ ! -s "$work/bad.log" ]
done <<'CASES'
bogus
tune
"tune E99"
"tune 900"
"tune 48.24"
"tune nan"
"tune 175.25 176"
"step sideways --from 170"
"step up"
"search up"
"search left --from 170"
"search up --from 900"
"survey 4"
"survey 1 2"
"survey --format html"
"status --watch --interval 0"
"--precision 40 tune E5"
"probe extra"
"--listen 127.0.0.1:1 tune E5"
"--from 170 probe"
"--watch tune E5"
"--frobnicate probe"
"--config"
--json survey -o $work/stationlist.xml
survey --format csv -o $work/stations.json
snapshot E5 -o $work/e5.jpg
CASES
label="a format against the file's name: no file written" check [ ! -e "$work/stationlist.xml" -a ! -e "$work/stations.json" -a ! -e "$work/e5.jpg" ]

echo "== each command: output and exit code, plain and --json"
config ok
run ok probe
label="probe" check [ "$rc" -eq 0 -a "$out" = "0xC0" ]
run ok --json probe
label="probe --json" check [ "$(jq -r .address <<<"$out")" = "0xC0" ]
run ok tune E5
label="tune E5" check [ "$rc" -eq 0 -a "$out" = $'frequency: 175.25 MHz\nchannel: E5\nlock: yes\nafc: 2' ]
run ok --json tune r6
label="tune r6 --json: R6, not E5" check [ "$(jq -r '.channel, .frequency_hz, .lock, .afc' <<<"$out" | tr '\n' ' ')" = "R6 175250000 true 2 " ]
run ok --json tune 471.25
label="tune 471.25 --json: channel 21, band 3" check [ "$(jq -r '.channel, .band' <<<"$out" | tr '\n' ' ')" = "21 3 " ]
run ok --json step up --from 175.25
label="step up from 175.25" check [ "$(jq -r .frequency_mhz <<<"$out")" = "175.3125" ]
run ok --json --precision 50 step down2 --from 175.25
label="step down2 at 50 kHz" check [ "$(jq -r .frequency_mhz <<<"$out")" = "173.25" ]
run ok --json search up --from 176
label="search up from 176 settles on 182.25" check [ "$(jq -r .frequency_hz <<<"$out")" = "182250000" -a "$rc" -eq 0 ]
run ok --json status
label="status --json parses" check jq -e 'has("lock") and has("afc") and has("status")' <<<"$out" >/dev/null
label="status --json: television's sound over I2C is unknown" check [ "$(jq -r .sound <<<"$out")" = unknown ]
run ok tune E5 --sound lang2
label="tune --sound over I2C: exit 7, said once ($err)" check [ "$rc" -eq 7 -a "$(grep -c 'lang2 cannot be set over I2C' <<<"$err")" -eq 1 ]
run ok tune E5 --sound loud
label="tune --sound loud: exit 1 ($rc)" check [ "$rc" -eq 1 ]
label="tune --sound loud: the modes it takes" check grep -q -- "--sound takes auto, mono, stereo, lang1, lang2 or both, not loud" <<<"$err"
run ok --json channels
label="channels --json: 132" check [ "$(jq '.channels | length' <<<"$out")" -eq 132 ]
run ok channels
label="channels: E5 175.25" check grep -q '^E5   175.25$' <<<"$out"
run ok --json survey
label="survey --json: the three stations" check [ "$(jq -r '[.stations[].frequency_hz] | join(" ")' <<<"$out")" = "175250000 182250000 471250000" ]
run ok survey 2 -o "$work/band2.xawtv"
label="survey 2 -o .xawtv: exit 0 ($rc)" check [ "$rc" -eq 0 ]
label="survey 2 -o .xawtv: E5 in it" check grep -q '^\[E5\]$' "$work/band2.xawtv"
run ok survey --format csv
label="survey --format csv" check [ "$(head -n 1 <<<"$out")" = "frequency_mhz,name,channel,offset_khz,lock,afc,status,sound" ]
label="survey --format csv: over I2C each station's sound is unknown" check [ "$(sed -n 2p <<<"$out" | cut -d, -f8)" = unknown ]
run ok -q tune E5
label="-q: no output" check [ "$rc" -eq 0 -a -z "$out" ]
config none "Address=C8"
run none probe
label="no tuner: exit 2 ($rc)" check [ "$rc" -eq 2 ]
label="no tuner: said why" check grep -q 'no tuner answered' <<<"$err"
config failing "FailWrite=2"
run failing tune E5
label="a failed transfer: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="a failed transfer: said on stderr" check grep -q 'error writing 4 bytes to port 0xC0' <<<"$err"
run ok --driver librastel-nothing.so probe
label="a driver that cannot be loaded: exit 2" check [ "$rc" -eq 2 ]

echo "== a kernel tuner type: its bytes and demodulator, its range, its channels, its one step"
config mk3 $'[Tuner]\nType=FM1216ME MK3'
rm -f "$work/mk3.log"
run mk3 probe
label="probe names the type ($out)" check [ "$out" = $'0xC0\ntuner: 38 Philips PAL/SECAM multi (FM1216ME MK3), B/G' ]
run mk3 --json probe
label="probe --json: the type ($out)" check jq -e '.tuner.type == 38 and .tuner.standard == "B/G"' <<<"$out"
rm -f "$work/mk3.log"
run mk3 tune 175.25
label="tune 175.25 on type 38: exit $rc" check [ "$rc" -eq 0 ]
label="the kernel's message for 175.25, not the FI1216's 0D 62" check grep -qx 'W C0 \[0D 63 8E 02\] ok' "$work/mk3.log"
label="the TDA9887 set for B/G before it" check [ "$(grep -m1 -n '86 \[00 14 6E 49\]' "$work/mk3.log" | cut -d: -f1)" -lt "$(grep -n '0D 63 8E 02' "$work/mk3.log" | cut -d: -f1)" ]
run mk3 status
label="status after it: locked, with the picture the demodulator lets through ($out)" check grep -q '^picture: colour picture' <<<"$out"
run mk3 tune 44
label="44 MHz is in the type's range: exit $rc ($err)" check [ "$rc" -eq 0 ]
rm -f "$work/mk3.log"
for opt in "--precision 50" "--fast" "--pll-off"; do
    run mk3 $opt tune 175.25
    label="$opt on a kernel type: exit 1 ($rc)" check [ "$rc" -eq 1 ]
    label="$opt on a kernel type: said ($err)" check grep -qF "(FM1216ME MK3) (kernel type 38)" <<<"$err"
done
label="nothing on the bus for them" check [ ! -s "$work/mk3.log" ]
run bad --tuner 43 channels
label="--tuner 43: the US channels" check grep -qx 'C14  121.25' <<<"$out"
run bad --tuner TDA8290 probe
label="--tuner TDA8290 refused: exit $rc" check [ "$rc" -eq 1 ]
label="--tuner TDA8290 refused with why ($err)" check grep -q "silicon tuner behind its I2C gate" <<<"$err"
config refused $'[Tuner]\nType=XC2028'
run refused tune E5
label="a refused Type= stops the program: exit $rc" check [ "$rc" -eq 2 ]
label="it names the file, the value and why ($err)" check grep -q "refused/ativideo.ini: \[Tuner\] Type=XC2028: .*silicon tuner" <<<"$err"
run bad tuners
label="tuners: the kernel's 94 types ($(wc -l <<<"$out"))" check [ "$(wc -l <<<"$out")" -eq 94 ]
label="tuners: 13 refused" check [ "$(grep -c 'not tunable' <<<"$out")" -eq 13 ]
run bad --json tuners
label="tuners --json" check jq -e '(.tuners | length) == 81 and (.refused | length) == 13' <<<"$out"

echo "== the same actions through rastelctl and the window (offscreen): the same bus log"
launch_window() {
    config window
    rm -f "$work/window.log"  # the simulator appends: this start's own
    printf '[RemoteControl]\nListen=127.0.0.1:%s\n' "$port" >>"$work/window/ativideo.ini"
    XDG_CONFIG_HOME="$work/window" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=offscreen spawn "$rastel" >"$work/window.out" 2>&1
}
if on_free_port launch_window "$work/window.out" "listening on 127.0.0.1:PORT"; then
    window_pid=$pid
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'rastel_channel E5\nrastel_scan up\nrastel_step up\nf\nq\n' >&3
    answers=$(timeout 30 cat <&3)
    exec 3<&- 3>&-
    stop $window_pid
    settled=$(sed -n 2p <<<"$answers")
    config cli
    : >"$work/cli.msgs"
    for action in "tune E5 --from 170" "search up --from 175.25" \
            "step up --from $(awk -v h="$settled" 'BEGIN { printf "%.4f", h / 1e6 }')"; do
        rm -f "$work/cli.log"  # the simulator appends: each run's log of its own
        run cli -q $action
        grep '^W C0 \[.. .. .. ..\]' "$work/cli.log" >>"$work/cli.msgs"
    done
    grep '^W C0 \[.. .. .. ..\]' "$work/window.log" | tail -n +2 >"$work/window.msgs"  # after the window's own 170 MHz
    label="channel pick, search up and step: $(wc -l <"$work/cli.msgs") messages alike" check cmp -s "$work/window.msgs" "$work/cli.msgs"
    label="the window's search settled ($settled)" check [ "$settled" = "182250000" ]
else
    miss "the window's remote control did not listen"
fi

echo "== serve: Hamlib's rigctl against rastelctl with no display at all"
config serve
launch_serve() {
    spawn env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$ctl" --config "$work/serve/ativideo.ini" serve --listen "127.0.0.1:$port" \
        >"$work/serve.out" 2>&1
}
if on_free_port launch_serve "$work/serve.out" "listening on 127.0.0.1:PORT"; then
    serve_pid=$pid
    label="rigctl F then f" check [ "$(timeout 10 rigctl -m 2 -r "127.0.0.1:$port" F 175250000 f 2>/dev/null)" = "175250000" ]
    label="the message on the bus" check grep -q '^W C0 \[0D 62 8E 91\] ok$' "$work/serve.log"
    label="a refused frequency" check grep -q "Invalid parameter" <<<"$(timeout 10 rigctl -m 2 -r "127.0.0.1:$port" F 900000000 2>&1)"
    env -u DISPLAY "$ctl" --config "$work/serve/ativideo.ini" serve --listen "127.0.0.1:$port" >"$work/taken.out" 2>&1
    rc=$?
    label="serve on a taken port: exit 4 ($rc), not 'no tuner'" check [ "$rc" -eq 4 ]
    label="serve on a taken port: said once, under rastelctl's name" check \
        [ "$(grep -c "^rastelctl: remote control: cannot listen on 127.0.0.1:$port: Address already in use$" "$work/taken.out")" -eq 1 ]
    kill -INT $serve_pid; wait_exit $serve_pid; rc=$?
    label="Ctrl-C ends serve with 130 ($rc)" check [ "$rc" -eq 130 ]
else
    miss "serve did not listen"
fi

echo "== snapshot: the simulated card's picture, its class and the decoder's flags"
if command -v convert >/dev/null; then
    # pixel FILE X Y: "R G B"
    pixel() { convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:; }
    near() { [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 8 ]; }
    config pic
    # The simulated tuner keeps its tuning from one process to the next there.
    export XDG_RUNTIME_DIR=$work
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25\n' >"$work/pic/ativideo.ini"
    bars=("191 191 191" "191 191 0" "0 191 191" "0 191 0" "191 0 191" "191 0 0" "0 0 191" "0 0 0")
    while IFS='|' read -r freq class signal colour; do
        run pic --json snapshot "$freq" -o "$work/$freq.png"
        label="snapshot $freq: exit 0 ($rc: $err)" check [ "$rc" -eq 0 ]
        label="snapshot $freq: '$class'" check jq -e --arg c "$class" '.picture == $c' <<<"$out" >/dev/null
        label="snapshot $freq: the decoder's flags" check jq -e --argjson s "$signal" --argjson c "$colour" \
            '.decoder.signal == $s and .decoder.horizontal_lock == $s and .decoder.colour == $c' <<<"$out" >/dev/null
        label="snapshot $freq: 720x576" check [ "$(convert "$work/$freq.png" -format '%w %h' info:)" = "720 576" ]
        for i in 0 1 2 3 4 5 6 7; do
            read -r r g b <<<"$(pixel "$work/$freq.png" $((i * 90 + 45)) 288)"
            read -r wr wg wb <<<"${bars[$i]}"
            case $class in
                "colour picture") label="snapshot $freq: bar $i is $wr $wg $wb ($r $g $b)" check eval 'near $r $wr && near $g $wg && near $b $wb' ;;
                "picture without colour") label="snapshot $freq: bar $i is grey ($r $g $b)" check [ "$r" -eq "$g" -a "$g" -eq "$b" ] ;;
            esac
        done
    done <<'CASES'
175.25|colour picture|true|true
175.75|picture without colour|true|false
471.25|no picture|false|false
CASES
    run pic status
    label="status after the snapshot: the class of where it was left (471.25)" check grep -qx "picture: no picture" <<<"$out"
    run pic snapshot E5 -o "$work/e5.png"
    label="snapshot E5, plain: the file, the frequency, the class" check \
        [ "$(head -n 3 <<<"$out")" = "$(printf 'file: %s\nfrequency: 175.25 MHz\npicture: colour picture' "$work/e5.png")" ]
    run pic status
    label="status: the sound, then the class and flags beneath the tuner's" check \
        [ "$(sed -n '4,5p;8,10p' <<<"$out" | tr '\n' ' ')" = "sound: unknown picture: colour picture signal: yes horizontal lock: yes colour: yes " ]
    # A picture device that is not there: exit 6, said once, the file left as it was.
    printf '[Picture]\nDevice=%s/no-video\n' "$work" >>"$work/pic/ativideo.ini"
    echo kept >"$work/kept.png"
    run pic snapshot E5 -o "$work/kept.png"
    label="no picture device: exit 6 ($rc)" check [ "$rc" -eq 6 ]
    label="no picture device: one line naming it" check [ "$err" = "rastelctl: no picture: $work/no-video: no such device: no capture card, or its driver is not loaded" ]
    label="no picture device: the file left as it was" check [ "$(cat "$work/kept.png")" = kept ]
    label="no picture device: no temporary file" check [ "$(ls "$work" | grep -c kept)" -eq 1 ]
    run pic status
    label="status without the picture device: exit 0, the tuner's lines and its sound" check \
        [ "$rc" -eq 0 -a "$(wc -l <<<"$out")" -eq 4 -a "$(tail -n 1 <<<"$out")" = "sound: unknown" ]
    label="status without the picture device: said once" check [ "$(grep -c 'no picture:' <<<"$err")" -eq 1 ]
else
    miss "needs ImageMagick's convert"
fi

echo "== the survey with pictures: classes, NeedPicture, thumbnails and the contact sheet in Chromium"
if command -v convert >/dev/null && command -v tidy >/dev/null && command -v chromium >/dev/null; then
    export XDG_RUNTIME_DIR=$work
    mkdir -p "$work/sheet"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 182.25, 300.00 nopicture, 471.25\n' >"$work/sheet/ativideo.ini"
    run sheet survey --format json --thumbnails "$work/thumbs" -o "$work/sheet.json"
    label="survey with pictures: exit 0 ($rc: $err)" check [ "$rc" -eq 0 ]
    label="each station's class" check [ "$(jq -r '[.stations[] | "\(.frequency_mhz) \(.picture)"] | join(",")' "$work/sheet.json")" = \
        "175.25 colour picture,182.25 colour picture,300 no picture,471.25 colour picture" ]
    # Listed by name, as ls and a file manager list them, they come by frequency.
    label="each station's thumbnail named by frequency and channel" check \
        [ "$(jq -r '[.stations[].thumbnail] | join(" ")' "$work/sheet.json")" = "0175.2500MHz-E5.png 0182.2500MHz-E6.png 0300.0000MHz.png 0471.2500MHz-21.png" ]
    label="... and written, in that order by name" check \
        [ "$(cd "$work/thumbs" && LC_ALL=C ls | tr '\n' ' ')" = "0175.2500MHz-E5.png 0182.2500MHz-E6.png 0300.0000MHz.png 0471.2500MHz-21.png " ]
    label="the first thumbnail is 160x120 with the bars" check \
        [ "$(convert "$work/thumbs/0175.2500MHz-E5.png" -format '%w %h %[pixel:p{30,60}]' info:)" = "160 120 srgb(191,191,0)" ]
    run sheet survey
    label="survey's lines: five fields each, off a channel the name one word" check \
        [ "$(awk 'NF != 5' <<<"$out")" = "" -a "$(sed -n 3p <<<"$out")" = "300000000 300.00MHz -3250 1 2" ]
    label="the frames each station waited" check jq -e '[.stations[].frames_waited] | all(. >= 1 and . <= 4)' "$work/sheet.json" >/dev/null
    run sheet survey --need-picture
    label="--need-picture: only the stations with a picture" check [ "$(cut -d' ' -f1 <<<"$out" | tr '\n' ' ')" = "175250000 182250000 471250000 " ]
    printf '[Survey]\nNeedPicture=yes\n' >>"$work/sheet/ativideo.ini"
    run sheet survey -o "$work/sheet.xawtv"
    label="NeedPicture=yes: xawtv's file holds only them, in its own form" check \
        [ "$(grep -c '^freq = ' "$work/sheet.xawtv")" -eq 3 -a -z "$(grep 300 "$work/sheet.xawtv")" ]
    sed -i '/NeedPicture/d' "$work/sheet/ativideo.ini"
    run sheet survey -o "$work/sheet.html"
    label="the contact sheet: exit 0 ($rc)" check [ "$rc" -eq 0 ]
    tidy -errors -q "$work/sheet.html" >"$work/tidy.out" 2>&1
    label="tidy finds nothing to mend ($(head -c 300 "$work/tidy.out"))" check [ $? -eq 0 ]
    label="self-contained: no script, nothing from elsewhere" check \
        [ -z "$(grep -Eio '<script|<link|(src|href)="[^d#][^"]*"' "$work/sheet.html")" ]
    dom=$(timeout 60 chromium --headless --no-sandbox --disable-gpu --dump-dom "file://$work/sheet.html" 2>/dev/null)
    label="Chromium's DOM holds every station" check [ "$(grep -o '<section class="card">' <<<"$dom" | wc -l)" -eq 4 ]
    label="Chromium's DOM: the sound carrier as no picture" check \
        grep -q '<h2>300 MHz</h2> <dl> <dt>Channel</dt><dd>S21 (-3250 kHz)</dd> <dt>Class</dt><dd class="none">no picture' <<<"$(tr '\n' ' ' <<<"$dom")"
    timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1000,1400 \
        --screenshot="$work/sheet-shot.png" "file://$work/sheet.html" >/dev/null 2>&1
    # Where the thumbnails' yellow bars are, then the first one's neighbours.
    read -r x y <<<"$(convert "$work/sheet-shot.png" -fill black +opaque 'rgb(191,191,0)' -format '%@' info: | sed 's/[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)/\1 \2/')"
    px() { convert "$work/sheet-shot.png" -format "%[pixel:p{$1,$2}]" info:; }
    label="the screenshot shows the first thumbnail's bars (yellow at $x,$y)" check \
        [ "$(px $((x + 5)) $((y + 5))) $(px $((x + 25)) $((y + 5))) $(px $((x - 15)) $((y + 5)))" = "srgb(191,191,0) srgb(0,191,191) srgb(191,191,191)" ]
    cp "$work/sheet-shot.png" "${E2E_SHOTS:-$work}/" 2>/dev/null
else
    miss "needs ImageMagick's convert, tidy and chromium"
fi

echo "== Ctrl-C during a search and a survey: 130, what was found printed, nothing sent after"
for what in "search up --from 170" "survey"; do
    config slow "BusClock=2000"
    spawn env -u DISPLAY "$ctl" --config "$work/slow/ativideo.ini" --json $what >"$work/slow.out" 2>"$work/slow.err"
    label="$what: under way before Ctrl-C" check wait_for 20 sent_at_least 8 "$work/slow.log"
    kill -INT $pid
    sent_then=$(messages "$work/slow.log")
    wait_exit $pid; rc=$?
    label="$what: exit 130 ($rc)" check [ "$rc" -eq 130 ]
    label="$what: at most the step that was running after Ctrl-C" check [ $(( $(messages "$work/slow.log") - sent_then )) -le 1 ]
    label="$what: its result printed" check jq -e . "$work/slow.out" >/dev/null
    rm -f "$work/slow.log"
done

finish
