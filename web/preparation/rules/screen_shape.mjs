// The shape of the machine's picture on the screen it is shown on, and the
// crop rule that follows it. The same numbers as examples/prepare.sh's
// (screen_shape there) and the viewer's (src/view/screen_shape.h).
//
// The video chip draws its 320 by 200 pixels at its own dot clock, not at
// the rate that would make them square on a television. A PAL machine's
// pixels are 0.9365 as wide as they are tall: the rate that gives square
// pixels for a 625-line picture's 288 lines a field (7.375 MHz, half of
// 14.75) over its dot clock (7.88 MHz) is 0.936, which VICE gives as
// 0.9365. An NTSC machine's are 0.75: 6.136 MHz (three sevenths of four
// times the colour carrier) for a 525-line picture's 240, over its 8.18 MHz
// (four sevenths). So the screen shows 1.6 x 0.9365 = 1.4984 to 1 on PAL
// and 1.6 x 0.75 = 1.2 to 1 on NTSC; an emulator or scaler that shows the
// pixels square, 1.6 to 1. A photo is cut to that shape and squeezed into
// 320 by 200, and the screen widens it back.
//
// Each shape is the whole-number ratio `width`:`height` of the picture as
// shown: 1873:1250 is 1.4984 exactly, so that the rule is integer
// arithmetic, as in the shell.
export const kScreens = {
  pal: { label: 'PAL', pixel_aspect: 0.9365, width: 1873, height: 1250 },
  ntsc: { label: 'NTSC', pixel_aspect: 0.75, width: 6, height: 5 },
  square: { label: 'square pixels', pixel_aspect: 1, width: 8, height: 5 },
};

export const kScreenNames = Object.keys(kScreens);

// A PAL machine: most of the world's.
export const kDefaultScreen = 'pal';

// The shape of `screen` (a name of kScreens, else the default's).
export function screen_shape(screen) {
  return kScreens[screen] ?? kScreens[kDefaultScreen];
}

// The picture's width over its height as `screen` shows it, for CSS.
export function shown_ratio(screen) {
  const { width, height } = screen_shape(screen);
  return width / height;
}

// Its shape's words, "1.50:1".
export function ratio_words(screen) {
  return `${shown_ratio(screen).toFixed(2)}:1`;
}

// True if a crop `width` by `height` is of `screen`'s shape: its height
// within a pixel of the one its width asks, |W x h - H x w| under W for the
// shape W:H, the rule prepare.sh holds.
export function of_shape(width, height, screen) {
  const shape = screen_shape(screen);
  return Math.abs(shape.width * height - shape.height * width) < shape.width;
}

// The largest width of a crop of `screen`'s shape in a `photo`
// ({ width, height }), at least a pixel.
export function widest_of(photo, screen) {
  const shape = screen_shape(screen);
  return Math.max(1, Math.min(photo.width, Math.floor((photo.height * shape.width) / shape.height)));
}

// The height of a crop `width` wide, rounded to the nearest pixel.
export function height_of(width, screen) {
  const shape = screen_shape(screen);
  return Math.max(1, Math.round((width * shape.height) / shape.width));
}

// The largest height of a crop in `photo`, as prepare.sh rounds it: down.
export function highest_of(photo, screen) {
  const shape = screen_shape(screen);
  return Math.max(1, Math.min(photo.height, Math.floor((photo.width * shape.height) / shape.width)));
}
