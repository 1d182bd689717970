// What the worker holds of each photo, by the page's id for it: its file,
// its latest program (the disk and the preview's frame and scale are made
// from it, so that the page never sends it back), the program name it was
// given and when, and its pixels decoded. A 24-megapixel photo decoded is
// 96 MB, so only two are held: the photo in view (for the next change of its
// settings) and one out of view being converted meanwhile, let go once
// prepared. A photo let go is decoded again from its file when it comes
// back. `decode` makes a promise of the decoded photo (an object with
// close()) from a file; no DOM here, so that node tests hold the rules.
export function make_photo_store(decode) {
  const photos = new Map();  // photo_id -> { file, program, name, named }
  const held = { view: null, other: null };  // each { photo_id, photo: a promise }

  const let_go = (slot) => {
    const entry = held[slot];
    held[slot] = null;
    entry?.photo.then((photo) => photo.close(), () => {});
  };

  const entry = (photo_id) => {
    const found = photos.get(photo_id);
    if (!found) throw new Error(`the worker has no photo ${photo_id}`);
    return found;
  };

  return {
    // `known` is { file, program, name, named }: all but the file may be
    // null (a worker started afresh gets back what the page knew).
    add(photo_id, { file, program = null, name = null, named = null }) {
      photos.set(photo_id, { file, program, name, named });
    },
    has: (photo_id) => photos.has(photo_id),
    entry,

    // A promise of the photo's pixels; `in_view` says it is the photo in
    // view, which takes the view's place.
    pixels(photo_id, in_view) {
      const { file } = entry(photo_id);
      let found = [held.view, held.other].find((e) => e?.photo_id === photo_id);
      if (!found) {
        found = { photo_id, photo: decode(file) };
        found.photo.catch(() => {
          for (const slot of Object.keys(held)) if (held[slot] === found) held[slot] = null;
        });
      }
      const slot = in_view ? 'view' : 'other';
      for (const other of Object.keys(held)) if (other !== slot && held[other] === found) held[other] = null;
      if (held[slot] !== found) {
        let_go(slot);
        held[slot] = found;
      }
      return found.photo;
    },

    // The photo out of view has been prepared: its pixels go.
    prepared(photo_id) {
      if (held.other?.photo_id === photo_id) let_go('other');
    },

    // The photo is gone from the page: its pixels and all else go.
    forget(photo_id) {
      for (const slot of Object.keys(held)) if (held[slot]?.photo_id === photo_id) let_go(slot);
      photos.delete(photo_id);
    },

    // The ids of the photos whose pixels are held, and of those known (tests).
    decoded: () => Object.values(held).filter(Boolean).map((e) => e.photo_id),
    known: () => [...photos.keys()],
  };
}
