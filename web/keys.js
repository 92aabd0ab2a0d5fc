// The page's keys as a PC keyboard sends them: set-1 scan codes, queued until the show
// looks at the keyboard; and full screen, which the browser keeps to itself.

// Make codes from 0x01 up, by the key's place on a PC keyboard ('' for none).
const PlainKeys = [
  'Escape', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8',
  'Digit9', 'Digit0', 'Minus', 'Equal', 'Backspace', 'Tab', 'KeyQ', 'KeyW', 'KeyE', 'KeyR',
  'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft', 'BracketRight', 'Enter',
  'ControlLeft', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL',
  'Semicolon', 'Quote', 'Backquote', 'ShiftLeft', 'Backslash', 'KeyZ', 'KeyX', 'KeyC', 'KeyV',
  'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash', 'ShiftRight', 'NumpadMultiply',
  'AltLeft', 'Space', 'CapsLock', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
  'NumLock', 'ScrollLock', 'Numpad7', 'Numpad8', 'Numpad9', 'NumpadSubtract', 'Numpad4',
  'Numpad5', 'Numpad6', 'NumpadAdd', 'Numpad1', 'Numpad2', 'Numpad3', 'Numpad0',
  'NumpadDecimal', '', '', 'IntlBackslash', 'F11', 'F12',
];
// Keys sent after the 0xE0 prefix.
const ExtendedKeys = {
  NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, PrintScreen: 0x37, AltRight: 0x38,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F,
  ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5B,
  MetaRight: 0x5C, ContextMenu: 0x5D,
};

// The scan codes of a key going down or up; none for a key a PC keyboard lacks.
function scanCodes(code, down) {
  const release = down ? 0 : 0x80;
  if (Object.hasOwn(ExtendedKeys, code)) return [0xE0, ExtendedKeys[code] | release];
  const place = code === '' ? -1 : PlainKeys.indexOf(code);
  return place >= 0 ? [(place + 1) | release] : [];
}

export function createKeyQueue() {
  const codes = [];
  return {
    press: (code, down) => codes.push(...scanCodes(code, down)),
    next: () => (codes.length > 0 ? codes.shift() : -1),
    clear: () => { codes.length = 0; },
  };
}

export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}
