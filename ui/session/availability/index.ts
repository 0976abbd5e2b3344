// Agent availability: checked in or away, kept in step across the device's windows.
export {
  AVAILABILITY_CHANNEL,
  createAvailability,
  initialAvailability,
  type AvailabilityEnvironment,
  type AvailabilityMessage,
  type AvailabilityState,
} from './availability';
export { availabilityApi, type DutyRange } from './api';
export { availabilityState, loadAvailability, setAvailability, signalSignOutAvailability, startIdleWatch, useAvailability, useAvailabilityDot } from './state';
export { AvailabilityDot, CheckInMenuItem, CheckInRow, changeCheckIn, checkInExplanation, toggleCheckIn } from './CheckInRow';
export { availabilityPlugin, availabilitySlot } from './plugin';
