#!/usr/bin/python3
"""Starts a program for every connection to a loopback port, with the connection as the
program's standard input and output, as inetd would (sshd -i, telnetd).

Usage: inetd.py [--once] -- PROGRAM [ARGS...]
Listens on a port the system chooses and prints it as line 1 of its output once it
accepts connections. The programs' standard error is this script's. The script ends
when it is stopped or its parent ends; the programs still running then are stopped
with it.
  --once   serve one connection and end when its program ends
"""
import argparse
import os
import selectors
import signal
import socket
import subprocess

ap = argparse.ArgumentParser()
ap.add_argument("--once", action="store_true")
ap.add_argument("command", nargs=argparse.REMAINDER)
args = ap.parse_args()
command = args.command[1:] if args.command[:1] == ["--"] else args.command
if not command:
    ap.error("no program given")

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(16)
print(srv.getsockname()[1], flush=True)

children = []


def stop(*_):
    for c in children:
        if c.poll() is None:
            c.terminate()
    for c in children:
        try:
            c.wait(timeout=3)
        except subprocess.TimeoutExpired:
            c.kill()
    os._exit(0)


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)

parent = os.getppid()
sel = selectors.DefaultSelector()
sel.register(srv, selectors.EVENT_READ)

while True:
    if os.getppid() != parent:
        stop()
    for _ in sel.select(timeout=0.5):
        conn, _ = srv.accept()
        child = subprocess.Popen(command, stdin=conn, stdout=conn, close_fds=True)
        conn.close()
        children.append(child)
        if args.once:
            child.wait()
            stop()
    children = [c for c in children if c.poll() is None]
