#!/usr/bin/env bash
# rastelctl against what acceptance threw at it: hostile configurations,
# output targets that are no plain file, failures that must not pass for
# success, signals, and the user's locale.
# Usage: e2e_faults.sh RASTELCTL NO-ENTRY-DRIVER
set -u
ctl=$(realpath "$1")
noentry=$(realpath "$2")
. "$(dirname "$0")/e2e_common.sh"
command -v jq >/dev/null || fail "needs jq"

config() {  # config NAME EXTRA-SIMULATOR-LINES
    mkdir -p "$work/$1"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 182.25, 471.25\nLog=%s\n%s\n' \
        "$work/$1.log" "${2:-}" >"$work/$1/ativideo.ini"
    rm -f "$work/$1.log"
}
run() {  # run CONFIG-FILE ARGS...: sets out, err, rc
    local file=$1; shift
    out=$(cd "$work" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$ctl" --config "$file" "$@" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
}
transfers() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
transferred_at_least() { [ "$(transfers "$2")" -ge "$1" ]; }
# serve_on NAME ARGS...: rastelctl serve with NAME's settings on a free port,
# ARGS before it (prlimit, say); sets port and serve_pid.
serve_on() {
    serve_name=$1 serve_args=("${@:2}")
    on_free_port launch_serve "$work/$1.out" "listening on 127.0.0.1:PORT" || return 1
    serve_pid=$pid
}
# A failure while a serve runs shows what it said: its end, or a sanitizer's report.
on_failure() {
    [ -n "${serve_name:-}" ] && [ -f "$work/$serve_name.out" ] && [ "${serve_shown:-}" != "$serve_pid" ] || return 0
    serve_shown=$serve_pid
    echo "--- rastelctl serve ($serve_name) said:"
    tail -n 40 "$work/$serve_name.out"
}
launch_serve() {
    spawn env -u DISPLAY "${serve_args[@]}" "$ctl" --config "$work/$serve_name/ativideo.ini" serve --listen "127.0.0.1:$port" \
        >"$work/$serve_name.out" 2>&1
}

echo "== hostile configurations: refused by name, at once, nothing loaded"
mkdir -p "$work/hostile/folder.ini"
mkfifo "$work/hostile/fifo.ini"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\0/tmp/evil.so\n' >"$work/hostile/nul.ini"
printf '[Simulator]\nBusClock=1\0000000\n[I2CBusDriver]\nI2C=librastel-sim.so\n' >"$work/hostile/nulclock.ini"
head -c 4096 /dev/urandom | tr -d '\0' >"$work/hostile/junk.ini"
printf '[I2CBusDriver]\nI2C=./x.so\n' >"$work/hostile/relative.ini"
printf '[I2CBusDriver]\nI2C=../../evil.so\n' >"$work/hostile/up.ini"
while IFS='|' read -r file code said; do
    run "$file" probe
    label="--config $file: exit $code ($rc)" check [ "$rc" -eq "$code" ]
    label="--config $file: says '$said'" check grep -qF -- "$said" <<<"$err"
done <<CASES
$work/hostile/missing.ini|2|$work/hostile/missing.ini: No such file or directory
$work/hostile/folder.ini|2|$work/hostile/folder.ini: is a folder, not a file
/dev/zero|2|/dev/zero: is not a regular file
$work/hostile/fifo.ini|2|$work/hostile/fifo.ini: is not a regular file
$work/hostile/nul.ini|2|$work/hostile/nul.ini: line 2 holds a NUL byte
$work/hostile/nulclock.ini|2|line 2 holds a NUL byte
$work/hostile/junk.ini|2|(the default: $work/hostile/junk.ini sets no I2C=)
$work/hostile/relative.ini|2|./x.so is a relative path: a path must be absolute
$work/hostile/up.ini|2|../../evil.so is a relative path
|1|--config needs a file name
CASES
out=$(env -u DISPLAY "$ctl" --driver "" probe 2>&1); rc=$?
label="--driver '': usage ($rc)" check [ "$rc" -eq 1 ]
# The card maker's driver name with an empty entry in LD_LIBRARY_PATH: one
# planted in the current folder is not loaded.
cp "$noentry" "$work/ATI_I2C.DLL"
printf '[Simulator]\n' >"$work/hostile/default.ini"
out=$(cd "$work" && LD_LIBRARY_PATH=":/nonexistent" env -u DISPLAY "$ctl" --config "$work/hostile/default.ini" probe 2>&1); rc=$?
label="ATI_I2C.DLL in the current folder is not loaded ($rc)" check grep -q "are not searched" <<<"$out"
label="... and nothing of it ran" check [ -z "$(grep 'no entry point' <<<"$out")" ]

echo "== output targets: never a lost survey, never a replaced node"
config out
ini="$work/out/ativideo.ini"
mkdir -p "$work/targets"
printf 'old\n' >"$work/targets/kept.csv"; chmod 640 "$work/targets/kept.csv"
run "$ini" survey 2 -o "$work/targets/kept.csv"
label="an existing file replaced: exit 0 ($rc)" check [ "$rc" -eq 0 ]
label="... whole" check grep -q '^175.25,E5' "$work/targets/kept.csv"
label="... with its mode, 640 ($(stat -c %a "$work/targets/kept.csv"))" check [ "$(stat -c %a "$work/targets/kept.csv")" = 640 ]
label="'2 stations written'" check grep -q "2 stations written to" <<<"$err"
run "$ini" survey 2 -o /dev/full
label="/dev/full: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="/dev/full: the real cause" check grep -q "No space left on device" <<<"$err"
label="/dev/full is still a device" check [ -c /dev/full ]
rm -f "$work/out.log"
run "$ini" survey 2 -o "$work/nodir/x.csv"
label="a folder that is not there: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="... before any transfer" check [ "$(transfers "$work/out.log")" -eq 0 ]
label="... and says why" check grep -q "nodir/x.csv" <<<"$err"
mkdir -p "$work/targets/d.csv"
run "$ini" survey 2 -o "$work/targets/d.csv"
label="a folder as FILE: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="... nothing left beside it" check [ -z "$(ls "$work/targets" | grep -v '^kept.csv$\|^d.csv$')" ]
printf 'secret\n' >"$work/targets/victim"; chmod 600 "$work/targets/victim"
ln -s "$work/targets/victim" "$work/targets/s.csv.rastelctl-new"
run "$ini" survey 2 -o "$work/targets/s.csv"
label="a planted link beside FILE is not followed" check [ "$(cat "$work/targets/victim")" = secret ]
mkfifo "$work/targets/fifo"
spawn cat "$work/targets/fifo" >"$work/targets/fifo.out"
reader=$pid
run "$ini" survey 2 --format csv -o "$work/targets/fifo"
wait_exit $reader
label="a FIFO is written: exit 0 ($rc)" check [ "$rc" -eq 0 ]
label="... in place" check [ -p "$work/targets/fifo" ]
label="... what was written read from it" check grep -q '^175.25,E5' "$work/targets/fifo.out"
(cd "$work" && env -u DISPLAY "$ctl" --config "$ini" channels >/dev/full 2>"$work/err"); rc=$?
label="channels > /dev/full: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="channels > /dev/full: said why" check grep -q "cannot write to standard output: No space left on device" "$work/err"
(cd "$work" && env -u DISPLAY "$ctl" --config "$ini" --json tune E5 >/dev/full 2>"$work/err"); rc=$?
label="tune --json > /dev/full: exit 3 ($rc)" check [ "$rc" -eq 3 ]

echo "== thumbnails: their folder checked before the survey, a lost one costing the stations nothing"
config thumbs
ini="$work/thumbs/ativideo.ini"
: >"$work/targets/afile"
mkfifo "$work/targets/tfifo"
while IFS='|' read -r dir said; do
    rm -f "$work/thumbs.log"
    run "$ini" survey --format json --thumbnails "$dir" -o "$work/targets/t.json"
    label="--thumbnails $dir: exit 3 ($rc)" check [ "$rc" -eq 3 ]
    label="--thumbnails $dir: before any transfer" check [ "$(transfers "$work/thumbs.log")" -eq 0 ]
    label="--thumbnails $dir: says why ($err)" check [ "$err" = "rastelctl: cannot write thumbnails in $dir: $said" ]
    label="--thumbnails $dir: no -o file and no temporary one" check [ -z "$(ls "$work/targets" | grep '^t\.json')" ]
done <<CASES
$work/targets/afile|it is not a folder
$work/targets/tfifo|it is not a folder
/dev/full|it is not a folder
$work/targets/afile/sub|Not a directory
$work/nodir/sub|No such file or directory
CASES
# A folder the user cannot write: root writes anywhere, so there the user is nobody.
mkdir -m 755 "$work/readonly" "$work/nobody"
chmod 711 "$work"
chown 65534:65534 "$work/nobody" 2>/dev/null
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25\n' >"$work/nobody/ativideo.ini"
if [ "$(id -u)" -eq 0 ]; then as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }; else as_other() { "$@"; }; chmod 555 "$work/readonly"; fi
# The build where that user can run it: the checkout may sit in a folder of
# root's own (/root), which nobody may enter. The drivers stay beside it, as
# the program looks for them.
mkdir -p "$work/other/bin" "$work/other/lib"
cp "$ctl" "$work/other/bin/" && cp -r "$(dirname "$ctl")/../lib/rastel" "$work/other/lib/"
chmod -R a+rX "$work/other"
out=$(cd "$work/nobody" && XDG_RUNTIME_DIR="$work/nobody" as_other env -u DISPLAY "$work/other/bin/${ctl##*/}" --config "$work/nobody/ativideo.ini" \
    survey --thumbnails "$work/readonly" -o "$work/nobody/r.csv" 2>&1); rc=$?
