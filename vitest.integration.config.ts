import { defineConfig } from 'vitest/config';

// Runs against a real dev backend, started for the run by tests/support/dev_backend.ts
// (built beforehand by scripts/test.sh); tests read inject('backendUrl') / inject('backendAnonKey').
export default defineConfig({
  test: {
    globalSetup: ['tests/support/dev_backend.ts'],
    include: ['backend/**/*.integration.test.ts'],
    environment: 'node',
    testTimeout: 30_000,
    fileParallelism: false,
  },
});
