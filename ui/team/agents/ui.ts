// Shared interface pieces the team screens use, gathered in one place.
export { askConfirm } from '../../shell/confirm';
export { showToast } from '../../shell/notifications/centre';
