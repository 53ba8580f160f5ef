/** The application version, built in from the one source of the version (config/app-version.mjs). */
export const APP_VERSION: string = __APP_VERSION__;
