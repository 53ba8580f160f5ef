/** The service's web-site base URL that the page's links name. */
export declare const siteBaseUrl: string;