label="--thumbnails in a folder that cannot be written: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="... said before the survey ($out)" check [ "$out" = "rastelctl: cannot write thumbnails in $work/readonly: Permission denied" ]
label="... and no survey run" check [ ! -e "$work/nobody/r.csv" ]
# Something in the way of one thumbnail, after the survey: the stations are
# still written, and it is said.
mkdir -p "$work/lost/0175.2500MHz-E5.png" "$work/lost/175.25MHz.png"
run "$ini" survey --format json --thumbnails "$work/lost" -o "$work/targets/lost.json"
label="a thumbnail that cannot be written: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="... the stations written all the same" check [ "$(jq '.stations | length' "$work/targets/lost.json" 2>/dev/null)" = 3 ]
label="... naming no thumbnail" check [ "$(jq '[.stations[] | select(has("thumbnail"))] | length' "$work/targets/lost.json" 2>/dev/null)" = 0 ]
label="... the others written" check [ -f "$work/lost/0182.2500MHz-E6.png" -a -f "$work/lost/0471.2500MHz-21.png" ]
label="... and said by name" check grep -q "cannot write $work/lost/0175.2500MHz-E5.png: something other than a file is there" <<<"$err"

echo "== links planted in a shared folder (sticky, writable by all) are not followed"
if [ "$(id -u)" -eq 0 ]; then
    shared="$work/shared" protected="$work/protected"
    mkdir -m 1777 "$shared"
    mkdir -m 700 "$protected"
    printf 'secret\n' >"$protected/secret"; chmod 600 "$protected/secret"
    # Another user plants them, at the thumbnails' names (this program's and
    # the ones before them) and at -o's: one to a file of root's, one to a
    # name in a folder the planter cannot write.
    for name in 0175.2500MHz-E5.png 175.25MHz.png; do as_other ln -s "$protected/secret" "$shared/$name"; done
    for name in 0182.2500MHz-E6.png 182.25MHz.png; do as_other ln -s "$protected/made" "$shared/$name"; done
    as_other ln -s "$protected/secret" "$shared/out.json"
    as_other ln -s "$protected/made.json" "$shared/new.json"
    label="the links are another user's" check [ "$(stat -c %u "$shared/out.json")" = 65534 ]
    for o in out.json new.json; do
        run "$ini" survey --format json -o "$shared/$o"
        label="-o $o, a planted link: exit 3 ($rc)" check [ "$rc" -eq 3 ]
        label="-o $o: said ($err)" check [ "$err" = "rastelctl: cannot write $shared/$o: it is a link made by another user (uid 65534) in a folder that anyone may write (sticky): not followed" ]
    done
    run "$ini" survey --format json --thumbnails "$shared" -o "$work/targets/shared.json"
    label="planted thumbnails: exit 3 ($rc)" check [ "$rc" -eq 3 ]
    label="... each said" check [ "$(grep -c 'a link is there: left as it is, not followed' <<<"$err")" -eq 2 ]
    label="... the stations written" check [ "$(jq '.stations | length' "$work/targets/shared.json" 2>/dev/null)" = 3 ]
    label="... the thumbnail with no link in the way written" check [ -f "$shared/0471.2500MHz-21.png" ]
    label="root's file is untouched" check [ "$(cat "$protected/secret")" = secret ]
    label="nothing was made in the folder the planter cannot write" check [ -z "$(ls "$protected" | grep -v '^secret$')" ]
    # The user's own link there is the user's to follow.
    ln -s "$work/targets/mine.csv" "$shared/mine.csv"
    run "$ini" survey 2 -o "$shared/mine.csv"
    label="the user's own link in the shared folder: followed ($rc)" check [ "$rc" -eq 0 ]
    label="... the file it names written, the link left a link" check eval '[ -L "$shared/mine.csv" ] && grep -q "^175.25,E5" "$work/targets/mine.csv"'
