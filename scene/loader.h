#pragma once

#include <string>
#include <vector>

#include "relations.h"

namespace vuro {

// Builds the object library from `directory`: every directory entry whose
// name is longer than four characters and ends in ".xpm" (lower case) is read
// as an XPM picture and becomes one Object named after the file without
// ".xpm". Progress goes to standard output, each picture that fails to read
// to standard error; such a picture is skipped. A picture file that cannot be
// opened (no permission to read it, or gone since the listing) is skipped
// without a word. The result holds the objects in loading order, which is the
// reverse of the listing order.
//
// A relative directory is taken relative to the working directory. A
// directory that cannot be listed, an empty argument and an entry that is no
// regular file (a subdirectory, a FIFO, a device) are reported on standard
// error and load nothing. Exceptions other than the picture reader's message
// texts leave the function.
std::vector<Object> loadObjects(std::string directory);

}  // namespace vuro
