#!/usr/bin/python3
"""A second SSH-2 server for tests, on paramiko, offering one algorithm per list: by
default the legacy ones (diffie-hellman-group1-sha1, ssh-dss, 3des-cbc, hmac-sha1);
"--kex NAME" names another key exchange, "--ed25519 FILE" serves that ssh-ed25519 host
key (an OpenSSH private key file) instead of a fresh DSA one, "--ciphers" and "--macs"
name other ciphers and MACs (comma-separated, in the server's order).

Password login ("--password"), optional "--banner TEXT". "--flood N": from the first
login request on, the server sends IGNORE packets of 64 KiB until N bytes have gone or
the login succeeded, printing "flooded K" (KiB) as it goes and "flood done" at the end.
The shell answers lines:
  rekey   the server starts a key re-exchange, then prints "rekeyed"
  global  the server sends a global request wanting a reply; prints the outcome
  x11     the server opens an X11 channel to the client; prints the refusal code
  exit    exit status 3, then the channel closes
  other   echoed as "echo:<line>"
pty and window-change requests are printed as "pty TERM COLSxROWS" / "resize COLSxROWS".
Prints "PORT n" once listening.
"""
import argparse, socket, sys, threading

import paramiko


class Server(paramiko.ServerInterface):
    def __init__(self, opts):
        self.o = opts
        self.events = []
        self.shell = threading.Event()
        self.logged_in = threading.Event()
        self.flooding = False
        self.transport = None

    def get_allowed_auths(self, username):
        return "password"

    def check_auth_none(self, username):
        if self.o.flood and self.transport is not None and not self.flooding:
            self.flooding = True
            threading.Thread(target=self.flood, daemon=True).start()
        return paramiko.AUTH_FAILED

    def check_auth_password(self, username, password):
        if password == self.o.password:
            self.logged_in.set()
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def flood(self):
        sent = 0
        while sent < self.o.flood and not self.logged_in.is_set():
            try:
                self.transport.send_ignore(65536)
            except Exception:
                return
            sent += 65536
            if sent % (256 * 1024) == 0:
                print("flooded", sent // 1024, flush=True)
        print("flood done", flush=True)

    def get_banner(self):
        return (self.o.banner + "\n", "en") if self.o.banner else (None, None)

    def check_channel_request(self, kind, chanid):
        return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    def check_channel_pty_request(self, channel, term, width, height, pw, ph, modes):
        self.events.append(b"pty %s %dx%d" % (term, width, height))
        return True

    def check_channel_shell_request(self, channel):
        self.shell.set()
        return True

    def check_channel_window_change_request(self, channel, width, height, pw, ph):
        channel.send(b"resize %dx%d\r\n" % (width, height))
        return True


def handle(sock, opts):
    t = paramiko.Transport(sock)
    sec = t.get_security_options()
    sec.kex = (opts.kex,)
    sec.key_types = (opts.key.get_name(),)
    sec.ciphers = tuple(opts.ciphers.split(","))
    sec.digests = tuple(opts.macs.split(","))
    t.add_server_key(opts.key)
    server = Server(opts)
    server.transport = t
    t.start_server(server=server)
    chan = t.accept(30)
    if chan is None or not server.shell.wait(30):
        t.close()
        return
    for e in server.events:
        chan.send(e + b"\r\n")
    chan.send(b"ready\r\n")
    buf = b""
    while True:
        data = chan.recv(4096)
        if not data:
            break
        buf += data
        while b"\r" in buf or b"\n" in buf:
            i = min(x for x in (buf.find(b"\r"), buf.find(b"\n")) if x >= 0)
            line, buf = buf[:i].strip(), buf[i + 1:]
            if line == b"rekey":
                t.renegotiate_keys()
                chan.send(b"rekeyed\r\n")
            elif line == b"global":
                r = t.global_request("keepalive@openssh.com", wait=True)
                chan.send(b"global-refused\r\n" if r is None else b"global-accepted\r\n")
            elif line == b"x11":
                try:
                    t.open_x11_channel(("127.0.0.1", 6010))
                    chan.send(b"x11-opened\r\n")
                except paramiko.ChannelException as e:
                    chan.send(b"x11-refused-%d\r\n" % e.code)
            elif line == b"exit":
                chan.send_exit_status(3)
                chan.close()
                t.close()
                return
            elif line:
                chan.send(b"echo:" + line + b"\r\n")
    t.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--password", default="secret")
    ap.add_argument("--banner", default="")
    ap.add_argument("--flood", type=int, default=0)
    ap.add_argument("--kex", default="diffie-hellman-group1-sha1")
    ap.add_argument("--ed25519", default="")
    ap.add_argument("--ciphers", default="3des-cbc")
    ap.add_argument("--macs", default="hmac-sha1")
    opts = ap.parse_args()
    if opts.ed25519:
        opts.key = paramiko.Ed25519Key(filename=opts.ed25519)
    else:
        opts.key = paramiko.DSSKey.generate(1024)
    ls = socket.socket()
    ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ls.bind(("127.0.0.1", 0))
    ls.listen(4)
    print("PORT", ls.getsockname()[1], flush=True)
    while True:
        s, _ = ls.accept()
        threading.Thread(target=handle, args=(s, opts), daemon=True).start()


if __name__ == "__main__":
    main()
