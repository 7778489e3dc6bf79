"""The article board of fakebbs.py: a list of articles read page by page.

Options (fakebbs.py --board k=v,...):
  kind=0|1        0: the list header 【板主 and the prompts 瀏覽 / 閱讀文章;
                  1: the list header 编号 (GB2312) and the prompts 下面還有 / 閱讀文章 (Big5)
  articles=N      entries on the list (default 5)
  pages=P         pages of each article (default 3; 23 rows a page on a 24-row screen)
  last=clear|scroll|far|overlap   how the last page arrives (default clear)
  split=MS        a page comes in two writes MS apart, the second without clearing
  stall=I         article I (1-based) never answers after its first page
  close=I         the board hangs up after article I's first page
  zmodem=PATH     0x19 "y" CR CR sends the file PATH with lrzsz's sz
  zhold=KB        after KB kilobytes of sz's stream the board passes on no more of it until
                  the client cancels (five CANs) or sz has ended (stamped "ZHOLD <bytes>"), so
                  a transfer is still under way whenever the client or the test cuts it short
  subject=S       "/" search: the entries whose title holds S (entries 1, 3, 5 by default)
  text=gb         the articles' lines and the list's titles in GB2312 (a simplified-Chinese board)
  more=gb         kind 0's page prompt is the GB2312 浏览 (the last page's stays Big5)
  hold=P          the key asking for page P of an article is held (logged "HOLD"), and every
                  key after it, until the command "go"; once a connection
Keys: ESC OA / ESC OB (or ESC [A / ESC [B) move the cursor on the list; CR opens the
entry; in an article ESC OC or a blank pages on and ESC OD goes back to the list.
"""
import subprocess
import time

ESC = b"\x1b"
B5 = lambda t: t.encode("cp950")
GB = lambda t: t.encode("gb2312")


def at(row, col=0):
    return b"\x1b[%d;%dH" % (row + 1, col + 1)


