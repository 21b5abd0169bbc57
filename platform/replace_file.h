#pragma once
// A file written whole or not at all: the new content goes to a temporary
// file beside the target, is flushed to the disk, and only then takes the
// target's name. A full disk, a crash or a write error midway leaves the old
// file (or no file) as it was, never half a file.

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>

namespace spaceduel {

// Writes what `write` puts into the open stream as `path`: a new file is
// made with `mode` less the umask, an old one keeps its mode (and, where the
// system lets it, its owner). A symbolic link at `path` stays: the file it
// names is the one replaced, as an editor writing through the link would. `write` returns empty on success, else why it
// stopped. Returns empty on success, else one reason naming the path
// ("cannot write '...': No space left on device"); the temporary file is
// then gone. The folder must exist already.
std::string ReplaceFile(const std::string& path, const std::function<std::string(std::FILE*)>& write,
                        mode_t mode = 0666);

}  // namespace spaceduel
