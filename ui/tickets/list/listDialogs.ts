// The ticket list's dialogs, one chunk loaded when either first opens.
export { AdvancedFilterDialog } from './AdvancedFilterDialog';
export { EditTicketDialog } from './EditTicketDialog';
