import { useEffect, useRef } from 'react';
import { animate, currentValue, release, setValues } from '../animation/engine';
import type { Transition } from '../animation/keyframes';
import { mascotPictures } from './pictures';

export type GhostMarkProps = {
  /** Width and height of the badge in pixels. */
  size?: number;
  spin?: boolean;
  /** Purple rounded square behind the picture; off shows the bare picture. */
  background?: boolean;
  /** Grow and tilt while the pointer is over the badge. */
  hoverEffect?: boolean;
};

const calmTiming: Transition = { duration: 2.2, ease: 'easeInOut' };
const TURN_SECONDS = 1.1;
const spinTiming: Transition = { duration: TURN_SECONDS, ease: 'linear' };

// The stylesheet eases every transform change of the badge over 0.3 s. On a
// spinning badge the rotation is rewritten each frame and jumps from 360° back
// to 0° once per turn, which that easing would play as a quick turn
// backwards; so a spinning badge keeps only the glow's transition.
const spinningStyle = { transition: 'box-shadow 0.3s var(--ease)' };

/** The mascot badge. */
export function GhostMark({ size = 38, spin = false, background = true, hoverEffect = true }: GhostMarkProps) {
  const ref = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    const badge = ref.current!;
    const timing = spin ? spinTiming : calmTiming;
    // Turns on from wherever the rotation stands, at the steady speed, then
    // turn after turn from 0°.
    const spinOn = () => {
      const from = ((currentValue(badge, 'rotate') % 360) + 360) % 360;
      const rest = { ...spinTiming, duration: ((360 - from) / 360) * TURN_SECONDS };
      void animate(badge, { rotate: [from, 360] }, rest).then((completed) => {
        if (completed) void animate(badge, { rotate: [0, 360] }, { ...spinTiming, repeat: Infinity });
      });
    };
    if (spin) spinOn();

    // Touch gives no hover: a tap would leave the badge grown.
    const enter = (event: PointerEvent) => {
      if (event.pointerType === 'touch') return;
      void animate(badge, { scale: 1.08, rotate: 8 }, timing);
    };
    const leave = (event: PointerEvent) => {
      if (event.pointerType === 'touch') return;
      void animate(badge, { scale: 1 }, timing);
      if (spin) spinOn();
      else void animate(badge, { rotate: 0 }, timing);
    };
    if (hoverEffect) {
      badge.addEventListener('pointerenter', enter);
      badge.addEventListener('pointerleave', leave);
    }
    return () => {
      badge.removeEventListener('pointerenter', enter);
      badge.removeEventListener('pointerleave', leave);
      // Back to rest, in case the badge stays with other settings.
      setValues(badge, { rotate: 0, scale: 1 });
      release(badge);
    };
  }, [spin, hoverEffect]);

  const picture = background ? '58%' : '100%';
  return (
    <div
      ref={ref}
      className={background ? 'ghost-mark' : 'ghost-mark ghost-mark-bare'}
      style={{ width: size, height: size, ...(spin ? spinningStyle : null) }}
    >
      <img src={mascotPictures.master} alt="" style={{ width: picture, height: picture }} />
    </div>
  );
}
