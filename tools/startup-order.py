#!/usr/bin/env python3
"""Writes cmake/startup-order.txt: the program's functions that run while it starts, connects,
joins a channel and sits idle, which the link places side by side (cmake/TarvexLayout.cmake).

    xvfb-run -a tools/startup-order.py build/app/tarvex2

Runs the client under valgrind's callgrind against the side-by-side bench's fake server and
lists the functions of the program's own file that ran. Names no longer in the program are
skipped by the linker, so an old list only costs some of the gain; rewrite it after large changes.
"""

import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import side_by_side as bench  # noqa: E402

NAME_DEFINITION = re.compile(r"^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$")


def profile(program, out_file):
    home = tempfile.mkdtemp(prefix="order-")
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(120)
    arguments, env = bench.prepare_home("tarvex2", home, listener.getsockname()[1])
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="order-run-")
    env["HOME"] = home
    client = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-line=no",
                               f"--callgrind-out-file={out_file}", program] + arguments,
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    conn, _ = listener.accept()
    peer = bench.Peer(conn)
    if not peer.registered.wait(120):
        raise SystemExit("the client did not register")
    bench.welcome(peer)
    time.sleep(3 * bench.IDLE_SECONDS)
    client.send_signal(signal.SIGTERM)
    client.wait(120)


def functions_of(profile_file, program):
    """The functions of program that ran."""
    objects, functions, ran = {}, {}, {}
    current_object = None
    with open(profile_file, errors="replace") as lines:
        for line in lines:
            match = NAME_DEFINITION.match(line.rstrip("\n"))
            if not match:
                continue
            kind, ident, name = match.groups()
            table = objects if kind in ("ob", "cob") else functions
            if name:
                table[ident] = name
            if kind == "ob":
                current_object = objects[ident]
            elif kind == "fn" and current_object == program:
                # callgrind marks a function's recursion depth with 'N after its name
                ran.setdefault(re.sub(r"'\d+$", "", functions[ident]), None)
    return list(ran)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    program = os.path.realpath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        out_file = os.path.join(scratch, "callgrind.out")
        profile(program, out_file)
        names = functions_of(out_file, program)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "startup-order.txt")
    with open(target, "w") as order:
        # Sorted, so that a new list differs from the last one by the functions that changed.
        order.write("\n".join(sorted(names)) + "\n")
    print(f"{len(names)} functions written to {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
