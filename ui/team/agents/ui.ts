// Shared interface pieces the team screens use, gathered in one place.
export { askConfirm } from '../../shell/confirm';
export { PermissionGate } from '../../shell/PermissionGate';
export { showToast } from '../../shell/notifications/centre';
