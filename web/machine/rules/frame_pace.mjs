// How the emulated machine's frames meet the display's refreshes. A picture
// is two frames that alternate at every machine frame, and the eye mixes
// them only when each is seen for as long as the other: a frame shown for
// one refresh more than the next makes the pair beat. So the machine steps
// one frame at each refresh of a 50 to 75 Hz display and one at every
// second refresh of a 100 to 150 Hz one, running at the display's pace
// rather than at a PAL machine's 50.12 frames a second. Where a display is
// outside those ranges, or the device misses refreshes, or the machine's
// frames take too long for them, no even pace is kept: the page shows each
// refresh the two latest frames mixed, as the eye would, and the machine
// keeps its own time.
//
// `make_pace_judge()` hears of each animation frame's time and of what each
// machine frame cost, and says how frames are shown: { mode, every, hz,
// reason }, mode 'measuring' (the display's rate is not known yet),
// 'paced' (a frame every `every` refreshes) or 'mixed' (`reason`: 'rate',
// 'missed' or 'slow').

// The display's rate is measured over this many intervals between
// animation frames, by the mean of their middle half: a few late ones (a
// missed refresh is one interval twice as long) do not move it, nor does a
// browser whose animation frames come early and late in turn.
export const kRateIntervals = 61;
// Judged once this many intervals are in (a quarter of a second at 60 Hz;
// a device too slow for any display's pace gives fewer a second).
export const kFirstIntervals = 15;
// An interval this much longer than a refresh holds a refresh the browser
// missed.
const kMissedAfter = 1.5;
// A gap this long is the page hidden or held (a dialog, a debugger), not a
// refresh missed: nothing beats on a screen that is not shown.
export const kStallMs = 250;
// The machine's frames, the median of this many, may take at most this
// share of the time they are shown for before refreshes go missed.
const kWorkFrames = 31;
const kWorkShare = 0.85;
// Animation frames too slow for any display's pace, half of which the
// machine's frames take, are the device's pace, not the display's.
const kBusyShare = 0.5;
// Mixed because refreshes went missed or frames took too long, frames are
// shown one at a time again only after this many refreshes without a miss
// and with room for the frames' work: a device that missed one keeps the
// mix for seconds rather than changing back and forth.
export const kCleanRefreshes = 600;
// The ranges' ends, widened by what an estimate of a display's rate from
// animation frames' times can be off by.
const kRateSlack = 0.01;

// Refreshes a machine frame is shown for at `hz`, or null where no whole
// number of them makes a frame rate between 50 and 75 a second.
export function refreshes_a_frame(hz) {
  const within = (low, high) => hz >= low * (1 - kRateSlack) && hz <= high * (1 + kRateSlack);
  if (within(50, 75)) return 1;
  if (within(100, 150)) return 2;
  return null;
}

// The median of `values` (not empty).
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The refresh period in milliseconds from animation frames' intervals, or
// null while there are fewer than kFirstIntervals of them.
export function refresh_period(intervals) {
  if (intervals.length < kFirstIntervals) return null;
  const sorted = intervals.slice(-kRateIntervals).sort((a, b) => a - b);
  const quarter = sorted.length >> 2;
  const middle = sorted.slice(quarter, sorted.length - quarter);
  return middle.reduce((sum, value) => sum + value, 0) / middle.length;
}

export function make_pace_judge() {
  let intervals = [];
  let works = [];
  let busy = [];  // the share of each interval the machine's frames took
  let since = 0;  // the machine's work since the last animation frame
  let mode = { mode: 'measuring', every: null, hz: null, reason: null };
  let clean = 0;  // refreshes without a miss, while mixed for a miss or slow frames

  const too_slow = (period, every) =>
    works.length >= kWorkFrames && median(works) > kWorkShare * period * (every ?? 1);

  return {
    // An animation frame came `interval` ms after the last one (a gap of
    // kStallMs or more is not counted); `judging` is false while the page
    // gives the machine more than the display's pace (its start is
    // hurried), whose animation frames are not the display's own: they are
    // neither measured nor held against it. Returns the refreshes the
    // interval spans (1 unless some were missed) and the way frames are
    // shown from now on.
    tick(interval, judging = true) {
      const spent = since;
      since = 0;
      if (interval >= kStallMs || !judging) return { refreshes: interval >= kStallMs ? 0 : 1, ...mode };
      intervals.push(interval);
      if (intervals.length > kRateIntervals) intervals = intervals.slice(-kRateIntervals);
      busy.push(spent / interval);
      if (busy.length > kWorkFrames) busy = busy.slice(-kWorkFrames);
      const period = refresh_period(intervals);
      if (period === null) return { refreshes: 1, ...mode };
      const refreshes = Math.max(1, Math.round(interval / period));
      const missed = interval > kMissedAfter * period;
      const hz = 1000 / period;
      const every = refreshes_a_frame(hz);
      if (every === null) {
        // Animation frames slower than any display's, while the machine's
        // frames fill them, are a device that cannot keep up.
        const held_up = hz < 50 && busy.length >= kFirstIntervals && median(busy) > kBusyShare;
        mode = { mode: 'mixed', every: null, hz, reason: held_up ? 'slow' : 'rate' };
      } else if (missed || too_slow(period, every)) {
        mode = { mode: 'mixed', every: null, hz, reason: missed ? 'missed' : 'slow' };
        clean = 0;
      } else if (mode.mode === 'mixed' && mode.reason !== 'rate') {
        clean += refreshes;
        if (clean >= kCleanRefreshes) mode = { mode: 'paced', every, hz, reason: null };
        else mode = { ...mode, hz };
      } else {
        mode = { mode: 'paced', every, hz, reason: null };
      }
      return { refreshes, ...mode };
    },
    // A machine frame took `ms` of the main thread.
    work(ms) {
      since += ms;
      works.push(ms);
      if (works.length > kWorkFrames) works = works.slice(-kWorkFrames);
    },
    // The page spent `ms` of the main thread on the machine's frames
    // besides running them (mixing them): counted in how busy the device
    // is, not in what a frame costs.
    spent(ms) {
      since += ms;
    },
    // The way frames are shown now.
    now: () => ({ ...mode }),
  };
}

// A PAL machine shows 985248 / (312 * 63) frames a second.
export const kPalFrameRate = 985248 / (312 * 63);

// A display's way of showing frames in words for the machine's panel, or
// null while it is measured.
export function pace_words({ mode, every, hz, reason }) {
  const rate = `${Math.round(hz ?? 0)} Hz`;
  if (mode === 'paced') {
    const fast = Math.round((Math.round(hz) / every / kPalFrameRate - 1) * 100);
    const pace = every === 1 ? 'a frame at each refresh' : 'a frame at every second refresh';
    const speed = fast > 0 ? `, ${fast}% faster than a PAL machine` : fast < 0 ? `, ${-fast}% slower than a PAL machine` : '';
    return `The machine runs at this display's pace (${rate}): ${pace}${speed}, so that the picture's two ` +
      'frames are each seen equally long.';
  }
  if (mode !== 'mixed') return null;
  const why = reason === 'rate'
    ? `this display's refreshes come at ${rate}, which gives no steady number of them a frame`
    : reason === 'missed'
      ? 'this device missed refreshes of its display'
      : 'the machine\'s frames take this device too long for its display\'s refreshes';
  return `The two frames of a picture are shown mixed, as the eye sees them, because ${why}; ` +
    'shown one at a time they would beat.';
}
