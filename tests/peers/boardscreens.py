"""Board screens for fakebbs.py: rows of (column, text, attribute) cells written with the
board's code page and an SGR writer of its own, the instant-message overlays of the three
board kinds, and screens that answer keys (a list whose Enter opens an article).

An attribute is the terminal's cell word: bits 0-2 foreground, 3 bright, 4-6 background,
7 blink, 12 reverse.
"""
ESC = b"\x1b"
BEL = b"\x07"


def sgr(attr):
    """ESC [ ... m that gives the attribute word from a reset state."""
    parts = ["0"]
    if attr & 0x08:
        parts.append("1")
    if attr & 0x80:
        parts.append("5")
    if attr & 0x1000:
        parts.append("7")
    parts.append("3%d" % (attr & 7))
    parts.append("4%d" % ((attr >> 4) & 7))
    return ESC + ("[" + ";".join(parts) + "m").encode("ascii")


def cells(row, items, codec="cp950"):
    """The bytes that draw (column, text, attribute) items on a row (0-based)."""
    out = b""
    for col, text, attr in items:
        data = text.encode(codec) if isinstance(text, str) else text
        out += ESC + b"[%d;%dH" % (row + 1, col + 1) + sgr(attr) + data
    return out + ESC + b"[m"


def screen(rows, codec="cp950"):
    """A whole screen: cleared, then each row's items; rows is {row: [items]}."""
    out = ESC + b"[m" + ESC + b"[2J"
    for r in sorted(rows):
        out += cells(r, rows[r], codec)
    return out


def pad(text, width=80):
    return text + " " * max(0, width - len(text.encode("cp950")))


def overlay(kind, sender, text, rows=24):
    """The chunk a board of the kind draws when a message arrives (BEL included). Rows are cut
    by byte columns, as a board's screen is laid out."""
    def row(text):
        return pad(text).encode("cp950")
    if kind == 0:
        line = row("  %s %s" % (sender, text))
        return cells(rows - 1, [(0, line[:18], 0x6B), (18, line[18:19], 0x5F), (19, line[19:80], 0x6B)]) + BEL
    if kind == 1:
        line = row(("%s(%s)" % (sender, sender.upper())).ljust(20) + ") " + text)
        return cells(0, [(0, line[:28], 0x4E), (28, line[28:29], 0x4F), (29, line[29:80], 0x4E)]) + BEL
    line = row("%s (%s)" % (sender, sender.upper()))
    return (cells(0, [(0, line[:14], 0x4E), (14, line[14:15], 0x4B), (15, line[15:80], 0x4E)]) +
            cells(1, [(0, pad(text), 0x4F)]) + cells(2, [(0, pad("second row"), 0x4F)]) + BEL)


def cleared(kind, rows=24):
    """The row a message overlay covered, drawn plain again."""
    return cells(rows - 1 if kind == 0 else 0, [(0, " " * 80, 7)])


# --- a board list (看板列表) whose Enter opens an article ---------------------------------
def board_list(caret_row=5):
    rows = {0: [(30, "看板列表", 0x0F)], 1: [(0, "  編號  看板", 7)]}
    for r in range(3, 21):
        rows[r] = [(0, "   %2d   board%02d  a test board" % (r - 2, r), 7)]
    rows[23] = [(0, "  ", 7)]
    return screen(rows) + ESC + b"[%d;1H" % (caret_row + 1)


def article(title):
    rows = {0: [(0, "作者: tester  標題: " + title, 0x47)], 3: [(0, "the article body", 7)],
            23: [(0, " 閱讀文章  (q)離開 ", 0x47)]}
    return screen(rows) + ESC + b"[24;80H"


def main_menu():
    rows = {0: [(0, "【主功能表】", 0x0F)], 5: [(20, "(A)nnounce  公佈欄", 7)],
            6: [(20, "(B)oards    看板", 7)], 7: [(20, "(G)oodbye   再見", 7)]}
    for r in range(8, 11):
        rows[r] = [(20, "   more lines here", 7)]
    return screen(rows) + ESC + b"[11;1H"
