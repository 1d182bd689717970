// Before and after, one over the other at the same size: the prepared photo
// below, the picture as the Commodore 64 shows it above, cut off at a handle
// the user drags (anywhere on the pictures) or moves with the arrow keys, so
// that a change is seen where it happens.

// The share of the width, in percent, that one arrow key moves the handle.
const kStep = 5;

// The wipe's elements: the stage, both pictures' canvases and the handle.
function make_parts(width, height) {
  const stage = document.createElement('div');
  stage.className = 'wipe-stage';
  // As the machine's screen shows them (the page's --shown-ratio), else as
  // square pixels.
  stage.style.aspectRatio = `var(--shown-ratio, ${width} / ${height})`;
  const before = document.createElement('canvas');
  const after = document.createElement('canvas');
  for (const canvas of [before, after]) {
    canvas.width = width;
    canvas.height = height;
  }
  before.className = 'wipe-before';
  after.className = 'wipe-after';
  before.setAttribute('role', 'img');
  before.setAttribute('aria-label', 'The prepared photo');
  after.setAttribute('role', 'img');
  after.setAttribute('aria-label', 'The converted picture, as the Commodore 64 shows it');
  const handle = document.createElement('div');
  handle.className = 'wipe-handle';
  handle.tabIndex = 0;
  handle.setAttribute('role', 'slider');
  handle.setAttribute('aria-label', 'Where the prepared photo ends and the Commodore 64 picture begins');
  handle.setAttribute('aria-valuemin', '0');
  handle.setAttribute('aria-valuemax', '100');
  stage.append(before, after, handle);
  return { stage, before, after, handle };
}

// Builds the wipe into `container` (emptied); both pictures are `width` by
// `height` pixels.
export function make_wipe(container, width = 320, height = 200) {
  let split = 50;
  const { stage, before, after, handle } = make_parts(width, height);
  container.replaceChildren(stage);

  function place(percent) {
    split = Math.min(100, Math.max(0, Math.round(percent)));
    after.style.clipPath = `inset(0 0 0 ${split}%)`;
    handle.style.left = `${split}%`;
    handle.setAttribute('aria-valuenow', String(split));
    handle.setAttribute('aria-valuetext', `prepared photo on the left ${split}%, Commodore 64 picture on the right`);
  }

  let dragging = null;
  const follow = (event) => {
    const rect = stage.getBoundingClientRect();
    place((100 * (event.clientX - rect.left)) / Math.max(1, rect.width));
  };
  stage.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    dragging = event.pointerId;
    stage.setPointerCapture(event.pointerId);
    handle.focus({ preventScroll: true });
    follow(event);
  });
  stage.addEventListener('pointermove', (event) => {
    if (event.pointerId === dragging) follow(event);
  });
  const end = (event) => {
    if (event.pointerId === dragging) dragging = null;
  };
  stage.addEventListener('pointerup', end);
  stage.addEventListener('pointercancel', end);
  handle.addEventListener('keydown', (event) => {
    const moves = {
      ArrowLeft: split - kStep, ArrowDown: split - kStep, ArrowRight: split + kStep, ArrowUp: split + kStep,
      PageDown: split - 4 * kStep, PageUp: split + 4 * kStep, Home: 0, End: 100,
    };
    if (!(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    place(moves[event.key]);
  });

  place(split);
  return {
    // `photo` and `picture`: ImageData (or RGBA samples) of width by height.
    show(photo, picture) {
      draw(before, photo);
      draw(after, picture);
    },
    get split() {
      return split;
    },
  };

  function draw(canvas, image) {
    const data = image instanceof ImageData ? image : new ImageData(new Uint8ClampedArray(image.buffer), width, height);
    canvas.getContext('2d').putImageData(data, 0, 0);
  }
}
