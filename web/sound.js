// The soundtrack and the show's clock, which is the soundtrack as it is heard. One file is
// fetched: Ogg Opus, or AAC in MP4 where Opus cannot be played. A browser may suspend the
// sound (another tab, a locked phone, a call); the clock then stands still, so the show
// waits, and the sound is resumed when the page is back or at the person's next gesture.
import {download} from './downloads.js';

const Soundtracks = [
  {name: 'soundtrack.ogg', type: 'audio/ogg; codecs=opus'},
  {name: 'soundtrack.m4a', type: 'audio/mp4; codecs="mp4a.40.2"'},
];
// How long a resume may take before the page asks for a tap instead.
const ResumeWait = 1500;
// How long after the show goes live a sound that has never run is waited for (no sound
// device, a resume that never settles) before the show goes on silent.
const StartWait = 5000;
// How far the output's timestamp may be from the context's own estimate of the moment heard
// and still be believed: two of the show's frames.
const StampTrusted = 0.1;

const playable = (type) => document.createElement('audio').canPlayType(type) !== '';

export function createSound(onChange) {
  let audio = null;
  let ran = false;  // the sound has run on this visit: there is a device to play it
  try {
    // Interactive latency: with playback's larger buffers the browser's estimate of when a
    // sample is heard was seen a row's fraction early, and a scene started before its row.
    audio = new AudioContext();
    audio.addEventListener('statechange', () => {
      ran ||= audio.state === 'running';
      onChange();
    });
  } catch {
    audio = null;
  }
  ran = audio?.state === 'running';
  let track = null;
  let file = '';
  let problem = audio === null ? 'this browser has no Web Audio' : '';
  let source = null;
  let anchor = null;  // the clock at the start: {show, context} or {show, wall}
  let lastClock = 0;
  let wanted = false;  // the sound plays: a suspended context is to be resumed
  let refused = false;
  let startTimer = 0;

  // The first soundtrack this browser decodes; if it cannot be fetched, none.
  const load = async (onProgress) => {
    if (audio === null) return;
    const choices = Soundtracks.filter((s) => playable(s.type));
    if (choices.length === 0) problem = 'this browser plays neither Opus nor AAC';
    for (const choice of choices) {
      let bytes;
      try {
        bytes = await download(choice.name, onProgress);
      } catch (error) {
        problem = error.message;
        return;
      }
      try {
        track = await audio.decodeAudioData(bytes);
        file = choice.name;
        problem = '';
        return;
      } catch {
        problem = `${choice.name}: this browser cannot decode it`;
      }
    }
  };

  // The context's time of the sample leaving the speakers now: from the output's timestamp
  // where it is sound, else from the latency the context reports. Some engines stamp the
  // output in the future, or run their stamp's clock at another speed.
  const heardContextTime = () => {
    const reported = audio.currentTime - (audio.outputLatency || audio.baseLatency || 0);
    const stamp = audio.getOutputTimestamp?.();
    const now = performance.now();
    if (stamp && stamp.performanceTime > 0 && stamp.performanceTime <= now) {
      const heard = stamp.contextTime + (now - stamp.performanceTime) / 1000;
      if (Math.abs(heard - reported) <= StampTrusted) return Math.min(heard, audio.currentTime);
    }
    return reported;
  };

  // The show's clock in seconds: the soundtrack's place as heard, never going back.
  // While the sound is suspended nothing is heard, and the clock stands.
  const clock = () => {
    if (anchor === null || ('context' in anchor && audio.state !== 'running')) return lastClock;
    const since = 'context' in anchor ? heardContextTime() - anchor.context
                                      : (performance.now() - anchor.wall) / 1000;
    lastClock = Math.max(lastClock, anchor.show + since);
    return lastClock;
  };

  const resume = () => {
    if (audio === null || audio.state === 'running' || audio.state === 'closed') return;
    const refuse = () => {
      if (!wanted || audio.state === 'running') return;
      refused = true;
      onChange();
    };
    audio.resume().then(() => {
      refused = false;
      onChange();
    }, refuse);
    // A browser may leave the promise waiting for a gesture instead of refusing.
    setTimeout(refuse, ResumeWait);
  };
  // A sound that has never run by now will not: the show goes on on the page's own clock.
  const goOnSilentUnlessRan = () => {
    if (ran || !wanted) return;
    const at = clock();
    stopSource();
    track = null;
    file = '';
    problem = `the browser's sound did not start within ${StartWait / 1000} s`;
    anchor = {show: at, wall: performance.now()};
    onChange();
  };
  const stopSource = () => {
    clearTimeout(startTimer);
    wanted = false;
    refused = false;
    if (source !== null) source.stop();
    source = null;
  };

  const resumeWhenVisible = () => {
    if (wanted && document.visibilityState === 'visible') resume();
  };
  addEventListener('visibilitychange', resumeWhenVisible);
  addEventListener('focus', resumeWhenVisible);
  addEventListener('pageshow', resumeWhenVisible);
  // A gesture lets the browser start sound that it would not start by itself.
  for (const type of ['pointerup', 'click', 'keydown', 'touchend']) {
    addEventListener(type, resume, true);
  }

  return {
    load,
    // The file played, or '' and why there is none.
    file: () => file,
    problem: () => problem,
    // 'silent', 'playing', 'waiting' (suspended, being resumed) or 'refused'.
    state: () => {
      if (track === null) return 'silent';
      if (!wanted || audio.state === 'running') return 'playing';
      return refused ? 'refused' : 'waiting';
    },
    // The soundtrack from the show's moment seconds; without one, the page's own clock.
    goLive: (seconds) => {
      anchor = {show: seconds};
      lastClock = seconds;
      if (track === null) {
        anchor.wall = performance.now();
        return;
      }
      source = audio.createBufferSource();
      source.buffer = track;
      source.connect(audio.destination);
      anchor.context = audio.currentTime;
      source.start(anchor.context, seconds);
      wanted = true;
      resume();
      if (!ran) startTimer = setTimeout(goOnSilentUnlessRan, StartWait);
    },
    clock,
    // The sound stops and the clock stands where it was.
    stop: () => {
      clock();
      anchor = null;
      stopSource();
    },
  };
}
