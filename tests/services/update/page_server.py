#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the update-check tests.

The first element of the request path picks the answer:
  /same/...            the same page every time
  /changing/...        a page that differs at every request
  /empty/...           status 200 without a body
  /endless/...         a body that never ends (until the client goes away)
  /chunked/...         the same page in chunked transfer coding
  /redirect/N/...      N redirects in a row (N-1 in the next address), then /same/...
  /redirect-to/...     a redirect to the address after "redirect-to/" ("https:..."), as it stands
Misbehaving servers: each holds out for STALL_SECONDS at most, and gives up as soon as the
client goes away, so a test that ends early leaves nothing running here.
  /stall/...           headers announcing 1000 bytes, then nothing
  /trickle/...         100000 bytes announced, then one byte every 2 seconds
  /endless-headers/... a status line and then header lines without end
  /redirect-loop/...   a redirect to the same address, every time
  /short-body/...      100000 bytes announced, 5000 sent, then the connection is closed
  /bad-chunk/...       chunked coding whose second chunk size is not a number
  /cut-chunks/...      chunked coding cut inside a chunk, without the closing chunk
  /big-headers/...     a page after 200 header lines of 1000 bytes each
  anything else        status 404 with a short body
Every GET is appended to the log file as "path<TAB>user agent". The port in use and a port
that was free and is closed again are written, separated by a blank, to the port file.
"""
import argparse
import os
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STALL_SECONDS = 300
SAME_PAGE = b"<html><body><div>the same page</div></body></html>\r\n"

counter_lock = threading.Lock()
counter = 0


class Handler(BaseHTTPRequestHandler):
    log_path = None

    def log_message(self, *args):
        pass

    def _body(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _raw(self, data):
        """Bytes as they stand; False once the client is gone."""
        try:
            self.wfile.write(data)
            self.wfile.flush()
            return True
        except OSError:
            return False

    def _client_gone(self, seconds):
        """Waits up to seconds; True when the client closed its side meanwhile."""
        try:
            readable, _, _ = select.select([self.connection], [], [], seconds)
            if readable:
                return self.connection.recv(4096, socket.MSG_PEEK) == b""
        except OSError:
            return True
        return False

    def _hold(self, step, each):
        """Calls each() every step seconds for STALL_SECONDS, until it or the client gives up."""
        end = time.monotonic() + STALL_SECONDS
        while time.monotonic() < end:
            if self._client_gone(step) or not each():
                break
        self.close_connection = True

    def _redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        global counter
        with open(Handler.log_path, "a", encoding="utf-8") as log:
            log.write("%s\t%s\r\n" % (self.path, self.headers.get("User-Agent", "")))
        parts = self.path.strip("/").split("/")
        kind = parts[0]
        rest = "/".join(parts[1:])
        if kind == "same":
            self._body(200, SAME_PAGE)
        elif kind == "changing":
            with counter_lock:
                counter += 1
                n = counter
            self._body(200, ("<html><body><div>page %d</div></body></html>\r\n" % n).encode())
        elif kind == "empty":
            self._body(200, b"")
        elif kind == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = (b"<div>" + b"x" * 1018 + b"</div>\n") * 64
            try:
                # Bounded all the same, so a client that never stops reading cannot keep it busy.
                for _ in range(4096):
                    self.wfile.write(chunk)
            except OSError:
                pass
            self.close_connection = True
        elif kind == "chunked":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
                      b"Connection: close\r\n\r\n")
            half = len(SAME_PAGE) // 2
            for piece in (SAME_PAGE[:half], SAME_PAGE[half:]):
                self._raw(b"%x\r\n%s\r\n" % (len(piece), piece))
            self._raw(b"0\r\n\r\n")
            self.close_connection = True
        elif kind == "redirect" and len(parts) > 1 and parts[1].isdigit():
            n = int(parts[1])
            tail = "/".join(parts[2:])
            self._redirect("/redirect/%d/%s" % (n - 1, tail) if n > 1 else "/same/" + tail)
        elif kind == "redirect-to":
            self._redirect(self.path.split("/redirect-to/", 1)[1])
        elif kind == "stall":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n")
            self._hold(1.0, lambda: True)
        elif kind == "trickle":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n")
            self._hold(2.0, lambda: self._raw(b"x"))
        elif kind == "endless-headers":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n")
            n = [0]

            def header():
                n[0] += 1
                return self._raw(b"X-Filler-%d: %s\r\n" % (n[0], b"y" * 60))

            self._hold(0.01, header)
        elif kind == "redirect-loop":
            self._redirect(self.path)
        elif kind == "short-body":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n"
                      b"Connection: close\r\n\r\n" + b"<div>" + b"s" * 4990 + b"</div>")
            self.close_connection = True
        elif kind == "bad-chunk":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
                      b"Connection: close\r\n\r\n"
                      b"10\r\n<div>broke</div>\r\nzz\r\nmore text\r\n0\r\n\r\n")
            self.close_connection = True
        elif kind == "cut-chunks":
            self._raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
                      b"Connection: close\r\n\r\n"
                      b"10\r\n<div>broke</div>\r\n400\r\n<div>only the start of a long chunk")
            self.close_connection = True
        elif kind == "big-headers":
            self.send_response(200)
            for i in range(200):
                self.send_header("X-Filler-%d" % i, "z" * 1000)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(SAME_PAGE)))
            self.end_headers()
            self.wfile.write(SAME_PAGE)
        else:
            self._body(404, b"<html>not found</html>\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    Handler.log_path = args.log
    open(args.log, "w").close()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    closed_port = probe.getsockname()[1]
    probe.close()
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d %d\n" % (server.server_address[1], closed_port))
    os.replace(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