else
    echo "SKIP: links planted by another user need root (setpriv plants them as uid 65534)"
fi

echo "== a survey stopped by a signal leaves a whole one as it was"
for sig in INT TERM; do
    config slow "BusClock=2000"
    printf 'frequency_mhz\nwhole\n' >"$work/targets/whole.csv"
    spawn env -u DISPLAY "$ctl" --config "$work/slow/ativideo.ini" survey -o "$work/targets/whole.csv" >"$work/slow.out" 2>"$work/slow.err"
    label="SIG$sig: the survey under way" check wait_for 20 transferred_at_least 20 "$work/slow.log"
    kill -$sig $pid
    wait_exit $pid; rc=$?
    expected=$([ $sig = INT ] && echo 130 || echo 143)
    label="SIG$sig: exit $expected ($rc)" check [ "$rc" -eq "$expected" ]
    label="SIG$sig: the whole survey kept" check [ "$(cat "$work/targets/whole.csv")" = $'frequency_mhz\nwhole' ]
    label="SIG$sig: said so" check grep -q "the survey was stopped: .*whole.csv is left as it was" "$work/slow.err"
    label="SIG$sig: no temporary file left" check [ -z "$(ls -a "$work/targets" | grep -i 'whole.csv.')" ]
done

echo "== the simulator's Log= appends, and writes through no link"
printf 'secret\n' >"$work/targets/logvictim"
ln -sf "$work/targets/logvictim" "$work/targets/log.link"
mkdir -p "$work/linked"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nLog=%s\n' "$work/targets/log.link" >"$work/linked/ativideo.ini"
run "$work/linked/ativideo.ini" probe
label="a link as Log=: the probe still runs ($rc)" check [ "$rc" -eq 0 ]
label="a link as Log= is refused" check grep -q "cannot write log .*log.link: it is a symbolic link" <<<"$err"
label="... and its target is untouched" check [ "$(cat "$work/targets/logvictim")" = secret ]
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nLog=%s\n' "$work/targets/appended.log" >"$work/linked/ativideo.ini"
printf 'earlier\n' >"$work/targets/appended.log"
run "$work/linked/ativideo.ini" probe
label="a log is appended to: the earlier line kept" check [ "$(head -n 1 "$work/targets/appended.log")" = earlier ]
label="... and the probe after it" check grep -q '^W C0 \[00\] ok$' "$work/targets/appended.log"

