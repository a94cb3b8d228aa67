#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the update-check tests.

The first element of the request path picks the answer:
  /same/...      the same page every time
  /changing/...  a page that differs at every request
  /empty/...     status 200 without a body
  /endless/...   a body that never ends (until the client goes away)
  anything else  status 404 with a short body
Every GET is appended to the log file as "path<TAB>user agent". The port in use and a port
that was free and is closed again are written, separated by a blank, to the port file.
"""
import argparse
import os
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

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

    def do_GET(self):
        global counter
        with open(Handler.log_path, "a", encoding="utf-8") as log:
            log.write("%s\t%s\r\n" % (self.path, self.headers.get("User-Agent", "")))
        kind = self.path.strip("/").split("/")[0]
        if kind == "same":
            self._body(200, b"<html><body><div>the same page</div></body></html>\r\n")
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
