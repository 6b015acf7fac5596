import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

const TAIL_ROWS = 60;
const CHUNK_ROWS = 200;

/**
 * A long stored conversation is mounted from its end: the last rows first,
 * then older ones in chunks, each after a frame has been painted, so the
 * newest messages show at once however long the chat is. Returns the index
 * of the first row to render.
 *
 * Rows added above the view would push what is in view down, so each chunk
 * keeps the view where it was and, unless the user has scrolled by hand
 * meanwhile, goes on scrolling smoothly to the bottom.
 */
export function useTailFirst(total: number, scrollRef?: RefObject<HTMLElement | null>): number {
  const [from, setFrom] = useState(() => Math.max(0, total - TAIL_ROWS));
  const before = useRef<{ height: number; top: number; follow: boolean } | null>(null);
  const userScrolled = useRef(false);

  useEffect(() => {
    const scroll = scrollRef?.current;
    if (!scroll) return;
    const mark = () => {
      userScrolled.current = true;
    };
    const events = ['wheel', 'touchmove', 'pointerdown', 'keydown'] as const;
    for (const name of events) scroll.addEventListener(name, mark, { passive: true });
    return () => {
      for (const name of events) scroll.removeEventListener(name, mark);
    };
  }, [scrollRef]);

  useEffect(() => {
    if (from === 0) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A task queued from the frame callback runs once that frame is painted.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const scroll = scrollRef?.current;
        before.current = scroll
          ? { height: scroll.scrollHeight, top: scroll.scrollTop, follow: !userScrolled.current }
          : null;
        setFrom((first) => Math.max(0, first - CHUNK_ROWS));
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [from, scrollRef]);

  useLayoutEffect(() => {
    const scroll = scrollRef?.current;
    const was = before.current;
    before.current = null;
    if (!scroll || !was) return;
    scroll.scrollTop = was.top + (scroll.scrollHeight - was.height);
    if (was.follow) scroll.scrollTo({ top: scroll.scrollHeight, behavior: 'smooth' });
  }, [from, scrollRef]);

  return from;
}
