// The machine's two latest frames mixed half and half, as the eye mixes a
// picture's two alternating frames (and as tilecast-view --frame mix draws
// them), drawn over the machine's screen while the page cannot show its
// frames one at a time at an even pace. The core draws each frame into its
// WebGL canvas, whose pixels are there to be copied only until the browser
// shows them: each is copied as soon as it is drawn.

// The machine's screen, 384 by 272 with its border: the mix is made at its
// own pixels, which the core draws enlarged without smoothing.
const kWidth = 384;
const kHeight = 272;

export function frame_mix(canvas) {
  const overlay = document.createElement('canvas');
  overlay.className = 'machine-mix';
  overlay.setAttribute('aria-hidden', 'true');
  overlay.hidden = true;
  canvas.after(overlay);
  const shown = overlay.getContext('2d');
  // The frame before the latest, and the latest, as the core drew them.
  let frames = [document.createElement('canvas'), document.createElement('canvas')];
  let kept = 0;  // frames copied since the mix began (two make a mix)

  for (const target of [overlay, ...frames]) {
    target.width = kWidth;
    target.height = kHeight;
  }

  return {
    // The core has drawn a frame: it is kept as the latest.
    drawn() {
      frames = [frames[1], frames[0]];
      const copy = frames[1].getContext('2d');
      copy.globalCompositeOperation = 'copy';
      copy.imageSmoothingEnabled = false;
      copy.drawImage(canvas, 0, 0, kWidth, kHeight);
      kept += 1;
    },
    // Shows the two latest frames mixed (the latest alone, until there are two).
    show() {
      if (kept === 0) return;
      shown.globalCompositeOperation = 'copy';
      shown.globalAlpha = 1;
      shown.drawImage(frames[kept > 1 ? 0 : 1], 0, 0);
      if (kept > 1) {
        shown.globalCompositeOperation = 'source-over';
        shown.globalAlpha = 0.5;
        shown.drawImage(frames[1], 0, 0);
      }
      overlay.hidden = false;
    },
    // The machine's own frames are shown again.
    hide() {
      overlay.hidden = true;
      kept = 0;
    },
    overlay,
  };
}
