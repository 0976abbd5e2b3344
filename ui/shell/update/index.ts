export { UpdateBanner } from './UpdateBanner';
export { UpdateCheckRow } from './UpdateCheckRow';
export { UpdateProgress, progressLabel, progressPercent } from './UpdateProgress';
export {
  checkForUpdate,
  type Availability,
  type OfferedUpdate,
  type UpdateRecord,
  UPDATE_DISMISSED_KEY,
} from './updater';
