// English captions of the show's Finnish texts: the page's own text beside the picture,
// never drawn into it. The show names the caption of each frame it hands to the page; the
// page shows it while captions are on: in the black bar below the picture where the bar
// holds it, else over the picture's bottom edge, sized by the picture as the native window
// sizes its captions. On or off is the person's choice, kept for the next visit; a link
// may ask for them (?cc, #t=...&cc).

const Stored = 'demo.captions';
// A thirtieth of the picture's height, as the native window sizes them; never smaller than
// text read on a phone. In the bar down to two thirds of that size.
const PictureLinesTall = 30;
const SmallestSize = 16;
const BarShrink = 2 / 3;

const askedByLink = () => new URLSearchParams(location.search).has('cc') ||
                          new URLSearchParams(location.hash.slice(1)).has('cc');
// Storage may be refused (a private window, a setting): the choice then lasts the visit.
function remembered() {
  try {
    return localStorage.getItem(Stored) === 'on';
  } catch {
    return false;
  }
}
function remember(on) {
  try {
    localStorage.setItem(Stored, on ? 'on' : 'off');
  } catch { /* kept for this visit only */ }
}

// The 4:3 picture's box in the window, in CSS pixels, as the painters place it.
function pictureBox() {
  const width = Math.min(innerWidth, innerHeight * 4 / 3);
  const height = width * 3 / 4;
  return {left: (innerWidth - width) / 2, top: (innerHeight - height) / 2, width, height};
}

// box: the element the caption's lines go in; button: the page's switch (aria-pressed).
export function createCaptions(box, button) {
  let on = askedByLink() || remembered();
  let caption = '';

  // In the bar at the picture's size or down to two thirds of it, close under the picture
  // (a phone held upright has a tall bar), else over the picture's bottom edge.
  function place() {
    if (!box.firstChild) return;
    const picture = pictureBox();
    const bottom = picture.top + picture.height;
    const bar = innerHeight - bottom;
    const full = Math.max(SmallestSize, picture.height / PictureLinesTall);
    box.style.left = `${picture.left}px`;
    box.style.width = `${picture.width}px`;
    for (const size of [full, Math.max(SmallestSize, full * BarShrink)]) {
      box.style.fontSize = `${size}px`;
      if (box.offsetHeight <= bar) {
        box.style.top = `${bottom + Math.min((bar - box.offsetHeight) / 2, size / 2)}px`;
        return;
      }
    }
    box.style.fontSize = `${full}px`;
    box.style.top = `${bottom - box.offsetHeight - full / 3}px`;
  }

  function update() {
    button.setAttribute('aria-pressed', String(on));
    const shown = on ? caption : '';
    if (box.dataset.caption === shown) return;
    box.dataset.caption = shown;
    box.replaceChildren(...shown.split('\n').filter(Boolean).map((text) => {
      const line = document.createElement('span');
      line.textContent = text;
      return line;
    }));
    place();
  }

  const set = (wanted) => {
    on = wanted;
    update();
  };
  const toggle = () => {
    set(!on);
    remember(on);
  };
  button.addEventListener('click', toggle);
  addEventListener('resize', place);
  addEventListener('hashchange', () => askedByLink() && set(true));
  update();

  return {
    toggle,
    // The caption of the frame on the picture ('' for none).
    show: (text) => {
      caption = text;
      update();
    },
    caption: () => caption,
    on: () => on,
  };
}
