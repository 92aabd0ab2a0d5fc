// The "Fewer flashes" switch: the gentle mode, in which the show's picture goes through
// the gentle filter. It is on where a link asks for it (?gentle, &gentle; gentle=off asks
// for it off), else as the visitor last set it here, else as their system asks
// (prefers-reduced-motion: reduce). Every switch on the page shows it and turns it; a
// visitor's turn is remembered for the next visit.
const Remembered = 'demo.gentle';
const ReducedMotion = '(prefers-reduced-motion: reduce)';

// What the address asks for: true, false, or null for nothing.
function linkAsks() {
  for (const text of [location.search.slice(1), location.hash.slice(1)]) {
    const params = new URLSearchParams(text);
    if (params.has('gentle')) return !['0', 'off'].includes(params.get('gentle'));
  }
  return null;
}

// A page that may not keep anything (storage turned off) forgets.
function remembered() {
  try {
    return {on: true, off: false}[localStorage.getItem(Remembered)] ?? null;
  } catch {
    return null;
  }
}
function remember(on) {
  try {
    localStorage.setItem(Remembered, on ? 'on' : 'off');
  } catch { /* not kept */ }
}

// buttons: the switches (aria-pressed tells their state); changed(on) is told of a turn.
export function createGentleSwitch(buttons, changed = () => {}) {
  const system = globalThis.matchMedia?.(ReducedMotion);
  let on = linkAsks() ?? remembered() ?? Boolean(system?.matches);
  const show = () => buttons.forEach((button) => button.setAttribute('aria-pressed', String(on)));
  const set = (value) => {
    if (value === on) return;
    on = value;
    show();
    changed(on);
  };
  const turn = () => {
    set(!on);
    remember(on);
  };
  buttons.forEach((button) => button.addEventListener('click', turn));
  // A link followed on the open page asks anew.
  addEventListener('hashchange', () => {
    const asked = linkAsks();
    if (asked !== null) set(asked);
  });
  // The system's wish followed while the visitor has said nothing here.
  system?.addEventListener?.('change', () => {
    if (linkAsks() === null && remembered() === null) set(system.matches);
  });
  show();
  return {on: () => on, turn};
}
