#!/usr/bin/env bash
# rastelctl(1) as man renders it: each command under a heading of its own,
# the whole synopsis on that line, and the text beneath it.
# Usage: manual_test.sh MANUAL-PAGE
set -u
. "$(dirname "$0")/e2e_common.sh"
command -v man >/dev/null || fail "needs man (man-db)"
# Wide enough that the survey's heading, the longest, stands on one line.
text=$(MANWIDTH=120 man -l "$1" 2>/dev/null)
for heading in 'probe' 'tune FREQ|CHANNEL [--channel] [--from FREQ] [--sound MODE]' 'status [--watch [--interval MS]]' \
        'step up|down|up2|down2 --from FREQ' 'search up|down --from FREQ' \
        'survey [1|2|3] [--format F] [-o FILE] [--from FREQ] [--need-picture] [--thumbnails DIR] [--lang en|cs]' \
        'snapshot [FREQ|CHANNEL] -o FILE.png [--frames N] [--channel] [--from FREQ]' 'channels' \
        'serve [--listen HOST:PORT]' 'tune --radio MHZ' 'step --radio up|down|up2|down2 --from MHZ' \
        'search --radio up|down --from MHZ' 'status --radio [--from MHZ] [--rds-wait SECONDS] [--watch [--interval MS]]' \
        'survey --radio [--format F] [-o FILE] [--from MHZ] [--rds-wait SECONDS]'; do
    # A heading stands alone on its line, or (a short one) with its text after it.
    label="a heading '$heading'" check grep -qE "^       $(sed 's/[][|.]/\\&/g' <<<"$heading")( {2,}[A-Z].*)?$" <<<"$text"
done
finish
