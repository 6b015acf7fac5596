import {
  composeTransform,
  makeTrack,
  restValues,
  sampleTrack,
  type MotionProp,
  type MotionValues,
  type Target,
  type Track,
  type Transition,
} from './keyframes';

// Animations run on one shared frame loop that writes inline styles. Each
// property of an element has at most one running track; a new one takes over
// from wherever the old one had got to, so interrupted motions never jump.

type Running = Track & { startedAt: number; settle: (completed: boolean) => void };

type ElementState = {
  values: MotionValues;
  tracks: Map<MotionProp, Running>;
};

const transformProps: readonly MotionProp[] = ['x', 'y', 'scale', 'scaleX', 'scaleY', 'rotate'];
// Values are kept per element for as long as it lives; only elements with a
// running track are visited by the frame loop.
const states = new WeakMap<HTMLElement, ElementState>();
const moving = new Set<HTMLElement>();
let frame: number | null = null;

function stateOf(element: HTMLElement): ElementState {
  let state = states.get(element);
  if (!state) {
    state = { values: {}, tracks: new Map() };
    states.set(element, state);
  }
  return state;
}

/** Where a property of the element stands now. */
export function currentValue(element: HTMLElement, prop: MotionProp): number {
  return states.get(element)?.values[prop] ?? restValues[prop];
}

/** Puts properties at these values at once, ending any track they had. */
export function setValues(element: HTMLElement, values: MotionValues): void {
  const state = stateOf(element);
  for (const prop of Object.keys(values) as MotionProp[]) {
    state.tracks.get(prop)?.settle(false);
    state.tracks.delete(prop);
    state.values[prop] = values[prop];
  }
  write(element, state);
}

/**
 * Moves the element's properties to the target. Resolves true once every
 * property has arrived, false when any of them was taken over or stopped
 * first.
 */
export function animate(element: HTMLElement, target: Target, transition?: Transition): Promise<boolean> {
  const state = stateOf(element);
  const props = Object.keys(target) as MotionProp[];
  const now = performance.now();
  let waiting = props.length;
  let interrupted = false;
  return new Promise((resolve) => {
    const settle = (completed: boolean) => {
      interrupted ||= !completed;
      if (--waiting === 0) resolve(!interrupted);
    };
    if (waiting === 0) resolve(true);
    for (const prop of props) {
      const track = makeTrack(currentValue(element, prop), target[prop]!, transition);
      state.tracks.get(prop)?.settle(false);
      state.tracks.set(prop, { ...track, startedAt: now, settle });
      state.values[prop] = track.keyframes[0];
    }
    write(element, state);
    if (props.length > 0) {
      moving.add(element);
      schedule();
    }
  });
}

/** Ends the element's tracks (all, or the given properties'); the values hold where they are. */
export function stop(element: HTMLElement, props?: readonly MotionProp[]): void {
  const state = states.get(element);
  if (!state) return;
  for (const [prop, track] of state.tracks) {
    if (props && !props.includes(prop)) continue;
    state.tracks.delete(prop);
    track.settle(false);
  }
}

/** Forgets the element: its tracks end and its values are dropped. */
export function release(element: HTMLElement): void {
  stop(element);
  states.delete(element);
}

function schedule() {
  if (frame === null) frame = requestAnimationFrame(tick);
}

function tick() {
  frame = null;
  const now = performance.now();
  for (const element of moving) {
    const state = states.get(element);
    // An element gone from the page without being released (its owner
    // unmounted mid-motion) would otherwise keep the loop alive forever.
    if (!state || !element.isConnected) {
      moving.delete(element);
      if (state) release(element);
      continue;
    }
    for (const [prop, track] of state.tracks) {
      const { value, done } = sampleTrack(track, now - track.startedAt);
      state.values[prop] = value;
      if (done) {
        state.tracks.delete(prop);
        track.settle(true);
      }
    }
    write(element, state);
    if (state.tracks.size === 0) moving.delete(element);
  }
  if (moving.size > 0) schedule();
}

function write(element: HTMLElement, { values }: ElementState) {
  if (values.opacity !== undefined) element.style.opacity = String(Math.round(values.opacity * 1e4) / 1e4);
  if (transformProps.some((prop) => values[prop] !== undefined)) element.style.transform = composeTransform(values);
}
