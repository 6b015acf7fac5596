import { useLayoutEffect, type RefObject } from 'react';
import { animate, currentValue } from './engine';
import type { Transition } from './keyframes';

/**
 * Slides the container's children to their new places when children are
 * added, removed or reordered, instead of letting them jump there. Each
 * child is shown at its old place and moves vertically to the new one.
 */
export function useListShift(containerRef: RefObject<HTMLElement | null>, transition: Transition): void {
  useLayoutEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const tops = new Map<Element, number>();
    const record = () => {
      tops.clear();
      for (const child of container.children) tops.set(child, (child as HTMLElement).offsetTop);
    };
    record();
    // Mutation records arrive after React's commit and before the next
    // paint, so the first frame already shows each child at its old place.
    // offsetTop ignores transforms: a child still sliding is measured at
    // its true place.
    const observer = new MutationObserver(() => {
      for (const child of container.children) {
        const element = child as HTMLElement;
        const before = tops.get(child);
        const shift = before === undefined ? 0 : before - element.offsetTop;
        if (shift !== 0) void animate(element, { y: [shift + currentValue(element, 'y'), 0] }, transition);
      }
      record();
    });
    observer.observe(container, { childList: true });
    return () => observer.disconnect();
  }, [containerRef, transition]);
}
