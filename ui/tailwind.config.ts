import type { Config } from "tailwindcss";

// The page's theme; every other value is the utility sheet's own.
export default {
  content: ["./index.html", "./src/**/*.{ts,tsx}", "!./src/**/*.test.{ts,tsx}", "!./src/testing/**"],
  theme: {
    fontFamily: {
      sans: ["Vazirmatn", "Segoe UI", "sans-serif"],
    },
    extend: {
      colors: {
        muted: "#a5b0ab",
        text: "#f3f6f4",
      },
      boxShadow: {
        "glow-indigo": "0 0 32px rgba(129, 140, 248, .16)",
        "glow-soft": "0 0 24px rgba(74, 222, 128, .2)",
      },
      animation: {
        ripple: "ripple 3s ease-out infinite",
      },
      keyframes: {
        ripple: {
          "0%": { transform: "scale(.85)", opacity: ".5" },
          "70%": { opacity: "0" },
          "100%": { transform: "scale(1.6)", opacity: "0" },
        },
      },
    },
  },
  plugins: [],
} satisfies Config;
