# Serves inetutils telnetd on a loopback port, one daemon per connection, as inetd would.
# Usage: telnetd_serve.py PORT. The login program runs a plain shell with a "$ " prompt.
import os, socket, subprocess, sys, tempfile

login = os.path.join(tempfile.mkdtemp(prefix="norva-term-telnetd-"), "login.sh")
with open(login, "w") as f:
    f.write('#!/bin/sh\nPS1="$ " exec /bin/sh\n')
os.chmod(login, 0o755)

srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", int(sys.argv[1])))
srv.listen(4)
print("ready", flush=True)
children = []
try:
    while True:
        conn, _ = srv.accept()
        children.append(subprocess.Popen(["/usr/sbin/telnetd", "-h", "-E", login],
                                         stdin=conn, stdout=conn, stderr=subprocess.DEVNULL))
        conn.close()
finally:
    for c in children:
        c.kill()
