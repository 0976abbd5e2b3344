// devserver's built-in application id and demo password, in a module of their own so that
// tests and benchmarks driving devserver from outside read them without loading the server.
export const DEFAULT_APP_ID = '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
export const DEFAULT_DEMO_PASSWORD = 'tavrix-demo';
