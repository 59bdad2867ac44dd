#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test: the accounts against a real CardDAV/CalDAV server and a real secret store.
# - Radicale (Debian's, run by /usr/bin/python3) on a free port of 127.0.0.1, with htpasswd
#   logins and a storage folder of its own; GNOME Keyring unlocked on a private session bus.
# - A wrong password adds no account; the right one adds it, in the secret store and not in
#   kelbo-accounts.ini (0600); a server's root finds the address book, a calendar's address chooses
#   it for publishing.
# - Cards put with curl as a phone would are read by kelbo --sync and shown by kelbo --list; a
#   changed birthday is the only card read by the next sync.
# - The dates are published to the calendar and read back with curl and python3-icalendar: one
#   event per entry, on its day, and imported into khal, which shows each on its day; a change
#   made on the server is overwritten, an entry deleted in
#   Kelbo is removed there, an event of the user's own is never touched; a data file with a blank
#   line typed inside a section publishes nothing and removes nothing, with the French reason.
# - A wrong password, a server that is down, an answer that is not WebDAV, a 50 MB answer and no
#   secret store: each a French message, a failure status and the data file byte for byte as it
#   was.
# - A running Kelbo (offscreen) syncs at start through a child kelbo --sync and maps no QtNetwork.
# - With "tls", the same over https://localhost: Radicale's certificate signed by a test CA that
#   SSL_CERT_FILE names; without it, the certificate is refused with a French message.
# Usage: dav.sh KELBO_BINARY [tls]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"

needs curl gnome-keyring-daemon dbus-daemon dbus-send secret-tool cmp khal
/usr/bin/python3 -c 'import radicale, icalendar' 2>/dev/null ||
    fail "Debian's radicale and python3-icalendar are missing"

export HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export LC_ALL=C.UTF-8 TZ=UTC
mkdir -p "$HOME" "$TMPDIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$work/storage"
mkdir -m 700 "$XDG_RUNTIME_DIR"
config_home
accounts="$folder/kelbo-accounts.ini"

