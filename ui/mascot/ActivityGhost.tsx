import { AnimatePresence, m, type Transition, useMotionValue } from 'motion/react';
import { useEffect, useState } from 'react';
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
  const y = useMotionValue(0);

  useEffect(() => {
    const timer = setInterval(() => setIndex((i) => (i + 1) % activityScenes.length), SCENE_MS);
    return () => clearInterval(timer);
  }, []);

  // The float runs on across picture scenes (an unchanged target does not
  // restart it); the reading scene freezes it where it is, and leaving that
  // scene restarts it from rest, since its first keyframe is 0.
  const floatTarget = reading ? { y: y.get(), transition: { duration: 0 } } : { y: [0, -6, 0], transition: float };

  const motionProps = {
    style: fill,
    initial: { opacity: 0, scale: 0.92 },
    animate: { opacity: 1, scale: 1 },
    exit: { opacity: 0, scale: 0.92 },
    transition: sceneChange,
  };
  return (
    <m.div className="activity-ghost" style={{ width: size, height: size, y }} animate={floatTarget}>
      <AnimatePresence mode="wait">
        {scene === 'reading' ? (
          <m.div key={index} data-scene={scene} {...motionProps}>
            <ReadingScene />
          </m.div>
        ) : (
          <m.img key={index} data-scene={scene} src={mascotPictures[scene]} alt="" {...motionProps} />
        )}
      </AnimatePresence>
    </m.div>
  );
}
