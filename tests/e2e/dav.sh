#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the accounts against a real CardDAV/CalDAV server and a real secret store.
# - Radicale (Debian's, run by /usr/bin/python3) on a free port of 127.0.0.1, with htpasswd
#   logins and a storage folder of its own; GNOME Keyring unlocked on a private session bus.
# - A wrong password adds no account; the right one adds it, in the secret store and not in
#   kelbo-accounts.ini (0600); a server's root finds the address book, a calendar's address chooses
#   it for publishing; an address that is no collection finds them through /.well-known, which
#   Radicale redirects to "/" (a relative Location).
# - Cards put with curl as a phone would are read by kelbo --sync and shown by kelbo --list; a
#   birthday corrected on the phone is the only card read by the next sync and corrects its entry;
#   a sync started while another runs waits for it;
#   an entry deleted in Kelbo stays deleted and an entry edited in Kelbo stays as edited when their
#   cards change, while --import of the card by hand still adds it.
# - The same address book under two accounts and the calendar under two spellings are synced
#   once; removing one of the accounts keeps the sync state the other still uses.
# - The dates are published to the calendar and read back with curl and python3-icalendar: one
#   event per entry, on its day, and imported into khal, which shows each on its day; a change
#   made on the server is overwritten, an entry deleted in
#   Kelbo is removed there, an event of the user's own is never touched; a data file with a blank
#   line typed inside a section publishes nothing and removes nothing, with the French reason.
# - A calendar on a strict server (dav_servers.py caldav): PUTs answered without an ETag, weak
#   ETags, If-Match refused with 412: three syncs write each event once, a change goes through,
#   a write refused with 412 is tried again.
# - One failing address book or calendar leaves the others' sync and gives its own line.
# - A wrong password (with how to give the new one), a server that is down, an answer that is not
#   WebDAV, a 50 MB answer, a redirection to another port (dav_servers.py redirect and capture: the
#   password never reaches it), a locked keyring and no secret store: each a French message, a
#   failure status and the data file byte for byte as it was.
# - A server that answers one byte every 5 s (dav_servers.py trickle) stops the sync within the
#   request's time limit (run beside the rest of the test, with accounts of its own).
# - A running Kelbo (offscreen) syncs at start through a child kelbo --sync and maps no QtNetwork.
# - With "tls", the same over https://localhost: Radicale's certificate signed by a test CA that
#   SSL_CERT_FILE names; without it, the certificate is refused with a French message.
# Usage: dav.sh KELBO_BINARY [tls]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs curl gnome-keyring-daemon dbus-daemon dbus-send secret-tool cmp khal flock
/usr/bin/python3 -c 'import radicale, icalendar' 2>/dev/null ||
    fail "Debian's radicale and python3-icalendar are missing"

export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" TZ=UTC
# The keyring's unlock prompt must fail at once, never wait on a screen.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$TMPDIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$work/storage"
mkdir -m 700 "$XDG_RUNTIME_DIR"
config_home
accounts="$folder/kelbo-accounts.ini"

