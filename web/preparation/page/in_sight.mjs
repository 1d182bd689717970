// The picture kept in sight on a phone: the style sheet holds it at the top
// of the window (.picture-stay); this keeps its height in --stay-height, so
// that what the browser scrolls to (a control focused, the wipe) lands
// below it, and makes "Before and after" on it lead to the wipe.

// `stay` is the element held at the top, `button` the one on it that leads
// to `wipe` (its section), whose `handle` then takes the focus.
export function keep_in_sight(stay, button, wipe, handle_of) {
  const root = document.documentElement;
  const measure = () => {
    // Held at the top only where the style sheet makes it so.
    const held = getComputedStyle(stay).position === 'sticky';
    root.style.setProperty('--stay-height', held ? `${Math.ceil(stay.getBoundingClientRect().height)}px` : '0px');
  };
  new ResizeObserver(measure).observe(stay);
  window.addEventListener('resize', measure);
  measure();
  button.addEventListener('click', () => {
    measure();
    wipe.scrollIntoView({ block: 'start' });
    handle_of()?.focus({ preventScroll: true });
  });
}