echo "== the simulated tuner keeps its tuning between processes, as a real one"
mkdir -p "$work/run"; chmod 700 "$work/run"
config kept
XDG_RUNTIME_DIR="$work/run" run "$work/kept/ativideo.ini" -q tune E5
out=$(XDG_RUNTIME_DIR="$work/run" env -u DISPLAY "$ctl" --config "$work/kept/ativideo.ini" status 2>&1)
label="tune E5, then status in a new process: lock ($(head -n 1 <<<"$out"))" check grep -qx 'lock: yes' <<<"$out"
config other
out=$(XDG_RUNTIME_DIR="$work/run" env -u DISPLAY "$ctl" --config "$work/other/ativideo.ini" status 2>&1)
label="another settings file has a tuner of its own" check grep -qx 'lock: no' <<<"$out"

echo "== failures are not success"
config badread "FailRead=1"
run "$work/badread/ativideo.ini" --json status
label="status --json after a failed read: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="... says error, and no status" check jq -e 'has("error") and (has("status") | not)' <<<"$out" >/dev/null
config ok
run "$work/ok/ativideo.ini" --json survey 2
label="a whole survey says where it left the tuner" check grep -q "the tuner was left at .* MHz" <<<"$err"
rm -f "$work/ok.log"
run "$work/ok/ativideo.ini" --json survey 2 --from 300
# 300 MHz from above, control and band first: 8E 91, then the divider 152E.
label="with --from it is back there" check [ "$(grep '^W C0 \[.. .. .. ..\]' "$work/ok.log" | tail -n 1)" = "W C0 [8E 91 15 2E] ok" ]

