// The crop box over the photo, always of the machine's screen's shape
// (screen_shape.mjs: PAL's, NTSC's or square pixels'): dragged
// inside it moves, dragged by a corner it grows or shrinks from the opposite
// corner (pointer events: mouse, pen and touch alike); from the keyboard the
// arrow keys move it and, with Shift, resize it about its middle. Its
// numbers are the upright photo's pixels, shown after every step. It never
// shrinks below its handles and a finger's room between them (nor below the
// machine's 320 by 200 pixels), so that it can always be moved.
import { describe, grip, moved, reshaped, resized, spanned } from '../rules/crop_geometry.mjs';
import { kDefaultScreen } from '../rules/screen_shape.mjs';

const kCorners = ['nw', 'ne', 'sw', 'se'];

// The crop box's elements, over `frame`: the overlay that darkens the photo
// outside the box, the box with its help for a screen reader, and its four
// corners' handles.
function make_parts(frame) {
  const overlay = document.createElement('div');
  overlay.className = 'crop-overlay';
  const box = document.createElement('div');
  box.className = 'crop-box';
  box.tabIndex = 0;
  box.setAttribute('role', 'group');
  box.setAttribute('aria-roledescription', 'crop box');
  box.setAttribute('aria-label', 'The part of the photo that fills the screen');
  const help = document.createElement('span');
  help.className = 'visually-hidden';
  help.id = `${frame.id || 'photo'}-crop-help`;
  help.textContent = 'Arrow keys move it; Shift with Right or Down makes it larger, with Left or Up smaller.';
  box.setAttribute('aria-describedby', help.id);
  box.append(help);
  for (const corner of kCorners) {
    const handle = document.createElement('div');
    handle.className = `crop-handle crop-${corner}`;
    handle.dataset.corner = corner;
    box.append(handle);
  }
  overlay.append(box);
  return { overlay, box };
}

// The box over the photo where the crop `c.crop` is, and the crop in words.
function place_box(c, box, status) {
  const { crop, photo } = c;
  if (!crop) return;
  Object.assign(box.style, {
    left: `${(100 * crop.x) / photo.width}%`,
    top: `${(100 * crop.y) / photo.height}%`,
    width: `${(100 * crop.width) / photo.width}%`,
    height: `${(100 * crop.height) / photo.height}%`,
  });
  status.textContent = describe(crop);
}

// Dragged inside, the box moves; by a corner, it grows or shrinks from the
// opposite corner. `c` is the box's state, `change(crop)` takes each step.
// Returns room(), the least the box keeps as laid out now.
function follow_pointer(c, box, overlay, change) {
  // Photo pixels per CSS pixel of the frame as laid out now.
  function scale() {
    const rect = overlay.getBoundingClientRect();
    return { x: c.photo.width / Math.max(1, rect.width), y: c.photo.height / Math.max(1, rect.height), rect };
  }

  // A corner's target as laid out now (44 pixels for a finger, smaller for
  // a mouse), in CSS pixels.
  const handle_size = () => box.querySelector('.crop-handle').getBoundingClientRect().width || 22;

  // The room the box keeps, in the photo's pixels: a handle at each side and
  // one more between them, where a finger takes hold to move it.
  function room() {
    const { x, y } = scale();
    const side = 3 * handle_size();
    return { width: side * x, height: side * y };
  }

  box.addEventListener('pointerdown', (event) => {
    if (!c.crop || event.button !== 0) return;
    event.preventDefault();
    box.focus({ preventScroll: true });
    box.setPointerCapture(event.pointerId);
    const rect = box.getBoundingClientRect();
    const held = grip({ x: event.clientX - rect.left, y: event.clientY - rect.top }, rect, handle_size());
    const corner = held === 'move' ? null : held;
    const start = { ...c.crop };
    if (corner) {
      // The opposite corner stays.
      const anchor = {
        x: corner.endsWith('w') ? start.x + start.width : start.x,
        y: corner.startsWith('n') ? start.y + start.height : start.y,
      };
      c.drag = { id: event.pointerId, kind: 'resize', anchor, room: room() };
    } else {
      c.drag = { id: event.pointerId, kind: 'move', start, from: { x: event.clientX, y: event.clientY } };
    }
  });
  box.addEventListener('pointermove', (event) => {
    const { drag } = c;
    if (!drag || event.pointerId !== drag.id) return;
    const { x: sx, y: sy, rect } = scale();
    if (drag.kind === 'move') {
      change(moved(drag.start, (event.clientX - drag.from.x) * sx, (event.clientY - drag.from.y) * sy, c.photo));
    } else {
      const to = { x: (event.clientX - rect.left) * sx, y: (event.clientY - rect.top) * sy };
      change(spanned(drag.anchor, to, c.photo, c.screen, drag.room));
    }
  });
  const end = (event) => {
    if (c.drag && event.pointerId === c.drag.id) c.drag = null;
  };
  box.addEventListener('pointerup', end);
  box.addEventListener('pointercancel', end);
  return room;
}

// From the keyboard the arrow keys move the box and, with Shift, resize it
// about its middle, never below `room()`.
function follow_keys(c, box, change, room) {
  box.addEventListener('keydown', (event) => {
    const { crop, photo, screen } = c;
    if (!crop || event.altKey || event.ctrlKey || event.metaKey) return;
    const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const arrow = arrows[event.key];
    if (!arrow) return;
    event.preventDefault();
    // A step is a hundredth of the photo's width, at least a pixel.
    const step = Math.max(1, Math.round(photo.width / 100));
    if (event.shiftKey) {
      const larger = event.key === 'ArrowRight' || event.key === 'ArrowDown';
      change(resized(crop, larger ? 2 * step : -2 * step, photo, screen, room()));
    } else {
      change(moved(crop, arrow[0] * step, arrow[1] * step, photo));
    }
  });
}

const same_crop = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

// Puts the crop box over `frame`, an element whose box is the photo as shown
// (the box is laid out in percentages of it). `status` is the element that
// shows the crop in words; `on_change(crop)` hears of every change.
export function make_cropper(frame, status, on_change) {
  // The photo's upright size, the crop, and the machine's screen whose shape it keeps.
  // `drag`, while a pointer holds the box: how it moves or resizes it.
  const c = { photo: null, crop: null, screen: kDefaultScreen, drag: null };
  const { overlay, box } = make_parts(frame);
  frame.append(overlay);
  const show = () => place_box(c, box, status);

  function change(next) {
    const { crop } = c;
    if (same_crop(next, crop)) return;
    c.crop = next;
    show();
    on_change({ ...c.crop });
  }
  follow_keys(c, box, change, follow_pointer(c, box, overlay, change));

  return {
    // A new photo, `width` by `height` upright, and its crop.
    set_photo(size, first_crop) {
      c.photo = { width: size.width, height: size.height };
      c.crop = { ...first_crop };
      overlay.hidden = false;
      show();
    },
    set_crop(next) {
      // A crop put elsewhere (Undo, Default crop) ends a drag still held:
      // the pointer's next move would otherwise bring back the crop it left.
      if (!c.crop || !same_crop(next, c.crop)) c.drag = null;
      c.crop = { ...next };
      show();
    },
    // The machine's screen whose shape the box keeps; the crop shown is
    // brought to it (null without a photo).
    set_screen(next) {
      c.screen = next;
      if (!c.crop) return null;
      c.crop = reshaped(c.crop, c.photo, c.screen);
      show();
      return { ...c.crop };
    },
    get: () => (c.crop ? { ...c.crop } : null),
    set_hidden(hidden) {
      overlay.hidden = hidden;
      box.tabIndex = hidden ? -1 : 0;
    },
  };
}
