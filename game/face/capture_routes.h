// Joins the capture scene to the game: the tutorial's step 1 and the status
// tab's retake lead to it, the host's picture native reaches it, and an
// interrupted composition of an earlier run is finished before any scene
// reads the composed pictures. Called once at start-up, after the library
// load, by whatever builds the app (the desktop host's game).
#pragma once

namespace capture_routes {

void install();

}  // namespace capture_routes
