// The six mascot pictures, rendered from assets/mascot/*.svg by the build
// (assets/build-pictures.sh) and emitted by the bundler under /assets/.
import coding from '../../assets/generated/coding.png';
import desk from '../../assets/generated/desk.png';
import headphones from '../../assets/generated/headphones.png';
import master from '../../assets/generated/master.png';
import pixel from '../../assets/generated/pixel.png';
import writing from '../../assets/generated/writing.png';

export const mascotPictures = { master, headphones, desk, pixel, coding, writing } as const;

export type MascotPicture = keyof typeof mascotPictures;
