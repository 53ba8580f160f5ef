import react from "@vitejs/plugin-react";
import tailwindcss from "tailwindcss";
import type { UserConfig } from "vite";
import { defineConfig } from "vitest/config";
import { appVersion } from "../config/app-version.mjs";
import { siteBaseUrl } from "../config/service-site.mjs";
import tailwindConfig from "./tailwind.config.ts";

// The shell's web engine is Chromium 102 (Qt 6.4). Names carry no content hash: the shell embeds the
// files under fixed keys, and a small fixed set of files keeps that table simple.
export function pageBuild(extraContent: string[] = []): UserConfig {
  return {
    plugins: [react()],
    define: { __APP_VERSION__: JSON.stringify(appVersion), __SITE_BASE_URL__: JSON.stringify(siteBaseUrl) },
    css: {
      postcss: {
        plugins: [tailwindcss({ ...tailwindConfig, content: [...tailwindConfig.content, ...extraContent] })],
      },
    },
    build: {
      target: "chrome102",
      cssTarget: "chrome102",
      assetsInlineLimit: 0,
      modulePreload: { polyfill: false },
      rolldownOptions: {
        output: {
          entryFileNames: "assets/index.js",
          chunkFileNames: "assets/[name].js",
          assetFileNames: "assets/[name][extname]",
        },
      },
    },
  };
}

export default defineConfig({
  ...pageBuild(),
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
