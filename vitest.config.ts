import { defineConfig } from 'vitest/config';

// Unit and component tests: fast, no servers. Integration and end-to-end
// suites have configs of their own.
export default defineConfig({
  test: {
    include: ['ui/**/*.test.{ts,tsx}', 'backend/**/*.test.ts'],
    exclude: ['**/*.integration.test.ts', 'node_modules/**'],
    environment: 'jsdom',
    setupFiles: ['ui/test_setup.ts'],
  },
});
