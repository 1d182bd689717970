// A Share button beside a download, where the browser can hand such a file
// to the system's share sheet (navigator.canShare with files: Safari, and
// the browsers of phones for the kinds of file they take); elsewhere the
// download alone.
const can_share = (file) => {
  try {
    return typeof navigator.canShare === 'function' && navigator.canShare({ files: [file] });
  } catch {
    return false;
  }
};

export function share_button(button) {
  let file = null;
  button.addEventListener('click', async () => {
    if (!file) return;
    try {
      await navigator.share({ files: [file] });
    } catch (error) {
      // Closing the share sheet is no fault.
      if (error?.name !== 'AbortError') console.warn('the file could not be shared:', error);
    }
  });
  return {
    // `bytes` to share as `name`, or nothing (null).
    offer(bytes, name) {
      file = bytes ? new File([bytes], name, { type: 'application/octet-stream' }) : null;
      button.hidden = !(file && can_share(file));
      if (button.hidden) file = null;
    },
  };
}
