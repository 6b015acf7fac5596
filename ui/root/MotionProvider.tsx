import { LazyMotion, domMax } from 'motion/react';
import type { ReactNode } from 'react';

// Every animated element is an `m.*` component; the features are loaded once
// here. domMax rather than domAnimation because the sidebar's list uses
// layout animations.
export function MotionProvider({ children }: { children: ReactNode }) {
  return <LazyMotion features={domMax}>{children}</LazyMotion>;
}
