// Small file helpers used by every reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velm {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole file; nullopt when it cannot be opened or read. Only a
// regular file is read (it is opened without waiting, so a FIFO or device
// under the name never blocks), and files larger than max_size are refused
// before a byte is read, so a hostile file cannot exhaust memory.
std::optional<Bytes> readFile(const std::string& path, std::uint64_t max_size = 1ull << 31);

// Opens a file for reading as a stdio stream only when it is a regular file:
// it is opened without waiting, so a FIFO or device under the name never
// blocks, and anything but a regular file is refused (nullptr, errno set).
std::FILE* openRegularFile(const std::string& path);

// Why readFile(path, max_size) gives nothing, for a message: "no such
// file", "is a folder", "is not a regular file", "is larger than N bytes",
// or the system's reason.
std::string whyNotReadable(const std::string& path, std::uint64_t max_size);

// Writes a file so that a crash or a full disk never leaves a half-written
// file in place: the data goes to a temporary file in the same folder, is
// flushed, and is renamed over the target. Returns true on failure.
bool writeFileAtomic(const std::string& path, const void* data, std::size_t size);
bool writeFileAtomic(const std::string& path, const Bytes& data);
// The same without the flush to the disk, for files that can be made again
// from their sources (a compiler's intermediate output): still never half
// written after a crash of the program, and a thousand of them do not wait
// for a thousand disk flushes. Returns true on failure.
bool writeFileReplacing(const std::string& path, const Bytes& data);

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// Modification time in nanoseconds since the epoch, or nullopt.
std::optional<std::int64_t> modificationTime(const std::string& path);
// Joins two path parts with '/'.
std::string joinPath(const std::string& a, const std::string& b);

// Resolves a path as a game names it on this system: backslashes become '/',
// and each component that does not exist with its exact spelling is matched
// against the folder's entries ignoring the letter case of a-z. Returns the
// path with the letter case found on disk, or the path with '/' separators
// when nothing matches (so the caller's open fails normally).
std::string resolvePathIgnoringCase(const std::string& path);

}  // namespace velm
