"""Measures start-up inside the private namespace that bench/startup/run made.

For each browser and run: start it under a fresh Xvfb, note when the first connection to the
site host (port 443 on 127.0.0.1) arrives, wait until the processes are idle, and sum the PSS of
the started process and all its descendants from /proc/<pid>/smaps_rollup.
"""

import argparse
import os
import signal
import socket
import statistics
import subprocess
import tempfile
import threading
import time

IDLE_SECONDS = 6.0
GIVE_UP_SECONDS = 60.0


def setup_namespace(site_host):
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/tmp"], check=True)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # getaddrinfo's AI_ADDRCONFIG, which GLib's resolver uses, offers no IPv4 results while
    # 127.0.0.1 is the only IPv4 address; a second loopback address counts as configured.
    subprocess.run(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"], check=True)
    hosts = tempfile.NamedTemporaryFile("w", delete=False, prefix="bench-hosts-")
    hosts.write(f"127.0.0.1 localhost {site_host}\n::1 localhost\n")
    hosts.close()
    subprocess.run(["mount", "--bind", hosts.name, "/etc/hosts"], check=True)


class FirstConnection:
    """Listens on 127.0.0.1:443 and records when each connection arrives."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 443))
        self.sock.listen(16)
        self.arrived = None
        self.event = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def reset(self):
        self.arrived = None
        self.event.clear()

    def _serve(self):
        while True:
            conn, _ = self.sock.accept()
            if self.arrived is None:
                self.arrived = time.monotonic()
                self.event.set()
            conn.close()


def start_xvfb():
    # /tmp is private to this namespace, so display :1 and its lock file are ours alone.
    display = ":1"
    # -noreset: the polling below must not make the server reset under the browser's feet.
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                             "-noreset"],
                            stderr=subprocess.DEVNULL)
    for _ in range(200):
        if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return xvfb, display
        time.sleep(0.05)
    raise RuntimeError("Xvfb did not start")


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(command, env, listener):
    listener.reset()
    xvfb, display = start_xvfb()
    try:
        started = time.monotonic()
        proc = subprocess.Popen(command, env={**env, "DISPLAY": display},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        if not listener.event.wait(GIVE_UP_SECONDS):
            raise RuntimeError(f"{command[0]}: no request reached the site host")
        first_request = listener.arrived - started
        time.sleep(IDLE_SECONDS)
        pids = descendants(proc.pid)
        pss = pss_kib(pids)
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)
        return first_request, pss, len(pids)
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--site-host", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--page", required=True)
    args = parser.parse_args()

    setup_namespace(args.site_host)
    listener = FirstConnection()
    data_home = tempfile.mkdtemp(prefix="bench-data-")
    env = {**os.environ, "XDG_DATA_HOME": data_home, "XDG_CACHE_HOME": data_home + "/cache"}
    page = "file://" + os.path.abspath(args.page)
    subjects = [
        ("ventarol", [os.path.abspath(args.program)], env),
        ("ventarol, DMA-BUF renderer off", [os.path.abspath(args.program)],
         {**env, "WEBKIT_DISABLE_DMABUF_RENDERER": "1"}),
        ("surf", ["surf", page], env),
    ]
    results = {}
    for name, command, subject_env in subjects:
        rows = [measure(command, subject_env, listener) for _ in range(args.runs)]
        results[name] = (statistics.median(r[0] for r in rows),
                         statistics.median(r[1] for r in rows), rows[-1][2])

    print(f"median of {args.runs} runs; PSS after {IDLE_SECONDS:.0f} s idle")
    print(f"{'':34} {'first request':>14} {'PSS (MiB)':>10} {'processes':>10}")
    for name, (first, pss, count) in results.items():
        print(f"{name:34} {first * 1000:11.0f} ms {pss / 1024:10.1f} {count:10d}")
    ours, surf = results["ventarol"], results["surf"]
    print(f"ratio ventarol/surf: first request {ours[0] / surf[0]:.2f}, PSS {ours[1] / surf[1]:.2f}")


if __name__ == "__main__":
    main()
