#!/usr/bin/python3
"""A scripted bulletin board on loopback, for the terminal's end-to-end tests.

Usage: fakebbs.py [--port N] [--scene NAME] [--charset big5|gb2312] [--user U] [--password P]
Prints the port it listens on (line 1 of its output) once it accepts connections, then one
line per event, each stamped with the milliseconds since its connection was accepted:
    <conn> <ms> CONNECT
    <conn> <ms> TTYPE <name>          the client's terminal type (SB TTYPE IS)
    <conn> <ms> NAWS <cols>x<rows>    the client's window size
    <conn> <ms> RECV <hex>            data bytes received (telnet commands taken out)
    <conn> <ms> LINE <hex>            a whole line the scene waited for (without CR LF)
    <conn> <ms> SEND <hex>            bytes the scene sent
    <conn> <ms> CLOSE
Every connection plays the scene from the start. The board stops when its parent closes
its standard input or kills it. Lines on standard input are commands for every open
connection (each logged as "<conn> <ms> CMD <line>"):
    ring KIND [SENDER [TEXT]]   the kind's message overlay with its bell (boardscreens.py)
    early KIND [SENDER [TEXT]]  the bell alone, then the overlay 300 ms later
    clear KIND                  the overlay's row drawn plain again
    bell                        a bell and nothing else
    bells N                     N bells in one stream, logged once as "BELLS N" when all are sent
    send HEX                    bytes as they are
    silent                      the scene stops sending (it still reads)
    go                          the article board's held keys are answered (--board hold=P)
    close                       the board hangs up

A scene is a list of steps (see SCENES): ("send", bytes), ("sleep", ms), ("line",) waits
for a line from the client, ("idle", ms) keeps reading for a while, ("close",), and
("react", name) answers keys as the named reaction does (see REACTIONS) until the end,
and ("board", options) plays an article board that answers keys (see boardscene.py; the
options come from --board).
Add scenes to SCENES; prompts come from PROMPTS by charset.
"""
import argparse
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import boardscreens as bs  # noqa: E402
import boardscene  # noqa: E402

BOARD_OPTIONS = {}

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TTYPE, NAWS, ECHO, SGA = 24, 31, 1, 3

PROMPTS = {
    "big5": {
        "user": "請輸入代號:".encode("cp950"),
        "password": "請輸入密碼:".encode("cp950"),
        "welcome": "歡迎光臨 測試站".encode("cp950"),
        "article": "這篇文章的密碼是什麼".encode("cp950"),
    },
    "gb2312": {
        "user": "请输入代号:".encode("gb2312"),
        "password": "请输入密码:".encode("gb2312"),
        "welcome": "欢迎光临 测试站".encode("gb2312"),
        "article": "这篇文章的密码是什么".encode("gb2312"),
    },
}


def split(b):
    """Two halves of a prompt, cut inside its last double-byte character."""
    return b[:-2], b[-2:]


def scenes(p):
    greet = [("send", b"\x1b[2J\x1b[H" + p["welcome"] + b"\r\n")]
    login = [("send", p["user"]), ("line",), ("send", p["password"]), ("line",)]
    after = [("send", b"\r\n" + p["welcome"] + b"\r\n"), ("idle", 2500)]
    u1, u2 = split(p["user"])
    w1, w2 = split(p["password"])
    return {
        # the prompts one at a time
        "apart": greet + login + after,
        # both prompts in one write
        "together": greet + [("send", p["user"] + b"\r\n" + p["password"]), ("line",),
                             ("line",)] + after,
        # each prompt cut in two writes, the cut inside a character
        "split": greet + [("send", u1), ("sleep", 150), ("send", u2), ("line",),
                          ("send", w1), ("sleep", 150), ("send", w2), ("line",)] + after,
        # the password prompt comes long after the user name
        "late": greet + [("send", p["user"]), ("line",), ("sleep", 1500),
                         ("send", p["password"]), ("idle", 2500)],
        # after the login, a screen with the word "password" in it
        "second": greet + login + after[:1] + [("sleep", 300),
                                               ("send", p["article"] + b"\r\n" + p["password"]),
                                               ("idle", 2500)],
        # a greeting, then the board hangs up
        "hangup": greet + [("idle", 800), ("close",)],
        # a greeting, then the board keeps listening
        "quiet": greet + [("idle", 60000)],
        # a menu screen; messages come by the stdin commands
        "messages": [("send", bs.main_menu()), ("idle", 60000)],
        # a board list that answers the arrows and Enter
        "nav": [("send", bs.board_list()), ("react", "list")],
        # an article list whose articles are read page by page
        "articles": [("board",)],
    }


