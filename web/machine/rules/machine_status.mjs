// What the page's status tells of the emulated machine. The machine
// autostarts what it is given by typing LOAD and RUN at its own READY: until
// the picture has been up, a READY on its screen is the autostart's, not a
// prompt for the user, and the status says that the content loads and runs.

// The state the status tells (c64_screen.mjs's machine_state, or 'starting'
// for the autostart) of `seen`, what the screen shows, once the picture has
// been up since the content ran (`pictured`) or not.
export function told_state(seen, pictured) {
  if (pictured || seen === 'picture' || seen === 'loading') return seen;
  return 'starting';
}
