export { cx } from './cx';
export { Button, type ButtonProps, type ButtonVariant, type ButtonSize } from './Button';
export { Input } from './Input';
export { Badge, countLabel, type BadgeTone } from './Badge';
export { Spinner } from './Spinner';
export { Dialog, Sheet, type DialogProps, type SheetProps } from './Dialog';
export { Menu, MenuItem, MenuLabel, MenuSeparator, MenuBlock } from './Menu';
export { Table, Th, Td } from './Table';
export { Switch, type SwitchProps } from './Switch';
