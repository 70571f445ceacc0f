#!/usr/bin/env python3
"""Serves the web build (build-web/site) on 127.0.0.1 only, as ./play --web does.

    tools/web/serve.py SITE_DIR [--port N]

Port 0 takes a free one. The address goes to stdout once the server listens
("serving http://127.0.0.1:PORT/"). Every response is sent as a site must send
the game: cross-origin isolated (the game's threads share memory, which the
browser allows only then), never cached stale (revalidated each load), and
compressed with gzip for a browser that takes it (the game's files are made
once, then kept compressed in memory while they do not change).
"""

import argparse
import gzip
import http.server
import os
import sys
import threading

COMPRESSED = {'.html', '.js', '.css', '.wasm', '.data', '.json', '.txt', '.svg'}
TYPES = {'.wasm': 'application/wasm', '.data': 'application/octet-stream', '.js': 'text/javascript'}


class Handler(http.server.SimpleHTTPRequestHandler):
    cache = {}  # path -> (mtime_ns, size, gzipped bytes)
    lock = threading.Lock()
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def gzipped(self, path, stat):
        key = (stat.st_mtime_ns, stat.st_size)
        with self.lock:
            hit = self.cache.get(path)
            if hit and hit[0] == key:
                return hit[1]
        with open(path, 'rb') as f:
            data = gzip.compress(f.read(), compresslevel=9, mtime=0)
        with self.lock:
            self.cache[path] = (key, data)
        return data

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not accepts or os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        etag = '"%x-%x"' % (stat.st_mtime_ns, stat.st_size)
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.end_headers()
            return None
        body = self.gzipped(path, stat)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('ETag', etag)
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return _Body(body)

    def log_message(self, fmt, *args):
        if os.environ.get('LAPTAP_SERVE_LOG'):
            super().log_message(fmt, *args)


class _Body:
    """A response body that copyfile can read, from memory."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def read(self, n=-1):
        end = len(self.data) if n < 0 else self.at + n
        chunk, self.at = self.data[self.at:end], min(end, len(self.data))
        return chunk

    def close(self):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8000)
    opts = parser.parse_args()
    if not os.path.isfile(os.path.join(opts.site, 'index.html')):
        sys.exit('serve.py: %s holds no index.html: build the web version first (./play --web)' % opts.site)
    if not 0 <= opts.port <= 65535:
        sys.exit('serve.py: --port %d: expected 0 to 65535' % opts.port)
    site = os.path.abspath(opts.site)

    def handler(*args, **kwargs):
        return Handler(*args, directory=site, **kwargs)

    try:
        server = http.server.ThreadingHTTPServer(('127.0.0.1', opts.port), handler)
    except OSError as e:
        sys.exit('serve.py: cannot listen on 127.0.0.1:%d (%s)' % (opts.port, e.strerror))
    server.daemon_threads = True
    print('serving http://127.0.0.1:%d/' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
