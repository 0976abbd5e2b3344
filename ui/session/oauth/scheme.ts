/** The URL scheme sign-in callbacks come back on inside the native applications. */
export const OAUTH_SCHEME = 'io.omberly.tavrix';
