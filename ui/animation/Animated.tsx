import { PresenceContext, usePresence } from 'motion/react';
import { useContext, useEffect, useLayoutEffect, useRef, type HTMLAttributes, type ImgHTMLAttributes } from 'react';
import { animate, release, setValues } from './engine';
import { restValues, type MotionProp, type MotionValues, type Target, type Transition } from './keyframes';

export type MotionProps = {
  /** Where the element starts when it appears; false starts it at `animate`. */
  initial?: MotionValues | false;
  /** Where it moves to, and moves again whenever this changes. */
  animate?: Target;
  /** Played when it leaves an AnimatePresence, before it is removed. */
  exit?: Target;
  transition?: Transition;
};

/**
 * Runs the element's enter, change and exit motions. Inside an
 * AnimatePresence the element stays on the page until its exit has played;
 * one that entered with the group's first render (`initial={false}` on the
 * group) starts at rest.
 */
export function useMotion<E extends HTMLElement>({ initial, animate: target, exit, transition }: MotionProps) {
  const ref = useRef<E | null>(null);
  const groupSkipsEntrance = useContext(PresenceContext)?.initial === false;
  const [present, safeToRemove] = usePresence();
  const targetKey = JSON.stringify(target ?? null);
  const transitionRef = useRef(transition);
  transitionRef.current = transition;

  // Before the first paint, so the element never shows itself at rest first.
  useLayoutEffect(() => {
    const element = ref.current!;
    const start = initial === false || groupSkipsEntrance ? finalValues(target) : initial;
    if (start) setValues(element, start);
    return () => release(element);
    // Mount only: a later `initial` means nothing, as with any first state.
  }, []);

  useLayoutEffect(() => {
    if (target && present) void animate(ref.current!, target, transitionRef.current);
    // Compared by value: callers write their targets inline.
  }, [targetKey, present]);

  useEffect(() => {
    if (present) return;
    if (!exit) {
      safeToRemove?.();
      return;
    }
    void animate(ref.current!, exit, transitionRef.current).then((completed) => {
      if (completed) safeToRemove?.();
    });
  }, [present]);

  return ref;
}

/** The values a target ends at. */
function finalValues(target: Target | undefined): MotionValues {
  const values: MotionValues = {};
  for (const prop of Object.keys(target ?? {}) as MotionProp[]) {
    const to = target![prop]!;
    values[prop] = typeof to === 'number' ? to : (to[to.length - 1] ?? restValues[prop]);
  }
  return values;
}

type DivProps = MotionProps & HTMLAttributes<HTMLDivElement>;
type ImgProps = MotionProps & ImgHTMLAttributes<HTMLImageElement>;

/** A div driven by `useMotion`. */
export function AnimatedDiv({ initial, animate, exit, transition, ...rest }: DivProps) {
  const ref = useMotion<HTMLDivElement>({ initial, animate, exit, transition });
  return <div ref={ref} {...rest} />;
}

/** An img driven by `useMotion`. */
export function AnimatedImg({ initial, animate, exit, transition, ...rest }: ImgProps) {
  const ref = useMotion<HTMLImageElement>({ initial, animate, exit, transition });
  return <img ref={ref} {...rest} />;
}
