#!/usr/bin/python3
"""A small SSH protocol 1.5 server for tests, written from the protocol description.

One connection at a time, password login, a pty and a "shell" that answers a few
commands typed as lines:
  size    prints the pty size and the last window size
  err     writes to stderr
  pieces  prints the sizes of the STDIN_DATA messages since the last "pieces"
  x11     opens an X11 channel and reports the client's refusal
  exit    sends EXITSTATUS and waits for the confirmation and DISCONNECT
Options: --port N (0 picks one; the port is printed as "PORT n"), --password P,
--nopass (user accepted without password), --no3des, --badcrc, --swap (server key
larger than host key), --once.
"""
import argparse, binascii, hashlib, os, socket, struct, sys

from cryptography.hazmat.primitives.asymmetric import rsa, padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

MSG_DISCONNECT, SMSG_PUBLIC_KEY, CMSG_SESSION_KEY, CMSG_USER = 1, 2, 3, 4
CMSG_AUTH_PASSWORD, CMSG_REQUEST_PTY, CMSG_WINDOW_SIZE, CMSG_EXEC_SHELL = 9, 10, 11, 12
SMSG_SUCCESS, SMSG_FAILURE, CMSG_STDIN_DATA, SMSG_STDOUT_DATA = 14, 15, 16, 17
SMSG_STDERR_DATA, SMSG_EXITSTATUS, MSG_CHANNEL_OPEN_FAILURE = 18, 20, 22
SMSG_X11_OPEN, CMSG_EXIT_CONFIRMATION, MSG_IGNORE, MSG_DEBUG = 27, 33, 32, 36


def log(*a):
    print(*a, flush=True)


def crc(data):
    return binascii.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def mpint(n):
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return struct.pack(">H", n.bit_length()) + b


def string(b):
    return struct.pack(">I", len(b)) + b


class Des3:
    """SSH-1 3DES: three single-DES CBC passes, each with its own chain."""

    def __init__(self, key, encrypt):
        ks = [key[0:8], key[8:16], key[16:24]]
        iv = bytes(8)
        des = lambda k: Cipher(algorithms.TripleDES(k), modes.CBC(iv))
        if encrypt:
            self.passes = [des(ks[0]).encryptor(), des(ks[1]).decryptor(), des(ks[2]).encryptor()]
        else:
            self.passes = [des(ks[2]).decryptor(), des(ks[1]).encryptor(), des(ks[0]).decryptor()]

    def run(self, data):
        for p in self.passes:
            data = p.update(data)
        return data


class Conn:
    def __init__(self, sock, opts):
        self.s, self.o = sock, opts
        self.buf = b""
        self.enc = self.dec = None

    def recv_exact(self, n):
        while len(self.buf) < n:
            d = self.s.recv(65536)
            if not d:
                raise EOFError("client closed")
            self.buf += d
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, mtype, data=b""):
        length = len(data) + 5
        pad = 8 - (length % 8)
        body = os.urandom(pad) + bytes([mtype]) + data
        check = crc(body)
        if self.o.badcrc and self.enc:
            check ^= 1
        body += struct.pack(">I", check)
        if self.enc:
            body = self.enc.run(body)
        self.s.sendall(struct.pack(">I", length) + body)

    def recv(self):
        (length,) = struct.unpack(">I", self.recv_exact(4))
        pad = 8 - (length % 8)
        body = self.recv_exact(length + pad)
        if self.dec:
            body = self.dec.run(body)
        if crc(body[:-4]) != struct.unpack(">I", body[-4:])[0]:
            raise ValueError("bad CRC from client")
        mtype, data = body[pad], body[pad + 1:-4]
        if mtype in (MSG_IGNORE, MSG_DEBUG):
            return self.recv()
        return mtype, data


def get_string(data, pos=0):
    (n,) = struct.unpack(">I", data[pos:pos + 4])
    return data[pos + 4:pos + 4 + n], pos + 4 + n


