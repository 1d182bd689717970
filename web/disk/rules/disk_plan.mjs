// Which of the page's photos go onto the disk, under which names: the rules
// of tilecast-disk (a photo's name folded to at most 16 letters, digits and
// dashes, accents off; seven pictures a disk; no two programs of one name),
// and what the page says where a photo cannot go on.
import { picture_stem } from '../../photos/rules/photo_kind.mjs';

// The name tilecast-disk gives the photo's program: the disk writer's rule
// (`name_from_photo`, disk.mjs), which cuts off a JPEG's ending (.jpg,
// .jpeg, .jpe, .jfif, in any case) as it does a program's. The page takes
// any picture, so it cuts off the endings of the others too (.png, .webp,
// .heic, ...): "screenshot.png" is SCREENSHOT, and "café.JPEG" is CAFE on
// the page as café.prg is on the command line.
export function photo_program_name(file_name, name_from_photo) {
  const stem = picture_stem(file_name);
  return name_from_photo(stem && stem !== file_name ? `${stem}.jpg` : file_name);
}

// The machine's keyboard types the unshifted letters as capitals: the names
// are held in lower case and shown so.
export function shown_name(name) {
  return name.toUpperCase();
}

// A name for a photo whose name another has: `name` with -2, -3, ... at its
// end, cut to leave room within the 16 characters, the first that no name in
// `taken` (a Set) is and that `check_name` (disk.mjs) accepts; null if none.
export function suggest_name(name, taken, check_name) {
  for (let n = 2; n < 1000; n++) {
    const suffix = `-${n}`;
    const candidate = name.slice(0, 16 - suffix.length) + suffix;
    if (!taken.has(candidate) && check_name(candidate) === '') return candidate;
  }
  return null;
}

// The disk's plan for `photos` ([{ name, state, file_name, named }], in the
// page's order; state 'waiting', 'converting', 'converted' or 'refused';
// named counts when the name was given, by the page or by the user): for
// each photo { on_disk, problem }, problem null or { kind, text, suggestion }.
// Of photos that share a name, the one that had it first keeps it, so that
// a name typed into one photo's field never takes another photo off the
// disk: the photo just renamed is the one told of the clash (the list's
// order decides between names given at once). The photos take places in
// their order, those still converting too, so that a photo's place does not
// move when an earlier one is done; a refused photo claims nothing and has
// no problem of its own here (its messages say why), but keeps its name from
// the names offered. `most` is the places a disk has (seven).
export function plan_disk(photos, { check_name, most }) {
  // Every photo's name, a refused one's too (it may convert once its crop
  // changes), and each name offered so far: no photo is offered a name that
  // another has or is offered.
  const taken = new Set(photos.map((p) => p.name));
  const named = (i) => photos[i].named ?? 0;
  const holders = new Map();  // name -> the index of the photo that holds it
  photos.forEach((photo, i) => {
    if (photo.state === 'refused' || check_name(photo.name) !== '') return;
    const holder = holders.get(photo.name);
    if (holder === undefined || named(i) < named(holder)) holders.set(photo.name, i);
  });
  let places = 0;
  const plans = photos.map((photo, i) => {
    if (photo.state === 'refused') return { on_disk: false, problem: null };
    const wrong = check_name(photo.name);
    if (wrong !== '') return { on_disk: false, problem: { kind: 'name', text: wrong } };
    const holder = holders.get(photo.name);
    if (holder !== i) {
      const suggestion = suggest_name(photo.name, taken, check_name);
      if (suggestion) taken.add(suggestion);
      return {
        on_disk: false,
        problem: {
          kind: 'duplicate',
          text: `${photos[holder].file_name} has the name ${shown_name(photo.name)} on the disk already, and a disk ` +
            `holds one program of a name: this photo stays off the disk until it has a name of its own` +
            (suggestion ? `, such as ${shown_name(suggestion)}.` : '.'),
          suggestion,
        },
      };
    }
    if (places >= most) {
      return {
        on_disk: false,
        problem: {
          kind: 'full',
          text: `A disk holds seven pictures, and the photos before this one take all seven places: ` +
            `remove one of them to put this one on.`,
        },
      };
    }
    places += 1;
    return { on_disk: photo.state === 'converted', problem: null };
  });
  return plans.map((plan, i) => (plan.problem?.suggestion ? with_cost(plan, i, plans, photos, most) : plan));
}

// A photo kept off by a clash of names, that its suggested name would put on
// the disk: said beside the suggestion where it takes a place that a later
// photo holds now (which then leaves the disk), or where the photos before
// it hold every place (it would stay off); `pushes_off` is that later
// photo's file name, or null.
function with_cost(plan, at, plans, photos, most) {
  const placed = plans.flatMap((p, i) => (p.problem === null && photos[i].state !== 'refused' ? [i] : []));
  if (placed.length < most) return { ...plan, problem: { ...plan.problem, pushes_off: null } };
  const last = placed[most - 1];
  const text = last > at
    ? ` Named so, it takes a place before ${photos[last].file_name}, which then leaves the disk: a disk holds ` +
      'seven pictures.'
    : ' Named so, it still stays off: the photos before it take all seven places.';
  return {
    ...plan,
    problem: { ...plan.problem, text: plan.problem.text + text, pushes_off: last > at ? photos[last].file_name : null },
  };
}

// The file name a disk is offered under: its name, or "pictures".
export function disk_file_name(disk_name) {
  const name = disk_name.trim().replace(/[\/\\<>:]/g, '-').replace(/^\.+/, '');
  return `${name || 'pictures'}.d64`;
}
