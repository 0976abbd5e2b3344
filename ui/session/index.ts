// The session and the request client, for the rest of the interface.
export * from './wire';
export * from './store';
export * from './claims';
export * from './refresh';
export * from './client';
export * from './envelope';
export * from './family';
export * from './permissions';
export * from './outside';
export * from './signout';
export * from './watch';
export { useUser } from './useUser';
export * from './socketToken';
export * from './tabs';
export * from './failure';
export * from './read';
