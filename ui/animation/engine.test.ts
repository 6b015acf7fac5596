import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { animate, currentValue, release, setValues, stop } from './engine';
import { advance, stopMotionClock, useMotionClock } from './test_clock';

beforeEach(useMotionClock);
afterEach(async () => {
  document.body.innerHTML = '';
  await stopMotionClock();
});

function element() {
  const el = document.createElement('div');
  document.body.append(el);
  return el;
}

describe('animate', () => {
  test('writes opacity and one transform each frame and reports arrival', async () => {
    const el = element();
    setValues(el, { opacity: 0, y: 16 });
    expect([el.style.opacity, el.style.transform]).toEqual(['0', 'translateY(16px)']);
    const arrived = animate(el, { opacity: 1, y: 0 }, { duration: 0.2, ease: 'linear' });
    await advance(100);
    expect(Number(el.style.opacity)).toBeCloseTo(0.5, 1);
    expect(el.style.transform).toMatch(/^translateY\(/);
    await advance(150);
    expect([el.style.opacity, el.style.transform]).toEqual(['1', 'none']);
    await expect(arrived).resolves.toBe(true);
  });

  test('a new target takes over from where the value stands, and the old one reports it never arrived', async () => {
    const el = element();
    setValues(el, { x: 0 });
    const first = animate(el, { x: 100 }, { duration: 1, ease: 'linear' });
    await advance(500);
    const reached = currentValue(el, 'x');
    expect(reached).toBeGreaterThan(40);
    const second = animate(el, { x: 0 }, { duration: 1, ease: 'linear' });
    await expect(first).resolves.toBe(false);
    await advance(16);
    // No jump back to a start of its own: it sets off from the reached value.
    expect(currentValue(el, 'x')).toBeLessThanOrEqual(reached);
    expect(currentValue(el, 'x')).toBeGreaterThan(reached - 5);
    await advance(1000);
    await expect(second).resolves.toBe(true);
    expect(el.style.transform).toBe('none');
  });

  test('stopping one property holds it where it is while the others run on', async () => {
    const el = element();
    void animate(el, { y: [0, -6, 0], scale: [1, 2] }, { duration: 2, ease: 'linear', repeat: Infinity });
    await advance(400);
    stop(el, ['y']);
    const held = currentValue(el, 'y');
    await advance(1000);
    expect(currentValue(el, 'y')).toBe(held);
    expect(currentValue(el, 'scale')).not.toBeCloseTo(1.2, 1);
    release(el);
  });

  test('the frame loop ends once nothing moves, or when animated elements leave the page', async () => {
    const el = element();
    void animate(el, { opacity: 0 }, { duration: 0.1 });
    await advance(200);
    expect(vi.getTimerCount()).toBe(0);

    const endless = element();
    void animate(endless, { rotate: [0, 360] }, { duration: 1, repeat: Infinity });
    await advance(100);
    expect(vi.getTimerCount()).toBe(1);
    endless.remove();
    await advance(50);
    expect(vi.getTimerCount()).toBe(0);
  });
});
