import { describe, expect, test } from 'vitest';
import { cubicBezier, easingFunction } from './easing';
import { composeTransform, makeTrack, sampleTrack } from './keyframes';

describe('easing', () => {
  test.each([
    // Reference values from bisecting the curve's parametric form.
    { curve: cubicBezier(0.25, 0.1, 0.25, 1), t: 0.5, value: 0.8024 },
    { curve: cubicBezier(0.25, 0.1, 0.25, 1), t: 0.25, value: 0.4085 },
    { curve: easingFunction('easeInOut'), t: 0.5, value: 0.5 },
    { curve: easingFunction('easeInOut'), t: 0.2, value: 0.0817 },
    { curve: easingFunction('easeOut'), t: 0.5, value: 0.6847 },
    { curve: easingFunction('linear'), t: 0.37, value: 0.37 },
    // A curve with flat ends, where Newton steps alone stall.
    { curve: cubicBezier(1, 0, 0, 1), t: 0.5, value: 0.5 },
    { curve: cubicBezier(0.16, 1, 0.3, 1), t: 1, value: 1 },
    { curve: cubicBezier(0.16, 1, 0.3, 1), t: 0, value: 0 },
  ])('$t -> $value', ({ curve, t, value }) => {
    expect(curve(t)).toBeCloseTo(value, 3);
  });
});

describe('tracks', () => {
  test('three keyframes at 0, 0.5 and 1 ease each half on its own', () => {
    const track = makeTrack(0, [0, -3, 0], { duration: 1.8, ease: 'easeInOut', times: [0, 0.5, 1] });
    const at = (ms: number) => sampleTrack(track, ms).value;
    expect(at(450)).toBeCloseTo(-1.5, 5); // the middle of the first half
    expect(at(900)).toBeCloseTo(-3, 5);
    expect(at(1350)).toBeCloseTo(-1.5, 5);
    expect(sampleTrack(track, 1800)).toEqual({ value: 0, done: true });
    expect(sampleTrack(track, 99_999)).toEqual({ value: 0, done: true });
  });

  test('a single target moves from the current value; a delay holds the start', () => {
    const track = makeTrack(0.4, 1, { duration: 1, ease: 'linear', delay: 0.5 });
    expect(sampleTrack(track, 200)).toEqual({ value: 0.4, done: false });
    expect(sampleTrack(track, 1000).value).toBeCloseTo(0.7, 5);
    expect(sampleTrack(track, 1500).done).toBe(true);
  });

  test('an endless loop starts every run from its first keyframe and never ends', () => {
    const spin = makeTrack(0, [0, 360], { duration: 1.1, ease: 'linear', repeat: Infinity });
    expect(sampleTrack(spin, 550).value).toBeCloseTo(180, 5);
    expect(sampleTrack(spin, 1100 * 1000 + 275)).toEqual({ value: expect.closeTo(90, 3), done: false });
  });

  test('without a transition values move in 0.3 s', () => {
    const track = makeTrack(0, 1);
    expect(sampleTrack(track, 150).value).toBeGreaterThan(0.5);
    expect(sampleTrack(track, 300).done).toBe(true);
  });

  test('zero duration arrives at once', () => {
    expect(sampleTrack(makeTrack(5, 9, { duration: 0 }), 0)).toEqual({ value: 5, done: false });
    expect(sampleTrack(makeTrack(5, 9, { duration: 0 }), 1)).toEqual({ value: 9, done: true });
  });
});

test.each([
  { values: {}, transform: 'none' },
  { values: { x: 0, y: 0, scale: 1, rotate: 0 }, transform: 'none' },
  { values: { rotate: 8, scale: 1.08, y: -6 }, transform: 'translateY(-6px) scale(1.08) rotate(8deg)' },
  { values: { x: -8, scaleX: 0.05, scaleY: 1.02 }, transform: 'translateX(-8px) scaleX(0.05) scaleY(1.02)' },
  { values: { y: 1 / 3 }, transform: 'translateY(0.3333px)' },
])('transform of $values', ({ values, transform }) => {
  expect(composeTransform(values)).toBe(transform);
});
