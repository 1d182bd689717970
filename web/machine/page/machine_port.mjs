// The machine panel's hold on the page's state: the running machine itself
// stays here (`live.machine`, for the panel and the tests' view), and what
// the page knows of it goes to the store's `machine`.
export function machine_port(store, live) {
  const part = (changed) => store.dispatch({ type: 'machine', part: changed });
  const field = (name) => ({
    get: () => store.get().machine[name],
    set: (value) => part({ [name]: value }),
    enumerable: true,
  });
  return Object.defineProperties({}, {
    machine: {
      get: () => live.machine,
      set: (machine) => {
        live.machine = machine;
        part({ running: machine !== null });
      },
      enumerable: true,
    },
    pressing: field('pressing'),
    machine_content: field('content'),
    machine_seen: field('seen'),
    machine_steps: field('steps'),
    typed: field('typed'),
    machine_pace: field('pace'),
  });
}
