// The start-up check of the face kit's files under the host's resource
// path: the resource directory ("res": depth resources, cascades, networks
// and tables), the common parts ("comparts": "comparts.bin", "lens.png")
// and the 26 character templates ("narikiri/<name>": "face.mko",
// "faceanim.txt" and the beard folders the render table names). Each file
// that is missing or that its reader refuses gets one log line naming it.
// The game goes on either way: a capture that needs a broken file ends in
// the capture's failure pop-up.
#pragma once

#include <string>
#include <vector>

// requires: resourcePath ends in "/"; no face work runs (the kit's
//           process-wide state is used).
// ensures:  the files that are missing or refused, as paths below
//           resourcePath; empty when the kit is complete.
std::vector<std::string> checkFaceKit(const std::string& resourcePath);
