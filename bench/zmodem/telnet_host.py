#!/usr/bin/python3
"""A one-connection telnet host on loopback: inetutils telnetd with a shell in a folder.

Usage: telnet_host.py FOLDER. Prints the port on the first line, serves one
connection, and exits when it ends (or after a time limit)."""
import os
import signal
import socket
import sys
import tempfile

folder = sys.argv[1]
fd, login = tempfile.mkstemp(prefix="zlogin", suffix=".sh")
os.write(fd, ("#!/bin/sh\ncd '%s' || exit 1\nPS1='host$ '\nexport PS1\nexec /bin/sh -i\n" % folder).encode())
os.close(fd)
os.chmod(login, 0o700)

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(1)
print(srv.getsockname()[1], flush=True)
signal.alarm(120)
try:
    conn, _ = srv.accept()
    pid = os.fork()
    if pid == 0:
        for n in (0, 1, 2):
            os.dup2(conn.fileno(), n)
        os.execv("/usr/sbin/telnetd", ["telnetd", "-h", "-E", login])
    conn.close()
    os.waitpid(pid, 0)
finally:
    os.unlink(login)
