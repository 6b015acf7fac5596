import { defineConfig } from 'vitest/config';

// Runs against a real dev backend started by the test command (QUORVEL_TEST_BACKEND_URL).
export default defineConfig({
  test: {
    include: ['backend/**/*.integration.test.ts'],
    environment: 'node',
    testTimeout: 30_000,
    fileParallelism: false,
  },
});
