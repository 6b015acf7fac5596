import { act, cleanup } from '@testing-library/react';
import { vi } from 'vitest';

// Animations run on requestAnimationFrame and performance.now; faking those
// along with the timers lets a test walk through its motions.
export function useMotionClock() {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance', 'Date'],
  });
}

/**
 * Unmounts, lets the animation loop run dry, then restores real timers. A
 * frame request left pending on the fake clock would otherwise be dropped
 * and the loop, still waiting for it, would never animate again.
 */
export async function stopMotionClock() {
  cleanup();
  await advance(100);
  vi.useRealTimers();
}

/** Moves the clock in frame-sized steps so that every animation frame runs. */
export async function advance(ms: number) {
  const step = 16;
  for (let left = ms; left > 0; left -= step) {
    await act(async () => {
      vi.advanceTimersByTime(Math.min(step, left));
    });
  }
}

function transformPart(el: Element, name: string): number | null {
  const transform = (el as HTMLElement).style.transform;
  const match = new RegExp(`${name}\\((-?[\\d.e-]+)`).exec(transform);
  return match ? Number(match[1]) : null;
}

/** The element's vertical offset in px (0 without one). */
export const offsetY = (el: Element) => transformPart(el, 'translateY') ?? 0;
/** Rotation in degrees (0 without one). */
export const rotation = (el: Element) => transformPart(el, 'rotate') ?? 0;
export const scaleOf = (el: Element, axis: '' | 'X' | 'Y' = '') => transformPart(el, `scale${axis}`) ?? 1;
