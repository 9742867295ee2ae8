#!/usr/bin/env python3
"""Local HTTP/HTTPS server of the web tests (python3's standard library only).

Usage:
  webfixture.py --routes ROUTES.json --log LOG.jsonl [--root DIR] [--https CERT KEY]...

It listens on 127.0.0.1 only: one HTTP port, and one HTTPS port for each --https
certificate and key, every port picked by the system. Once all listen it prints one
JSON line on standard output:
  {"http": 41234, "https": [41235, 41236]}
It ends when its standard input closes (its parent closed it or ended).

Routes file
-----------
A JSON object, read again at every request, so that a test can change the routes of
a running server (write a new file and rename it over the old one):
  {"root": "/folder/of/fixtures",          optional; else --root
   "routes": [ROUTE, ...]}
The first ROUTE whose "path" equals the request's path (a "path" ending in "*"
matches every path that begins with what precedes the "*") and whose "query" items,
when it has any, all equal the request's query parameters (names compared without
case) gives the answer; a request that no route matches gets a 404.

A ROUTE is an object with:
  "path"      the path it answers;
  "query"     optional object of query parameters that must match;
  "delay"     optional seconds to wait before the headers are sent;
  "headers"   optional object of extra reply headers;
  "status"    optional HTTP status of the answer (200, or 302 for a redirect);
  "type"      optional Content-Type of a file or body (application/octet-stream);
and one kind of answer:
  "file": NAME          the bytes of that file of the fixture folder;
  "body": TEXT          that text, sent as UTF-8; "body_hex": HEX for raw bytes;
  "redirect": PATH      a Location header towards PATH (with its query, if any) on
                        this server, or, with "scheme" ("http" or "https") and
                        "server" (index of an HTTPS port, 0 by default), on another;
  "silent": true        no answer at all: the request is read, then the connection
                        stays open without a byte until the client closes it (60 s
                        at most);
  "cgi": {"program": PATH, "args": [...], "env": {...}}
                        the program runs with that argument list and the CGI
                        variables (REQUEST_METHOD, QUERY_STRING, CONTENT_TYPE,
                        CONTENT_LENGTH, SCRIPT_NAME, PATH_INFO, SERVER_NAME,
                        SERVER_PORT, SERVER_PROTOCOL, GATEWAY_INTERFACE, HTTPS) plus
                        "env", the request body on its standard input; its header
                        lines ("Status:", "Content-Type:", ...) and body are the answer.
  neither               an empty body.
Modifiers of a file, body or cgi answer:
  "basic": {"user": U, "password": P}
                        a 401 with a Basic challenge (realm "velmor") unless the
                        request's Authorization header carries exactly those
                        credentials;
  "stall": {"send": N, "seconds": S}
                        the headers with the whole answer's Content-Length, its
                        first N bytes, S seconds of silence, then the connection
                        is closed without the rest.

Log
---
One JSON object per request, on a line of its own, written as soon as the request
has been read (before any delay):
  {"scheme": "http", "port": 41234, "method": "GET", "path": "/a", "query": "x=1",
   "headers": [["Host", "127.0.0.1:41234"], ...], "body": "<hex>", "time": 5123.25}
Header values are the bytes received, read as Latin-1. "time" is the server's monotonic
clock in seconds when the request was read: only differences between entries mean
anything (a test can tell from them how many requests were on the server at once).
"""

import argparse
import base64
import http.server
import json
import os
import select
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


class Fixture:
    """What every server and handler shares: the routes file, the log, the ports."""

    def __init__(self, routes, log, root):
        self.routes_path = routes
        self.root = root
        self.log_lock = threading.Lock()
        self.log = open(log, "a", encoding="utf-8")
        self.http_port = 0
        self.https_ports = []

    def routes(self):
        with open(self.routes_path, encoding="utf-8") as f:
            doc = json.load(f)
        return doc.get("root", self.root), doc.get("routes", [])

    def write_log(self, entry):
        line = json.dumps(entry, ensure_ascii=True)
        with self.log_lock:
            self.log.write(line + "\n")
            self.log.flush()


