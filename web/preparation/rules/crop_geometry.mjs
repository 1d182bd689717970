// The crop box's geometry: a crop of the machine's screen's shape
// (screen_shape.mjs) moved, resized about its middle or spanned from a
// corner, always inside the photo, in the upright photo's pixels. The crop box (page/cropper.mjs) follows the pointer and the keys
// with these; the node tests hold them without a browser.

import { height_of, screen_shape, widest_of } from './screen_shape.mjs';

// The machine's own screen: a crop smaller than it would be enlarged into
// blocks, so the box stops there (where the photo has that many pixels).
const kLeastScreen = { width: 320, height: 200 };

// No room asked for the box's handles.
const kNoRoom = { width: 0, height: 0 };

function height_for(width, photo, screen) {
  return Math.min(photo.height, height_of(width, screen));
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// The least width of a crop of `screen`'s shape in `photo`: as many of the
// photo's pixels as the machine's screen has, 320 by 200, and no less than
// `room` ({ width, height } in the photo's pixels: what the box's handles
// and a finger between them cover as the page shows the photo), but never
// wider than the widest crop the photo holds.
export function least_width(photo, screen, room = kNoRoom) {
  const shape = screen_shape(screen);
  const across = (height) => Math.ceil((height * shape.width) / shape.height);
  const least = Math.max(kLeastScreen.width, across(kLeastScreen.height), Math.ceil(room.width), across(room.height));
  return Math.min(least, widest_of(photo, screen));
}

// `crop` moved by dx, dy, kept inside the photo.
export function moved(crop, dx, dy, photo) {
  return {
    ...crop,
    x: clamp(Math.round(crop.x + dx), 0, photo.width - crop.width),
    y: clamp(Math.round(crop.y + dy), 0, photo.height - crop.height),
  };
}

// A crop of `screen`'s shape `width` wide (within the photo and the least,
// see least_width), with its middle as near as it fits to cx, cy.
export function centred(cx, cy, width, photo, screen, room = kNoRoom) {
  const w = clamp(Math.round(width), least_width(photo, screen, room), widest_of(photo, screen));
  const h = height_for(w, photo, screen);
  return moved({ x: 0, y: 0, width: w, height: h }, cx - w / 2, cy - h / 2, photo);
}

// `crop` grown by `dw` pixels of width about its middle.
export function resized(crop, dw, photo, screen, room = kNoRoom) {
  return centred(crop.x + crop.width / 2, crop.y + crop.height / 2, crop.width + dw, photo, screen, room);
}

// `crop` brought to `screen`'s shape: as wide, about the same middle, as far
// as the photo allows.
export function reshaped(crop, photo, screen, room = kNoRoom) {
  return resized(crop, 0, photo, screen, room);
}

// The crop of `screen`'s shape with one corner at `anchor` ({x, y}, the corner that stays)
// reaching towards `to`: as large as the farther of the two directions asks,
// as far as the photo allows. Never smaller than the least (least_width):
// where the photo has no room for that beyond the anchor, the crop keeps
// the least size and stays inside the photo, the anchor as near its corner
// as fits.
export function spanned(anchor, to, photo, screen, room = kNoRoom) {
  const shape = screen_shape(screen);
  const right = to.x >= anchor.x;
  const down = to.y >= anchor.y;
  const room_x = right ? photo.width - anchor.x : anchor.x;
  const room_y = down ? photo.height - anchor.y : anchor.y;
  const most = Math.max(1, Math.min(room_x, Math.floor((room_y * shape.width) / shape.height)));
  const least = least_width(photo, screen, room);
  const asked = Math.max(Math.abs(to.x - anchor.x), (Math.abs(to.y - anchor.y) * shape.width) / shape.height);
  const w = Math.round(Math.max(least, clamp(asked, 0, most)));
  const h = height_for(w, photo, screen);
  return moved({ x: right ? anchor.x : anchor.x - w, y: down ? anchor.y : anchor.y - h, width: w, height: h },
    0, 0, photo);
}

// What a press at `at` ({ x, y } from the box's top left corner) inside a
// box `size` ({ width, height }) takes hold of, all in the page's pixels:
// the corner ('nw', 'ne', 'sw' or 'se') whose handle, `handle` pixels
// square, is under it, else the whole box, to move it ('move'). However
// small the box is shown, a handle takes at most a third of its width and
// height, so that a press in its middle always moves it.
export function grip(at, size, handle) {
  const reach = Math.min(handle, size.width / 3, size.height / 3);
  const column = at.x < reach ? 'w' : at.x >= size.width - reach ? 'e' : '';
  const row = at.y < reach ? 'n' : at.y >= size.height - reach ? 's' : '';
  return column && row ? row + column : 'move';
}

// The words for a crop, as the page shows them after every step.
export function describe(crop) {
  return `crop ${crop.width}x${crop.height} at ${crop.x},${crop.y}`;
}
