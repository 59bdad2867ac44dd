#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the calendar that "kelbo --export-ics" writes, read by real calendar programs.
# - A data file (CR LF, windows-1252) holds every kind of day the reminder pass counts: 29
#   February with and without a year (twice, as two identical entries), 30 and 31 February as a
#   hand-edited file can hold them, 31 April, 31 December, 1 January, 28 February, 1 March,
#   appointments of every year (29 February among them), dated appointments in 2027 and 2028.
# - The export is imported into khal (its own configuration, a vdir calendar) and calcurse (a
#   data folder of its own). For every day of 2027 and 2028, the events each program shows that
#   day are exactly the lines "kelbo --list --date DAY" prints as today, counted with repeats.
# - khal holds one item per event, so no two events share a UID (identical entries included).
# - Corrected years of birth (one of them on 29 February), exported and imported again into khal,
#   update the events it had: as many items as before, each person's day showing one event with
#   the new year, and every day still as kelbo --list says.
# Everything lives in a private folder (HOME and the XDG folders included); as root or not.
# A missing tool is a failure.
# Usage: calendars.sh KELBO_BINARY
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs khal calcurse iconv sort diff

export HOME="$work/home" TMPDIR="$work/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
# khal refuses to run without a UTF-8 locale; every program then reads and writes UTF-8.
export LC_ALL=C.UTF-8 TZ=UTC
mkdir -p "$XDG_CONFIG_HOME/kelbo" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR" \
    "$work/vdir" "$work/calcurse" "$work/calcurse-config"
data="$XDG_CONFIG_HOME/kelbo/Kelbconf.ini"
ics="$work/kelbo.ics"
first=2027-01-01
last=2028-12-31

# A record per line, "day|month|year|name", in UTF-8 here and windows-1252 in the file.
birthdays=(
    "29|02|1996|Léa Février"
    "29|02|0|Noé, dit ; Bissextil"
    "29|02|0|Noé, dit ; Bissextil"
    "30|02|1990|Hugo Trente"
    "31|02|0|Inès Trente-et-un"
    "28|02|1985|Zoé Vingt-huit"
    "01|03|1977|Marc Mars"
    "31|04|1960|Paul Avril"
    "31|12|1950|Amélie Décembre"
    "01|01|2000|Jean Janvier"
    "15|06|1948|Anne-Sophie Marguerite Éléonore de la Tour d'Auvergne-Lauragais"
)
appointments=(
    "29|02|0|Relevé des compteurs"
    "30|02|0|Bilan du trente février"
    "01|01|0|Jour de l'an"
    "31|12|0|Réveillon"
    "14|07|0|Fête nationale"
    "29|02|2027|Contrôle technique"
    "15|03|2027|Dentiste"
    "29|02|2028|Visite médicale"
    "31|12|2028|Clôture des comptes"
    "10|10|2026|Rendez-vous passé"
)

# The data file holds the records in windows-1252, a year of 0 written as the program writes its
# numbers, " 0 " (the year is the only field that can be "|0|").
write_data_file()
{
    data_file "5 1 1" "${birthdays[@]//|0|/| 0 |}" -- "${appointments[@]//|0|/| 0 |}" |
        iconv -f UTF-8 -t WINDOWS-1252 >"$data" || fail "cannot write the data file"
}

export_calendar()
{
    "$kelbo" --export-ics "$ics" >"$work/export.log" 2>&1 || fail "kelbo --export-ics failed"
    grep -q '^BEGIN:VCALENDAR' "$ics" || fail "the export holds no calendar"
}

khal_config "$work/khal.conf" "$work/vdir" "$work/khal.db"
khal_()
{
    khal -c "$work/khal.conf" "$@"
}

# khal_days: "DAY|TITLE" for every event khal shows on each day of the range (one line for each
# event of each day), sorted.
khal_days()
{
    khal_ list --format '{start-date}|{title}' --day-format '' "$first" "$last" \
        2>"$work/khal-list.log" | grep -v '^$' | LC_ALL=C sort
    [[ ${PIPESTATUS[0]} == 0 ]] || fail "khal list failed"
}

step "kelbo --list: what the pass announces as today on every day of $first to $last"
write_data_file
# Every day of the range, from one run of date.
mapfile -t days < <(seq 0 800 | sed "s/.*/$first + & days/" | date -f - +%F |
    awk -v last="$last" '$0 <= last')
