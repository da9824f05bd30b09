// The hive file store: one hive file on disk and the key tree it holds, as last seen. No Qt.
//
// A save writes the whole file again: a temporary file in the same folder, synced, then
// renamed over the hive, so a crash leaves the old or the new file, never a mix (at worst a
// stray hidden ".<name>.tmp-*" beside it, which the next save removes; the temporary file of a
// save still being written, by any process, is locked and stays). Every Refresh reads the file
// again, so changes by another process are seen; the tree is parsed again only when the bytes
// differ from those last read or written. A file that does not parse is renamed to
// "<file>.corrupt-<UTC time>"; the next save starts a new hive. Full access needs both the file and
// its folder to be writable, since the file is replaced, not rewritten in place. A hive that is a
// symbolic link (dotfile managers link it in) is kept through the link: the file it finally names
// is the one replaced or set aside, beside it, and the link stays. A link that names no file makes
// its target at the first save, in a folder that must exist.
#pragma once

#include "registryformat.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace hive {

class Store {
public:
    // rootName names the root inside the file; a new hive file gets fileMode, and the folders
    // made for it folderMode.
    Store(std::string path, std::string rootName, mode_t fileMode, mode_t folderMode);

    const std::string& Path() const { return path_; }

    // Brings the tree up to the file on disk. Returns "" or, for a file that is not a hive, a
    // report of what was found and what became of the file: set aside (the tree is then a new,
    // empty hive), or left unchanged when it could not be (the tree is then not to be used).
    std::string Refresh();

    // The tree as last refreshed, changed in place by the caller before a Save.
    Key& Root() { return *root_; }

    // Whether the hive may be written: the file and its folder (or, for a hive not yet on
    // disk, the nearest folder that exists, which is to receive the rest of the path; for a
    // link that names no file, the folder of the file it names).
    bool MayWrite() const;

    // Replaces the file with the tree's text. On failure the file is as it was, and the next
    // Refresh reads it again.
    bool Save();

private:
    enum class State { Absent, Loaded, Unreadable };

    void Reset(State state);

    std::string path_;
    std::string rootName_;
    mode_t fileMode_;
    mode_t folderMode_;
    bool cached_ = false; // tree and text match the file as last seen
    State state_ = State::Absent;
    std::string text_; // the file's bytes the tree stands for
    std::unique_ptr<Key> root_ = std::make_unique<Key>();
};

} // namespace hive
