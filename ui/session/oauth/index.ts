// Sign-in with the authentication server: the authorization-code flow, its
// callback screens' logic and the deep links that bring it back.
export {
  OAUTH_FLOW_LIFETIME_MS,
  OAUTH_FLOW_PREFIX,
  OAUTH_SCHEME,
  OAUTH_SCOPE,
  NATIVE_REDIRECT_URI,
  codeChallenge,
  handleAuthorizationCallback,
  redirectUri,
  startAuthorization,
  type AuthorizationResult,
  type AuthorizationStart,
  type CallbackParams,
  type PendingFlow,
} from './flow';
export { completeSignIn, enterOrganization, safeNextPath, userRecordOf, type SignInProgress } from './signin';
export { handleOAuthDeepLink, isOAuthCallbackUrl, listenForOAuthDeepLinks, oauthCallbackError } from './deeplink';
export { requestProfile, type ProfileAnswer } from './profile';