free_port()
{
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# server KIND PORT [ARG...]: one of dav_servers.py's servers, up before it returns, its process
# in $server_pid.
server()
{
    kx_spawn "$work/server-$1.log" /usr/bin/python3 "$here/dav_servers.py" "$@"
    server_pid=${KX_PIDS[-1]}
    kx_wait 20 curl -s -o /dev/null -X POST "http://127.0.0.1:$2/" || fail "the $1 server did not start"
}

# store_password URL: a password of alice's for URL in the secret store, as --account-add leaves it.
store_password()
{
    secret-tool store --label=test xdg:schema io.github.kelbo.kelbo.Account url "$1" user alice <<<"x" ||
        fail "cannot store a password for $1"
}

# The secret store: GNOME Keyring's Secret Service on a private session bus.
session_bus
printf 'trousseau-de-test' >"$work/keyring.pass"
secrets_up()
{
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
start_keyring()
{
    gnome-keyring-daemon --foreground --unlock --components=secrets <"$work/keyring.pass" \
        >>"$work/keyring.log" 2>&1 &
    KX_PIDS+=($!)
    keyring_pid=$!
    kx_wait 15 secrets_up || fail "the secret store did not start"
}
start_keyring

# A server that trickles its answer, one byte every 5 s, synced with accounts of their own beside
# the rest of the test: the sync must end within the request's time limit (60 s).
slow_port=$(free_port)
server trickle "$slow_port"
store_password "http://127.0.0.1:$slow_port/"
mkdir -p "$work/slow-config/kelbo"
printf '[account]\nurl=http://127.0.0.1:%s/\nuser=alice\naddressbook=http://127.0.0.1:%s/book/\n' \
    "$slow_port" "$slow_port" >"$work/slow-config/kelbo/kelbo-accounts.ini"
slow_start=$(date +%s)
kx_spawn "$work/slow-sync.log" env XDG_CONFIG_HOME="$work/slow-config" "$kelbo" --sync
slow_pid=${KX_PIDS[-1]}

# Radicale with two users in a plain htpasswd file; over TLS with a certificate of a test CA.
port=$(free_port)
base="http://127.0.0.1:$port"
tls_conf=""
curl_tls=()
if [[ ${2:-} == tls ]]; then
    needs openssl
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >"$work/server.ext"
    if ! openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" \
        -days 2 -subj "/CN=Kelbo test CA" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" >"$work/openssl.log" 2>&1 ||
        ! openssl req -newkey rsa:2048 -nodes -keyout "$work/server.key" -out "$work/server.csr" \
            -subj "/CN=localhost" >>"$work/openssl.log" 2>&1 ||
        ! openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
            -CAcreateserial -days 2 -extfile "$work/server.ext" -out "$work/server.pem" \
            >>"$work/openssl.log" 2>&1; then
        fail "cannot make the test certificates"
    fi
    base="https://localhost:$port"
    tls_conf="ssl = True
certificate = $work/server.pem
key = $work/server.key"
    curl_tls=(--cacert "$work/ca.pem")
    export SSL_CERT_FILE="$work/ca.pem"
fi
printf 'alice:bonjour-alice\nbob:bonjour-bob\n' >"$work/users"
cat >"$work/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:$port
$tls_conf
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/storage
[rights]
type = owner_only
[logging]
level = info
mask_passwords = True
CONF
start_radicale()
{
    kx_spawn "$work/radicale.log" /usr/bin/python3 -m radicale --config "$work/radicale.conf"
    radicale_pid=${KX_PIDS[-1]}
    kx_wait 20 curl -s "${curl_tls[@]}" -o /dev/null "$base/" || fail "Radicale did not start"
}
start_radicale

# dav METHOD PATH [CURL OPTION...]: a request of alice's, as a phone or a desktop would send it;
# prints the status.
dav()
{
    local method=$1 path=$2
    shift 2
    curl -sS "${curl_tls[@]}" -u alice:bonjour-alice -X "$method" -o "$work/answer" -w '%{http_code}' \
        "$@" "$base$path"
}
step "collections: an address book and a calendar, with an event of the user's own"
[[ $(dav MKCOL /alice/contacts/ -H 'Content-Type: application/xml' --data-binary \
    '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>') == 201 ]] ||
    fail "no address book made: $(cat "$work/answer")"
[[ $(dav MKCALENDAR /alice/agenda/) == 201 ]] || fail "no calendar made: $(cat "$work/answer")"
own_event=$'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Agenda//FR\r\nBEGIN:VEVENT\r\nUID:rendez-vous-perso\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260320\r\nSUMMARY:Coiffeur\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n'
[[ $(dav PUT /alice/agenda/perso.ics -H 'Content-Type: text/calendar' --data-binary "$own_event") == 201 ]] ||
    fail "the user's own event was not stored"

# put_card NAME BDAY: alice's phone stores a card.
put_card()
{
    local card
    card=$(printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nBDAY:%s\r\nEND:VCARD\r\n' "$1" "$2" "$3")
    local status
    status=$(dav PUT "/alice/contacts/$1.vcf" -H 'Content-Type: text/vcard' --data-binary "$card")
    [[ $status == 201 || $status == 204 ]] || fail "card $1 not stored ($status): $(cat "$work/answer")"
}

# A data file with one birthday and one appointment of Kelbo's own.
data_file "5 1 1" "02|01|1985|Zoe Ancienne" -- "14|07|0|Fete nationale" >"$data"

# kelbo_run NAME ARG...: runs kelbo, its output in $work/NAME.out and .err, its status in $status.
kelbo_run()
{
    local name=$1
    shift
    status=0
    "$kelbo" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
}

# refused NAME STATUS MESSAGE: the run NAME ended with STATUS, said MESSAGE on its error output,
# and left the data file byte for byte as it was.
refused()
{
    ((status == $2)) || fail "$1 ended with status $status: $(cat "$work/$1.err")"
    grep -qF -- "$3" "$work/$1.err" || fail "$1 said: $(cat "$work/$1.err")"
    cmp -s "$data" "$work/data.before" || fail "$1 changed the data file"
    echo "  $1: $(head -n 1 "$work/$1.err")"
}

step "adding an account: wrong password, no secret store, plain http to another host"
cp "$data" "$work/data.before"
status=0
"$kelbo" --account-add "$base/" --user alice --password-stdin <<<"mauvais" \
    >"$work/wrong.out" 2>"$work/wrong.err" || status=$?
refused wrong 1 "Compte non ajouté : le serveur refuse l'utilisateur ou le mot de passe (401)."
[[ ! -e $accounts ]] || fail "a wrong password wrote $accounts"
status=0
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$kelbo" --account-add "$base/" --user alice \
    --password-stdin <<<"bonjour-alice" >"$work/nostore.out" 2>"$work/nostore.err" || status=$?
refused nostore 1 "Compte non ajouté : aucun trousseau de secrets (Secret Service"
[[ ! -e $accounts ]] || fail "an account was added without a secret store"
kelbo_run remote --account-add "http://dav.example.org/" --user alice --password-stdin
refused remote 2 "http:// n'est accepté que vers cette machine (localhost)"

# data_edit remove NAME | data_edit year NAME YEAR: the user deletes the entry NAME in Kelbo, or
# gives it another year.
data_edit()
{
    /usr/bin/python3 - "$data" "$@" <<'PY' || fail "cannot edit the data file"
import sys
path, action, name = sys.argv[1:4]
lines = open(path, 'rb').read().split(b'\r\n')
at = next(i for i, line in enumerate(lines) if line in (name.encode(), name.encode('cp1252')))
if action == 'remove':
    del lines[at - 3:at + 1]
else:
    lines[at - 1] = sys.argv[4].encode()
open(path, 'wb').write(b'\r\n'.join(lines))
PY
}

# data_count NAME: how many entries of the data file are named NAME.
data_count()
{
    /usr/bin/python3 - "$data" "$1" <<'PY'
import sys
name = sys.argv[2]
print(sum(line in (name.encode(), name.encode('cp1252'))
          for line in open(sys.argv[1], 'rb').read().split(b'\r\n')))
PY
}

# synced NAME: kelbo --sync succeeds; its output, shown, in $work/NAME.out.
synced()
{
    kelbo_run "$1" --sync
    cat "$work/$1.out"
    ((status == 0)) || fail "sync $1 failed: $(cat "$work/$1.err")"
}

# said NAME TEXT...: the run NAME printed each TEXT on its standard output.
said()
{
    local name=$1 text
    shift
    for text in "$@"; do
        grep -qF -- "$text" "$work/$name.out" || fail "$name did not say '$text'"
    done
}

step "adding the account: the server's root, then the calendar to publish to"
"$kelbo" --account-add "$base/" --user alice --password-stdin <<<"bonjour-alice" \
    >"$work/add.out" 2>"$work/add.err" || fail "account not added: $(cat "$work/add.err")"
cat "$work/add.out"
grep -qx "  carnet d'adresses : $base/alice/contacts/" "$work/add.out" ||
    fail "the address book was not found"
[[ $(stat -c %a "$accounts") == 600 ]] || fail "$accounts is not private"
grep -q bonjour "$accounts" && fail "the password is in $accounts"
[[ $(secret-tool lookup url "$base/" user alice) == bonjour-alice ]] ||
    fail "the password is not in the secret store"
"$kelbo" --account-add "$base/alice/agenda/" --user alice --password-stdin <<<"bonjour-alice" \
    >"$work/add2.out" 2>"$work/add2.err" || fail "calendar not added: $(cat "$work/add2.err")"
"$kelbo" --account-list >"$work/list.out" || fail "--account-list failed"
cat "$work/list.out"
grep -qx "  calendrier où Kelbo publie : $base/alice/agenda/" "$work/list.out" ||
    fail "the calendar is not chosen"

step "an address that is no collection: found through /.well-known, which Radicale redirects to \"/\""
"$kelbo" --account-add "$base/alice/nothing/" --user alice --password-stdin <<<"bonjour-alice" \
    >"$work/wellknown.out" 2>"$work/wellknown.err" ||
    fail "no account found through /.well-known: $(cat "$work/wellknown.err")"
cat "$work/wellknown.out"
grep -qx "  carnet d'adresses : $base/alice/contacts/" "$work/wellknown.out" ||
    fail "/.well-known did not lead to the address book"
grep -q "PROPFIND request for '/.well-known/carddav'" "$work/radicale.log" ||
    fail "/.well-known was not asked"
"$kelbo" --account-remove "$base/alice/nothing/" >"$work/wellknown-remove.out" 2>&1 ||
    fail "the account found through /.well-known was not removed"

step "cards put by the phone come in with kelbo --sync"
put_card jean "Jean Martin" 1980-03-15
put_card lea "Léa Dupré" --0704
put_card sansdate "Paul Sans-Date" ""
synced sync1
said sync1 "3 cartes sur le serveur, 3 cartes lues, 0 carte que le serveur n'a plus" \
    "Contacts : 2 anniversaires ajoutés" "4 événements créés, 0 modifié, 0 retiré, 0 inchangé"
"$kelbo" --list --date 2026-03-15 | grep -q "Jean Martin" || fail "Jean is not in kelbo --list"
"$kelbo" --list --date 2026-07-04 | grep -q "Léa Dupré" || fail "Léa is not in kelbo --list"
grep -q "Jean" "$folder/kelbo-dav-state.ini" || fail "the sync state does not say what each card made"

step "a birthday corrected on the phone: only that card is read again, and its entry follows"
put_card jean "Jean Martin" 1980-03-20
reads_before=$(grep -c "REPORT request for '/alice/contacts/'" "$work/radicale.log")
synced sync2
said sync2 "3 cartes sur le serveur, 1 carte lue" "Contacts : 1 date mise à jour d'après sa carte" \
    "1 événement créé, 0 modifié, 1 retiré, 3 inchangés"
reads=$(($(grep -c "REPORT request for '/alice/contacts/'" "$work/radicale.log") - reads_before))
((reads == 2)) || fail "the second sync sent $reads REPORTs to the address book (a list and one read expected)"
"$kelbo" --list --date 2026-03-20 | grep -q "Jean Martin" || fail "Jean's new day is not in kelbo --list"
"$kelbo" --list --date 2026-03-15 --days 1 | grep -q "Jean Martin" && fail "Jean's old day is still in kelbo --list"
(($(data_count "Jean Martin") == 1)) || fail "Jean is $(data_count "Jean Martin") times in the data file"
# Another sync under way, holding the accounts lock: this one waits until it lets go, then syncs.
kx_spawn "$work/holder.log" flock "$accounts.lock" \
    -c "touch '$work/held'; until [ -e '$work/release' ]; do sleep 0.1; done"
kx_wait 10 test -e "$work/held" || fail "the accounts lock was not taken"
"$kelbo" --sync >"$work/sync3.out" 2>"$work/sync3.err" </dev/null &
waiting_pid=$!
kx_wait 30 grep -q "Kelbo attend qu'elle se termine" "$work/sync3.out" ||
    fail "the second sync did not wait: $(cat "$work/sync3.out" "$work/sync3.err")"
kx_ended "$waiting_pid" && fail "the second sync did not wait for the lock"
touch "$work/release"
wait "$waiting_pid" || fail "the sync that waited failed: $(cat "$work/sync3.err")"
cat "$work/sync3.out"
said sync3 "Une synchronisation des comptes est en cours : Kelbo attend qu'elle se termine." \
    "0 carte lue" "Contacts : aucune carte nouvelle ou modifiée" \
    "0 événement créé, 0 modifié, 0 retiré, 4 inchangés"

# events: the calendar as the server gives it, one line per event: "UID|SUMMARY|DTSTART|RRULE".
events()
{
    [[ $(dav GET /alice/agenda/) == 200 ]] || fail "the calendar cannot be read back"
    /usr/bin/python3 - "$work/answer" <<'PY'
import sys, icalendar
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for event in calendar.walk('VEVENT'):
    rule = event.get('RRULE')
    print('%s|%s|%s|%s' % (event['UID'], event['SUMMARY'], event['DTSTART'].dt.isoformat(),
                           rule.to_ical().decode() if rule else ''))
PY
}

step "the published calendar read back"
events >"$work/events" || fail "python3-icalendar could not read the calendar"
cat "$work/events"
expect_event()
{
    grep -q "^[^|]*|$1|$2|$3\$" "$work/events" || fail "no event '$1' on $2 ($3)"
}
expect_event "Anniversaire de Jean Martin" 1980-03-20 "FREQ=YEARLY;.*"
expect_event "Anniversaire de Léa Dupré" "....-07-04" "FREQ=YEARLY;.*"
expect_event "Anniversaire de Zoe Ancienne" 1985-01-02 "FREQ=YEARLY;.*"
expect_event "Fete nationale" "....-07-14" "FREQ=YEARLY;.*"
expect_event Coiffeur 2026-03-20 ""
(($(grep -c . "$work/events") == 5)) || fail "the calendar holds other events than expected"

step "the published calendar imported into khal: each date on its day"
cp "$work/answer" "$work/published.ics"
khal_config "$work/khal.conf" "$work/khal-vdir" "$work/khal.db"
# khal refuses to run without a UTF-8 locale.
LC_ALL=C.UTF-8 khal -c "$work/khal.conf" import --batch "$work/published.ics" \
    >"$work/khal-import.log" 2>&1 ||
    fail "khal could not import the published calendar: $(cat "$work/khal-import.log")"
# khal_on DAY TITLE: khal shows an event TITLE on DAY.
khal_on()
{
    LC_ALL=C.UTF-8 khal -c "$work/khal.conf" list --format '{title}' --day-format '' "$1" 1d \
        2>>"$work/khal-list.log" | grep -qxF "$2" || fail "khal shows no '$2' on $1"
}
khal_on 2027-03-20 "Anniversaire de Jean Martin"
khal_on 2027-07-04 "Anniversaire de Léa Dupré"
khal_on 2027-01-02 "Anniversaire de Zoe Ancienne"
khal_on 2027-07-14 "Fete nationale"
khal_on 2026-03-20 "Coiffeur"

step "cards changed on the phone: an entry deleted in Kelbo stays deleted, one edited in Kelbo stays as edited"
data_edit remove "Léa Dupré"
data_edit year "Jean Martin" 1981
put_card lea "Léa Dupré" --0705
put_card jean "Jean Martin" 1980-03-21
synced sync4
said sync4 "2 cartes lues" \
    "Contacts : 1 date modifiée dans Kelbo laissée telle quelle (Jean Martin), 1 date supprimée dans Kelbo non rajoutée (Léa Dupré)" \
    "0 événement créé, 1 modifié, 1 retiré, 2 inchangés"
(($(data_count "Léa Dupré") == 0)) || fail "Léa, deleted in Kelbo, came back"
"$kelbo" --list --date 2026-03-20 | grep -q "Jean Martin" || fail "Jean as edited is gone"
"$kelbo" --list --date 2026-03-21 --days 1 | grep -q "Jean Martin" && fail "Jean's edited entry followed the card"
[[ $(dav GET /alice/contacts/lea.vcf) == 200 ]] || fail "Léa's card cannot be read"
"$kelbo" --import "$work/answer" >"$work/import.out" 2>&1 || fail "Léa's card cannot be imported by hand"
said import "1 anniversaire ajouté"
"$kelbo" --list --date 2026-07-05 | grep -q "Léa Dupré" || fail "Léa imported by hand is not in kelbo --list"

step "an event changed on the server is overwritten; an entry deleted in Kelbo is removed there"
zoe=$(grep -l "Zoe Ancienne" "$work"/storage/collection-root/alice/agenda/*.ics | head -n 1)
[[ -n $zoe ]] || fail "Zoé's event is not in Radicale's storage"
zoe_path=/alice/agenda/$(basename "$zoe")
sed 's/SUMMARY:Anniversaire de Zoe Ancienne/SUMMARY:Changé sur le téléphone/' "$zoe" >"$work/zoe.ics"
changed=$(dav PUT "$zoe_path" -H 'Content-Type: text/calendar' --data-binary @"$work/zoe.ics")
[[ $changed == 201 || $changed == 204 ]] || fail "Zoé's event could not be changed on the server ($changed)"
data_edit remove "Fete nationale"
synced sync5
said sync5 "1 événement créé, 1 modifié, 1 retiré, 1 inchangé"
events >"$work/events"
expect_event "Anniversaire de Zoe Ancienne" 1985-01-02 "FREQ=YEARLY;.*"
grep -q "Fete nationale" "$work/events" && fail "the deleted appointment is still on the server"
expect_event Coiffeur 2026-03-20 ""
if [[ $(dav GET /alice/agenda/perso.ics) != 200 ]] || ! grep -q "SUMMARY:Coiffeur" "$work/answer"; then
    fail "the user's own event was touched"
fi

step "a data file Kelbo cannot read whole publishes nothing: no event leaves the calendar"
events >"$work/events.before"
cp "$data" "$work/data.whole"
# A blank line typed inside the birthdays' section: the records after the first are not read.
/usr/bin/python3 - "$data" <<'PY' || fail "cannot put a blank line into the data file"
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')
at = lines.index(b'[Date Anniversaire]')
lines.insert(at + 5, b'')
open(sys.argv[1], 'wb').write(b'\r\n'.join(lines))
PY
cp "$data" "$work/data.before"
kelbo_run holed --sync
refused holed 1 "Le calendrier n'est pas publié, pour n'en rien retirer."
grep -qF "Kelbo ne sait pas lire les lignes" "$work/holed.err" || fail "the reason names no lines: $(cat "$work/holed.err")"
grep -qF "retiré" "$work/holed.out" && fail "the sync published: $(cat "$work/holed.out")"
events >"$work/events.after"
cmp -s "$work/events.before" "$work/events.after" || fail "the calendar changed: $(diff "$work/events.before" "$work/events.after")"
cp "$work/data.whole" "$data"

step "the address book under a second account, the calendar under another spelling: each synced once"
if [[ $base == http://127.0.0.1:* ]]; then
    other_spelling="http://localhost:$port"
else
    other_spelling="https://127.0.0.1:$port"
fi
"$kelbo" --account-add "$base/alice/contacts/" --user alice --password-stdin <<<"bonjour-alice" \
    >"$work/add3.out" 2>"$work/add3.err" || fail "address book not added: $(cat "$work/add3.err")"
"$kelbo" --account-add "$other_spelling/alice/agenda" --user alice --password-stdin <<<"bonjour-alice" \
    >"$work/add4.out" 2>"$work/add4.err" || fail "calendar not added again: $(cat "$work/add4.err")"
"$kelbo" --account-list >"$work/list2.out" || fail "--account-list failed"
cat "$work/list2.out"
(($(grep -c "calendrier où Kelbo publie" "$work/list2.out") == 1)) ||
    fail "the calendar under another spelling is a second account"
secret-tool lookup url "$base/alice/agenda/" user alice >/dev/null &&
    fail "the password of the calendar's first spelling was left in the secret store"
puts_before=$(grep -c "PUT request for '/alice/agenda/" "$work/radicale.log")
synced sync6
(($(grep -c "^Carnet d'adresses" "$work/sync6.out") == 1)) || fail "the address book was synced twice"
(($(grep -c "^Calendrier" "$work/sync6.out") == 1)) || fail "the calendar was synced twice"
said sync6 "0 carte lue" "0 événement créé, 0 modifié, 0 retiré, 3 inchangés"
(($(grep -c "PUT request for '/alice/agenda/" "$work/radicale.log") == puts_before)) ||
    fail "a sync without changes wrote to the calendar"

step "removing the address book's own account keeps the sync state the server's root still uses"
data_edit remove "Léa Dupré"
"$kelbo" --account-remove "$base/alice/contacts/" >"$work/remove-book.out" 2>&1 ||
    fail "the address book's account was not removed: $(cat "$work/remove-book.out")"
synced sync7
said sync7 "3 cartes sur le serveur, 0 carte lue" "Contacts : aucune carte nouvelle ou modifiée"
(($(data_count "Léa Dupré") == 0)) || fail "removing an account brought Léa back"
(($(data_count "Jean Martin") == 1)) || fail "removing an account brought a second Jean"

step "a calendar on a strict server: PUTs answered without an ETag, weak ETags, 412"
standin_port=$(free_port)
server caldav "$standin_port" "$work/standin.txt"
standin_pid=$server_pid
standin="http://127.0.0.1:$standin_port"
"$kelbo" --account-add "$standin/cal/" --user alice --password-stdin <<<"x" \
    >"$work/add5.out" 2>"$work/add5.err" || fail "stand-in calendar not added: $(cat "$work/add5.err")"
for round in 1 2 3; do
    synced "standin$round"
done
said standin1 "Calendrier $standin/cal/ : 2 événements créés, 0 modifié, 0 retiré, 0 inchangé"
said standin3 "Calendrier $standin/cal/ : 0 événement créé, 0 modifié, 0 retiré, 2 inchangés"
(($(grep -c "^PUT " "$work/standin.txt") == 2)) ||
    fail "three syncs of two events sent $(grep -c "^PUT " "$work/standin.txt") PUTs"
data_edit year "Zoe Ancienne" 1986
synced standin4
said standin4 "Calendrier $standin/cal/ : 0 événement créé, 1 modifié, 0 retiré, 1 inchangé"
grep -q " 412$" "$work/standin.txt" && fail "a weak ETag was sent in If-Match"
curl -s -X POST -o /dev/null "$standin/control/strong" || fail "the stand-in did not switch"
synced standin5
said standin5 "Calendrier $standin/cal/ : 0 événement créé, 2 modifiés, 0 retiré, 0 inchangé"
zoe_name=$(basename "$zoe")
curl -s -X POST -o /dev/null "$standin/control/race/$zoe_name" || fail "the stand-in did not take the race"
data_edit year "Zoe Ancienne" 1987
synced standin6
said standin6 "Calendrier $standin/cal/ : 0 événement créé, 1 modifié, 0 retiré, 1 inchangé"
# The write refused, the event read again, written again, its new ETag asked.
[[ $(tail -n 4 "$work/standin.txt" | tr '\n' ' ') == "PUT /cal/$zoe_name 412 GET /cal/$zoe_name 200 PUT /cal/$zoe_name 204 GET /cal/$zoe_name 200 " ]] ||
    fail "the write refused with 412 was not tried again: $(tail -n 4 "$work/standin.txt")"

step "one failing address book or calendar: the others go on, each says how it went"
[[ $(dav MKCOL /alice/famille/ -H 'Content-Type: application/xml' --data-binary \
    '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>') == 201 ]] ||
    fail "no second address book made: $(cat "$work/answer")"
"$kelbo" --account-add "$base/alice/famille/" --user alice --password-stdin <<<"bonjour-alice" \
    >"$work/add6.out" 2>"$work/add6.err" || fail "second address book not added: $(cat "$work/add6.err")"
[[ $(dav DELETE /alice/famille/) == 200 ]] || fail "the second address book was not deleted"
put_card hugo "Hugo Nouveau" 2001-11-11
kill "$standin_pid"
wait "$standin_pid" 2>/dev/null
kelbo_run partial --sync
cat "$work/partial.out" "$work/partial.err"
((status == 1)) || fail "a sync with failures ended with status $status"
grep -qF "Synchronisation impossible avec $base/alice/famille/ : adresse introuvable sur le serveur (404)" \
    "$work/partial.err" || fail "the missing address book has no line of its own"
grep -qF "Publication impossible vers $standin/cal/ : 127.0.0.1 refuse la connexion" "$work/partial.err" ||
    fail "the stopped calendar has no line of its own"
said partial "Contacts : 1 anniversaire ajouté" "Calendrier $other_spelling/alice/agenda/ : 1 événement créé"
(($(data_count "Hugo Nouveau") == 1)) || fail "the working address book's card did not come in"
for gone in "$base/alice/famille/" "$standin/cal/"; do
    "$kelbo" --account-remove "$gone" >"$work/remove-gone.out" 2>&1 ||
        fail "cannot remove $gone: $(cat "$work/remove-gone.out")"
done

step "failures leave the data file as it was"
cp "$data" "$work/data.before"
printf 'alice:autre-mot-de-passe\nbob:bonjour-bob\n' >"$work/users"
kelbo_run badpass --sync
refused badpass 1 "le serveur refuse l'utilisateur ou le mot de passe (401) ; si le mot de passe a changé, donnez le nouveau avec kelbo --account-add $base/ --user alice"
printf 'alice:bonjour-alice\nbob:bonjour-bob\n' >"$work/users"
if ((${#curl_tls[@]})); then
    status=0
    env -u SSL_CERT_FILE "$kelbo" --sync >"$work/untrusted.out" 2>"$work/untrusted.err" </dev/null || status=$?
    refused untrusted 1 "la connexion sécurisée avec localhost a échoué (certificat refusé ou invalide)"
fi
put_card anne "Anne Nouvelle" 1999-09-09
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login \
    >/dev/null || fail "cannot lock the keyring"
kelbo_run locked --sync
refused locked 1 "le trousseau de secrets est verrouillé"
kill "$keyring_pid"
wait "$keyring_pid" 2>/dev/null
kx_wait 15 eval '! secrets_up' || fail "the keyring did not stop"
start_keyring
keyring_open()
{
    [[ $(secret-tool lookup url "$base/" user alice 2>/dev/null) == bonjour-alice ]]
}
kx_wait 15 keyring_open || fail "the keyring is still locked"
kill "$radicale_pid"
wait "$radicale_pid" 2>/dev/null
kelbo_run down --sync
refused down 1 "refuse la connexion (serveur arrêté ?)"

# A server that answers garbage on /garbage/ and 50 MB (without a length) anywhere else.
bad_port=$(free_port)
cat >"$work/bad-server.py" <<'PY'
import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        self.rfile.read(int(self.headers.get('Content-Length') or 0))
        self.send_response(207)
        self.send_header('Content-Type', 'application/xml')
        self.end_headers()
        if self.path.startswith('/garbage/'):
            self.wfile.write(b'<html><body>Bienvenue !</body></html>')
            return
        try:
            for _ in range(50):
                self.wfile.write(b'x' * (1024 * 1024))
        except OSError:
            pass
    do_PROPFIND = do_REPORT = do_GET = answer
    def log_message(self, *args):
        sys.stderr.write('%s %s\n' % (self.command, self.path))
http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
PY
kx_spawn "$work/bad-server.log" /usr/bin/python3 "$work/bad-server.py" "$bad_port"
kx_wait 20 curl -s -o /dev/null -X PROPFIND "http://127.0.0.1:$bad_port/garbage/" || fail "the bad server did not start"
# A server that sends every request to another port, where a server notes who gave a password.
redirect_port=$(free_port)
capture_port=$(free_port)
server capture "$capture_port" "$work/capture.txt"
server redirect "$redirect_port" "http://127.0.0.1:$capture_port"
cp "$accounts" "$work/accounts.good"
for kind in garbage big redirect; do
    port_of=$bad_port
    [[ $kind == redirect ]] && port_of=$redirect_port
    store_password "http://127.0.0.1:$port_of/"
    printf '[account]\nurl=http://127.0.0.1:%s/\nuser=alice\naddressbook=http://127.0.0.1:%s/%s/\n' \
        "$port_of" "$port_of" "$kind" >"$accounts"
    kelbo_run "$kind" --sync
done
refused garbage 1 "réponse du serveur illisible"
refused big 1 "réponse de 127.0.0.1 trop grande (plus de 32 Mo)"
refused redirect 1 "le serveur renvoie vers http://127.0.0.1:$capture_port/redirect/, hors du serveur du compte (http://127.0.0.1:$redirect_port)"
status=0
"$kelbo" --account-add "http://127.0.0.1:$bad_port/" --user alice --password-stdin <<<"x" \
    >"$work/bigadd.out" 2>"$work/bigadd.err" || status=$?
refused bigadd 1 "Compte non ajouté : réponse de 127.0.0.1 trop grande"
status=0
"$kelbo" --account-add "http://127.0.0.1:$redirect_port/" --user alice --password-stdin <<<"x" \
    >"$work/redirectadd.out" 2>"$work/redirectadd.err" || status=$?
refused redirectadd 1 "Compte non ajouté : le serveur renvoie vers http://127.0.0.1:$capture_port/, hors du serveur du compte"
grep -q "auth=yes" "$work/capture.txt" 2>/dev/null &&
    fail "the password went to another port: $(cat "$work/capture.txt")"
cp "$work/accounts.good" "$accounts"

step "the server back: the card put meanwhile comes in"
start_radicale
synced sync8
said sync8 "1 carte lue" "Contacts : 1 anniversaire ajouté"

step "a running Kelbo syncs at start, through a child kelbo --sync: it loads no network library itself"
put_card marc "Marc Demarrage" 1975-05-05
kx_spawn "$work/gui.log" env QT_QPA_PLATFORM=offscreen "$kelbo"
gui_pid=${KX_PIDS[-1]}
kx_wait 60 grep -q "Marc Demarrage" "$data" || fail "the running Kelbo did not sync at start"
grep -q libQt6Network "/proc/$gui_pid/maps" && fail "the desktop program loaded QtNetwork"
kill "$gui_pid"
wait "$gui_pid" 2>/dev/null

step "removing the calendar's account takes its password away"
"$kelbo" --account-remove "$base/alice/agenda/" >"$work/remove.out" 2>"$work/remove.err" ||
    fail "account not removed: $(cat "$work/remove.err")"
secret-tool lookup url "$other_spelling/alice/agenda/" user alice >/dev/null && fail "the password is still stored"
[[ $(secret-tool lookup url "$base/" user alice) == bonjour-alice ]] || fail "the other account's password went too"
"$kelbo" --account-list | grep -q agenda && fail "the removed account is still listed"

step "a server that trickles its answer: the sync ends within the time limit of a request"
kx_wait $((slow_start + 90 > $(date +%s) ? slow_start + 90 - $(date +%s) : 1)) kx_ended "$slow_pid" ||
    fail "the sync of the trickling server was still running after 90 s"
wait "$slow_pid"
slow_status=$?
cat "$work/slow-sync.log"
((slow_status == 1)) || fail "the sync of the trickling server ended with status $slow_status"
grep -qF "127.0.0.1 n'a pas répondu à temps" "$work/slow-sync.log" ||
    fail "the sync of the trickling server said: $(cat "$work/slow-sync.log")"
echo "  ended within $(($(date +%s) - slow_start)) s"
step "ok"
