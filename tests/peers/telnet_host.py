#!/usr/bin/python3
"""A telnet host on loopback: inetutils telnetd started on each connection, as inetd would.

Usage: telnet_host.py [--port N] [--once] [--folder DIR] [--prompt PS1] [--interactive]
                      [--show-term] [--login]
Prints the port it listens on (the first line of its output) once it accepts connections.
  --port N       listen on N (default: a free port of its own choosing)
  --once         serve one connection and exit when it ends (or after two minutes)
  --folder DIR   the shell starts in DIR
  --prompt PS1   the shell's prompt
  --interactive  run the shell with -i
  --show-term    the login prints "TERM=$TERM" and the tty size before the shell starts,
                 once the client's window size has reached the tty
  --login        the real /bin/login asks "login:" and "Password:" (the other shell options
                 do not apply then)
"""
import argparse
import os
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile

ap = argparse.ArgumentParser()
ap.add_argument("--port", type=int, default=0)
ap.add_argument("--once", action="store_true")
ap.add_argument("--folder")
ap.add_argument("--prompt")
ap.add_argument("--interactive", action="store_true")
ap.add_argument("--show-term", action="store_true")
ap.add_argument("--login", action="store_true")
args = ap.parse_args()

# telnetd starts the login as soon as the terminal type is known and only then asks the
# client for its window size (DO NAWS), so a login that reads the size at once may find the
# tty still at 0 0. The size the login shows is the client's: it waits for the size to reach
# the tty (telnetd's resize of the tty raises SIGWINCH in the login's process group).
WAIT_FOR_SIZE = """
import fcntl, signal, struct, termios
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGWINCH})
while struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8)))[:2] == (0, 0):
    signal.sigwait({signal.SIGWINCH})
"""

script = ["#!/bin/sh"]
if args.show_term:
    script += ['echo "TERM=$TERM"', "/usr/bin/python3 -c %s" % shlex.quote(WAIT_FOR_SIZE), "stty size"]
if args.folder is not None:
    script.append("cd %s || exit 1" % shlex.quote(args.folder))
if args.prompt is not None:
    script += ["PS1=%s" % shlex.quote(args.prompt), "export PS1"]
script.append("exec /bin/sh -i" if args.interactive else "exec /bin/sh")

workdir = tempfile.mkdtemp(prefix="norva-telnetd-")
login = os.path.join(workdir, "login.sh")
with open(login, "w") as f:
    f.write("\n".join(script) + "\n")
os.chmod(login, 0o700)

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", args.port))
srv.listen(1 if args.once else 4)
print(srv.getsockname()[1], flush=True)


def serve(conn):
    cmd = ["/usr/sbin/telnetd", "-h"] if args.login else ["/usr/sbin/telnetd", "-h", "-E", login]
    child = subprocess.Popen(cmd,
                             stdin=conn, stdout=conn, stderr=subprocess.DEVNULL)
    conn.close()
    return child


children = []
try:
    if args.once:
        signal.alarm(120)
        conn, _ = srv.accept()
        serve(conn).wait()
    else:
        while True:
            conn, _ = srv.accept()
            children.append(serve(conn))
finally:
    for c in children:
        c.kill()
    shutil.rmtree(workdir, ignore_errors=True)