class Board:
    def __init__(self, conn, opts):
        self.c, self.o = conn, opts
        self.kind = int(opts.get("kind", "0"))
        self.count = int(opts.get("articles", "5"))
        self.pages = int(opts.get("pages", "3"))
        self.last = opts.get("last", "clear")
        self.split = int(opts.get("split", "0"))
        self.stall = int(opts.get("stall", "0"))
        self.hangup = int(opts.get("close", "0"))
        self.zmodem = opts.get("zmodem", "")
        self.text = GB if opts.get("text") == "gb" else B5
        self.more_gb = opts.get("more") == "gb"
        self.hold = int(opts.get("hold", "0"))
        self.cur = 1               # the entry under the cursor
        self.reading = 0           # the article being read, 0 on the list
        self.page = 0
        self.silent = False

    def title(self, i):
        t = "Title %d%s" % (i, " same" if i % 2 else "")
        return ("简体标题%d%s" % (i, " same" if i % 2 else "")) if self.text is GB else t

    def line(self, article, n):
        """Line n (1-based) of an article, coloured every third line."""
        text = self.text("第%d篇 第%d行 " % (article, n)) + b"text"
        return (b"\x1b[1;33m" + text + b"\x1b[m") if n % 3 == 0 else text

    def row_of(self, i):
        return 2 + i

    def list_screen(self):
        head = (B5("【板主:sysop】  測試板") if self.kind == 0 else GB("版主: sysop  测试版"))
        number = B5("  編號  日期  作者      標題") if self.kind == 0 else GB("  编号  日期  作者      标题")
        out = ESC + b"[H" + ESC + b"[2J" + head + at(2) + number
        for i in range(1, self.count + 1):
            out += at(self.row_of(i)) + b"  %4d 12/16 author    " % i + self.text(self.title(i))
        out += at(23) + B5("[←]離開 [→]閱讀 [Ctrl-P]發表文章")
        return out + at(self.row_of(self.cur))

    def prompt(self, last):
        if last:
            return B5(" 閱讀文章  (R)回信 (y)回應")
        if self.kind == 0 and self.more_gb:
            return GB(" 浏览 P.%d " % self.page)
        return B5(" 瀏覽 P.%d " % self.page) if self.kind == 0 else B5("下面還有喔 (%d%%)" % (self.page * 30))

    def before(self, p):
        """Lines shown on the pages before page p."""
        return 0 if p == 1 else 23 + 22 * (p - 2)

    def expected(self, article):
        """The article's lines a capture takes, in order (blank rows of a last page left out)."""
        n = self.before(self.pages) + (23 if self.pages == 1 else
                                       {"clear": 16, "scroll": 3, "far": 3, "overlap": 15}[self.last])
        return [self.line(article, i) for i in range(1, n + 1)]

    def page_screen(self):
        a, p = self.reading, self.page
        b = self.before(p)
        last = p == self.pages
        cls = ESC + b"[H" + ESC + b"[2J"
        if p == 1:
            out = cls + b"".join(at(r) + self.line(a, r + 1) for r in range(23))
        elif not last or self.last == "clear":
            n = 22 if not last else 16
            out = cls + at(0) + self.line(a, b) + b"".join(at(r + 1) + self.line(a, b + 1 + r) for r in range(n))
        elif self.last in ("scroll", "far"):
            out = (ESC + b"[1025;1H" if self.last == "far" else b"") + b"\r\n\n\n"
            out += b"".join(at(20 + r) + ESC + b"[K" + self.line(a, b + 1 + r) for r in range(3))
            return out + at(23) + ESC + b"[K" + self.prompt(True)
        else:
            o = 2 if self.kind == 0 else 3
            out = cls + b"".join(at(r) + self.line(a, b - o + 1 + r) for r in range(o))
            out += b"".join(at(o + r) + self.line(a, b + 1 + r) for r in range(15))
        return out + at(23) + self.prompt(last)

    def show(self, data):
        if self.split and len(data) > 200:
            half = len(data) // 2
            self.c.send(data[:half])
            self.c.stamp("SEND %d" % half)
            self.c.idle(self.split)
            self.c.send(data[half:])
        else:
            self.c.send(data)

    def holds(self, k):
        """Whether k is the held page key (once a connection, until "go")."""
        if not self.hold or not self.reading or k not in (b"\x1bOC", b" ") or self.page + 1 != self.hold:
            return False
        self.hold = 0
        self.c.held = True
        self.c.stamp("HOLD")
        return True

    def key(self, k):
        if self.silent:
            return
        if self.reading == 0:
            if k in (b"\x1bOB", b"\x1b[B") and self.cur < self.count:
                self.cur += 1
                self.c.send(at(self.row_of(self.cur)))
            elif k in (b"\x1bOA", b"\x1b[A") and self.cur > 1:
                self.cur -= 1
                self.c.send(at(self.row_of(self.cur)))
            elif k == b"\r":
                self.reading, self.page = self.cur, 1
                self.show(self.page_screen())
                if self.cur == self.hangup:
                    self.c.closed = True
                    self.c.sock.close()
                if self.cur == self.stall:
                    self.silent = True
            elif k.startswith(b"/"):
                self.search(k)
            elif k == b"\x19y\r\r" and self.zmodem:
                self.send_zmodem()
        else:
            if k in (b"\x1bOC", b" ") and self.page < self.pages:
                self.page += 1
                self.show(self.page_screen())
            elif k == b"\x1bOD":
                self.reading = 0
                self.c.send(self.list_screen())

    def search(self, k):
        word = self.o.get("subject", "same").encode()
        for i in range(self.cur + 1, self.count + 1):
            if word in self.text(self.title(i)):
                self.cur = i
                break
        self.c.send(at(self.row_of(self.cur)))

    def send_zmodem(self):
        """sz over the link: its 0xFF bytes doubled for telnet, the client's bytes fed to it."""
        p = subprocess.Popen(["sz", "-q", self.zmodem], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        import threading

        hold = int(self.o.get("zhold", "0")) * 1024
        resume = threading.Event()

        def pump():
            passed = 0
            while True:
                b = p.stdout.read1(4096)
                if not b:
                    break
                if hold and passed >= hold and not resume.is_set():
                    self.c.stamp("ZHOLD %d" % passed)
                    resume.wait()
                self.c.send(b.replace(b"\xff", b"\xff\xff"))
                passed += len(b)
        t = threading.Thread(target=pump, daemon=True)
        t.start()
        self.c.stamp("SZ %d" % p.pid)
        self.zproc = p
        tail = b""   # the end of what the client sent before, for a cancel split over reads
        while p.poll() is None and not self.c.closed:
            self.c.read(0.05)
            got, self.c.buf = bytes(self.c.buf), bytearray()
            if got:
                if b"\x18" * 5 in tail + got:   # five CANs: the client cancels
                    resume.set()
                tail = (tail + got)[-4:]
                try:
                    p.stdin.write(got)
                    p.stdin.flush()
                except OSError:
                    break
        resume.set()
        t.join(2)
        self.c.stamp("SZEND %s" % p.returncode)
        self.c.send(self.list_screen())  # the board is back on its list, as after any command


# Keys the client sends, longest first.
KEYS = [b"\x19y\r\r", b"\x1bOA", b"\x1bOB", b"\x1bOC", b"\x1bOD", b"\x1b[A", b"\x1b[B", b"\r", b" "]


def play(conn, opts):
    b = Board(conn, opts)
    conn.send(b.list_screen())
    end = time.monotonic() + float(opts.get("life", "120"))
    while not conn.closed and time.monotonic() < end:
        conn.read(0.05)
        while conn.buf and not getattr(conn, "held", False):
            data = bytes(conn.buf)
            if data.startswith(b"/"):
                if b"\x0b" not in data:
                    break
                cut = data.index(b"\x0b") + 1
                conn.buf = bytearray(data[cut:])
                b.key(data[:cut])
                continue
            for k in KEYS:
                if data.startswith(k):
                    if b.holds(k):
                        break  # it stays first in the buffer until "go"
                    conn.buf = bytearray(data[len(k):])
                    b.key(k)
                    break
            else:
                if data == b"\x19" or data == b"\x19y" or data == b"\x19y\r" or data == b"\x1b" or (
                        data.startswith(b"\x1b") and len(data) < 3):
                    break  # a key not yet whole
                conn.buf = bytearray(data[1:])  # anything else is dropped