def route_matches(route, path, params):
    want = route.get("path", "")
    if want.endswith("*"):
        if not path.startswith(want[:-1]):
            return False
    elif want != path:
        return False
    lowered = {k.lower(): v for k, v in params.items()}
    for name, value in route.get("query", {}).items():
        if lowered.get(name.lower()) != value:
            return False
    return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30  # an idle connection is dropped after this many seconds

    def log_message(self, *args):
        pass  # requests go to the JSON log only

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError, socket.timeout, BrokenPipeError):
            self.close_connection = True

    def answer(self):
        fixture = self.server.fixture
        split = urllib.parse.urlsplit(self.path)
        path, query = split.path, split.query
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        fixture.write_log({
            "scheme": self.server.scheme,
            "port": self.server.server_address[1],
            "method": self.command,
            "path": path,
            "query": query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.hex(),
            "time": time.monotonic(),
        })
        self.close_connection = True
        params = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        try:
            root, routes = fixture.routes()
        except (OSError, ValueError) as err:
            return self.send_bytes(500, b"routes file: %s" % str(err).encode(), {})
        route = next((r for r in routes if route_matches(r, path, params)), None)
        if route is None:
            return self.send_bytes(404, b"no route", {"Content-Type": "text/plain"})
        if route.get("delay"):
            time.sleep(float(route["delay"]))
        if route.get("silent"):
            return self.stay_silent()
        if "basic" in route and not self.authorised(route["basic"]):
            return self.send_bytes(401, b"authentication required",
                                   {"WWW-Authenticate": 'Basic realm="velmor"',
                                    "Content-Type": "text/plain"})
        headers = dict(route.get("headers", {}))
        if "redirect" in route:
            headers["Location"] = self.redirect_target(route)
            return self.send_bytes(int(route.get("status", 302)), b"moved", headers)
        status = int(route.get("status", 200))
        if "cgi" in route:
            status, data, cgi_headers = self.run_cgi(route["cgi"], path, query, body)
            headers.update(cgi_headers)
        else:
            headers.setdefault("Content-Type", route.get("type", "application/octet-stream"))
            if "file" in route:
                with open(os.path.join(root, route["file"]), "rb") as f:
                    data = f.read()
            elif "body_hex" in route:
                data = bytes.fromhex(route["body_hex"])
            else:
                data = route.get("body", "").encode("utf-8")
        if "stall" in route:
            return self.send_stalled(status, data, headers, route["stall"])
        return self.send_bytes(status, data, headers)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = answer

    def authorised(self, basic):
        expected = "%s:%s" % (basic.get("user", ""), basic.get("password", ""))
        token = base64.b64encode(expected.encode("utf-8")).decode("ascii")
        return self.headers.get("Authorization", "") == "Basic " + token

    def redirect_target(self, route):
        target = route["redirect"]
        scheme = route.get("scheme")
        if scheme is None:
            return target
        fixture = self.server.fixture
        if scheme == "http":
            port = fixture.http_port
        else:
            port = fixture.https_ports[int(route.get("server", 0))]
        return "%s://127.0.0.1:%d%s" % (scheme, port, target)

    def send_head(self, status, headers, length):
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()

    def send_bytes(self, status, data, headers):
        self.send_head(status, headers, len(data))
        if self.command != "HEAD":
            self.wfile.write(data)
        self.wfile.flush()

    def send_stalled(self, status, data, headers, stall):
        self.send_head(status, headers, len(data))
        self.wfile.write(data[:int(stall.get("send", 0))])
        self.wfile.flush()
        time.sleep(float(stall.get("seconds", 0)))
        # The rest never comes: the connection is closed under the client.
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def stay_silent(self):
        end = time.monotonic() + 60
        while time.monotonic() < end:
            ready, _, _ = select.select([self.connection], [], [], 0.5)
            if ready:
                try:
                    if not self.connection.recv(4096):
                        return  # the client closed the connection
                except (OSError, ssl.SSLError):
                    return

    def run_cgi(self, cgi, path, query, body):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "GATEWAY_INTERFACE": "CGI/1.1",
            "SERVER_PROTOCOL": "HTTP/1.1",
            "SERVER_NAME": "127.0.0.1",
            "SERVER_PORT": str(self.server.server_address[1]),
            "REQUEST_METHOD": self.command,
            "SCRIPT_NAME": path,
            "PATH_INFO": "",
            "QUERY_STRING": query,
            "CONTENT_TYPE": self.headers.get("Content-Type", ""),
            "CONTENT_LENGTH": str(len(body)),
        }
        if self.server.scheme == "https":
            env["HTTPS"] = "on"
        env.update(cgi.get("env", {}))
        done = subprocess.run([cgi["program"]] + list(cgi.get("args", [])), input=body,
                              env=env, capture_output=True, timeout=60)
        out = done.stdout
        cut = min((i for i in (out.find(b"\r\n\r\n"), out.find(b"\n\n")) if i >= 0),
                  default=-1)
        if cut < 0:
            return 500, out + done.stderr, {"Content-Type": "text/plain"}
        head, data = out[:cut], out[cut:].lstrip(b"\r\n")
        status, headers = 200, {}
        for line in head.decode("latin-1").splitlines():
            name, _, value = line.partition(":")
            if name.strip().lower() == "status":
                status = int(value.split()[0])
            elif name.strip():
                headers[name.strip()] = value.strip()
        return status, data, headers


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 256  # many downloaders connect at once

    def __init__(self, fixture, scheme, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.fixture = fixture
        self.scheme = scheme
        self.context = context

    def finish_request(self, request, client_address):
        if self.context is None:
            return super().finish_request(request, client_address)
        # The handshake runs in the request's thread, so that a client that refuses
        # the certificate never holds up the others.
        request.settimeout(10)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            tls.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--root", default=".")
    parser.add_argument("--https", nargs=2, action="append", default=[],
                        metavar=("CERT", "KEY"))
    args = parser.parse_args()

    fixture = Fixture(args.routes, args.log, args.root)
    servers = [Server(fixture, "http")]
    for cert, key in args.https:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        servers.append(Server(fixture, "https", context))
    fixture.http_port = servers[0].server_address[1]
    fixture.https_ports = [s.server_address[1] for s in servers[1:]]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"http": fixture.http_port, "https": fixture.https_ports}), flush=True)
    # Serve until the parent closes our standard input.
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
