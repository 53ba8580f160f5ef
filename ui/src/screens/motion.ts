import type { Transition } from "framer-motion";

// The page's timings for a block that fades in, rises or grows into place.

export const FADE: Transition = { duration: 0.3, ease: [0.25, 0.1, 0.35, 1] };
export const RISE: Transition = { type: "spring", stiffness: 500, damping: 25 };
export const SCALE: Transition = { type: "spring", stiffness: 550, damping: 30 };
