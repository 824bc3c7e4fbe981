// Window events that carry news between screens that do not import each other.

// The account's remote configuration for the page, announced by the jukebox view and applied
// by the settings side.
export const EVENTO_CONFIG_REMOTA = 'ruk-config-remota';

// Opens the video-call hub (the jukebox header's "Videollamadas" button fires it).
export const EVENTO_VIDEOLLAMADA = 'ruk:videollamada';