free_port()
{
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The secret store: GNOME Keyring's Secret Service on a private session bus.
session_bus
printf 'trousseau-de-test' >"$work/keyring.pass"
gnome-keyring-daemon --foreground --unlock --components=secrets <"$work/keyring.pass" \
    >"$work/keyring.log" 2>&1 &
KX_PIDS+=($!)
secrets_up()
{
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
kx_wait 15 secrets_up || fail "the secret store did not start"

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

step "cards put by the phone come in with kelbo --sync"
put_card jean "Jean Martin" 1980-03-15
put_card lea "Léa Dupré" --0704
put_card sansdate "Paul Sans-Date" ""
"$kelbo" --sync >"$work/sync1.out" 2>"$work/sync1.err" || fail "sync failed: $(cat "$work/sync1.err")"
cat "$work/sync1.out"
grep -qF "3 cartes sur le serveur, 3 cartes lues, 0 carte que le serveur n'a plus" "$work/sync1.out" ||
    fail "the first sync did not read the three cards"
grep -qF "Contacts : 2 anniversaires ajoutés" "$work/sync1.out" || fail "the import summary is wrong"
"$kelbo" --list --date 2026-03-15 | grep -q "Jean Martin" || fail "Jean is not in kelbo --list"
"$kelbo" --list --date 2026-07-04 | grep -q "Léa Dupré" || fail "Léa is not in kelbo --list"
grep -qF "4 événements créés, 0 modifié, 0 retiré, 0 inchangé" "$work/sync1.out" ||
    fail "the four entries were not published"

step "a changed birthday: only that card is read again"
put_card jean "Jean Martin" 1980-03-20
reads_before=$(grep -c "REPORT request for '/alice/contacts/'" "$work/radicale.log")
"$kelbo" --sync >"$work/sync2.out" 2>"$work/sync2.err" || fail "sync failed: $(cat "$work/sync2.err")"
cat "$work/sync2.out"
grep -qF "3 cartes sur le serveur, 1 carte lue" "$work/sync2.out" || fail "the second sync read more than the changed card"
reads=$(($(grep -c "REPORT request for '/alice/contacts/'" "$work/radicale.log") - reads_before))
((reads == 2)) || fail "the second sync sent $reads REPORTs to the address book (a list and one read expected)"
"$kelbo" --list --date 2026-03-20 | grep -q "Jean Martin" || fail "Jean's new day is not in kelbo --list"
"$kelbo" --sync >"$work/sync3.out" 2>"$work/sync3.err" || fail "sync failed: $(cat "$work/sync3.err")"
if ! grep -qF "0 carte lue" "$work/sync3.out" ||
    ! grep -qF "Contacts : aucune carte nouvelle ou modifiée" "$work/sync3.out"; then
    fail "a sync without changes read cards: $(cat "$work/sync3.out")"
fi
grep -qF "0 événement créé, 0 modifié, 0 retiré, 5 inchangés" "$work/sync3.out" ||
    fail "a sync without changes wrote events: $(cat "$work/sync3.out")"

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
expect_event "Anniversaire de Jean Martin" 1980-03-15 "FREQ=YEARLY;.*"
expect_event "Anniversaire de Jean Martin" 1980-03-20 "FREQ=YEARLY;.*"
expect_event "Anniversaire de Léa Dupré" "....-07-04" "FREQ=YEARLY;.*"
expect_event "Anniversaire de Zoe Ancienne" 1985-01-02 "FREQ=YEARLY;.*"
expect_event "Fete nationale" "....-07-14" "FREQ=YEARLY;.*"
expect_event Coiffeur 2026-03-20 ""
(($(grep -c . "$work/events") == 6)) || fail "the calendar holds other events than expected"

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
khal_on 2027-03-15 "Anniversaire de Jean Martin"
khal_on 2027-07-04 "Anniversaire de Léa Dupré"
khal_on 2027-01-02 "Anniversaire de Zoe Ancienne"
khal_on 2027-07-14 "Fete nationale"
khal_on 2026-03-20 "Coiffeur"

step "an event changed on the server is overwritten; an entry deleted in Kelbo is removed there"
zoe=$(grep -l "Zoe Ancienne" "$work"/storage/collection-root/alice/agenda/*.ics | head -n 1)
[[ -n $zoe ]] || fail "Zoé's event is not in Radicale's storage"
zoe_path=/alice/agenda/$(basename "$zoe")
sed 's/SUMMARY:Anniversaire de Zoe Ancienne/SUMMARY:Changé sur le téléphone/' "$zoe" >"$work/zoe.ics"
changed=$(dav PUT "$zoe_path" -H 'Content-Type: text/calendar' --data-binary @"$work/zoe.ics")
[[ $changed == 201 || $changed == 204 ]] || fail "Zoé's event could not be changed on the server ($changed)"
/usr/bin/python3 - "$data" <<'PY' || fail "cannot take the appointment out of the data file"
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')
at = lines.index(b'Fete nationale')
del lines[at - 3:at + 1]
open(sys.argv[1], 'wb').write(b'\r\n'.join(lines))
PY
"$kelbo" --sync >"$work/sync4.out" 2>"$work/sync4.err" || fail "sync failed: $(cat "$work/sync4.err")"
cat "$work/sync4.out"
grep -qF "0 événement créé, 1 modifié, 1 retiré, 3 inchangés" "$work/sync4.out" ||
    fail "the publication did not overwrite one event and remove one"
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

step "failures leave the data file as it was"
cp "$data" "$work/data.before"
printf 'alice:autre-mot-de-passe\nbob:bonjour-bob\n' >"$work/users"
kelbo_run badpass --sync
refused badpass 1 "le serveur refuse l'utilisateur ou le mot de passe (401)"
printf 'alice:bonjour-alice\nbob:bonjour-bob\n' >"$work/users"
if ((${#curl_tls[@]})); then
    status=0
    env -u SSL_CERT_FILE "$kelbo" --sync >"$work/untrusted.out" 2>"$work/untrusted.err" </dev/null || status=$?
    refused untrusted 1 "la connexion sécurisée avec localhost a échoué (certificat refusé ou invalide)"
fi
put_card anne "Anne Nouvelle" 1999-09-09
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
cp "$accounts" "$work/accounts.good"
for kind in garbage big; do
    secret-tool store --label=test xdg:schema io.github.kelbo.kelbo.Account \
        url "http://127.0.0.1:$bad_port/" user alice <<<"x" ||
        fail "cannot store a password for the bad server"
    printf '[account]\nurl=http://127.0.0.1:%s/\nuser=alice\naddressbook=http://127.0.0.1:%s/%s/\n' \
        "$bad_port" "$bad_port" "$kind" >"$accounts"
    kelbo_run "$kind" --sync
done
refused garbage 1 "réponse du serveur illisible"
refused big 1 "réponse de 127.0.0.1 trop grande (plus de 32 Mo)"
status=0
"$kelbo" --account-add "http://127.0.0.1:$bad_port/" --user alice --password-stdin <<<"x" \
    >"$work/bigadd.out" 2>"$work/bigadd.err" || status=$?
refused bigadd 1 "Compte non ajouté : réponse de 127.0.0.1 trop grande"
cp "$work/accounts.good" "$accounts"

step "the server back: the card put meanwhile comes in"
start_radicale
"$kelbo" --sync >"$work/sync5.out" 2>"$work/sync5.err" || fail "sync failed: $(cat "$work/sync5.err")"
grep -qF "4 cartes sur le serveur, 1 carte lue" "$work/sync5.out" || fail "the new card was not read: $(cat "$work/sync5.out")"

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
secret-tool lookup url "$base/alice/agenda/" user alice >/dev/null && fail "the password is still stored"
[[ $(secret-tool lookup url "$base/" user alice) == bonjour-alice ]] || fail "the other account's password went too"
"$kelbo" --account-list | grep -q agenda && fail "the removed account is still listed"
step "ok"
