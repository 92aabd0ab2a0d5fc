// The show's twelve scenes as chapters, each a link to its start (#t=), and a link to the
// moment being watched. The list is on the start card and at the end; while the show
// plays it stays out of the picture, and a key, a tap or a move of the pointer brings it
// back for a few seconds.

// The scenes as the build's demo-render --timeline gives them: one JSON object a line.
const TimelineFile = 'timeline.jsonl';
const ShownFor = 3000;

// "PlayOpeningTitles" as "Opening titles".
const title = (name) => {
  const words = name.replace(/^(Play|Prepare)/, '').replace(/([a-z])([A-Z])/g, '$1 $2');
  return words.charAt(0) + words.slice(1).toLowerCase();
};
export const clockText = (seconds) =>
  `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;
// The moment of a link, in hundredths, after the moment asked for (which the timeline
// gives to the thousandth): a link to a scene lands in it.
const linkMoment = (seconds) => (seconds > 0 ? Math.ceil(seconds * 100 + 0.1) / 100 : 0);

// linkAsks: what a link to the moment asks for besides it ('&cc': captions, '&gentle':
// fewer flashes).
export function createChapters(nav, {now, state, linkAsks}) {
  const list = nav.querySelector('ol');
  const copy = nav.querySelector('button');
  const said = nav.querySelector('output');
  let scenes = [];
  let hideTimer = 0;

  fetch(TimelineFile)
    .then((response) => (response.ok ? response.text() : ''))
    .then((text) => {
      scenes = text.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
      list.replaceChildren(...scenes.map((scene) => {
        const link = document.createElement('a');
        link.href = `#t=${linkMoment(scene.start)}`;
        link.innerHTML = '<span class="time"></span> <span class="name"></span>';
        link.querySelector('.time').textContent = clockText(scene.start);
        link.querySelector('.name').textContent = title(scene.name);
        const item = document.createElement('li');
        item.append(link);
        return item;
      }));
      update();
    }, () => {});

  const linkToNow = () =>
    `${location.origin}${location.pathname}${location.search}#t=${linkMoment(now())}${linkAsks()}`;
  copy.addEventListener('click', () => {
    const link = linkToNow();
    const done = () => { said.textContent = 'Link copied.'; };
    const shown = () => { said.textContent = link; };
    if (navigator.clipboard) {
      navigator.clipboard.writeText(link).then(done, shown);
    } else {
      shown();
    }
  });

  // The scene playing now is marked; the copy button names the moment.
  function update() {
    const seconds = now();
    const current = scenes.findLastIndex((scene) => scene.start <= seconds);
    list.querySelectorAll('a').forEach((link, i) => {
      if (i === current && state() === 'live') {
        link.setAttribute('aria-current', 'true');
      } else {
        link.removeAttribute('aria-current');
      }
    });
    copy.textContent = `Copy a link to ${clockText(seconds)}`;
  }

  // While the show plays: shown for a moment after a key or a pointer move.
  const bringBack = () => {
    if (state() !== 'live') return;
    update();
    document.body.classList.add('chapters-shown');
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => {
      document.body.classList.remove('chapters-shown');
      said.textContent = '';
    }, ShownFor);
  };
  // A move counts only where the pointer went somewhere: an engine may send one at the
  // place of a click a moment after it.
  let pointerAt = '';
  const moved = (event) => {
    const at = `${event.clientX},${event.clientY}`;
    const went = pointerAt !== '' && at !== pointerAt;
    pointerAt = at;
    return went;
  };
  addEventListener('pointerdown', moved, true);
  addEventListener('pointermove', (event) => {
    if (moved(event) && event.pointerType !== 'touch') bringBack();
  });
  // A tap brings them once it has landed, so that it never lands on a link it brought;
  // and before the page acts on it, so that the tap that starts the show does not.
  addEventListener('click', bringBack, true);
  addEventListener('keydown', bringBack, true);

  return {update};
}
