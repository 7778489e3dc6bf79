// xterm.js's headless terminal as a test peer: reads frames from standard input (a 4-byte
// big-endian length, then the bytes), writes each to a terminal of the given size as one
// character per byte, and after each frame writes the screen to standard output:
//   cursor row, cursor column (2 bytes each, big-endian), then for every cell row by row
//   the character code (2 bytes), foreground, background (0..7, 255 for anything else;
//   the defaults as 7 and 0) and flags (1 bold, 2 blink, 4 inverse, 8 underline).
// Usage: node xterm_peer.js <module folder> <rows> <cols>
'use strict';
const path = require('path');
const { Terminal } = require(path.join(process.argv[2], '@xterm', 'headless'));

const rows = Number(process.argv[3]);
const cols = Number(process.argv[4]);
const term = new Terminal({ rows, cols, scrollback: 0, allowProposedApi: true });

function colour(cell, fg) {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return fg ? 7 : 0;
    if (!(fg ? cell.isFgPalette() : cell.isBgPalette())) return 255;
    const c = fg ? cell.getFgColor() : cell.getBgColor();
    return c < 8 ? c : 255;
}

function dump() {
    const buffer = term.buffer.active;
    const out = Buffer.alloc(4 + rows * cols * 5);
    out.writeUInt16BE(buffer.cursorY, 0);
    out.writeUInt16BE(buffer.cursorX, 2);
    let at = 4;
    let cell;
    for (let r = 0; r < rows; ++r) {
        const line = buffer.getLine(buffer.viewportY + r);
        for (let c = 0; c < cols; ++c) {
            cell = line.getCell(c, cell);
            const code = cell.getCode();
            out.writeUInt16BE(code ? code : 32, at);
            out[at + 2] = colour(cell, true);
            out[at + 3] = colour(cell, false);
            out[at + 4] = (cell.isBold() ? 1 : 0) | (cell.isBlink() ? 2 : 0) | (cell.isInverse() ? 4 : 0) |
                          (cell.isUnderline() ? 8 : 0);
            at += 5;
        }
    }
    process.stdout.write(out);
}

const chunks = [];
process.stdin.on('data', (d) => chunks.push(d));
process.stdin.on('end', () => {
    const input = Buffer.concat(chunks);
    let at = 0;
    const next = () => {
        if (at + 4 > input.length) return;
        const n = input.readUInt32BE(at);
        const frame = input.subarray(at + 4, at + 4 + n);
        at += 4 + n;
        term.write(frame.toString('latin1'), () => {
            dump();
            next();
        });
    };
    next();
});
