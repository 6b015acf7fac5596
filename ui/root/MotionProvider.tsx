import { LazyMotion, domMax } from 'motion/react';
import type { ReactNode } from 'react';

// Every animated element is an `m.*` component and the animation features are
// given once, here. domMax rather than domAnimation because the sidebar's list
// uses layout animations. They are bundled with the page script rather than
// fetched afterwards: a split would not make the bundle smaller, and elements
// would show their initial styles until the features arrived.
export function MotionProvider({ children }: { children: ReactNode }) {
  return <LazyMotion features={domMax}>{children}</LazyMotion>;
}
