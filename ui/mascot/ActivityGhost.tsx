import { AnimatePresence } from 'motion/react';
import { useEffect, useRef, useState } from 'react';
import { AnimatedDiv, AnimatedImg } from '../animation/Animated';
import { animate, release, setValues, stop } from '../animation/engine';
import type { Transition } from '../animation/keyframes';
import { mascotPictures } from './pictures';
import { ReadingScene } from './ReadingScene';

export const activityScenes = ['master', 'desk', 'reading', 'headphones', 'writing'] as const;
export const SCENE_MS = 3600;

const sceneChange: Transition = { duration: 0.45, ease: 'easeInOut' };
const float: Transition = { duration: 2.6, ease: 'easeInOut', times: [0, 0.5, 1], repeat: Infinity };
const fill = { position: 'absolute', inset: 0, width: '100%', height: '100%' } as const;

/** The welcome's carousel: the mascot busy with one activity after another. */
export function ActivityGhost({ size = 96 }: { size?: number }) {
  const [index, setIndex] = useState(0);
  const scene = activityScenes[index];
  const reading = scene === 'reading';
  const blockRef = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    const timer = setInterval(() => setIndex((i) => (i + 1) % activityScenes.length), SCENE_MS);
    return () => clearInterval(timer);
  }, []);

  // The float runs on across picture scenes, since only entering or leaving
  // the reading scene touches it. That scene freezes it where it is; leaving
  // the scene restarts it from rest.
  useEffect(() => {
    const block = blockRef.current!;
    if (reading) {
      stop(block, ['y']);
      return;
    }
    setValues(block, { y: 0 });
    void animate(block, { y: [0, -6, 0] }, float);
  }, [reading]);
  useEffect(() => {
    const block = blockRef.current!;
    return () => release(block);
  }, []);

  const motionProps = {
    style: fill,
    initial: { opacity: 0, scale: 0.92 },
    animate: { opacity: 1, scale: 1 },
    exit: { opacity: 0, scale: 0.92 },
    transition: sceneChange,
  };
  return (
    <div ref={blockRef} className="activity-ghost" style={{ width: size, height: size }}>
      <AnimatePresence mode="wait">
        {reading ? (
          <AnimatedDiv key={index} data-scene={scene} {...motionProps}>
            <ReadingScene />
          </AnimatedDiv>
        ) : (
          <AnimatedImg key={index} data-scene={scene} src={mascotPictures[scene]} alt="" {...motionProps} />
        )}
      </AnimatePresence>
    </div>
  );
}
