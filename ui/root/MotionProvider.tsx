import { LazyMotion } from 'motion/react';
import type { ReactNode } from 'react';

const loadFeatures = () => import('./motion_features').then((module) => module.default);

// Every animated element is an `m.*` component. The animation features are
// fetched once, after the first render, so the page script stays small; until
// they arrive elements simply show their initial styles.
export function MotionProvider({ children }: { children: ReactNode }) {
  return <LazyMotion features={loadFeatures}>{children}</LazyMotion>;
}
