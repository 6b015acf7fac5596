import { m, type Transition } from 'motion/react';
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
const spinTiming: Transition = { duration: 1.1, ease: 'linear' };

// The stylesheet eases every transform change of the badge over 0.3 s. On a
// spinning badge the animation rewrites the rotation each frame and jumps from
// 360° back to 0° once per turn, which that easing would play as a quick turn
// backwards; so a spinning badge keeps only the glow's transition.
const spinningStyle = { transition: 'box-shadow 0.3s var(--ease)' };

/** The mascot badge. */
export function GhostMark({ size = 38, spin = false, background = true, hoverEffect = true }: GhostMarkProps) {
  // Hover in and out use the badge's own timing; a spinning badge keeps its
  // endless turn for the rotation once the pointer has left.
  const timing = spin ? spinTiming : calmTiming;
  const rest = spin
    ? { rotate: 360, scale: 1, transition: { rotate: { ...spinTiming, repeat: Infinity }, scale: timing } }
    : { rotate: 0, scale: 1 };
  const picture = background ? '58%' : '100%';
  return (
    <m.div
      className={background ? 'ghost-mark' : 'ghost-mark ghost-mark-bare'}
      style={{ width: size, height: size, ...(spin ? spinningStyle : null) }}
      initial={{ rotate: 0, scale: 1 }}
      animate={rest}
      whileHover={hoverEffect ? { scale: 1.08, rotate: 8 } : undefined}
      transition={timing}
    >
      <img src={mascotPictures.master} alt="" style={{ width: picture, height: picture }} />
    </m.div>
  );
}
