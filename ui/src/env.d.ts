/** Defined by the page's build from config/app-version.mjs. */
declare const __APP_VERSION__: string;
