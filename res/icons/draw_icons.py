#!/usr/bin/python3
"""Draws the terminal program's own tab images, action icons, window icons and
mouse cursors as XPM files beside this script (run it after changing a drawing)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

COLOURS = {
    ' ': 'None', 'k': '#202020', 'g': '#808080', 'l': '#C0C0C0', 'w': '#FFFFFF',
    'G': '#20A040', 'd': '#104020', 'B': '#2050C0', 'b': '#102050', 'c': '#40B0E0',
    'Y': '#F0C020', 'y': '#A07010', 'R': '#D03030', 'r': '#801818', 'M': '#C040C0',
    'o': '#F08020', 'n': '#303848', 'e': '#E8E0C8',
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[' '] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def box(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def thick(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y1, c)
        self.line(x0 + 1, y0, x1 + 1, y1, c)

    def poly(self, pts, c):
        """Fills a polygon (even-odd, pixel centres)."""
        for y in range(self.h):
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= y + 0.5 < y1) or (y1 <= y + 0.5 < y0):
                    xs.append(x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 <= b:
                        self.dot(x, y, c)

    def outline(self, fillc, edge):
        """Draws an edge colour around every filled pixel (for cursors)."""
        src = [row[:] for row in self.px]
        for y in range(self.h):
            for x in range(self.w):
                if src[y][x] != ' ':
                    continue
                near = any(0 <= x + dx < self.w and 0 <= y + dy < self.h and src[y + dy][x + dx] == fillc
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                if near:
                    self.px[y][x] = edge

    def save(self, name, hotspot=None):
        used = sorted({c for row in self.px for c in row})
        ident = name.replace('-', '_')
        head = f'"{self.w} {self.h} {len(used)} 1' + (f' {hotspot[0]} {hotspot[1]}"' if hotspot else '"')
        lines = ['/* XPM */', f'static const char *{ident}[] = {{', head + ',']
        lines += [f'"{c} c {COLOURS[c]}",' for c in used]
        lines += [f'"{"".join(row)}",' for row in self.px]
        lines[-1] = lines[-1].rstrip(',')
        lines.append('};')
        with open(os.path.join(HERE, name + '.xpm'), 'w') as f:
            f.write('\n'.join(lines) + '\n')


# --- tab images, 24 x 17 -------------------------------------------------------------------
def monitor(screen):
    c = Canvas(24, 17)
    c.box(1, 1, 18, 12, 'k')
    c.fill(2, 2, 17, 11, screen)
    c.fill(8, 13, 11, 14, 'g')
    c.fill(5, 15, 14, 15, 'k')
    return c


def padlock(c):
    c.box(18, 6, 22, 10, 'k')
    c.fill(19, 7, 21, 9, ' ')
    c.fill(17, 9, 23, 16, 'k')
    c.fill(18, 10, 22, 15, 'Y')
    c.dot(20, 12, 'k')
    c.dot(20, 13, 'k')


def board_screen(c):
    for i, col in enumerate('RYGcBM'):
        c.fill(3 + 2 * i + (i // 3), 3, 4 + 2 * i + (i // 3), 4, col)
    c.fill(3, 6, 12, 6, 'w')
    c.fill(3, 8, 9, 8, 'l')
    c.fill(3, 10, 14, 10, 'l')


def shell_screen(c):
    c.line(3, 4, 5, 6, 'G')
    c.line(3, 8, 5, 6, 'G')
    c.fill(7, 9, 10, 9, 'G')
    c.fill(3, 10, 4, 10, 'G')


def tab_images():
    c = monitor('n'); board_screen(c); c.save('tab0-bbs')
    c = monitor('k'); shell_screen(c); c.save('tab1-other')
    c = monitor('b')
    for x in (5, 9, 13):
        c.fill(x, 6, x + 1, 7, 'Y')
    c.save('tab3-opening')
    c = monitor('g')
    c.fill(3, 6, 16, 7, 'l')
    c.save('tab4-closed')
    c = Canvas(24, 17)
    c.fill(2, 3, 20, 14, 'e')
    c.box(2, 3, 20, 14, 'k')
    c.line(2, 3, 11, 9, 'k'); c.line(20, 3, 11, 9, 'k')
    c.fill(17, 0, 22, 5, 'R'); c.box(17, 0, 22, 5, 'r')
    c.save('tab5-message')
    c = monitor('n'); board_screen(c); padlock(c); c.save('tab6-bbs-ssh')
    c = monitor('k'); shell_screen(c); padlock(c); c.save('tab7-other-ssh')


# --- action icons, 16 x 16 -----------------------------------------------------------------
def action_icons():
    c = Canvas(16, 16)  # address book
    c.fill(3, 1, 13, 14, 'B'); c.box(3, 1, 13, 14, 'b')
    c.fill(4, 2, 5, 13, 'b')
    c.fill(7, 4, 11, 5, 'w'); c.fill(7, 7, 11, 7, 'c')
    c.fill(13, 3, 14, 4, 'R'); c.fill(13, 7, 14, 8, 'Y'); c.fill(13, 11, 14, 12, 'G')
    c.save('act-addrbook')
    c = Canvas(16, 16)  # quick connect: a bolt
    c.poly([(9, 0), (3, 9), (7, 9), (5, 16), (13, 6), (9, 6), (11, 0)], 'Y')
    c.line(9, 0, 3, 9, 'y'); c.line(5, 15, 13, 6, 'y')
    c.save('act-quickconnect')
    c = Canvas(16, 16)  # connect: two plugs meeting
    c.fill(0, 7, 3, 8, 'k'); c.fill(4, 4, 7, 11, 'G'); c.box(4, 4, 7, 11, 'd')
    c.fill(8, 5, 9, 6, 'g'); c.fill(8, 9, 9, 10, 'g')
    c.fill(10, 4, 12, 11, 'G'); c.box(10, 4, 12, 11, 'd'); c.fill(13, 7, 15, 8, 'k')
    c.save('act-connect')
    c = Canvas(16, 16)  # disconnect: the plugs apart, a red gap
    c.fill(0, 7, 2, 8, 'k'); c.fill(3, 4, 5, 11, 'R'); c.box(3, 4, 5, 11, 'r')
    c.fill(6, 5, 7, 6, 'g'); c.fill(6, 9, 7, 10, 'g')
    c.fill(11, 4, 13, 11, 'R'); c.box(11, 4, 13, 11, 'r'); c.fill(14, 7, 15, 8, 'k')
    c.line(8, 2, 10, 13, 'k')
    c.save('act-disconnect')
    c = Canvas(16, 16)  # close this tab: a page with a red cross
    c.fill(1, 2, 14, 13, 'w'); c.box(1, 2, 14, 13, 'g'); c.fill(1, 2, 14, 4, 'B')
    c.thick(4, 6, 10, 12, 'R'); c.thick(10, 6, 4, 12, 'R')
    c.save('act-closetab')
    c = Canvas(16, 16)  # settings of this connection: sliders
    for y, k in ((3, 4), (8, 10), (13, 6)):
        c.fill(1, y, 14, y, 'g')
        c.fill(k - 1, y - 2, k + 1, y + 2, 'B'); c.box(k - 1, y - 2, k + 1, y + 2, 'b')
    c.save('act-sethost')
    c = Canvas(16, 16)  # automatic fitting: arrows to the corners
    c.box(4, 4, 11, 11, 'g')
    for (x0, y0, x1, y1) in ((1, 1, 5, 5), (14, 1, 10, 5), (1, 14, 5, 10), (14, 14, 10, 10)):
        c.line(x0, y0, x1, y1, 'B')
    for (x, y, dx, dy) in ((1, 1, 1, 1), (14, 1, -1, 1), (1, 14, 1, -1), (14, 14, -1, -1)):
        c.fill(min(x, x + 3 * dx), y, max(x, x + 3 * dx), y, 'B')
        c.fill(x, min(y, y + 3 * dy), x, max(y, y + 3 * dy), 'B')
    c.save('act-autoadjust')
    c = Canvas(16, 16)  # mouse operation
    c.fill(4, 3, 11, 14, 'l'); c.box(4, 3, 11, 14, 'k')
    c.line(4, 7, 11, 7, 'k'); c.line(7, 3, 7, 7, 'k'); c.fill(8, 4, 10, 6, 'B')
    c.line(7, 0, 7, 2, 'k')
    c.save('act-mouse')
    c = Canvas(16, 16)  # colour copy: two pages with coloured lines
    c.fill(1, 1, 9, 11, 'w'); c.box(1, 1, 9, 11, 'g')
    c.fill(6, 4, 14, 14, 'w'); c.box(6, 4, 14, 14, 'k')
    for y, col in ((6, 'R'), (8, 'G'), (10, 'B'), (12, 'Y')):
        c.fill(8, y, 12, y, col)
    c.save('act-ansicopy')
    c = Canvas(16, 16)  # copy on selection: a clipboard
    c.fill(2, 2, 13, 15, 'y'); c.box(2, 2, 13, 15, 'k')
    c.fill(4, 4, 11, 14, 'w')
    c.fill(5, 0, 10, 3, 'g'); c.box(5, 0, 10, 3, 'k')
    c.fill(5, 7, 10, 7, 'B'); c.fill(5, 10, 9, 10, 'B')
    c.save('act-autocopy')
    c = Canvas(16, 16)  # automatic answer: a speech bubble with an arrow back
    c.fill(1, 1, 14, 10, 'e'); c.box(1, 1, 14, 10, 'k')
    c.poly([(4, 10), (4, 15), (9, 10)], 'k')
    c.line(4, 5, 11, 5, 'B'); c.line(4, 5, 6, 3, 'B'); c.line(4, 5, 6, 7, 'B')
    c.save('act-autoreply')
    c = Canvas(16, 16)  # exit: a door and an arrow out
    c.fill(2, 1, 9, 14, 'y'); c.box(2, 1, 9, 14, 'k'); c.dot(8, 8, 'Y')
    c.line(8, 7, 15, 7, 'R'); c.line(15, 7, 12, 4, 'R'); c.line(15, 7, 12, 10, 'R')
    c.save('act-exit')
    c = Canvas(16, 16)  # copy: two pages
    c.fill(1, 1, 9, 11, 'w'); c.box(1, 1, 9, 11, 'g')
    c.fill(6, 4, 14, 14, 'w'); c.box(6, 4, 14, 14, 'k')
    for y in (7, 9, 11):
        c.fill(8, y, 12, y, 'g')
    c.save('act-copy')
    for name, lines in (('act-paste', ('g', 'g', 'g')), ('act-ansipaste', ('R', 'G', 'B'))):
        c = Canvas(16, 16)  # paste: a page on a clipboard (colour lines: with escapes)
        c.fill(1, 2, 10, 15, 'y'); c.box(1, 2, 10, 15, 'k')
        c.fill(3, 0, 8, 3, 'g'); c.box(3, 0, 8, 3, 'k')
        c.fill(6, 6, 14, 15, 'w'); c.box(6, 6, 14, 15, 'k')
        for y, col in zip((9, 11, 13), lines):
            c.fill(8, y, 12, y, col)
        c.save(name)
    c = Canvas(16, 16)  # font: a large A beside a small one
    c.thick(1, 14, 5, 1, 'k'); c.thick(5, 1, 9, 14, 'k'); c.fill(3, 9, 8, 9, 'k')
    c.line(10, 14, 12, 7, 'B'); c.line(12, 7, 14, 14, 'B'); c.fill(11, 11, 13, 11, 'B')
    c.save('act-font')
    c = Canvas(16, 16)  # message log: a bubble over a list
    c.fill(1, 1, 10, 6, 'e'); c.box(1, 1, 10, 6, 'k'); c.poly([(3, 6), (3, 9), (6, 6)], 'k')
    for y in (10, 12, 14):
        c.fill(5, y, 14, y, 'B')
    c.fill(12, 1, 14, 3, 'R')
    c.save('act-msglog')
    c = Canvas(16, 16)  # jump on a message: a window with an arrow up out of it
    c.fill(1, 6, 12, 15, 'w'); c.box(1, 6, 12, 15, 'k'); c.fill(1, 6, 12, 8, 'B')
    c.poly([(11, 0), (6, 5), (9, 5), (9, 10), (13, 10), (13, 5), (16, 5)], 'R')
    c.save('act-msgjump')
    c = Canvas(16, 16)  # keep-alive: a clock
    c.poly([(5, 1), (11, 1), (15, 5), (15, 11), (11, 15), (5, 15), (1, 11), (1, 5)], 'w')
    c.line(5, 1, 11, 1, 'k'); c.line(11, 1, 15, 5, 'k'); c.line(15, 5, 15, 11, 'k')
    c.line(15, 11, 11, 15, 'k'); c.line(11, 15, 5, 15, 'k'); c.line(5, 15, 1, 11, 'k')
    c.line(1, 11, 1, 5, 'k'); c.line(1, 5, 5, 1, 'k')
    c.line(8, 8, 8, 3, 'k'); c.line(8, 8, 12, 10, 'G')
    c.save('act-antiidle')
    c = Canvas(16, 16)  # read the whole article: a page and an arrow down into it
    c.fill(2, 4, 13, 15, 'w'); c.box(2, 4, 13, 15, 'k')
    for y in (11, 13):
        c.fill(4, y, 11, y, 'g')
    c.fill(6, 0, 9, 5, 'G'); c.poly([(3, 5), (8, 10), (13, 5)], 'G')
    c.save('act-fullread')


# --- window icons, 32 x 32 -----------------------------------------------------------------
def app_icons():
    for name, mark in (('app0', False), ('app1', True)):
        c = Canvas(32, 32)
        c.fill(1, 3, 30, 23, 'k'); c.fill(3, 5, 28, 21, 'n')
        for i, col in enumerate('RYGcBM'):
            c.fill(5 + 3 * i, 7, 6 + 3 * i, 9, col)
        # an N of light cells
        for y in range(11, 20):
            c.fill(6, y, 7, y, 'w'); c.fill(16, y, 17, y, 'w')
            x = 8 + (y - 11)
            c.dot(x, y, 'w')
        c.fill(20, 18, 25, 19, 'G')
        c.fill(13, 24, 18, 26, 'g'); c.fill(8, 27, 23, 28, 'k')
        if mark:
            c.fill(21, 0, 31, 9, 'R'); c.box(21, 0, 31, 9, 'r')
            c.fill(25, 2, 26, 5, 'w'); c.fill(25, 7, 26, 7, 'w')
        c.save(name)


# --- mouse cursors of board navigation, 32 x 32 with hot spots -----------------------------
def arrow_up(c, x, top, h):
    c.poly([(x - 6, top + 7), (x + 1, top), (x + 8, top + 7), (x + 4, top + 7), (x + 4, top + h),
            (x - 2, top + h), (x - 2, top + 7)], 'w')


def chevron(c, x, y):
    c.poly([(x - 7, y), (x + 1, y - 7), (x + 9, y), (x + 9, y + 4), (x + 1, y - 3), (x - 7, y + 4)], 'w')


def cursors():
    c = Canvas(32, 32)  # CRBACK: an arrow to the left
    c.poly([(3, 16), (11, 8), (11, 13), (26, 13), (26, 20), (11, 20), (11, 25)], 'w')
    c.outline('w', 'k'); c.save('crback', (3, 16))
    c = Canvas(32, 32)  # CRUP
    arrow_up(c, 15, 3, 24)
    c.outline('w', 'k'); c.save('crup', (16, 3))
    c = Canvas(32, 32)  # CRDOWN: CRUP flipped
    arrow_up(c, 15, 3, 24)
    c.px.reverse(); c.outline('w', 'k'); c.save('crdown', (16, 28))
    c = Canvas(32, 32)  # CRPGUP: two chevrons up
    chevron(c, 15, 12); chevron(c, 15, 22)
    c.outline('w', 'k'); c.save('crpgup', (16, 5))
    c = Canvas(32, 32)  # CRPGDN
    chevron(c, 15, 12); chevron(c, 15, 22)
    c.px.reverse(); c.outline('w', 'k'); c.save('crpgdn', (16, 26))
    c = Canvas(32, 32)  # CRHOME: an arrow up to a bar
    c.fill(6, 2, 25, 4, 'w'); arrow_up(c, 15, 7, 20)
    c.outline('w', 'k'); c.save('crhome', (16, 2))
    c = Canvas(32, 32)  # CREND
    c.fill(6, 2, 25, 4, 'w'); arrow_up(c, 15, 7, 20)
    c.px.reverse(); c.outline('w', 'k'); c.save('crend', (16, 29))


if __name__ == '__main__':
    tab_images()
    action_icons()
    app_icons()
    cursors()
