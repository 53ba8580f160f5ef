/** Defined by the page's build from config/app-version.mjs. */
declare const __APP_VERSION__: string;
/** Defined by the page's build from config/service-site.mjs: the service's web site, as the backend's build chose it. */
declare const __SITE_BASE_URL__: string;
