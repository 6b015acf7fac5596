import { defineConfig } from 'vite';

// The bundle is served by the host from a table compiled into it, so every
// asset must be a file of its own (no inlining) under /assets/ with a hashed name.
export default defineConfig({
  envPrefix: 'QUORVEL_',
  base: '/',
  publicDir: 'public',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: 'safari16',
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      // The animation library marks its modules "use client" for server
      // rendering, which a page-only bundle has no use for.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
});
