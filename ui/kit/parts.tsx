// The primitives' chunk (see primitives.ts): the kit's dialog, menu and switch frames and the
// primitives the shell uses directly.
export { DialogFrame, SheetFrame } from './dialogParts';
export { MenuRoot, MenuItemPart, MenuSubPart, MenuLabelPart, MenuSeparatorPart, MenuCheckboxItemPart } from './menuParts';
export { SwitchPart } from './switchParts';
export { AlertDialog, Popover, Tooltip } from 'radix-ui';
