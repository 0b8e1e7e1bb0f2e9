#!/usr/bin/env python3
"""The updater's request tests talk to this: a loopback HTTP server whose
answers are chosen by the path, and beside it a forwarding proxy. Each logs
every request it gets, one line each, so that a test can tell what was asked
and what was never asked.

usage: fetch_server.py DIR LIFETIME_SECONDS [PORT]
Writes "<server port> <proxy port>" to DIR/ports once both listen; logs to
DIR/origin.log and DIR/proxy.log; ends on SIGTERM or after LIFETIME_SECONDS.

With PORT, a third server listens on 127.0.0.1:PORT, the fixed address a
test build of the updater was compiled with, and serves the files a test
writes into DIR/served/ by name (/appcast.xml, /velmarrow-2.0.0-setup.exe):
an ETag from the bytes, so that a changed file gets another, and Range
"bytes=N-" honoured when If-Range is absent or matches. It logs each request
to DIR/served.log as "<path> range=<Range> if-range=<If-Range> fault=<fault>",
before it answers. A file DIR/faults/NAME, when present, changes the answers
for /NAME; its first line is one of
  cut                  the whole length announced, half sent, connection closed
  status CODE          that status, a short body
  hang                 the request read, no answer until the fault file is gone
  redirect CODE URL    that redirect to URL
  trickle              the head at once, then a byte every 0.2 s
  norange              the whole file with 200, whatever the Range
followed by " once" to have the server delete the fault file as it applies
it, so that only the next answer has the fault.

Paths (NAME keeps each test's requests apart in the log):
  /file/SIZE/NAME       SIZE bytes, an ETag, Range "bytes=N-" honoured (If-Range must match)
  /cut/SIZE/NAME        the first request: the whole length announced, half sent, connection closed;
                        then as /file
  /norange/SIZE/NAME    the first request: as /cut; then the file changed: all of it again,
                        200 whatever the Range
  /nolength/SIZE/NAME   SIZE bytes with no Content-Length, the end told by closing
  /hang/NAME            the request read, never an answer
  /trickle/SIZE/NAME    the head at once, then a byte every 0.2 s
  /status/CODE/NAME     that status
  /redirect/CODE/NAME?to=URL   that redirect to URL (percent-decoded)
  /loop/NAME/N          a 302 to /loop/NAME/N+1, endlessly
  /refused/NAME         what a refused redirect points at: a request here is a fault
"""
import hashlib
import http.client
import http.server
import os
import signal
import socketserver
import sys
import threading
import time
import urllib.parse

DIR = sys.argv[1]
LIFETIME = float(sys.argv[2])
LOCK = threading.Lock()
SEEN = set()  # names whose first request was already answered
STOP = threading.Event()


def log(name, line):
    with LOCK, open(os.path.join(DIR, name), "a", encoding="utf-8") as f:
        f.write(line + "\n")


