// The six mascot pictures, rendered from assets/mascot/*.svg by the build
// (assets/build-pictures.sh). The bundler emits each under /assets/ with a
// hashed name; written as URLs rather than imports so that unit tests run
// without the rendered files.
export const mascotPictures = {
  master: new URL('../../assets/generated/master.png', import.meta.url).href,
  headphones: new URL('../../assets/generated/headphones.png', import.meta.url).href,
  desk: new URL('../../assets/generated/desk.png', import.meta.url).href,
  pixel: new URL('../../assets/generated/pixel.png', import.meta.url).href,
  coding: new URL('../../assets/generated/coding.png', import.meta.url).href,
  writing: new URL('../../assets/generated/writing.png', import.meta.url).href,
} as const;

export type MascotPicture = keyof typeof mascotPictures;
