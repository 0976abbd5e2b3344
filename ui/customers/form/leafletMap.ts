// The interactive map of the address picker. This module (with Leaflet and its
// stylesheet) is a chunk of its own, loaded when a map dialog first opens.
import L from 'leaflet';
import 'leaflet/dist/leaflet.css';

export interface MapSettings {
  center: [number, number];
  zoom: number;
  tileUrl: string;
  attribution: string;
  onPick: (lat: number, lng: number) => void;
}

/** Builds a map in `element`; a click sets the one marker and reports the point. Answers the teardown. */
export function createMap(element: HTMLElement, s: MapSettings): () => void {
  const map = L.map(element, { center: s.center, zoom: s.zoom });
  // No prefix link: a link on the map must not lead the window away from the application.
  map.attributionControl.setPrefix(false);
  L.tileLayer(s.tileUrl, { attribution: s.attribution, maxZoom: 19 }).addTo(map);
  let marker: L.CircleMarker | null = null;
  const pick = (at: L.LatLng) => {
    // A point picked on a wrapped copy of the world still names a real longitude.
    const point = at.wrap();
    marker?.remove();
    marker = L.circleMarker(point, { radius: 8, color: '#7c3aed', weight: 3, fillColor: '#a78bfa', fillOpacity: 0.8 }).addTo(map);
    s.onPick(point.lat, point.lng);
  };
  map.on('click', (e: L.LeafletMouseEvent) => pick(e.latlng));
  // From the keyboard: arrows pan the map (Leaflet's own), Enter picks its centre.
  const container = map.getContainer();
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && e.target === container) {
      e.preventDefault();
      pick(map.getCenter());
    }
  };
  container.addEventListener('keydown', onKey);
  return () => {
    container.removeEventListener('keydown', onKey);
    map.remove();
  };
}