def content(size, version):
    """The bytes every test can compute for itself: byte i is (31 i + version) mod 251."""
    period = bytes((i * 31 + version) % 251 for i in range(251))
    return (period * (size // 251 + 1))[:size]


def first_time(key):
    with LOCK:
        if key in SEEN:
            return False
        SEEN.add(key)
        return True


class Origin(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, status, length=None, extra=()):
        self.send_response(status)
        if length is not None:
            self.send_header("Content-Length", str(length))
        for key, value in extra:
            self.send_header(key, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def send_file(self, body, tag, honour_range=True):
        wanted = self.headers.get("Range")
        condition = self.headers.get("If-Range")
        if honour_range and wanted and wanted.startswith("bytes=") and wanted.endswith("-") \
                and (condition is None or condition == tag):
            start = int(wanted[6:-1])
            if start >= len(body):
                self.head(416, 0, [("Content-Range", "bytes */%d" % len(body))])
                return
            self.head(206, len(body) - start, [("ETag", tag),
                      ("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))])
            self.wfile.write(body[start:])
            return
        self.head(200, len(body), [("ETag", tag)])
        self.wfile.write(body)

    def send_half(self, body, tag):
        self.head(200, len(body), [("ETag", tag)])
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()

    def do_GET(self):
        log("origin.log", "%s range=%s if-range=%s" % (self.path, self.headers.get("Range"),
                                                        self.headers.get("If-Range")))
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        mode = parts[0]
        if mode == "file":
            self.send_file(content(int(parts[1]), 0), '"f-%s"' % parts[1])
        elif mode == "cut":
            body = content(int(parts[1]), 0)
            if first_time(url.path):
                self.send_half(body, '"c-%s"' % parts[1])
            else:
                self.send_file(body, '"c-%s"' % parts[1])
        elif mode == "norange":
            if first_time(url.path):
                self.send_half(content(int(parts[1]), 1), '"old"')
            else:
                self.send_file(content(int(parts[1]), 2), '"new"', honour_range=False)
        elif mode == "nolength":
            self.head(200)
            self.wfile.write(content(int(parts[1]), 0))
        elif mode == "hang":
            STOP.wait(30)
            self.close_connection = True
        elif mode == "trickle":
            self.head(200, int(parts[1]))
            for byte in content(int(parts[1]), 0):
                if STOP.wait(0.2):
                    break
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
        elif mode == "status":
            body = b"status\n"
            self.head(int(parts[1]), len(body))
            self.wfile.write(body)
        elif mode == "redirect":
            target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
            self.head(int(parts[1]), 0, [("Location", target)] if target else [])
        elif mode == "loop":
            self.head(302, 0, [("Location", "/loop/%s/%d" % (parts[1], int(parts[2]) + 1))])
        else:
            self.head(200, 0)


def served_fault(name):
    """The fault DIR/faults/NAME asks for, as its words; deleted here when it
    says once, so that exactly one answer has it. None without one."""
    path = os.path.join(DIR, "faults", name)
    with LOCK:
        try:
            with open(path, encoding="utf-8") as f:
                words = f.readline().split()
        except OSError:
            return None
        if words and words[-1] == "once":
            words = words[:-1]
            os.remove(path)
    return words or None


class Folder(Origin):
    """Serves DIR/served/ by name, with the faults DIR/faults/ asks for."""

    def do_GET(self):
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        fault = served_fault(name) if name and "/" not in name and name not in (".", "..") else None
        log("served.log", "%s range=%s if-range=%s fault=%s" % (self.path, self.headers.get("Range"),
                                                               self.headers.get("If-Range"),
                                                               " ".join(fault) if fault else None))
        if fault and fault[0] == "status":
            body = b"status\n"
            self.head(int(fault[1]), len(body))
            self.wfile.write(body)
            return
        if fault and fault[0] == "redirect":
            self.head(int(fault[1]), 0, [("Location", fault[2])])
            return
        if fault and fault[0] == "hang":
            while not STOP.wait(0.1) and os.path.exists(os.path.join(DIR, "faults", name)):
                pass
            self.close_connection = True
            return
        try:
            with open(os.path.join(DIR, "served", name), "rb") as f:
                body = f.read()
        except OSError:
            self.head(404, 0)
            return
        tag = '"%s"' % hashlib.sha256(body).hexdigest()[:16]
        if fault and fault[0] == "cut":
            self.send_half(body, tag)
        elif fault and fault[0] == "trickle":
            self.head(200, len(body), [("ETag", tag)])
            for byte in body:
                if STOP.wait(0.2):
                    break
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
        else:
            self.send_file(body, tag, honour_range=not (fault and fault[0] == "norange"))


HOP_BY_HOP = {"connection", "keep-alive", "proxy-connection", "proxy-authorization", "transfer-encoding", "te",
              "upgrade"}


class Proxy(http.server.BaseHTTPRequestHandler):
    """Forwards to loopback servers only, logging the absolute address asked for."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        log("proxy.log", self.path)
        url = urllib.parse.urlsplit(self.path)
        if url.scheme != "http" or url.hostname not in ("127.0.0.1", "localhost"):
            self.send_response(403)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return
        upstream = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=10)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
        upstream.request("GET", url.path + ("?" + url.query if url.query else ""), headers=headers)
        answer = upstream.getresponse()
        try:
            body = answer.read()
        except http.client.IncompleteRead as cut:
            body = cut.partial  # passed on as cut as it came: the length as announced, then the close
        self.send_response(answer.status)
        for key, value in answer.getheaders():
            if key.lower() not in HOP_BY_HOP:
                self.send_header(key, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True
        upstream.close()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    origin = Server(("127.0.0.1", 0), Origin)
    proxy = Server(("127.0.0.1", 0), Proxy)
    servers = [origin, proxy]
    if len(sys.argv) > 3:
        os.makedirs(os.path.join(DIR, "served"), exist_ok=True)
        os.makedirs(os.path.join(DIR, "faults"), exist_ok=True)
        servers.append(Server(("127.0.0.1", int(sys.argv[3])), Folder))
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports = os.path.join(DIR, "ports")
    with open(ports + ".part", "w") as f:
        f.write("%d %d\n" % (origin.server_address[1], proxy.server_address[1]))
    os.replace(ports + ".part", ports)
    signal.signal(signal.SIGTERM, lambda *_: STOP.set())
    STOP.wait(LIFETIME)
    STOP.set()
    time.sleep(0.3)


main()
