#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Small HTTP servers that answer as some CardDAV/CalDAV servers do, for tests/e2e/dav.sh.

dav_servers.py redirect PORT TARGET   answers every request with 307 to TARGET + its path
dav_servers.py capture PORT LOG       writes "METHOD PATH auth=yes|no" per request to LOG, answers 401
dav_servers.py trickle PORT           answers 207, then one byte every 5 s for 150 s
dav_servers.py caldav PORT LOG        a calendar at /cal/ as a strict server keeps it: a PUT is
                                      answered without an ETag (the server changes what it
                                      stores), ETags are weak, and If-Match takes strong ETags
                                      only (412 otherwise); every request goes to LOG as
                                      "METHOD PATH STATUS". POST /control/strong makes its ETags
                                      strong; POST /control/race/NAME changes the event NAME on
                                      the server just after the next listing, as a phone would.
"""
import http.server
import sys
import threading
import time


class Quiet(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def body(self):
        return self.rfile.read(int(self.headers.get('Content-Length') or 0))

    def answer(self, status, body=b'', headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(port, handler):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    server.daemon_threads = True
    server.serve_forever()


def redirect(port, target):
    class Handler(Quiet):
        def handle_one(self):
            self.body()
            self.answer(307, headers=[('Location', target.rstrip('/') + self.path)])
        do_GET = do_PROPFIND = do_REPORT = do_PUT = do_DELETE = handle_one
    serve(port, Handler)


def capture(port, log):
    lock = threading.Lock()

    class Handler(Quiet):
        def handle_one(self):
            self.body()
            with lock, open(log, 'a') as out:
                out.write('%s %s auth=%s\n' % (self.command, self.path,
                                               'yes' if 'Authorization' in self.headers else 'no'))
            self.answer(401, headers=[('WWW-Authenticate', 'Basic realm="capture"')])
        do_GET = do_PROPFIND = do_REPORT = do_PUT = do_DELETE = handle_one
    serve(port, Handler)


def trickle(port):
    class Handler(Quiet):
        def handle_one(self):
            self.body()
            self.send_response(207)
            self.send_header('Content-Type', 'application/xml')
            self.end_headers()
            self.wfile.write(b'<')
            self.wfile.flush()
            for _ in range(30):
                time.sleep(5)
                try:
                    self.wfile.write(b' ')
                    self.wfile.flush()
                except OSError:
                    return
            self.close_connection = True
        do_GET = do_PROPFIND = do_REPORT = handle_one
    serve(port, Handler)


def caldav(port, log):
    lock = threading.Lock()
    events = {}  # name -> [text, version]
    mode = {'strong': False, 'race': None, 'version': 0}

    def etag(name):
        tag = '"%s-%d"' % (name, events[name][1])
        return tag if mode['strong'] else 'W/' + tag

    def bump(name, text):
        mode['version'] += 1
        events[name] = [text, mode['version']]

    class Handler(Quiet):
        def note(self, status):
            with open(log, 'a') as out:
                out.write('%s %s %d\n' % (self.command, self.path, status))

        def reply(self, status, body=b'', headers=()):
            self.note(status)
            self.answer(status, body, headers)

        def authorised(self):
            if 'Authorization' in self.headers:
                return True
            self.reply(401, headers=[('WWW-Authenticate', 'Basic realm="standin"')])
            return False

        def name(self):
            return self.path[len('/cal/'):] if self.path.startswith('/cal/') else None

        def refused(self, name):
            """Whether the request's conditions fail (412), as a strict server checks them."""
            match = self.headers.get('If-Match')
            if match is not None:
                match = match.strip()
                if match == '*':
                    return name not in events
                # Strong comparison (RFC 7232, 2.3.2): a weak ETag on either side never matches.
                return (name not in events or match != etag(name) or match.startswith('W/'))
            return self.headers.get('If-None-Match') == '*' and name in events

        def do_POST(self):
            self.body()
            with lock:
                if self.path == '/control/strong':
                    mode['strong'] = True
                elif self.path.startswith('/control/race/'):
                    mode['race'] = self.path[len('/control/race/'):]
                self.reply(204)

        def do_PROPFIND(self):
            self.body()
            if not self.authorised():
                return
            with lock:
                if self.path != '/cal/':
                    self.reply(404)
                    return
                parts = ['<d:response><d:href>/cal/</d:href><d:propstat><d:prop>'
                         '<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>'
                         '<d:displayname>Stand-in</d:displayname>'
                         '<c:supported-calendar-component-set><c:comp name="VEVENT"/>'
                         '</c:supported-calendar-component-set>'
                         '</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>']
                if self.headers.get('Depth') == '1':
                    for name in sorted(events):
                        parts.append('<d:response><d:href>/cal/%s</d:href><d:propstat><d:prop>'
                                     '<d:getetag>%s</d:getetag><d:resourcetype/></d:prop>'
                                     '<d:status>HTTP/1.1 200 OK</d:status></d:propstat>'
                                     '</d:response>' % (name, etag(name).replace('"', '&quot;')))
                    race = mode['race']
                    if race in events:
                        bump(race, events[race][0].replace(b'END:VEVENT',
                                                           b'X-PHONE-EDIT:1\r\nEND:VEVENT'))
                        mode['race'] = None
                body = ('<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:" '
                        'xmlns:c="urn:ietf:params:xml:ns:caldav">' + ''.join(parts) +
                        '</d:multistatus>').encode()
                self.reply(207, body, [('Content-Type', 'application/xml; charset=utf-8')])

        def do_GET(self):
            if not self.authorised():
                return
            with lock:
                name = self.name()
                if name not in events:
                    self.reply(404)
                    return
                self.reply(200, events[name][0], [('Content-Type', 'text/calendar'),
                                                  ('ETag', etag(name))])

        def do_PUT(self):
            text = self.body()
            if not self.authorised():
                return
            with lock:
                name = self.name()
                if not name:
                    self.reply(403)
                    return
                if self.refused(name):
                    self.reply(412)
                    return
                created = name not in events
                # Stored changed: the answer may then carry no ETag (RFC 4791, 5.3.4).
                bump(name, text.replace(b'END:VEVENT', b'X-STANDIN-STORED:1\r\nEND:VEVENT'))
                self.reply(201 if created else 204)

        def do_DELETE(self):
            self.body()
            if not self.authorised():
                return
            with lock:
                name = self.name()
                if name not in events:
                    self.reply(404)
                elif self.refused(name):
                    self.reply(412)
                else:
                    del events[name]
                    self.reply(204)
    serve(port, Handler)


def main():
    kind, port = sys.argv[1], int(sys.argv[2])
    if kind == 'redirect':
        redirect(port, sys.argv[3])
    elif kind == 'capture':
        capture(port, sys.argv[3])
    elif kind == 'trickle':
        trickle(port)
    elif kind == 'caldav':
        caldav(port, sys.argv[3])
    else:
        sys.exit('unknown server ' + kind)


if __name__ == '__main__':
    main()
