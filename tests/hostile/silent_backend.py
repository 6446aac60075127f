# silent_backend.py PORT OUT: the update endpoint behind nginx. Notes each request it reads
# (OUT/backend-request) and when its client goes (OUT/backend-client-left); answers none.
import socket, sys, threading
out = sys.argv[2]
listener = socket.create_server(("127.0.0.1", int(sys.argv[1])))
def hold(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = connection.recv(4096)
        if not piece:
            return
        data += piece
    with open(out + "/backend-request", "w") as f:
        f.write(data.split(b"\r\n", 1)[0].decode())
    while connection.recv(4096):
        pass
    open(out + "/backend-client-left", "w").close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=hold, args=(connection,), daemon=True).start()
