// The crop box's geometry: a crop of the machine's screen's shape
// (screen_shape.mjs) moved, resized about its middle or spanned from a
// corner, always inside the photo, in the upright photo's pixels. The crop box (page/cropper.mjs) follows the pointer and the keys
// with these; the node tests hold them without a browser.

import { height_of, screen_shape, widest_of } from './screen_shape.mjs';

// Below this width the crop stops shrinking (or at the photo's own).
const kSmallestWidth = 16;

function height_for(width, photo, screen) {
  return Math.min(photo.height, height_of(width, screen));
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// `crop` moved by dx, dy, kept inside the photo.
export function moved(crop, dx, dy, photo) {
  return {
    ...crop,
    x: clamp(Math.round(crop.x + dx), 0, photo.width - crop.width),
    y: clamp(Math.round(crop.y + dy), 0, photo.height - crop.height),
  };
}

// A crop of `screen`'s shape `width` wide (within the photo and the
// smallest), with its middle as near as it fits to cx, cy.
export function centred(cx, cy, width, photo, screen) {
  const widest = widest_of(photo, screen);
  const w = clamp(Math.round(width), Math.min(kSmallestWidth, widest), widest);
  const h = height_for(w, photo, screen);
  return moved({ x: 0, y: 0, width: w, height: h }, cx - w / 2, cy - h / 2, photo);
}

// `crop` grown by `dw` pixels of width about its middle.
export function resized(crop, dw, photo, screen) {
  return centred(crop.x + crop.width / 2, crop.y + crop.height / 2, crop.width + dw, photo, screen);
}

// `crop` brought to `screen`'s shape: as wide, about the same middle, as far
// as the photo allows.
export function reshaped(crop, photo, screen) {
  return resized(crop, 0, photo, screen);
}

// The crop of `screen`'s shape with one corner at `anchor` ({x, y}, the corner that stays)
// reaching towards `to`: as large as the farther of the two directions asks,
// as far as the photo and the smallest size allow.
export function spanned(anchor, to, photo, screen) {
  const shape = screen_shape(screen);
  const right = to.x >= anchor.x;
  const down = to.y >= anchor.y;
  const room_x = right ? photo.width - anchor.x : anchor.x;
  const room_y = down ? photo.height - anchor.y : anchor.y;
  const most = Math.max(1, Math.min(room_x, Math.floor((room_y * shape.width) / shape.height)));
  const asked = Math.max(Math.abs(to.x - anchor.x), (Math.abs(to.y - anchor.y) * shape.width) / shape.height);
  const w = Math.round(clamp(asked, Math.min(kSmallestWidth, most), most));
  const h = Math.min(height_for(w, photo, screen), room_y);
  return {
    x: right ? anchor.x : anchor.x - w,
    y: down ? anchor.y : anchor.y - h,
    width: w,
    height: h,
  };
}

// The words for a crop, as the page shows them after every step.
export function describe(crop) {
  return `crop ${crop.width}x${crop.height} at ${crop.x},${crop.y}`;
}
