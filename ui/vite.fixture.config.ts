import { defineConfig } from "vite";
import { pageBuild } from "./vite.config.ts";

// A test-only page that shows the frame with banners and a text field; it is never built into dist/.
const base = pageBuild(["./e2e/fixture/**/*.{html,tsx}"]);

export default defineConfig({
  ...base,
  root: "e2e/fixture",
  base: "/fixture/",
  build: { ...base.build, outDir: "../../dist-fixture", emptyOutDir: true },
});
