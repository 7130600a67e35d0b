// Joins the capture scene to the game: the tutorial's step 1 and the status
// tab's retake lead to it, the host's picture native reaches it, an
// interrupted composition of an earlier run is finished before any scene
// reads the composed pictures, and the face kit's files are checked (a log
// line for each missing or refused one; of the analysis networks and
// tables, the first the analysis cannot load). Called once at start-up, after the library
// load, by whatever builds the app (the desktop host's game).
#pragma once

namespace capture_routes {

void install();

}  // namespace capture_routes
