// Shared interface pieces the role screens use, gathered in one place.
export { askConfirm } from '../../shell/confirm';
export { showToast } from '../../shell/notifications/centre';
