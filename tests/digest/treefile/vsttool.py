#!/usr/bin/python3
# Builds and parses article tree files from the layout alone, for cross-checks.
#   vsttool.py build SEED OUT.vst   writes a random tree, prints its nodes
#   vsttool.py parse IN.vst         prints the nodes of a file
#   vsttool.py summary IN.vst       prints the number of nodes of each depth and kind,
#                                   then the first and the last node
#   vsttool.py captions IN.vst      prints each node's record title and caption
# A node line: depth kind states height title-hex filename-hex (pre-order); with
# captions: depth record-title-hex caption-utf8-hex ('-' for none).
import random, struct, sys

IDENT = bytes.fromhex('452056005400020020004620')


def short(b):
    return bytes([len(b)]) + b.ljust(80, b'\0')


def block(n):
    kids = b''.join(block(c) for c in n['kids'])
    states = n['states'] | 0x01 | (0x40 if n['kids'] else 0)
    body = struct.pack('<IIHBBBI', len(n['kids']), n['height'], states, 50, 0, 0, 0)
    out = struct.pack('<ii', 2, 17 + len(kids)) + body + kids
    out += struct.pack('<ii', 4, 168) + struct.pack('<i', n['kind']) + short(n['title']) + short(n['file']) + b'\0\0'
    if n['caption']:
        cap = n['caption'].encode('utf-16-le')
        out += struct.pack('<ii', 3, len(cap)) + cap
    return struct.pack('<ii', 1, len(out)) + out


def text(rng, nmax):
    s = ''
    for _ in range(rng.randint(0, nmax)):
        if rng.random() < 0.3:
            s += chr(rng.randint(0x21, 0x7E))
        else:  # frequently used characters, Big5 A440..C67E
            while True:
                code = bytes([rng.randint(0xA4, 0xC5), rng.choice(list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)))])
                try:
                    s += code.decode('cp950')
                    break
                except UnicodeDecodeError:
                    pass
    return s


def node(rng, depth):
    kind = rng.choice([1, 2]) if depth < 4 else 2
    cap = text(rng, 50)
    title = cap.encode('cp950')[:80]
    if rng.random() < 0.2:  # the caption says something else than the record: it wins
        title = b'old title'
    n = {'kind': kind, 'caption': cap, 'title': title, 'height': 18,
         'file': b'' if kind == 1 else ('P%05d.txt' % rng.randint(0, 99999)).encode(),
         'states': 0x80 | rng.choice([0, 0x20, 0x100, 0x120]), 'kids': []}
    if kind == 1:
        n['kids'] = [node(rng, depth + 1) for _ in range(rng.randint(0, 4))]
    return n


def lines(nodes, depth, out):
    for n in nodes:
        states = n['states'] | 0x01 | (0x40 if n['kids'] else 0)
        title = n['caption'].encode('cp950')[:80] if n['caption'] else n['title']
        out.append('%d %d %d %d %s %s' % (depth, n['kind'], states, n['height'], title.hex() or '-', n['file'].hex() or '-'))
        lines(n['kids'], depth + 1, out)
    return out


def parse_block(d, pos, depth, out, caps):
    t, size = struct.unpack_from('<ii', d, pos)
    assert t == 1, 'anchor expected at %d' % pos
    end = pos + 8 + size
    pos += 8
    line = [depth, 0, 0, 0, '-', '-']
    cap_line = [depth, '-', '-']
    at = len(out)
    out.append(line)
    caps.append(cap_line)
    while pos < end:
        t, size = struct.unpack_from('<ii', d, pos)
        pos += 8
        if t == 2:
            count, height, states = struct.unpack_from('<IIH', d, pos)
            line[2], line[3] = states, height & 0xFFFF
            p = pos + 17
            for _ in range(count):
                p = parse_block(d, p, depth + 1, out, caps)
            assert p == pos + size, 'base chunk size'
        elif t == 4:
            kind, = struct.unpack_from('<i', d, pos)
            tl, fl = d[pos + 4], d[pos + 85]
            line[1] = kind
            line[4] = d[pos + 5:pos + 5 + tl].hex() or '-'
            line[5] = d[pos + 86:pos + 86 + fl].hex() or '-'
            cap_line[1] = line[4]
            assert size == 168
        elif t == 3:
            cap = d[pos:pos + size].decode('utf-16-le')
            cap_line[2] = cap.encode('utf-8').hex() or '-'
            rec = bytes.fromhex(line[4]) if line[4] != '-' else b''
            if rec.decode('cp950', 'ignore') != cap:  # a caption that is not the title's own wins
                try:
                    line[4] = cap.encode('cp950')[:80].hex() or '-'
                except UnicodeEncodeError:  # no Big5 form: the record's title stays
                    pass
        pos += size
    assert pos == end, 'node end'
    out[at] = ' '.join(str(x) for x in line)
    caps[at] = ' '.join(str(x) for x in cap_line)
    return end


def main():
    if sys.argv[1] == 'build':
        rng = random.Random(int(sys.argv[2]))
        top = [node(rng, 0) for _ in range(rng.randint(0, 6))]
        with open(sys.argv[3], 'wb') as f:
            f.write(IDENT + struct.pack('<i', len(top)) + b''.join(block(n) for n in top))
        print('\n'.join(lines(top, 0, [])))
    else:
        d = open(sys.argv[2], 'rb').read()
        assert d[:12] == IDENT, 'identifier'
        count, = struct.unpack_from('<i', d, 12)
        out, caps, pos = [], [], 16
        for _ in range(count):
            pos = parse_block(d, pos, 0, out, caps)
        assert pos == len(d), 'trailing bytes'
        if sys.argv[1] == 'captions':
            out = caps
        elif sys.argv[1] == 'summary':
            kinds = {}
            for line in out:
                key = ' '.join(line.split()[:2])
                kinds[key] = kinds.get(key, 0) + 1
            out = ['depth %s kind %s: %d' % (tuple(k.split()) + (n,)) for k, n in sorted(kinds.items())] + out[:1] + out[-1:]
        print('\n'.join(out))


main()
