#!/usr/bin/env python3
"""A forwarding proxy for HTTPS (CONNECT only) on 127.0.0.1:PORT that appends each request line
to LOG. Usage: connect_proxy.py PORT LOG"""
import socket, sys, threading
port, log = int(sys.argv[1]), sys.argv[2]
def pipe(a, b):
    try:
        while (d := a.recv(65536)):
            b.sendall(d)
    except OSError:
        pass
    finally:
        b.close()
def serve(c):
    req = b''
    while b'\r\n\r\n' not in req:
        d = c.recv(4096)
        if not d:
            return c.close()
        req += d
    line = req.split(b'\r\n')[0].decode()
    with open(log, 'a') as f:
        f.write(line + '\n')
    method, target, _ = line.split(' ')
    host, p = target.rsplit(':', 1)
    u = socket.create_connection((host, int(p)))
    c.sendall(b'HTTP/1.1 200 Connection established\r\n\r\n')
    threading.Thread(target=pipe, args=(u, c), daemon=True).start()
    pipe(c, u)
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', port)); s.listen(16)
while True:
    threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()
