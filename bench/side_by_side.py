#!/usr/bin/env python3
"""Whole clients side by side against one fake IRC server on a free loopback port.

For each client and run: the start-up time to its first visible window, the resident memory
once it has connected and joined one channel and sat idle, the rate at which it takes a flood of
channel lines (timed from the flood's first byte to the answer to a PING written after its last
line), and the process's peak memory.

    xvfb-run -a bench/side_by_side.py --runs 3 tarvex2=build/app/tarvex2 hexchat=/usr/bin/hexchat

Needs a display (xvfb-run) and xdotool. Prints one row per run and the median per client.
"""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

IDLE_SECONDS = 3.0
NOBODY = 65534


def memory_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def prepare_home(kind, home, port):
    """The client's settings folder and the command that starts it connecting to port."""
    address = f"irc://127.0.0.1:{port}/"
    env = dict(os.environ)
    if kind == "tarvex2":
        with open(os.path.join(home, "tarvex2.ini"), "w", newline="\r\n") as ini:
            ini.write(f"[CLIENT]\nNICKNAME=bench\nRETRIES=0\n[IDENTD]\nPORT={free_port()}\n")
        env["TARVEX_HOME"] = home
        return [address], env
    if kind == "hexchat":
        with open(os.path.join(home, "hexchat.conf"), "w") as conf:
            conf.write("irc_nick1 = bench\nirc_nick2 = bench_\nirc_nick3 = bench__\n"
                       "irc_user_name = bench\nirc_real_name = bench\ngui_slist_skip = 1\n"
                       "identd_server = 0\ndcc_auto_recv = 0\n")
        return ["-d", home, address], env
    raise SystemExit(f"unknown client kind: {kind}")


def visible_window(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


class Peer:
    """The client's connection: a reader thread answers its PINGs and notes our PONG."""

    def __init__(self, conn):
        self.conn = conn
        self.nick = None
        self.registered = threading.Event()
        self.ponged = threading.Event()
        self.pong_token = None
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        pending = b""
        while True:
            try:
                data = self.conn.recv(65536)
            except OSError:
                return
            if not data:
                return
            pending += data
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                words = raw.strip().decode("utf-8", "replace").split(" ")
                command = words[0].upper() if words else ""
                if command == "NICK" and len(words) > 1 and self.nick is None:
                    self.nick = words[1].lstrip(":")
                elif command == "USER":
                    self.registered.set()
                elif command == "PING":
                    self.send(f":fake PONG fake :{' '.join(words[1:]).lstrip(':')}\r\n")
                elif command == "PONG" and self.pong_token and self.pong_token in raw.decode("utf-8", "replace"):
                    self.ponged.set()

    def send(self, text):
        self.conn.sendall(text.encode() if isinstance(text, str) else text)


def welcome(peer):
    nick = peer.nick or "bench"
    peer.send(f":fake 001 {nick} :Welcome to the fake network {nick}\r\n"
              f":fake 002 {nick} :Your host is fake\r\n"
              f":fake 003 {nick} :This server was created today\r\n"
              f":fake 004 {nick} fake 1.0 iow ovimntklb\r\n"
              f":fake 005 {nick} PREFIX=(ov)@+ CHANTYPES=# NETWORK=Fake :are supported by this server\r\n"
              f":fake 375 {nick} :- fake Message of the Day -\r\n"
              f":fake 372 {nick} :- nothing to see\r\n"
              f":fake 376 {nick} :End of MOTD command\r\n"
              f":{nick}!b@localhost JOIN :#flood\r\n"
              f":fake 353 {nick} = #flood :@{nick} " + " ".join(f"user{i}" for i in range(40)) + "\r\n"
              f":fake 366 {nick} #flood :End of NAMES list\r\n")


def flood_chunks(lines):
    chunk = []
    for n in range(lines):
        chunk.append(f":user{n % 40}!u@host PRIVMSG #flood :flood line number {n} with a little text after it\r\n")
        if len(chunk) == 1000:
            yield "".join(chunk).encode()
            chunk = []
    if chunk:
        yield "".join(chunk).encode()


def run_once(kind, program, lines):
    home = tempfile.mkdtemp(prefix=f"sbs-{kind}-")
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    arguments, env = prepare_home(kind, home, port)
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="sbs-run-")
    env["HOME"] = home
    command = [program] + arguments
    if os.geteuid() == 0:
        # As an ordinary user: a client may stop at a warning about running as root.
        if "XAUTHORITY" in env:
            shutil.copy(env["XAUTHORITY"], os.path.join(home, ".Xauthority"))
            env["XAUTHORITY"] = os.path.join(home, ".Xauthority")
        for folder in (home, env["XDG_RUNTIME_DIR"]):
            for root, dirs, files in os.walk(folder):
                for name in [root] + [os.path.join(root, f) for f in dirs + files]:
                    os.chown(name, NOBODY, NOBODY)
        command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + command
    started = time.monotonic()
    client = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {}
    try:
        deadline = started + 20
        while not visible_window(client.pid):
            if time.monotonic() > deadline:
                raise RuntimeError("no window within 20 s")
            time.sleep(0.005)
        result["startup_ms"] = (time.monotonic() - started) * 1000
        listener.settimeout(20)
        conn, _ = listener.accept()
        peer = Peer(conn)
        if not peer.registered.wait(20):
            raise RuntimeError("the client did not register")
        welcome(peer)
        time.sleep(IDLE_SECONDS)
        result["idle_mb"] = memory_kb(client.pid, "VmRSS") / 1024
        peer.pong_token = "floodend"
        # Built before the clock starts: the rate is the client's, not the time Python takes to format lines.
        chunks = list(flood_chunks(lines))
        flood_started = time.monotonic()
        for chunk in chunks:
            peer.send(chunk)
        peer.send(":fake PING :floodend\r\n")
        if not peer.ponged.wait(300):
            raise RuntimeError("no answer to the PING after the flood")
        result["lines_per_s"] = lines / (time.monotonic() - flood_started)
        result["peak_mb"] = memory_kb(client.pid, "VmHWM") / 1024
    finally:
        client.send_signal(signal.SIGTERM)
        try:
            client.wait(5)
        except subprocess.TimeoutExpired:
            client.kill()
            client.wait()
        listener.close()
        shutil.rmtree(home, ignore_errors=True)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--lines", type=int, default=100000)
    parser.add_argument("clients", nargs="+",
                        help="kind=program, kind one of tarvex2, hexchat, with an optional label: kind:label=program")
    options = parser.parse_args()
    with open("/proc/loadavg") as load:
        print("load average:", " ".join(load.read().split()[:3]))
    fields = ["startup_ms", "idle_mb", "lines_per_s", "peak_mb"]
    medians = {}
    for run in range(options.runs):
        for client in options.clients:
            name, _, program = client.partition("=")
            kind = name.partition(":")[0]
            result = run_once(kind, program or shutil.which(kind), options.lines)
            print(f"{name:8} run {run + 1}: start-up {result['startup_ms']:.0f} ms, idle {result['idle_mb']:.1f} MB, "
                  f"{result['lines_per_s']:.0f} lines/s, peak {result['peak_mb']:.1f} MB", flush=True)
            for field in fields:
                medians.setdefault(name, {}).setdefault(field, []).append(result[field])
    for name, values in medians.items():
        print(f"{name:8} median: " + ", ".join(f"{field} {statistics.median(v):.1f}" for field, v in values.items()))
    with open("/proc/loadavg") as load:
        print("load average:", " ".join(load.read().split()[:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
