import { fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ActivityGhost } from './ActivityGhost';
import { GhostMark } from './GhostMark';
import { ReadingScene } from './ReadingScene';
import { advance, offsetY, rotation, scaleOf, stopMotionClock, useMotionClock } from '../animation/test_clock';

beforeEach(useMotionClock);
afterEach(stopMotionClock);

const inMotion = (ui: React.ReactNode) => render(<>{ui}</>);

describe('ActivityGhost', () => {
  const scenesOf = (root: Element) =>
    [...root.querySelector('.activity-ghost')!.children].map((el) => el.getAttribute('data-scene'));

  test('shows the five scenes in order, one round in 18 s, leaving before the next enters', async () => {
    const { container } = inMotion(<ActivityGhost />);
    // [time since mount in ms, scenes on screen]
    const timeline: [number, string[]][] = [
      [1800, ['master']],
      [3600 + 300, ['master']], // master still leaving; desk not created yet
      [3600 + 700, ['desk']],
      [2 * 3600 + 1800, ['reading']],
      [3 * 3600 + 1800, ['headphones']],
      [4 * 3600 + 1800, ['writing']],
      [5 * 3600 + 300, ['writing']],
      [5 * 3600 + 1800, ['master']],
    ];
    let now = 0;
    for (const [at, scenes] of timeline) {
      await advance(at - now);
      now = at;
      expect(scenesOf(container), `at ${at} ms`).toEqual(scenes);
    }
  });

  test('floats during picture scenes, holds during the reading scene, restarts from rest after it', async () => {
    const { container } = inMotion(<ActivityGhost />);
    const block = container.querySelector('.activity-ghost')!;
    await advance(1300); // half a float period: at the top
    expect(offsetY(block)).toBeCloseTo(-6, 0);

    await advance(2 * 3600 - 1300 + 100); // into the reading scene
    const held = offsetY(block);
    expect(held).toBeLessThan(0);
    for (const wait of [500, 1500, 1400]) {
      await advance(wait);
      expect(offsetY(block)).toBe(held);
    }

    await advance(3 * 3600 - (2 * 3600 + 100 + 3400) + 50); // a few frames after the next tick
    expect(Math.abs(offsetY(block))).toBeLessThan(0.3);
    await advance(1300);
    expect(offsetY(block)).toBeCloseTo(-6, 0);
  });

  test('unmounting stops the cycle', async () => {
    const { unmount } = inMotion(<ActivityGhost />);
    await advance(5000);
    unmount();
    await advance(100);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('ReadingScene', () => {
  test('rocks and turns the page once within 1.8 s, then stands still', async () => {
    const { container } = inMotion(<ReadingScene />);
    const ghost = container.querySelector('.reading-ghost-img')!;
    const flip = container.querySelector('.reading-page-flip')!;
    await advance(900);
    expect(rotation(ghost)).toBeCloseTo(-3, 0);
    expect(scaleOf(ghost, 'Y')).toBeCloseTo(1.02, 2);
    expect(scaleOf(flip, 'X')).toBeCloseTo(0.05, 1);
    await advance(1000);
    for (let i = 0; i < 2; i++) {
      expect(rotation(ghost)).toBe(0);
      expect(scaleOf(flip, 'X')).toBe(1);
      await advance(1800);
    }
    expect(container.querySelectorAll('.reading-book > div')).toHaveLength(4);
  });
});

describe('GhostMark', () => {
  test('spins 360° in 1.1 s, turn after turn, and only while mounted', async () => {
    const { container, unmount } = inMotion(<GhostMark spin />);
    const badge = container.querySelector('.ghost-mark')!;
    await advance(550);
    expect(rotation(badge)).toBeGreaterThan(170);
    expect(rotation(badge)).toBeLessThan(190);
    await advance(1100);
    expect(rotation(badge)).toBeGreaterThan(170);
    expect(rotation(badge)).toBeLessThan(190);
    // The stylesheet's 0.3 s transform easing would turn it backwards at each 360° -> 0° wrap.
    expect((badge as HTMLElement).style.transition).not.toMatch(/transform/);
    unmount();
    await advance(50);
    expect(vi.getTimerCount()).toBe(0);
  });

  test('stands still without spin', async () => {
    const { container } = inMotion(<GhostMark />);
    await advance(2000);
    expect(rotation(container.querySelector('.ghost-mark')!)).toBe(0);
  });

  test.each([
    { spin: false, reach: 2200 },
    { spin: true, reach: 1100 },
  ])('hover grows and tilts once, holds, and returns once (spin $spin)', async ({ spin, reach }) => {
    const { container } = inMotion(<GhostMark spin={spin} />);
    const badge = container.querySelector('.ghost-mark')!;
    await advance(100);
    fireEvent.pointerEnter(badge, { pointerType: 'mouse' });
    await advance(reach + 50);
    expect(scaleOf(badge)).toBeCloseTo(1.08, 3);
    expect(rotation(badge)).toBeCloseTo(8, 1);
    await advance(3000);
    expect(scaleOf(badge)).toBeCloseTo(1.08, 3);
    expect(rotation(badge)).toBeCloseTo(8, 1);

    fireEvent.pointerLeave(badge, { pointerType: 'mouse' });
    await advance(reach + 50);
    expect(scaleOf(badge)).toBeCloseTo(1, 3);
    if (!spin) {
      expect(rotation(badge)).toBe(0);
      await advance(3000);
      expect(rotation(badge)).toBe(0);
      expect(scaleOf(badge)).toBe(1);
    }
  });

  test.each([
    { props: {}, classes: 'ghost-mark', picture: '58%', grows: true },
    { props: { background: false }, classes: 'ghost-mark ghost-mark-bare', picture: '100%', grows: true },
    { props: { hoverEffect: false }, classes: 'ghost-mark', picture: '58%', grows: false },
  ])('look with $props', async ({ props, classes, picture, grows }) => {
    const { container } = inMotion(<GhostMark size={26} {...props} />);
    const badge = container.querySelector('.ghost-mark') as HTMLElement;
    const img = badge.querySelector('img')!;
    expect(badge.className).toBe(classes);
    expect([badge.style.width, badge.style.height]).toEqual(['26px', '26px']);
    expect([img.style.width, img.style.height, img.getAttribute('alt')]).toEqual([picture, picture, '']);
    fireEvent.pointerEnter(badge, { pointerType: 'mouse' });
    await advance(2300);
    expect(scaleOf(badge) > 1).toBe(grows);
  });
});
