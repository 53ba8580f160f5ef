import { defineConfig } from "vitest/config";

// The production build in Debian's Chromium, driven by playwright-core against the fake host.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
