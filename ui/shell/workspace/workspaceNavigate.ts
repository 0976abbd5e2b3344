import { createContext, useContext } from 'react';
import type { NavigateFunction } from 'react-router';

export const WorkspaceNavigate = createContext<NavigateFunction | null>(null);

/**
 * The layout's navigate for its own surroundings: the router's hook renders its user again on
 * every change of the address, this one does not (all its targets are absolute or history steps).
 */
export function useWorkspaceNavigate(): NavigateFunction {
  const navigate = useContext(WorkspaceNavigate);
  if (!navigate) throw new Error('useWorkspaceNavigate is for the workspace layout’s surroundings');
  return navigate;
}
