// Loaded once, in its own chunk, by MotionProvider: the animation engine,
// gestures and layout animations (the sidebar's list needs domMax).
import { domMax } from 'motion/react';

export default domMax;