def serve(sock, opts, host_key, server_key):
    c = Conn(sock, opts)
    sock.sendall(b"SSH-1.5-NorvaTestPeer\n")
    line = b""
    while not line.endswith(b"\n"):
        line += c.recv_exact(1)
    log("CLIENT", line.strip().decode(errors="replace"))

    cookie = os.urandom(8)
    hn, sn = host_key.public_key().public_numbers(), server_key.public_key().public_numbers()
    ciphers = 0 if opts.no3des else (1 << 3)
    ciphers |= 1 << 2  # also "announce" another cipher
    auths = 1 << 3     # password
    c.send(SMSG_PUBLIC_KEY, cookie + struct.pack(">I", sn.n.bit_length()) + mpint(sn.e) + mpint(sn.n)
           + struct.pack(">I", hn.n.bit_length()) + mpint(hn.e) + mpint(hn.n)
           + struct.pack(">III", 0, ciphers, auths))
    mtype, data = c.recv()
    if mtype != CMSG_SESSION_KEY:
        log("EXPECTED SESSION_KEY, got", mtype)
        return
    cipher_no, ck = data[0], data[1:9]
    assert ck == cookie, "cookie mismatch"
    (bits,) = struct.unpack(">H", data[9:11])
    nbytes = (bits + 7) // 8
    value = int.from_bytes(data[11:11 + nbytes], "big")
    session_id = hashlib.md5(hn.n.to_bytes((hn.n.bit_length() + 7) // 8, "big")
                             + sn.n.to_bytes((sn.n.bit_length() + 7) // 8, "big") + cookie).digest()
    log("SESSIONID", session_id.hex())
    # The larger key wrapped last, so it unwraps first.
    outer, inner = (host_key, server_key) if hn.n > sn.n else (server_key, host_key)
    size = lambda k: (k.key_size + 7) // 8
    step = outer.decrypt(value.to_bytes(size(outer), "big"), padding.PKCS1v15())
    step = inner.decrypt(step.rjust(size(inner), b"\0"), padding.PKCS1v15())
    step = step.rjust(32, b"\0")
    key = bytes(a ^ b for a, b in zip(step[:16], session_id)) + step[16:]
    log("CIPHER", cipher_no)
    c.enc, c.dec = Des3(key, True), Des3(key, False)
    c.send(SMSG_SUCCESS)

    mtype, data = c.recv()
    if mtype != CMSG_USER:
        log("EXPECTED USER, got", mtype)
        return
    user, _ = get_string(data)
    log("USER", user.decode(errors="replace"))
    if opts.nopass:
        c.send(SMSG_SUCCESS)
    else:
        c.send(SMSG_FAILURE)
        while True:
            mtype, data = c.recv()
            if mtype == MSG_DISCONNECT:
                log("DISCONNECT", get_string(data)[0].decode(errors="replace"))
                return
            if mtype != CMSG_AUTH_PASSWORD:
                c.send(SMSG_FAILURE)
                continue
            pw, _ = get_string(data)
            pw = pw.split(b"\0")[0]  # some clients pad it with NULs, as C strings
            ok = pw.decode(errors="replace") == opts.password
            log("PASSWORD", "ok" if ok else "wrong")
            c.send(SMSG_SUCCESS if ok else SMSG_FAILURE)
            if ok:
                break

    term, rows, cols, winsize = "?", 0, 0, None
    while True:
        mtype, data = c.recv()
        if mtype == CMSG_REQUEST_PTY:
            t, pos = get_string(data)
            term = t.decode(errors="replace")
            rows, cols = struct.unpack(">II", data[pos:pos + 8])
            log("PTY", term, rows, cols)
            c.send(SMSG_SUCCESS)
        elif mtype == CMSG_EXEC_SHELL:
            break
        elif mtype == CMSG_WINDOW_SIZE:
            log("EARLY WINDOW_SIZE")
            winsize = struct.unpack(">II", data[:8])
        else:
            c.send(SMSG_FAILURE)
    c.send(SMSG_STDOUT_DATA, string(b"Welcome term=%s rows=%d cols=%d\r\n" % (term.encode(), rows, cols)))

    pieces, line = [], b""
    while True:
        mtype, data = c.recv()
        if mtype == CMSG_WINDOW_SIZE:
            winsize = struct.unpack(">II", data[:8])
            log("WINDOW_SIZE", *winsize)
            c.send(SMSG_STDOUT_DATA, string(b"winsize rows=%d cols=%d\r\n" % winsize))
            continue
        if mtype == MSG_DISCONNECT:
            log("DISCONNECT", get_string(data)[0].decode(errors="replace"))
            return
        if mtype != CMSG_STDIN_DATA:
            log("UNEXPECTED", mtype)
            continue
        chunk, _ = get_string(data)
        pieces.append(len(chunk))
        line += chunk
        while b"\n" in line or b"\r" in line:
            i = min(x for x in (line.find(b"\n"), line.find(b"\r")) if x >= 0)
            cmd, line = line[:i].strip(), line[i + 1:]
            out = lambda t: c.send(SMSG_STDOUT_DATA, string(t))
            if cmd == b"size":
                out(b"pty rows=%d cols=%d\r\n" % (rows, cols))
            elif cmd == b"err":
                c.send(SMSG_STDERR_DATA, string(b"on-stderr\r\n"))
            elif cmd == b"pieces":
                out(b"pieces=" + ",".join(str(p) for p in pieces[:-1]).encode() + b"\r\n")
                pieces = []
            elif cmd == b"x11":
                c.send(SMSG_X11_OPEN, struct.pack(">I", 7) + string(b"peer"))
                mtype, data = c.recv()
                ok = mtype == MSG_CHANNEL_OPEN_FAILURE and struct.unpack(">I", data[:4])[0] == 7
                out(b"x11-refused-7\r\n" if ok else b"x11-bad-reply\r\n")
            elif cmd == b"exit":
                c.send(SMSG_EXITSTATUS, struct.pack(">I", 0))
                mtype, _ = c.recv()
                log("EXIT_CONFIRMATION" if mtype == CMSG_EXIT_CONFIRMATION else "NO CONFIRMATION")
                mtype, data = c.recv()
                if mtype == MSG_DISCONNECT:
                    log("DISCONNECT", get_string(data)[0].decode(errors="replace"))
                return
            elif cmd:
                out(b"echo:" + cmd + b"\r\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--password", default="secret")
    ap.add_argument("--nopass", action="store_true")
    ap.add_argument("--no3des", action="store_true")
    ap.add_argument("--badcrc", action="store_true")
    ap.add_argument("--swap", action="store_true")
    ap.add_argument("--once", action="store_true")
    opts = ap.parse_args()
    big = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    small = rsa.generate_private_key(public_exponent=65537, key_size=768)
    host_key, server_key = (small, big) if opts.swap else (big, small)
    ls = socket.socket()
    ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ls.bind(("127.0.0.1", opts.port))
    ls.listen(4)
    log("PORT", ls.getsockname()[1])
    while True:
        s, _ = ls.accept()
        try:
            serve(s, opts, host_key, server_key)
        except Exception as e:  # a client that breaks off ends only its connection
            log("ERROR", type(e).__name__, e)
        finally:
            s.close()
            log("CLOSED")
        if opts.once:
            break


if __name__ == "__main__":
    main()
