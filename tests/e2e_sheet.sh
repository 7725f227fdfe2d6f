#!/usr/bin/env bash
# The contact sheet as it prints: rastelctl's survey of twelve stations on the
# simulated tuner and picture, in English and in Czech (--lang cs), printed
# to PDF by Chromium and read back by poppler: A4, two pages at most, every
# thumbnail placed, every station's labels and the band map's names found as
# text, nothing in the page's margins; a bad --lang leaves an older sheet as
# it was.
# Usage: e2e_sheet.sh RASTELCTL
set -u
ctl=$1
. "$(dirname "$0")/e2e_common.sh"

# Skipped only where a package cannot be had at all; one that can be is
# scripts/install-deps.sh --test's to install, and its absence a failure.
for need in chromium:chromium pdftoppm:poppler-utils pdftotext:poppler-utils pdfimages:poppler-utils pdfinfo:poppler-utils \
    convert:imagemagick; do
    command -v "${need%%:*}" >/dev/null && continue
    package=${need#*:}
    if [ -z "$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]; then
        echo "SKIP: $test_name: $package cannot be installed here"
        exit 77
    fi
    fail "needs ${need%%:*} from Debian's $package: scripts/install-deps.sh --test installs it"
done

mkdir -p "$work/sheet"
ini=$work/sheet/ativideo.ini
stations="48.25, 55.25, 62.25, 175.25, 182.25, 189.25, 300.00 nopicture, 471.25, 479.25, 503.25, 615.25, 855.25"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=%s\n' "$stations" >"$ini"
run() {  # run ARGS...: sets out, err, rc
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ctl" --config "$ini" "$@" 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
}
# Chromium with a profile of the test's own, gone with its folder.
print_pdf() {  # print_pdf HTML PDF
    timeout 120 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir="$work/chromium" \
        --print-to-pdf="$2" "file://$1" >"$work/chromium.log" 2>&1
}
# Where poppler found each word on the first page (pdftotext -bbox), and
# whether a word sits where it belongs:
#   placed BOX card FREQ CHANNEL   CHANNEL within 40 pt under FREQ, in FREQ's card's column
#   placed BOX between A B WORD    WORD below the word A, and ending above where B ends
placed() {
    python3 - "$@" <<'PY'
import re, sys
box, mode, *args = sys.argv[1:]
words = [(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in
         re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                    open(box, encoding="utf-8").read().split("</page>")[0])]
at = lambda text: [w for w in words if w[4] == text]
if mode == "card":
    ok = any(0 < c[1] - f[1] < 40 and abs(c[0] - f[0]) < 60 for f in at(args[0]) for c in at(args[1]))
else:
    # The highest of each on the page: the scale's words come again on the cards.
    low, high = sorted(at(args[0]), key=lambda w: w[1]), sorted(at(args[1]), key=lambda w: w[1])
    ok = bool(low and high) and any(low[0][3] <= w[1] and w[3] <= high[0][3] for w in at(args[2]))
sys.exit(0 if ok else 1)
PY
}
# Each station's card: its frequency above its channel.
cards="48.25:E2 55.25:E3 62.25:E4 175.25:E5 182.25:E6 189.25:E7 300:S21 471.25:21 479.25:22 503.25:25 615.25:39 855.25:69"
map_names="E2 E3 E4 E5 E6 E7 300.00 21 22 25 39 69"

for lang in en cs; do
    if [ $lang = en ]; then
        words=("Band survey: 12 stations, 48.25 to 855.25 MHz" "Surveyed 20" "Settings $ini" "Channel" "Class" "AFC" "Sound"
            "colour picture" "no picture" "centred (2)" "unknown" "AFC reading" "no lock" "off centre")
        top_word=centred
    else
        words=("Průzkum pásma: 12 stanic, 48.25 až 855.25 MHz" "Datum průzkumu 20" "Nastavení $ini" "Kanál" "Třída" "AFC" "Zvuk"
            "barevný obraz" "žádný obraz" "uprostřed (2)" "neznámý" "údaj AFC" "nezachyceno" "mimo střed")
        top_word=uprostřed
    fi
    echo "== the sheet in $lang, printed"
    html=$work/sheet-$lang.html pdf=$work/sheet-$lang.pdf
    run survey --lang $lang -o "$html"
    label="$lang: survey -o: exit 0 ($rc: $err)" check [ "$rc" -eq 0 ]
    label="$lang: the page's language" check grep -q "<html lang=\"$lang\">" "$html"
    print_pdf "$html" "$pdf"
    label="$lang: Chromium printed it ($(tail -c 300 "$work/chromium.log"))" check [ -s "$pdf" ]
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    size=$(pdfinfo "$pdf" | sed -n 's/^Page size: *//p')
    label="$lang: A4 ($size)" check grep -q '(A4)' <<<"$size"
    label="$lang: twelve stations on two A4 pages at most ($pages)" check [ "${pages:-99}" -ge 1 -a "${pages:-99}" -le 2 ]
    # Every thumbnail placed on a page, at its own 160 by 120.
    thumbs=$(pdfimages -list "$pdf" | awk 'NR > 2 && $4 == 160 && $5 == 120' | wc -l)
    label="$lang: every thumbnail on the page ($thumbs of 12)" check [ "$thumbs" -eq 12 ]
    pdftotext -enc UTF-8 "$pdf" "$work/$lang.txt"
    flat=$(tr '\n' ' ' <"$work/$lang.txt" | tr -s ' ')
    for w in "${words[@]}"; do
        label="$lang: the page says '$w'" check grep -qF -- "$w" <<<"$flat"
    done
    pdftotext -enc UTF-8 -f 1 -l 1 -bbox "$pdf" "$work/$lang.box"
    for card in $cards; do
        label="$lang: the card of ${card%%:*} MHz says channel ${card#*:}" check placed "$work/$lang.box" card "${card%%:*}" "${card#*:}"
    done
    # The map's station names above its plot: below the settings' line, above the scale's top word.
    for name in $map_names; do
        label="$lang: the band map names $name" check placed "$work/$lang.box" between "$ini" "$top_word" "$name"
    done
    # Nothing in the margins: each page's outer 8 mm white (of the 12 mm
    # margin), so that no card or map ran off the printable area.
    pdftoppm -r 50 -png "$pdf" "$work/$lang-page"
    for page in "$work/$lang"-page-*.png; do
        read -r w h <<<"$(convert "$page" -format '%w %h' info:)"
        m=$((8 * 50 * 10 / 254))  # 8 mm at 50 dpi
        white=$(for crop in "${m}x${h}+0+0" "${m}x${h}+$((w - m))+0" "${w}x${m}+0+0" "${w}x${m}+0+$((h - m))"; do
            convert "$page" -crop "$crop" +repage -format '%[fx:minima.r*minima.g*minima.b] ' info:
        done)
        label="$lang: ${page##*/}: its margins white ($white)" check [ "$white" = "1 1 1 1 " ]
        cp "$page" "${E2E_SHOTS:-$work}/" 2>/dev/null
    done
done

echo "== a bad --lang: refused before the survey, the older sheet as it was"
cp "$work/sheet-en.html" "$work/before.html"
for args in "--lang de -o $work/sheet-en.html" "--lang cs -o $work/sheet-en.csv" "--lang cs --format json"; do
    run survey $args
    label="survey $args: exit 1 ($rc)" check [ "$rc" -eq 1 ]
    label="survey $args: says why ($err)" check grep -q -- '--lang' <<<"$err"
done
label="the older sheet untouched" check cmp -s "$work/before.html" "$work/sheet-en.html"
label="no csv made" check [ ! -e "$work/sheet-en.csv" ]
finish