((${#days[@]} == 731)) || fail "the range holds ${#days[@]} days"
for day in "${days[@]}"; do
    echo "@ $day"
    "$kelbo" --list --date "$day" 2>"$work/list.log" || fail "kelbo --list --date $day failed"
done >"$work/list.out"
# "DAY|TITLE" for every line of today (the birthdays of today, the appointments of today), titled
# as the export titles its events.
awk '
    /^@ / { day = $2; section = ""; next }
    /^Aujourd.hui c.est l.anniversaire de$/ { section = "birthdays"; next }
    /^R\.D\.V\.$/ { section = "appointments"; next }
    /^[^ ]/ { section = ""; next }
    section == "birthdays" && sub(/^  C.est l.anniversaire de /, "") {
        sub(/ pour ses -?[0-9]+ ans$/, ""); print day "|Anniversaire de " $0; next }
    section == "birthdays" && sub(/^  C.est l.anniversaire /, "") {
        sub(/ aujourd.hui !$/, ""); print day "|Anniversaire de " $0; next }
    section == "birthdays" { print "unreadable line: " $0 > "/dev/stderr"; exit 1 }
    section == "appointments" && sub(/^  Aujourd.hui dernier jour pour : /, "") {
        print day "|" $0 }
' "$work/list.out" >"$work/kelbo.days" 2>"$work/list.log" ||
    fail "unexpected output of kelbo --list"
LC_ALL=C sort -o "$work/kelbo.days" "$work/kelbo.days"
# Every entry of the window shows up at least once, so a blank listing cannot pass.
for name in "Léa Février" "Noé, dit ; Bissextil" "Inès Trente-et-un" "Relevé des compteurs" \
    "Contrôle technique" "Visite médicale" "Anne-Sophie Marguerite"; do
    grep -qF "$name" "$work/kelbo.days" || fail "kelbo --list never announces $name"
done
grep -qF "Rendez-vous passé" "$work/kelbo.days" && fail "kelbo --list announces a past appointment"

step "kelbo --export-ics"
export_calendar

step "khal imports the calendar and shows every event on the days kelbo announces it"
khal_ import --batch "$ics" >"$work/khal-import.log" 2>&1 || fail "khal import failed"
# Nothing khal could not read nor warns about (an event it leaves out, an exception it finds no
# day for).
[[ ! -s "$work/khal-import.log" ]] || fail "khal said something while importing"
# khal keeps one item per UID: as many items as events means no two events share a UID.
items=$(find "$work/vdir" -name '*.ics' | wc -l)
events=$(grep -c '^BEGIN:VEVENT' "$ics")
((items == events)) || fail "khal holds $items items for the $events events of the export"
khal_days >"$work/khal.days"
diff -u "$work/kelbo.days" "$work/khal.days" >"$work/khal-diff.log" ||
    fail "khal shows other days than kelbo --list (- kelbo, + khal)"
rm -f "$work/khal-diff.log"
[[ ! -s "$work/khal-list.log" ]] || fail "khal said something while listing"

step "calcurse imports the calendar and shows every event on the days kelbo announces it"
calcurse=(calcurse -D "$work/calcurse" -C "$work/calcurse-config")
"${calcurse[@]}" -i "$ics" >"$work/calcurse-import.log" 2>&1 || fail "calcurse import failed"
grep -q ' 0 skipped$' "$work/calcurse-import.log" || fail "calcurse left events out"
# Events only: an item with a time of day (an appointment in calcurse's words) would be wrong.
"${calcurse[@]}" --input-datefmt 4 --output-datefmt '%Y-%m-%d' -Q --from "$first" --to "$last" \
    --format-event 'event|%m\n' --format-recur-event 'event|%m\n' \
    --format-apt 'timed|%m\n' --format-recur-apt 'timed|%m\n' >"$work/calcurse.out" \
    2>"$work/calcurse-query.log" || fail "calcurse query failed"
awk '
    /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]:$/ { day = substr($0, 1, 10); next }
    /^$/ { next }
    sub(/^event\|/, "") { print day "|" $0; next }
    { print "unexpected: " $0 > "/dev/stderr"; exit 1 }
' "$work/calcurse.out" | LC_ALL=C sort >"$work/calcurse.days"
[[ ${PIPESTATUS[0]} == 0 ]] || fail "calcurse shows an item that is not a whole-day event"
diff -u "$work/kelbo.days" "$work/calcurse.days" >"$work/calcurse-diff.log" ||
    fail "calcurse shows other days than kelbo --list (- kelbo, + calcurse)"
rm -f "$work/calcurse-diff.log"

step "a corrected year of birth updates khal's events instead of adding others"
# khal_on DAY: "TITLE|DESCRIPTION" for each event khal shows on DAY.
khal_on()
{
    khal_ list --format '{title}|{description}' --day-format '' "$1" "$1" \
        2>>"$work/khal-list.log" | grep -v '^$'
}
birthdays[0]="29|02|1992|Léa Février"
birthdays[8]="31|12|1951|Amélie Décembre"
write_data_file
export_calendar
khal_ import --batch "$ics" >"$work/khal-import.log" 2>&1 || fail "khal import failed"
[[ ! -s "$work/khal-import.log" ]] || fail "khal said something while importing again"
[[ $(find "$work/vdir" -name '*.ics' | wc -l) == "$items" ]] ||
    fail "khal holds $(find "$work/vdir" -name '*.ics' | wc -l) events instead of $items"
expected="Anniversaire de Amélie Décembre|Année de naissance : 1951"
for day in 2027-12-31 2028-12-31; do
    [[ $(khal_on "$day" | grep -F "Amélie") == "$expected" ]] ||
        fail "khal does not show Amélie's one event with the new year on $day"
done
expected="Anniversaire de Léa Février|Année de naissance : 1992"
for day in 2027-03-01 2028-02-29; do
    [[ $(khal_on "$day" | grep -F "Léa") == "$expected" ]] ||
        fail "khal does not show Léa's one event with the new year on $day"
done
# Every day, once more: no event left over from the first import.
khal_days >"$work/khal.days"
diff -u "$work/kelbo.days" "$work/khal.days" >"$work/khal-diff.log" ||
    fail "after the second import khal shows other days than kelbo --list (- kelbo, + khal)"
rm -f "$work/khal-diff.log"
echo "PASS"