def react_list(conn, data):
    """The list screen: arrows move the caret row, Enter opens the article of that row, a
    left arrow goes back to the list."""
    row = conn.state.setdefault("caret", 5)
    i = 0
    while i < len(data):
        if data[i:i + 3] == b"\x1b[A":
            row, i = max(3, row - 1), i + 3
        elif data[i:i + 3] == b"\x1b[B":
            row, i = min(20, row + 1), i + 3
        elif data[i:i + 3] == b"\x1b[D":
            conn.out(bs.board_list(row))
            i += 3
        elif data[i:i + 1] == b"\r":
            conn.out(bs.article("board%02d" % row))
            i += 1
        else:
            i += 1
        conn.out(b"\x1b[%d;1H" % (row + 1))
    conn.state["caret"] = row


REACTIONS = {"list": react_list}


class Conn:
    def __init__(self, sock, number, scene, log):
        self.sock, self.n, self.scene, self.log = sock, number, scene, log
        self.t0 = time.monotonic()
        self.buf = bytearray()      # data bytes not yet taken as lines
        self.cmd = bytearray()      # a telnet command being read
        self.closed = False
        self.silent = False
        self.state = {}             # what a reaction keeps between keys
        self.reaction = None
        self.wlock = threading.Lock()

    def stamp(self, what):
        ms = int((time.monotonic() - self.t0) * 1000)
        self.log("%d %d %s" % (self.n, ms, what))

    def send(self, data):
        with self.wlock:
            self.sock.sendall(data)

    def out(self, data):
        """Scene output: logged, and held back while the board is silent."""
        if self.silent or self.closed:
            return
        self.stamp("SEND " + data.hex())
        try:
            self.send(data)
        except OSError:
            self.closed = True

    def bells(self, count):
        """count bells in 4 KB pieces, logged once when the last is sent (a hex log would be huge)."""
        if self.silent or self.closed:
            return
        try:
            for start in range(0, count, 4096):
                self.send(bs.BEL * min(4096, count - start))
        except OSError:
            self.closed = True
            return
        self.stamp("BELLS %d" % count)

    def command(self, line):
        """A stdin command for this connection."""
        self.stamp("CMD " + line)
        words = line.split(" ", 3)
        what = words[0]
        kind = int(words[1]) if len(words) > 1 and words[1].isdigit() else 0
        sender = words[2] if len(words) > 2 else "alice"
        text = words[3] if len(words) > 3 else "hello there"
        if what == "ring":
            self.out(bs.overlay(kind, sender, text))
        elif what == "early":
            self.out(bs.BEL)
            time.sleep(0.3)
            self.out(bs.overlay(kind, sender, text)[:-1])
        elif what == "clear":
            self.out(bs.cleared(kind))
        elif what == "bell":
            self.out(bs.BEL)
        elif what == "bells" and kind > 0:
            self.bells(kind)
        elif what == "send" and len(words) > 1:
            self.out(bytes.fromhex(words[1]))
        elif what == "silent":
            self.silent = True
        elif what == "go":
            self.held = False
        elif what == "close":
            self.closed = True
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def negotiate(self):
        self.send(bytes([IAC, DO, TTYPE, IAC, DO, NAWS, IAC, WILL, ECHO, IAC, WILL, SGA]))

    def telnet(self, c):
        """c: a whole telnet command (IAC ...)."""
        if len(c) == 3 and c[1] == WILL and c[2] == TTYPE:
            self.send(bytes([IAC, SB, TTYPE, 1, IAC, SE]))
        elif c[1] == SB and len(c) > 4 and c[2] == TTYPE and c[3] == 0:
            self.stamp("TTYPE " + bytes(c[4:-2]).decode("latin-1"))
        elif c[1] == SB and len(c) >= 9 and c[2] == NAWS:
            body = bytes(c[3:-2]).replace(b"\xff\xff", b"\xff")
            self.stamp("NAWS %dx%d" % (body[0] * 256 + body[1], body[2] * 256 + body[3]))

    def feed(self, data):
        """Takes telnet commands out; returns the data bytes."""
        out = bytearray()
        for b in data:
            if self.cmd:
                self.cmd.append(b)
                c = self.cmd
                if len(c) == 2 and c[1] == IAC:
                    out.append(IAC)
                    self.cmd = bytearray()
                elif len(c) == 2 and c[1] not in (SB, WILL, WONT, DO, DONT):
                    self.cmd = bytearray()
                elif len(c) == 3 and c[1] in (WILL, WONT, DO, DONT):
                    self.telnet(bytes(c))
                    self.cmd = bytearray()
                elif c[1] == SB and len(c) >= 4 and c[-2] == IAC and c[-1] == SE:
                    self.telnet(bytes(c))
                    self.cmd = bytearray()
            elif b == IAC:
                self.cmd.append(b)
            else:
                out.append(b)
        return bytes(out)

    def read(self, timeout):
        self.sock.settimeout(max(timeout, 0.001))
        try:
            data = self.sock.recv(4096)
        except socket.timeout:
            return True
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return False
        got = self.feed(data)
        if got:
            self.stamp("RECV " + got.hex())
            self.buf += got
            if self.reaction and not self.silent:
                self.reaction(self, got)
                self.buf = bytearray()
        return True

    def wait_line(self, limit=20.0):
        end = time.monotonic() + limit
        while b"\r\n" not in self.buf and not self.closed and time.monotonic() < end:
            self.read(end - time.monotonic())
        if b"\r\n" in self.buf:
            line, _, rest = bytes(self.buf).partition(b"\r\n")
            self.buf = bytearray(rest)
            self.stamp("LINE " + line.hex())

    def idle(self, ms):
        end = time.monotonic() + ms / 1000.0
        while not self.closed and time.monotonic() < end:
            self.read(end - time.monotonic())

    def run(self):
        self.stamp("CONNECT")
        try:
            self.negotiate()
            self.idle(100)      # the client's answers to the negotiation
            for step in self.scene:
                if self.closed:
                    break
                kind = step[0]
                if kind == "send":
                    self.out(step[1])
                elif kind == "sleep":
                    self.idle(step[1])
                elif kind == "line":
                    self.wait_line()
                elif kind == "idle":
                    self.idle(step[1])
                elif kind == "react":
                    self.reaction = REACTIONS[step[1]]
                    self.idle(120000)
                elif kind == "close":
                    break
                elif kind == "board":
                    boardscene.play(self, BOARD_OPTIONS)
        except OSError:
            pass
        self.stamp("CLOSE")
        try:
            self.sock.close()
        except OSError:
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--scene", default="apart")
    ap.add_argument("--charset", default="big5", choices=sorted(PROMPTS))
    ap.add_argument("--board", default="", help="the article board's options, k=v,k=v")
    args = ap.parse_args()
    for kv in filter(None, args.board.split(",")):
        k, _, v = kv.partition("=")
        BOARD_OPTIONS[k] = v
    table = scenes(PROMPTS[args.charset])
    if args.scene not in table:
        sys.exit("unknown scene %s" % args.scene)
    lock = threading.Lock()

    def log(line):
        with lock:
            print(line, flush=True)

    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", args.port))
    srv.listen(8)
    print(srv.getsockname()[1], flush=True)
    conns = []

    def commands():
        """Standard input: one command a line for the open connections; its end stops the board."""
        for line in sys.stdin:
            line = line.strip()
            if line:
                for c in list(conns):
                    if not c.closed:
                        c.command(line)
        try:
            srv.shutdown(socket.SHUT_RDWR)  # wakes the accept below
        except OSError:
            pass
        srv.close()

    threading.Thread(target=commands, daemon=True).start()
    n = 0
    while True:
        try:
            sock, _ = srv.accept()
        except OSError:
            break
        n += 1
        conn = Conn(sock, n, table[args.scene], log)
        conns.append(conn)
        threading.Thread(target=conn.run, daemon=True).start()


if __name__ == "__main__":
    main()
