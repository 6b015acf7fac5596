import { easingFunction, type Easing } from './easing';

/** The properties the animation layer drives: opacity and the parts of one transform. */
export type MotionProp = 'opacity' | 'x' | 'y' | 'scale' | 'scaleX' | 'scaleY' | 'rotate';
export type MotionValues = Partial<Record<MotionProp, number>>;
/** A value to reach from where the property stands, or keyframes to run through. */
export type Target = Partial<Record<MotionProp, number | readonly number[]>>;

export type Transition = {
  /** Seconds. */
  duration?: number;
  /** Applied to each segment between two keyframes separately. */
  ease?: Easing;
  /** Where each keyframe falls, from 0 to 1; evenly spread when absent. */
  times?: readonly number[];
  /** Further runs after the first; Infinity for an endless loop, each run from the first keyframe. */
  repeat?: number;
  /** Seconds before the first run. */
  delay?: number;
};

/** Without a transition of their own, values move in 0.3 s on this gentle ease-out. */
export const defaultTransition = { duration: 0.3, ease: [0.25, 0.1, 0.35, 1] } as const satisfies Transition;

export const restValues: Record<MotionProp, number> = { opacity: 1, x: 0, y: 0, scale: 1, scaleX: 1, scaleY: 1, rotate: 0 };

/** A property's run through its keyframes, with everything but its start time. */
export type Track = {
  keyframes: readonly number[];
  offsets: readonly number[];
  ease: (t: number) => number;
  durationMs: number;
  delayMs: number;
  repeat: number;
};

export function makeTrack(from: number, to: number | readonly number[], transition: Transition = {}): Track {
  const keyframes = typeof to === 'number' ? [from, to] : to.length === 1 ? [from, to[0]] : [...to];
  const times = transition.times;
  const offsets =
    times && times.length === keyframes.length ? times : keyframes.map((_, i) => i / (keyframes.length - 1));
  return {
    keyframes,
    offsets,
    ease: easingFunction(transition.ease ?? defaultTransition.ease),
    durationMs: (transition.duration ?? defaultTransition.duration) * 1000,
    delayMs: (transition.delay ?? 0) * 1000,
    repeat: transition.repeat ?? 0,
  };
}

/** The value of a track `elapsedMs` after its start, and whether it has ended there. */
export function sampleTrack(track: Track, elapsedMs: number): { value: number; done: boolean } {
  const { keyframes, durationMs, repeat } = track;
  const active = elapsedMs - track.delayMs;
  if (active <= 0) return { value: keyframes[0], done: false };
  const total = durationMs * (repeat + 1);
  if (durationMs <= 0 || active >= total) return { value: keyframes[keyframes.length - 1], done: true };
  return { value: valueAt(track, (active % durationMs) / durationMs), done: false };
}

function valueAt({ keyframes, offsets, ease }: Track, progress: number): number {
  let segment = 0;
  while (segment < keyframes.length - 2 && progress > offsets[segment + 1]) segment++;
  const start = offsets[segment];
  const span = offsets[segment + 1] - start;
  const local = span > 0 ? Math.min(1, Math.max(0, (progress - start) / span)) : 1;
  const from = keyframes[segment];
  return from + (keyframes[segment + 1] - from) * ease(local);
}

const round = (n: number) => Math.round(n * 1e4) / 1e4;

/** One transform in a fixed order: moves, then scales, then the turn. */
export function composeTransform(values: MotionValues): string {
  const parts: string[] = [];
  const { x = 0, y = 0, scale = 1, scaleX = 1, scaleY = 1, rotate = 0 } = values;
  if (x !== 0) parts.push(`translateX(${round(x)}px)`);
  if (y !== 0) parts.push(`translateY(${round(y)}px)`);
  if (scale !== 1) parts.push(`scale(${round(scale)})`);
  if (scaleX !== 1) parts.push(`scaleX(${round(scaleX)})`);
  if (scaleY !== 1) parts.push(`scaleY(${round(scaleY)})`);
  if (rotate !== 0) parts.push(`rotate(${round(rotate)}deg)`);
  return parts.length ? parts.join(' ') : 'none';
}
