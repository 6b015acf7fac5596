import { defineConfig } from 'vitest/config';

// Drives the real host under Xvfb; one file at a time since they share the display.
export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