echo "== a tuner that stops answering: searches and surveys end with what they found"
config dead "FailReadsFrom=300"
config deadsoon "FailReadsFrom=5"
printf 'keep\n' >"$work/dead.xml"
run "$work/dead/ativideo.ini" survey -o "$work/dead.xml"
label="survey: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="survey: $(grep -c error <<<"$err") errors said, at most six" check [ "$(grep -c error <<<"$err")" -le 6 ]
label="survey: the file is left as it was" check [ "$(cat "$work/dead.xml")" = keep ]
label="survey: says it ended there" check grep -q "the survey ended at failed transfers" <<<"$err"
run "$work/deadsoon/ativideo.ini" search up --from 50
label="search: exit 3 ($rc)" check [ "$rc" -eq 3 ]
label="search: $(grep -c error <<<"$err") errors said, at most three" check [ "$(grep -c error <<<"$err")" -le 3 ]
if serve_on dead; then
    answer=$(printf 'rastel_survey 1\n' | timeout 20 nc -N 127.0.0.1 "$port" | tail -n 1)
    label="rastel_survey on serve: '$answer', RPRT -6" check [ "$answer" = "RPRT -6" ]
    stop $serve_pid
else
    miss "serve did not listen"
fi

echo "== a picture needed that cannot be had: nothing written"
config nov4l2 "[Picture]
Device=/dev/null"
printf 'keep\n' >"$work/need.csv"
run "$work/nov4l2/ativideo.ini" survey 2 --need-picture -o "$work/need.csv"
label="survey --need-picture on /dev/null: exit 6 ($rc)" check [ "$rc" -eq 6 ]
label="... the file left as it was" check [ "$(cat "$work/need.csv")" = keep ]
label="... says why" check grep -q "no picture: /dev/null" <<<"$err"
run "$work/nov4l2/ativideo.ini" survey 2 --need-picture
label="... and nothing on standard output" check [ -z "$out" ]

echo "== serve: a paused search leaves the processor alone"
config paused "FailReadsFrom=3"
ticks() { awk '{ print $14 + $15 }' "/proc/$serve_pid/stat"; }
hz=$(getconf CLK_TCK)
if serve_on paused; then
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'rastel_scan up\n' >&3
    label="the search paused at a failed read" check wait_for 10 grep -q "error reading" "$work/paused.out"
    before=$(ticks); sleep 0.8; after=$(ticks)
    echo "  figure: a paused serve used $((after - before)) clock ticks of $((hz * 8 / 10)) in 0.8 s"
    label="a paused serve: $((after - before)) of $((hz * 8 / 10)) ticks in 0.8 s, under 10 %" check [ $(( (after - before) * 10 )) -lt $((hz * 8 / 10)) ]
    printf 'rastel_stop\n' >&3
    exec 3<&- 3>&-
    kill -TERM $serve_pid; wait_exit $serve_pid; rc=$?
    # A service manager stops a service with SIGTERM: a clean end.
    label="SIGTERM ends serve with 0 ($rc)" check [ "$rc" -eq 0 ]
else
    miss "serve did not listen"
fi

