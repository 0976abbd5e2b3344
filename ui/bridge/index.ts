// The page's only door to the host. Everything here is guarded by the
// platform probe: in an ordinary browser no bridge command is ever sent.
export { detectPlatform, hasBridge, isDesktop, isMobile, isNative, isWeb, type PlatformInfo, type PlatformName } from './platform';
export { BridgeUnavailableError, bridgeErrorText } from './ipc';
export { invoke, type InvokeArgs } from './invoke';
export { listen, unlisten, type BridgeEvent, type EventHandler, type UnlistenFn } from './events';
export { Channel, CHANNEL_PREFIX } from './channel';
export { addServiceListener, ServiceListener } from './listener';
export { openExternal, openExternalOrThrow, externalAddress, EXTERNAL_SCHEMES, type ExternalOpenResult } from './external';
export * from './commands';
