import { AnimatedDiv, AnimatedImg } from '../animation/Animated';
import type { Transition } from '../animation/keyframes';
import { mascotPictures } from './pictures';

// Played once when the scene is created; it then stands still.
const once: Transition = { duration: 1.8, ease: 'easeInOut', times: [0, 0.5, 1] };

/** The mascot reading a book whose page turns. */
export function ReadingScene() {
  return (
    <div className="reading-scene">
      <AnimatedImg
        className="reading-ghost-img"
        src={mascotPictures.master}
        alt=""
        initial={{ rotate: 0, scaleY: 1 }}
        animate={{ rotate: [0, -3, 0], scaleY: [1, 1.02, 1] }}
        transition={once}
      />
      <div className="reading-book">
        <div className="reading-page-left" />
        <div className="reading-page-right" />
        <div className="reading-spine" />
        <AnimatedDiv
          className="reading-page-flip"
          initial={{ scaleX: 1 }}
          animate={{ scaleX: [1, 0.05, 1] }}
          transition={once}
        />
      </div>
    </div>
  );
}
