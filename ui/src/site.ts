// The service's web site, the same site as the backend's own site address; the page opens its
// pages in the default browser.
export const SITE_BASE_URL: string = __SITE_BASE_URL__;
export const REGISTER_URL = `${SITE_BASE_URL}/auth/register`;
export const SUPPORT_URL = `${SITE_BASE_URL}/contact`;
