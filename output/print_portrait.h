#pragma once

class QPrinter;

namespace bio {

// Asks for a portrait page, also from a queue whose own default is landscape; false if the
// printer refuses the orientation.
bool SetPortrait(QPrinter& printer);

}  // namespace bio
