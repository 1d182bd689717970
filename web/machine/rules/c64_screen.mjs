// What the emulated machine shows, read from its memory: BASIC's text
// screen at $0400 (40 by 25 screen codes), the cursor's row, and whether
// the picture's display routine runs. The page's status says only this.

const kScreen = 0x0400;
const kColumns = 40;
const kRows = 25;
// The KERNAL's cursor row.
const kCursorRow = 0xd6;
// BASIC's current line number; its high byte is $FF once a line is typed
// in direct mode, and the picture's program is the one line 2001 SYS2061.
const kCurrentLine = 0x39;
const kPictureLine = 2001;
// The picture's program starts with that line at $0801: its link, its
// number and the SYS token.
const kProgramStart = 0x0801;
const kSysToken = 0x9e;

// Screen code -> the character it shows in the machine's upper-case set.
function screen_character(code) {
  const c = code & 0x7f;  // reversed characters read as themselves
  if (c === 0) return '@';
  if (c < 27) return String.fromCharCode(64 + c);
  if (c < 64) return String.fromCharCode(c);
  return ' ';  // graphics
}

// The screen's 25 lines as text, trailing spaces cut.
export function screen_lines(ram) {
  const lines = [];
  for (let row = 0; row < kRows; row++) {
    let text = '';
    for (let column = 0; column < kColumns; column++) text += screen_character(ram[kScreen + row * kColumns + column]);
    lines.push(text.trimEnd());
  }
  return lines;
}

// True while the picture's program is the one that runs: its line is
// there and BASIC is at it (READY. and a typed line end that).
function picture_runs(ram, lines, row) {
  const line = ram[kCurrentLine] | (ram[kCurrentLine + 1] << 8);
  const at = kProgramStart;
  const program = ram[at + 2] === (kPictureLine & 0xff) && ram[at + 3] === kPictureLine >> 8 && ram[at + 4] === kSysToken;
  const ready_above = lines.slice(Math.max(0, row - 1), row + 1).includes('READY.');
  return program && line === kPictureLine && !ready_above;
}

// What the machine is at, from its RAM (64 KB): 'picture' (the picture's
// program runs), 'tape' (a LOAD without ,8 waits at PRESS PLAY ON TAPE),
// 'not_found' (the last LOAD found no such file), 'ready' (BASIC waits for
// a line), 'loading' (SEARCHING FOR or LOADING, no answer yet), or 'busy'
// (anything else: starting, or a line being run).
export function machine_state(ram) {
  const lines = screen_lines(ram);
  const row = Math.min(kRows - 1, ram[kCursorRow]);
  if (picture_runs(ram, lines, row)) return 'picture';
  const here = lines[row];
  const above = row > 0 ? lines[row - 1] : '';
  if (above === 'READY.') {
    const before = row > 1 ? lines[row - 2] : '';
    return before.includes('FILE NOT FOUND') ? 'not_found' : 'ready';
  }
  if (here.startsWith('PRESS PLAY ON TAPE') || above.startsWith('PRESS PLAY ON TAPE')) return 'tape';
  if (/^(SEARCHING FOR|LOADING)/.test(here) || /^(SEARCHING FOR|LOADING)/.test(above)) return 'loading';
  return 'busy';
}

// The name a LOAD searches for or loads, as the machine shows it on the
// cursor's line or the one above ("SEARCHING FOR NAME"); '' if none.
export function searched_name(ram) {
  const lines = screen_lines(ram);
  const row = Math.min(kRows - 1, ram[kCursorRow]);
  for (const line of [lines[row], row > 0 ? lines[row - 1] : '', row > 1 ? lines[row - 2] : '']) {
    const found = /^SEARCHING FOR (.+)$/.exec(line);
    if (found) return found[1];
  }
  return '';
}
