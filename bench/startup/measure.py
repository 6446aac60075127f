"""Measures start-up inside the private namespace that bench/startup/run made.

For each browser and run: start it under a fresh Xvfb, note when the first connection to the
site host (port 443 on 127.0.0.1) arrives and when the screen first shows the start page's text
(the colour of its "entarol", found in the display's pixels), wait until the processes are idle,
and sum the PSS of the started process and all its descendants from /proc/<pid>/smaps_rollup;
note whether the started process itself has libcurl mapped by then.
Subjects run in alternating rounds; the ratios are medians of each round's ratios.
"""

import argparse
import ctypes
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
# The start page's text colour #08d7bd as a 32-bit ZPixmap pixel stores it: blue, green, red.
TEXT_PIXEL = bytes([0xBD, 0xD7, 0x08])
PAINT_POLL_SECONDS = 0.01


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


class FirstPaint:
    """Polls the display's pixels and records when the start page's text first shows."""

    def __init__(self, display, started):
        self.started = started
        self.painted = None
        self.stop = threading.Event()
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _shows_text(self):
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        root = self.x11.XDefaultRootWindow(self.display)
        image = self.x11.XGetImage(self.display, root, 0, 0, 1920, 1080, all_planes, z_pixmap)
        if not image:
            return False
        try:
            # XImage: width, height, xoffset, format, then the data pointer (after padding).
            data = ctypes.cast(image, ctypes.POINTER(ctypes.c_void_p))[2]
            pixels = ctypes.string_at(data, 1920 * 1080 * 4)
        finally:
            self.x11.XDestroyImage(image)
        at = pixels.find(TEXT_PIXEL)
        while at != -1 and at % 4 != 0:
            at = pixels.find(TEXT_PIXEL, at + 1)
        return at != -1

    def _poll(self):
        while not self.stop.is_set():
            if self._shows_text():
                self.painted = time.monotonic() - self.started
                return
            time.sleep(PAINT_POLL_SECONDS)

    def wait(self, seconds):
        self.thread.join(seconds)
        self.stop.set()
        self.thread.join()
        self.x11.XCloseDisplay(self.display)
        if self.painted is None:
            raise RuntimeError("the start page's text never showed")
        return self.painted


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


def maps_libcurl(pid):
    """Whether the process has libcurl mapped (our program loads it only for its own first
    request, which a start without an update command never makes)."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            return "libcurl" in f.read()
    except OSError:
        return False


def measure(command, env, listener):
    listener.reset()
    xvfb, display = start_xvfb()
    try:
        started = time.monotonic()
        proc = subprocess.Popen(command, env={**env, "DISPLAY": display},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        paint = FirstPaint(display, started)
        if not listener.event.wait(GIVE_UP_SECONDS):
            raise RuntimeError(f"{command[0]}: no request reached the site host")
        first_request = listener.arrived - started
        first_paint = paint.wait(GIVE_UP_SECONDS)
        time.sleep(IDLE_SECONDS)
        pids = descendants(proc.pid)
        pss = pss_kib(pids)
        curl = maps_libcurl(proc.pid)
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)
        return first_request, first_paint, pss, len(pids), curl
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
        ("surf", ["surf", page], env),
    ]
    # Alternating rounds: each round runs every subject once, in an order that rotates.
    rows = {name: [] for name, _, _ in subjects}
    for round_index in range(args.runs):
        shift = round_index % len(subjects)
        for name, command, subject_env in subjects[shift:] + subjects[:shift]:
            rows[name].append(measure(command, subject_env, listener))

    print(f"median of {args.runs} alternating rounds; PSS after {IDLE_SECONDS:.0f} s idle")
    print(f"{'':10} {'first request':>14} {'first paint':>12} {'PSS (MiB)':>10} {'processes':>10}")
    for name, _, _ in subjects:
        r = rows[name]
        print(f"{name:10} {statistics.median(x[0] for x in r) * 1000:11.0f} ms"
              f" {statistics.median(x[1] for x in r) * 1000:9.0f} ms"
              f" {statistics.median(x[2] for x in r) / 1024:10.1f} {r[-1][3]:10d}")

    mapped = sum(1 for x in rows["ventarol"] if x[4])
    print(f"ventarol's own process with libcurl mapped once idle: {mapped} of {args.runs} rounds")

    def ratio(index):
        return statistics.median(o[index] / s[index]
                                 for o, s in zip(rows["ventarol"], rows["surf"]))

    print(f"ventarol/surf, median of the rounds' ratios: first request {ratio(0):.2f} "
          f"(target <= 0.75), first paint {ratio(1):.2f} (target <= 0.8), "
          f"PSS {ratio(2):.2f} (target <= 0.7)")


if __name__ == "__main__":
    main()
