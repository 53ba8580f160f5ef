// The service's web-site address for the page's build: the one the backend's build chose
// (VELDRIX_SITE_BASE_URL, passed by the CMake build), else the product's own, read from
// cmake/VeldrixService.cmake so that the address has one source.
import { readFileSync } from 'node:fs';

function productSiteBaseUrl() {
  const settings = readFileSync(new URL('../cmake/VeldrixService.cmake', import.meta.url), 'utf8');
  const match = /set\(VELDRIX_PRODUCT_SITE_BASE_URL "([^"]+)"\)/.exec(settings);
  if (!match) {
    throw new Error('cmake/VeldrixService.cmake: no VELDRIX_PRODUCT_SITE_BASE_URL');
  }
  return match[1];
}

export const siteBaseUrl = process.env.VELDRIX_SITE_BASE_URL || productSiteBaseUrl();
