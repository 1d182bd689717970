// The crop box over the photo, always of the screen's shape (8:5): dragged
// inside it moves, dragged by a corner it grows or shrinks from the opposite
// corner (pointer events: mouse, pen and touch alike); from the keyboard the
// arrow keys move it and, with Shift, resize it about its middle. Its
// numbers are the upright photo's pixels, shown after every step.

// Below this width the crop stops shrinking (or at the photo's own).
const kSmallestWidth = 16;

// The largest width of an 8:5 crop in a `width` by `height` photo.
function widest(photo) {
  return Math.max(1, Math.min(photo.width, Math.floor((photo.height * 8) / 5)));
}

function height_for(width, photo) {
  return Math.max(1, Math.min(photo.height, Math.round((width * 5) / 8)));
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

// An 8:5 crop `width` wide (within the photo and the smallest), with its
// middle as near as it fits to cx, cy.
export function centred(cx, cy, width, photo) {
  const w = clamp(Math.round(width), Math.min(kSmallestWidth, widest(photo)), widest(photo));
  const h = height_for(w, photo);
  return moved({ x: 0, y: 0, width: w, height: h }, cx - w / 2, cy - h / 2, photo);
}

// `crop` grown by `dw` pixels of width about its middle.
export function resized(crop, dw, photo) {
  return centred(crop.x + crop.width / 2, crop.y + crop.height / 2, crop.width + dw, photo);
}

// The 8:5 crop with one corner at `anchor` ({x, y}, the corner that stays)
// reaching towards `to`: as large as the farther of the two directions asks,
// as far as the photo and the smallest size allow.
export function spanned(anchor, to, photo) {
  const right = to.x >= anchor.x;
  const down = to.y >= anchor.y;
  const room_x = right ? photo.width - anchor.x : anchor.x;
  const room_y = down ? photo.height - anchor.y : anchor.y;
  const most = Math.max(1, Math.min(room_x, Math.floor((room_y * 8) / 5)));
  const asked = Math.max(Math.abs(to.x - anchor.x), (Math.abs(to.y - anchor.y) * 8) / 5);
  const w = Math.round(clamp(asked, Math.min(kSmallestWidth, most), most));
  const h = Math.min(height_for(w, photo), room_y);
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

const kCorners = ['nw', 'ne', 'sw', 'se'];

// Puts the crop box over `frame`, an element whose box is the photo as shown
// (the box is laid out in percentages of it). `status` is the element that
// shows the crop in words; `on_change(crop)` hears of every change.
export function make_cropper(frame, status, on_change) {
  let photo = null;
  let crop = null;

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
  frame.append(overlay);

  function show() {
    if (!crop) return;
    Object.assign(box.style, {
      left: `${(100 * crop.x) / photo.width}%`,
      top: `${(100 * crop.y) / photo.height}%`,
      width: `${(100 * crop.width) / photo.width}%`,
      height: `${(100 * crop.height) / photo.height}%`,
    });
    status.textContent = describe(crop);
  }

  function change(next) {
    if (next.x === crop.x && next.y === crop.y && next.width === crop.width && next.height === crop.height) return;
    crop = next;
    show();
    on_change({ ...crop });
  }

  // Photo pixels per CSS pixel of the frame as laid out now.
  function scale() {
    const rect = overlay.getBoundingClientRect();
    return { x: photo.width / Math.max(1, rect.width), y: photo.height / Math.max(1, rect.height), rect };
  }

  let drag = null;
  box.addEventListener('pointerdown', (event) => {
    if (!crop || event.button !== 0) return;
    event.preventDefault();
    box.focus({ preventScroll: true });
    box.setPointerCapture(event.pointerId);
    const corner = event.target.dataset?.corner;
    const start = { ...crop };
    if (corner) {
      // The opposite corner stays.
      const anchor = {
        x: corner.endsWith('w') ? start.x + start.width : start.x,
        y: corner.startsWith('n') ? start.y + start.height : start.y,
      };
      drag = { id: event.pointerId, kind: 'resize', anchor };
    } else {
      drag = { id: event.pointerId, kind: 'move', start, from: { x: event.clientX, y: event.clientY } };
    }
  });
  box.addEventListener('pointermove', (event) => {
    if (!drag || event.pointerId !== drag.id) return;
    const { x: sx, y: sy, rect } = scale();
    if (drag.kind === 'move') {
      change(moved(drag.start, (event.clientX - drag.from.x) * sx, (event.clientY - drag.from.y) * sy, photo));
    } else {
      const to = { x: (event.clientX - rect.left) * sx, y: (event.clientY - rect.top) * sy };
      change(spanned(drag.anchor, to, photo));
    }
  });
  const end = (event) => {
    if (drag && event.pointerId === drag.id) drag = null;
  };
  box.addEventListener('pointerup', end);
  box.addEventListener('pointercancel', end);

  box.addEventListener('keydown', (event) => {
    if (!crop || event.altKey || event.ctrlKey || event.metaKey) return;
    const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const arrow = arrows[event.key];
    if (!arrow) return;
    event.preventDefault();
    // A step is a hundredth of the photo's width, at least a pixel.
    const step = Math.max(1, Math.round(photo.width / 100));
    if (event.shiftKey) {
      const larger = event.key === 'ArrowRight' || event.key === 'ArrowDown';
      change(resized(crop, larger ? 2 * step : -2 * step, photo));
    } else {
      change(moved(crop, arrow[0] * step, arrow[1] * step, photo));
    }
  });

  return {
    // A new photo, `width` by `height` upright, and its crop.
    set_photo(size, first_crop) {
      photo = { width: size.width, height: size.height };
      crop = { ...first_crop };
      overlay.hidden = false;
      show();
    },
    set_crop(next) {
      crop = { ...next };
      show();
    },
    get: () => (crop ? { ...crop } : null),
    set_hidden(hidden) {
      overlay.hidden = hidden;
      box.tabIndex = hidden ? -1 : 0;
    },
  };
}
