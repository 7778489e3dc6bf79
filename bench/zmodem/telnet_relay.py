#!/usr/bin/python3
"""lrzsz on both ends of a telnet link: logs in to a telnet host, types a command there,
and runs a local program on the other end of the stream (telnet escapes undone inbound
and applied outbound). Prints the seconds from the command to the local program's end.

Usage: telnet_relay.py PORT REMOTE-COMMAND LOCAL-FOLDER LOCAL-PROGRAM [ARGS...]"""
import os
import select
import socket
import subprocess
import sys
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240

port, remote, folder, local = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
s = socket.create_connection(("127.0.0.1", port))
state = {"iac": False, "verb": 0, "sb": False, "cr": False}


def unescape(data):
    out = bytearray()
    for b in data:
        if state["verb"]:
            s.sendall(bytes([IAC, WONT if state["verb"] == DO else DONT, b]) if state["verb"] in (DO, WILL) else b"")
            state["verb"] = 0
        elif state["sb"]:
            if state["iac"] and b == SE:
                state["sb"] = False
            state["iac"] = b == IAC and not state["iac"]
        elif state["iac"]:
            state["iac"] = False
            if b == IAC:
                out.append(b)
            elif b in (DO, DONT, WILL, WONT):
                state["verb"] = b
            elif b == SB:
                state["sb"] = True
        elif b == IAC:
            state["iac"] = True
        elif state["cr"] and b == 0:
            state["cr"] = False
        else:
            state["cr"] = b == 13
            out.append(b)
    return bytes(out)


carry = b""


def fast_unescape(data):
    """After the login no more commands come: only IAC IAC and CR NUL to undo."""
    global carry
    data = carry + data
    carry = b""
    tail = len(data) - len(data.rstrip(b"\xff"))
    if tail % 2 or data.endswith(b"\r"):
        carry, data = data[-1:], data[:-1]
    return data.replace(b"\xff\xff", b"\xff").replace(b"\r\x00", b"\r")


def escape(data):
    return data.replace(b"\xff", b"\xff\xff").replace(b"\r", b"\r\x00")


seen = b""
deadline = time.time() + 15
while b"host$ " not in seen:
    if time.time() > deadline:
        sys.exit("no prompt")
    seen += unescape(s.recv(65536))
s.sendall(remote.encode() + b"\r\x00")
start = time.time()
proc = subprocess.Popen(local, cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, bufsize=0)
pin, pout = proc.stdin.fileno(), proc.stdout.fileno()
# Each way holds at most BOUND bytes before it stops reading, so neither side outruns
# the other and a queue never grows with the file (bytearray drops its head cheaply).
BOUND = 1 << 20
pending_in, pending_out = bytearray(), bytearray()
while True:
    rd = ([pout] if len(pending_out) < BOUND else []) + ([s] if len(pending_in) < BOUND else [])
    wr = ([pin] if pending_in else []) + ([s] if pending_out else [])
    r, w, _ = select.select(rd, wr, [], 1.0)
    if s in r:
        d = s.recv(262144)
        if not d:
            break
        pending_in += fast_unescape(d)
    if pout in r:
        d = os.read(pout, 262144)
        if not d:
            break
        pending_out += escape(d)
    if pin in w and pending_in:
        try:
            n = os.write(pin, pending_in[:262144])
            del pending_in[:n]
        except BrokenPipeError:
            break
    if s in w and pending_out:
        n = s.send(pending_out)
        del pending_out[:n]
    if proc.poll() is not None and not pending_out:
        break
if pending_out:
    s.sendall(pending_out)
proc.wait()
print("%.3f" % (time.time() - start), flush=True)
time.sleep(0.3)
s.sendall(b"exit\r\x00")
s.close()
sys.exit(proc.returncode)
