# python3 range_server.py FILE PORT_FILE LOG_FILE
#
# Serves FILE at any path on 127.0.0.1, from the start or from the offset of
# a "Range: bytes=N-" request, 64 KiB every 20 ms, so a script can stop a
# download before its end. Each request's Range header ("-" for none) is
# appended to LOG_FILE. The port goes to PORT_FILE once the server listens;
# the server ends when its standard input does.
import http.server
import os
import sys
import threading
import time

path, port_file, log_file = sys.argv[1:4]
with open(path, "rb") as source:
    data = source.read()
CHUNK = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def do_GET(self):
        requested = self.headers.get("Range", "")
        with open(log_file, "a") as log:
            log.write((requested or "-") + "\n")
        start = 0
        if requested.startswith("bytes="):
            start = int(requested[len("bytes="):].split("-")[0] or 0)
        body = data[start:]
        self.send_response(206 if requested else 200)
        if requested:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for offset in range(0, len(body), CHUNK):
                self.wfile.write(body[offset:offset + CHUNK])
                self.wfile.flush()
                time.sleep(0.02)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
with open(port_file + ".part", "w") as port:
    port.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
sys.stdin.read()
server.shutdown()
