// The tone's formulas, ImageMagick 6's, on RGBA samples: the worker tones
// every prepared photo with them, and the node tests hold them to
// ImageMagick's extremes.

// Tone, in place on RGBA samples, with ImageMagick 6's formulas and order:
// -brightness-contrast, then -modulate 100,S (saturation in HSL), then
// -gamma; each clamps to the range, as ImageMagick stores every step.
export function apply_tone(rgba, { brightness, contrast, saturation, gamma }) {
  // A straight line through the values scaled to 0..1: its slope from the
  // contrast, as an angle from 0 to 90 degrees, and its height from the
  // brightness, turning about the middle grey.
  const slope = Math.max(0, Math.tan((Math.PI * (contrast / 100 + 1)) / 4));
  const intercept = brightness / 100 + ((100 - brightness) / 200) * (1 - slope);
  const lines = brightness !== 0 || contrast !== 0;
  const modulate = saturation !== 100;
  const exponent = 1 / gamma;
  const curve = gamma !== 1;
  const clamp = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
  const rgb = [0, 0, 0];
  for (let i = 0; i < rgba.length; i += 4) {
    let r = rgba[i] / 255;
    let g = rgba[i + 1] / 255;
    let b = rgba[i + 2] / 255;
    if (lines) {
      r = clamp(slope * r + intercept);
      g = clamp(slope * g + intercept);
      b = clamp(slope * b + intercept);
    }
    if (modulate) {
      scale_saturation(r, g, b, saturation / 100, rgb);
      r = clamp(rgb[0]);
      g = clamp(rgb[1]);
      b = clamp(rgb[2]);
    }
    if (curve) {
      r = r ** exponent;
      g = g ** exponent;
      b = b ** exponent;
    }
    rgba[i] = Math.round(r * 255);
    rgba[i + 1] = Math.round(g * 255);
    rgba[i + 2] = Math.round(b * 255);
  }
  return rgba;
}

// The colour r, g, b (0..1) with its HSL saturation times `factor`, into
// `out`: ImageMagick's conversions to and from HSL, hue and lightness kept.
function scale_saturation(r, g, b, factor, out) {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const c = max - min;
  const lightness = (max + min) / 2;
  if (c <= 0) {
    out[0] = out[1] = out[2] = lightness;
    return;
  }
  let hue;
  if (max === r) hue = (g - b) / c + (g < b ? 6 : 0);
  else if (max === g) hue = 2 + (b - r) / c;
  else hue = 4 + (r - g) / c;
  const saturation = (lightness <= 0.5 ? c / (2 * lightness) : c / (2 - 2 * lightness)) * factor;
  const chroma = (lightness <= 0.5 ? 2 * lightness : 2 - 2 * lightness) * saturation;
  const low = lightness - chroma / 2;
  const x = chroma * (1 - Math.abs((hue % 2) - 1));
  switch (Math.floor(hue) % 6) {
    case 0: out[0] = low + chroma; out[1] = low + x; out[2] = low; break;
    case 1: out[0] = low + x; out[1] = low + chroma; out[2] = low; break;
    case 2: out[0] = low; out[1] = low + chroma; out[2] = low + x; break;
    case 3: out[0] = low; out[1] = low + x; out[2] = low + chroma; break;
    case 4: out[0] = low + x; out[1] = low; out[2] = low + chroma; break;
    default: out[0] = low + chroma; out[1] = low; out[2] = low + x; break;
  }
}
