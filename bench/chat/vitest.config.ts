import { defineConfig } from 'vitest/config';

// The chat paint benchmark drives the real host under Xvfb like the
// end-to-end tests; it reports figures and never fails on them.
//   xvfb-run -a -s "-noreset -screen 0 1280x800x24" dbus-run-session -- \
//     npx vitest run --config bench/chat/vitest.config.ts
export default defineConfig({
  test: {
    include: ['bench/chat/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