echo "== serve out of file descriptors: it waits for a client to go, says so once, and serves again"
# 48 descriptors: about 40 clients, then accept fails with EMFILE while the
# other connections wait in the queue and keep the listening socket readable.
config starved
crowd_connected() { [ "$(grep -c succeeded "$work/crowd.log" 2>/dev/null)" -ge 80 ]; }
if serve_on starved prlimit --nofile=48; then
    # A crowd of 80 that connect and hold; nothing reads them a line, so they stay.
    mkfifo "$work/hold"
    exec 4<>"$work/hold"
    crowd=()
    for _ in $(seq 80); do
        spawn nc -v 127.0.0.1 "$port" <"$work/hold" >/dev/null 2>>"$work/crowd.log"
        crowd+=($pid)
    done
    wait_for 20 crowd_connected
    label="the crowd of 80 connected ($(grep -c succeeded "$work/crowd.log"))" check [ "$(grep -c succeeded "$work/crowd.log")" -eq 80 ]
    wait_for 10 grep -q "cannot take a connection" "$work/starved.out"
    label="serve says it is out of descriptors" check grep -q "cannot take a connection: Too many open files" "$work/starved.out"
    before=$(ticks); sleep 2; after=$(ticks)
    echo "  figure: serve out of descriptors used $((after - before)) clock ticks of $((hz * 2)) in 2 s"
    label="out of descriptors: $((after - before)) of $((hz * 2)) ticks in 2 s, under 25 %" check [ $(( (after - before) * 4 )) -lt $((hz * 2)) ]
    label="... said once ($(grep -c "cannot take a connection" "$work/starved.out"))" check [ "$(grep -c "cannot take a connection" "$work/starved.out")" -eq 1 ]
    # rigctl waits in the queue behind the crowd, and is served once it goes.
    spawn timeout 30 rigctl -m 2 -r "127.0.0.1:$port" f >"$work/queued.out" 2>&1
    queued=$pid
    kill "${crowd[@]}" 2>/dev/null
    for p in "${crowd[@]}"; do wait_exit "$p" >/dev/null; done
    exec 4<&- 4>&-
    wait_exit $queued 40; rc=$?
    label="rigctl queued behind the crowd is answered once it goes ($rc: $(cat "$work/queued.out"))" check [ "$rc" -eq 0 -a "$(cat "$work/queued.out")" = 170000000 ]
    label="... and serve says it takes connections again" check grep -q "taking connections again" "$work/starved.out"
    label="a new client is served too" check [ "$(timeout 20 rigctl -m 2 -r "127.0.0.1:$port" F 175250000 f 2>/dev/null)" = 175250000 ]
    kill -TERM $serve_pid; wait_exit $serve_pid; rc=$?
    label="serve ends with 0 after it ($rc)" check [ "$rc" -eq 0 ]
else
    miss "serve did not listen"
fi

echo "== the user's locale: cs_CZ and de_DE write decimal commas"
for loc in cs_CZ.UTF-8 de_DE.UTF-8; do
    locale -a | grep -qix "${loc%.UTF-8}.utf8" || { miss "$loc is not installed (the test command generates it)"; continue; }
    out=$(LC_ALL=$loc env -u DISPLAY "$ctl" --config "$work/ok/ativideo.ini" --json step up --from 175.25 2>/dev/null)
    label="$loc: step --json" check [ "$(jq -r .frequency_mhz <<<"$out")" = 175.3125 ]
    out=$(LC_ALL=$loc env -u DISPLAY "$ctl" --config "$work/ok/ativideo.ini" --format csv survey 2 2>/dev/null)
    label="$loc: survey csv" check grep -q '^182.25,E6,E6,0,1,2,66,unknown$' <<<"$out"
    if LC_ALL=$loc serve_on ok; then
        state=$(printf '\\dump_state\nq\n' | timeout 10 nc -N 127.0.0.1 "$port" | sed -n 4p)
        label="$loc: serve's dump_state ($state)" check [ "$state" = "48250000.000000 855250000.000000 0x1 -1 -1 0x1 0x0" ]
        label="$loc: rigctl reads it" check [ "$(LC_ALL=$loc timeout 10 rigctl -m 2 -r "127.0.0.1:$port" F 175250000 f 2>/dev/null)" = 175250000 ]
        stop $serve_pid
    else
        miss "$loc: serve did not listen"
    fi
done

finish
